// One file of a classification result, as a file pool keeps it for the
// result class the file was counted in.
#pragma once

#include "SCA_FileDate.h"
#include "SCA_Types.h"

struct tagSPP_FILE_EX {
    // Directory of the file in the report's path table.
    SCA_ULONG PathId;
    // Name of the file in its directory; held by the file pool.
    const char* FileName;
    SCA_UINT64 Size;
    tagSCA_FILE_DATE Date;
};
