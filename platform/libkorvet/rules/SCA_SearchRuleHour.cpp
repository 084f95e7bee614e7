/*
 * Matches files by the local time of day of one of their times, whatever the date. Init turns the
 * two time texts into seconds, with -1 for a text that does not parse, and Evaluate compares the
 * file's second of the day with them. As these numbers derive from the texts, the setters and
 * loading call Invalidate.
 */
#include "SCA_SearchRuleHour.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>

SCA_SearchRuleHour::SCA_SearchRuleHour(SCA_ULONG type) : SCA_SearchRule(type)
{
    m_time1[0] = 0;
    m_time2[0] = 0;
}

void SCA_SearchRuleHour::SetTime1(const char* text)
{
    sca_set_record_text(m_time1, sizeof(m_time1), text);
    Invalidate();
}

void SCA_SearchRuleHour::SetTime2(const char* text)
{
    sca_set_record_text(m_time2, sizeof(m_time2), text);
    Invalidate();
}

int SCA_SearchRuleHour::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    // The mark for a bad text is -1 because 0 is a real value, midnight.
    if (!sca_rule::ParseTimeOfDay(m_time1, &m_seconds1))
        m_seconds1 = -1;
    if (!sca_rule::ParseTimeOfDay(m_time2, &m_seconds2))
        m_seconds2 = -1;
    return SCA_SearchRule::Init(config, user, params);
}

int SCA_SearchRuleHour::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task || !EnsurePrepared())
        return 0;
    SCA_UINT64 t = sca_rule::TaskTime(GetRuleType(), task);
    SCA_ULONG op = GetOperator();
    // Empty and Not Empty are answered before the texts are looked at, as they need none.
    if (op == SCA_RULE_OP_EMPTY)
        return t == 0;
    if (op == SCA_RULE_OP_NOTEMPTY)
        return t != 0;
    // An unknown file time or a bad first text matches nothing, Not Equal included.
    if (t == 0 || m_seconds1 < 0)
        return 0;
    long second = sca_rule::LocalSecondOfDay(t);
    if (second < 0)
        return 0;
    // The second time counts only for the two range operators. The others get the first time in
    // its place, so that a -1 is never cast to a huge unsigned number.
    long other = m_seconds2;
    if (op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI) {
        if (other < 0)
            return 0;
    } else {
        other = m_seconds1;
    }
    // With 08:30:00 as the first time, the file's second is compared with 8 * 3600 + 30 * 60 =
    // 30600. Only a result above 0 is a match.
    return sca_rule::CompareNumber(op, static_cast<SCA_UINT64>(second), static_cast<SCA_UINT64>(m_seconds1),
                                   static_cast<SCA_UINT64>(other)) > 0
               ? 1
               : 0;
}

int SCA_SearchRuleHour::IsOperatorAllowed(SCA_ULONG op) const
{
    // The calendar operators that date rules accept are not allowed here.
    return op <= SCA_RULE_OP_NE || op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY;
}

int SCA_SearchRuleHour::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    // Receives the parsed value only to be dropped; the check reads the texts, so it works before
    // Init and leaves the prepared seconds alone.
    long s = 0;
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    if (op <= SCA_RULE_OP_NE && !sca_rule::ParseTimeOfDay(m_time1, &s)) {
        if (message && size)
            std::snprintf(message, size, "Invalid time - %s (expected HH:MM:SS).", m_time1);
        return 0;
    }
    // The second text is checked only for ranges; under other operators it may hold anything.
    if ((op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI) && !sca_rule::ParseTimeOfDay(m_time2, &s)) {
        if (message && size)
            std::snprintf(message, size, "Invalid time - %s (expected HH:MM:SS).", m_time2);
        return 0;
    }
    return 1;
}

int SCA_SearchRuleHour::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    if (op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI)
        std::snprintf(buffer, size, "%s %s %s - %s", GetTypeCaption(), GetOpDescriptor(op), m_time1, m_time2);
    else
        std::snprintf(buffer, size, "%s %s %s", GetTypeCaption(), GetOpDescriptor(op), m_time1);
    return 1;
}

int SCA_SearchRuleHour::ExchangeValues(SCA_SearchRuleIo& io)
{
    // When saving, the texts do not change and the prepared seconds stay good.
    if (io.IsLoading())
        Invalidate();
    return io.Text("Time1", m_time1, sizeof(m_time1)) && io.Text("Time2", m_time2, sizeof(m_time2));
}
