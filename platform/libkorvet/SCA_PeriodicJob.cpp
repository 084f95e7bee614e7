/*
 * Plans when a repeating job starts next and keeps the set of command ids it is to run. Reset
 * computes the next start from the unit, the count, the time of day and the weekday; CalcTimeLeft,
 * IsReady and the status text only read that result. A next start of 0 means not scheduled.
 * Changing the settings through the setters here does not move the start, so Reset has to follow.
 */
#include "SCA_PeriodicJob.h"

#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

#include <cstdio>
#include <ctime>

namespace {

// Parses "HH:MM" (24-hour form).
bool ParseTimeOfDay(const char* text, int* hour, int* minute)
{
    // The length test comes first, so the fixed positions read below lie inside the text.
    if (!text || std::strlen(text) != 5 || text[2] != ':')
        return false;
    for (int i : {0, 1, 3, 4})
        if (text[i] < '0' || text[i] > '9')
            return false;
    *hour = (text[0] - '0') * 10 + (text[1] - '0');
    *minute = (text[3] - '0') * 10 + (text[4] - '0');
    // The outputs are already written when the range test fails: "25:00" gives false with hour at
    // 25, so callers must heed the result.
    return *hour < 24 && *minute < 60;
}

// Local time at hour:minute on the day of tmv plus addDays.
std::time_t LocalAt(struct tm tmv, int addDays, int hour, int minute)
{
    // The day may run past the end of the month, since mktime normalizes it: January 30 plus 3
    // days becomes February 2.
    tmv.tm_mday += addDays;
    tmv.tm_hour = hour;
    tmv.tm_min = minute;
    tmv.tm_sec = 0;
    // A negative value lets mktime work out whether daylight saving time applies on the target
    // day, which may differ from today.
    tmv.tm_isdst = -1;
    return std::mktime(&tmv);
}

} // namespace

SCA_PeriodicJob::SCA_PeriodicJob(const char* name)
{
    SetJobName(name);
    m_status = 1;
}

void SCA_PeriodicJob::SetJobName(const char* text)
{
    sca_set_record_text(m_jobName, text);
}

void SCA_PeriodicJob::SetTimeOfDay(const char* text)
{
    sca_set_record_text(m_timeOfDay, text);
}

int SCA_PeriodicJob::AddCommand(SCA_ULONG cmdId)
{
    // The command id doubles as the list item id, which makes the lookup direct and keeps a
    // repeated add from storing a duplicate.
    SCA_ListItem<SCA_ULONG>* it = m_commands.GetListItem(cmdId);
    if (it && it->element == cmdId)
        return 1;
    m_commands.AddItemToTail(cmdId, static_cast<const char*>(nullptr), cmdId);
    return 1;
}

int SCA_PeriodicJob::IsCommandScheduled(SCA_ULONG cmdId) const
{
    SCA_ListItem<SCA_ULONG>* it = m_commands.GetListItem(cmdId);
    return it && it->element == cmdId ? 1 : 0;
}

int SCA_PeriodicJob::DeleteCommand(SCA_ULONG cmdId)
{
    m_commands.DeleteItem(cmdId);
    return 1;
}

int SCA_PeriodicJob::DeleteAllCommands()
{
    m_commands.Clear();
    return 1;
}

