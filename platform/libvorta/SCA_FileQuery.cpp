/*
 * Each query rests on a single lstat. SCA_IsLinkFile folds failure into 0, so its 0 can also mean
 * an unreadable path; SCA_GetFileIdentity reports the errno value instead.
 */
#include "SCA_FileQuery.h"

#include <cerrno>
#include <sys/stat.h>

int SCA_IsLinkFile(const char* path)
{
    struct stat st;
    if (!path || !*path || lstat(path, &st) != 0)
        return 0;
    return S_ISLNK(st.st_mode) ? 1 : 0;
}

int SCA_GetFileIdentity(const char* path, SCA_UINT64* device, SCA_UINT64* inode, SCA_ULONG* linkCount, SCA_ULONG* error)
{
    struct stat st;
    if (!path || !*path) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    if (lstat(path, &st) != 0) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno);
        return 0;
    }
    // Reached only on success: a failed call leaves these three outputs untouched.
    if (device)
        *device = static_cast<SCA_UINT64>(st.st_dev);
    if (inode)
        *inode = static_cast<SCA_UINT64>(st.st_ino);
    if (linkCount)
        *linkCount = static_cast<SCA_ULONG>(st.st_nlink);
    if (error)
        *error = 0;
    return 1;
}
