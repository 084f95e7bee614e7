// One connection of the command server: its id, whether it has logged in,
// the transport it talks through and, on a loopback connection, the uid of
// the local user at the other end.
#pragma once

#include "SCA_RecordText.h"

#include <atomic>

class SCA_NetTransport;

class SCA_NetServerAgent : public SCA_Object {
public:
    SCA_NetServerAgent() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, Id, m_id)
    // Set by the login handler on the connection's own thread; read by the
    // server to choose the frame limit and to lift the login time-out.
    int IsAuthenticated() const { return m_authenticated.load(std::memory_order_acquire); }
    void SetAuthenticated(int flag) { m_authenticated.store(flag, std::memory_order_release); }
    // Set with the login when the user may send the largest requests (a
    // whole report); others are held to the smaller frame limit.
    int IsLargeRequests() const { return m_largeRequests.load(std::memory_order_acquire); }
    void SetLargeRequests(int flag) { m_largeRequests.store(flag, std::memory_order_release); }
    SCA_NetTransport* GetTransport() const { return m_transport; }
    void SetTransport(SCA_NetTransport* transport) { m_transport = transport; }
    // SCA_NONE unless the peer is on a loopback address and its socket's
    // owner could be found.
    SCA_RECORD_VALUE(SCA_ULONG, PeerUid, m_peerUid)
    SCA_RECORD_VALUE(int, Loopback, m_loopback)
    // The peer's address as text ("127.0.0.1", "::1").
    SCA_RECORD_TEXT(PeerAddress, m_peerAddress)

private:
    SCA_ULONG m_id = SCA_NONE;
    std::atomic<int> m_authenticated{0};
    std::atomic<int> m_largeRequests{0};
    SCA_NetTransport* m_transport = nullptr;
    SCA_ULONG m_peerUid = SCA_NONE;
    int m_loopback = 0;
    char m_peerAddress[64] = {};
};
