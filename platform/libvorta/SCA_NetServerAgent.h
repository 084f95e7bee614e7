// One connection of the command server: its id, whether it has logged in,
// and the transport it talks through.
#pragma once

#include "SCA_RecordText.h"

class SCA_NetTransport;

class SCA_NetServerAgent : public SCA_Object {
public:
    SCA_NetServerAgent() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, Id, m_id)
    int IsAuthenticated() const { return m_authenticated; }
    void SetAuthenticated(int flag) { m_authenticated = flag; }
    SCA_NetTransport* GetTransport() const { return m_transport; }
    void SetTransport(SCA_NetTransport* transport) { m_transport = transport; }

private:
    SCA_ULONG m_id = SCA_NONE;
    int m_authenticated = 0;
    SCA_NetTransport* m_transport = nullptr;
};
