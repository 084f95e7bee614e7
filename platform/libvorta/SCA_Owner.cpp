/*
 * Turns user and group ids into names, and answers questions about a file's owner. The file
 * functions get both ids from one lstat in fileIds; a name then comes through cached, which asks
 * the system database when the id is not stored yet, and is copied into the caller's buffer. Both
 * maps share one mutex, which is not held while the database is asked.
 */
#include "SCA_Owner.h"

#include "SCA_Text.h"

#include <cerrno>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Guards both maps below. Entries are added but not changed or removed, so a number stored for an
// id without a name stays even if an account is made for it later.
std::mutex g_cacheLock;
std::unordered_map<SCA_ULONG, std::string> g_users;
std::unordered_map<SCA_ULONG, std::string> g_groups;

// sysconf gives -1 when it has no value to offer. The size is only a first guess, as callers
// double the buffer on ERANGE.
std::size_t bufferSize(int which)
{
    long len = ::sysconf(which);
    return len > 0 ? static_cast<std::size_t>(len) : 16384;
}

std::string lookupUser(SCA_ULONG uid)
{
    std::vector<char> buf(bufferSize(_SC_GETPW_R_SIZE_MAX));
    for (;;) {
        struct passwd pw;
        struct passwd* found = nullptr;
        int rc = ::getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found);
        // ERANGE means the record did not fit. From 16384 bytes, six doublings reach 1048576,
        // where the retries stop and the number is returned as text.
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        // An id without an entry gives rc 0 with found null, so both are tested.
        if (rc == 0 && found && found->pw_name && *found->pw_name)
            return found->pw_name;
        return std::to_string(uid);
    }
}

// Works like lookupUser. A group's record also holds its member list, so a large group may need
// several doublings.
std::string lookupGroup(SCA_ULONG gid)
{
    std::vector<char> buf(bufferSize(_SC_GETGR_R_SIZE_MAX));
    for (;;) {
        struct group gr;
        struct group* found = nullptr;
        int rc = ::getgrgid_r(static_cast<gid_t>(gid), &gr, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc == 0 && found && found->gr_name && *found->gr_name)
            return found->gr_name;
        return std::to_string(gid);
    }
}

std::string cached(std::unordered_map<SCA_ULONG, std::string>& cache, SCA_ULONG id, std::string (*lookup)(SCA_ULONG))
{
    {
        std::lock_guard<std::mutex> lk(g_cacheLock);
        auto it = cache.find(id);
        if (it != cache.end())
            return it->second;
    }
    // The database may be slow (network directories): look up outside the lock.
    std::string name = lookup(id);
    // Another thread may have stored this id meanwhile; emplace then keeps the first entry and
    // returns that one.
    std::lock_guard<std::mutex> lk(g_cacheLock);
    return cache.emplace(id, std::move(name)).first->second;
}

// Writes the ids only on success, so callers that leave theirs uninitialised must return on 0
// before using them.
int fileIds(const char* path, SCA_ULONG* uid, SCA_ULONG* gid)
{
    struct stat st;
    if (!path || !*path || ::lstat(path, &st) != 0)
        return 0;
    *uid = st.st_uid;
    *gid = st.st_gid;
    return 1;
}

// Returns 0 in every case, so a failing caller can empty its buffer and return in one statement.
int clearBuffer(char* buffer, SCA_ULONG size)
{
    if (buffer && size)
        buffer[0] = '\0';
    return 0;
}

} // namespace

std::string SCA_GetUserName(SCA_ULONG uid)
{
    return cached(g_users, uid, lookupUser);
}

std::string SCA_GetGroupName(SCA_ULONG gid)
{
    return cached(g_groups, gid, lookupGroup);
}

int SCA_IsSystemAccount(const char* name)
{
    if (!name || !*name)
        return 0;
    std::vector<char> buf(bufferSize(_SC_GETPW_R_SIZE_MAX));
    for (;;) {
        struct passwd pw;
        struct passwd* found = nullptr;
        int rc = ::getpwnam_r(name, &pw, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        return rc == 0 && found ? 1 : 0;
    }
}

int SCA_GetUserName(SCA_ULONG uid, char* buffer, SCA_ULONG size)
{
    // Tested before the lookup, so a call with nowhere to write does not reach the cache or the
    // database.
    if (!buffer || !size)
        return 0;
    return SCA_StrnCpy(buffer, SCA_GetUserName(uid).c_str(), size);
}

int SCA_GetGroupName(SCA_ULONG gid, char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    return SCA_StrnCpy(buffer, SCA_GetGroupName(gid).c_str(), size);
}

int SCA_GetUserName(char* buffer, SCA_ULONG size)
{
    return SCA_GetUserName(static_cast<SCA_ULONG>(::geteuid()), buffer, size);
}

int SCA_GetHostName(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    // The array is zeroed and its last byte withheld from gethostname, so even a cut name ends in
    // a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0 || !name[0])
        return clearBuffer(buffer, size);
    return SCA_StrnCpy(buffer, name, size);
}

int SCA_GetFileUser(const char* path, char* buffer, SCA_ULONG size)
{
    SCA_ULONG uid, gid;
    if (!fileIds(path, &uid, &gid))
        return clearBuffer(buffer, size);
    return SCA_GetUserName(uid, buffer, size);
}

int SCA_GetFileUid(const char* path, SCA_ULONG* uid)
{
    SCA_ULONG id, gid;
    if (!uid || !fileIds(path, &id, &gid))
        return 0;
    *uid = id;
    return 1;
}

int SCA_GetFileGroup(const char* path, char* buffer, SCA_ULONG size)
{
    SCA_ULONG uid, gid;
    if (!fileIds(path, &uid, &gid))
        return clearBuffer(buffer, size);
    return SCA_GetGroupName(gid, buffer, size);
}

int SCA_GetFileUserEx(const char* path, char* buffer, SCA_ULONG size)
{
    SCA_ULONG uid, gid;
    // The ids go unused here; the call only tests that lstat can read the file.
    if (!fileIds(path, &uid, &gid))
        return clearBuffer(buffer, size);
    return SCA_GetHostName(buffer, size);
}

int SCA_GetFileGroupEx(const char* path, char* buffer, SCA_ULONG size)
{
    return SCA_GetFileUserEx(path, buffer, size);
}

SCA_ULONG SCA_GetOwnerCacheSize()
{
    std::lock_guard<std::mutex> lk(g_cacheLock);
    return static_cast<SCA_ULONG>(g_users.size() + g_groups.size());
}
