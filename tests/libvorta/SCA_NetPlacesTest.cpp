#include "NetTestServer.h"
#include "SCA_NetPlaces.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>

namespace {

using Seat = SCA_NetPlaces::Seat;
using Place = SCA_NetPlaces::Place;
using Admission = SCA_NetPlaces::Admission;

// 8 places: 2 for logins only; of the 6 before login, 2 kept (1 for groups
// never logged in) and 4 in the general share. A newcomer never seen may
// thus take 5 of them, one that logged in before 6.
SCA_NetLimits SmallLimits()
{
    SCA_NetLimits l;
    l.maxConnections = 8;
    l.reservedConnections = 2;
    l.keptConnections = 2;
    l.unknownKeptConnections = 1;
    l.maxPeerConnections = 8;
    l.peerConnectBurst = 8;
    l.peerConnectsPerSecond = 2;
    return l;
}

// The places of a server whose connections are seats the test makes: each
// arrives at a time the test gives, its peer having sent the bytes the test
// says and then gone quiet, unless the test says it goes on answering (a
// client whose handshake is under way). A seat closed for a newcomer ends as
// its connection would: at once, or when the test says (its thread is slow
// to see it).
class PlacesOfSeats {
public:
    explicit PlacesOfSeats(const SCA_NetLimits& limits)
        : m_places(limits, [this](const Seat& s) {
              SCA_NetPlaces::Traffic t;
              t.bytes = m_bytes.at(&s);
              t.unread = m_unread.count(&s) ? 16 : 0;
              if (m_trickling.count(&s)) {
                  // A byte of its next step every few milliseconds.
                  t.answered = true;
                  t.quietMs = 0;
              } else if (m_answering.count(&s)) {
                  // Its handshake goes on, or the server serves the request
                  // it sent with its greeting.
                  t.answered = true;
                  t.quietMs = s.greeted ? m_now - s.greetedMs : 0;
              } else if (s.greeted || m_shaken.count(&s)) {
                  // Quiet since its greeting, or its handshake's end.
                  SCA_UINT64 since = s.greeted ? s.greetedMs : s.openedMs;
                  t.answered = true;
                  t.quietMs = m_now - since;
              } else {
                  t.quietMs = m_now - s.openedMs;
              }
              return t;
          })
    {
    }

