// One open connection of the web server. The core's connection thread
// serves it (one thread per connection); the agent is the server's record
// of it, listed from the connection's accept to its close.
#pragma once

#include "SCA_Object.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class SCA_HttpAgent : public SCA_Object {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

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
    // The group the peer is counted in (its IPv4 address, the /64 of an
    // IPv6 one).
    const std::string& GetPeerGroup() const { return m_group; }
    void SetPeerGroup(std::string group) { m_group = std::move(group); }
    // The core's connection object (opaque here).
    void* GetConnection() const { return m_connection; }
    void SetConnection(void* c) { m_connection = c; }
    // The connection's socket (the core closes it after the agent is gone).
    int GetSocket() const { return m_socket; }
    void SetSocket(int fd) { m_socket = fd; }

    // Where the connection is: waiting for a request's head (between
    // requests too), receiving its body, served (the request arrived whole
    // and its handler runs) or answering (the answer is being sent). A
    // served connection is protected from making room for others; an
    // answering one only while its peer takes the answer.
    enum class Phase { Head, Body, Served, Answer };
    Phase GetPhase() const { return m_phase; }
    // Enters the phase now; deadline: the time by which it must end, or
    // none (Served).
    void SetPhase(Phase phase, TimePoint deadline = {})
    {
        m_phase = phase;
        m_phaseStart = std::chrono::steady_clock::now();
        m_deadline = deadline;
    }
    TimePoint GetPhaseStart() const { return m_phaseStart; }
    TimePoint GetDeadline() const { return m_deadline; }
    void SetDeadline(TimePoint deadline) { m_deadline = deadline; }

    // Whether the peer is known to have sent a byte (a TLS hello or a
    // request); once it has, it is not asked again.
    bool HasSpoken() const { return m_spoken; }
    void SetSpoken() { m_spoken = true; }

    // When the TLS handshake ended, as steady-clock ticks, 0 while it is
    // under way: written on the connection's own thread as the peer's
    // Finished message arrives. A connection without one (plain HTTP) has no
    // handshake to wait for.
    using HandshakeEnd = std::atomic<TimePoint::rep>;
    bool HasShakenHands() const { return !m_handshake || m_handshake->load(std::memory_order_acquire) != 0; }
    // When the connection could first send a request: the handshake's end,
    // the opening without TLS; the epoch while the handshake is under way.
    TimePoint GetHandshakeEnd() const
    {
        return m_handshake ? TimePoint(TimePoint::duration(m_handshake->load(std::memory_order_acquire))) : m_opened;
    }
    const std::shared_ptr<HandshakeEnd>& GetHandshakeFlag() const { return m_handshake; }
    void SetHandshakeFlag(std::shared_ptr<HandshakeEnd> flag) { m_handshake = std::move(flag); }
    // Since when the connection has waited for its request: the later of
    // the handshake's end and the start of its phase (the opening, or the
    // end of the answer before); while its handshake is under way, the
    // opening.
    TimePoint GetReadySince() const { return std::max(GetHandshakeEnd(), m_phaseStart); }
    // The connection's TLS session (opaque here); null for plain HTTP.
    void* GetTlsSession() const { return m_tlsSession; }
    void SetTlsSession(void* session) { m_tlsSession = session; }
    // When the connection was accepted.
    TimePoint GetOpened() const { return m_opened; }
    // The bytes the peer had sent when last looked at, and when that count
    // last grew (the opening until it is first seen to).
    TimePoint GetLastReceived() const { return m_lastReceived; }
    void NoteReceived(std::uint64_t received, TimePoint now)
    {
        if (received != m_received) {
            m_received = received;
            m_lastReceived = now;
        }
    }

    // The answer's progress: the bytes of the connection the peer had taken
    // when last asked, and when it last took any (or had nothing left to
    // take).
    std::uint64_t GetTaken() const { return m_taken; }
    TimePoint GetLastProgress() const { return m_lastProgress; }
    void SetProgress(std::uint64_t taken, TimePoint at)
    {
        m_taken = taken;
        m_lastProgress = at;
    }
    // The time by which the peer must have taken the answer being sent;
    // each byte it takes moves it on (see SCA_HttpServer).
    TimePoint GetAnswerDeadline() const { return m_answerDeadline; }
    void SetAnswerDeadline(TimePoint deadline) { m_answerDeadline = deadline; }
    // Whether an answer was started on this connection before.
    bool HasAnswered() const { return m_answered; }
    void SetAnswered() { m_answered = true; }

    // Set once the server has shut the connection to make room or for
    // falling behind; it no longer counts as one of the open places.
    bool IsEvicted() const { return m_evicted; }
    void SetEvicted() { m_evicted = true; }

private:
    SCA_ULONG m_id = 0;
    std::string m_peer;
    std::string m_group;
    void* m_connection = nullptr;
    int m_socket = -1;
    Phase m_phase = Phase::Head;
    bool m_evicted = false;
    bool m_spoken = false;
    bool m_answered = false;
    std::uint64_t m_taken = 0;
    std::shared_ptr<HandshakeEnd> m_handshake;
    void* m_tlsSession = nullptr;
    TimePoint m_opened = std::chrono::steady_clock::now();
    std::uint64_t m_received = 0;
    TimePoint m_lastReceived = m_opened;
    TimePoint m_phaseStart = std::chrono::steady_clock::now();
    TimePoint m_deadline{};
    TimePoint m_lastProgress{};
    TimePoint m_answerDeadline{};
};
