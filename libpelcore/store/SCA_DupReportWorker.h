// Runs one long operation on stored reports, or on one report in memory, on
// a thread of its own while a progress dialog polls its status, percentage
// and texts. Each mode has its own starter:
//   0 LoadReport       a stored report into a report object
//   1 ExportReports    stored reports into a directory, in a report format
//   2 ImportReports    report files into the store (known ones are skipped)
//   3 DeleteReports    stored reports
//   4 SaveSummaryReport one summary document over stored reports
//   5 ClassifyReports  stored reports into one classifier's categories
//   6 SearchFiles      a file-search command over stored reports
//   7 LoadUsers        the owners of a report's duplicate files
//   8 LoadReportFile   a report file into a report object
//   9 AddReport        a report into the store
//  10 BuildChartList   the charts of one report, per classification mode
// Modes 0 to 6 and 9 need a report manager; 7, 8 and 10 work without one.
//
// A worker that has finished a run (status 1 or 0) must be reset by StopAll
// before the next start. StopAll during a run asks the work to end at its
// next stop test; the run then counts as successful with the work done so
// far, and the status reads 10. Everything handed in by pointer stays the
// caller's and must outlive the run.
#pragma once

#include "SCA_DupReportJob.h"

#include <atomic>

class SCA_ChartList;
class SCA_DupCommand;
class SCA_DupReportIndex;
class SCA_DupReportManager;

class SCA_DupReportWorker : public SCA_DupReportJob {
public:
    SCA_DupReportWorker(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* settings,
                        SCA_DupReportManager* manager);
    ~SCA_DupReportWorker() override;

    SCA_DupReportWorker(const SCA_DupReportWorker&) = delete;
    SCA_DupReportWorker& operator=(const SCA_DupReportWorker&) = delete;

    SCA_UINT64 GetStartTime() override { return m_startTime.load(std::memory_order_acquire); }
    const char* GetStatusStringEx(SCA_ULONG) override { return m_stateEx.GetStatusString(); }
    SCA_ULONG GetTotalFiles() override { return m_totalFiles.load(std::memory_order_acquire); }
    SCA_UINT64 GetTotalSpace() override { return m_totalSpace.load(std::memory_order_acquire); }
    const char* GetStatusStringEx() { return GetStatusStringEx(0); }

    int SetStatusStringEx(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- Starters: 1 when the thread started. -----------------------------
    int LoadReport(SCA_ULONG reportId, SCA_DupReport* report);
    int ExportReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG format, const char* directory);
    // Each item's name is the path of one report file.
    int ImportReports(SCA_List<SCA_ULONG>* files);
    int DeleteReports(SCA_List<SCA_DupReportInfo*>* reports);
    // Format 0, 1, 2, 5, 6, 9 or 14; the section mask and the day count go
    // to the summary writer unchanged.
    int SaveSummaryReport(SCA_List<SCA_DupReportInfo*>* reports, const char* fileName, SCA_ULONG format,
                          SCA_ULONG sections, SCA_ULONG days);
    int ClassifyReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_DupClassifier* classifier, SCA_ULONG clsMode);
    int SearchFiles(SCA_List<SCA_DupReportInfo*>* reports, SCA_SearchCommand* command, SCA_SearchReport* searchReport);
    int LoadUsers(SCA_DupReport* report);
    int LoadReportFile(const char* fileName, SCA_DupReport* report);
    int AddReport(SCA_DupCommand* command, SCA_DupReport* report);
    // Each item's element is one classification mode.
    int BuildChartList(SCA_DupReport* report, SCA_List<SCA_ULONG>* clsModes, SCA_ChartList* charts);

    // The id mode 9 stored the report under.
    SCA_ULONG GetReportId() const { return m_reportId; }
    SCA_ULONG GetErrorCode() override { return m_errorCode; }
    SCA_ULONG GetProcessedFiles() const { return m_users.GetProcessed(); }

    SCA_ULONG ThreadFunc() override;

protected:
    int StartProcess() override;

    int DoLoadReport();
    int DoExportReports();
    int DoImportReports();
    int DoDeleteReports();
    int DoSaveSummaryReport();
    int DoClassifyReports();
    int DoSearchFiles();
    int DoLoadReportFile();
    int DoAddReport();
    int DoBuildChartList();

    // Reads a stored report into the temporary report.
    int ReadReport(SCA_DupReportInfo* info, SCA_DupReport* into);
    int ReadListed(SCA_DupReportInfo* info, SCA_DupReport* report, const char* context) override;

    SCA_DupReportManager* m_manager;
    SCA_DupReportIndex* m_index = nullptr;

    SCA_ProgressObjEx m_stateEx; // the second status text
    SCA_ULONG m_errorCode = 0;
    std::atomic<SCA_UINT64> m_startTime{0};
    std::atomic<SCA_ULONG> m_totalFiles{0};
    std::atomic<SCA_UINT64> m_totalSpace{0};

    SCA_DupCommand* m_command = nullptr;
    SCA_ChartList* m_chartList = nullptr;
    SCA_List<SCA_ULONG>* m_clsModeList = nullptr;
};
