// One open connection of the web server. The core's connection thread
// serves it (one thread per connection); the agent is the server's record
// of it, listed from the connection's accept to its close.
#pragma once

#include "SCA_Object.h"

#include <chrono>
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
    // The connection's socket (the core closes it after the agent is gone).
    int GetSocket() const { return m_socket; }
    void SetSocket(int fd) { m_socket = fd; }

    // A request is in progress from the moment its head is complete until
    // its answer is sent; between requests the connection is idle.
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy)
    {
        m_busy = busy;
        m_lastActive = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point GetLastActive() const { return m_lastActive; }
    // Set once the server has shut the connection to make room; it no longer
    // counts as one of the open places.
    bool IsEvicted() const { return m_evicted; }
    void SetEvicted() { m_evicted = true; }

private:
    SCA_ULONG m_id = 0;
    std::string m_peer;
    void* m_connection = nullptr;
    int m_socket = -1;
    bool m_busy = false;
    bool m_evicted = false;
    std::chrono::steady_clock::time_point m_lastActive = std::chrono::steady_clock::now();
};
