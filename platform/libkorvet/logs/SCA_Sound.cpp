/*
 * Fills, saves, loads and copies a sound record; saving, loading and copying are left to shared
 * helpers that are handed the record itself, so those methods name no single field.
 */
#include "SCA_Sound.h"

#include "SPP_CfgFields.h"

SCA_Sound::SCA_Sound(SCA_ULONG type, int enabled, const char* fileName, const char* description)
    : m_type(type), m_enabled(enabled)
{
    SetFileName(fileName);
    SetDescription(description);
    m_status = 1;
}

void SCA_Sound::SetFileName(const char* text)
{
    sca_set_record_text(m_fileName, text);
}
void SCA_Sound::SetDescription(const char* text)
{
    sca_set_record_text(m_description, text);
}

int SCA_Sound::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_Sound::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_Sound::Deserialize");
}

int SCA_Sound::SetContent(SCA_Sound* other)
{
    return spp_copy_record(this, other);
}
