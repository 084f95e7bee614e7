// Hosts and shares of the SMB network, through libsmbclient. Browsing is
// anonymous (no user name or password is sent) and each request gives up
// after 20 seconds: long enough for a busy server that starts its
// share-listing service on demand, bounded for a host that never answers.
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;

// Adds one field per host found on the network (workgroups, then their
// servers), named after the host. 1, or 0 with an errno value in *error
// when the network cannot be browsed.
int SCA_EnumHosts(SCA_ConfigObj* hosts, SCA_ULONG* error = nullptr);

// Appends one child object per file share of the host to shareList, each
// with a "RemoteName" field "//host/share". Hidden shares ("name$") and
// printers are left out; flags is reserved (0). 1, or 0 with an errno value
// in *error when the host's shares cannot be listed.
int SCA_EnumNetworkDrives(const char* host, SCA_ULONG flags, SCA_ConfigObj* shareList, SCA_ULONG* error = nullptr);
