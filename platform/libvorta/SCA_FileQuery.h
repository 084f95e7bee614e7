// Link and identity queries on paths. None of them follows a symbolic link
// in the last component or opens the file, so they are safe on FIFOs and
// devices.
#pragma once

#include "SCA_Types.h"

// 1 when the path names a symbolic link.
int SCA_IsLinkFile(const char* path);

// Identity of the file a path names: its device and inode, and its link
// count when linkCount is not null. Two paths with equal identity are names
// of one file. 1, or 0 with an errno value in *error (when not null).
int SCA_GetFileIdentity(const char* path, SCA_UINT64* device, SCA_UINT64* inode, SCA_ULONG* linkCount,
                        SCA_ULONG* error);
