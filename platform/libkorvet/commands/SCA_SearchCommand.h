// A file-search command: rules and options of a search over files (on disk
// or inside a duplicate report), with the totals and results of its last run.
#pragma once

#include "SCA_EmailOptions.h"
#include "SCA_SearchActionList.h"
#include "SPP_Command.h"
#include "SPP_ValueTrend.h"

class SPP_Config;

// Bits of SearchFlags with their own getters.
constexpr SCA_ULONG SCA_SEARCH_SHOW_USER_NAMES = 0x2;
// Each flag is a separate bit, so they combine with OR: user names and matching rule together are
// 0x2 | 0x4 = 0x6.
constexpr SCA_ULONG SCA_SEARCH_SHOW_MATCHING_RULE = 0x4;
constexpr SCA_ULONG SCA_SEARCH_SHOW_MATCHING_DATA = 0x8;

// Holds a search's settings beside the figures of its last run. The setters store what they are
// given without checking ranges or relating one value to another, so the code that runs the search
// must keep the totals and results consistent. The members are plain values with no locking here,
// so threads that share a command have to coordinate outside it.
class SCA_SearchCommand : public SPP_Command {
public:
    explicit SCA_SearchCommand(SPP_ConfigUser* user = nullptr);
    ~SCA_SearchCommand() override;

    // Prepares the search rules for matching (SCA_SearchRuleList::Init).
    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);

    SCA_ULONG GetTotalDirs() const { return m_totalDirs; }
    void SetTotalDirs(SCA_ULONG v) { m_totalDirs = v; }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    void SetTotalFiles(SCA_ULONG v) { m_totalFiles = v; }
    // Space is kept in SCA_UINT64, unlike the counts, since a sum of file sizes outgrows a count
    // of files.
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 v) { m_totalSpace = v; }
    SCA_ULONG GetResultDirs() const { return m_resultDirs; }
    void SetResultDirs(SCA_ULONG v) { m_resultDirs = v; }
    SCA_ULONG GetResultFiles() const { return m_resultFiles; }
    void SetResultFiles(SCA_ULONG v) { m_resultFiles = v; }
    // Stored apart from the number of result files; nothing here derives one from the other.
    SCA_ULONG GetResultCount() const { return m_resultCount; }
    void SetResultCount(SCA_ULONG v) { m_resultCount = v; }
    SCA_UINT64 GetResultSpace() const { return m_resultSpace; }
    void SetResultSpace(SCA_UINT64 v) { m_resultSpace = v; }
    // Points into the command's own buffer, so the text changes with the next SetLastSearchDate
    // and must not be used after the command is gone.
    const char* GetLastSearchDate() const { return m_lastSearchDate; }
    void SetLastSearchDate(const char* text);
    const char* GetLastSearchTime() const { return m_lastSearchTime; }
    void SetLastSearchTime(const char* text);
    SCA_ULONG GetSearchMode() const { return m_searchMode; }
    void SetSearchMode(SCA_ULONG v) { m_searchMode = v; }
    SCA_ULONG GetSearchFlags() const { return m_searchFlags; }
    void SetSearchFlags(SCA_ULONG v) { m_searchFlags = v; }
    // Can only switch bits on: adding 0x4 to 0x2 gives 0x6, and adding it again changes nothing.
    // To clear a bit, pass the full new value to SetSearchFlags.
    void AddSearchFlags(SCA_ULONG bits) { m_searchFlags |= bits; }
    // Returns the masked bit, not 1: with flags 0x6 the result is 0x2. Test it for nonzero instead
    // of comparing it with 1. The next two getters work the same way and give 0x4 and 0x8.
    SCA_ULONG GetShowUserNames() const { return m_searchFlags & SCA_SEARCH_SHOW_USER_NAMES; }
    SCA_ULONG GetShowMatchingRule() const { return m_searchFlags & SCA_SEARCH_SHOW_MATCHING_RULE; }
    SCA_ULONG GetShowMatchingData() const { return m_searchFlags & SCA_SEARCH_SHOW_MATCHING_DATA; }
    SCA_ULONG GetMaxSearchResult() const { return m_maxSearchResult; }
    void SetMaxSearchResult(SCA_ULONG v) { m_maxSearchResult = v; }
    SCA_ULONG GetMaxDisplayResult() const { return m_maxDisplayResult; }
    void SetMaxDisplayResult(SCA_ULONG v) { m_maxDisplayResult = v; }
    SCA_ULONG GetDirScanThreads() const { return m_dirScanThreads; }
    void SetDirScanThreads(SCA_ULONG v) { m_dirScanThreads = v; }
    SCA_ULONG GetDirScanMode() const { return m_dirScanMode; }
    void SetDirScanMode(SCA_ULONG v) { m_dirScanMode = v; }
    // The mode and delay getters override SPP_Command, so code that holds only a base pointer gets
    // this command's pacing.
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    // Stores the mode and sets both delays from it.
    void SetPerfMode(SCA_ULONG mode) override;
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    // Changes the delay but leaves m_perfMode alone, so the mode may no longer describe the delays
    // in use. The next SetPerfMode overwrites this value.
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_ULONG GetStreamCount() const { return m_streamCount; }
    void SetStreamCount(SCA_ULONG v) { m_streamCount = v; }
    const char* GetReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const char* text);
    const char* GetHostName() const { return m_hostName; }
    void SetHostName(const char* text);
    // The switch, format, mode and file are independent: setting a file name does not turn saving
    // on.
    int GetSaveReport() const { return m_saveReport; }
    void SetSaveReport(int v) { m_saveReport = v; }
    SCA_ULONG GetSaveReportFormat() const { return m_saveReportFormat; }
    void SetSaveReportFormat(SCA_ULONG v) { m_saveReportFormat = v; }
    SCA_ULONG GetSaveReportMode() const { return m_saveReportMode; }
    void SetSaveReportMode(SCA_ULONG v) { m_saveReportMode = v; }
    const char* GetSaveReportFile() const { return m_saveReportFile; }
    void SetSaveReportFile(const char* text);
    // As with saving, an address alone does not turn sending on.
    int GetSendReport() const { return m_sendReport; }
    void SetSendReport(int v) { m_sendReport = v; }
    SCA_ULONG GetSendReportFormat() const { return m_sendReportFormat; }
    void SetSendReportFormat(SCA_ULONG v) { m_sendReportFormat = v; }
    SCA_ULONG GetSendReportMode() const { return m_sendReportMode; }
    void SetSendReportMode(SCA_ULONG v) { m_sendReportMode = v; }
    const char* GetSendReportAddress() const { return m_sendReportAddress; }
    void SetSendReportAddress(const char* text);
    // The options are a member of the command: callers may edit them in place but must not delete
    // them.
    SCA_EmailOptions* GetSendReportOptions() { return &m_sendReportOptions; }
    // Edits through this pointer change the command directly. AddAction stores a copy, so the
    // caller keeps its own action.
    SCA_SearchActionList* GetActionList() { return &m_actionList; }
    int IsRunning() const { return m_running; }
    // Records the state only; it neither starts nor stops a search.
    void SetRunning(int v) { m_running = v; }
    SCA_ULONG GetSessionId() const { return m_sessionId; }
    void SetSessionId(SCA_ULONG v) { m_sessionId = v; }
    // A plain unsigned increment: it wraps to 0 after the largest value and is not atomic.
    void UpdateSessionId() { ++m_sessionId; }
    void* GetUserData() const { return m_userData; }
    // The command keeps the pointer without owning it; its defaulted destructor does not free the
    // data.
    void SetUserData(void* data) { m_userData = data; }
    SPP_ValueTrend* GetSpaceTrend() { return &m_spaceTrend; }
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    SCA_ULONG GetLastTaskId() const { return m_lastTaskId; }
    void SetLastTaskId(SCA_ULONG v) { m_lastTaskId = v; }
    SCA_ULONG GetLastReportId() const { return m_lastReportId; }
    void SetLastReportId(SCA_ULONG v) { m_lastReportId = v; }

