// Limits of the control connection, in one place so that a test can lower
// them. Servers and transports copy the limits current when they are made.
#pragma once

#include "SCA_Types.h"

struct SCA_NetLimits {
    // Largest frame a server takes before the connection has logged in.
    SCA_UINT64 preLoginFrameBytes = 64u * 1024u;
    // Largest frame after login, and largest reply a client takes: a whole
    // report travels as one object.
    SCA_UINT64 frameBytes = 1024ull * 1024u * 1024u;
    // Bytes of a command name (without terminator).
    SCA_ULONG commandNameBytes = 63;
    // Levels of a tree, its root included.
    SCA_ULONG maxDepth = 64;
    // Live connections of one server; the next one is told the server is busy.
    SCA_ULONG maxConnections = 64;
    // A connection that has not logged in is closed this long after it opened.
    SCA_ULONG loginTimeoutMs = 60000;
    // A frame or file transfer that makes no progress this long ends the
    // connection.
    SCA_ULONG stallTimeoutMs = 60000;
    // Bytes of file data per frame of a transfer.
    SCA_ULONG fileChunkBytes = 1024u * 1024u;
    // Time a connection over the cap is given to be told it is busy.
    SCA_ULONG busyReplyTimeoutMs = 2000;
};

// The limits that new servers and transports take.
SCA_NetLimits SCA_GetNetLimits();
void SCA_SetNetLimits(const SCA_NetLimits& limits);
// Back to the defaults above.
void SCA_ResetNetLimits();
