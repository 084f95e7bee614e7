// Limits of the control connection, in one place so that a test can lower
// them. Servers and transports copy the limits current when they are made.
#pragma once

#include "SCA_Types.h"

struct SCA_NetLimits {
    // Largest frame a server takes before the connection has logged in.
    SCA_UINT64 preLoginFrameBytes = 64u * 1024u;
    // Largest request frame a server takes after login from a user whose
    // rights include adding reports. A report a client adds travels as one
    // object, about 180 bytes a file on the wire and some 3.6 times that
    // once decoded: a report this large (some 550,000 duplicate files) still
    // fits the request budget below with its bytes and its tree.
    SCA_UINT64 requestFrameBytes = 96ull * 1024u * 1024u;
    // Largest request frame from any other logged-in user: every other
    // request is settings, lists and names, far below this.
    SCA_UINT64 userFrameBytes = 16u * 1024u * 1024u;
    // Memory the requests in flight of one server hold at a time, whatever
    // the connections: a large frame's bytes (over SCA_NET_KEPT_BUFFER) from
    // its header until it is decoded, and what each request's decoded tree
    // holds (some ten times the bytes of the densest entries) until it has
    // been answered. A request that would pass it is refused, at its header
    // or once its bytes are in, and its connection closed.
    SCA_UINT64 requestBudgetBytes = 512ull * 1024u * 1024u;
    // A request whose tree holds at most this, from a frame the reader keeps
    // anyway, is not charged: small requests are served whatever large ones
    // hold. With the kept frame buffers, they add at most maxConnections
    // times (SCA_NET_KEPT_BUFFER + this) to the budget.
    SCA_UINT64 freeRequestBytes = 1024u * 1024u;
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
    // Live connections of one server (places); the next one is told the
    // server is busy. A peer address group is an IPv4 address or an IPv6 /64
    // (SCA_AddressGroup).
    SCA_ULONG maxConnections = 64;
    // Of those, places only logged-in connections may fill: connections that
    // have not logged in hold at most maxConnections - reservedConnections.
    SCA_ULONG reservedConnections = 16;
    // Of the places of connections not logged in, those kept for address
    // groups not seen in a flood: groups whose connections logged in before,
    // and groups none of whose connections has lately ended (or been turned
    // away) without logging in. Such a group takes one kept place at a time,
    // and only while it holds no other place before login. Logged-in users
    // who may not manage users never take them either, so that the server's
    // account and those who manage users always find a way in.
    SCA_ULONG keptConnections = 16;
    // Of the kept places, those a group that never logged in may take.
    SCA_ULONG unknownKeptConnections = 8;
    // How long a connection that ended without logging in marks its group as
    // seen in a flood.
    SCA_ULONG strayMemoryMs = 60000;
    // Connections not logged in yet from one peer address group; the next
    // one from there is told the server is busy.
    SCA_ULONG maxPeerConnections = 8;
    // New connections of one address group: this many at once, then this
    // many a second; one past them is closed at once. A connection that logs
    // in gives its share back, so only connections that never log in are
    // held to the rate.
    SCA_ULONG peerConnectBurst = 8;
    SCA_ULONG peerConnectsPerSecond = 2;
    // The same for the groups of one IPv6 site (a /48, SCA_AddressSite)
    // together: a site may hand each connection a /64 of its own, a new
    // group each time.
    SCA_ULONG siteConnectBurst = 32;
    SCA_ULONG siteConnectsPerSecond = 16;
    // Logged-in connections of one account, and of users who may not manage
    // users from one address group: a login past them is refused.
    SCA_ULONG maxUserConnections = 8;
    SCA_ULONG maxPeerUserConnections = 16;
    // Address groups the server remembers: those whose connections logged
    // in, and the others (rate and flood marks); when full, the oldest of
    // that kind is forgotten, so a flood of new groups never pushes out one
    // that logged in.
    SCA_ULONG knownPeerGroups = 1024;
    SCA_ULONG peerGroups = 16384;
    // Time for the TLS handshake and the client's greeting.
    SCA_ULONG handshakeTimeoutMs = 10000;
    // Time a greeted connection of an address group that logged in before
    // (and was not seen in a flood since) has to log in before it gives way
    // to a newcomer when every place is held (SCA_NetPlaces).
    SCA_ULONG trustedGreetedGraceMs = 5000;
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
