// Share listing against a host that takes the connection and never answers:
// a listener on port 445 of a private loopback (a network namespace of the
// test's own), which the kernel completes connections to while nobody reads.
#include "SCA_ConfigObj.h"
#include "SCA_NetEnum.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Far beyond the listing's own time-out, so that only a listing that never
// gives up reaches it.
constexpr std::chrono::seconds kGiveUpLimit{180};

// What the child reports through its pipe.
struct Outcome {
    int setup = 0; // 0, or errno of the step that failed before the listing
    char step[32] = {};
    int result = -1;
    SCA_ULONG error = 0;
    SCA_ULONG shares = 0;
};

// In a network namespace of its own: the loopback up, a listener on
// 127.0.0.1:445 that never accepts, then the listing of 127.0.0.1.
Outcome ListSilentHost()
{
    Outcome o;
    auto fail = [&o](const char* step) {
        o.setup = errno ? errno : EIO;
        std::snprintf(o.step, sizeof(o.step), "%s", step);
        return o;
    };
    if (unshare(CLONE_NEWNET) != 0)
        return fail("unshare");
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        return fail("loopback flags");
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        return fail("loopback up");
    close(s);
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(445);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listener, 16) != 0)
        return fail("listener");
    SCA_ConfigObj shares("ShareList");
    o.result = SCA_EnumNetworkDrives("127.0.0.1", 0, &shares, &o.error);
    o.shares = shares.GetFieldCount();
    close(listener);
    return o;
}

TEST(NetEnum, ShareListingOfAHostThatNeverAnswersGivesUpWithAnError)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a private network namespace needs root";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        Outcome o = ListSilentHost();
        ssize_t n = write(fds[1], &o, sizeof(o));
        _exit(n == static_cast<ssize_t>(sizeof(o)) ? 0 : 1);
    }
    close(fds[1]);
    auto deadline = std::chrono::steady_clock::now() + kGiveUpLimit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(fds[0]);
        FAIL() << "the listing still waited for the silent host after " << kGiveUpLimit.count() << " s";
    }
    Outcome o;
    ssize_t n = read(fds[0], &o, sizeof(o));
    close(fds[0]);
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof(o))) << "the child ended without its report";
    if (o.setup == EPERM)
        GTEST_SKIP() << "this test cannot make a network namespace here";
    ASSERT_EQ(o.setup, 0) << o.step << ": " << std::strerror(o.setup);
    if (o.result == 0 && o.error == ELIBACC)
        GTEST_SKIP() << "libsmbclient is not installed (package libsmbclient)";

    EXPECT_EQ(o.result, 0);
    EXPECT_NE(o.error, 0u);
    EXPECT_EQ(o.shares, 0u);
}

} // namespace
