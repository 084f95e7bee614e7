// Description of one file-search result: identity, times, where and by whom
// it was made, what was searched and what was found.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_ConfigObj;

class SCA_SearchReportInfo : public SCA_Object {
public:
    SCA_SearchReportInfo() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ReportId, m_reportId)
    SCA_RECORD_VALUE(SCA_ULONG, CommandId, m_commandId)
    SCA_RECORD_VALUE(SCA_ULONG, ReportStatus, m_reportStatus)
    // The absolute time; computed once (CalcAbsTime) while it is 0.
    SCA_UINT64 GetAbsTime();
    void SetAbsTime(SCA_UINT64 t) { m_absTime = t; }
    SCA_RECORD_VALUE(SCA_UINT64, StartTime, m_startTime)
    SCA_RECORD_VALUE(SCA_UINT64, StopTime, m_stopTime)
    SCA_RECORD_VALUE(SCA_UINT64, ProcessTime, m_processTime)
    SCA_RECORD_VALUE(double, FilesPerSec, m_filesPerSec)
    SCA_RECORD_VALUE(SCA_ULONG, ErrorCount, m_errorCount)
    SCA_RECORD_VALUE(SCA_ULONG, ProcessStatus, m_processStatus)
    SCA_RECORD_TEXT(StatusString, m_statusString)
    SCA_RECORD_TEXT(FileName, m_fileName)
    SCA_RECORD_TEXT(Date, m_date)
    SCA_RECORD_TEXT(Time, m_time)
    SCA_RECORD_TEXT(GlobalId, m_globalId)
    int IsGlobalIdSet() const { return m_globalId[0] ? 1 : 0; }
    SCA_RECORD_TEXT(HostName, m_hostName)
    const char* GetUserNameA() const { return m_userName; }
    void SetUserName(const char* text) { sca_set_record_text(m_userName, text); }
    SCA_RECORD_TEXT(ReportTitle, m_reportTitle)
    SCA_RECORD_TEXT(CommandName, m_commandName)
    SCA_RECORD_TEXT(Label, m_label)
    SCA_RECORD_TEXT(InputSignature, m_inputSignature)
    SCA_RECORD_TEXT(InputDescription, m_inputDescription)
    SCA_RECORD_VALUE(SCA_ULONG, TotalDirs, m_totalDirs)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_VALUE(SCA_ULONG, ResultDirs, m_resultDirs)
    SCA_RECORD_VALUE(SCA_ULONG, ResultFiles, m_resultFiles)
    SCA_RECORD_VALUE(SCA_ULONG, ResultCount, m_resultCount)
    SCA_RECORD_VALUE(SCA_UINT64, ResultSpace, m_resultSpace)
    SCA_RECORD_VALUE(SCA_ULONG, ExcludedDirs, m_excludedDirs)

    // Every field above under its own name.
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("ReportId", m_reportId);
        b.U32("CommandId", m_commandId);
        b.U32("ReportStatus", m_reportStatus);
        b.U64("AbsTime", m_absTime);
        b.U64("StartTime", m_startTime);
        b.U64("StopTime", m_stopTime);
        b.U64("ProcessTime", m_processTime);
        b.Dbl("FilesPerSec", m_filesPerSec);
        b.U32("ErrorCount", m_errorCount);
        b.U32("ProcessStatus", m_processStatus);
        b.Text("StatusString", m_statusString);
        b.Text("FileName", m_fileName);
        b.Text("Date", m_date);
        b.Text("Time", m_time);
        b.Text("GlobalId", m_globalId);
        b.Text("HostName", m_hostName);
        b.Text("UserName", m_userName);
        b.Text("ReportTitle", m_reportTitle);
        b.Text("CommandName", m_commandName);
        b.Text("Label", m_label);
        b.Text("InputSignature", m_inputSignature);
        b.Text("InputDescription", m_inputDescription);
        b.U32("TotalDirs", m_totalDirs);
        b.U32("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
        b.U32("ResultDirs", m_resultDirs);
        b.U32("ResultFiles", m_resultFiles);
        b.U32("ResultCount", m_resultCount);
        b.U64("ResultSpace", m_resultSpace);
        b.U32("ExcludedDirs", m_excludedDirs);
    }

protected:
    // The report's start time when it has one, else the current time.
    SCA_UINT64 CalcAbsTime() const;

private:
    SCA_ULONG m_reportId = SCA_NONE;
    SCA_ULONG m_commandId = SCA_NONE;
    SCA_ULONG m_reportStatus = 0;
    SCA_UINT64 m_absTime = 0;
    SCA_UINT64 m_startTime = 0;
    SCA_UINT64 m_stopTime = 0;
    SCA_UINT64 m_processTime = 0;
    double m_filesPerSec = 0;
    SCA_ULONG m_errorCount = 0;
    SCA_ULONG m_processStatus = 0;
    char m_statusString[SCA_NAME_SIZE] = {};
    char m_fileName[SCA_NAME_SIZE] = {};
    char m_date[SCA_DATE_SIZE] = {};
    char m_time[SCA_DATE_SIZE] = {};
    char m_globalId[SCA_DATE_SIZE] = {};
    char m_hostName[SCA_NAME_SIZE] = {};
    char m_userName[SCA_NAME_SIZE] = {};
    char m_reportTitle[SCA_NAME_SIZE] = {};
    char m_commandName[SCA_NAME_SIZE] = {};
    char m_label[SCA_NAME_SIZE] = {};
    char m_inputSignature[SCA_NAME_SIZE] = {};
    char m_inputDescription[SCA_NAME_SIZE] = {};
    SCA_ULONG m_totalDirs = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_resultDirs = 0;
    SCA_ULONG m_resultFiles = 0;
    SCA_ULONG m_resultCount = 0;
    SCA_UINT64 m_resultSpace = 0;
    SCA_ULONG m_excludedDirs = 0;
};
