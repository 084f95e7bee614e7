// The duplicate-report steps of the database operations: one stored report
// written out as a report file, and one report file brought into the
// database. Only duplicate reports (type 201) are handled; any other type is
// skipped and counted as done.
#pragma once

#include "SCA_SqlReporter.h"

class SCA_DupReport;

class SCA_DupReporterSql : public SCA_SqlReporter {
public:
    SCA_DupReporterSql(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings,
                       SCA_SqlManager* manager);
    ~SCA_DupReporterSql() override;

    // Loads the stored report and saves it to the file (written beside it
    // and renamed on success, so a failure leaves no file). 1 done or
    // skipped, 0 failed.
    int DoExportReport(SCA_SqlReportInfo* info, const char* fileName) override;
    // Reads the file and stores it as a new database report, unless a report
    // of the same date, time and host is there already (then 1, with a
    // level-3 report). An unreadable file fails before the database is
    // touched.
    int DoImportReport(SCA_ULONG reportType, const char* fileName) override;

    void Destroy() override { delete this; }

private:
    // The exporter's database load (operation 8) or save (16) of one report,
    // with its progress copied into this object's.
    int RunDatabaseStep(SCA_DupReport* report, SCA_ULONG reportId, SCA_ULONG operation);
};
