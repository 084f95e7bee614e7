// One saved duplicate-search command: what to scan, how to compare files,
// how hard to work, the limits and texts of its report, whether to save and
// mail the report, the file actions for the duplicates and the totals of its
// last run. Serialize / Deserialize are also its wire form.
//
// Stored form: the base's keys (SPP_Command), then "MaxDupFileSet",
// "MaxDisplaySet", "SignatureType", "SignatureMode", "SigThreshold",
// "DirScanThreads", "DirScanMode", "StreamCount", "PerfMode", "FileDelay",
// "BlockDelay", "ShowUsers", "ReportTitle", "HostName", "ActionsMode",
// "ReportHistory", "LastReportId", "LastSearchDate", "LastSearchTime",
// "TotalFiles", "TotalSpace", "DupFiles", "DupSpace", "SaveReport",
// "SaveReportFormat", "SaveReportMode", "SaveReportFile", "SendReport",
// "SendReportFormat", "SendReportMode", "SendReportAddress", the e-mail
// options "SendReport", the inputs and the child "ActionList" (one child per
// action, named by its id). Keys an object lacks keep the current values.
#pragma once

#include "SCA_DupAction.h"
#include "SCA_EmailOptions.h"
#include "SCA_List.h"
#include "SPP_Command.h"
#include "SPP_ReportFormat.h"

#include <string>
#include <vector>

class SPP_Config;

// Input types.
constexpr SCA_ULONG SCA_DUP_INPUT_DIR = 0;
constexpr SCA_ULONG SCA_DUP_INPUT_FILE = 1;

// Actions modes.
constexpr SCA_ULONG SCA_DUP_ACTIONS_SELECT = 0;
constexpr SCA_ULONG SCA_DUP_ACTIONS_EXECUTE = 1;

class SCA_DupCommand : public SPP_Command {
public:
    explicit SCA_DupCommand(SPP_ConfigUser* user);
    ~SCA_DupCommand() override;

    // Every own field to its default (the lists stay), and the excluded
    // directories to the system directories. 1.
    int ResetAll();
    // Empties the base's lists, the inputs and the actions. 1.
    int ClearAll();

    int Serialize(SCA_ConfigObj* obj) override;
    // The stored form's one description, which Serialize builds into obj.
    int Write(SCA_ConfigSink& sink);
    int Deserialize(SCA_ConfigObj* obj) override;
    int SetContent(SCA_DupCommand* other);
    SCA_DupCommand* Clone();

    // Marks the start of a search run of this command.
    int UpdateScanTaskData(SCA_ULONG taskId);
    // The fields of the stored form that the command's runs write (its last
    // search and report and their totals), as against the settings a user
    // gives. The last task id is no field: it lives in memory only.
    static const std::vector<std::string>& RunStateFields();

    // --- Inputs: item name = path, element = input type.
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    int AddInput(SCA_ULONG type, const char* path);
    // A directory input, unless that directory is one already (then 1).
    int AddInputDir(const char* path);
    // Replaces the inputs by the directories named by the items of dirs.
    int SetInputDirs(SCA_List<SCA_ULONG>* dirs);
    // 1 when an input is on a network share (//host/share or \\host\share).
    int IncludesNetworkLocations();
    // Counts the inputs by kind; servers gets one numeric field per share
    // server. 0 without inputs or with an input of an unknown type.
    int AnalyzeCommandInputs(SCA_ConfigObj* servers, SCA_ULONG* shares, SCA_ULONG* disks, SCA_ULONG* dirs,
                             SCA_ULONG* files);
    // A name for the command from its inputs; buffer of at least 260 bytes.
    int GuessCommandName(char* buffer, SCA_ULONG size);

    // --- Actions, in the order they are tried; item id = ActionId.
    SCA_List<SCA_DupAction*>* GetActionList() { return &m_actions; }
    int AddAction(SCA_DupAction** action);
    int DeleteAction(SCA_ULONG actionId);
    int GetAction(SCA_ULONG actionId, SCA_DupAction** action);
    // 1 when every rule of the command and of its actions is complete; else
    // 0 and, in reason, the first that is not, where it is and why. A
    // search with such a rule would find nothing, an action act on nothing.
    int CheckRules(std::string* reason);
    // 1 when the command may be stored as it is: its rules pass CheckRules
    // and, where it saves its report to a file, the name its run would write
    // passes the save name rule (SPP_CheckCommandSaveName); else 0 and, in
    // reason, which and why, naming the command. Every door that stores a
    // command asks it first.
    int CheckSettings(std::string* reason);
    SCA_ULONG GetActionsMode() const { return m_actionsMode; }
    void SetActionsMode(SCA_ULONG v) { m_actionsMode = v; }
    // "SELECT", "EXECUTE", "INV".
    const char* GetActionsModeName() const;

    // --- The XML profile.
    int ExportXml(SPP_Config* config, const char* path);
    int ImportXml(SPP_Config* config, const char* path);

