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

    // Where the connection is: waiting for a request's head (between
    // requests too), receiving its body, or served (the request arrived
    // whole; its handler runs or its answer is being sent). Only a served
    // connection is protected from making room for others.
    enum class Phase { Head, Body, Served };
    Phase GetPhase() const { return m_phase; }
    bool IsServed() const { return m_phase == Phase::Served; }
    // Enters the phase now; deadline: the time by which it must end
    // (Head and Body), or none.
    void SetPhase(Phase phase, std::chrono::steady_clock::time_point deadline = {})
    {
        m_phase = phase;
        m_phaseStart = std::chrono::steady_clock::now();
        m_deadline = deadline;
    }
    std::chrono::steady_clock::time_point GetPhaseStart() const { return m_phaseStart; }
    std::chrono::steady_clock::time_point GetDeadline() const { return m_deadline; }
    // Set once the server has shut the connection to make room or for
    // falling behind; it no longer counts as one of the open places.
    bool IsEvicted() const { return m_evicted; }
    void SetEvicted() { m_evicted = true; }

private:
    SCA_ULONG m_id = 0;
    std::string m_peer;
    void* m_connection = nullptr;
    int m_socket = -1;
    Phase m_phase = Phase::Head;
    bool m_evicted = false;
    std::chrono::steady_clock::time_point m_phaseStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_deadline{};
};
