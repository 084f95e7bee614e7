// The system's own directories, and disk roots.
//
// System directory codes (SCA_GetSysDirectory): the kernel's and the
// runtime's pseudo file systems, which a search for duplicate files must
// never walk: 0 "/proc", 11 "/sys", 12 "/dev", 13 "/run". Other codes have
// no directory.
#pragma once

#include "SCA_Types.h"

constexpr SCA_ULONG SCA_SYSDIR_PROC = 0;
constexpr SCA_ULONG SCA_SYSDIR_SYS = 11;
constexpr SCA_ULONG SCA_SYSDIR_DEV = 12;
constexpr SCA_ULONG SCA_SYSDIR_RUN = 13;

// Copies the directory of the code into buffer (size bytes). 1, or 0 for a
// code without a directory or a buffer too small (buffer then "").
int SCA_GetSysDirectory(SCA_ULONG code, char* buffer, SCA_ULONG size);

// 1 when the path is the root of a file system: "/" or a directory on
// another device than its parent (a mount point). 0 otherwise, also when
// the path does not exist.
int SCA_IsDiskRoot(const char* path);
