// Hosts and shares of the SMB network, through libsmbclient, one listing
// at a time in the process (the library is not safe for threads). Without a login
// browsing is anonymous (no user name or password is sent) and each request
// gives up after 20 seconds: long enough for a busy server that starts its
// share-listing service on demand, bounded for a host that never answers.
// The network scan of the client passes a login (its scan credentials and a
// shorter time-out) and asks for the shares' sizes.
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;

// Credentials and the time-out of one scan. Null texts and empty texts are
// anonymous; a time-out of 0 keeps the 20 seconds. The password is handed
// to libsmbclient only, never written anywhere.
struct SCA_SmbLogin {
    const char* userName = nullptr;
    const char* password = nullptr;
    const char* workgroup = nullptr;
    SCA_ULONG timeoutMs = 0;
};

// SCA_EnumNetworkDrives flag: add "TotalSpace" and "FreeSpace" (bytes, from
// the share's statvfs) to each share; a share whose size cannot be read
// gets neither. "VolumeId" (64-bit) comes with them where the server names
// the file system behind the share.
constexpr SCA_ULONG SCA_NETENUM_SIZES = 1;

// Adds one field per host found on the network (workgroups, then their
// servers), named after the host. 1, or 0 with an errno value in *error
// when the network cannot be browsed.
int SCA_EnumHosts(SCA_ConfigObj* hosts, SCA_ULONG* error = nullptr, const SCA_SmbLogin* login = nullptr);

// Appends one child object per file share of the host to shareList, each
// with a "RemoteName" field "//host/share". Hidden shares
// ("name$") and printers are left out; flags: SCA_NETENUM_SIZES. 1, or 0
// with an errno value in *error when the host's shares cannot be listed.
int SCA_EnumNetworkDrives(const char* host, SCA_ULONG flags, SCA_ConfigObj* shareList, SCA_ULONG* error = nullptr,
                          const SCA_SmbLogin* login = nullptr);

// Whether an SMB server may answer at host: a TCP connection to port 445
// (then 139) is accepted within the time-out (0: 20 seconds). A name the
// system cannot resolve gives 1 (Samba may still resolve it). 0 with
// ETIMEDOUT, ECONNREFUSED or another errno value in *error. Unlike the
// listings, probes of several hosts run at the same time.
int SCA_ProbeSmbHost(const char* host, SCA_ULONG timeoutMs, SCA_ULONG* error = nullptr);

// 1 for a text that can name a host: a name of labels of letters, digits,
// '-' and '_' (letters beyond ASCII too) between single dots, no label
// beginning with '-', at most 253 bytes; or an IPv6 address (hex digits,
// ':' and '.', in brackets or not). Blanks, slashes, control characters and
// the invisible direction marks are in no host name.
int SCA_IsHostName(const char* name);
