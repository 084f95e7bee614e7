// Encryption of secrets at rest (passwords of configuration records).
//
// A sealed secret is text: "PMS1:" followed by the base64 form of a random
// 12-byte nonce, the AES-256-GCM ciphertext and the 16-byte tag. The key is
// 32 random bytes kept in the key file "secret.key" of the data root
// (mode 0600), made on first use. A value that does not start with the
// prefix is not sealed and is taken as it stands.
//
// Opening fails (0, reported without the secret) for a wrong key, a damaged
// or tampered text, or an unreadable key file; it never returns bytes that
// the tag does not vouch for.
#pragma once

#include "SCA_Object.h"

#include <cstddef>
#include <string>

constexpr const char SCA_SECRET_PREFIX[] = "PMS1:";
constexpr std::size_t SCA_SECRET_KEY_SIZE = 32;
constexpr const char SCA_SECRET_KEY_FILE[] = "secret.key";

class SCA_SecretBox : public SCA_Object {
public:
    SCA_SecretBox();
    ~SCA_SecretBox() override;

    SCA_SecretBox(const SCA_SecretBox&) = delete;
    SCA_SecretBox& operator=(const SCA_SecretBox&) = delete;

    // Uses these 32 bytes as the key.
    int SetKey(const unsigned char* key, std::size_t length);
    // Reads the key file at path; with create != 0 a missing file is made
    // (32 random bytes, mode 0600, never replacing a file another process
    // made first). 1 or 0 (reported).
    int LoadKey(const char* path, int create);
    int HasKey() const { return m_hasKey ? 1 : 0; }

    // plain (length bytes) to sealed text. 1 or 0.
    int Seal(const char* plain, std::size_t length, std::string* sealed);
    int Seal(const char* plain, std::string* sealed);
    // Sealed text back to the plain bytes. 1 or 0 (reported).
    int Open(const char* sealed, std::string* plain);

    // 1 when the text carries the sealed prefix.
    static int IsSealed(const char* text);

private:
    void Wipe();

    unsigned char m_key[SCA_SECRET_KEY_SIZE];
    bool m_hasKey = false;
};

// Path of the key file of the current data root.
std::string SCA_GetSecretKeyPath();

// Seal and open with the key file of the current data root (made on first
// seal). An empty secret stays empty, so nothing is sealed for it.
int SCA_SealSecret(const char* plain, std::string* sealed);
int SCA_OpenSecret(const char* sealed, std::string* plain);
