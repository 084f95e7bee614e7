/*
 * Matches files by age, using a window of file times worked out beforehand. Init turns the
 * operator, the two values and the unit into the half-open window from m_from to m_to, with
 * m_negate for the operators that want the times outside it. Evaluate only compares a file's time
 * with that window. The window is relative to the day on which Init ran, and the setters and
 * loading call Invalidate because it depends on their values.
 */
#include "SCA_SearchRuleTime.h"

#include "SCA_FileTask.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>

namespace {

// Indexed by the unit code, so the order has to agree with GetUnitDays.
const char* const kUnitNames[] = {"Days", "Weeks", "Months", "Years"};
// Serves as the open upper end of a window, so that times in the future count as younger than any
// age.
constexpr SCA_UINT64 kMaxTime = ~static_cast<SCA_UINT64>(0);
// Ages beyond this many days all lie before 1601.
constexpr SCA_UINT64 kMaxDays = 170000;

} // namespace

SCA_ULONG SCA_SearchRuleTime::GetUnitDays(SCA_ULONG units)
{
    switch (units) {
    case 0: return 1;
    case 1: return 7;
    case 2: return 30;
    case 3: return 365;
    default: return 0;
    }
}

int SCA_SearchRuleTime::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    m_usable = 0;
    m_negate = 0;
    SCA_ULONG op = GetOperator();
    if (sca_rule::CalendarPeriod(op, &m_from, &m_to)) {
        m_usable = 1;
    } else if (op <= SCA_RULE_OP_NE && GetUnitDays(m_units)) {
        int y, mo, d;
        sca_rule::LocalToday(&y, &mo, &d, nullptr);
        SCA_UINT64 unit = GetUnitDays(m_units);
        // Multiplied in 64 bits: 20,000,000 years make 7,300,000,000 days, more than 32 bits hold.
        SCA_UINT64 a = static_cast<SCA_UINT64>(m_value1) * unit;
        SCA_UINT64 b = static_cast<SCA_UINT64>(m_value2) * unit;
        // Start of the local day that is k days before today (k may be -1).
        auto dayStart = [&](SCA_INT64 k) -> SCA_UINT64 {
            // Also keeps k small enough for the cast to int below. For Equal with 500 years,
            // 182,500 days, both bounds become 0 and the window is empty.
            if (k > static_cast<SCA_INT64>(kMaxDays))
                return 0;
            // Counts in calendar days rather than in steps of 24 hours, since a day with a clock
            // change is shorter or longer. The day number may fall outside the month: on the 3rd,
            // k = 5 asks for day -2.
            return sca_rule::LocalDayStart(y, mo, d - static_cast<int>(k));
        };
        SCA_INT64 sa = static_cast<SCA_INT64>(a), sb = static_cast<SCA_INT64>(b);
        switch (op) {
        case SCA_RULE_OP_EQ:
            // An age of 1 day runs from the start of yesterday to the start of today.
            m_from = dayStart(sa);
            m_to = dayStart(sa - 1);
            break;
        case SCA_RULE_OP_NE:
            m_from = dayStart(sa);
            m_to = dayStart(sa - 1);
            m_negate = 1;
            break;
        case SCA_RULE_OP_LT:
            // Less than 7 days starts at day 6 back and so takes ages 0 to 6; LE starts at day 7
            // and includes it.
            m_from = dayStart(sa - 1);
            m_to = kMaxTime;
            break;
        case SCA_RULE_OP_LE:
            m_from = dayStart(sa);
            m_to = kMaxTime;
            break;
        case SCA_RULE_OP_GT:
            m_from = 0;
            // More than 7 days ends where day 7 begins, so age 8 is the first to match; GE ends
            // one day later and takes age 7 too.
            m_to = dayStart(sa);
            break;
        case SCA_RULE_OP_GE:
            m_from = 0;
            m_to = dayStart(sa - 1);
            break;
        case SCA_RULE_OP_IN:
        case SCA_RULE_OP_NI: {
            // The values may come in either order: 5 and 2 give the ages 2 to 5, both included.
            SCA_INT64 lo = sa < sb ? sa : sb, hi = sa < sb ? sb : sa;
            m_from = dayStart(hi);
            m_to = dayStart(lo - 1);
            m_negate = op == SCA_RULE_OP_NI;
            break;
        }
        }
        m_usable = 1;
    } else if (op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY) {
        m_usable = 1;
    }
    return SCA_SearchRule::Init(config, user, params);
}

int SCA_SearchRuleTime::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    // Init can succeed without a window, for instance with an unknown unit code; m_usable then
    // keeps the rule from matching.
    if (!task || !EnsurePrepared() || !m_usable)
        return 0;
    return sca_rule::MatchTimeWindow(GetRuleType(), GetOperator(), task, m_from, m_to, m_negate);
}

int SCA_SearchRuleTime::IsOperatorAllowed(SCA_ULONG op) const
{
    // Relies on the order of the operator codes: the text operators from BW to NS lie inside the
    // range and are cut out.
    return (op <= SCA_RULE_OP_FUTURE || op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY) &&
           !(op >= SCA_RULE_OP_BW && op <= SCA_RULE_OP_NS);
}

int SCA_SearchRuleTime::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    // Checked for every operator, even for calendar periods, which do not use the unit.
    if (!GetUnitDays(m_units)) {
        if (message && size)
            std::snprintf(message, size, "Invalid time units.");
        return 0;
    }
    return 1;
}

int SCA_SearchRuleTime::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    // A description can be asked for before IsValid has passed, so an unknown unit must not index
    // the table.
    const char* units = m_units <= 3 ? kUnitNames[m_units] : "?";
    if (op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI)
        std::snprintf(buffer, size, "%s %s " SCA_FMT_UL " - " SCA_FMT_UL " %s Ago", GetTypeCaption(),
                      GetOpDescriptor(op), m_value1, m_value2, units);
    else if (op <= SCA_RULE_OP_NE)
        std::snprintf(buffer, size, "%s %s " SCA_FMT_UL " %s Ago", GetTypeCaption(), GetOpDescriptor(op), m_value1,
                      units);
    else
        std::snprintf(buffer, size, "%s %s", GetTypeCaption(), GetOpDescriptor(op));
    return 1;
}

int SCA_SearchRuleTime::ExchangeValues(SCA_SearchRuleIo& io)
{
    if (io.IsLoading())
        Invalidate();
    // The unit code is stored under the name Value3.
    return io.Ulong("Value1", m_value1) && io.Ulong("Value2", m_value2) && io.Ulong("Value3", m_units);
}
