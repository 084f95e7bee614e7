// One report's row in the SQL report store: identity, type, when, where and
// what, and its totals.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"
#include "SCA_Time.h"

class SCA_ConfigObj;

class SCA_SqlReportInfo : public SCA_Object {
public:
    SCA_SqlReportInfo() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ReportId, m_reportId)
    SCA_RECORD_VALUE(SCA_ULONG, ReportType, m_reportType)
    SCA_RECORD_VALUE(SCA_ULONG, ReportStatus, m_reportStatus)
    const tagSCA_DATE* GetDate() const { return &m_date; }
    void SetDate(const tagSCA_DATE* date)
    {
        if (date)
            m_date = *date;
    }
    const tagSCA_TIME* GetTime() const { return &m_time; }
    void SetTime(const tagSCA_TIME* time)
    {
        if (time)
            m_time = *time;
    }
    SCA_RECORD_TEXT(HostName, m_hostName)
    const char* GetUserNameA() const { return m_userName; }
    void SetUserName(const char* text) { sca_set_record_text(m_userName, text); }
    SCA_RECORD_TEXT(ReportTitle, m_reportTitle)
    SCA_RECORD_TEXT(Label, m_label)
    SCA_RECORD_TEXT(InputSignature, m_inputSignature)
    SCA_RECORD_TEXT(InputDescription, m_inputDescription)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    // How the search that made the report ended, from its stored state; 0
    // when the state holds none (a report stored before it was kept).
    SCA_RECORD_VALUE(SCA_ULONG, ProcessStatus, m_processStatus)
    // The report's duplicate sets and scanned directories, from its stored
    // state; 0 when the state holds none.
    SCA_RECORD_VALUE(SCA_ULONG, DupSets, m_dupSets)
    SCA_RECORD_VALUE(SCA_ULONG, TotalDirs, m_totalDirs)

    // Display name of the report type.
    const char* GetTypeDescription() const { return GetTypeDescription(m_reportType); }
    static const char* GetTypeDescription(SCA_ULONG reportType);

    // Every field under its own name; the date and time as their parts
    // ("Year", "Month", "DayOfWeek", "Day", "Hour", "Minute", "Second",
    // "Milliseconds").
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("ReportId", m_reportId);
        b.U32("ReportType", m_reportType);
        b.U32("ReportStatus", m_reportStatus);
        b.U16("Year", m_date.Year);
        b.U16("Month", m_date.Month);
        b.U16("DayOfWeek", m_date.DayOfWeek);
        b.U16("Day", m_date.Day);
        b.U16("Hour", m_time.Hour);
        b.U16("Minute", m_time.Minute);
        b.U16("Second", m_time.Second);
        b.U16("Milliseconds", m_time.Milliseconds);
        b.Text("HostName", m_hostName);
        b.Text("UserName", m_userName);
        b.Text("ReportTitle", m_reportTitle);
        b.Text("Label", m_label);
        b.Text("InputSignature", m_inputSignature);
        b.Text("InputDescription", m_inputDescription);
        b.U32("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
    }

private:
    SCA_ULONG m_reportId = SCA_NONE;
    SCA_ULONG m_reportType = 0;
    SCA_ULONG m_reportStatus = 0;
    tagSCA_DATE m_date = {};
    tagSCA_TIME m_time = {};
    char m_hostName[SCA_NAME_SIZE] = {};
    char m_userName[SCA_NAME_SIZE] = {};
    char m_reportTitle[SCA_NAME_SIZE] = {};
    char m_label[SCA_NAME_SIZE] = {};
    char m_inputSignature[SCA_NAME_SIZE] = {};
    char m_inputDescription[SCA_NAME_SIZE] = {};
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_processStatus = 0;
    SCA_ULONG m_dupSets = 0;
    SCA_ULONG m_totalDirs = 0;
};
