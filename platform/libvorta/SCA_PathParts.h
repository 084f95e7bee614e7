// Parts of a path that classifications group files by: the extension of a
// name, the directory at a given depth, and the mount point (the "disk") a
// path lies on.
#pragma once

#include "SCA_Types.h"

// The extension of a file name: the text after its last '.', pointing into
// the name. "" for a name without a dot, whose only dot leads it
// (".profile") or that ends with the dot.
const char* SCA_GetExtension(const char* name);

// The name of the directory at a depth of an absolute path, the root being
// depth 1: depth 2 of "/home/ann/music" is "home", depth 3 "ann". A path
// written as a share ("//host/share/...") counts the host as depth 1. 0 (and
// "") when the path is not that deep or the name does not fit.
int SCA_GetTopDirName(const char* path, SCA_ULONG depth, char* buffer, SCA_ULONG size);

// The mount point of the file system that holds the path, from the mount
// table of the process; 0 when it cannot be read or the result does not fit.
int SCA_GetDiskName(const char* path, char* buffer, SCA_ULONG size);
