/*
 * Moves duplicate reports between the database and report files, with a report object in memory as
 * the halfway point. An export loads from the database and then writes the file; an import reads
 * the file, looks for a stored twin and then saves. Both run their database half through
 * RunDatabaseStep, which hands the work to a separate exporter and mirrors its progress until it
 * ends.
 */
#include "SCA_DupReporterSql.h"

#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"

#include <cinttypes>

SCA_DupReporterSql::SCA_DupReporterSql(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* settings,
                                       SCA_SqlManager* manager)
    : SCA_SqlReporter(config, userConfig, settings, manager)
{
}

SCA_DupReporterSql::~SCA_DupReporterSql()
{
    // The thread calls this object's steps: it must end before they go.
    StopAll();
}

int SCA_DupReporterSql::RunDatabaseStep(SCA_DupReport* report, SCA_ULONG reportId, SCA_ULONG operation)
{
    SCA_DupReporter exporter(GetConfig(), GetUserConfig(), GetSettings());
    if (!exporter.StartProcess(GetSqlManager(), report, reportId, operation))
        return 0;
    // This thread only waits while the exporter talks to the database, so
    // the shared SQL manager has one user at a time.
    while (exporter.GetProcessStatus() == SCA_STATUS_RUNNING) {
        exporter.Wait(200);
        SetProgress(exporter.GetProgress());
    }
    // Leaving the loop only tells that the exporter no longer runs; any final status but completed
    // counts as a failure.
    return exporter.GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
}

int SCA_DupReporterSql::DoExportReport(SCA_SqlReportInfo* info, const char* fileName)
{
    SCA_DupReport report(GetConfig(), GetUserConfig(), GetSettings());
    if (!info)
        return 0;
    if (info->GetReportType() != SCA_DUP_REPORT_TYPE)
        return 1;
    if (!RunDatabaseStep(&report, info->GetReportId(), SCA_REPORTER_SQL_LOAD))
        return 0;
    SCA_ULONG error = 0;
    // The error code goes no further: the caller learns only 1 or 0.
    return report.Save(fileName, nullptr, &error) ? 1 : 0;
}

int SCA_DupReporterSql::DoImportReport(SCA_ULONG reportType, const char* fileName)
{
    SCA_DupReport report(GetConfig(), GetUserConfig(), GetSettings());
    if (reportType != SCA_DUP_REPORT_TYPE)
        return 1;
    SCA_ULONG error = 0;
    if (!report.Load(fileName, nullptr, 1, &error))
        return 0;
    SCA_ULONG stored = SCA_NONE;
    if (GetSqlManager()->IsReportExists(SCA_DUP_REPORT_TYPE, report.GetDate(), report.GetTime(), report.GetHostName(),
                                        &stored)) {
        SCA_REPORT(SCA_LEVEL_INFO, "This report (%" PRIu32 ") is already in the database.", stored);
        return 1;
    }
    // SCA_NONE stands in for the id because this save makes a new database report instead of
    // naming a stored one.
    return RunDatabaseStep(&report, SCA_NONE, SCA_REPORTER_SQL_SAVE);
}
