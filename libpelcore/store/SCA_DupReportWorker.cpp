/*
 * Runs one long report operation at a time on a background thread. A starter keeps its arguments
 * in members, sets a mode number and starts the job; ThreadFunc picks the matching Do method by
 * that number and passes its result to EndJob. Operations on several reports walk their list
 * through a shared pass that calls a step for each item, while progress and status text go into
 * members meant to be read during the run. Reports, classifiers and chart lists are kept as plain
 * pointers, so the caller must keep them alive until the job has ended.
 */
#include "SCA_DupReportWorker.h"

#include "SCA_ChartList.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportPass.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_Time.h"
#include "SPP_Product.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

// The manager may be null: the index is then null too, and the operations that need the store fail
// at their own checks.
SCA_DupReportWorker::SCA_DupReportWorker(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* settings,
                                         SCA_DupReportManager* manager)
    : SCA_DupReportJob("SCA_DupReportWorker", config, userConfig, settings), m_manager(manager)
{
    m_index = manager ? manager->GetReportIndex() : nullptr;
    m_status = 1;
}

// Stopping belongs here and not in a base destructor: the thread runs this class's ThreadFunc and
// uses its members, which are already gone when a base destructor runs.
SCA_DupReportWorker::~SCA_DupReportWorker()
{
    StopAll();
}

// Formats into a fixed buffer, so a text longer than 1023 characters is cut. It goes to m_stateEx,
// apart from the main status text that the Do methods set in m_state.
int SCA_DupReportWorker::SetStatusStringEx(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_stateEx.SetStatusString(text);
    return 1;
}

// --- Starters ---------------------------------------------------------------

int SCA_DupReportWorker::LoadReport(SCA_ULONG reportId, SCA_DupReport* report)
{
    // The arguments must be in place before StartProcess, because the new thread reads them at
    // once. Mode 0 here selects the operation and has nothing to do with the reports mode 0 of the
    // store.
    m_reportId = reportId;
    m_report = report;
    m_mode = 0;
    return StartProcess();
}

int SCA_DupReportWorker::ExportReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG format, const char* directory)
{
    // The lambda takes the arguments that go beyond the list. It returns 0 when KeepDirectory
    // refuses the directory, and the format is then left as it was.
    return StartOnReports(reports, "SCA_DupReportWorker::ExportReports: report list is invalid", 1, [&] {
        if (!KeepDirectory(directory, "SCA_DupReportWorker::ExportReports: reports directory is invalid"))
            return 0;
        m_format = format;
        return 1;
    });
}

int SCA_DupReportWorker::ImportReports(SCA_List<SCA_ULONG>* files)
{
    // The paths travel as the names of the list items, not as their numeric elements;
    // DoImportReports reads them from there.
    return StartOnFiles(files, "SCA_DupReportWorker::ImportReports: report file list is invalid", 2);
}

int SCA_DupReportWorker::DeleteReports(SCA_List<SCA_DupReportInfo*>* reports)
{
    return StartOnReports(reports, "SCA_DupReportWorker::DeleteReports: report list is invalid", 3);
}

int SCA_DupReportWorker::SaveSummaryReport(SCA_List<SCA_DupReportInfo*>* reports, const char* fileName,
                                           SCA_ULONG format, SCA_ULONG sections, SCA_ULONG days)
{
    return StartOnReports(reports, "SCA_DupReportWorker::SaveSummaryReport: report list is invalid", 4, [&] {
        if (!KeepFileName(fileName, "SCA_DupReportWorker::SaveSummaryReport: report file name is invalid"))
            return 0;
        m_format = format;
        m_summarySections = sections;
        m_summaryDays = days;
        return 1;
    });
}

int SCA_DupReportWorker::ClassifyReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_DupClassifier* classifier,
                                         SCA_ULONG clsMode)
{
    return StartOnReports(reports, "SCA_DupReportWorker::ClassifyReports: report list is invalid", 5, [&] {
        m_classifier = classifier;
        m_clsMode = clsMode;
        return 1;
    });
}

