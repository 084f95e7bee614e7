// A classification command: sorts the files of its inputs into the classes
// of a plug-in and then classifies, links, copies, moves, runs, deletes or
// zips them (the process mode), and keeps the settings of its report.
//
// Stored form (Serialize): the command base's keys, then one field per
// member as Bind lists them, the child objects "SendReportOptions",
// "CopyCommand" and "DelCommand", and the inputs
// (SPP_Command::SerializeInputs).
#pragma once

#include "SCA_CopyCommand.h"
#include "SCA_DelCommand.h"
#include "SCA_EmailOptions.h"
#include "SCA_RecordText.h"
#include "SPP_Command.h"

class SCA_ClsCommand : public SPP_Command {
public:
    explicit SCA_ClsCommand(SPP_ConfigUser* user = nullptr);

    SCA_RECORD_VALUE(SCA_ULONG, ProcessMode, m_processMode)
    // 0 "CLASSIFY", 1 "LINK", 2 "COPY", 3 "MOVE", 4 "MOVE-AND-LINK",
    // 5 "EXECUTE", 6 "DELETE", 7 "ZIP", 8 "ZIP-COPY", 9 "ZIP-MOVE", else "INV".
    const char* GetProcessModeName() const;
    SCA_RECORD_VALUE(SCA_ULONG, DirScanThreads, m_dirScanThreads)
    SCA_RECORD_VALUE(SCA_ULONG, DirScanMode, m_dirScanMode)
    SCA_RECORD_VALUE(SCA_ULONG, SortingMode, m_sortingMode)
    SCA_RECORD_VALUE(SCA_ULONG, DscMode, m_dscMode)
    SCA_RECORD_VALUE(SCA_ULONG, ReportLevels, m_reportLevels)
    SCA_RECORD_VALUE(SCA_ULONG, FilesPerClass, m_filesPerClass)
    SCA_RECORD_VALUE(SCA_ULONG, StreamCount, m_streamCount)
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    // Stores the mode and sets both delays: 1 gives 1 and 1, 2 gives 50 and
    // 20, every other mode 0 and 0.
    void SetPerfMode(SCA_ULONG mode) override;
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_RECORD_VALUE(SCA_ULONG, LastTaskId, m_lastTaskId)
    SCA_RECORD_VALUE(SCA_ULONG, LastReportId, m_lastReportId)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_TEXT(LastStartDate, m_lastStartDate)
    SCA_RECORD_TEXT(LastStartTime, m_lastStartTime)
    SCA_RECORD_VALUE(int, ShowUsers, m_showUsers)
    SCA_RECORD_VALUE(int, SaveReport, m_saveReport)
    SCA_RECORD_VALUE(SCA_ULONG, SaveReportFormat, m_saveReportFormat)
    SCA_RECORD_VALUE(SCA_ULONG, SaveReportMode, m_saveReportMode)
    SCA_RECORD_TEXT(SaveReportFile, m_saveReportFile)
    SCA_RECORD_VALUE(int, SendReport, m_sendReport)
    SCA_RECORD_VALUE(SCA_ULONG, SendReportFormat, m_sendReportFormat)
    SCA_RECORD_VALUE(SCA_ULONG, SendReportMode, m_sendReportMode)
    SCA_RECORD_TEXT(SendReportAddress, m_sendReportAddress)
    SCA_EmailOptions* GetSendReportOptions() { return &m_sendReportOptions; }
    SCA_RECORD_VALUE(SCA_ULONG, ReportHistory, m_reportHistory)
    SCA_RECORD_VALUE(SCA_ULONG, ExportLevels, m_exportLevels)
    SCA_RECORD_VALUE(SCA_ULONG, ExportPerLevel, m_exportPerLevel)
    SCA_RECORD_TEXT(ReportTitle, m_reportTitle)
    SCA_RECORD_TEXT(ActionValue, m_actionValue)
    SCA_RECORD_TEXT(PluginName, m_pluginName)
    SCA_RECORD_TEXT(HostName, m_hostName)
    SCA_CopyCommand* GetCopyCommand() { return &m_copyCommand; }
    SCA_ULONG GetCopyMetaData() const { return m_copyCommand.GetCopyMetaData(); }
    SCA_DelCommand* GetDelCommand() { return &m_delCommand; }

