// What the protocol server needs of the program that serves it: an agent per
// connection, found by the connection's id, and the login mode.
//
// The server calls CreateAgent when a connection opens, GetAgent for each of
// its requests and DeleteAgent when it closes, from the command server's
// threads: an implementation keeps its agent list consistent when these run
// at the same time for different connections.
#pragma once

#include "SCA_Types.h"

class SCA_NetServerAgent;
class SCA_PelimorVirtual;

class SCA_PelimorVirtualFactory {
public:
    virtual ~SCA_PelimorVirtualFactory() = default;
    virtual void Destroy() { delete this; }

    // The new agent, now listed under the connection's id; null for none.
    virtual SCA_PelimorVirtual* CreateAgent(SCA_NetServerAgent* connection) = 0;
    // The agent listed under the id, or null.
    virtual SCA_PelimorVirtual* GetAgent(SCA_ULONG connectionId) = 0;
    // Unlists and deletes the agent of the id: 1, or 0 when there is none.
    virtual int DeleteAgent(SCA_ULONG connectionId) = 0;
    // The server's login mode (0, 1 or 2).
    virtual SCA_ULONG GetLoginMode() = 0;
};
