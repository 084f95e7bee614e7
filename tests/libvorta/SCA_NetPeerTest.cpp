#include "SCA_NetPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

namespace {

struct AddressCase {
    const char* name;
    const char* address;
    int loopback;
};

class LoopbackAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LoopbackAddressTest, OnlyNumericLoopbackAddressesCount)
{
    EXPECT_EQ(SCA_IsLoopbackAddress(GetParam().address), GetParam().loopback);
}

const AddressCase kCases[] = {
    {"V4Localhost", "127.0.0.1", 1},
    {"V4AnywhereInTheLoopbackNet", "127.255.3.4", 1},
    {"V6Loopback", "::1", 1},
    {"V4MappedLoopback", "::ffff:127.0.0.1", 1},
    {"V4Private", "10.0.0.1", 0},
    {"V4JustAboveTheLoopbackNet", "128.0.0.1", 0},
    {"V4MappedPrivate", "::ffff:10.0.0.1", 0},
    {"V6Other", "::2", 0},
    // Texts that begin like a loopback address but are none.
    {"HostNameStartingLikeLoopback", "127.evil.example", 0},
    {"LoopbackWithTrailingText", "127.0.0.1x", 0},
    {"HostName", "localhost", 0},
    {"Empty", "", 0},
    {"Null", nullptr, 0},
};

INSTANTIATE_TEST_SUITE_P(Addresses, LoopbackAddressTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

struct GroupCase {
    const char* name;
    const char* address;
    const char* group;
};

class AddressGroupTest : public ::testing::TestWithParam<GroupCase> {};

// One IPv6 host may use every address of its /64, so all of them count as one
// peer; IPv4 addresses count one by one, whichever way they are written.
TEST_P(AddressGroupTest, PeersAreCountedByAddressOrSlash64)
{
    EXPECT_EQ(SCA_AddressGroupOfText(GetParam().address), GetParam().group);
}

const GroupCase kGroups[] = {
    {"V4", "127.0.0.2", "127.0.0.2"},
    {"V4MappedIsItsV4", "::ffff:127.0.0.3", "127.0.0.3"},
    {"V6HostPartDropped", "2001:db8:0:1:aaaa:bbbb:cccc:dddd", "2001:db8:0:1::/64"},
    {"V6OtherHostOfTheSameSlash64", "2001:db8:0:1::7", "2001:db8:0:1::/64"},
    {"V6NeighbouringSlash64", "2001:db8:0:2::7", "2001:db8:0:2::/64"},
    {"V6Loopback", "::1", "::/64"},
    // Every host of every link has an address in fe80::/64: a link-local
    // peer is its whole address on its interface.
    {"V6LinkLocalWholeAddress", "fe80::1:2:3:4%eth0", "fe80::1:2:3:4%eth0"},
    {"V6LinkLocalOtherHostOfTheSameLink", "fe80::5%eth0", "fe80::5%eth0"},
    {"V6LinkLocalSameAddressOnAnotherLink", "fe80::1:2:3:4%eth1", "fe80::1:2:3:4%eth1"},
    {"V6LinkLocalWrittenLong", "fe80:0:0:0:0:0:0:5%eth0", "fe80::5%eth0"},
    {"V6LinkLocalWithoutInterface", "fe80::5", "fe80::5"},
    {"V6LinkLocalUpperEndOfTheRange", "febf::5%eth0", "febf::5%eth0"},
    {"V6JustAboveLinkLocal", "fec0::5", "fec0::/64"},
    {"V6GlobalIgnoresAnInterface", "2001:db8:0:1::7%eth0", "2001:db8:0:1::/64"},
    {"NotAnAddress", "host.example", "host.example"},
};

INSTANTIATE_TEST_SUITE_P(Addresses, AddressGroupTest, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

// A peer's socket address, as accept gives it: the group a link-local peer
// is counted in carries the interface it came in on, and the text of the
// address names it as the group does.
TEST(AddressGroupOfSocketTest, LinkLocalPeersAreGroupedByAddressAndInterface)
{
    auto peer = [](const char* text, unsigned scope) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a.sin6_addr);
        a.sin6_scope_id = scope;
        return a;
    };
    const unsigned lo = if_nametoindex("lo");
    ASSERT_NE(lo, 0u);
    sockaddr_in6 one = peer("fe80::1", lo), two = peer("fe80::2", lo), otherLink = peer("fe80::1", 0xfffff0);
    auto group = [](const sockaddr_in6& a) { return SCA_AddressGroup(reinterpret_cast<const sockaddr*>(&a)); };
    auto text = [](const sockaddr_in6& a) { return SCA_AddressText(reinterpret_cast<const sockaddr*>(&a)); };
    EXPECT_EQ(group(one), "fe80::1%lo");
    EXPECT_EQ(text(one), "fe80::1%lo");
    EXPECT_NE(group(one), group(two));
    // An interface without a name (gone meanwhile) is told by its number.
    EXPECT_EQ(group(otherLink), "fe80::1%" + std::to_string(0xfffff0));
    EXPECT_NE(group(one), group(otherLink));
    // Both doors count the peer the same way, from the socket or its text.
    EXPECT_EQ(SCA_AddressGroupOfText(text(one)), group(one));
    EXPECT_EQ(SCA_AddressGroupOfText(text(otherLink)), group(otherLink));
}

struct SiteCase {
    const char* name;
    const char* address;
    const char* site;
};

class AddressSiteTest : public ::testing::TestWithParam<SiteCase> {};

// One site may give each connection a /64 of its own: its /48 is metered as
// well. Addresses without a site have none.
TEST_P(AddressSiteTest, GlobalIPv6PeersBelongToTheirSlash48)
{
    sockaddr_storage ss{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
    if (inet_pton(AF_INET6, GetParam().address, &v6->sin6_addr) == 1)
        ss.ss_family = AF_INET6;
    else
        ASSERT_EQ(inet_pton(AF_INET, GetParam().address, &v4->sin_addr), 1);
    if (ss.ss_family != AF_INET6)
        ss.ss_family = AF_INET;
    EXPECT_EQ(SCA_AddressSite(reinterpret_cast<const sockaddr*>(&ss)), GetParam().site);
}

const SiteCase kSites[] = {
    {"V6", "2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1::/48"},
    {"V6AnotherSlash64OfTheSameSite", "2001:db8:1:ffff::1", "2001:db8:1::/48"},
    {"V6NeighbouringSite", "2001:db8:2::1", "2001:db8:2::/48"},
    {"V6UniqueLocal", "fd00:7e57:48:5::1", "fd00:7e57:48::/48"},
    {"V4HasNone", "127.0.0.2", ""},
    {"V4MappedHasNone", "::ffff:10.0.0.1", ""},
    {"V6LoopbackHasNone", "::1", ""},
    {"V6LinkLocalHasNone", "fe80::1", ""},
};

INSTANTIATE_TEST_SUITE_P(Addresses, AddressSiteTest, ::testing::ValuesIn(kSites),
                         [](const ::testing::TestParamInfo<SiteCase>& info) { return info.param.name; });

} // namespace
