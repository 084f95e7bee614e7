/*
 * Answers questions about the far end of a TCP socket: whether it is on this machine, which uid
 * owns it, and under which text or network its address is counted. The functions taking a
 * descriptor read the address from the socket and then apply the same tests and formatting as
 * those taking an address. The uid lookup renders both ends the way the kernel prints them and
 * searches its socket tables for that pair. Nothing is kept between calls.
 */
#include "SCA_NetPeer.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace {

// An address as the kernel's tables print it: the raw 32-bit words in hex,
// then the port.
std::string TableV4(const in_addr& a, in_port_t port)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%08X:%04X", static_cast<unsigned>(a.s_addr), static_cast<unsigned>(ntohs(port)));
    return buf;
}

std::string TableV6(const in6_addr& a, in_port_t port)
{
    // Each 32-bit word is printed in the machine's own order, so on a little-endian machine ::1
    // ends in "01000000" and not in "00000001".
    std::uint32_t w[4];
    std::memcpy(w, a.s6_addr, 16);
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%08X%08X%08X%08X:%04X", static_cast<unsigned>(w[0]), static_cast<unsigned>(w[1]),
                  static_cast<unsigned>(w[2]), static_cast<unsigned>(w[3]), static_cast<unsigned>(ntohs(port)));
    return buf;
}

bool IsLoopback(const sockaddr_storage& ss)
{
    if (ss.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
        return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
    }
    if (ss.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
        if (IN6_IS_ADDR_LOOPBACK(&a->sin6_addr))
            return true;
        // Bytes 12 to 15 of a mapped address hold the IPv4 one, so byte 12 is its leading 127. The
        // macro above matches ::1 alone.
        return IN6_IS_ADDR_V4MAPPED(&a->sin6_addr) && a->sin6_addr.s6_addr[12] == 127;
    }
    // Also the answer for a zeroed address whose family was never set.
    return false;
}

// The peer's socket has the peer's address as its local one and ours as its
// remote one.
SCA_ULONG FindUid(const char* table, const std::string& local, const std::string& remote)
{
    // The "e" flag closes the file on exec, so a child process does not inherit it.
    FILE* f = std::fopen(table, "re");
    if (!f)
        return SCA_NONE;
    char line[512];
    SCA_ULONG uid = SCA_NONE;
    std::fgets(line, sizeof(line), f); // heading
    while (uid == SCA_NONE && std::fgets(line, sizeof(line), f)) {
        // The 63 in the scan widths leaves room for the terminator in these buffers; change both
        // together.
        char loc[64], rem[64];
        unsigned state, txq, rxq, tr, when, retr, owner;
        // The row number is skipped by %*d and not counted, which leaves nine stored fields, the
        // uid last. A row that does not parse in full is passed over.
        if (std::sscanf(line, " %*d: %63s %63s %x %x:%x %x:%x %x %u", loc, rem, &state, &txq, &rxq, &tr, &when, &retr,
                        &owner) == 9 &&
            local == loc && remote == rem)
            uid = owner;
    }
    std::fclose(f);
    return uid;
}

// Both ends as IPv4 when the address is IPv4 or IPv4-mapped.
bool AsV4(const sockaddr_storage& ss, in_addr* a, in_port_t* port)
{
    // The outputs are set only when this returns true, and the port stays in network order, as
    // TableV4 expects it.
    if (ss.ss_family == AF_INET) {
        const auto* s = reinterpret_cast<const sockaddr_in*>(&ss);
        *a = s->sin_addr;
        *port = s->sin_port;
        return true;
    }
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(&ss);
    if (ss.ss_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&s6->sin6_addr)) {
        std::memcpy(&a->s_addr, s6->sin6_addr.s6_addr + 12, 4);
        *port = s6->sin6_port;
        return true;
    }
    return false;
}

} // namespace

int SCA_IsLoopbackAddress(const char* address)
{
    // The family is set only after a successful parse. Null or a host name therefore leaves it at
    // zero, which IsLoopback turns down.
    sockaddr_storage ss{};
    if (!address)
        return 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
    if (inet_pton(AF_INET, address, &v4->sin_addr) == 1)
        ss.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, address, &v6->sin6_addr) == 1)
        ss.ss_family = AF_INET6;
    return IsLoopback(ss) ? 1 : 0;
}

int SCA_IsLoopbackPeer(int fd)
{
    sockaddr_storage peer{};
    socklen_t len = sizeof(peer);
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && IsLoopback(peer) ? 1 : 0;
}