private:
    SCA_ULONG m_totalDirs = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_resultDirs = 0;
    SCA_ULONG m_resultFiles = 0;
    SCA_ULONG m_resultCount = 0;
    SCA_UINT64 m_resultSpace = 0;
    // Zero-filled like the other text members, so the getters return an empty string until a text
    // is set.
    char m_lastSearchDate[SCA_NAME_SIZE] = {};
    char m_lastSearchTime[SCA_NAME_SIZE] = {};
    SCA_ULONG m_searchMode = 0;
    SCA_ULONG m_searchFlags = 0;
    SCA_ULONG m_maxSearchResult = 0;
    SCA_ULONG m_maxDisplayResult = 0;
    // Starts at one thread, where the neighbouring settings start at 0.
    SCA_ULONG m_dirScanThreads = 1;
    SCA_ULONG m_dirScanMode = 0;
    // The constructor does not call SetPerfMode, so the mode and both delays start as independent
    // zeros.
    SCA_ULONG m_perfMode = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_streamCount = 1;
    char m_reportTitle[SCA_NAME_SIZE] = {};
    char m_hostName[SCA_NAME_SIZE] = {};
    int m_saveReport = 0;
    SCA_ULONG m_saveReportFormat = 0;
    SCA_ULONG m_saveReportMode = 0;
    char m_saveReportFile[SCA_PATH_SIZE] = {};
    int m_sendReport = 0;
    SCA_ULONG m_sendReportFormat = 0;
    SCA_ULONG m_sendReportMode = 0;
    char m_sendReportAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_sendReportOptions;
    // Its destructor runs ClearAll, so the actions are destroyed with the command.
    SCA_SearchActionList m_actionList;
    int m_running = 0;
    SCA_ULONG m_sessionId = 0;
    void* m_userData = nullptr;
    SPP_ValueTrend m_spaceTrend;
    SCA_List<SCA_ULONG> m_inputs;
    // SCA_NONE instead of 0 lets a command with no task recorded be told from one whose task id is
    // 0. The report id below follows the same rule.
    SCA_ULONG m_lastTaskId = SCA_NONE;
    SCA_ULONG m_lastReportId = SCA_NONE;
};