    Seat* Arrive(const std::string& group, SCA_UINT64 bytes, SCA_UINT64 nowMs, Admission* admission = nullptr,
                 const std::string& site = "")
    {
        m_now = nowMs;
        Seat& s = m_seats.emplace_back();
        s.peer = group;
        s.group = group;
        s.site = site;
        s.openedMs = nowMs;
        s.id = static_cast<SCA_ULONG>(m_seats.size());
        m_bytes[&s] = bytes;
        Admission a = m_places.Admit(&s, nowMs);
        if (admission)
            *admission = a;
        for (Seat& other : m_seats)
            if (other.evicted.load() && !other.leaving)
                ADD_FAILURE() << other.group << " was closed but holds a place";
        if (!m_endLater)
            EndEvicted(nowMs);
        return &s;
    }
    // Seats closed for newcomers end only when EndEvicted says from now on.
    void EndLater() { m_endLater = true; }
    void EndEvicted(SCA_UINT64 nowMs)
    {
        for (Seat& s : m_seats)
            if (s.evicted.load() && !m_ended.count(&s)) {
                m_ended[&s] = true;
                End(&s, nowMs);
            }
    }
    // The seat's peer answers the server's every flight, and once greeted
    // sends its requests as each answer comes: it never owes the server
    // anything; or its handshake ended at once and it has been idle since.
    void Answering(Seat* s) { m_answering[s] = true; }
    // The seat's peer sends its next step a byte at a time, never quiet.
    void Trickling(Seat* s) { m_trickling[s] = true; }
    // The seat's next request came, the server has not read it yet.
    void Unread(Seat* s) { m_unread[s] = true; }
    void ShookHands(Seat* s)
    {
        m_shaken[s] = true;
        m_places.ShookHands(s, m_now);
    }
    // A seat greets, logs in (and counts as privileged), or ends.
    void Greet(Seat* s)
    {
        EXPECT_TRUE(m_places.Greeted(s, m_now)) << s->group;
        // The server waits for the next request from its welcome on, unless
        // the peer sends its requests as each answer comes.
        if (!m_answering.count(s))
            s->awaitingMs = m_now;
    }
    void LogIn(Seat* s, SCA_UINT64 nowMs)
    {
        std::string why;
        EXPECT_EQ(m_places.AdmitLogin(s, "admin", 1, nowMs, &why), 1) << why;
    }
    void End(Seat* s, SCA_UINT64 nowMs)
    {
        m_places.Ended(s, nowMs);
        m_places.Remove(s);
    }
    // Seats closed for newcomers, in the order they arrived.
    std::vector<std::string> Closed() const
    {
        std::vector<std::string> out;
        for (const Seat& s : m_seats)
            if (s.evicted.load())
                out.push_back(s.group);
        return out;
    }
    // Whether the server's log said so.
    bool Logged(const std::string& text) { return m_log.HasText(text); }

private:
    pelmr_test::LockedCatcher m_log;
    std::list<Seat> m_seats;
    std::map<const Seat*, SCA_UINT64> m_bytes;
    std::map<const Seat*, bool> m_answering;
    std::map<const Seat*, bool> m_trickling;
    std::map<const Seat*, bool> m_shaken;
    std::map<const Seat*, bool> m_ended;
    std::map<const Seat*, bool> m_unread;
    bool m_endLater = false;
    SCA_UINT64 m_now = 0;
    SCA_NetPlaces m_places;
};

std::string NewGroup(int n)
{
    return "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256);
}

// A flood of new connections, one every step, once every place is held; a
// client comes among them. How many of the flood's newcomers after the
// client it outlasts, of 50: the client gives way only when it is the
// connection the order names.
struct FloodOrderCase {
    const char* name;
    // What each of the flood's peers has sent: nothing, one byte, a record
    // header and some of a hello; or whether each ends its handshake (1), or
    // ends it and greets (2), and idles then, or goes on with its handshake,
    // answering every flight (3), or greets and then sends a request a byte
    // at a time (4).
    SCA_UINT64 floodBytes;
    int floodEnds;
    // The flood's groups were seen in a flood before (each had a connection
    // end without logging in), or were never seen.
    bool floodSeen;
    // Another group never seen, whose hello has not come either, holds the
    // kept place such groups may take when the client comes.
    bool keptHeld;
    // What the client's peer has sent, whether its handshake is under way
    // (it answers every flight) or it has greeted, and whether its group
    // logged in before.
    SCA_UINT64 clientBytes;
    bool clientAnswers;
    bool clientGreets;
    bool clientKnown;
    // Milliseconds between newcomers.
    SCA_UINT64 stepMs;
    // Newcomers the client outlasts; 50 for all of them.
    int outlasts;
    // The client's handshake ended at once, its greeting yet to come.
    bool clientShookHands = false;
};

void PrintTo(const FloodOrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class NetPlacesFlood : public testing::TestWithParam<FloodOrderCase> {};

TEST_P(NetPlacesFlood, AClientGivesWayOnlyInItsTurn)
{
    const FloodOrderCase& c = GetParam();
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    const std::string client = "192.0.2.1";
    if (c.clientKnown) {
        Seat* before = places.Arrive(client, 300, now);
        places.Greet(before);
        places.LogIn(before, now);
        places.End(before, now);
    }
    // The flood's groups: ever new ones, or ones each of which had a
    // connection end without logging in.
    if (c.floodSeen) {
        for (int i = 0; i < 100; ++i)
            places.End(places.Arrive(NewGroup(i), c.floodBytes, now), now);
    }
    int next = 0;
    Admission admission;
    auto flood = [&] {
        Seat* s = places.Arrive(NewGroup(next++), c.floodBytes, now += c.stepMs, &admission);
        if (c.floodEnds && admission == Admission::Placed && !s->evicted.load()) {
            if (c.floodEnds == 1)
                places.ShookHands(s);
            else if (c.floodEnds == 2)
                places.Greet(s);
            else if (c.floodEnds == 4) {
                places.Trickling(s);
                places.Greet(s);
            } else
                places.Answering(s);
        }
    };
    for (int i = 0; i < 20; ++i)
        flood();
    if (c.keptHeld) {
        ASSERT_EQ(places.Arrive("198.51.100.9", 0, now += c.stepMs)->place, Place::Kept);
    }
    Seat* seat = places.Arrive(client, c.clientBytes, now += c.stepMs, &admission);
    ASSERT_EQ(admission, Admission::Placed);
    if (c.clientAnswers)
        places.Answering(seat);
    if (c.clientShookHands)
        places.ShookHands(seat);
    if (c.clientGreets)
        places.Greet(seat);
    int outlasted = 0;
    for (; outlasted < 50 && !seat->evicted.load(); ++outlasted) {
        flood();
        EXPECT_EQ(admission, Admission::Placed) << "a newcomer found no connection to give way";
    }
    if (seat->evicted.load())
        --outlasted;
    EXPECT_EQ(outlasted, c.outlasts);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NetPlacesFlood,
    testing::Values(
        // Sockets that never begin a handshake replace only each other,
        // wherever they sit: a client whose hello came is never reached.
        FloodOrderCase{"SilentFromNewAddresses", 0, 0, false, false, 300, true, false, false, 10, 50},
        FloodOrderCase{"OneByteFromNewAddresses", 1, 0, false, false, 300, true, false, false, 10, 50},
        FloodOrderCase{"FourBytesFromNewAddresses", 4, 0, false, false, 300, true, false, false, 10, 50},
        // Half hellos from groups never seen, which the server never
        // answers, replace each other in the order they came: a client
        // whose handshake is under way is never reached, one whose peer
        // went as quiet as theirs, or whose hello has not come yet, goes in
        // its turn among them, after the four that came before it.
        FloodOrderCase{"HalfHellosFromNewAddresses", 300, 0, false, false, 300, true, false, false, 10, 50},
        FloodOrderCase{"HalfHellosFromNewAddressesClientQuiet", 300, 0, false, false, 300, false, false, false, 10, 4},
        FloodOrderCase{"HalfHellosFromNewAddressesClientNotBegun", 300, 0, false, false, 0, false, false, false, 10, 4},
        // A group that logged in before keeps a kept place of its own.
        FloodOrderCase{"HalfHellosFromNewAddressesKnownClient", 300, 0, false, false, 300, false, false, true, 10, 50},
        // Handshakes that end and then idle, from groups never seen, replace
        // each other once they have owed their greeting a while, the one
        // that ended first: a client whose handshake goes on is never
        // reached within its grace (0.6 s, 23 newcomers), and goes as the
        // one past it at the next.
        FloodOrderCase{"HandshakesFromNewAddresses", 300, 1, false, false, 300, true, false, false, 25, 23},
        // A client that greeted and owes its login goes after every idle
        // handshake, whenever they came.
        FloodOrderCase{"HandshakesFromNewAddressesClientGreeted", 300, 1, false, false, 300, false, true, false, 25,
                       50},
        // As many a second as the places outlast the grace of a handshake:
        // past it, the client goes in its turn, after every older one.
        FloodOrderCase{"HandshakesFromNewAddressesSlowly", 300, 1, false, false, 300, true, false, false, 200, 4},
        // Handshakes that end and greet and then idle, from groups never
        // seen, as many a second as the places outlast their grace: a
        // client that greeted and idles has its grace to log in (four
        // newcomers, 2 s) and then goes as the oldest past it.
        FloodOrderCase{"GreetedFromNewAddresses", 300, 2, false, false, 300, false, true, false, 500, 4},
        // One whose group logged in before stands above them: it gives way
        // only once none of them is left to.
        FloodOrderCase{"GreetedFromNewAddressesKnownClient", 300, 2, false, false, 300, false, true, true, 500, 50},
        // Many more of them than the places hold within their grace: they
        // replace each other, oldest first, before a handshake under way or
        // a client being answered, the newest as much as any; a client that
        // greeted and idles as they do goes in its turn among them.
        FloodOrderCase{"GreetedFromNewAddressesClientHandshaking", 300, 2, false, false, 300, true, false, false, 10,
                       50},
        FloodOrderCase{"GreetedFromNewAddressesClientLoggingIn", 300, 2, false, false, 300, true, true, false, 10, 50},
        FloodOrderCase{"GreetedFromNewAddressesClientIdle", 300, 2, false, false, 300, false, true, false, 10, 4},
        // A client whose greeting comes a little after its handshake ended
        // (it reads the certificates it knows first) owes it as they owe
        // their requests, in its turn among them, after the four that came
        // before it.
        FloodOrderCase{"GreetedFromNewAddressesClientGreetingLate", 300, 2, false, false, 300, false, false, false, 10,
                       4, true},
        // The same when, greeted, they send a request a byte at a time, never
        // quiet: one that has not come whole 0.1 s after the server began to
        // wait for it is owed all the same. A client whose handshake goes on
        // is not reached within its grace (0.6 s, 19 newcomers).
        FloodOrderCase{"TrickledRequestsFromNewAddressesClientHandshaking", 300, 4, false, false, 300, true, false,
                       false, 30, 19},
        // Handshakes under way from groups never seen, each answering every
        // flight, give way in the order they came: a client's handshake
        // goes in its turn, after the four that came before it, not first
        // for being the newest.
        FloodOrderCase{"HandshakesUnderWayFromNewAddresses", 300, 3, false, false, 300, true, false, false, 10, 4},
        // The flood of groups seen in a flood only replaces itself in the
        // general share; the client's slow handshake (not begun yet) keeps
        // its kept place, also when it came while another new group held
        // it: the older of the two moves to the general share.
        FloodOrderCase{"SilentFromSeenAddressesClientNotBegun", 0, 0, true, false, 0, false, false, false, 10, 50},
        FloodOrderCase{"HalfHellosFromSeenAddressesClientNotBegun", 300, 0, true, false, 0, false, false, false, 10,
                       50},
        FloodOrderCase{"SilentFromSeenAddressesKeptPlaceHeldClientNotBegun", 0, 0, true, true, 0, false, false, false,
                       10, 50},
        FloodOrderCase{"HalfHellosFromSeenAddressesKeptPlaceHeldClientNotBegun", 300, 0, true, true, 0, false, false,
                       false, 10, 50}),
    [](const testing::TestParamInfo<FloodOrderCase>& i) { return std::string(i.param.name); });

// Under a flood whose hellos have begun and stopped, from groups never seen,
// each newcomer closes the connection quiet longest, in the general share or
// in the kept place alike: when each has been quiet by the time the places
// are full, the connections go in the order they came, and the 5 places
// such groups may take are the 5 newest.
TEST(NetPlaces, EveryNewcomerClosesTheOldestWhereverItSits)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    std::vector<Seat*> seats;
    for (int i = 0; i < 40; ++i)
        seats.push_back(places.Arrive(NewGroup(i), 300, now += 30));
    std::vector<std::string> expected;
    for (int i = 0; i < 35; ++i)
        expected.push_back(NewGroup(i));
    EXPECT_EQ(places.Closed(), expected);
    int kept = 0;
    for (int i = 35; i < 40; ++i)
        kept += seats[static_cast<std::size_t>(i)]->place == Place::Kept ? 1 : 0;
    EXPECT_EQ(kept, 1) << "the kept place is not among the newest";
}

// Groups that each logged in before.
void LogInOnce(PlacesOfSeats* places, const std::vector<std::string>& groups, SCA_UINT64 now)
{
    for (const std::string& g : groups) {
        Seat* s = places->Arrive(g, 300, now);
        places->Greet(s);
        places->LogIn(s, now);
        places->End(s, now);
    }
}

// Logged-in connections never give way, nor greeted ones of groups that
// logged in before (and have not been seen in a flood since) within their
// grace, to a newcomer never seen as to one of their own: such a newcomer
// is told the server is busy, and past a few of those is closed at once.
// Past their grace they give way, oldest first.
TEST(NetPlaces, TrustedGreetedConnectionsGiveWayOnlyPastTheirGrace)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    std::vector<std::string> known;
    for (int i = 0; i < 6; ++i)
        known.push_back(NewGroup(i));
    LogInOnce(&places, known, now);
    Seat* in = places.Arrive("192.0.2.1", 300, now);
    places.Greet(in);
    places.LogIn(in, now);
    for (const std::string& g : known)
        places.Greet(places.Arrive(g, 300, now += 10));
    int busy = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        Admission a;
        places.Arrive(NewGroup(100 + i), 0, now += 10, &a);
        busy += a == Admission::Busy ? 1 : 0;
        refused += a == Admission::Refused ? 1 : 0;
    }
    EXPECT_EQ(busy, 8);
    EXPECT_EQ(refused, 4);
    Admission a;
    places.Arrive(known[5], 300, now += 10, &a);
    EXPECT_NE(a, Admission::Placed) << "one of their own took a place";
    EXPECT_TRUE(places.Closed().empty());
    now += SCA_NetLimits{}.trustedGreetedGraceMs;
    for (int i = 0; i < 3; ++i) {
        Admission a;
        Seat* s = places.Arrive(NewGroup(200 + i), 300, now += 10, &a);
        EXPECT_EQ(a, Admission::Placed) << i;
        places.Greet(s);
    }
    EXPECT_EQ(places.Closed(), std::vector<std::string>({NewGroup(0), NewGroup(1), NewGroup(2)}));
    EXPECT_FALSE(in->evicted.load());
}

