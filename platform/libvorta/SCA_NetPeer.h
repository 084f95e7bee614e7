// The local user at the other end of a loopback TCP connection, the one
// test of whether an address is a loopback one, and the peer's address as
// both doors count it.
#pragma once

#include "SCA_Types.h"

#include <string>

struct sockaddr;

// For a connected TCP socket whose peer is a loopback address (127.0.0.0/8,
// ::1 or ::ffff:127.x.y.z): the uid that owns the peer's socket, read from
// the kernel's socket tables. SCA_NONE for any other peer or when the peer's
// socket cannot be found.
SCA_ULONG SCA_GetLoopbackPeerUid(int fd);

// 1 when the socket's peer is a loopback address.
int SCA_IsLoopbackPeer(int fd);

// 1 when a numeric address as inet_ntop writes it ("127.0.0.1", "::1",
// "::ffff:127.0.0.1") is a loopback address, by the same test as the peer's;
// 0 for any other text, a host name included.
int SCA_IsLoopbackAddress(const char* address);

// A socket address as text: an IPv4 address ("127.0.0.2"; an IPv4-mapped
// IPv6 address is written as its IPv4 one) or an IPv6 one ("2001:db8::1"; a
// link-local one with its interface, "fe80::1%eth0", or the interface's
// number where it has no name); "?" for any other family.
std::string SCA_AddressText(const sockaddr* address);
// The connected socket's peer address as SCA_AddressText writes it; "?" when
// it cannot be read.
std::string SCA_PeerAddressText(int fd);

// The group a peer is counted in wherever places, rates or failed logins are
// kept per peer: an IPv4 address as it stands, the /64 network of an IPv6 one
// ("2001:db8:0:1::/64"), since one IPv6 host may hold every address of its
// /64. A link-local IPv6 address (fe80::/10) is a group of its own with its
// interface, as SCA_AddressText writes it ("fe80::1%eth0"): every host of
// every link has such an address in fe80::/64, which names no one site. A
// text that is no numeric address stays as it is.
std::string SCA_AddressGroup(const sockaddr* address);
std::string SCA_AddressGroupOfText(const std::string& address);
std::string SCA_PeerAddressGroup(int fd);

// The site a global IPv6 peer belongs to, its /48 ("2001:db8:1::/48"): one
// site may hand each of its connections a /64 of its own, so new
// connections are metered per site as well as per group. "" for IPv4,
// IPv4-mapped, loopback and link-local addresses, which have none.
std::string SCA_AddressSite(const sockaddr* address);
