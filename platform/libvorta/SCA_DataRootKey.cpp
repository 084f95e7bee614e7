#include "SCA_DataRootKey.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_SecretBox.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// The held key and the key file it was taken for: a process that moves to
// another data root (the tests do) takes that root's key.
struct HeldKey {
    std::mutex lock;
    std::string keyPath;
    SCA_SecretBox box;
};

HeldKey& Held()
{
    static HeldKey held;
    return held;
}

// The held key of the current data root, taken from its key file when none
// is held (made there when create and the file is missing). Under the lock.
bool TakeKey(HeldKey& held, const std::string& keyPath, int create)
{
    if (keyPath.empty())
        return false;
    if (held.keyPath != keyPath) {
        held.box.ClearKey();
        held.keyPath = keyPath;
    }
    return held.box.HasKey() || held.box.LoadKey(keyPath.c_str(), create);
}

// Puts the held key back in its key file when the file is gone or holds
// anything else. Under the lock.
bool PutBackKeyFile(HeldKey& held)
{
    const char* path = held.keyPath.c_str();
    // A file another process puts in place meanwhile is looked at again.
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const SCA_SecretBox::KeyFile found = held.box.CompareKeyFile(path);
        if (found == SCA_SecretBox::KeyFile::Same)
            return true;
        if (found == SCA_SecretBox::KeyFile::Unreadable) {
            SCA_REPORT(
                SCA_LEVEL_ERROR,
                "SCA_DataRootKey::KeepKeyFile: the key file %s cannot be read (%s); nothing is sealed until it can, so that "
                "no password is sealed with a key the data root does not keep",
                path, std::strerror(errno));
            return false;
        }
        std::string aside;
        if (found == SCA_SecretBox::KeyFile::Other && !SCA_ConfigObj::KeepAside(path, 1, &aside)) {
            if (errno == ENOENT)
                continue;
            SCA_REPORT(
                SCA_LEVEL_ERROR,
                "SCA_DataRootKey::KeepKeyFile: the key file %s does not hold the key of this data root's passwords and "
                "cannot be kept aside (%s); nothing is sealed until the right key file is back",
                path, std::strerror(errno));
            return false;
        }
        if (!held.box.WriteKeyFile(path)) {
            if (errno == EEXIST)
                continue;
            SCA_REPORT(
                SCA_LEVEL_ERROR,
                "SCA_DataRootKey::KeepKeyFile: the key file %s is %s and cannot be put back (%s); nothing is sealed until "
                "it is back",
                path, aside.empty() ? "gone" : "not this data root's", std::strerror(errno));
            return false;
        }
        if (aside.empty())
            SCA_REPORT(
                SCA_LEVEL_WARNING,
                "SCA_DataRootKey::KeepKeyFile: the key file %s was gone; it is put back with the key this data root's "
                "passwords are sealed with",
                path);
        else
            SCA_REPORT(
                SCA_LEVEL_WARNING,
                "SCA_DataRootKey::KeepKeyFile: the key file %s held another key or was damaged; it is kept as %s and the key "
                "this data root's passwords are sealed with is put back",
                path, aside.c_str());
        return true;
    }
    SCA_REPORT(
        SCA_LEVEL_ERROR,
        "SCA_DataRootKey::KeepKeyFile: the key file %s keeps changing; nothing is sealed until it holds this data root's key",
        path);
    return false;
}

} // namespace

void SCA_DataRootKey::Hold(const SCA_SecretBox& box)
{
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    held.keyPath = SCA_GetSecretKeyPath();
    held.box.CopyKey(box);
}

void SCA_DataRootKey::Release()
{
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    held.keyPath.clear();
    held.box.ClearKey();
}

int SCA_DataRootKey::Seal(const char* plain, std::size_t length, std::string* sealed)
{
    HeldKey& held = Held();
    const std::string keyPath = SCA_GetSecretKeyPath();
    std::lock_guard<std::mutex> guard(held.lock);
    if (!TakeKey(held, keyPath, 1) || !PutBackKeyFile(held))
        return 0;
    return held.box.Seal(plain, length, sealed);
}

int SCA_DataRootKey::Open(const char* sealed, std::string* plain)
{
    HeldKey& held = Held();
    const std::string keyPath = SCA_GetSecretKeyPath();
    std::lock_guard<std::mutex> guard(held.lock);
    if (!TakeKey(held, keyPath, 0))
        return 0;
    return held.box.Open(sealed, plain);
}

int SCA_DataRootKey::KeepKeyFile()
{
    HeldKey& held = Held();
    const std::string keyPath = SCA_GetSecretKeyPath();
    std::lock_guard<std::mutex> guard(held.lock);
    if (keyPath.empty() || held.keyPath != keyPath || !held.box.HasKey())
        return 1;
    return PutBackKeyFile(held) ? 1 : 0;
}
