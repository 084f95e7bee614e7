// A worker that runs one database operation over many stored reports on its
// own thread, with progress for a dialog: delete, export or import over a
// list, backup of every stored report to a directory, restore of every
// report file of a directory. It stops between two reports when asked. The
// report kinds supply the per-report steps (DoExportReport, DoImportReport).
//
// The SQL manager is given connected and stays the caller's; while the
// thread runs, only the thread (and the exporters it waits for) use it.
//
// Files written by Export and Backup are named "report_%.6lu.bkr" after the
// database id in the target directory; a name already taken gets a number
// ("report_000012_1.bkr" ...), so no existing file is ever replaced.
// Restore takes the regular files of the directory ending in ".bkr" (links
// are not followed), in name order.
#pragma once

#include "SCA_ProgressObj.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class SPP_Config;
class SPP_ConfigUser;
class SCA_ConfigObj;
class SCA_SqlManager;
class SCA_SqlReportInfo;

// Operation codes.
constexpr SCA_ULONG SCA_SQL_OP_DELETE = 1;
constexpr SCA_ULONG SCA_SQL_OP_EXPORT = 2;
constexpr SCA_ULONG SCA_SQL_OP_IMPORT = 3;
constexpr SCA_ULONG SCA_SQL_OP_BACKUP = 4;
constexpr SCA_ULONG SCA_SQL_OP_RESTORE = 5;

class SCA_SqlReporter : public SCA_ProgressObj, public SCA_ThreadObj {
public:
    SCA_SqlReporter(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings, SCA_SqlManager* manager);
    ~SCA_SqlReporter() override;

    SPP_Config* GetConfig() const { return m_config; }
    SPP_ConfigUser* GetUserConfig() const { return m_userConfig; }
    SCA_ConfigObj* GetSettings() const { return m_settings; }
    SCA_SqlManager* GetSqlManager() const { return m_manager; }

    SCA_ULONG GetOperation() const { return m_operation; }
    void SetOperation(SCA_ULONG code) { m_operation = code; }

    // --- Progress.
    SCA_ULONG GetProgress() override { return m_progress.load(); }
    void SetProgress(SCA_ULONG percent) override { m_progress.store(percent); }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG status) override { m_processStatus.store(status); }
    // A copy of the status text, taken under its lock.
    const char* GetStatusString() override;
    void SetStatusString(const char* text) override;
    // Status class of the process status: 1 done, 3 idle, 4 running, 5
    // anything else.
    SCA_ULONG GetRepStatus() override;
    // Name of the operation code held: "Delete", "Export", "Import",
    // "Backup", "Restore", else "Operation".
    virtual const char* GetOperationName() const;
    void Destroy() override { delete this; }

    // Reports of the last operation: all, done (or skipped) and failed.
    SCA_ULONG GetTotalCount() const { return m_total.load(); }
    SCA_ULONG GetDoneCount() const { return m_done.load(); }
    SCA_ULONG GetFailedCount() const { return m_failed.load(); }

    // --- Operations. Each starts the thread and returns 1, or 0 when an
    // operation is already running, there is no SQL manager, or the thread
    // cannot start (reported).
    int StartDelete(const std::vector<SCA_ULONG>& reportIds);
    int StartExport(const std::vector<SCA_ULONG>& reportIds, const char* directory);
    int StartImport(SCA_ULONG reportType, const std::vector<std::string>& files);
    int StartBackup(const char* directory);
    int StartRestore(SCA_ULONG reportType, const char* directory);
    // Asks the thread to stop after the report in hand and waits for it.
    int StopAll();

    // One report of an operation: written to a report file, or a report
    // file brought into the database. 1 done or skipped, 0 failed.
    virtual int DoExportReport(SCA_SqlReportInfo* info, const char* fileName);
    virtual int DoImportReport(SCA_ULONG reportType, const char* fileName);

    SCA_ULONG ThreadFunc() override;

protected:
    // A free file name for a database report in a directory.
    static std::string BuildExportFileName(const std::string& directory, SCA_ULONG reportId);

private:
    int IsBusy();
    int Start(SCA_ULONG operation);
    int RunOne(std::size_t index);

    SPP_Config* m_config;
    SPP_ConfigUser* m_userConfig;
    SCA_ConfigObj* m_settings;
    SCA_SqlManager* m_manager;
    SCA_ULONG m_operation = 0;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_progress{0};
    std::mutex m_textLock;
    std::string m_text;
    std::string m_textCopy;

    // What the operation works on.
    std::vector<SCA_ULONG> m_ids;
    std::vector<std::string> m_files;
    std::string m_directory;
    SCA_ULONG m_reportType = 0;
    std::atomic<SCA_ULONG> m_total{0};
    std::atomic<SCA_ULONG> m_done{0};
    std::atomic<SCA_ULONG> m_failed{0};
};
