#include "SCA_NetPeerHistory.h"

#include <gtest/gtest.h>

namespace {

SCA_NetLimits Limits(SCA_ULONG burst, SCA_ULONG perSecond)
{
    SCA_NetLimits l;
    l.peerConnectBurst = burst;
    l.peerConnectsPerSecond = perSecond;
    l.strayMemoryMs = 60000;
    return l;
}

// Counts how many of `tries` new connections at nowMs are taken.
int Taken(SCA_NetPeerHistory* h, const std::string& group, int tries, SCA_UINT64 nowMs)
{
    int taken = 0;
    for (int i = 0; i < tries; ++i)
        taken += h->TakeConnection(group, nowMs) ? 1 : 0;
    return taken;
}

// A group has its burst at once, then the rate; other groups are not
// touched by it, and a refusal marks the group as seen in a flood.
TEST(NetPeerHistory, AGroupHasItsBurstThenItsRate)
{
    SCA_NetPeerHistory h(Limits(4, 2));
    EXPECT_EQ(Taken(&h, "127.0.0.2", 10, 1000), 4);
    EXPECT_TRUE(h.IsSeen("127.0.0.2", 1000));
    EXPECT_EQ(Taken(&h, "127.0.0.3", 10, 1000), 4);
    // Two a second: one after half a second, two more by a second later.
    EXPECT_EQ(Taken(&h, "127.0.0.2", 10, 1500), 1);
    EXPECT_EQ(Taken(&h, "127.0.0.2", 10, 2500), 2);
    // Never more than the burst, however long it waited.
    EXPECT_EQ(Taken(&h, "127.0.0.2", 10, 100000), 4);
}

// The /64s of one IPv6 site share the site's rate besides each its own: past
// the site's burst a new connection is refused whatever /64 it comes from,
// and takes nothing of its group's share; another site is not held by it.
// A login gives back what its connection took of both.
TEST(NetPeerHistory, NewSlash64sOfOneSiteShareItsRate)
{
    SCA_NetLimits l = Limits(1, 0);
    l.siteConnectBurst = 4;
    l.siteConnectsPerSecond = 2;
    SCA_NetPeerHistory h(l);
    const std::string site = "2001:db8:1::/48";
    auto slash64 = [](int n) { return "2001:db8:1:" + std::to_string(n) + "::/64"; };
    int taken = 0;
    bool siteOver = false;
    for (int i = 0; i < 10; ++i)
        taken += h.TakeConnection(slash64(i), site, 1000, &siteOver) ? 1 : 0;
    EXPECT_EQ(taken, 4);
    EXPECT_TRUE(siteOver);
    EXPECT_TRUE(h.IsSeen(slash64(9), 1000)) << "a group refused is seen in a flood";
    EXPECT_TRUE(h.TakeConnection("2001:db8:2:1::/64", "2001:db8:2::/48", 1000)) << "another site was held";
    // Two seconds give the site its burst again; a group refused for the
    // site still has its own one connection, one taken before has none.
    EXPECT_TRUE(h.TakeConnection(slash64(9), site, 3000, &siteOver));
    EXPECT_FALSE(h.TakeConnection(slash64(0), site, 3000, &siteOver));
    EXPECT_FALSE(siteOver) << "the group's own rate was said to be the site's";
    // Three left of the site's four; a login gives one back.
    for (int i = 20; i < 23; ++i)
        EXPECT_TRUE(h.TakeConnection(slash64(i), site, 3000)) << i;
    EXPECT_FALSE(h.TakeConnection(slash64(23), site, 3000));
    h.LoggedIn(slash64(20), site, 3000);
    EXPECT_TRUE(h.TakeConnection(slash64(24), site, 3000));
    // The group had its own back as well: only the site, spent again,
    // refuses it.
    EXPECT_FALSE(h.TakeConnection(slash64(20), site, 3000, &siteOver));
    EXPECT_TRUE(siteOver);
}

// A connection that logs in gives back what it took: a client that logs in
// each time is never held to the rate, and its group is known.
TEST(NetPeerHistory, ALoginGivesItsShareBack)
{
    SCA_NetPeerHistory h(Limits(2, 0));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(h.TakeConnection("127.0.0.1", 1000)) << i;
        h.LoggedIn("127.0.0.1", 1000);
    }
    EXPECT_TRUE(h.IsKnown("127.0.0.1"));
    EXPECT_FALSE(h.IsSeen("127.0.0.1", 1000));
    EXPECT_EQ(Taken(&h, "127.0.0.1", 5, 1000), 2);
    EXPECT_FALSE(h.IsKnown("127.0.0.2"));
}

// A connection that ended without logging in marks its group for the
// memory's length, not longer, and only until a connection of the group
// logs in; a group known before is marked all the same.
TEST(NetPeerHistory, AStrayMarksItsGroupForAWhile)
{
    SCA_NetPeerHistory h(Limits(8, 2));
    EXPECT_FALSE(h.IsSeen("2001:db8:0:1::/64", 5000));
    h.Stray("2001:db8:0:1::/64", 5000);
    EXPECT_TRUE(h.IsSeen("2001:db8:0:1::/64", 5000));
    EXPECT_TRUE(h.IsSeen("2001:db8:0:1::/64", 64999));
    EXPECT_FALSE(h.IsSeen("2001:db8:0:1::/64", 65000));

    h.LoggedIn("10.0.0.1", 1000);
    h.Stray("10.0.0.1", 2000);
    EXPECT_TRUE(h.IsSeen("10.0.0.1", 3000)) << "known, and seen since";
    h.LoggedIn("10.0.0.1", 4000);
    EXPECT_FALSE(h.IsSeen("10.0.0.1", 4000)) << "logged in since";
    EXPECT_TRUE(h.IsKnown("10.0.0.1"));
}

// New groups without end push out only groups that never logged in, oldest
// first; among the known, the one whose last login is oldest goes first.
TEST(NetPeerHistory, AFloodOfNewGroupsNeverPushesOutAKnownOne)
{
    SCA_NetLimits l = Limits(8, 2);
    l.peerGroups = 100;
    l.knownPeerGroups = 3;
    SCA_NetPeerHistory h(l);
    for (const char* g : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        ASSERT_TRUE(h.TakeConnection(g, 1000));
        h.LoggedIn(g, 1000);
    }
    h.Stray("10.0.0.9", 1000);
    for (int i = 0; i < 10000; ++i)
        h.Stray("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), 2000);
    EXPECT_EQ(h.OtherCount(), 100u);
    EXPECT_FALSE(h.IsSeen("10.0.0.9", 2000)) << "the oldest stray stays";
    EXPECT_TRUE(h.IsSeen("10.1.39.15", 2000)) << "the newest stray is gone";
    for (const char* g : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        EXPECT_TRUE(h.IsKnown(g)) << g;

    h.LoggedIn("10.0.0.1", 3000);
    h.LoggedIn("10.0.0.4", 3000);
    EXPECT_EQ(h.KnownCount(), 3u);
    EXPECT_FALSE(h.IsKnown("10.0.0.2"));
    EXPECT_TRUE(h.IsKnown("10.0.0.1"));
    EXPECT_TRUE(h.IsKnown("10.0.0.3"));
    EXPECT_TRUE(h.IsKnown("10.0.0.4"));
}

} // namespace
