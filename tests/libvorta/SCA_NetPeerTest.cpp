#include "SCA_NetPeer.h"

#include <gtest/gtest.h>

#include "RunTool.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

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

// Two hosts on one link, in network namespaces of their own joined by a
// veth pair: the server's end sees each link-local peer as a group of its
// own, named with the interface it came in on. Root only.
TEST(AddressGroupOfSocketTest, TwoLinkLocalHostsOnAVethPairAreTwoGroups)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "network namespaces and a veth pair need root";
    std::promise<std::string> setUp; // the server side's namespace and link, "" when ready
    std::promise<pid_t> clientTid;
    std::promise<void> clientReady;
    std::vector<std::string> groups;
    std::string failure;
    int listener = -1;
    std::thread server([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            setUp.set_value(std::string("unshare refused: ") + std::strerror(errno));
            return;
        }
        pid_t client = clientTid.get_future().get();
        std::string out;
        bool ok =
            pelmr_test::RunTool({"ip", "link", "add", "peer0", "type", "veth", "peer", "name", "peer1"}, &out) == 0 &&
            pelmr_test::RunTool({"ip", "link", "set", "peer1", "netns", std::to_string(client)}, &out) == 0 &&
            pelmr_test::RunTool({"ip", "addr", "add", "fe80::1/64", "dev", "peer0", "nodad"}, &out) == 0 &&
            pelmr_test::RunTool({"ip", "link", "set", "peer0", "up"}, &out) == 0;
        if (!ok) {
            setUp.set_value("cannot make the veth pair: " + out);
            return;
        }
        listener = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(4711);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0 ||
            listen(listener, 4) != 0) {
            setUp.set_value(std::string("cannot listen: ") + std::strerror(errno));
            return;
        }
        setUp.set_value("");
        clientReady.get_future().wait();
        for (int i = 0; i < 2; ++i) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                break;
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            groups.push_back(SCA_PeerAddressGroup(fd));
            close(fd);
        }
        close(listener);
    });
    std::thread client([&] {
        bool own = unshare(CLONE_NEWNET) == 0;
        clientTid.set_value(own ? gettid() : 0);
        std::string why = setUp.get_future().get();
        if (!own || !why.empty()) {
            failure = own ? why : "unshare refused";
            clientReady.set_value();
            return;
        }
        std::string out;
        bool ok = pelmr_test::RunTool({"ip", "addr", "add", "fe80::2/64", "dev", "peer1", "nodad"}, &out) == 0 &&
                  pelmr_test::RunTool({"ip", "addr", "add", "fe80::3/64", "dev", "peer1", "nodad"}, &out) == 0 &&
                  pelmr_test::RunTool({"ip", "link", "set", "peer1", "up"}, &out) == 0;
        const unsigned link = if_nametoindex("peer1");
        std::vector<int> links;
        for (const char* source : {"fe80::2", "fe80::3"}) {
            sockaddr_in6 from{}, to{};
            from.sin6_family = to.sin6_family = AF_INET6;
            inet_pton(AF_INET6, source, &from.sin6_addr);
            inet_pton(AF_INET6, "fe80::1", &to.sin6_addr);
            from.sin6_scope_id = to.sin6_scope_id = link;
            to.sin6_port = htons(4711);
            int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The link comes up within moments: connect tries for a few seconds.
            bool connected = false;
            for (int attempt = 0; ok && fd >= 0 && attempt < 50 && !connected; ++attempt) {
                connected = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0 &&
                            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
                if (!connected) {
                    close(fd);
                    fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            if (!connected)
                failure = std::string("cannot connect from ") + source + ": " + std::strerror(errno) + " " + out;
            links.push_back(fd);
        }
        clientReady.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int fd : links)
            if (fd >= 0)
                close(fd);
    });
    client.join();
    server.join();
    ASSERT_EQ(failure, "");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], "fe80::2%peer0");
    EXPECT_EQ(groups[1], "fe80::3%peer0");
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
