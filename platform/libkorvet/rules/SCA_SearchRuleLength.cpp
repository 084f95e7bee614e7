/*
 * Matches a file by how many characters its path and name have. Evaluate counts them and leaves
 * the comparison with the two limits to CompareNumber. The limits come from the setters or from
 * ExchangeValues, and IsValid checks only that the operator suits the rule.
 */
#include "SCA_SearchRuleLength.h"

#include "SCA_FileTask.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>
#include <cstring>

namespace {

// Characters of a UTF-8 text: every byte that does not continue one.
SCA_UINT64 CountChars(const char* s)
{
    SCA_UINT64 n = 0;
    for (; *s; ++s)
        if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

int SCA_SearchRuleLength::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task)
        return 0;
    SCA_UINT64 len = 0;
    if (*task->GetFullName()) {
        len = CountChars(task->GetFullName());
    } else {
        // Without a full name, the length is that of the two parts joined: "/data" and "a.txt"
        // give 5 + 5 + 1 = 11, the 1 being the separator the directory text lacks.
        len = CountChars(task->GetDirName()) + CountChars(task->GetFileName());
        std::size_t dl = std::strlen(task->GetDirName());
        if (dl && task->GetDirName()[dl - 1] != '/')
            ++len;
    }
    // CompareNumber gives -1 for an operator it does not know, which must not count as a match.
    return sca_rule::CompareNumber(GetOperator(), len, m_value1, m_value2) > 0 ? 1 : 0;
}

int SCA_SearchRuleLength::IsOperatorAllowed(SCA_ULONG op) const
{
    // Relies on the numeric order of the operator constants.
    return op <= SCA_RULE_OP_NE;
}

int SCA_SearchRuleLength::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    if (!IsOperatorAllowed(GetOperator())) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(GetOperator()),
                          GetTypeCaption());
        return 0;
    }
    return 1;
}

int SCA_SearchRuleLength::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    if (op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI)
        std::snprintf(buffer, size, "%s %s " SCA_FMT_UL " - " SCA_FMT_UL, GetTypeCaption(), GetOpDescriptor(op),
                      m_value1, m_value2);
    else
        std::snprintf(buffer, size, "%s %s " SCA_FMT_UL, GetTypeCaption(), GetOpDescriptor(op), m_value1);
    return 1;
}

int SCA_SearchRuleLength::ExchangeValues(SCA_SearchRuleIo& io)
{
    return io.Ulong("Value1", m_value1) && io.Ulong("Value2", m_value2);
}
