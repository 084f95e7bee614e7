/*
 * Maps directory codes to fixed paths, and finds file system roots by comparing a directory's
 * device and inode with those of its parent.
 */
#include "SCA_SysDirs.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

int SCA_GetSysDirectory(SCA_ULONG code, char* buffer, SCA_ULONG size)
{
    const char* dir = nullptr;
    switch (code) {
    case SCA_SYSDIR_PROC: dir = "/proc"; break;
    case SCA_SYSDIR_SYS: dir = "/sys"; break;
    case SCA_SYSDIR_DEV: dir = "/dev"; break;
    case SCA_SYSDIR_RUN: dir = "/run"; break;
    default: break;
    }
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    // A size equal to the length fails too, as the terminator needs a byte: "/proc" takes 6.
    if (!dir || std::strlen(dir) >= size)
        return 0;
    std::strcpy(buffer, dir);
    return 1;
}

int SCA_IsDiskRoot(const char* path)
{
    if (!path || !*path)
        return 0;
    std::string p(path);
    // One character is kept, so "///" becomes "/" and not an empty path.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return 1;
    struct stat self {
    }, parent{};
    if (stat(p.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return 0;
    if (stat((p + "/..").c_str(), &parent) != 0)
        return 0;
    // A directory that is its own parent is a root as well (a chroot's "/").
    return (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino) ? 1 : 0;
}
