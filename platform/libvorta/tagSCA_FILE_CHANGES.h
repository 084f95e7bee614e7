// One run of changed bytes found by the file comparator: Length bytes from
// Offset that differ between the two files, or that only one file has.
#pragma once

#include "SCA_Types.h"

// Kinds of change.
constexpr SCA_ULONG SCA_FILE_CHANGE_MODIFIED = 0; // both files have the bytes, they differ
constexpr SCA_ULONG SCA_FILE_CHANGE_ONLY_FIRST = 1; // the second file ends before them
constexpr SCA_ULONG SCA_FILE_CHANGE_ONLY_SECOND = 2; // the first file ends before them

struct tagSCA_FILE_CHANGES {
    SCA_UINT64 Offset;
    SCA_UINT64 Length;
    SCA_ULONG ChangeType;
};