SCA_ULONG SCA_GetLoopbackPeerUid(int fd)
{
    sockaddr_storage peer{}, self{};
    socklen_t plen = sizeof(peer), slen = sizeof(self);
    // Our own address is needed too: one client address and port may be connected to several
    // servers, and only the pair picks out one socket.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &slen) != 0 || !IsLoopback(peer))
        return SCA_NONE;
    in_addr p4, s4;
    in_port_t pp, sp;
    if (AsV4(peer, &p4, &pp) && AsV4(self, &s4, &sp)) {
        // A client of a dual-stack listener may still hold an IPv4 socket.
        SCA_ULONG uid = FindUid("/proc/net/tcp", TableV4(p4, pp), TableV4(s4, sp));
        if (uid != SCA_NONE)
            return uid;
    }
    // Also reached when the IPv4 table had no match, since a client using an IPv6 socket is listed
    // in the IPv6 table even when its address is a mapped one.
    if (peer.ss_family == AF_INET6 && self.ss_family == AF_INET6) {
        const auto* p6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        const auto* s6 = reinterpret_cast<const sockaddr_in6*>(&self);
        return FindUid("/proc/net/tcp6", TableV6(p6->sin6_addr, p6->sin6_port), TableV6(s6->sin6_addr, s6->sin6_port));
    }
    return SCA_NONE;
}

std::string SCA_AddressText(const sockaddr* address)
{
    // The "?" remains for a null address and for other families.
    char buf[INET6_ADDRSTRLEN] = "?";
    if (address && address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buf, sizeof(buf));
    } else if (address && address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const in6_addr& a = v6->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a))
            inet_ntop(AF_INET, a.s6_addr + 12, buf, sizeof(buf));
        else
            inet_ntop(AF_INET6, &a, buf, sizeof(buf));
        // fe80::1 names a host on every link: the interface tells which.
        if (IN6_IS_ADDR_LINKLOCAL(&a) && v6->sin6_scope_id != 0) {
            char name[IF_NAMESIZE] = {};
            if (if_indextoname(v6->sin6_scope_id, name))
                return std::string(buf) + "%" + name;
            // Without a name the number still keeps equal addresses on different links apart, as
            // in "fe80::1%3".
            return std::string(buf) + "%" + std::to_string(v6->sin6_scope_id);
        }
    }
    return buf;
}

std::string SCA_PeerAddressText(int fd)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return "?";
    return SCA_AddressText(reinterpret_cast<const sockaddr*>(&ss));
}

std::string SCA_AddressGroup(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET6)
        return SCA_AddressText(address);
    in6_addr a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // These must leave before the cut below. The IPv4 part of a mapped address lies in the bytes
    // it clears, so all IPv4 peers would fall into the one group "::/64".
    if (IN6_IS_ADDR_V4MAPPED(&a) || IN6_IS_ADDR_LINKLOCAL(&a))
        return SCA_AddressText(address);
    // Keeps the first 8 bytes: 2001:db8:0:1:2:3:4:5 becomes "2001:db8:0:1::/64".
    std::memset(a.s6_addr + 8, 0, 8);
    char buf[INET6_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET6, &a, buf, sizeof(buf));
    return std::string(buf) + "/64";
}

std::string SCA_AddressGroupOfText(const std::string& address)
{
    sockaddr_in6 v6{};
    // A link-local address comes with its interface ("fe80::1%eth0"), which
    // is part of its group.
    const std::size_t zone = address.find('%');
    // inet_pton takes no interface suffix, so it is cut off first; without a '%', substr takes the
    // whole text.
    const std::string bare = address.substr(0, zone);
    if (inet_pton(AF_INET6, bare.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        // Handled here because v6 carries no scope number, and SCA_AddressGroup would lose the
        // interface. Writing the address anew brings other spellings to one group:
        // "FE80:0::1%eth0" gives "fe80::1%eth0".
        if (IN6_IS_ADDR_LINKLOCAL(&v6.sin6_addr)) {
            char buf[INET6_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof(buf));
            return zone == std::string::npos ? std::string(buf) : buf + address.substr(zone);
        }
        return SCA_AddressGroup(reinterpret_cast<const sockaddr*>(&v6));
    }
    // The full text is parsed here, so an IPv4 address with a '%' suffix fails and is returned
    // unchanged.
    sockaddr_in v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return SCA_AddressText(reinterpret_cast<const sockaddr*>(&v4));
    }
    return address;
}

std::string SCA_PeerAddressGroup(int fd)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    // Peers whose address cannot be read all share the group "?".
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return "?";
    return SCA_AddressGroup(reinterpret_cast<const sockaddr*>(&ss));
}

std::string SCA_AddressSite(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET6)
        return "";
    in6_addr a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // A cut mapped or loopback address would become "::/48", one site shared by unrelated peers.
    if (IN6_IS_ADDR_V4MAPPED(&a) || IN6_IS_ADDR_LINKLOCAL(&a) || IN6_IS_ADDR_LOOPBACK(&a))
        return "";
    // Keeps 6 bytes, 48 bits: 2001:db8:1:2::5 becomes "2001:db8:1::/48".
    std::memset(a.s6_addr + 6, 0, 10);
    char buf[INET6_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET6, &a, buf, sizeof(buf));
    return std::string(buf) + "/48";
}