int SCA_DupReportWorker::SearchFiles(SCA_List<SCA_DupReportInfo*>* reports, SCA_SearchCommand* command,
                                     SCA_SearchReport* searchReport)
{
    return StartOnReports(reports, "SCA_DupReportWorker::SearchFiles: report list is invalid", 6, [&] {
        m_searchCommand = command;
        m_searchReport = searchReport;
        return 1;
    });
}

int SCA_DupReportWorker::LoadUsers(SCA_DupReport* report)
{
    m_totalFiles.store(0);
    m_users.ResetProcessed();
    m_report = report;
    m_mode = 7;
    return StartProcess();
}

int SCA_DupReportWorker::LoadReportFile(const char* fileName, SCA_DupReport* report)
{
    // A name that CopyWhole does not take leaves m_fileName empty, so neither a cut name nor the
    // one of an earlier job is opened. The job still starts, and the caller learns the outcome
    // from its result.
    if (!CopyWhole(m_fileName, sizeof(m_fileName), fileName))
        m_fileName[0] = 0;
    m_report = report;
    m_mode = 8;
    return StartProcess();
}

int SCA_DupReportWorker::AddReport(SCA_DupCommand* command, SCA_DupReport* report)
{
    // The id the store gives the report is not known when this returns; DoAddReport puts it into
    // m_reportId on the thread.
    m_command = command;
    m_report = report;
    m_mode = 9;
    return StartProcess();
}

int SCA_DupReportWorker::BuildChartList(SCA_DupReport* report, SCA_List<SCA_ULONG>* clsModes, SCA_ChartList* charts)
{
    m_totalFiles.store(0);
    m_users.ResetProcessed();
    m_report = report;
    m_clsModeList = clsModes;
    m_chartList = charts;
    m_mode = 10;
    return StartProcess();
}

int SCA_DupReportWorker::StartProcess()
{
    // The counters and the start time are reset in a callback handed to StartJob rather than
    // before the call, so StartJob decides when the figures of the previous job go.
    return StartJob("SCA_DupReportWorker::StartProcess: already running.",
                    "SCA_DupReportWorker::StartProcess: cannot start process thread", [this] {
                        m_totalFiles.store(0);
                        m_totalSpace.store(0);
                        m_usersProgress = 0;
                        m_startTime.store(SCA_GetAbsTime());
                    });
}

// --- The thread -------------------------------------------------------------

SCA_ULONG SCA_DupReportWorker::ThreadFunc()
{
    // The case numbers are the values the starters put into m_mode, so a new operation needs its
    // number in both places. A number without a case is reported and ends the job as failed.
    int ok = 0;
    switch (m_mode) {
    case 0: ok = DoLoadReport(); break;
    case 1: ok = DoExportReports(); break;
    case 2: ok = DoImportReports(); break;
    case 3: ok = DoDeleteReports(); break;
    case 4: ok = DoSaveSummaryReport(); break;
    case 5: ok = DoClassifyReports(); break;
    case 6: ok = DoSearchFiles(); break;
    case 7: {
        int stopped = 0;
        // The file count is stored before the owner lookup starts, so that its progress has a
        // total to be measured against.
        m_totalFiles.store(m_report ? m_report->CalcCurrentDupFileCount() : 0);
        ok = DoLoadUsers(m_report, &stopped);
        break;
    }
    case 8: ok = DoLoadReportFile(); break;
    case 9: ok = DoAddReport(); break;
    case 10: ok = DoBuildChartList(); break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::ThreadFunc: unsupported process mode - %ld",
                   static_cast<long>(static_cast<SCA_LONG>(m_mode)));
        ok = 0;
        break;
    }
    return EndJob(ok);
}

int SCA_DupReportWorker::ReadReport(SCA_DupReportInfo* info, SCA_DupReport* into)
{
    // Always reads from the local store, and gives 0 without a manager. No progress object is
    // passed, so loading a single report does not disturb the progress of the whole list.
    return m_manager && m_manager->LoadReport(0, info->GetReportId(), into, nullptr);
}

