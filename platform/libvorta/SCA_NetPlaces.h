// The places of the command server's connections: which place a new
// connection takes, which connection gives way for it when every place is
// held, and how a login moves a connection from the places before login to
// those after it (the rules are told under "Places" in
// SCA_VirtualCmdServer.h; the numbers are those of SCA_NetLimits).
//
// When every place a newcomer may take is held, a connection that has not
// greeted gives way, never one that has. Of those, first the oldest whose
// peer has not begun a TLS handshake (has not sent a whole record header:
// nothing, or a byte or so; a client sends its hello with its connect),
// then the oldest of all. Both go by age over the general share and the
// kept places the newcomer may take alike, so a flood replaces itself
// wherever it sits. A newcomer that may take a kept place takes one: when
// the connection that gave way held a place of the general share, the
// oldest not greeted of the newcomer's kind moves there from its kept
// place, so the kept places hold the newest of their kind and a flood of
// another kind in the general share never reaches them.
//
// Not thread-safe: the server calls it under its own lock. Times are the
// caller's milliseconds of a monotonic clock. The seats are the server's,
// listed here from Admit to Remove, in the order they came.
#pragma once

#include "SCA_NetLimits.h"
#include "SCA_NetPeerHistory.h"

#include <atomic>
#include <functional>
#include <list>
#include <string>

class SCA_NetPlaces {
public:
    enum class Place {
        // Told the server is busy, or ending: holds no place.
        None,
        // Before login: a place of the general share, or a kept one.
        General,
        Kept,
        // Logged in: a user who may not manage users, or one who may.
        User,
        Privileged,
    };

    // One connection as the places see it.
    struct Seat {
        // Filled by the server before Admit: the peer's address as text, its
        // address group and its site (SCA_AddressGroup, SCA_AddressSite; ""
        // when it has none) and when the connection was taken.
        std::string peer;
        std::string group;
        std::string site;
        SCA_UINT64 openedMs = 0;
        // Set by the server once the seat holds a place: the connection's
        // id (for the log) and a descriptor of its socket, through which the
        // kernel tells what the peer sent and a connection closed for
        // another is shut down (-1: none).
        SCA_ULONG id = 0;
        int fd = -1;

        // The rest is the places' own.
        Place place = Place::None;
        // A kept place taken by a group that had never logged in.
        bool keptUnknown = false;
        // Past its TLS handshake and greeting.
        bool greeted = false;
        // Its peer has begun a handshake (once seen, for good).
        bool begun = false;
        bool everLoggedIn = false;
        // Holds no place any more and is about to end.
        bool leaving = false;
        // The account it is logged in as; empty for none.
        std::string account;
        // Closed to make room for another, its place given up at once; read
        // by the connection's own thread without the lock.
        std::atomic<bool> evicted{false};
    };

    // What the kernel counts of the bytes a seat's peer sent; tests give
    // their own.
    using PeerBytes = std::function<SCA_UINT64(const Seat&)>;

    explicit SCA_NetPlaces(const SCA_NetLimits& limits, PeerBytes peerBytes = nullptr);

    enum class Admission {
        // Closed at once: over its group's or its site's rate of new
        // connections, or past the few being told the server is busy.
        Refused,
        // Holds no place and is to be told the server is busy.
        Busy,
        // Holds seat->place, a connection not greeted closed for it when
        // that is how.
        Placed,
    };
    // A new connection, its seat filled as told above. Unless refused, the
    // seat is listed until Remove.
    Admission Admit(Seat* seat, SCA_UINT64 nowMs);
    // The seat is past its greeting; false when it was closed for another
    // meanwhile.
    bool Greeted(Seat* seat);
    // The login of a connection, before it is accepted: 1 when it may be
    // logged in as account (counted from now on); 0, with why, when the
    // account already holds its connections, or a user who may not manage
    // users (privileged 0) would pass the cap of its address group or find
    // every place for such users taken. An empty account is held to no cap
    // per account. Whoever shows an account's credentials is no anonymous
    // flood: the group (and site) gets back what the connection took of
    // its rate and is known, even when the caps refuse the login.
    int AdmitLogin(Seat* seat, const std::string& account, int privileged, SCA_UINT64 nowMs, std::string* why);
    // Moves the seat between the places before and after login as its
    // connection's login state says (a login its owner made without
    // asking AdmitLogin counts as one without an account or privilege).
    void FollowLogin(Seat* seat, bool authenticated, SCA_UINT64 nowMs);
    // The connection ended: it holds no place, and its group is seen in a
    // flood unless it logged in.
    void Ended(Seat* seat, SCA_UINT64 nowMs);
    // The seat is no longer listed (its record goes).
    void Remove(const Seat* seat);

    const SCA_NetPeerHistory& History() const { return m_history; }

private:
    struct Census;
    // The places held, and the group's before login; except left out.
    Census Count(const std::string& group, const Seat* except) const;
    // The place a new seat of the group takes, a victim closed for it when
    // that is how; Place::None when it is to be told the server is busy.
    Place FindPlace(const std::string& group, SCA_UINT64 nowMs, bool* keptUnknown);
    // Whether the seat's peer has begun a TLS handshake.
    bool Begun(Seat* seat);
    // Of the seats not greeted in the general share and, when kept, in the
    // kept places a newcomer of that kind may take: the oldest not begun,
    // else the oldest.
    Seat* Victim(bool kept, bool known);
    // The oldest seat holding that place: only one not greeted when
    // ungreeted, only one of a group never logged in when unknownOnly.
    Seat* Oldest(Place place, bool ungreeted, bool unknownOnly, const Seat* except) const;
    void Evict(Seat* victim, const char* forWhom);
    // Counts whatever happens many times a second under a flood, and tells
    // whether to log it this time (the 1st, 2nd, 4th, 8th ... time).
    static bool LogThisTime(SCA_UINT64* counter);

    SCA_NetLimits m_limits;
    PeerBytes m_peerBytes;
    SCA_NetPeerHistory m_history;
    std::list<Seat*> m_seats;
    // Connections closed for others, refused for the rate of their group or
    // site, closed without a word over the busy ones.
    SCA_UINT64 m_evictions = 0;
    SCA_UINT64 m_rateRefusals = 0;
    SCA_UINT64 m_busyRefusals = 0;
};
