#include "SCA_PelimorOperation.h"

#include <cstring>

namespace {

#define SCA_PELIMOR_FIELD_ENTRY(dir, kind, name) {SCA_PELIMOR_##dir, SCA_PELIMOR_##kind, #name},
// Every row gets an array; the trailing entry keeps rows without fields valid.
#define SCA_PELIMOR_FIELDS_ARRAY(number, name, access, ...)                                                            \
    const SCA_PelimorField kFields_##name[] = {SCA_PELIMOR_EACH(SCA_PELIMOR_FIELD_ENTRY, __VA_ARGS__){0, 0, nullptr}};
SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_FIELDS_ARRAY)
#undef SCA_PELIMOR_FIELDS_ARRAY
#undef SCA_PELIMOR_FIELD_ENTRY

#define SCA_PELIMOR_ROW(number, name, access, ...)                                                                     \
    {(number), #name,          (access) == SCA_PELIMOR_ANYONE,                                                         \
     (access), kFields_##name, sizeof(kFields_##name) / sizeof(kFields_##name[0]) - 1},
const SCA_PelimorOperation kOperations[] = {SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_ROW)};
#undef SCA_PELIMOR_ROW

static_assert(sizeof(kOperations) / sizeof(kOperations[0]) == SCA_PELIMOR_OP_COUNT);

// A row whose access the server cannot decide is a build error here, and
// refused at run time should one come through anyway.
#define SCA_PELIMOR_KNOWN_ACCESS(number, name, access, ...)                                                            \
    static_assert(SCA_PelimorOperation::IsKnownAccess(access), #name " names no access the server can decide");
SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_KNOWN_ACCESS)
#undef SCA_PELIMOR_KNOWN_ACCESS

} // namespace

const SCA_PelimorOperation* SCA_PelimorOperation::GetTable()
{
    return kOperations;
}

SCA_ULONG SCA_PelimorOperation::GetCount()
{
    return SCA_PELIMOR_OP_COUNT;
}

const SCA_PelimorOperation* SCA_PelimorOperation::Find(const char* name)
{
    if (!name)
        return nullptr;
    for (const SCA_PelimorOperation& op : kOperations)
        if (std::strcmp(op.name, name) == 0)
            return &op;
    return nullptr;
}
