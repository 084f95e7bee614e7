// The three times of a file, each a 64-bit count of 100 ns since 1601-01-01
// UTC; 0 means unknown.
#pragma once

#include "SCA_Types.h"

struct tagSCA_FILE_DATE {
    SCA_UINT64 CreationTime;
    SCA_UINT64 ModificationTime;
    SCA_UINT64 LastAccessTime;
};
