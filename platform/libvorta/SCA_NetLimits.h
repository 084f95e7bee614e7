// Limits of the control connection, in one place so that a test can lower
// them. Servers and transports copy the limits current when they are made.
#pragma once

#include "SCA_Types.h"

struct SCA_NetLimits {
    // Largest frame a server takes before the connection has logged in.
    SCA_UINT64 preLoginFrameBytes = 64u * 1024u;
    // Largest request frame a server takes after login from a user whose
    // rights include adding reports. A report a client adds travels as one
    // object, about 180 bytes a file on the wire: a report of a million
    // duplicate files (some 170 MiB) fits.
    SCA_UINT64 requestFrameBytes = 256ull * 1024u * 1024u;
    // Largest request frame from any other logged-in user: every other
    // request is settings, lists and names, far below this.
    SCA_UINT64 userFrameBytes = 16u * 1024u * 1024u;
    // Bytes of large requests (over SCA_NET_KEPT_BUFFER) one server holds
    // at a time, whatever the connections: a request that would pass it is
    // refused at its header and its connection closed.
    SCA_UINT64 requestBudgetBytes = 512ull * 1024u * 1024u;
    // Largest reply a client takes: a whole report travels as one object.
    SCA_UINT64 frameBytes = 1024ull * 1024u * 1024u;
    // Entries (fields and objects) a decoded tree may hold: this many, plus
    // one per entryWireBytes bytes of the frame. An entry takes some hundred
    // bytes of memory for as few as five on the wire; the bound keeps a
    // decoded request a small multiple of its size.
    SCA_ULONG entryBase = 4096;
    SCA_ULONG entryWireBytes = 16;
    // The same for the replies a client takes: as dense as the server takes
    // requests, so that a reply too costs a client at most a small multiple
    // of its bytes.
    SCA_ULONG replyEntryWireBytes = 16;
    // Largest reply of an operation that answers no object (numbers and
    // texts of at most 4096 bytes each), and of one whose objects are
    // settings, lists, logs or status rather than a whole report (those
    // take frameBytes).
    SCA_UINT64 plainReplyBytes = 1024u * 1024u;
    SCA_UINT64 objectReplyBytes = 256u * 1024u * 1024u;
    // Bytes of a command name (without terminator).
    SCA_ULONG commandNameBytes = 63;
    // Levels of a tree, its root included.
    SCA_ULONG maxDepth = 64;
    // Live connections of one server; the next one is told the server is busy.
    SCA_ULONG maxConnections = 64;
    // Of those, slots only logged-in connections may fill: connections that
    // have not logged in hold at most maxConnections - reservedConnections.
    SCA_ULONG reservedConnections = 16;
    // Connections not logged in yet from one peer address; the next one from
    // there is told the server is busy.
    SCA_ULONG maxPeerConnections = 8;
    // Time for the TLS handshake and the client's greeting.
    SCA_ULONG handshakeTimeoutMs = 10000;
    // A connection that has not logged in is closed this long after it opened.
    SCA_ULONG loginTimeoutMs = 20000;
    // A logged-in connection that sends nothing this long is closed. A client
    // that keeps a connection open polls far more often than this.
    SCA_ULONG idleTimeoutMs = 10u * 60u * 1000u;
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

// Entries a tree decoded from `length` bytes may hold under these limits.
SCA_UINT64 SCA_NetEntryBound(const SCA_NetLimits& limits, SCA_UINT64 length);
