// The export thread: the one way a duplicate report is written somewhere
// else. A caller builds a reporter, sets its options, starts one operation
// and polls GetProcessStatus until it leaves 11 (running):
//   - StartExport to a file (plain or, with the compress option, a ZIP
//     archive) or into a list of text lines, in a report format and mode;
//   - StartProcess with operation 16 (save into the SQL report store) or 8
//     (load a stored report).
//
// Files are never written in place: the document goes to a temporary file
// beside the target, which replaces the target only when the export has
// succeeded. A failed or stopped export leaves the target as it was.
//
// Status, progress and the status texts may be read from any thread while
// the worker runs. The report, the category table, the output list and the
// SQL manager belong to the caller and must not change until the status has
// left 11.
#pragma once

#include "SCA_List.h"
#include "SCA_NameHashTable.h"
#include "SCA_ProgressObj.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_ThreadObj.h"
#include "SPP_ReportFormat.h"
#include "tagSCA_CLS_CATEGORY.h"

#include <atomic>
#include <string>

class SCA_ConfigObj;
class SCA_DupReport;
class SCA_SqlManager;
class SCA_StringList;
class SPP_Config;
class SPP_ConfigUser;

// Report modes.
constexpr SCA_ULONG SCA_REPORT_MODE_SUMMARY = 0;
constexpr SCA_ULONG SCA_REPORT_MODE_ORIGINALS = 1;
constexpr SCA_ULONG SCA_REPORT_MODE_ALL_FILES = 5;

// SQL store operations of StartProcess.
constexpr SCA_ULONG SCA_REPORTER_SQL_SAVE = 16;
constexpr SCA_ULONG SCA_REPORTER_SQL_LOAD = 8;

typedef SCA_NameHashTable<tagSCA_CLS_CATEGORY*> SCA_CategoryTable;
typedef SCA_List<tagSCA_CLS_CATEGORY*> SCA_CategoryList;

class SCA_DupReporter : public SCA_ProgressObj, public SCA_ThreadObj {
public:
    // A reporter neither compressing nor filtering; manageReports as
    // SetManageReports.
    SCA_DupReporter(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* params, int manageReports = 0);
    // Stops a running operation first.
    ~SCA_DupReporter() override;

    SCA_DupReporter(const SCA_DupReporter&) = delete;
    SCA_DupReporter& operator=(const SCA_DupReporter&) = delete;

    // --- Progress interface. --------------------------------------------
    SCA_ULONG GetProgress() override { return m_state.GetProgress(); }
    // Kept within 0 to 100.
    void SetProgress(SCA_ULONG percent) override { m_state.SetProgress(percent > 100 ? 100 : percent); }
    SCA_ULONG GetProcessStatus() override { return m_state.GetProcessStatus(); }
    void SetProcessStatus(SCA_ULONG status) override { m_state.SetProcessStatus(status); }
    const char* GetStatusString() override { return m_state.GetStatusString(); }
    void SetStatusString(const char* text) override { m_state.SetStatusString(text); }
    // A whole copy of the status text (GetStatusString may change under a
    // reader on another thread).
    int CopyStatusString(char* buffer, SCA_ULONG size) override { return m_state.CopyStatusString(buffer, size); }
    void Destroy() override { delete this; }
    // "Export" or "Load".
    const char* GetOperationName();