// Connections of groups never logged in that greet and then idle give way
// oldest first, within their grace as past it; one whose requests are
// being answered (a client logging in as soon as it greeted), or whose
// request came and waits to be read, goes after them, and one that logged
// in has its place for good.
TEST(NetPlaces, GreetedStrangersGiveWayOldestFirst)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    std::vector<Seat*> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(places.Arrive(NewGroup(i), 300, now += 100));
        if (i == 2)
            places.Answering(held.back());
        places.Greet(held.back());
    }
    // The fourth's next request has come; the server has not read it yet.
    places.Unread(held[3]);
    places.Greet(places.Arrive(NewGroup(10), 300, now += 100));
    EXPECT_EQ(places.Closed(), std::vector<std::string>({NewGroup(0)}));
    places.LogIn(held[1], now);
    for (int i = 0; i < 4; ++i)
        places.Greet(places.Arrive(NewGroup(20 + i), 300, now += 100));
    EXPECT_EQ(places.Closed(), std::vector<std::string>({NewGroup(0), NewGroup(4), NewGroup(10), NewGroup(20)}));
    EXPECT_FALSE(held[1]->evicted.load());
    EXPECT_FALSE(held[2]->evicted.load()) << "a client logging in went before idle ones";
    EXPECT_FALSE(held[3]->evicted.load()) << "a client whose request waits went before idle ones";
}

