#include "SCA_SearchRuleSize.h"

#include "SCA_FileTask.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>

namespace {

const char* const kUnitNames[] = {"Bytes", "KB", "MB", "GB", "TB"};

SCA_UINT64 Scale(SCA_UINT64 v, SCA_UINT64 unit)
{
    if (unit && v > ~static_cast<SCA_UINT64>(0) / unit)
        return ~static_cast<SCA_UINT64>(0);
    return v * unit;
}

} // namespace

SCA_UINT64 SCA_SearchRuleSize::GetUnitBytes(SCA_ULONG units)
{
    return units <= 4 ? static_cast<SCA_UINT64>(1) << (10 * units) : 0;
}

int SCA_SearchRuleSize::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task)
        return 0;
    SCA_UINT64 size = task->GetSize();
    SCA_ULONG op = GetOperator();
    if (op == SCA_RULE_OP_EMPTY)
        return size == 0;
    if (op == SCA_RULE_OP_NOTEMPTY)
        return size != 0;
    SCA_UINT64 unit = GetUnitBytes(m_units);
    if (!unit)
        return 0;
    int r = sca_rule::CompareNumber(op, size, Scale(m_low, unit), Scale(m_high, unit));
    return r > 0 ? 1 : 0;
}

int SCA_SearchRuleSize::IsOperatorAllowed(SCA_ULONG op) const
{
    return op <= SCA_RULE_OP_NE || op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY;
}

int SCA_SearchRuleSize::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    if (!GetUnitBytes(m_units)) {
        if (message && size)
            std::snprintf(message, size, "Invalid file size units.");
        return 0;
    }
    return 1;
}

int SCA_SearchRuleSize::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    const char* units = m_units <= 4 ? kUnitNames[m_units] : "?";
    if (op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI)
        std::snprintf(buffer, size, "%s %s " SCA_FMT_U64 " - " SCA_FMT_U64 " %s", GetTypeCaption(), GetOpDescriptor(op),
                      m_low, m_high, units);
    else if (op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY)
        std::snprintf(buffer, size, "%s Is %s", GetTypeCaption(), GetOpDescriptor(op));
    else
        std::snprintf(buffer, size, "%s %s " SCA_FMT_U64 " %s", GetTypeCaption(), GetOpDescriptor(op), m_low, units);
    return 1;
}

int SCA_SearchRuleSize::ExchangeValues(SCA_SearchRuleIo& io)
{
    return io.Ulong("Units", m_units) && io.Uint64("LowBound", m_low) && io.Uint64("HighBound", m_high);
}
