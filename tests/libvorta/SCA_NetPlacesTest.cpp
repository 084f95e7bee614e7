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
// says. A seat closed for a newcomer ends as its connection would.
class PlacesOfSeats {
public:
    explicit PlacesOfSeats(const SCA_NetLimits& limits)
        : m_places(limits, [this](const Seat& s) { return m_bytes.at(&s); })
    {
    }

    Seat* Arrive(const std::string& group, SCA_UINT64 bytes, SCA_UINT64 nowMs, Admission* admission = nullptr,
                 const std::string& site = "")
    {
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
        EndEvicted(nowMs);
        return &s;
    }
    // A seat greets, logs in (and counts as privileged), or ends.
    void Greet(Seat* s) { EXPECT_TRUE(m_places.Greeted(s)) << s->group; }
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
    void EndEvicted(SCA_UINT64 nowMs)
    {
        for (Seat& s : m_seats)
            if (s.evicted.load() && !m_ended.count(&s)) {
                m_ended[&s] = true;
                End(&s, nowMs);
            }
    }

    pelmr_test::LockedCatcher m_log;
    std::list<Seat> m_seats;
    std::map<const Seat*, SCA_UINT64> m_bytes;
    std::map<const Seat*, bool> m_ended;
    SCA_NetPlaces m_places;
};

std::string NewGroup(int n)
{
    return "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256);
}

// A flood of new connections, one every 10 ms, once every place is held; a
// client comes among them. How many of the flood's newcomers after the
// client it outlasts, of 60: the client gives way only when it is the
// connection the order names.
struct FloodOrderCase {
    const char* name;
    // What each of the flood's peers has sent: nothing, one byte, a record
    // header and some of a hello.
    SCA_UINT64 floodBytes;
    // The flood's groups were seen in a flood before (each had a connection
    // end without logging in), or were never seen.
    bool floodSeen;
    // Another group never seen, whose hello has not come either, holds the
    // kept place such groups may take when the client comes.
    bool keptHeld;
    // What the client's peer has sent, and whether its group logged in
    // before.
    SCA_UINT64 clientBytes;
    bool clientKnown;
    // Newcomers the client outlasts; 60 for all of them.
    int outlasts;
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
    auto floodGroup = [&] { return NewGroup(next++); };
    for (int i = 0; i < 20; ++i)
        places.Arrive(floodGroup(), c.floodBytes, now += 10);
    if (c.keptHeld) {
        ASSERT_EQ(places.Arrive("198.51.100.9", 0, now += 10)->place, Place::Kept);
    }
    Admission admission;
    Seat* seat = places.Arrive(client, c.clientBytes, now += 10, &admission);
    ASSERT_EQ(admission, Admission::Placed);
    int outlasted = 0;
    for (; outlasted < 60 && !seat->evicted.load(); ++outlasted) {
        places.Arrive(floodGroup(), c.floodBytes, now += 10, &admission);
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
        FloodOrderCase{"SilentFromNewAddresses", 0, false, false, 300, false, 60},
        FloodOrderCase{"OneByteFromNewAddresses", 1, false, false, 300, false, 60},
        FloodOrderCase{"FourBytesFromNewAddresses", 4, false, false, 300, false, 60},
        // A flood whose hellos have begun goes by age over the general share
        // and the kept place alike: the client holds one of the 5 places a
        // new group may take, and gives way when it is the oldest, after 4
        // newer ones came.
        FloodOrderCase{"HalfHellosFromNewAddresses", 300, false, false, 300, false, 4},
        // A client whose hello has not come yet is among the first to go
        // under such a flood.
        FloodOrderCase{"HalfHellosFromNewAddressesClientNotBegun", 300, false, false, 0, false, 0},
        // A group that logged in before keeps a kept place of its own.
        FloodOrderCase{"HalfHellosFromNewAddressesKnownClient", 300, false, false, 300, true, 60},
        // The flood of groups seen in a flood only replaces itself in the
        // general share; the client's slow handshake (not begun yet) keeps
        // its kept place, also when it came while another new group held
        // it: the older of the two moves to the general share.
        FloodOrderCase{"SilentFromSeenAddressesClientNotBegun", 0, true, false, 0, false, 60},
        FloodOrderCase{"HalfHellosFromSeenAddressesClientNotBegun", 300, true, false, 0, false, 60},
        FloodOrderCase{"SilentFromSeenAddressesKeptPlaceHeldClientNotBegun", 0, true, true, 0, false, 60},
        FloodOrderCase{"HalfHellosFromSeenAddressesKeptPlaceHeldClientNotBegun", 300, true, true, 0, false, 60}),
    [](const testing::TestParamInfo<FloodOrderCase>& i) { return std::string(i.param.name); });

