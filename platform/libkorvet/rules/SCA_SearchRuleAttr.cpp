/*
 * Matches a file by comparing its attribute bits with the rule's mask, and turns that mask into
 * names for the description. The mask is read afresh at each Evaluate, so this type has nothing to
 * prepare.
 */
#include "SCA_SearchRuleAttr.h"

#include "SCA_FileTask.h"
#include "SCA_SearchRuleIo.h"

#include <cstdio>
#include <cstring>

namespace {

struct AttrName {
    SCA_ULONG bit;
    const char* name;
};

const AttrName kNames[] = {
    {0x20, "Archive"},      {0x800, "Compressed"}, {0x4000, "Encrypted"}, {0x2, "Hidden"},
    {0x80, "Normal"},       {0x1000, "Offline"},   {0x1, "Read-Only"},    {0x400, "Reparse-Point"},
    {0x200, "Sparse-File"}, {0x4, "System"},       {0x100, "Temporary"},  {0x10, "Directory"},
};

} // namespace

int SCA_SearchRuleAttr::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    // An empty mask matches nothing; without this test Equals and Not Contain would match every
    // file.
    if (!task || !m_attributes)
        return 0;
    // Bits outside the mask are dropped and never count. With mask 0x3 and a file of 0x1, a is
    // 0x1: Not Equal and Contains match, Equals and Not Contain do not.
    SCA_ULONG a = task->GetAttributes() & m_attributes;
    switch (GetOperator()) {
    case SCA_RULE_OP_EQ: return a == m_attributes;
    case SCA_RULE_OP_NE: return a != m_attributes;
    case SCA_RULE_OP_CS: return a != 0;
    case SCA_RULE_OP_NC: return a == 0;
    default: return 0;
    }
}

int SCA_SearchRuleAttr::IsOperatorAllowed(SCA_ULONG op) const
{
    return op == SCA_RULE_OP_EQ || op == SCA_RULE_OP_NE || op == SCA_RULE_OP_CS || op == SCA_RULE_OP_NC;
}

int SCA_SearchRuleAttr::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    if (!m_attributes) {
        if (message && size)
            std::snprintf(message, size, "Select at least one file attribute.");
        return 0;
    }
    return 1;
}

int SCA_SearchRuleAttr::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    // All twelve names with their separators take 124 bytes, so the list is not cut here.
    char names[256];
    BuildAttributeNames(names, sizeof(names));
    std::snprintf(buffer, size, "%s %s%s%s", GetTypeCaption(), GetOpDescriptor(GetOperator()), names[0] ? " " : "",
                  names);
    return 1;
}

int SCA_SearchRuleAttr::BuildAttributeNames(char* buffer, SCA_ULONG size) const
{
    if (!buffer || !size)
        return 0;
    buffer[0] = 0;
    int n = 0;
    const char* sep = "";
    for (const AttrName& a : kNames) {
        // n grows by the full length even when a name was cut, so it can reach size; the remaining
        // names are then skipped, which keeps buffer + n inside the buffer. Names follow the
        // table, not the bit order: mask 0x3 gives "Hidden, Read-Only".
        if (!(m_attributes & a.bit) || n < 0 || static_cast<SCA_ULONG>(n) >= size)
            continue;
        n += std::snprintf(buffer + n, size - static_cast<SCA_ULONG>(n), "%s%s", sep, a.name);
        sep = ", ";
    }
    return 1;
}

int SCA_SearchRuleAttr::ExchangeValues(SCA_SearchRuleIo& io)
{
    return io.Ulong("Attributes", m_attributes);
}
