/*
 * Saves a stored report to a file or an SQL database on the task's own thread. StartProcess moves
 * the task from 10 to 11 and starts the thread, ThreadFunc picks the save by type and ends at 1 or
 * 0, and pages learn the outcome from GetStatus. Both saves give the work to a SCA_DupReporter and
 * wait in WaitForReporter, which also watches the stop event. Meanwhile they hold the report's
 * locks, taken in the order exports, then rw. The user's settings are copied inside
 * m_service->Read, so that the long work runs outside it.
 */
#include "SCA_WebTaskReport.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReporter.h"
#include "SCA_PelimorService.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"

#include <mutex>
#include <shared_mutex>

SCA_WebTaskReport::SCA_WebTaskReport(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                     SCA_PelimorService* service, SCA_DupReportManager* reports, SCA_ULONG type,
                                     SCA_WebReportLocks* locks)
    : SCA_WebTask(config, user, params, type), m_service(service), m_reports(reports), m_locks(locks)
{
}

SCA_WebTaskReport::~SCA_WebTaskReport()
{
    // Done here and not left to a base destructor, because by then the members ThreadFunc works
    // with would be gone.
    Unlock("SCA_WebTaskReport::~SCA_WebTaskReport");
}

int SCA_WebTaskReport::StartProcess()
{
    if (GetTaskStatus() != 10) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::StartProcess: task is not idle");
        return 0;
    }
    // Set before the thread starts; set afterwards, it could overwrite the result of a save that
    // ended quickly.
    SetTaskStatus(11);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        // Left at 11, a task without a thread would count as active and not be pruned.
        SetTaskStatus(0);
        return 0;
    }
    return 1;
}

// Gives 1 also when nothing runs. The task status is not set here: an idle task stays at 10, and a
// started one gets its result from ThreadFunc.
int SCA_WebTaskReport::StopProcess()
{
    if (IsRunning())
        Unlock("SCA_WebTaskReport::StopProcess");
    return 1;
}

SCA_ULONG SCA_WebTaskReport::ThreadFunc()
{
    int ok = 0;
    {
        SCA_ThreadErrors errors;
        if (m_type == SCA_WEB_TASK_SAVE_FILE)
            ok = SaveReportFile();
        else if (m_type == SCA_WEB_TASK_SAVE_DATABASE)
            ok = SaveDatabaseReport();
        else
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::ThreadFunc: invalid task type - " SCA_FMT_UL, m_type);
        // A reason the save has set itself, from the reporter, goes before the one collected in
        // errors.
        if (!ok && m_failureReason.empty())
            m_failureReason = errors.First();
    }
    // Must come after m_failureReason is written: the release store here and the acquire load in
    // GetTaskStatus let a page that sees 0 read the finished text.
    SetTaskStatus(ok ? 1 : 0);
    return ok ? 1 : 0;
}

SCA_ULONG SCA_WebTaskReport::WaitForReporter(SCA_DupReporter* reporter)
{
    while (reporter->GetProcessStatus() == 11) {
        // The wait on the stop event is also the pause between two looks at the reporter, so a
        // stop request need not sit out a full pause.
        if (GetStopEvent()->Wait(100) == SCA_WAIT_OK) {
            reporter->StopAll();
            break;
        }
    }
    return reporter->GetProcessStatus();
}

int SCA_WebTaskReport::SaveReportFile()
{
    SCA_DupReportRef report;
    if (!m_reports->GetReport(m_reportsMode, m_reportId, &report) || !report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::SaveReportFile: Cannot load report - " SCA_FMT_UL, m_reportId);
        return 0;
    }
    std::string dir;
    m_service->Read([&] {
        dir = m_user->GetReportsDirectory();
        return 1;
    });
    std::string path = dir + "/" + m_outputFile;
    SCA_DupReporter reporter(m_config, m_user, m_params);
    reporter.SetFilterActive(static_cast<int>(m_filterActive));
    reporter.SetFilteredSets(m_filteredSets);
    reporter.SetMaxFilteredSpace(m_maxFilteredSpace);

    // Declared before the guards, so it is released after them and the mutexes outlive their
    // unlocking. Holding it also makes Get return this same lock to others.
    SCA_WebReportLockRef lock = m_locks->Get(m_reportsMode, m_reportId);
    std::lock_guard<std::mutex> exports(lock->exports);
    std::string title;
    {
        // Exclusive only while the title is swapped. A std::shared_mutex cannot turn an exclusive
        // lock into a shared one, so it is let go and taken again for the export.
        std::unique_lock<std::shared_mutex> write(lock->rw);
        title = report->GetReportTitle();
        report->SetReportTitle(m_reportTitle.c_str());
    }
    SCA_ULONG status = 0;
    {
        // Held until the wait for the reporter ends: other threads can still read the report under
        // its shared lock, but a change to it has to wait.
        std::shared_lock<std::shared_mutex> read(lock->rw);
        if (reporter.StartExport(report.get(), m_reportFormat, 5, path.c_str()))
            status = WaitForReporter(&reporter);
    }
    {
        // Runs after a failed export too, since status is looked at only below; otherwise the
        // export's title would stay on the report.
        std::unique_lock<std::shared_mutex> write(lock->rw);
        report->SetReportTitle(title.c_str());
    }
    if (status != 1) {
        m_failureReason = reporter.GetFailureReason();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::SaveReportFile: Cannot save report file.");
        return 0;
    }
    return 1;
}

