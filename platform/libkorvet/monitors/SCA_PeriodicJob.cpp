#include "SCA_PeriodicJob.h"

#include "SCA_Escape.h"
#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// Parses "HH:MM" (24-hour form).
bool ParseTimeOfDay(const char* text, int* hour, int* minute)
{
    if (!text || std::strlen(text) != 5 || text[2] != ':')
        return false;
    for (int i : {0, 1, 3, 4})
        if (text[i] < '0' || text[i] > '9')
            return false;
    *hour = (text[0] - '0') * 10 + (text[1] - '0');
    *minute = (text[3] - '0') * 10 + (text[4] - '0');
    return *hour < 24 && *minute < 60;
}

// The UTC offset in force at instant t, in seconds.
SCA_INT64 OffsetAt(SCA_INT64 t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    struct tm tmv;
    localtime_r(&tt, &tmv);
    return tmv.tm_gmtoff;
}

// The wall-clock reading at instant t, counted as if it were UTC.
SCA_INT64 WallAt(SCA_INT64 t)
{
    return t + OffsetAt(t);
}

// The instant the local clock reads the wall time (counted as if UTC).
// A reading the clock shows twice (the hour repeated when clocks go back)
// gives its first instant, so a start there runs once; a reading the clock
// skips (clocks going forward) gives the first instant after the gap.
SCA_INT64 InstantOfWall(SCA_INT64 wall)
{
    bool found = false;
    SCA_INT64 best = 0;
    // Every offset that can give the reading is in force within a day of it.
    for (SCA_INT64 probe : {wall - 86400, wall, wall + 86400}) {
        SCA_INT64 t = wall - OffsetAt(probe);
        if (WallAt(t) == wall && (!found || t < best)) {
            best = t;
            found = true;
        }
    }
    if (found)
        return best;
    // Offsets lie within a day of UTC, so the clock reads less than the
    // wall time at lo and more at hi; the first instant at or past it is
    // where the clock jumped over the gap.
    SCA_INT64 lo = wall - 86400;
    SCA_INT64 hi = wall + 86400;
    while (hi - lo > 1) {
        SCA_INT64 mid = lo + (hi - lo) / 2;
        if (WallAt(mid) >= wall)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The wall time hour:minute on the local calendar day of instant t plus
// addDays, counted as if UTC. Calendar arithmetic, so a day that is 23 or
// 25 hours long still moves the start by one day.
SCA_INT64 WallOnDay(SCA_INT64 t, int addDays, int hour, int minute)
{
    std::time_t tt = static_cast<std::time_t>(t);
    struct tm tmv;
    localtime_r(&tt, &tmv);
    tmv.tm_mday += addDays;
    tmv.tm_hour = hour;
    tmv.tm_min = minute;
    tmv.tm_sec = 0;
    tmv.tm_isdst = 0;
    return timegm(&tmv);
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

int SCA_PeriodicJob::CheckSchedule(std::string* reason) const
{
    char text[SCA_NAME_SIZE + 96];
    text[0] = 0;
    int hour = 0, minute = 0;
    if (m_timeUnits < SCA_JOB_UNITS_MINUTES || m_timeUnits > SCA_JOB_UNITS_WEEKS)
        std::snprintf(text, sizeof(text), "invalid time units - " SCA_FMT_UL, m_timeUnits);
    else if (m_timeValue == 0)
        std::snprintf(text, sizeof(text), "the time between two starts is 0");
    else if ((m_timeUnits == SCA_JOB_UNITS_DAYS || m_timeUnits == SCA_JOB_UNITS_WEEKS) &&
             !ParseTimeOfDay(m_timeOfDay, &hour, &minute))
        std::snprintf(text, sizeof(text), "invalid time of day - %s (HH:MM from 00:00 to 23:59)",
                      SCA_ShownText(m_timeOfDay).c_str());
    else if (m_timeUnits == SCA_JOB_UNITS_WEEKS && (m_dayOfWeek < 1 || m_dayOfWeek > 7))
        std::snprintf(text, sizeof(text), "invalid day of the week - " SCA_FMT_UL " (1 Sunday to 7 Saturday)",
                      m_dayOfWeek);
    else
        return 1;
    if (reason)
        *reason = text;
    return 0;
}

int SCA_PeriodicJob::Reset()
{
    return Reset(std::time(nullptr));
}

int SCA_PeriodicJob::Reset(SCA_INT64 now)
{
    SCA_INT64 period = 0;
    switch (m_timeUnits) {
    case SCA_JOB_UNITS_MINUTES: period = 60; break;
    case SCA_JOB_UNITS_HOURS: period = 3600; break;
    case SCA_JOB_UNITS_DAYS:
    case SCA_JOB_UNITS_WEEKS: break;
    default: m_nextStart = 0; return 0;
    }
    if (m_timeValue == 0) {
        m_nextStart = 0;
        return 0;
    }
    bool due = m_nextStart != 0 && m_nextStart <= now;

    // Minutes and hours are lengths of time: a clock change does not move them.
    if (period != 0) {
        period *= m_timeValue;
        if (!due) {
            m_nextStart = now + period;
            return 1;
        }
        // A job that was due keeps its rhythm: one period after the due start.
        SCA_INT64 next = m_nextStart + ((now - m_nextStart) / period + 1) * period;
        m_nextStart = next;
        return 1;
    }

    // Days and weeks keep their wall-clock time across a clock change.
    int hour = 0;
    int minute = 0;
    if (!ParseTimeOfDay(m_timeOfDay, &hour, &minute)) {
        m_nextStart = 0;
        return 0;
    }
    if (m_timeUnits == SCA_JOB_UNITS_WEEKS && (m_dayOfWeek < 1 || m_dayOfWeek > 7)) {
        m_nextStart = 0;
        return 0;
    }
    int stepDays = static_cast<int>(m_timeValue) * (m_timeUnits == SCA_JOB_UNITS_WEEKS ? 7 : 1);
    SCA_INT64 from = now;
    int addDays = 0;
    if (due) {
        // One period after the day the job was due, then on until it lies ahead.
        from = m_nextStart;
        addDays = stepDays;
        SCA_INT64 behind = (WallAt(now) - WallAt(m_nextStart)) / 86400;
        if (behind > stepDays)
            addDays = static_cast<int>(behind / stepDays) * stepDays;
    } else {
        stepDays = m_timeUnits == SCA_JOB_UNITS_WEEKS ? 7 : 1;
        if (m_timeUnits == SCA_JOB_UNITS_WEEKS) {
            std::time_t tt = static_cast<std::time_t>(now);
            struct tm tmv;
            localtime_r(&tt, &tmv);
            addDays = (static_cast<int>(m_dayOfWeek) - 1 - tmv.tm_wday + 7) % 7;
        }
    }
    SCA_INT64 next = InstantOfWall(WallOnDay(from, addDays, hour, minute));
    while (next <= now) {
        addDays += stepDays;
        next = InstantOfWall(WallOnDay(from, addDays, hour, minute));
    }
    m_nextStart = next;
    return 1;
}

int SCA_PeriodicJob::CalcTimeLeft(SCA_UINT64* secondsLeft) const
{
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
    for (auto& item : m_commands)
        if (!cmds->AddField("CommandId", item.element))
            return 0;
    // The next start is the server's run-time state: the lists a client
    // shows carry it; the saved configuration does not, so that a restart
    // works it out again from the schedule.
    if (secretForm != SPP_SECRET_SEALED && m_nextStart > 0 &&
        !obj->AddField("NextStart", static_cast<SCA_UINT64>(m_nextStart)))
        return 0;
    return 1;
}

int SCA_PeriodicJob::Deserialize(SCA_ConfigObj* obj)
{
    if (!spp_read_fields(this, obj, "SCA_PeriodicJob::Deserialize"))
        return 0;
    SCA_UINT64 nextStart = 0;
    if (obj->GetField("NextStart", &nextStart))
        m_nextStart = nextStart <= static_cast<SCA_UINT64>(INT64_MAX) ? static_cast<SCA_INT64>(nextStart) : 0;
    SCA_ConfigObj* cmds = nullptr;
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
    m_nextStart = other->m_nextStart;
    return 1;
}
