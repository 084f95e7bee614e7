/*
 * Implements the text setters, status queries and storage of a client's network disk. The password
 * takes its own path: a separate setter for secrets and a wipe at destruction.
 */
#include "SCA_NetDisk.h"

#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"

SCA_NetDisk::SCA_NetDisk(const char* shareName)
{
    SetShareName(shareName);
    m_status = 1;
}

SCA_NetDisk::~SCA_NetDisk()
{
    // Clears the password before the object's memory is given back.
    SCA_Wipe(m_password);
}

void SCA_NetDisk::SetStatusString(const char* text)
{
    sca_set_record_text(m_statusString, text);
}
void SCA_NetDisk::SetDriveLetter(const char* text)
{
    sca_set_record_text(m_driveLetter, text);
}
void SCA_NetDisk::SetShareName(const char* text)
{
    sca_set_record_text(m_shareName, text);
}
void SCA_NetDisk::SetUserName(const char* text)
{
    sca_set_record_text(m_userName, text);
}
void SCA_NetDisk::SetPassword(const char* text)
{
    sca_set_secret_text(m_password, text);
}

int SCA_NetDisk::IsBusy() const
{
    // Tests the connection status, not the inherited m_status.
    return m_diskStatus == SCA_STATUS_PENDING || m_diskStatus == SCA_STATUS_RUNNING ? 1 : 0;
}

const char* SCA_NetDisk::GetStatusIcon() const
{
    // The cases are literal numbers and do not follow a change of the status constants. Running
    // (11) shows the bar; pending (14) has no case and gets the ask icon.
    switch (m_diskStatus) {
    case 0: return ":/images/error_16px.png";
    case 1:
    case 26: return ":/images/ready_16px.png";
    case 10:
    case 27: return ":/images/idle_16px.png";
    case 11: return ":/images/bar_16px.png";
    default: return ":/images/ask_16px.png";
    }
}

int SCA_NetDisk::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_NetDisk::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_NetDisk::Deserialize");
}

int SCA_NetDisk::SetContent(SCA_NetDisk* other)
{
    return spp_copy_record(this, other);
}
