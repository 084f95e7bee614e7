// A worker that runs one database operation (delete, export, import, backup,
// restore) over many stored reports. The report kinds supply the per-report
// steps (DoExportReport, DoImportReport).
#pragma once

#include "SCA_Object.h"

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

class SCA_SqlReporter : public SCA_Object {
public:
    SCA_SqlReporter(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings, SCA_SqlManager* manager)
        : m_config(config), m_userConfig(userConfig), m_settings(settings), m_manager(manager)
    {
        m_status = 1;
    }

    SPP_Config* GetConfig() const { return m_config; }
    SPP_ConfigUser* GetUserConfig() const { return m_userConfig; }
    SCA_ConfigObj* GetSettings() const { return m_settings; }
    SCA_SqlManager* GetSqlManager() const { return m_manager; }

    SCA_ULONG GetOperation() const { return m_operation; }
    void SetOperation(SCA_ULONG code) { m_operation = code; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus; }
    void SetProcessStatus(SCA_ULONG status) { m_processStatus = status; }

    // Status class of the process status for a progress display: 1 done,
    // 3 idle, 4 running, 5 anything else.
    virtual SCA_ULONG GetRepStatus() const;
    // Name of the operation code held: "Delete", "Export", "Import",
    // "Backup", "Restore", else "Operation".
    virtual const char* GetOperationName() const;

    // One report of an operation: written to a report file, or a report
    // file brought into the database. 1 done or skipped, 0 failed.
    virtual int DoExportReport(SCA_SqlReportInfo* info, const char* fileName);
    virtual int DoImportReport(SCA_ULONG reportType, const char* fileName);

private:
    SPP_Config* m_config;
    SPP_ConfigUser* m_userConfig;
    SCA_ConfigObj* m_settings;
    SCA_SqlManager* m_manager;
    SCA_ULONG m_operation = 0;
    SCA_ULONG m_processStatus = SCA_STATUS_IDLE;
};
