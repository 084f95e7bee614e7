// A disk-space-analysis command: its settings, inputs and actions.
#pragma once

#include "SCA_EmailOptions.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_SizeActionList.h"
#include "SPP_Command.h"

// Gathers what a disk-space analysis needs: scan settings, report options, inputs and actions,
// plus the figures of the last run. The setters defined here store values independently;
// SetPerfMode is the exception, since it also replaces both delays.
class SCA_SizeCommand : public SPP_Command {
public:
    // Nothing here can fail, so the status is set to 1 at once.
    explicit SCA_SizeCommand(SPP_ConfigUser* user = nullptr) : SPP_Command(user) { m_status = 1; }

    // Frees the object itself, so it is meant for commands created with new; the pointer is
    // invalid afterwards.
    void Destroy() override { delete this; }

    SCA_RECORD_VALUE(SCA_ULONG, MaxScanThreads, m_maxScanThreads)
    SCA_RECORD_VALUE(SCA_ULONG, DirScanMode, m_dirScanMode)
    SCA_RECORD_VALUE(SCA_ULONG, SortingMode, m_sortingMode)
    SCA_RECORD_VALUE(SCA_ULONG, DscMode, m_dscMode)
    // Mode 1 waits 1 ms per file and block, 2 waits 50 and 20; any other
    // mode does not wait.
    void SetPerfMode(SCA_ULONG mode) override;
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    // Overrides the delay while the mode stays as it was. After SetPerfMode(2) and
    // SetFileDelay(5), the mode reads 2, the file delay 5 and the block delay still 20.
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_RECORD_VALUE(SCA_ULONG, FilesPerDir, m_filesPerDir)
    SCA_RECORD_VALUE(SCA_ULONG, ReportLevels, m_reportLevels)
    SCA_RECORD_VALUE(SCA_ULONG, ReportHistory, m_reportHistory)
    SCA_RECORD_TEXT(ReportTitle, m_reportTitle)
    SCA_RECORD_VALUE(int, SaveReport, m_saveReport)
    SCA_RECORD_VALUE(SCA_ULONG, SaveReportFormat, m_saveReportFormat)
    SCA_RECORD_VALUE(SCA_ULONG, SaveReportMode, m_saveReportMode)
    SCA_RECORD_TEXT(SaveReportFile, m_saveReportFile)
    SCA_RECORD_VALUE(int, SendReport, m_sendReport)
    SCA_RECORD_VALUE(SCA_ULONG, SendReportFormat, m_sendReportFormat)
    SCA_RECORD_VALUE(SCA_ULONG, SendReportMode, m_sendReportMode)
    SCA_RECORD_TEXT(SendReportAddress, m_sendReportAddress)
    SCA_EmailOptions* GetSendReportOptions() { return &m_sendReportOptions; }
    SCA_RECORD_TEXT(HostName, m_hostName)
    SCA_RECORD_VALUE(SCA_ULONG, ExportLevels, m_exportLevels)
    SCA_RECORD_VALUE(SCA_ULONG, ExportPerLevel, m_exportPerLevel)
    SCA_RECORD_VALUE(SCA_ULONG, LastTaskId, m_lastTaskId)
    SCA_RECORD_VALUE(SCA_ULONG, LastReportId, m_lastReportId)
    SCA_RECORD_TEXT(LastStartDate, m_lastStartDate)
    SCA_RECORD_TEXT(LastStartTime, m_lastStartTime)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_VALUE(int, ShowUsers, m_showUsers)
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    // The list belongs to the command; callers may change it in place but must not delete it.
    SCA_SizeActionList* GetActionList() { return &m_actionList; }

    // Appends the path as a named input with the value; the list's result.
    int AddInput(SCA_ULONG value, const char* path) { return m_inputs.AddItemToTail(value, path); }
    // A directory is an input with the value 0; its path is kept as the item's name.
    int AddInputDir(const char* path) { return AddInput(0, path); }

private:
    SCA_ULONG m_maxScanThreads = 0;
    SCA_ULONG m_dirScanMode = 0;
    SCA_ULONG m_sortingMode = 0;
    SCA_ULONG m_dscMode = 0;
    // Mode 0 agrees with the zero delays below, as SetPerfMode(0) would set the same.
    SCA_ULONG m_perfMode = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_filesPerDir = 0;
    SCA_ULONG m_reportLevels = 0;
    SCA_ULONG m_reportHistory = 0;
    // Text buffers start zero-filled, so an unset text reads as empty.
    char m_reportTitle[SCA_NAME_SIZE] = {};
    int m_saveReport = 0;
    SCA_ULONG m_saveReportFormat = 0;
    SCA_ULONG m_saveReportMode = 0;
    char m_saveReportFile[SCA_PATH_SIZE] = {};
    int m_sendReport = 0;
    SCA_ULONG m_sendReportFormat = 0;
    SCA_ULONG m_sendReportMode = 0;
    char m_sendReportAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_sendReportOptions;
    char m_hostName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_exportLevels = 0;
    SCA_ULONG m_exportPerLevel = 0;
    // Starts at 0, while SCA_SearchCommand starts its last task and report ids at SCA_NONE, so one
    // test for "no id yet" does not fit both commands.
    SCA_ULONG m_lastTaskId = 0;
    SCA_ULONG m_lastReportId = 0;
    // Sized by a literal 64, not by one of the shared size constants, so a change to those does
    // not reach the two start texts.
    char m_lastStartDate[64] = {};
    char m_lastStartTime[64] = {};
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    int m_showUsers = 0;
    // Each input added by AddInput pairs a number with a path, so both are needed to copy one.
    SCA_List<SCA_ULONG> m_inputs;
    // Deletes its actions in its own destructor, so the command needs no cleanup code for them.
    SCA_SizeActionList m_actionList;
};
