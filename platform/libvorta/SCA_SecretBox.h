// Encryption of secrets at rest (passwords of configuration records).
//
// A sealed secret is text: "PMS1:" followed by the base64 form of a random
// 12-byte nonce, the AES-256-GCM ciphertext and the 16-byte tag. The key is
// 32 random bytes kept in the key file "secret.key" of the data root
// (mode 0600), made on first use. A value that does not start with the
// prefix is not sealed and is taken as it stands. A process seals and opens
// its data root's secrets with the one key it took for them
// (SCA_DataRootKey), whatever becomes of the key file meanwhile.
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
    // Reads the key file at path as it stands: nothing is made, reported or
    // changed (a kept copy of a key is looked at this way). 1 or 0.
    int ReadKey(const char* path);
    int HasKey() const { return m_hasKey ? 1 : 0; }
    // Takes other's key; without one there, this box holds none either.
    void CopyKey(const SCA_SecretBox& other);
    // Wipes the key: the box holds none.
    void ClearKey() { Wipe(); }

    // What the key file at path holds against this box's key, read quietly
    // (nothing reported, no link followed, no mode changed).
    enum class KeyFile { Same, Missing, Other, Unreadable };
    KeyFile CompareKeyFile(const char* path) const;
    // Writes this box's key as a new key file at path (mode 0600): written
    // and flushed under a temporary name, then linked into place, so that a
    // reader never sees a part of it. A file already at path is never
    // replaced: 0 with errno EEXIST. 1, or 0 with errno set.
    int WriteKeyFile(const char* path) const;

    // plain (length bytes) to sealed text. 1 or 0.
    int Seal(const char* plain, std::size_t length, std::string* sealed);
    int Seal(const char* plain, std::string* sealed);
    // Sealed text back to the plain bytes. 1 or 0 (reported).
    int Open(const char* sealed, std::string* plain);
    // 1 when sealed opens with this key; nothing is reported.
    int Opens(const char* sealed);

    // 1 when the text carries the sealed prefix.
    static int IsSealed(const char* text);

private:
    void Wipe();
    int OpenTo(const char* sealed, std::string* plain, bool report);

    unsigned char m_key[SCA_SECRET_KEY_SIZE];
    bool m_hasKey = false;
};

// Path of the key file of the current data root.
std::string SCA_GetSecretKeyPath();

// Seal and open with the key of the current data root (SCA_DataRootKey: the
// key this process took for it; the key file is made on the first seal
// where there is none). An empty secret stays empty, so nothing is sealed
// for it.
int SCA_SealSecret(const char* plain, std::string* sealed);
int SCA_OpenSecret(const char* sealed, std::string* plain);
