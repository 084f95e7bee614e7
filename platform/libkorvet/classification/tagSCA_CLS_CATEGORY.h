// One category of a classification: its text, a sample path, and the files
// and bytes counted in it. Owned by the category report that holds it.
#pragma once

#include "SCA_Types.h"

struct tagSCA_CLS_CATEGORY {
    char* name = nullptr;
    char* samplePath = nullptr; // null when none
    SCA_ULONG fileCount = 0;
    SCA_UINT64 diskSpace = 0;
    int selected = 0; // selected in a results filter
    SCA_ULONG samplePathSize = 0; // bytes the sample path's buffer holds
};
