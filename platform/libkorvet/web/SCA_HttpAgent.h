// One open connection of the web server. The core's connection thread
// serves it (one thread per connection); the agent is the server's record
// of it, listed from the connection's accept to its close.
#pragma once

#include "SCA_Object.h"

#include <string>

class SCA_HttpAgent : public SCA_Object {
public:
    SCA_HttpAgent() { m_status = 1; }
    SCA_HttpAgent(const SCA_HttpAgent&) = delete;
    SCA_HttpAgent& operator=(const SCA_HttpAgent&) = delete;

    SCA_ULONG GetId() const { return m_id; }
    int SetId(SCA_ULONG id)
    {
        m_id = id;
        return 1;
    }
    // The peer's address in text form.
    const char* GetPeerAddress() const { return m_peer.c_str(); }
    void SetPeerAddress(const char* text) { m_peer = text ? text : ""; }
    // The core's connection object (opaque here).
    void* GetConnection() const { return m_connection; }
    void SetConnection(void* c) { m_connection = c; }

private:
    SCA_ULONG m_id = 0;
    std::string m_peer;
    void* m_connection = nullptr;
};