    // --- Fields.
    SCA_ULONG GetMaxDupFileSet() const { return m_maxDupFileSet; }
    void SetMaxDupFileSet(SCA_ULONG v) { m_maxDupFileSet = v; }
    SCA_ULONG GetMaxDisplaySet() const { return m_maxDisplaySet; }
    void SetMaxDisplaySet(SCA_ULONG v) { m_maxDisplaySet = v; }
    SCA_ULONG GetSignatureType() const { return m_signatureType; }
    void SetSignatureType(SCA_ULONG v) { m_signatureType = v; }
    SCA_ULONG GetSignatureMode() const { return m_signatureMode; }
    void SetSignatureMode(SCA_ULONG v) { m_signatureMode = v; }
    SCA_ULONG GetSigThreshold() const { return m_sigThreshold; }
    void SetSigThreshold(SCA_ULONG v) { m_sigThreshold = v; }
    SCA_ULONG GetLastTaskId() const { return m_lastTaskId; }
    void SetLastTaskId(SCA_ULONG v) { m_lastTaskId = v; }
    SCA_ULONG GetLastReportId() const { return m_lastReportId; }
    void SetLastReportId(SCA_ULONG v) { m_lastReportId = v; }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    void SetTotalFiles(SCA_ULONG v) { m_totalFiles = v; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 v) { m_totalSpace = v; }
    SCA_ULONG GetDupFiles() const { return m_dupFiles; }
    void SetDupFiles(SCA_ULONG v) { m_dupFiles = v; }
    SCA_UINT64 GetDiskSpace() const { return m_dupSpace; }
    void SetDiskSpace(SCA_UINT64 v) { m_dupSpace = v; }
    const char* GetLastSearchDate() const { return m_lastSearchDate; }
    void SetLastSearchDate(const char* text);
    const char* GetLastSearchTime() const { return m_lastSearchTime; }
    void SetLastSearchTime(const char* text);
    int GetShowUsers() const { return m_showUsers; }
    void SetShowUsers(int v) { m_showUsers = v; }
    SCA_ULONG GetReportHistory() const { return m_reportHistory; }
    void SetReportHistory(SCA_ULONG v) { m_reportHistory = v; }
    const char* GetReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const char* text);
    const char* GetHostName() const { return m_hostName; }
    void SetHostName(const char* text);
    int GetSaveReport() const { return m_saveReport; }
    void SetSaveReport(int v) { m_saveReport = v; }
    SCA_ULONG GetSaveReportFormat() const { return m_saveReportFormat; }
    void SetSaveReportFormat(SCA_ULONG v) { m_saveReportFormat = v; }
    SCA_ULONG GetSaveReportMode() const { return m_saveReportMode; }
    void SetSaveReportMode(SCA_ULONG v) { m_saveReportMode = v; }
    const char* GetSaveReportFile() const { return m_saveReportFile; }
    void SetSaveReportFile(const char* text);
    int GetSendReport() const { return m_sendReport; }
    void SetSendReport(int v) { m_sendReport = v; }
    SCA_ULONG GetSendReportFormat() const { return m_sendReportFormat; }
    void SetSendReportFormat(SCA_ULONG v) { m_sendReportFormat = v; }
    SCA_ULONG GetSendReportMode() const { return m_sendReportMode; }
    void SetSendReportMode(SCA_ULONG v) { m_sendReportMode = v; }
    const char* GetSendReportAddress() const { return m_sendReportAddress; }
    void SetSendReportAddress(const char* text);
    SCA_EmailOptions* GetSendReportOptions() { return &m_sendReportOptions; }
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    // Stores the mode and sets both delays from it.
    void SetPerfMode(SCA_ULONG mode) override;
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_ULONG GetDirScanThreads() const { return m_dirScanThreads; }
    void SetDirScanThreads(SCA_ULONG v) { m_dirScanThreads = v; }
    SCA_ULONG GetDirScanMode() const { return m_dirScanMode; }
    void SetDirScanMode(SCA_ULONG v) { m_dirScanMode = v; }
    SCA_ULONG GetStreamCount() const { return m_streamCount; }
    void SetStreamCount(SCA_ULONG v) { m_streamCount = v; }

    // "FULL", "MEDIUM", "LOW", "INV".
    static const char* GetPerfModeName(SCA_ULONG mode);
    // 1 for a share path: two leading separators ('/' or '\').
    static int IsSharePath(const char* path);
    // The one form of an input by which reports of the same data are known:
    // absolute (a relative path is taken from the working directory) and
    // normalised ('/' separators, no "." or "..", no doubled or trailing
    // '/'); a share stays a share, "//host/share/...". Two spellings of one
    // directory give one text, and one relative name in two folders two.
    static std::string CanonicalInput(const char* path);

private:
    void DeleteActions();

    SCA_ULONG m_maxDupFileSet = 10000;
    SCA_ULONG m_maxDisplaySet = 10000;
    SCA_ULONG m_signatureType = 0;
    SCA_ULONG m_signatureMode = 0;
    SCA_ULONG m_sigThreshold = 100;
    SCA_ULONG m_lastTaskId = SCA_NONE;
    SCA_ULONG m_lastReportId = SCA_NONE;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_dupFiles = 0;
    SCA_UINT64 m_dupSpace = 0;
    char m_lastSearchDate[SCA_DATE_SIZE] = {};
    char m_lastSearchTime[SCA_DATE_SIZE] = {};
    int m_showUsers = 0;
    SCA_ULONG m_reportHistory = 0;
    char m_reportTitle[SCA_NAME_SIZE] = {};
    char m_hostName[SCA_NAME_SIZE] = {};
    int m_saveReport = 0;
    SCA_ULONG m_saveReportFormat = SPP_REPORT_PDF;
    SCA_ULONG m_saveReportMode = 0;
    char m_saveReportFile[SCA_PATH_SIZE] = {};
    int m_sendReport = 0;
    SCA_ULONG m_sendReportFormat = SPP_REPORT_PDF;
    SCA_ULONG m_sendReportMode = 0;
    char m_sendReportAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_sendReportOptions;
    SCA_ULONG m_perfMode = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_dirScanThreads = 1;
    SCA_ULONG m_dirScanMode = 0;
    SCA_ULONG m_streamCount = 2;
    SCA_List<SCA_ULONG> m_inputs;
    SCA_List<SCA_DupAction*> m_actions;
    SCA_ULONG m_actionsMode = SCA_DUP_ACTIONS_SELECT;
    SCA_ULONG m_nextActionId = 0;
};