// An insider: groups that each logged in once hold every place before login
// with greeted connections that never log in, each opened again as soon as
// it is closed. Past their grace, a newcomer never seen takes the place of
// the oldest; the group closed so is seen in a flood and stands lowest, so
// its next connection never closes the newcomer within its grace, nor a
// client whose group logged in (and was not seen since): the insider's
// connections replace only each other, or one past its grace.
TEST(NetPlaces, AnInsidersGroupsSeenInAFloodNeverCloseClientsWithinTheirGrace)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    std::vector<std::string> insider;
    for (int i = 0; i < 8; ++i)
        insider.push_back(NewGroup(i));
    const std::string knownClient = "192.0.2.1";
    LogInOnce(&places, insider, now);
    LogInOnce(&places, {knownClient}, now);
    // The insider opens its next connection before the server's thread has
    // ended the one closed.
    places.EndLater();
    std::map<std::string, Seat*> holding;
    std::map<std::string, int> reopened;
    // Every insider group without a connection opens one, which greets when
    // placed; those closed for another open again at once, as long as one of
    // them is placed each round.
    auto reconnect = [&] {
        for (bool again = true; again;) {
            again = false;
            for (const std::string& g : insider) {
                Seat*& s = holding[g];
                if (s && !s->evicted.load() && !s->leaving)
                    continue;
                Admission a;
                Seat* fresh = places.Arrive(g, 300, now += 1, &a);
                // Told the server is busy, it ends.
                if (a == Admission::Busy)
                    places.End(fresh, now);
                s = a == Admission::Placed ? fresh : nullptr;
                if (s) {
                    places.Greet(s);
                    ++reopened[g];
                    again = true;
                }
            }
            places.EndEvicted(now);
        }
    };
    reconnect();
    // Every place before login held: a stranger is told the server is busy
    // while they are within their grace.
    Admission a;
    Seat* stranger = places.Arrive("198.51.100.1", 300, now += 1, &a);
    places.End(stranger, now);
    EXPECT_EQ(a, Admission::Busy);
    now += SCA_NetLimits{}.trustedGreetedGraceMs;
    Seat* fresh = places.Arrive("198.51.100.2", 300, now += 1, &a);
    ASSERT_EQ(a, Admission::Placed);
    places.Answering(fresh);
    reconnect();
    Seat* known = places.Arrive(knownClient, 300, now += 1, &a);
    ASSERT_EQ(a, Admission::Placed);
    places.Greet(known);
    reconnect();
    places.Greet(fresh);
    // Within the clients' grace, the insider's groups have their rate back
    // a few times over.
    for (int round = 0; round < 20; ++round) {
        now += 50;
        reconnect();
    }
    EXPECT_FALSE(fresh->evicted.load()) << "a new address's client closed for the insider";
    EXPECT_FALSE(known->evicted.load()) << "a known address's client closed for the insider";
    int closed = 0;
    for (const auto& r : reopened)
        closed += r.second - 1;
    EXPECT_GE(closed, 2) << "the insider's connections gave way";
    places.LogIn(fresh, now);
    places.LogIn(known, now);
}

