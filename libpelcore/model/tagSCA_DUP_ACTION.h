// The file-action work list: one record per file to act on, built by a report
// from its sets (SCA_DupReport::BuildActionList) and consumed in list order by
// the file-action processor.
//
// Records and texts come from the memory pool the list was built in and live
// as long as that pool; nothing here frees them.
#pragma once

#include "SCA_Types.h"

struct tagSCA_DUP_ACTION {
    SCA_ULONG actionType; // the set's action type code
    SCA_ULONG state; // 1 when built; the processor records the outcome
    SCA_ULONG orgPathId; // directory id of the set's original
    SCA_ULONG pathId; // directory id of the file to act on
    const char* orgName; // original's name, one copy shared by the set's actions
    const char* name; // name of the file to act on
    const char* actionValue; // target directory of types 3 and 5, shared; null otherwise
    SCA_UINT64 fileSize;
    tagSCA_DUP_ACTION* next; // null at the end
};

struct tagSCA_DUP_ACTION_LIST {
    tagSCA_DUP_ACTION* head;
    tagSCA_DUP_ACTION* tail;
    SCA_ULONG count;
};
