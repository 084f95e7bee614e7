// The client side's worker thread for operations on reports a server keeps,
// run while a progress dialog polls its status, percentage and text:
//   0 DownloadReport  one report into a report object
//   1 ExportReports   reports into a directory, native or in a report format
//   2 ImportReports   local report files into the server (known ones skipped,
//                     the others left out named with their reason)
//   3 DeleteReports   reports on the server
//   4 SaveSummaryReport one summary document over reports on the server
//   6 ClassifyReports  reports on the server into one classifier's categories
//   7 SearchFiles     a file-search command over reports on the server
//   8 LoadUsers       the owners of the duplicate files of a report in memory
//   9 ArchiveReports  download, check, then delete on the server
// Mode 8 needs no server and is also used with no server interface at all.
//
// Modes 4, 6 and 7 fetch one report at a time into a temporary file that is
// gone once the report is read. Files never land half-written: a download goes
// to a temporary file that becomes the target only when complete; temporary
// files live in the process's private directory, created exclusively. An
// archived report is deleted on the server only once its copy is on disk and
// reads back as the listed report, and an existing different file is never
// replaced.
//
// A loader that has finished a run (status 1 or 0) must be reset by StopAll
// before the next start. StopAll during a run asks the work to end at its
// next stop test; the run then counts as successful, and the status reads
// 10. Everything handed in by pointer stays the caller's and must outlive
// the run.
#pragma once

#include "SCA_DupReportJob.h"
#include "SCA_Report.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class SCA_SearchRuleList;
class SCA_PelimorInterface;

class SCA_DupReportLoader : public SCA_DupReportJob {
public:
    // The interface may be null for mode 8.
    SCA_DupReportLoader(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                        SCA_PelimorInterface* server);
    ~SCA_DupReportLoader() override;

    SCA_DupReportLoader(const SCA_DupReportLoader&) = delete;
    SCA_DupReportLoader& operator=(const SCA_DupReportLoader&) = delete;

    // Why the last run failed, for the caller's message: the code of the
    // step that failed (a transfer's or a report file's; 0 when the step
    // gave none) and the first error reported for it (the export's own
    // reason too, which its writer reports on a thread of its own); "" when
    // nothing was reported. Read after the run.
    SCA_ULONG GetErrorCode() override { return m_errorCode; }
    const std::string& GetFailureReason() const { return m_failureReason; }

    SCA_ULONG GetStatusCode() const { return m_statusCode; }
    void SetStatusCode(SCA_ULONG code) { m_statusCode = code; }
    SCA_ULONG GetTotalCount() const { return m_users.GetTotal(); }
    SCA_ULONG GetProcessedCount() const { return m_users.GetProcessed(); }

    // --- Starters: 1 when the thread started. -----------------------------
    int DownloadReport(SCA_ULONG reportId, SCA_DupReport* report);
    int ExportReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG format, const char* directory);
    // Each item's name is the path of one local report file.
    int ImportReports(SCA_List<SCA_ULONG>* files);
    // The files the last import did not bring in for a fault, each with the
    // reason as the user reads it (a file the server already holds is no
    // fault and is not named). Read after the run.
    const std::vector<std::pair<std::string, std::string>>& GetNotImported() const { return m_notImported; }
    int DeleteReports(SCA_List<SCA_DupReportInfo*>* reports);
    // The same reason (with the server's where the server refused a step).
    const std::string& GetFailure() const { return m_failureReason; }
    // Format 0, 1, 2, 5, 6, 9 or 14; the section mask and the day count go
    // to the summary writer unchanged.
    int SaveSummaryReport(SCA_List<SCA_DupReportInfo*>* reports, const char* fileName, SCA_ULONG format,
                          SCA_ULONG sections, SCA_ULONG days);
    // Classification mode 103 (owners) looks the owners up first where a
    // report lacks them. The rule list may be null.
    int ClassifyReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_DupClassifier* classifier, SCA_ULONG clsMode,
                        SCA_SearchRuleList* rules);
    int SearchFiles(SCA_List<SCA_DupReportInfo*>* reports, SCA_SearchCommand* command, SCA_SearchReport* searchReport);
    // Mode 8: the owners of the report's duplicate files.
    int LoadUsers(SCA_DupReport* report);
    int ArchiveReports(SCA_List<SCA_DupReportInfo*>* reports, const char* directory);

    // Stops a running thread, then sets the status to 10. Always 1 (it
    // stands in for the job thread's own). Work
    // that has not ended kStopGraceMs after the stop request is waiting on
    // the server: that wait is interrupted and the connection closed, so a
    // stop never waits for a server that stopped answering.
    int StopAll();
    static constexpr SCA_ULONG kStopGraceMs = 500;

    // Called on the loader's thread when a run has ended, after its status
    // (1 or 0), progress and text are set, so a progress dialog can close at
    // once instead of on its next poll. It must only hand the news on (post
    // an event), never call back into the loader. It may be set while a run
    // goes; a run that ended before it was set does not call it.
    void SetEndNotice(std::function<void()> notice);

    SCA_ULONG ThreadFunc() override;

protected:
    int StartProcess() override;
    int DoDownloadReport();
    int DoExportReports();
    int DoImportReports();
    int DoDeleteReports();
    int DoArchiveReports();
    int DoSaveSummaryReport();
    int DoClassifyReports();
    int DoSearchFiles();
    // The listed report from the server into report, through a temporary
    // file of the private directory that is gone afterwards; failures are
    // reported starting with context (a failed load by the report itself).
    // 1 or 0.
    int ReadListed(SCA_DupReportInfo* info, SCA_DupReport* report, const char* context) override;
    // The level a failure of the run is reported at: an error, or a debug
    // note once the user stopped the run (the stop interrupts the request
    // that waits, and its failure is the user's own cancel).
    SCA_ULONG FailureLevel() { return IsStopRequested() ? SCA_LEVEL_DEBUG : SCA_LEVEL_ERROR; }
    // 1 when the private temporary directory is there.
    int HasTempDir();
    // A new empty file "<pid>_<id><suffix>" in the private directory. 1 or 0.
    int ClaimTempFile(SCA_ULONG reportId, const char* suffix, std::string* path);
    // Reports a refused GetReportFileName with the server's reason (a
    // report it holds in memory and cannot put in a file says so).
    void RefusedFileName(const char* context, SCA_ULONG reportId);

    SCA_PelimorInterface* m_server;
    SCA_ULONG m_statusCode = 0;
    SCA_ULONG m_errorCode = 0;
    std::string m_failureReason;
    std::vector<std::pair<std::string, std::string>> m_notImported;
    SCA_SearchRuleList* m_rules = nullptr;
    std::mutex m_noticeLock; // guards m_endNotice
    std::function<void()> m_endNotice;
};