// The same load as ReadReport, but a failure is reported here under the caller's name, so callers
// need no message of their own.
int SCA_DupReportWorker::ReadListed(SCA_DupReportInfo* info, SCA_DupReport* report, const char* context)
{
    if (ReadReport(info, report))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot load report - " SCA_FMT_UL, context, info->GetReportId());
    return 0;
}

int SCA_DupReportWorker::DoLoadReport()
{
    m_state.SetStatusString("Loading Dupicate Files Report ...");
    // The worker passes itself as the progress object, so a single load shows its own progress,
    // unlike the list operations that load through ReadReport.
    if (!m_manager || !m_report || !m_manager->LoadReport(0, m_reportId, m_report, this)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoLoadReport: Cannot load report - " SCA_FMT_UL, m_reportId);
        return 0;
    }
    return 1;
}

// Loads each listed report into one reused object and writes it to the directory under a name made
// from its id. A step that fails returns 0; files written before it stay.
int SCA_DupReportWorker::DoExportReports()
{
    SCA_DupReport report(m_config, m_userConfig, m_settings);
    return SCA_ForEachReport(Pass("Exporting"), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        SCA_ULONG id = it->element->GetReportId();
        if (!ReadReport(it->element, &report)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoExportReports: cannot load report - " SCA_FMT_UL, id);
            return 0;
        }
        // BKR has its extension supplied further down, so a null here is fine for it alone. SQL
        // also gets null and is therefore refused by the next check, as is a format without a
        // known extension.
        const char* ext =
            m_format == SPP_REPORT_BKR || m_format == SPP_REPORT_SQL ? nullptr : SPP_GetReportFileExt(m_format);
        if (m_format != SPP_REPORT_BKR && !ext) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoExportReports: invalid report format - " SCA_FMT_UL,
                       m_format);
            return 0;
        }
        char name[SCA_PATH_SIZE + 64];
        // The id is padded to at least six digits: 42 as BKR gives a name ending in
        // "report_000042.bkr", while 1234567 is printed in full.
        std::snprintf(name, sizeof(name), "%s/pelimor_report_%.6" PRIu32 ".%s", m_directory, id, ext ? ext : "bkr");
        char path[SCA_PATH_SIZE];
        if (!SCA_NormalizeLocalPath(name, path, sizeof(path), 1)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoExportReports: cannot save report file - %s", name);
            return 0;
        }
        SCA_ULONG error = 0;
        // BKR is the store's own format and is written by Save; the other formats go through
        // Export.
        if (m_format == SPP_REPORT_BKR) {
            if (!report.Save(path, nullptr, &error)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoExportReports: cannot save report file - %s", path);
                return 0;
            }
        } else if (!report.Export(path, m_format, 5, &error)) {
            // The exporter has reported why; the operation does not go on
            // as if the file had been written.
            return 0;
        }
        return 1;
    });
}

// Loads each file and adds it to the local store unless an equal report is there already. A file
// that does not load, or is already known, is passed over and the walk goes on; only a failed add
// makes the step fail.
int SCA_DupReportWorker::DoImportReports()
{
    if (!m_manager)
        return 0;
    SCA_DupReport report(m_config, m_userConfig, m_settings);
    return SCA_ForEachReport(Pass("Importing"), m_fileList, [&](SCA_ListItem<SCA_ULONG>* it) {
        const char* path = it->name ? it->name : "";
        SCA_ULONG known = SCA_NONE;
        // Reports count as equal by date, time, host, label and input signature, not by file name.
        // The check runs for each file after the earlier ones were added, so the same report
        // listed twice is stored once.
        if (report.Load(path, nullptr, 1, &m_errorCode) &&
            !m_manager->IsReportExists(0, report.GetDate(), report.GetTime(), report.GetHostName(), report.GetLabel(),
                                       report.GetInputSignature(), &known)) {
            SCA_ULONG id = SCA_NONE;
            if (!m_manager->AddReportEx(0, &report, &id)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoImportReports: cannot add report file - %s", path);
                return 0;
            }
        }
        return 1;
    });
}

