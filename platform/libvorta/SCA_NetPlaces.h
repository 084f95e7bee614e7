// The places of the command server's connections: which place a new
// connection takes, which connection gives way for it when every place is
// held, and how a login moves a connection from the places before login to
// those after it (the rules are told under "Places" in
// SCA_VirtualCmdServer.h; the numbers are those of SCA_NetLimits).
//
// A group stands, lowest first: seen in a flood (a connection of it ended,
// or was turned away, without logging in over the last strayMemoryMs and
// since its last login), whether it logged in before or not; new (never
// seen so, never logged in); trusted (logged in before, not seen since).
// A group that once logged in is thus trusted only while its connections
// log in: one holding places it never logs in from stands lowest as soon
// as the first of them ends.
//
// When every place a newcomer may take is held, a connection that has not
// logged in gives way, in this order, over the general share and the kept
// places the newcomer may take alike, so a flood replaces itself wherever
// it sits:
//  1. the oldest whose peer has begun no TLS handshake (has not sent a whole
//     record header) kQuietMs after its connect: a client sends its hello
//     with its connect;
//  2. of a group not trusted, a hello left unfinished: the server has sent
//     nothing and the peer has been quiet kQuietMs, the quietest first;
//  3. one past its grace, the lowest standing first, then the one whose
//     grace began first: a handshake has kHandshakeGraceMs from its connect
//     to greet, of a trusted group kKnownGraceMs; a greeted connection has
//     kGreetedGraceMs from its greeting to log in, of a trusted group
//     trustedGreetedGraceMs (of the limits);
//  4. one within its grace, only of a standing no higher than the
//     newcomer's, the lowest standing first; of one standing: a handshake
//     that ended kGreetingMs ago without its greeting, its peer quiet since
//     (a client greets as its handshake ends: it checks the server's
//     certificate against the one it knows within the handshake), the one
//     that ended first; then
//     one that owes the server its next step, its peer quiet kIdleMs with
//     nothing of it unread, or kQuietMs however its bytes trickle in (a
//     handshake that ended lately owes its greeting, a greeted one its next
//     request once the server waits for it: a few bytes a client sends
//     whole), the one that has owed it longest; then a handshake the server has
//     not answered yet, then any other handshake under way, each the oldest
//     first; then a greeted one being answered, the newest first.
//     Connections that greet and then idle thus replace each other, oldest
//     first, before any handshake under way, and handshakes under way give
//     way in the order they came: a newcomer's handshake is not closed for
//     being the newest, nor a client that logs in as soon as it greeted.
// A connection within its grace is thus never closed for a newcomer of a
// lower standing, and a greeted one of a trusted group for none: a group
// seen in a flood replaces only its own kind, or what has had its grace. Logged-in connections never give way. A newcomer
// that may take a kept place takes one: when the connection that gave way
// held a place of the general share, the oldest not greeted of the
// newcomer's kind moves there from its kept place, so the kept places hold
// the newest of their kind and a flood of another kind in the general
// share never reaches them. A group seen in a flood takes no kept place.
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
        // Past its TLS handshake since when (0: not yet).
        SCA_UINT64 shookHandsMs = 0;
        // Past its TLS handshake and greeting, and since when.
        bool greeted = false;
        SCA_UINT64 greetedMs = 0;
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
        // Since when the server has waited for the peer's next request, its
        // last answer (the welcome, a reply) sent; 0 while it reads or serves
        // one. Set by the connection's own thread without the lock.
        std::atomic<SCA_UINT64> awaitingMs{0};
    };

    // A peer's quiet before its unfinished hello gives way, the time it may
    // owe its next request before it counts as idle, and its greeting after
    // its handshake ended (a client on a busy machine may be slow to send
    // it), the time to greet after its connect of a group not
    // trusted, and of a trusted one, and the time to log in after its
    // greeting of a group not trusted (of a trusted one, the limits say).
    static constexpr SCA_UINT64 kQuietMs = 100;
    static constexpr SCA_UINT64 kIdleMs = 20;
    static constexpr SCA_UINT64 kGreetingMs = 50;
    static constexpr SCA_UINT64 kHandshakeGraceMs = 600;
    static constexpr SCA_UINT64 kKnownGraceMs = 2000;
    static constexpr SCA_UINT64 kGreetedGraceMs = 2000;

    // What the kernel tells of a seat's traffic: the bytes its peer sent
    // (whether or not they were read), how long ago the peer's last bytes
    // came, whether the server has sent anything, and the bytes the peer
    // sent that the server has not read yet.
    struct Traffic {
        SCA_UINT64 bytes = 0;
        SCA_UINT64 quietMs = 0;
        bool answered = false;
        SCA_UINT64 unread = 0;
    };
    // Tests give their own.
    using PeerTraffic = std::function<Traffic(const Seat&)>;

    explicit SCA_NetPlaces(const SCA_NetLimits& limits, PeerTraffic peerTraffic = nullptr);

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
    // The seat is past its TLS handshake.
    void ShookHands(Seat* seat, SCA_UINT64 nowMs);
    // The seat is past its greeting; false when it was closed for another
    // meanwhile.
    bool Greeted(Seat* seat, SCA_UINT64 nowMs);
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
    // How far a group is trusted, lowest first (see above).
    enum class Standing { Seen, New, Trusted };
    Standing StandingOf(const std::string& group, SCA_UINT64 nowMs) const;
    // The places held, and the group's before login; except left out.
    Census Count(const std::string& group, const Seat* except) const;
    // The place a new seat of the group takes, a victim closed for it when
    // that is how; Place::None when it is to be told the server is busy.
    Place FindPlace(const std::string& group, SCA_UINT64 nowMs, bool* keptUnknown);
    // Whether the seat's peer has begun a TLS handshake.
    bool Begun(Seat* seat);
    // Of the seats not logged in in the general share and, when kept, in the
    // kept places a newcomer of that kind (trusted when known) may take, the
    // one that gives way to a newcomer of that standing (the order above);
    // null when none may.
    Seat* Victim(bool kept, bool known, Standing newcomer, SCA_UINT64 nowMs);
    // The oldest seat holding that place: only one not greeted when
    // ungreeted, only one of a group never logged in when unknownOnly.
    Seat* Oldest(Place place, bool ungreeted, bool unknownOnly, const Seat* except) const;
    void Evict(Seat* victim, const char* forWhom, SCA_UINT64 nowMs);
    // Counts whatever happens many times a second under a flood, and tells
    // whether to log it this time (the 1st, 2nd, 4th, 8th ... time).
    static bool LogThisTime(SCA_UINT64* counter);

    SCA_NetLimits m_limits;
    PeerTraffic m_peerTraffic;
    SCA_NetPeerHistory m_history;
    std::list<Seat*> m_seats;
    // Connections closed for others, refused for the rate of their group or
    // site, closed without a word over the busy ones.
    SCA_UINT64 m_evictions = 0;
    SCA_UINT64 m_rateRefusals = 0;
    SCA_UINT64 m_busyRefusals = 0;
};
