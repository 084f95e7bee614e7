// A web task that saves one stored report: as a file in the reports
// directory (type 0, any export format) or into the SQL report database
// (type 1). The page fills it before StartProcess; nothing of it changes
// while its thread runs.
//
// The export reads the store's loaded report under the report's shared lock
// and holds the report's export lock for its whole run: the title the task
// gives the report is seen by its own export only and put back afterwards.
#pragma once

#include "SCA_WebReportLocks.h"
#include "SCA_WebTask.h"

class SCA_DupReportManager;
class SCA_DupReporter;
class SCA_PelimorService;

class SCA_WebTaskReport : public SCA_WebTask {
public:
    // service reads the user configuration; reports is the server's store.
    SCA_WebTaskReport(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_PelimorService* service,
                      SCA_DupReportManager* reports, SCA_ULONG type, SCA_WebReportLocks* locks);
    // Stops a running thread (and with it its exporter) and joins it.
    ~SCA_WebTaskReport() override;

    SCA_ULONG ThreadFunc() override;
    int StartProcess() override;
    int StopProcess() override;
    using SCA_WebTask::GetStatus;
    bool IsReportTask() const override { return true; }
    std::string GetTitle() const override;
    void GetStatus(std::string* text, std::string* link) const override;
    SCA_ULONG GetButtonCount() const override { return 1; }
    int GetButton(SCA_ULONG index, std::string* label, std::string* link) const override;

    int SaveReportFile();
    int SaveDatabaseReport();

    SCA_ULONG m_reportId = 0xFFFFFFFF;
    SCA_ULONG m_reportsMode = 0;
    SCA_ULONG m_reportFormat = 0;
    SCA_ULONG m_filterActive = 0;
    SCA_ULONG m_filteredSets = 0;
    SCA_UINT64 m_maxFilteredSpace = 0;
    std::string m_reportTitle = "Duplicate Files Report";
    // A bare file name of the reports directory.
    std::string m_outputFile;

private:
    // Runs the started reporter to its end, stopping it when this task is
    // asked to stop. Its final status.
    SCA_ULONG WaitForReporter(SCA_DupReporter* reporter);

    SCA_PelimorService* m_service;
    SCA_DupReportManager* m_reports;
    SCA_WebReportLocks* m_locks;
    // Why the operation failed (the reporter's reason, else the first error
    // of the task's thread): written before the status turns 0, read after.
    std::string m_failureReason;
};
