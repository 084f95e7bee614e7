#include "SCA_DataRootKey.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_SecretBox.h"
#include "SCA_WipeGuard.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

// The held key and the key file it was taken for: a process that moves to
// another data root (the tests do) takes that root's key. The lock guards
// these two alone: key files are read, made and reported on outside it, so
// that a report's receiver (a client's message box runs its own event loop)
// may seal or open in turn.
struct HeldKey {
    std::mutex lock;
    std::string keyPath;
    SCA_SecretBox box;
    // The sealed value each stored field last held (SealField, NoteField),
    // under the held key: dropped with it.
    std::map<std::pair<const void*, std::size_t>, std::string> fields;
};

// Bound of the fields remembered; past it they are forgotten, and the next
// seal of each is a fresh one.
constexpr std::size_t kFieldsKept = 16384;

// Keys may only be given with their fields dropped. Under the lock.
void ForgetFields(HeldKey& held)
{
    held.fields.clear();
}

HeldKey& Held()
{
    static HeldKey held;
    return held;
}

// Copies the held key of keyPath's data root into box; false when none is
// held for it.
bool CopyHeld(const std::string& keyPath, SCA_SecretBox* box)
{
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    if (keyPath.empty() || held.keyPath != keyPath || !held.box.HasKey())
        return false;
    box->CopyKey(held.box);
    return true;
}

// The key of the current data root in box: the held one, else the key file's
// (made when create and the file is missing), which is held from then on. A
// key another thread took meanwhile wins, so the process holds one key.
bool TakeKey(const std::string& keyPath, int create, SCA_SecretBox* box)
{
    if (keyPath.empty())
        return false;
    if (CopyHeld(keyPath, box))
        return true;
    SCA_SecretBox fresh;
    if (!fresh.LoadKey(keyPath.c_str(), create))
        return false;
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    if (held.keyPath != keyPath || !held.box.HasKey()) {
        held.keyPath = keyPath;
        held.box.CopyKey(fresh);
        ForgetFields(held);
    }
    box->CopyKey(held.box);
    return true;
}

// Puts key back in its key file at path when the file is gone or holds
// anything else. Key files are only ever linked into place, never written
// over, so programs and threads doing this side by side leave one of them.
bool PutBackKeyFile(const SCA_SecretBox& key, const char* path)
{
    // A file another process puts in place meanwhile is looked at again.
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const SCA_SecretBox::KeyFile found = key.CompareKeyFile(path);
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
        if (!key.WriteKeyFile(path)) {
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
    ForgetFields(held);
}

void SCA_DataRootKey::Release()
{
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    held.keyPath.clear();
    held.box.ClearKey();
    ForgetFields(held);
}

int SCA_DataRootKey::Seal(const char* plain, std::size_t length, std::string* sealed)
{
    const std::string keyPath = SCA_GetSecretKeyPath();
    SCA_SecretBox box;
    if (!TakeKey(keyPath, 1, &box) || !PutBackKeyFile(box, keyPath.c_str()))
        return 0;
    return box.Seal(plain, length, sealed);
}

int SCA_DataRootKey::Open(const char* sealed, std::string* plain)
{
    const std::string keyPath = SCA_GetSecretKeyPath();
    SCA_SecretBox box;
    if (!TakeKey(keyPath, 0, &box))
        return 0;
    return box.Open(sealed, plain);
}

int SCA_DataRootKey::HasKey()
{
    const std::string keyPath = SCA_GetSecretKeyPath();
    if (keyPath.empty())
        return 0;
    SCA_SecretBox box;
    if (CopyHeld(keyPath, &box))
        return 1;
    return access(keyPath.c_str(), F_OK) == 0 ? 1 : 0;
}

int SCA_DataRootKey::KeepKeyFile()
{
    const std::string keyPath = SCA_GetSecretKeyPath();
    SCA_SecretBox box;
    if (!CopyHeld(keyPath, &box))
        return 1;
    return PutBackKeyFile(box, keyPath.c_str()) ? 1 : 0;
}

namespace {

// Remembers sealed as the value field holds, while keyPath's key is held.
void RememberField(const std::pair<const void*, std::size_t>& field, const std::string& keyPath, const char* sealed)
{
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    if (held.keyPath != keyPath || !held.box.HasKey())
        return;
    if (held.fields.size() >= kFieldsKept && !held.fields.count(field))
        held.fields.clear();
    held.fields[field] = sealed;
}

} // namespace

int SCA_DataRootKey::SealField(const char* plain, std::string* sealed, const void* slot, std::size_t part)
{
    if (!sealed)
        return 0;
    if (!plain || !*plain) {
        sealed->clear();
        return 1;
    }
    const std::string keyPath = SCA_GetSecretKeyPath();
    SCA_SecretBox box;
    if (!TakeKey(keyPath, 1, &box) || !PutBackKeyFile(box, keyPath.c_str()))
        return 0;
    const std::pair<const void*, std::size_t> field(slot, part);
    std::string last;
    {
        HeldKey& held = Held();
        std::lock_guard<std::mutex> guard(held.lock);
        if (held.keyPath == keyPath) {
            auto it = held.fields.find(field);
            if (it != held.fields.end())
                last = it->second;
        }
    }
    // The value the field held opens with the key sealed with now (both
    // are the held key's): where it holds this text it is given again.
    if (!last.empty()) {
        std::string was;
        SCA_WipeGuard wipeWas(was);
        if (box.Opens(last.c_str()) && box.Open(last.c_str(), &was) && was == plain) {
            *sealed = std::move(last);
            return 1;
        }
    }
    if (!box.Seal(plain, std::strlen(plain), sealed))
        return 0;
    RememberField(field, keyPath, sealed->c_str());
    return 1;
}

void SCA_DataRootKey::NoteField(const char* sealed, const void* slot, std::size_t part)
{
    if (sealed && *sealed)
        RememberField(std::make_pair(slot, part), SCA_GetSecretKeyPath(), sealed);
}

void SCA_DataRootKey::ForgetField(const void* slot)
{
    HeldKey& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    auto it = held.fields.lower_bound(std::make_pair(slot, std::size_t{0}));
    while (it != held.fields.end() && it->first.first == slot)
        it = held.fields.erase(it);
}
