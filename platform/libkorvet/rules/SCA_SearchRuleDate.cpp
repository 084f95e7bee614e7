/*
 * Matches files by the calendar period in which one of their times falls. Init reduces the
 * operator and the date texts to a half-open window, m_from up to but not including m_to, plus
 * m_negate for the excluding operators; Evaluate only passes that window on with the task.
 * m_usable records whether Init could build something to test, and without it the rule matches
 * nothing. The setters and loading call Invalidate, since the window depends on the texts.
 */
#include "SCA_SearchRuleDate.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>

namespace {
// The largest SCA_UINT64, used as the upper limit of windows that are open towards the future.
constexpr SCA_UINT64 kMaxTime = ~static_cast<SCA_UINT64>(0);
}

SCA_SearchRuleDate::SCA_SearchRuleDate(SCA_ULONG type) : SCA_SearchRule(type)
{
    m_date1[0] = 0;
    m_date2[0] = 0;
}

void SCA_SearchRuleDate::SetDate1(const char* text)
{
    sca_set_record_text(m_date1, sizeof(m_date1), text);
    Invalidate();
}

void SCA_SearchRuleDate::SetDate2(const char* text)
{
    sca_set_record_text(m_date2, sizeof(m_date2), text);
    Invalidate();
}

// The end is the start of the next year, month or day, so neighbouring periods meet without a gap.
// "2024/02/00" runs from 1 February to 1 March 2024. The month is tested first, so with month 00
// the day plays no part.
int SCA_SearchRuleDate::GetDatePeriod(const char* text, SCA_UINT64* start, SCA_UINT64* end)
{
    int y, m, d;
    if (!sca_rule::ParseDate(text, &y, &m, &d))
        return 0;
    if (m == 0) {
        *start = sca_rule::LocalDayStart(y, 1, 1);
        *end = sca_rule::LocalDayStart(y + 1, 1, 1);
    } else if (d == 0) {
        *start = sca_rule::LocalDayStart(y, m, 1);
        *end = sca_rule::LocalDayStart(y, m + 1, 1);
    } else {
        *start = sca_rule::LocalDayStart(y, m, d);
        *end = sca_rule::LocalDayStart(y, m, d + 1);
    }
    return 1;
}

int SCA_SearchRuleDate::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    // Cleared first, so that a failed preparation leaves no earlier window in use.
    m_usable = 0;
    m_negate = 0;
    SCA_ULONG op = GetOperator();
    SCA_UINT64 s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    // The calendar operators take no date text, so they are tried before any text is parsed.
    if (sca_rule::CalendarPeriod(op, &m_from, &m_to)) {
        m_usable = 1;
    } else if (op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY) {
        m_usable = 1;
    } else if (op <= SCA_RULE_OP_NE && GetDatePeriod(m_date1, &s1, &e1)) {
        m_usable = 1;
        switch (op) {
        case SCA_RULE_OP_EQ:
            m_from = s1;
            m_to = e1;
            break;
        case SCA_RULE_OP_NE:
            m_from = s1;
            m_to = e1;
            m_negate = 1;
            break;
        // With 2024/05/10, Less Than ends where 10 May starts and Less or Equal where 11 May
        // starts; Greater Than begins on 11 May and Greater or Equal on 10 May.
        case SCA_RULE_OP_LT:
            m_from = 0;
            m_to = s1;
            break;
        case SCA_RULE_OP_LE:
            m_from = 0;
            m_to = e1;
            break;
        case SCA_RULE_OP_GT:
            m_from = e1;
            m_to = kMaxTime;
            break;
        case SCA_RULE_OP_GE:
            m_from = s1;
            m_to = kMaxTime;
            break;
        case SCA_RULE_OP_IN:
        case SCA_RULE_OP_NI:
            if (!GetDatePeriod(m_date2, &s2, &e2)) {
                m_usable = 0;
                break;
            }
            // The outer limits of both periods are taken, so the dates may come in either order:
            // 2024/03/00 with 2024/01/15 gives 15 January up to 1 April.
            m_from = s1 < s2 ? s1 : s2;
            m_to = e1 > e2 ? e1 : e2;
            m_negate = op == SCA_RULE_OP_NI;
            break;
        }
    }
    return SCA_SearchRule::Init(config, user, params);
}

int SCA_SearchRuleDate::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task || !EnsurePrepared() || !m_usable)
        return 0;
    // The operator goes along with the window because Empty and Not Empty set none.
    return sca_rule::MatchTimeWindow(GetRuleType(), GetOperator(), task, m_from, m_to, m_negate);
}

int SCA_SearchRuleDate::IsOperatorAllowed(SCA_ULONG op) const
{
    // The text operators from SCA_RULE_OP_BW to SCA_RULE_OP_NS are cut out of the accepted range,
    // as dates have no use for them.
    return (op <= SCA_RULE_OP_FUTURE || op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY) &&
           !(op >= SCA_RULE_OP_BW && op <= SCA_RULE_OP_NS);
}

int SCA_SearchRuleDate::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    SCA_UINT64 s, e;
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    // Only success matters here; the period itself is discarded and Init works it out again.
    if (op <= SCA_RULE_OP_NE && !GetDatePeriod(m_date1, &s, &e)) {
        if (message && size)
            std::snprintf(message, size, "Invalid date - %s (expected YYYY/MM/DD).", m_date1);
        return 0;
    }
    if ((op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI) && !GetDatePeriod(m_date2, &s, &e)) {
        if (message && size)
            std::snprintf(message, size, "Invalid date - %s (expected YYYY/MM/DD).", m_date2);
        return 0;
    }
    return 1;
}

int SCA_SearchRuleDate::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    if (op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI)
        std::snprintf(buffer, size, "%s %s %s - %s", GetTypeCaption(), GetOpDescriptor(op), m_date1, m_date2);
    else if (op <= SCA_RULE_OP_NE)
        std::snprintf(buffer, size, "%s %s %s", GetTypeCaption(), GetOpDescriptor(op), m_date1);
    else
        std::snprintf(buffer, size, "%s %s", GetTypeCaption(), GetOpDescriptor(op));
    return 1;
}

int SCA_SearchRuleDate::ExchangeValues(SCA_SearchRuleIo& io)
{
    if (io.IsLoading())
        Invalidate();
    return io.Text("Date1", m_date1, sizeof(m_date1)) && io.Text("Date2", m_date2, sizeof(m_date2));
}
