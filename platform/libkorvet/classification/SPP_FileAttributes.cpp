/*
 * Keeps one constant table of attribute bits and names, which is handed out whole for listing or
 * searched from the front for a single name.
 */
#include "SPP_FileAttributes.h"

#include <cstring>
#include <iterator>

namespace {

// Windows attribute bits; on Linux only read-only, hidden, directory, normal
// and reparse point are ever set.
const tagSPP_FILE_ATTRIBUTE_NAME kAttributeNames[] = {
    {0x20, "ARCHIVE"},      {0x800, "COMPRESSED"}, {0x4000, "ENCRYPTED"}, {0x2, "HIDDEN"},
    {0x80, "NORMAL"},       {0x1000, "OFFLINE"},   {0x1, "READONLY"},     {0x400, "REPARSE-POINT"},
    {0x200, "SPARSE-FILE"}, {0x4, "SYSTEM"},       {0x100, "TEMPORARY"},  {0x10, "DIRECTORY"},
};

} // namespace

const tagSPP_FILE_ATTRIBUTE_NAME* SPP_GetFileAttributeNames(SCA_ULONG* count)
{
    if (count)
        *count = static_cast<SCA_ULONG>(std::size(kAttributeNames));
    return kAttributeNames;
}

SCA_LONG SPP_GetFileAttrubute(const char* name)
{
    if (!name)
        return -1;
    for (const tagSPP_FILE_ATTRIBUTE_NAME& a : kAttributeNames)
        if (std::strcmp(a.Name, name) == 0)
            return static_cast<SCA_LONG>(a.Bit);
    // No bit in the table is negative, so -1 cannot be mistaken for a result: "HIDDEN" gives 2,
    // while "hidden" or an empty text ends here.
    return -1;
}