int SCA_DupReportWorker::DoDeleteReports()
{
    if (!m_manager)
        return 0;
    return SCA_ForEachReport(Pass("Deleting"), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        // Taken before the delete, so that the error message does not need the entry afterwards.
        SCA_ULONG id = it->element->GetReportId();
        // The deletes are made one by one, so those done before a failure are not taken back.
        if (!m_manager->DeleteReport(0, id, 1)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoDeleteReports: cannot delete report - " SCA_FMT_UL, id);
            return 0;
        }
        return 1;
    });
}

int SCA_DupReportWorker::DoSaveSummaryReport()
{
    return SCA_WriteSummaryReport(
        Pass(), "SCA_DupReportWorker", m_format, m_fileName, m_summarySections, m_summaryDays, [](const char* variant) {
            // For the variant "Html" the first three texts name DoSaveSummaryReportHtml of this
            // class and the fourth names the other class; a variant other than Html and Pdf gets
            // its own name four times.
            std::string own = std::string("SCA_DupReportWorker::DoSaveSummaryReport") + variant;
            // The HTML and PDF writers name their close under another class.
            int other = std::strcmp(variant, "Html") == 0 || std::strcmp(variant, "Pdf") == 0;
            return SCA_DupSummaryTexts{own, own, own, other ? "SCA_ClsReportLoader::DoSaveSummaryReport" : own};
        });
}

// Feeds the listed reports one after another into the caller's classifier, which is not cleared in
// between, unlike in DoBuildChartList. The loaded report is cleared before each load, so nothing
// of the previous one is classified again.
int SCA_DupReportWorker::DoClassifyReports()
{
    if (!m_classifier)
        return 0;
    SCA_DupReport report(m_config, m_userConfig, m_settings);
    return SCA_ForEachReport(Pass(), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        report.ClearAll();
        if (!ReadReport(it->element, &report)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoClassifyReports: cannot load report - " SCA_FMT_UL,
                       it->element->GetReportId());
            return 0;
        }
        // Mode 103 classifies by file owner, so a report without user names gets them looked up
        // first. The processed count is reset for each report, since it still holds the previous
        // report's files.
        if (m_clsMode == 103 && !report.GetShowUsers()) {
            m_users.ResetProcessed();
            m_usersProgress = 1;
            int stopped = 0;
            m_totalFiles.store(report.CalcCurrentDupFileCount());
            // A failed owner lookup ends the walk as a stop does.
            if (!DoLoadUsers(&report, &stopped) || stopped)
                return SCA_REPORT_STEP_END;
        }
        m_classifier->DoClassify(&report, m_clsMode, 0, nullptr);
        return 1;
    });
}

int SCA_DupReportWorker::DoSearchFiles()
{
    return SCA_SearchListedReports(Pass(), "SCA_DupReportWorker::DoSearchFiles", m_searchCommand, m_searchReport);
}

int SCA_DupReportWorker::DoLoadReportFile()
{
    m_state.SetStatusString("Loading Dupicate Files Report ...");
    // The error code stays in m_errorCode, where it can be read after the job as well as in the
    // message.
    if (!m_report || !m_report->Load(m_fileName, this, 1, &m_errorCode)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupReportWorker::DoLoadReportFile: Cannot load report (ERR:" SCA_FMT_UL ") - %s", m_errorCode,
                   m_fileName);
        return 0;
    }
    return 1;
}

int SCA_DupReportWorker::DoAddReport()
{
    m_state.SetStatusString("Saving Dupicate Files Report ...");
    if (!m_manager || !m_report || !m_manager->AddReport(m_command, m_report, &m_reportId, this)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportWorker::DoAddReport: Cannot add report");
        return 0;
    }
    return 1;
}

