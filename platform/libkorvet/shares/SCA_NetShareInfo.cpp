/*
 * Holds one configured share and passes its fields to and from configuration objects. Serialize,
 * Deserialize and SetContent name no fields themselves; the field list stands once, in the Bind
 * template of the class.
 */
#include "SCA_NetShareInfo.h"

#include "SPP_CfgFields.h"

SCA_NetShareInfo::SCA_NetShareInfo(const char* shareName)
{
    SetShareName(shareName);
    // This is the inherited object status, separate from m_shareStatus, which GetStatus returns.
    m_status = 1;
}

void SCA_NetShareInfo::SetDriveLetter(const char* text)
{
    sca_set_record_text(m_driveLetter, text);
}
void SCA_NetShareInfo::SetShareName(const char* text)
{
    sca_set_record_text(m_shareName, text);
}
void SCA_NetShareInfo::SetUserName(const char* text)
{
    sca_set_record_text(m_userName, text);
}
void SCA_NetShareInfo::SetPassword(const char* text)
{
    // The password has its own setter; the other texts share the plain one.
    sca_set_secret_text(m_password, text);
}

int SCA_NetShareInfo::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_NetShareInfo::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_NetShareInfo::Deserialize");
}

int SCA_NetShareInfo::SetContent(SCA_NetShareInfo* other)
{
    return spp_copy_record(this, other);
}