int SCA_WebTaskReport::SaveDatabaseReport()
{
    std::string source, user, password;
    m_service->Read([&] {
        source = m_user->GetOdbcDataSource();
        user = m_user->GetOdbcUser();
        password = m_user->GetOdbcPassword();
        return 1;
    });
    SCA_SqlManager sql(m_config, m_user, m_params);
    // Connecting first means that a failed connection costs neither loading the report nor waiting
    // for its locks.
    if (!sql.Connect(source.c_str(), user.c_str(), password.c_str(), nullptr, 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to connect to the specified ODBC data source.");
        return 0;
    }
    SCA_DupReportRef report;
    if (!m_reports->GetReport(0, m_reportId, &report) || !report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::SaveDatabaseReport: Cannot load report - " SCA_FMT_UL,
                   m_reportId);
        return 0;
    }
    // The mode is 0 as in GetReport above; with another key this would be the lock of a different
    // report.
    SCA_WebReportLockRef lock = m_locks->Get(0, m_reportId);
    std::lock_guard<std::mutex> exports(lock->exports);
    std::shared_lock<std::shared_mutex> read(lock->rw);
    SCA_ULONG existing = 0;
    // A report found in the database ends the task as a success with nothing written. As exports
    // is held, a second save of the same report checks only after the first has finished.
    if (sql.IsReportExists(201, report->GetDate(), report->GetTime(), report->GetHostName(), &existing))
        return 1;
    SCA_DupReporter reporter(m_config, m_user, m_params, 1);
    // No reason is set on this path, so ThreadFunc takes it from errors.
    if (!reporter.StartProcess(&sql, report.get(), 0xFFFFFFFF, SCA_REPORTER_SQL_SAVE))
        return 0;
    if (WaitForReporter(&reporter) != 1) {
        m_failureReason = reporter.GetFailureReason();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_WebTaskReport::SaveDatabaseReport: Cannot save SQL database report.");
        return 0;
    }
    return 1;
}

std::string SCA_WebTaskReport::GetTitle() const
{
    switch (m_type) {
    case SCA_WEB_TASK_SAVE_FILE: return "Save Report File";
    case SCA_WEB_TASK_SAVE_DATABASE: return "Save Database Report";
    case SCA_WEB_TASK_LOAD_DATABASE: return "Load Database Report";
    default: return "";
    }
}

void SCA_WebTaskReport::GetStatus(std::string* text, std::string* link) const
{
    text->clear();
    link->clear();
    // Read once, so that text and link describe the same state even if the task ends meanwhile. A
    // status not handled below leaves both empty.
    SCA_ULONG status = GetTaskStatus();
    if (status == 0) {
        // The reason the server has, where the user looks for it.
        *text = SCA_WithReason("Operation Failed!", m_failureReason);
    } else if (status == 1) {
        if (m_type == SCA_WEB_TASK_SAVE_DATABASE) {
            *text = "Report Saved To the SQL Database";
        } else if (m_type == SCA_WEB_TASK_LOAD_DATABASE) {
            *text = "Report Loaded From the SQL Database";
        } else {
            *text = "Download Report File";
            *link = "reports/" + m_outputFile;
        }
    } else if (status == 10 || status == 11 || status == 14) {
        *text = "Please Wait, Operation In Progress...";
    }
}

// Answers alike for every index. With m_reportsMode 2 the link is view_reports?rm=2.
int SCA_WebTaskReport::GetButton(SCA_ULONG /*index*/, std::string* label, std::string* link) const
{
    *label = "Close";
    *link = "view_reports?rm=" + std::to_string(m_reportsMode);
    return 1;
}
