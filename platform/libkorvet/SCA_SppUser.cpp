/*
 * Keeps a user's name, password and permissions, and checks a given password against the stored
 * one.
 */
#include "SCA_SppUser.h"

#include "SPP_CfgFields.h"

#include <openssl/crypto.h>

SCA_SppUser::SCA_SppUser(const char* name, const char* password, SCA_ULONG permissions)
    : m_permissions(permissions)
{
    SetUserName(name);
    SetPassword(password);
    m_status = 1;
}

SCA_SppUser::~SCA_SppUser()
{
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to die.
    OPENSSL_cleanse(m_password, sizeof(m_password));
}

void SCA_SppUser::SetUserName(const char* text) { sca_set_record_text(m_userName, text); }
void SCA_SppUser::SetPassword(const char* text) { sca_set_record_text(m_password, text); }

int SCA_SppUser::CheckPassword(const char* password) const
{
    if (!password)
        return 0;
    // Compare whole buffers so the time does not tell where they differ.
    char given[SCA_NAME_SIZE] = {};
    // A password too long for the buffer is refused, since its cut form could equal a stored one.
    if (!sca_set_record_text(given, password))
        return 0;
    // Bytes after the terminator count too, so both buffers need equal tails.
    int same = CRYPTO_memcmp(given, m_password, sizeof(given)) == 0;
    OPENSSL_cleanse(given, sizeof(given));
    return same ? 1 : 0;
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
