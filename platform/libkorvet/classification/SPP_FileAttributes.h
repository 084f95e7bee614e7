// The names of the file attribute bits, as the attribute categories of a
// classification show them and as an attribute category maps back to an
// attribute rule. One table serves both, so every category name maps back.
#pragma once

#include "SCA_Types.h"

struct tagSPP_FILE_ATTRIBUTE_NAME {
    SCA_ULONG Bit;
    const char* Name;
};

// The table, in the order categories are made; its length in *count.
const tagSPP_FILE_ATTRIBUTE_NAME* SPP_GetFileAttributeNames(SCA_ULONG* count);

// The attribute bit of a name of the table (exact, case-sensitive); -1 when
// the text names no attribute (null included).
SCA_LONG SPP_GetFileAttrubute(const char* name);
