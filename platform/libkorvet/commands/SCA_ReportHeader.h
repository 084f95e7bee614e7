// The description every report carries ahead of its results: which report it
// is (ids and status), when it ran and at what rate, how it ended, where and
// by whom it was made, what it was asked to search, and what it scanned. The
// duplicate-files, file-search and analysis reports declare these fields here
// once; each keeps its file name, its own results and the keys of its files,
// in its own order, beside them.
//
// Value holds the figures a running job changes: SCA_PlainValue where one
// thread owns the record, SCA_SharedValue where displays read them while the
// job's thread writes them. Ids, status and moment are set outside a run and
// are plain in every report.
//
// The visitors hand each field of a group to visit with its key, the field of
// every header given after it (one to read or write, two to copy).
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

#include <cstddef>

template <class T>
using SCA_PlainValue = T;

template <template <class> class Value>
class SCA_ReportHeader : public SCA_Object {
public:
    SCA_RECORD_VALUE(SCA_ULONG, ReportId, m_reportId)
    SCA_RECORD_VALUE(SCA_ULONG, CommandId, m_commandId)
    SCA_RECORD_VALUE(SCA_ULONG, ReportStatus, m_reportStatus)
    SCA_RECORD_VALUE(SCA_UINT64, AbsTime, m_absTime)
    SCA_RECORD_VALUE(SCA_UINT64, StartTime, m_startTime)
    SCA_RECORD_VALUE(SCA_UINT64, StopTime, m_stopTime)
    SCA_RECORD_VALUE(SCA_UINT64, ProcessTime, m_processTime)
    SCA_RECORD_VALUE(double, FilesPerSec, m_filesPerSec)
    SCA_RECORD_VALUE(SCA_ULONG, ErrorCount, m_errorCount)
    SCA_RECORD_VALUE(SCA_ULONG, ProcessStatus, m_processStatus)
    SCA_RECORD_TEXT(StatusString, m_statusString)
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
    SCA_RECORD_VALUE(SCA_ULONG, ExcludedDirs, m_excludedDirs)

protected:
    // A new header: both ids are noId and the process status is status.
    SCA_ReportHeader(SCA_ULONG noId, SCA_ULONG status) : m_reportId(noId), m_commandId(noId), m_processStatus(status)
    {
        m_status = 1;
    }

    // Hands each field to a record binder's call of its type (U32, U64, Dbl,
    // Text), so that the platform's records bind the groups below.
    template <class B>
    struct BindVisit {
        B& b;
        void operator()(const char* key, SCA_ULONG& value) const { b.U32(key, value); }
        void operator()(const char* key, SCA_UINT64& value) const { b.U64(key, value); }
        void operator()(const char* key, double& value) const { b.Dbl(key, value); }
        template <std::size_t N>
        void operator()(const char* key, char (&text)[N]) const
        {
            b.Text(key, text);
        }
    };

    // When the run began, ended and took, and its rate.
    template <class Visit, class... Header>
    static void VisitTimes(Visit&& visit, Header&... h)
    {
        visit("AbsTime", h.m_absTime...);
        visit("StartTime", h.m_startTime...);
        visit("StopTime", h.m_stopTime...);
        visit("ProcessTime", h.m_processTime...);
        visit("FilesPerSec", h.m_filesPerSec...);
    }

    // How the run ended.
    template <class Visit, class... Header>
    static void VisitOutcome(Visit&& visit, Header&... h)
    {
        visit("ErrorCount", h.m_errorCount...);
        visit("ProcessStatus", h.m_processStatus...);
        visit("StatusString", h.m_statusString...);
    }

    // What the run was asked to search.
    template <class Visit, class... Header>
    static void VisitSubject(Visit&& visit, Header&... h)
    {
        visit("ReportTitle", h.m_reportTitle...);
        visit("CommandName", h.m_commandName...);
        visit("Label", h.m_label...);
        visit("InputSignature", h.m_inputSignature...);
        visit("InputDescription", h.m_inputDescription...);
    }

    // What the run scanned.
    template <class Visit, class... Header>
    static void VisitTotals(Visit&& visit, Header&... h)
    {
        visit("TotalDirs", h.m_totalDirs...);
        visit("TotalFiles", h.m_totalFiles...);
        visit("TotalSpace", h.m_totalSpace...);
    }

    // The platform's records (the search and analysis reports) store the
    // header in two runs: the ids with the times, and later where, by whom,
    // over what and how much was searched.
    template <class Visit, class... Header>
    static void VisitIdsAndTimes(Visit&& visit, Header&... h)
    {
        visit("ReportId", h.m_reportId...);
        visit("CommandId", h.m_commandId...);
        visit("ReportStatus", h.m_reportStatus...);
        VisitTimes(visit, h...);
    }
    template <class Visit, class... Header>
    static void VisitOrigin(Visit&& visit, Header&... h)
    {
        visit("Date", h.m_date...);
        visit("Time", h.m_time...);
        visit("GlobalId", h.m_globalId...);
        visit("HostName", h.m_hostName...);
        visit("UserName", h.m_userName...);
        VisitSubject(visit, h...);
        VisitTotals(visit, h...);
    }

    SCA_ULONG m_reportId;
    SCA_ULONG m_commandId;
    SCA_ULONG m_reportStatus = 0;
    SCA_UINT64 m_absTime = 0;
    Value<SCA_UINT64> m_startTime{0};
    Value<SCA_UINT64> m_stopTime{0};
    Value<SCA_UINT64> m_processTime{0};
    Value<double> m_filesPerSec{0};
    Value<SCA_ULONG> m_errorCount{0};
    Value<SCA_ULONG> m_processStatus;
    char m_statusString[SCA_NAME_SIZE] = {};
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
    Value<SCA_ULONG> m_totalDirs{0};
    Value<SCA_ULONG> m_totalFiles{0};
    Value<SCA_UINT64> m_totalSpace{0};
    Value<SCA_ULONG> m_excludedDirs{0};
};
