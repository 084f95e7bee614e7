#pragma once
// Connections from many hosts on one machine: loopback addresses 127.0.0.x
// stand in for IPv4 hosts, and the addresses of one IPv6 /64 made local on
// the loopback (an "AnyIP" route: every address of the prefix is this
// machine's) stand in for one IPv6 host that owns its whole /64.

#include "RunTool.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>

namespace pelmr_test {

// The /64 whose addresses the tests take as sources; a unique local prefix,
// never routed off the machine.
constexpr const char* kTestV6Prefix = "fd00:7e57:0:64";

// The n-th address of the test /64 ("fd00:7e57:0:64::<n in hex>").
inline std::string TestV6Address(unsigned n)
{
    // Past 0xffff the host part takes two groups: one group holds 16 bits.
    char buf[64];
    if (n > 0xffff)
        std::snprintf(buf, sizeof(buf), "%s::%x:%x", kTestV6Prefix, n >> 16, n & 0xffff);
    else
        std::snprintf(buf, sizeof(buf), "%s::%x", kTestV6Prefix, n);
    return buf;
}

// The /48 whose /64s stand in for the hosts of one IPv6 site, and an
// address in its n-th /64 ("fd00:7e57:48:<n in hex>::1").
constexpr const char* kTestV6Site = "fd00:7e57:48";
inline std::string TestV6SiteAddress(unsigned n)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s:%x::1", kTestV6Site, n & 0xffff);
    return buf;
}

// The /24 whose /48s stand in for many sites of one network, and an
// address in its n-th /48 ("fd24:<n's top 8 bits in hex>:<n's low 16 bits in
// hex>::1", of 2^24 /48s).
constexpr const char* kTestV6Block = "fd24::/24";
inline std::string TestV6BlockAddress(unsigned n)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "fd24:%x:%x::1", (n >> 16) & 0xff, n & 0xffff);
    return buf;
}

// A TCP connection from source (an IPv4 or IPv6 numeric address) to the
// loopback address of the same family on port; -1 when it cannot be made.
// An IPv6 source is bound with IP_FREEBIND: the addresses of the test /64
// are local through its route, not configured one by one. The socket is
// blocking; a caller that sends on it after the peer may have
// closed uses MSG_NOSIGNAL. beforeConnect, when given, sets the socket's
// options that must precede the connect (a receive buffer, a segment size,
// O_NONBLOCK: then the socket comes back with its connect under way).
inline int ConnectFrom(const std::string& source, int port, const std::function<void(int)>& beforeConnect = nullptr)
{
    bool v6 = source.find(':') != std::string::npos;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (beforeConnect)
        beforeConnect(fd);
    int rc = -1;
    if (v6) {
        sockaddr_in6 src{}, dst{};
        src.sin6_family = dst.sin6_family = AF_INET6;
        dst.sin6_port = htons(static_cast<uint16_t>(port));
        dst.sin6_addr = in6addr_loopback;
        int one = 1;
        setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &one, sizeof(one));
        if (inet_pton(AF_INET6, source.c_str(), &src.sin6_addr) == 1 &&
            bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) == 0)
            rc = connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst));
    } else {
        sockaddr_in src{}, dst{};
        src.sin_family = dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(port));
        dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (inet_pton(AF_INET, source.c_str(), &src.sin_addr) == 1 &&
            bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) == 0)
            rc = connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst));
    }
    // A socket beforeConnect made non-blocking may still be connecting.
    if (rc != 0 && !(errno == EINPROGRESS && (fcntl(fd, F_GETFL) & O_NONBLOCK))) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace detail {
// Whether the prefix ("fd00:7e57:0:64::/64") is local: a route of the local
// table names it.
inline bool TestV6IsLocal(const std::string& prefix)
{
    std::string routes;
    RunTool({"ip", "-6", "route", "show", "table", "local", prefix}, &routes);
    return routes.find(prefix.substr(0, prefix.find("::"))) != std::string::npos;
}

// Empty when the prefix is local or could be made so; else why not.
inline std::string MakeTestV6Local(const std::string& prefix)
{
    if (TestV6IsLocal(prefix))
        return "";
    if (geteuid() != 0)
        return "no local route for " + prefix + " and not root to add one";
    std::string output;
    RunTool({"ip", "-6", "route", "replace", "local", prefix, "dev", "lo"}, &output);
    if (!TestV6IsLocal(prefix))
        return "cannot make " + prefix + " local on the loopback: " + output;
    return "";
}
} // namespace detail

// Empty when the addresses of the test /64 can be used as sources; else why
// not, for GTEST_SKIP. Run as root, it makes the prefix local on the
// loopback once (the route stays: it names no other host and changes no
// other route); as another user it uses the route only when it is there.
inline std::string TestV6Unavailable()
{
    static std::once_flag once;
    static std::string reason;
    std::call_once(once, [] { reason = detail::MakeTestV6Local(std::string(kTestV6Prefix) + "::/64"); });
    return reason;
}

// The same for the addresses of the test site's /48.
inline std::string TestV6SiteUnavailable()
{
    static std::once_flag once;
    static std::string reason;
    std::call_once(once, [] { reason = detail::MakeTestV6Local(std::string(kTestV6Site) + "::/48"); });
    return reason;
}

// The same for the addresses of the test /24.
inline std::string TestV6BlockUnavailable()
{
    static std::once_flag once;
    static std::string reason;
    std::call_once(once, [] { reason = detail::MakeTestV6Local(kTestV6Block); });
    return reason;
}

} // namespace pelmr_test
