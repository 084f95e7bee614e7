/*
 * Stores a host's name and its shares and moves them to and from a config object, the plain fields
 * through Bind and the shares as a child named "ShareList".
 */
#include "SCA_BatchHost.h"

#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

SCA_BatchHost::SCA_BatchHost(const char* hostName)
{
    SetHostName(hostName);
    m_status = 1;
}

void SCA_BatchHost::SetHostName(const char* text)
{
    sca_set_record_text(m_hostName, text);
}

int SCA_BatchHost::AddShare(const char* shareName)
{
    if (!shareName)
        return 0;
    return m_shares.AddItemToTail(SCA_ULONG{0}, shareName);
}

int SCA_BatchHost::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!spp_write_fields(this, obj, secretForm))
        return 0;
    SCA_ConfigObj* shares = obj->AddConfigObj("ShareList");
    return shares && spp_write_value_list(m_shares, shares);
}

int SCA_BatchHost::Deserialize(SCA_ConfigObj* obj)
{
    if (!spp_read_fields(this, obj, "SCA_BatchHost::Deserialize"))
        return 0;
    SCA_ConfigObj* shares = nullptr;
    // A record without "ShareList" still loads and leaves the shares as they were; a list that is
    // present must be readable.
    return obj->GetField("ShareList", &shares) ? spp_read_value_list(m_shares, shares) : 1;
}

int SCA_BatchHost::SetContent(SCA_BatchHost* other)
{
    return spp_copy_record(this, other);
}
