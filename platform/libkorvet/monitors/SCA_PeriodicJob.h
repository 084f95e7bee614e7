// A periodic job: a schedule that starts saved search commands.
//
// Time units: 1 minutes, 2 hours, 3 days, 4 weeks; TimeValue units lie
// between two starts. Days and weeks start at TimeOfDay ("HH:MM", local
// time), weeks on DayOfWeek (1 Sunday ... 7 Saturday).
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"
#include "SCA_Types.h"

#include <string>

class SCA_ConfigObj;

constexpr SCA_ULONG SCA_JOB_UNITS_MINUTES = 1;
constexpr SCA_ULONG SCA_JOB_UNITS_HOURS = 2;
constexpr SCA_ULONG SCA_JOB_UNITS_DAYS = 3;
constexpr SCA_ULONG SCA_JOB_UNITS_WEEKS = 4;

class SCA_PeriodicJob : public SCA_Object {
public:
    explicit SCA_PeriodicJob(const char* name = "");
    ~SCA_PeriodicJob() override = default;

    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int v) { m_enabled = v; }
    int IsRunning() const { return m_running; }
    void SetRunning(int v) { m_running = v; }
    int GetStartNow() const { return m_startNow; }
    void SetStartNow(int v) { m_startNow = v; }
    SCA_ULONG GetJobId() const { return m_jobId; }
    void SetJobId(SCA_ULONG v) { m_jobId = v; }
    const char* GetJobName() const { return m_jobName; }
    void SetJobName(const char* text);
    SCA_ULONG GetTimeUnits() const { return m_timeUnits; }
    void SetTimeUnits(SCA_ULONG v) { m_timeUnits = v; }
    SCA_ULONG GetTimeValue() const { return m_timeValue; }
    void SetTimeValue(SCA_ULONG v) { m_timeValue = v; }
    SCA_ULONG GetDayOfWeek() const { return m_dayOfWeek; }
    void SetDayOfWeek(SCA_ULONG v) { m_dayOfWeek = v; }
    const char* GetTimeOfDay() const { return m_timeOfDay; }
    void SetTimeOfDay(const char* text);
    SCA_ULONG GetStartMode() const { return m_startMode; }
    void SetStartMode(SCA_ULONG v) { m_startMode = v; }

    // Command ids; each item's id and element are the command id.
    SCA_List<SCA_ULONG>* GetScheduledCommands() { return &m_commands; }
    int AddCommand(SCA_ULONG cmdId);
    int IsCommandScheduled(SCA_ULONG cmdId) const;
    int DeleteCommand(SCA_ULONG cmdId);
    int DeleteAllCommands();

    // 1 when the schedule can be worked out; else 0 with the reason in
    // *reason (when given): units other than 1 to 4, a period of 0, for days
    // and weeks a time of day that is not "HH:MM" from 00:00 to 23:59, for
    // weeks a day outside 1 to 7.
    int CheckSchedule(std::string* reason) const;
    // Works out the next start from now (or, for a job that was due, one
    // period after the start it was due at). 0 when the schedule is not
    // valid (no units, value 0, a bad time of day or week day).
    int Reset();
    // The same, with now given as seconds since 1970.
    int Reset(SCA_INT64 now);
    // Seconds until the next start, 0 when due. 0 (failure) for a job that
    // is disabled or has no next start.
    int CalcTimeLeft(SCA_UINT64* secondsLeft) const;
    // 1 when the job is due now.
    int IsReady() const;
    // Next start as seconds since 1970 (0: none).
    SCA_INT64 GetNextStart() const { return m_nextStart; }
    void SetNextStart(SCA_INT64 v) { m_nextStart = v; }
    // The job's state for lists: "Disabled", "Running", "Next Start: ..." or
    // "Not Scheduled".
    int BuildStatusString(char* buffer, SCA_ULONG size) const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_PeriodicJob* other);

    template <class B>
    void Bind(B& b)
    {
        b.Int("Enabled", m_enabled);
        b.Int("Running", m_running);
        b.Int("StartNow", m_startNow);
        b.U32("JobId", m_jobId);
        b.Text("JobName", m_jobName);
        b.U32("TimeUnits", m_timeUnits);
        b.U32("TimeValue", m_timeValue);
        b.U32("DayOfWeek", m_dayOfWeek);
        b.Text("TimeOfDay", m_timeOfDay);
        b.U32("StartMode", m_startMode);
    }

private:
    int m_enabled = 0;
    int m_running = 0;
    int m_startNow = 0;
    SCA_ULONG m_jobId = SCA_NONE;
    char m_jobName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_timeUnits = SCA_JOB_UNITS_HOURS;
    SCA_ULONG m_timeValue = 24;
    SCA_ULONG m_dayOfWeek = 1;
    char m_timeOfDay[SCA_NAME_SIZE] = "00:00";
    SCA_ULONG m_startMode = 0;
    SCA_List<SCA_ULONG> m_commands;
    SCA_INT64 m_nextStart = 0;
};
