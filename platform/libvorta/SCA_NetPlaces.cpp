#include "SCA_NetPlaces.h"

#include "SCA_Report.h"

#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <tuple>

namespace {

// Connections over the cap that may be told, each on its own short thread,
// that the server is busy; beyond them a connection is just closed.
constexpr SCA_ULONG kBusySlack = 8;
// A TLS record header: a peer that has sent less has begun no handshake.
constexpr SCA_UINT64 kRecordHeaderBytes = 5;

// What the kernel counts of a TCP socket's traffic (see Traffic); nothing
// sent either way when it does not tell.
SCA_NetPlaces::Traffic KernelPeerTraffic(const SCA_NetPlaces::Seat& seat)
{
    SCA_NetPlaces::Traffic t;
    struct tcp_info info {};
    socklen_t len = sizeof(info);
    if (seat.fd < 0 || getsockopt(seat.fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(struct tcp_info, tcpi_bytes_sent) + sizeof(info.tcpi_bytes_sent) ||
        len < offsetof(struct tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
        return t;
    t.bytes = info.tcpi_bytes_received;
    t.quietMs = info.tcpi_last_data_recv;
    t.answered = info.tcpi_bytes_sent > 0;
    int unread = 0;
    if (ioctl(seat.fd, FIONREAD, &unread) == 0 && unread > 0)
        t.unread = static_cast<SCA_UINT64>(unread);
    return t;
}

// How the places of a server divide.
struct Shares {
    explicit Shares(const SCA_NetLimits& l)
    {
        SCA_ULONG preLogin = l.maxConnections > l.reservedConnections ? l.maxConnections - l.reservedConnections : 1;
        kept = l.keptConnections < preLogin ? l.keptConnections : preLogin;
        general = preLogin - kept;
        // What the general share before login and users who may not manage
        // users hold together: never the kept places.
        unreserved = l.maxConnections > kept ? l.maxConnections - kept : 0;
        unknownKept = l.unknownKeptConnections < kept ? l.unknownKeptConnections : kept;
    }
    SCA_ULONG kept, general, unreserved, unknownKept;
};

} // namespace

struct SCA_NetPlaces::Census {
    SCA_ULONG total = 0;
    SCA_ULONG general = 0;
    SCA_ULONG kept = 0;
    // Kept places held by groups that never logged in.
    SCA_ULONG keptUnknown = 0;
    SCA_ULONG users = 0;
    SCA_ULONG privileged = 0;
    // Being told the server is busy.
    SCA_ULONG busy = 0;
    // Places before login held by the group asked about.
    SCA_ULONG peerPreLogin = 0;
};

SCA_NetPlaces::SCA_NetPlaces(const SCA_NetLimits& limits, PeerTraffic peerTraffic)
    : m_limits(limits), m_peerTraffic(peerTraffic ? std::move(peerTraffic) : PeerTraffic(KernelPeerTraffic)),
      m_history(limits)
{
}

SCA_NetPlaces::Census SCA_NetPlaces::Count(const std::string& group, const Seat* except) const
{
    Census c;
    for (const Seat* s : m_seats) {
        if (s == except || s->leaving)
            continue;
        switch (s->place) {
        case Place::None: ++c.busy; continue;
        case Place::General: ++c.general; break;
        case Place::Kept:
            ++c.kept;
            c.keptUnknown += s->keptUnknown ? 1 : 0;
            break;
        case Place::User: ++c.users; break;
        case Place::Privileged: ++c.privileged; break;
        }
        ++c.total;
        if ((s->place == Place::General || s->place == Place::Kept) && s->group == group)
            ++c.peerPreLogin;
    }
    return c;
}

bool SCA_NetPlaces::Begun(Seat* seat)
{
    if (!seat->begun)
        seat->begun = m_peerTraffic(*seat).bytes >= kRecordHeaderBytes;
    return seat->begun;
}

SCA_NetPlaces::Standing SCA_NetPlaces::StandingOf(const std::string& group, SCA_UINT64 nowMs) const
{
    if (m_history.IsSeen(group, nowMs))
        return Standing::Seen;
    return m_history.IsKnown(group) ? Standing::Trusted : Standing::New;
}

SCA_NetPlaces::Seat* SCA_NetPlaces::Victim(bool kept, bool known, Standing newcomer, SCA_UINT64 nowMs)
{
    auto since = [nowMs](SCA_UINT64 ms) { return nowMs > ms ? nowMs - ms : 0; };
    Seat* unfinished = nullptr;
    SCA_UINT64 longestQuiet = 0;
    // The least by its key of those past their grace (standing, then when
    // the grace began) and of those within it (standing, kind, then the
    // kind's order).
    using Key = std::tuple<int, int, SCA_UINT64>;
    struct Least {
        Seat* seat = nullptr;
        Key key;
        void Offer(Seat* s, const Key& k)
        {
            if (!seat || k < key) {
                seat = s;
                key = k;
            }
        }
    } pastGrace, withinGrace;
    // Within grace, of one standing, in this order, each the one that began
    // it first unless told: a handshake that ended long ago without its
    // greeting; one that owes the server its next step (a handshake that
    // ended lately owes its greeting, a greeted one its next request), the
    // one that has owed it longest; a handshake the server has not answered
    // yet; one under way; a greeted one being answered, the newest first.
    enum Kind { IdleHandshake, Owing, Unanswered, Handshake, Greeted };
    const SCA_UINT64 kNewestFirst = ~SCA_UINT64{0};
    for (Seat* s : m_seats) {
        if (s->leaving)
            continue;
        bool mayTake = s->place == Place::General || (kept && s->place == Place::Kept && (known || s->keptUnknown));
        if (!mayTake)
            continue;
        // The seats are listed in the order they came: the first silent one
        // is the oldest.
        if (!s->greeted && since(s->openedMs) >= kQuietMs && !Begun(s))
            return s;
        const Standing standing = StandingOf(s->group, nowMs);
        const bool trusted = standing == Standing::Trusted;
        const Traffic traffic = m_peerTraffic(*s);
        if (!trusted && !s->greeted && !traffic.answered && traffic.quietMs >= kQuietMs &&
            traffic.quietMs > longestQuiet) {
            unfinished = s;
            longestQuiet = traffic.quietMs;
        }
        const SCA_UINT64 graceFrom = s->greeted ? s->greetedMs : s->openedMs;
        const SCA_UINT64 grace = s->greeted ? (trusted ? m_limits.trustedGreetedGraceMs : kGreetedGraceMs)
                                            : (trusted ? kKnownGraceMs : kHandshakeGraceMs);
        const int rank = static_cast<int>(standing);
        if (since(graceFrom) >= grace) {
            pastGrace.Offer(s, Key{rank, 0, graceFrom});
            continue;
        }
        // Within its grace, a connection gives way only to a newcomer of its
        // standing or a higher one, and a greeted one of a trusted group to
        // none: its grace is its own to log in.
        if (standing > newcomer || (trusted && s->greeted))
            continue;
        // The peer owes the server its next step once it has been quiet
        // kIdleMs with nothing of it left unread; a greeted one, once the
        // server has waited for its request as long. A greeting, and a
        // request before login, is a few bytes a client sends whole: one
        // still not in kQuietMs after the server began to wait for it is
        // owed, however its bytes trickle in.
        const SCA_UINT64 awaiting = s->awaitingMs.load(std::memory_order_acquire);
        auto owes = [&](SCA_UINT64 waitingFrom) {
            return waitingFrom && traffic.unread == 0 && since(waitingFrom) >= kIdleMs &&
                   (traffic.quietMs >= kIdleMs || since(waitingFrom) >= kQuietMs);
        };
        if (s->greeted) {
            if (owes(awaiting))
                withinGrace.Offer(s, Key{rank, Owing, awaiting});
            else
                withinGrace.Offer(s, Key{rank, Greeted, kNewestFirst - s->openedMs});
        } else if (owes(s->shookHandsMs)) {
            // A handshake that ended owes the greeting that follows it at
            // once: a while, then long.
            const bool late = since(s->shookHandsMs) >= kGreetingMs;
            withinGrace.Offer(s, Key{rank, late ? IdleHandshake : Owing, s->shookHandsMs});
        } else {
            withinGrace.Offer(s, Key{rank, traffic.answered ? Handshake : Unanswered, s->openedMs});
        }
    }
    if (unfinished)
        return unfinished;
    return pastGrace.seat ? pastGrace.seat : withinGrace.seat;
}

SCA_NetPlaces::Seat* SCA_NetPlaces::Oldest(Place place, bool ungreeted, bool unknownOnly, const Seat* except) const
{
    for (Seat* s : m_seats) {
        if (s == except || s->leaving || s->place != place || (ungreeted && s->greeted) ||
            (unknownOnly && !s->keptUnknown))
            continue;
        return s;
    }
    return nullptr;
}

bool SCA_NetPlaces::LogThisTime(SCA_UINT64* counter)
{
    ++*counter;
    return (*counter & (*counter - 1)) == 0;
}

void SCA_NetPlaces::Evict(Seat* victim, const char* forWhom, SCA_UINT64 nowMs)
{
    // Its group is seen in a flood at once, not when its thread gets to end
    // it: a peer that opens its next connection as soon as this one closes
    // comes back as what it is.
    if (!victim->everLoggedIn)
        m_history.Stray(victim->group, nowMs);
    if (LogThisTime(&m_evictions))
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_VirtualCmdServer: connection " SCA_FMT_UL " from %s closed: not logged in, its place taken by "
                   "%s (" SCA_FMT_U64 " so far)",
                   victim->id, victim->peer.c_str(), forWhom, m_evictions);
    victim->place = Place::None;
    victim->leaving = true;
    victim->evicted.store(true, std::memory_order_release);
    if (victim->fd >= 0)
        shutdown(victim->fd, SHUT_RDWR);
}

SCA_NetPlaces::Place SCA_NetPlaces::FindPlace(const std::string& group, SCA_UINT64 nowMs, bool* keptUnknown)
{
    const Shares shares(m_limits);
    Census c = Count(group, nullptr);
    *keptUnknown = false;
    if (c.peerPreLogin >= m_limits.maxPeerConnections)
        return Place::None;
    bool room = c.total < m_limits.maxConnections;
    if (room && c.general < shares.general && c.general + c.users < shares.unreserved)
        return Place::General;
    // A group not seen in a flood takes one kept place, while it holds no
    // other; one that never logged in takes only a part of them.
    const Standing standing = StandingOf(group, nowMs);
    bool known = standing == Standing::Trusted;
    bool kept = c.peerPreLogin == 0 && standing != Standing::Seen;
    bool unknownRoom = known || c.keptUnknown < shares.unknownKept;
    if (room && kept && c.kept < shares.kept && unknownRoom) {
        *keptUnknown = !known;
        return Place::Kept;
    }
    // Full: a connection that has not logged in gives way, in the order told
    // in the header, over every place the newcomer may take.
    Seat* victim = Victim(kept, known, standing, nowMs);
    if (!victim)
        return Place::None;
    Place freed = victim->place;
    if (freed == Place::General && kept) {
        // The kept places hold the newest of their kind: the oldest moves to
        // the general share in the victim's stead.
        if (Seat* moved = Oldest(Place::Kept, true, !known, nullptr)) {
            moved->place = Place::General;
            moved->keptUnknown = false;
            freed = Place::Kept;
        }
    }
    Evict(victim, "a new connection", nowMs);
    *keptUnknown = freed == Place::Kept && !known;
    return freed;
}

SCA_NetPlaces::Admission SCA_NetPlaces::Admit(Seat* seat, SCA_UINT64 nowMs)
{
    bool siteOver = false;
    if (!m_history.TakeConnection(seat->group, seat->site, nowMs, &siteOver)) {
        // Closed at once: a group or site over its rate costs no thread and
        // no handshake, and the group is seen in a flood from now on.
        if (LogThisTime(&m_rateRefusals))
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_VirtualCmdServer: connection from %s refused: too many new connections from %s "
                       "(" SCA_FMT_U64 " so far)",
                       seat->peer.c_str(), (siteOver ? seat->site : seat->group).c_str(), m_rateRefusals);
        return Admission::Refused;
    }
    bool keptUnknown = false;
    Place place = FindPlace(seat->group, nowMs, &keptUnknown);
    if (place == Place::None && Count(seat->group, nullptr).busy >= kBusySlack) {
        m_history.Stray(seat->group, nowMs);
        if (LogThisTime(&m_busyRefusals))
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_VirtualCmdServer: connection from %s refused: too many connections (" SCA_FMT_U64
                       " so far)",
                       seat->peer.c_str(), m_busyRefusals);
        return Admission::Refused;
    }
    seat->place = place;
    seat->keptUnknown = keptUnknown;
    m_seats.push_back(seat);
    return place == Place::None ? Admission::Busy : Admission::Placed;
}

void SCA_NetPlaces::ShookHands(Seat* seat, SCA_UINT64 nowMs)
{
    if (!seat->shookHandsMs)
        seat->shookHandsMs = nowMs ? nowMs : 1;
}

bool SCA_NetPlaces::Greeted(Seat* seat, SCA_UINT64 nowMs)
{
    if (seat->evicted.load(std::memory_order_acquire))
        return false;
    seat->greeted = true;
    seat->greetedMs = nowMs;
    return true;
}

int SCA_NetPlaces::AdmitLogin(Seat* seat, const std::string& account, int privileged, SCA_UINT64 nowMs,
                              std::string* why)
{
    // Ending: nothing to count.
    if (seat->leaving || seat->place == Place::None)
        return 1;
    m_history.LoggedIn(seat->group, seat->site, nowMs);
    SCA_ULONG sameAccount = 0, groupUsers = 0;
    for (const Seat* s : m_seats) {
        if (s == seat || s->leaving || (s->place != Place::User && s->place != Place::Privileged))
            continue;
        if (!account.empty() && s->account == account)
            ++sameAccount;
        if (s->place == Place::User && s->group == seat->group)
            ++groupUsers;
    }
    if (!account.empty() && sameAccount >= m_limits.maxUserConnections) {
        *why = "the account holds " + std::to_string(sameAccount) + " connections, its most";
        return 0;
    }
    if (!privileged && groupUsers >= m_limits.maxPeerUserConnections) {
        *why = "users of " + seat->group + " hold " + std::to_string(groupUsers) + " connections, their most";
        return 0;
    }
    if (!privileged && seat->place != Place::General && seat->place != Place::User) {
        // From a kept place to the places of users who may not manage users:
        // when those are all held, a connection of the general share that
        // has not logged in gives way, or the login is refused.
        const Shares shares(m_limits);
        Census c = Count(seat->group, seat);
        if (c.general + c.users >= shares.unreserved) {
            Seat* victim = Oldest(Place::General, false, false, seat);
            if (!victim) {
                *why = "users who may not manage users hold all " + std::to_string(c.users) + " of their places";
                return 0;
            }
            Evict(victim, "a login", nowMs);
        }
    }
    seat->place = privileged ? Place::Privileged : Place::User;
    seat->keptUnknown = false;
    seat->account = account;
    seat->everLoggedIn = true;
    return 1;
}

void SCA_NetPlaces::FollowLogin(Seat* seat, bool authenticated, SCA_UINT64 nowMs)
{
    if (seat->leaving || seat->place == Place::None)
        return;
    bool counted = seat->place == Place::User || seat->place == Place::Privileged;
    if (authenticated && !counted) {
        // Logged in by an owner that did not ask AdmitLogin.
        seat->place = Place::User;
        seat->keptUnknown = false;
        seat->everLoggedIn = true;
        m_history.LoggedIn(seat->group, seat->site, nowMs);
    } else if (!authenticated && counted) {
        // A login replaced by one that failed: before login again.
        seat->place = Place::General;
        seat->account.clear();
    }
}

void SCA_NetPlaces::Ended(Seat* seat, SCA_UINT64 nowMs)
{
    if (!seat->everLoggedIn)
        m_history.Stray(seat->group, nowMs);
    seat->place = Place::None;
    seat->leaving = true;
}

void SCA_NetPlaces::Remove(const Seat* seat)
{
    m_seats.remove(const_cast<Seat*>(seat));
}
