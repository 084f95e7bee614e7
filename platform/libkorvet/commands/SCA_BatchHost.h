// One host of a batch command, with the shares of it to search (entries of
// ShareList are named after the shares).
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

class SCA_BatchHost : public SCA_Object {
public:
    explicit SCA_BatchHost(const char* hostName = "");

    SCA_ULONG GetHostId() const { return m_hostId; }
    void SetHostId(SCA_ULONG v) { m_hostId = v; }
    const char* GetHostName() const { return m_hostName; }
    void SetHostName(const char* text);
    SCA_List<SCA_ULONG>* GetShareList() { return &m_shares; }
    SCA_ULONG GetShareCount() const { return m_shares.Count(); }
    // Appends a share of that name (value 0).
    int AddShare(const char* shareName);

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_BatchHost* other);

    template <class B>
    void Bind(B& b)
    {
        b.U32("HostId", m_hostId);
        b.Text("HostName", m_hostName);
    }

private:
    SCA_ULONG m_hostId = SCA_NONE;
    char m_hostName[SCA_NAME_SIZE] = {};
    SCA_List<SCA_ULONG> m_shares;
};