// Sets the next start and returns 1, or sets it to 0 and returns 0 when the unit, count, time of
// day or weekday is unusable.
int SCA_PeriodicJob::Reset()
{
    std::time_t now = std::time(nullptr);
    SCA_INT64 period = 0;
    switch (m_timeUnits) {
    case SCA_JOB_UNITS_MINUTES:
        period = 60;
        break;
    case SCA_JOB_UNITS_HOURS:
        period = 3600;
        break;
    case SCA_JOB_UNITS_DAYS:
        period = 86400;
        break;
    case SCA_JOB_UNITS_WEEKS:
        period = 7 * 86400;
        break;
    default:
        m_nextStart = 0;
        return 0;
    }
    // A zero count would make the period 0, and the catch-up loop below would never end.
    if (m_timeValue == 0) {
        m_nextStart = 0;
        return 0;
    }
    period *= m_timeValue;

    // A job that was due keeps its rhythm: one period after the due start.
    if (m_nextStart != 0 && m_nextStart <= now) {
        SCA_INT64 next = m_nextStart;
        // Missed starts are skipped, not queued: due at 1000 with a period of 60 and now at 1130,
        // the start steps through 1060 and 1120 to 1180.
        while (next <= now)
            next += period;
        m_nextStart = next;
        return 1;
    }
    if (m_timeUnits == SCA_JOB_UNITS_MINUTES || m_timeUnits == SCA_JOB_UNITS_HOURS) {
        m_nextStart = now + period;
        return 1;
    }
    int hour = 0;
    int minute = 0;
    if (!ParseTimeOfDay(m_timeOfDay, &hour, &minute)) {
        m_nextStart = 0;
        return 0;
    }
    struct tm tmv;
    localtime_r(&now, &tmv);
    int addDays = 0;
    if (m_timeUnits == SCA_JOB_UNITS_WEEKS) {
        if (m_dayOfWeek < 1 || m_dayOfWeek > 7) {
            m_nextStart = 0;
            return 0;
        }
        // Weekday 1 is Sunday, while tm_wday counts Sunday as 0. For Monday (2) on a Friday (5)
        // this gives (2 - 1 - 5 + 7) % 7 = 3 days; adding 7 keeps the dividend from going
        // negative.
        addDays = (static_cast<int>(m_dayOfWeek) - 1 - tmv.tm_wday + 7) % 7;
    }
    std::time_t next = LocalAt(tmv, addDays, hour, minute);
    // Today's time may have passed already, so the start moves on by one day or one week, whatever
    // the count is.
    if (next <= now)
        next = LocalAt(tmv, addDays + (m_timeUnits == SCA_JOB_UNITS_WEEKS ? 7 : 1), hour, minute);
    m_nextStart = next;
    return 1;
}

int SCA_PeriodicJob::CalcTimeLeft(SCA_UINT64* secondsLeft) const
{
    // A 0 result means there is no time to report; an overdue job instead succeeds with 0 seconds
    // left.
    if (!secondsLeft || !m_enabled || m_nextStart == 0)
        return 0;
    SCA_INT64 now = std::time(nullptr);
    *secondsLeft = m_nextStart > now ? static_cast<SCA_UINT64>(m_nextStart - now) : 0;
    return 1;
}

int SCA_PeriodicJob::IsReady() const
{
    SCA_UINT64 left = 0;
    return CalcTimeLeft(&left) && left == 0 ? 1 : 0;
}

int SCA_PeriodicJob::BuildStatusString(char* buffer, SCA_ULONG size) const
{
    if (!buffer || size == 0)
        return 0;
    // The order sets the precedence: a disabled job shows "Disabled" even while its running flag
    // is set.
    if (!m_enabled) {
        std::snprintf(buffer, size, "Disabled");
    } else if (m_running) {
        std::snprintf(buffer, size, "Running");
    } else if (m_nextStart != 0) {
        std::time_t t = static_cast<std::time_t>(m_nextStart);
        struct tm tmv;
        localtime_r(&t, &tmv);
        char when[32];
        std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M", &tmv);
        std::snprintf(buffer, size, "Next Start: %s", when);
    } else {
        std::snprintf(buffer, size, "Not Scheduled");
    }
    return 1;
}

int SCA_PeriodicJob::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!spp_write_fields(this, obj, secretForm))
        return 0;
    SCA_ConfigObj* cmds = obj->AddConfigObj("Commands");
    if (!cmds)
        return 0;
    for (auto* it = m_commands.GetHead(); it; it = it->next)
        if (!cmds->AddField("CommandId", it->element))
            return 0;
    return 1;
}

int SCA_PeriodicJob::Deserialize(SCA_ConfigObj* obj)
{
    if (!spp_read_fields(this, obj, "SCA_PeriodicJob::Deserialize"))
        return 0;
    SCA_ConfigObj* cmds = nullptr;
    // Without a "Commands" object the present commands stay; with one they are replaced, and a
    // malformed entry ends the load with 0.
    if (obj->GetField("Commands", &cmds)) {
        m_commands.Clear();
        for (SCA_Field* f = cmds->GetHead(); f; f = f->GetNext()) {
            SCA_ULONG id = 0;
            if (f->IsConfigObj() || !spp_parse_item_id(f->GetValue(), &id))
                return 0;
            AddCommand(id);
        }
    }
    return 1;
}

int SCA_PeriodicJob::SetContent(SCA_PeriodicJob* other)
{
    if (!spp_copy_record(this, other))
        return 0;
    // Assigned directly, so the copy is due at the same moment as the source.
    m_nextStart = other->m_nextStart;
    return 1;
}
