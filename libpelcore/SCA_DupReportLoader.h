// The client side's worker thread for operations on reports a server keeps,
// run while a progress dialog polls its status, percentage and text:
//   0 DownloadReport  one report into a report object
//   1 ExportReports   reports into a directory, native or in a report format
//   2 ImportReports   local report files into the server (known ones skipped)
//   3 DeleteReports   reports on the server
//   8 LoadUsers       the owners of the duplicate files of a report in memory
//   9 ArchiveReports  download, check, then delete on the server
// Mode 8 needs no server and is also used with no server interface at all.
//
// Files never land half-written: a download goes to a temporary file that
// becomes the target only when complete; temporary files live in the
// process's private directory, created exclusively. An archived report is
// deleted on the server only once its copy is on disk and reads back as the
// listed report, and an existing different file is never replaced.
//
// A loader that has finished a run (status 1 or 0) must be reset by StopAll
// before the next start. StopAll during a run asks the work to end at its
// next stop test; the run then counts as successful, and the status reads
// 10. Everything handed in by pointer stays the caller's and must outlive
// the run.
#pragma once

#include "SCA_DupUserLoader.h"
#include "SCA_List.h"
#include "SCA_ProgressObj.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <string>

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportInfo;
class SCA_PelimorInterface;
class SPP_Config;

class SCA_DupReportLoader : public SCA_ProgressObj, public SCA_ThreadObj {
public:
    // The interface may be null for mode 8.
    SCA_DupReportLoader(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                        SCA_PelimorInterface* server);
    ~SCA_DupReportLoader() override;

    SCA_DupReportLoader(const SCA_DupReportLoader&) = delete;
    SCA_DupReportLoader& operator=(const SCA_DupReportLoader&) = delete;

    // --- Progress interface. --------------------------------------------
    SCA_ULONG GetProgress() override { return m_state.GetProgress(); }
    // Kept within 0 to 100.
    void SetProgress(SCA_ULONG percent) override { m_state.SetProgress(percent > 100 ? 100 : percent); }
    SCA_ULONG GetProcessStatus() override { return m_state.GetProcessStatus(); }
    void SetProcessStatus(SCA_ULONG status) override { m_state.SetProcessStatus(status); }
    const char* GetStatusString() override { return m_state.GetStatusString(); }
    void Destroy() override { delete this; }
    SCA_ULONG GetRepStatus() override;

    // printf-style; the text is cut to 260 bytes on a character boundary.
    // Always 1.
    int SetStatusString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    SCA_ULONG GetStatusCode() const { return m_statusCode; }
    void SetStatusCode(SCA_ULONG code) { m_statusCode = code; }
    SCA_ULONG GetTotalCount() const { return m_users.GetTotal(); }
    SCA_ULONG GetProcessedCount() const { return m_users.GetProcessed(); }
    // Pool threads of the last owner lookup (0: walked directly).
    SCA_ULONG GetUserPoolWorkers() const { return m_users.GetWorkersUsed(); }
    SCA_ULONG GetMode() const { return m_mode; }

    // --- Starters: 1 when the thread started. -----------------------------
    int DownloadReport(SCA_ULONG reportId, SCA_DupReport* report);
    int ExportReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG format, const char* directory);
    // Each item's name is the path of one local report file.
    int ImportReports(SCA_List<SCA_ULONG>* files);
    int DeleteReports(SCA_List<SCA_DupReportInfo*>* reports);
    // Mode 8: the owners of the report's duplicate files.
    int LoadUsers(SCA_DupReport* report);
    int ArchiveReports(SCA_List<SCA_DupReportInfo*>* reports, const char* directory);

    // Stops a running thread, then sets the status to 10. Always 1.
    int StopAll();

    // One set of the owner lookup, called by the worker pool.
    void LoadUsersProcessCallback(tagSCA_SMP_TASK* task);

    SCA_ULONG ThreadFunc() override;

protected:
    int StartProcess();
    // 1 done or stopped (success), 0 failed; *stopped tells which.
    int DoLoadUsers(SCA_DupReport* report, int* stopped);
    int DoDownloadReport();
    int DoExportReports();
    int DoImportReports();
    int DoDeleteReports();
    int DoArchiveReports();
    // Progress and the 100 ms stop test after an entry; 1 when the loop
    // goes on.
    int NextReport(SCA_ULONG position, SCA_ULONG count);
    // A new empty file "<pid>_<id><suffix>" in the private directory. 1 or 0.
    int ClaimTempFile(SCA_ULONG reportId, const char* suffix, std::string* path);
    int CheckReportList(SCA_List<SCA_DupReportInfo*>* reports, const char* starter);
    int CheckDirectory(const char* directory);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_userConfig;
    SCA_ConfigObj* m_params;
    SCA_PelimorInterface* m_server;
    SCA_ProgressObjEx m_state;
    SCA_ULONG m_statusCode = 0;
    SCA_ULONG m_mode = SCA_NONE;
    SCA_DupReport* m_report = nullptr;
    SCA_ULONG m_reportId = SCA_NONE;
    char m_directory[SCA_PATH_SIZE] = {};
    SCA_ULONG m_format = 0;
    SCA_List<SCA_DupReportInfo*>* m_reportList = nullptr;
    SCA_List<SCA_ULONG>* m_fileList = nullptr;
    SCA_DupUserLoader m_users;
};
