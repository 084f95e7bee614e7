#include "SCA_SppUser.h"

#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"

#include <cstring>

SCA_SppUser::SCA_SppUser(const char* name, const char* password, SCA_ULONG permissions) : m_permissions(permissions)
{
    SetUserName(name);
    SetPassword(password);
    m_status = 1;
}

SCA_SppUser::~SCA_SppUser()
{
    SCA_Wipe(m_password);
}

void SCA_SppUser::SetUserName(const char* text)
{
    sca_set_record_text(m_userName, text);
}
void SCA_SppUser::SetPassword(const char* text)
{
    sca_set_secret_text(m_password, text);
}

int SCA_SppUser::CheckPassword(const char* password) const
{
    if (!password)
        return 0;
    // The texts are compared over the longer of the two lengths, every byte
    // every time, so the time does not tell where they differ; the bytes
    // after the stored password's terminator take no part.
    const std::size_t givenLength = std::strlen(password);
    const std::size_t storedLength = strnlen(m_password, sizeof(m_password));
    const std::size_t length = givenLength > storedLength ? givenLength : storedLength;
    unsigned char diff = givenLength == storedLength ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char a = i < givenLength ? static_cast<unsigned char>(password[i]) : 0;
        unsigned char b = i < storedLength ? static_cast<unsigned char>(m_password[i]) : 0;
        diff |= static_cast<unsigned char>(a ^ b);
    }
    return diff == 0 ? 1 : 0;
}

int SCA_SppUser::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_SppUser::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_SppUser::Deserialize");
}

int SCA_SppUser::SetContent(SCA_SppUser* other)
{
    return spp_copy_record(this, other);
}
