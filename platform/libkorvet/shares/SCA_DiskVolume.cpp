/*
 * Stores a volume's texts through one shared setter helper and hands the whole record to the
 * common field helpers for writing, reading and copying, whose results go back to the caller
 * unchanged.
 */
#include "SCA_DiskVolume.h"

#include "SPP_CfgFields.h"

void SCA_DiskVolume::SetLabel(const char* text)
{
    sca_set_record_text(m_label, text);
}
void SCA_DiskVolume::SetPath(const char* text)
{
    sca_set_record_text(m_path, text);
}
void SCA_DiskVolume::SetFileSystem(const char* text)
{
    sca_set_record_text(m_fileSystem, text);
}
void SCA_DiskVolume::SetDescription(const char* text)
{
    sca_set_record_text(m_description, text);
}
void SCA_DiskVolume::SetRemoteName(const char* text)
{
    sca_set_record_text(m_remoteName, text);
}

int SCA_DiskVolume::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    // The secret form is only passed through; nothing here interprets it.
    return spp_write_fields(this, obj, secretForm);
}

int SCA_DiskVolume::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_DiskVolume::Deserialize");
}

int SCA_DiskVolume::SetContent(SCA_DiskVolume* other)
{
    return spp_copy_record(this, other);
}