// A group turned away for its rate of new connections is seen in a flood,
// even when none of its connections ended: its newcomers told the server
// is busy hold no place, so it holds none, yet it takes no kept place after.
// A group never seen takes that place.
TEST(NetPlaces, AGroupTurnedAwayForItsRateTakesNoKeptPlaceAfter)
{
    SCA_NetLimits limits = SmallLimits();
    limits.peerConnectBurst = 2;
    limits.peerConnectsPerSecond = 1;
    PlacesOfSeats places(limits);
    SCA_UINT64 now = 1000;
    // Every place before login held by greeted connections of groups that
    // logged in before: four in the general share, two kept.
    std::vector<std::string> known;
    for (int i = 0; i < 6; ++i)
        known.push_back(NewGroup(i));
    LogInOnce(&places, known, now);
    now += 60000;
    Seat* keptByKnown = nullptr;
    for (const std::string& g : known) {
        Seat* s = places.Arrive(g, 300, now);
        places.Greet(s);
        keptByKnown = s;
    }
    ASSERT_EQ(keptByKnown->place, Place::Kept);
    Admission a;
    for (int i = 0; i < 2; ++i) {
        places.Arrive("192.0.2.66", 0, now, &a);
        ASSERT_EQ(a, Admission::Busy) << i;
    }
    places.Arrive("192.0.2.66", 0, now, &a);
    ASSERT_EQ(a, Admission::Refused);
    EXPECT_TRUE(places.Logged("refused: too many new connections from 192.0.2.66"));
    // A kept place comes free; the group has its rate again.
    places.End(keptByKnown, now);
    now += 1500;
    Seat* again = places.Arrive("192.0.2.66", 0, now, &a);
    EXPECT_EQ(a, Admission::Busy) << "placed as " << static_cast<int>(again->place);
    Seat* fresh = places.Arrive("192.0.2.8", 0, now, &a);
    EXPECT_EQ(a, Admission::Placed);
    EXPECT_EQ(fresh->place, Place::Kept);
}