    // --- Operations. -----------------------------------------------------
    // Export to a file: 1 when the worker started. The path is taken whole
    // (at most 4095 bytes); a longer one is refused.
    int StartExport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, const char* path);
    // Export into the list, one string per line of the document.
    int StartExport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_StringList* lines);
    // Operation 16 saves the report into the store (its id then comes from
    // GetReportId; the id argument is not used), 8 loads the stored report of
    // the id into the report. Only an idle reporter starts one.
    int StartProcess(SCA_SqlManager* manager, SCA_DupReport* report, SCA_ULONG reportId, SCA_ULONG operation);
    // Stops the worker when it runs and waits for it; always 1.
    int StopAll();

    // Chooses the categories a report shows (appended to out, pointing into
    // the caller's array) and writes the section title into title.
    int FillExpCats(tagSCA_CLS_CATEGORY** categories, SCA_ULONG count, SCA_CategoryList* out, char* title,
                    SCA_ULONG titleSize, int all);
    // Name of the category mode for chart and column titles.
    const char* GetCatModeDescription();

    // --- Options and results. -------------------------------------------
    SPP_Config* GetConfig() const { return m_config; }
    SPP_ConfigUser* GetUserConfig() const { return m_userConfig; }
    SCA_ConfigObj* GetParams() const { return m_params; }
    int GetManageReports() const { return m_manageReports; }
    void SetManageReports(int manage) { m_manageReports = manage ? 1 : 0; }
    SCA_ULONG GetReportFormat() const { return m_reportFormat; }
    SCA_ULONG GetReportMode() const { return m_reportMode; }
    void SetReportMode(SCA_ULONG mode) { m_reportMode = mode; }
    const char* GetOutputPath() const { return m_outputPath; }
    SCA_StringList* GetOutputList() const { return m_outputList; }
    SCA_ULONG GetReportId() const { return m_reportId.load(std::memory_order_acquire); }
    SCA_DupReport* GetReport() const { return m_report; }
    int GetCompress() const { return m_compress; }
    void SetCompress(int compress) { m_compress = compress ? 1 : 0; }
    int IsFilterActive() const { return m_filterActive; }
    void SetFilterActive(int active) { m_filterActive = active ? 1 : 0; }
    SCA_CategoryTable* GetCategories() const { return m_categories; }
    void SetCategories(SCA_CategoryTable* categories) { m_categories = categories; }
    SCA_UINT64 GetCatSpace() const { return m_catSpace; }
    void SetCatSpace(SCA_UINT64 space) { m_catSpace = space; }
    SCA_ULONG GetCatFiles() const { return m_catFiles; }
    void SetCatFiles(SCA_ULONG files) { m_catFiles = files; }
    SCA_ULONG GetCatMode() const { return m_catMode; }
    void SetCatMode(SCA_ULONG mode) { m_catMode = mode; }
    SCA_ULONG GetMaxSet() const { return m_maxSet; }
    void SetMaxSet(SCA_ULONG maxSet) { m_maxSet = maxSet; }
    SCA_ULONG GetFilteredSets() const { return m_filteredSets; }
    void SetFilteredSets(SCA_ULONG sets) { m_filteredSets = sets; }
    SCA_UINT64 GetMaxFilteredSpace() const { return m_maxFilteredSpace; }
    void SetMaxFilteredSpace(SCA_UINT64 space) { m_maxFilteredSpace = space; }
    SCA_ULONG GetDateFormatA() const { return m_dateFormat; }
    void SetDateFormat(SCA_ULONG format) { m_dateFormat = format; }
    const char* GetDateDelimiter() const { return m_dateDelimiter; }
    void SetDateDelimiter(const char* delimiter);

    // Why the last operation failed: the first error reported on its thread
    // (a file that could not be written, the database's answer), or "" when
    // none was. Read once the status has left 11.
    const std::string& GetFailureReason() const { return m_failureReason; }

    // 1 once StopAll asked a running export to end; the writers test it
    // once per set.
    int IsStopping() { return IsStopRequested(); }

    SCA_ULONG ThreadFunc() override;

protected:
    int DoProcessSql();
    int DoProcessSummary();
    int DoProcessFull();
    // Prunes old generated report files beside the output path.
    int ManageReportFiles();

private:
    int BeginExport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode);
    int StartThread(const char* source);

    SPP_Config* m_config;
    SPP_ConfigUser* m_userConfig;
    SCA_ConfigObj* m_params;
    int m_manageReports = 0;
    SCA_ProgressObjEx m_state; // status, progress and status text
    char m_operationName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_reportFormat = SPP_REPORT_PDF;
    SCA_ULONG m_reportMode = SCA_REPORT_MODE_ALL_FILES;
    char m_outputPath[SCA_PATH_SIZE] = {};
    SCA_StringList* m_outputList = nullptr;
    SCA_SqlManager* m_sqlManager = nullptr;
    SCA_ULONG m_sqlOperation = SCA_NONE;
    std::atomic<SCA_ULONG> m_reportId{SCA_NONE};
    SCA_DupReport* m_report = nullptr;
    int m_compress = 0;
    int m_filterActive = 0;
    SCA_CategoryTable* m_categories = nullptr;
    SCA_UINT64 m_catSpace = 0;
    SCA_ULONG m_catFiles = 0;
    SCA_ULONG m_catMode = SCA_NONE;
    SCA_ULONG m_maxSet = 1000;
    SCA_ULONG m_filteredSets = 0;
    SCA_UINT64 m_maxFilteredSpace = 0;
    SCA_ULONG m_dateFormat = 0;
    char m_dateDelimiter[SCA_DATE_SIZE] = "-";
    // Written by the worker before its final status, read after it.
    std::string m_failureReason;
};
