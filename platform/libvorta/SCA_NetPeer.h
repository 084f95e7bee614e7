// The local user at the other end of a loopback TCP connection, and the one
// test of whether an address is a loopback one.
#pragma once

#include "SCA_Types.h"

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
