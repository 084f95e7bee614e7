// The client side's worker thread for operations on reports, run while a
// progress dialog polls its status, percentage and text. Mode 8 resolves
// the owners of the duplicate files of a report in memory and needs no
// server; it is also used with no server interface at all.
//
// A loader that has finished a run (status 1 or 0) must be reset by StopAll
// before the next start. StopAll during a run asks the work to end at its
// next stop test; the run then counts as successful, and the status reads
// 10. Everything handed in by pointer stays the caller's and must outlive
// the run.
#pragma once

#include "SCA_DupUserLoader.h"
#include "SCA_ProgressObj.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_ThreadObj.h"

#include <atomic>

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_DupReport;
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
    // Mode 8: the owners of the report's duplicate files.
    int LoadUsers(SCA_DupReport* report);

    // Stops a running thread, then sets the status to 10. Always 1.
    int StopAll();

    // One set of the owner lookup, called by the worker pool.
    void LoadUsersProcessCallback(tagSCA_SMP_TASK* task);

    SCA_ULONG ThreadFunc() override;

protected:
    int StartProcess();
    // 1 done or stopped (success), 0 failed; *stopped tells which.
    int DoLoadUsers(SCA_DupReport* report, int* stopped);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_userConfig;
    SCA_ConfigObj* m_params;
    SCA_PelimorInterface* m_server;
    SCA_ProgressObjEx m_state;
    SCA_ULONG m_statusCode = 0;
    SCA_ULONG m_mode = SCA_NONE;
    SCA_DupReport* m_report = nullptr;
    SCA_DupUserLoader m_users;
};