// A group that logged in before is seen in a flood once a connection of it
// ended without logging in: its next one takes no kept place, and gives way
// to no connection of a group never seen within its grace; a login of the
// group makes it trusted again.
TEST(NetPlaces, AKnownGroupSeenInAFloodTakesNoKeptPlace)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    const std::string known = "192.0.2.7";
    LogInOnce(&places, {known}, now);
    std::vector<Seat*> general;
    for (int i = 0; i < 4; ++i) {
        general.push_back(places.Arrive(NewGroup(i), 300, now += 10));
        places.Greet(general.back());
    }
    Seat* stray = places.Arrive(known, 300, now += 10);
    ASSERT_EQ(stray->place, Place::Kept) << "trusted, it takes a kept place";
    places.End(stray, now += 10);
    Admission a;
    Seat* again = places.Arrive(known, 300, now += 10, &a);
    EXPECT_EQ(a, Admission::Busy) << "placed as " << static_cast<int>(again->place);
    places.End(again, now);
    Seat* fresh = places.Arrive("198.51.100.3", 300, now += 10, &a);
    EXPECT_EQ(fresh->place, Place::Kept);
    // A place of the general share comes free: the group's next connection
    // takes it and logs in. Trusted again, the group's next one takes the
    // kept place left.
    places.End(general[0], now += 10);
    Seat* loggingIn = places.Arrive(known, 300, now += 10, &a);
    ASSERT_EQ(loggingIn->place, Place::General);
    places.Greet(loggingIn);
    places.LogIn(loggingIn, now);
    places.End(loggingIn, now += 10);
    places.Greet(places.Arrive(NewGroup(4), 300, now += 10));
    EXPECT_EQ(places.Arrive(known, 300, now += 10)->place, Place::Kept);
}

// New connections of one IPv6 site, each from a /64 of its own, are
// metered together: past the site's burst they are closed at once, whatever
// group each is, and the log names the site; another site is not held.
TEST(NetPlaces, NewSlash64sOfOneSiteAreMeteredTogether)
{
    SCA_NetLimits limits = SmallLimits();
    limits.siteConnectBurst = 3;
    limits.siteConnectsPerSecond = 0;
    PlacesOfSeats places(limits);
    // The n-th /64 of the site 2001:db8:<site>::/48.
    auto arrive = [&](int site, int n) {
        Admission a;
        std::string prefix = "2001:db8:" + std::to_string(site);
        places.Arrive(prefix + ":" + std::to_string(n) + "::/64", 0, 1000, &a, prefix + "::/48");
        return a;
    };
    int placed = 0;
    for (int i = 1; i <= 6; ++i)
        placed += arrive(1, i) == Admission::Refused ? 0 : 1;
    EXPECT_EQ(placed, 3);
    EXPECT_TRUE(places.Logged("refused: too many new connections from 2001:db8:1::/48"));
    EXPECT_NE(arrive(2, 1), Admission::Refused);
}

} // namespace