// Under a flood whose hellos have begun, from groups never seen, each
// newcomer closes the oldest connection not greeted, in the general share
// or in the kept place alike: the connections go in the order they came,
// and the 5 places such groups may take are the 5 newest.
TEST(NetPlaces, EveryNewcomerClosesTheOldestWhereverItSits)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    std::vector<Seat*> seats;
    for (int i = 0; i < 40; ++i)
        seats.push_back(places.Arrive(NewGroup(i), 300, now += 10));
    std::vector<std::string> expected;
    for (int i = 0; i < 35; ++i)
        expected.push_back(NewGroup(i));
    EXPECT_EQ(places.Closed(), expected);
    int kept = 0;
    for (int i = 35; i < 40; ++i)
        kept += seats[static_cast<std::size_t>(i)]->place == Place::Kept ? 1 : 0;
    EXPECT_EQ(kept, 1) << "the kept place is not among the newest";
}

// A connection past its greeting never gives way, nor one logged in: a
// newcomer that finds every place so held is told the server is busy, and
// past a few of those is closed at once.
TEST(NetPlaces, GreetedAndLoggedInConnectionsNeverGiveWay)
{
    PlacesOfSeats places(SmallLimits());
    SCA_UINT64 now = 1000;
    Seat* in = places.Arrive("192.0.2.1", 300, now);
    places.Greet(in);
    places.LogIn(in, now);
    for (int i = 0; i < 5; ++i)
        places.Greet(places.Arrive(NewGroup(i), 300, now += 10));
    int busy = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        Admission a;
        places.Arrive(NewGroup(100 + i), 0, now += 10, &a);
        busy += a == Admission::Busy ? 1 : 0;
        refused += a == Admission::Refused ? 1 : 0;
    }
    EXPECT_EQ(busy, 8);
    EXPECT_EQ(refused, 4);
    EXPECT_TRUE(places.Closed().empty());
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
    // Every place before login held by greeted connections; one of the
    // kept ones by a group never logged in.
    for (int i = 0; i < 4; ++i)
        places.Greet(places.Arrive(NewGroup(i), 300, now));
    Seat* keptByNew = places.Arrive("192.0.2.7", 300, now);
    places.Greet(keptByNew);
    ASSERT_EQ(keptByNew->place, Place::Kept);
    Admission a;
    for (int i = 0; i < 2; ++i) {
        places.Arrive("192.0.2.66", 0, now, &a);
        ASSERT_EQ(a, Admission::Busy) << i;
    }
    places.Arrive("192.0.2.66", 0, now, &a);
    ASSERT_EQ(a, Admission::Refused);
    EXPECT_TRUE(places.Logged("refused: too many new connections from 192.0.2.66"));
    // The kept place comes free; the group has its rate again.
    places.End(keptByNew, now);
    now += 1500;
    Seat* again = places.Arrive("192.0.2.66", 0, now, &a);
    EXPECT_EQ(a, Admission::Busy) << "placed as " << static_cast<int>(again->place);
    Seat* fresh = places.Arrive("192.0.2.8", 0, now, &a);
    EXPECT_EQ(a, Admission::Placed);
    EXPECT_EQ(fresh->place, Place::Kept);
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