// Classifies one report once per listed mode and adds two charts for each mode that yields
// categories. The classifier is local and is freed on every way out, so the caller's classifiers
// are not touched.
int SCA_DupReportWorker::DoBuildChartList()
{
    auto classifier = std::make_unique<SCA_DupClassifier>(m_config, m_userConfig, m_settings, nullptr);
    if (!m_report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ClsReportWorker::DoBuildChartList: disk space analysis report is not set");
        return 0;
    }
    if (!m_clsModeList) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ClsReportWorker::DoBuildChartList: CLS list is not set");
        return 0;
    }
    m_totalFiles.store(m_report->GetTotalFiles());
    m_totalSpace.store(m_report->GetTotalSpace());
    if (!classifier->Init()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ClsReportWorker::DoBuildChartList: cannot init classifier");
        return 0;
    }
    SCA_ULONG count = m_clsModeList->Count();
    SCA_ULONG done = 0;
    for (SCA_ListItem<SCA_ULONG>& item : *m_clsModeList) {
        SCA_ULONG mode = item.element;
        // One classifier serves the modes in turn, so the categories of the previous mode must go
        // before the next is counted.
        classifier->ClearAll();
        if (mode == 103 && !m_report->GetShowUsers()) {
            SetStatusStringEx("Scanning Files User Names");
            m_users.ResetProcessed();
            m_usersProgress = 1;
            int stopped = 0;
            // A failed or stopped lookup leaves the loop but not with an error: the charts added
            // so far are kept and the method returns 1. A failed classification or chart, in
            // contrast, returns 0.
            if (!DoLoadUsers(m_report, &stopped) || stopped)
                break;
        }
        SetStatusStringEx("Classifying Files By %s", SPP_GetClsModeDescription(mode));
        // Both branches set short names, prebuilt categories and the two year limits, so no mode
        // depends on what the one before it left in the shared classifier.
        if (SPP_GetClsModeChartType(mode) == 1) {
            classifier->SetBuildShortNames(1);
            classifier->SetPreBuildCategories(1);
            // These modes get a limited year range, from fifteen years back to the current year:
            // in 2030 that is 2015 to 2030. Other modes get SCA_NONE for both limits.
            if (mode >= 117 && mode <= 119) {
                tagSCA_DATE today{};
                SCA_GetCurrentDate(&today);
                classifier->SetMinYear(today.Year - 15u);
                classifier->SetMaxYear(today.Year);
            } else {
                classifier->SetMinYear(SCA_NONE);
                classifier->SetMaxYear(SCA_NONE);
            }
        } else {
            classifier->SetBuildShortNames(0);
            classifier->SetPreBuildCategories(0);
            classifier->SetMinYear(SCA_NONE);
            classifier->SetMaxYear(SCA_NONE);
        }
        if (!classifier->DoClassify(m_report, mode, 1, nullptr))
            return 0;
        SCA_CatReport* categories = classifier->GetCatReport();
        // A mode without categories adds no chart, and a null chart list leaves just the
        // classification.
        if (categories->GetCatCount() > 0 && m_chartList) {
            const char* description = SPP_GetClsModeDescription(mode);
            char title[SCA_NAME_SIZE];
            std::snprintf(title, sizeof(title), "Duplicate Disk Space Per %s", description);
            // The two calls differ in their titles and in the number before the axis text: 0 goes
            // with disk space, 1 with the number of duplicates.
            if (!m_chartList->AddChart(mode, title, m_report->GetDate(), m_report->GetTime(), m_report->GetHostName(),
                                       title, categories, description, 0, "Duplicate Disk Space"))
                return 0;
            std::snprintf(title, sizeof(title), "Number of Duplicates Per %s", description);
            if (!m_chartList->AddChart(mode, title, m_report->GetDate(), m_report->GetTime(), m_report->GetHostName(),
                                       title, categories, description, 1, "Number Of Duplicates"))
                return 0;
        }
        // Counted after the mode is finished, so three modes report 1, 2 and 3 of 3. A 0 from
        // NextReport ends the loop early and keeps the charts made so far.
        if (!NextReport(++done, count))
            break;
    }
    SetProgress(100);
    return 1;
}
