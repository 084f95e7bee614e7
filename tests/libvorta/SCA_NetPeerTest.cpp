#include "SCA_NetPeer.h"

#include <gtest/gtest.h>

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
    {"NotAnAddress", "host.example", "host.example"},
};

INSTANTIATE_TEST_SUITE_P(Addresses, AddressGroupTest, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

} // namespace