    // Inputs: item name = the input text, element = its kind (0 directory).
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    // Append an input at the tail (id 0xFFFFFFFF, own copy of the text); 1,
    // or 0 for a null text or short memory.
    int AddInput(SCA_ULONG kind, const char* text);
    int AddInputDir(const char* text) { return AddInput(0, text); }

    // 1 when the copy's metadata asks for any of the bits 0x2, 0x8 or 0x20.
    int AreAdminPrivilegesRequired() const { return (GetCopyMetaData() & SCA_COPY_ADMIN_BITS) ? 1 : 0; }

    int Serialize(SCA_ConfigObj* obj) override;
    int Deserialize(SCA_ConfigObj* obj) override;

    template <class B>
    void Bind(B& b)
    {
        b.U32("ProcessMode", m_processMode);
        b.U32("DirScanThreads", m_dirScanThreads);
        b.U32("DirScanMode", m_dirScanMode);
        b.U32("SortingMode", m_sortingMode);
        b.U32("DscMode", m_dscMode);
        b.U32("ReportLevels", m_reportLevels);
        b.U32("FilesPerClass", m_filesPerClass);
        b.U32("StreamCount", m_streamCount);
        b.U32("PerfMode", m_perfMode);
        b.U32("FileDelay", m_fileDelay);
        b.U32("BlockDelay", m_blockDelay);
        b.U32("LastTaskId", m_lastTaskId);
        b.U32("LastReportId", m_lastReportId);
        b.U32("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
        b.Text("LastStartDate", m_lastStartDate);
        b.Text("LastStartTime", m_lastStartTime);
        b.Int("ShowUsers", m_showUsers);
        b.Int("SaveReport", m_saveReport);
        b.U32("SaveReportFormat", m_saveReportFormat);
        b.U32("SaveReportMode", m_saveReportMode);
        b.Text("SaveReportFile", m_saveReportFile);
        b.Int("SendReport", m_sendReport);
        b.U32("SendReportFormat", m_sendReportFormat);
        b.U32("SendReportMode", m_sendReportMode);
        b.Text("SendReportAddress", m_sendReportAddress);
        b.U32("ReportHistory", m_reportHistory);
        b.U32("ExportLevels", m_exportLevels);
        b.U32("ExportPerLevel", m_exportPerLevel);
        b.Text("ReportTitle", m_reportTitle);
        b.Text("ActionValue", m_actionValue);
        b.Text("PluginName", m_pluginName);
        b.Text("HostName", m_hostName);
    }

private:
    SCA_ULONG m_processMode = 0;
    SCA_ULONG m_dirScanThreads = 0;
    SCA_ULONG m_dirScanMode = 0;
    SCA_ULONG m_sortingMode = 0;
    SCA_ULONG m_dscMode = 0;
    SCA_ULONG m_reportLevels = 0;
    SCA_ULONG m_filesPerClass = 0;
    SCA_ULONG m_streamCount = 0;
    SCA_ULONG m_perfMode = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_lastTaskId = SCA_NONE;
    SCA_ULONG m_lastReportId = SCA_NONE;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    char m_lastStartDate[SCA_DATE_SIZE] = {};
    char m_lastStartTime[SCA_DATE_SIZE] = {};
    int m_showUsers = 0;
    int m_saveReport = 0;
    SCA_ULONG m_saveReportFormat = 0;
    SCA_ULONG m_saveReportMode = 0;
    char m_saveReportFile[SCA_PATH_SIZE] = {};
    int m_sendReport = 0;
    SCA_ULONG m_sendReportFormat = 0;
    SCA_ULONG m_sendReportMode = 0;
    char m_sendReportAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_sendReportOptions;
    SCA_ULONG m_reportHistory = 0;
    SCA_ULONG m_exportLevels = 0;
    SCA_ULONG m_exportPerLevel = 0;
    char m_reportTitle[SCA_NAME_SIZE] = {};
    char m_actionValue[SCA_PATH_SIZE] = {};
    char m_pluginName[SCA_NAME_SIZE] = {};
    char m_hostName[SCA_NAME_SIZE] = {};
    SCA_CopyCommand m_copyCommand;
    SCA_DelCommand m_delCommand;
    SCA_List<SCA_ULONG> m_inputs;
};
