// The agent's operations on command results and process logs, reports and
// report views.
//
// Reports live in the report store, which guards itself; the command list is
// read under the configuration lock, and no lock is held while the agent
// waits for the task manager.
#include "SCA_PelimorAgentLists.h"

#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReportViewTable.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// Names GetNextReportFileName looks at past the next report id: files of
// uploads not yet imported, each held by its connection.
constexpr int kFreeNameTries = 4096;

// A task's state, or SCA_NONE when the task manager lists no such task.
SCA_ULONG TaskState(SCA_DupTaskManager* tm, SCA_ULONG taskId)
{
    SCA_ULONG state = SCA_NONE;
    if (taskId != SCA_NONE)
        tm->VisitTask(taskId, [&](const SCA_DupTask* t) { state = t->GetWorkState(); });
    return state;
}

// The id of this server's command named name, or SCA_NONE. A report taken
// in from outside names the command that made it by its label: with the id
// of the command of that name here, it is compared with that command's
// reports only.
SCA_ULONG CommandIdNamed(SCA_Mutex* configLock, SCA_DupCommandList* commands, const char* name)
{
    if (!name || !*name)
        return SCA_NONE;
    SCA_MutexLock lock(configLock);
    SCA_DupCommand* c = nullptr;
    return commands->GetCommand(name, &c) && c ? c->GetId() : SCA_NONE;
}

} // namespace

using sca_agent::AnswerObj;

// --- Results and process logs.

int SCA_PelimorAgent::GetCommandResultsObj(SCA_ULONG CommandId, SCA_ConfigObj** ResultsObj)
{
    SCA_PelimorCommandRef c;
    if (!FindCommand(CommandId, &c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, CommandId);
        return 0;
    }
    SCA_ULONG state = TaskState(m_taskManager, c.lastTaskId);
    if (state == SCA_NONE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s - command is not active", SCA_ShownName(c.name).c_str());
        return 0;
    }
    // A search that ended with unreadable files or with changes still has
    // its results.
    if (state != SCA_STATUS_COMPLETED && state != SCA_STATUS_COMPLETED_ERRORS &&
        state != SCA_STATUS_COMPLETED_CHANGES) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s - command is not ready", SCA_ShownName(c.name).c_str());
        return 0;
    }
    SCA_DupTaskDataRef data;
    if (!m_service->Ask(
            m_agentId, SCA_DUP_CMD_GET_RESULTS, c.lastTaskId, SCA_DUP_TASK_WAIT_LONG,
            [](SCA_DupTaskData* d) { d->SetOutput(std::make_unique<SCA_ConfigObj>("DupResults")); }, &data)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get report for command: %s", SCA_ShownName(c.name).c_str());
        return 0;
    }
    *ResultsObj = data->DetachOutput();
    return 1;
}

int SCA_PelimorAgent::GetCommandErrorsObj(SCA_ULONG CommandId, SCA_ConfigObj** ErrorsObj)
{
    auto log = std::make_unique<SCA_ConfigObj>("ProcessLog");
    SCA_PelimorCommandRef c;
    if (!FindCommand(CommandId, &c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, CommandId);
        return 0;
    }
    SCA_ULONG state = TaskState(m_taskManager, c.lastTaskId);
    if (state == SCA_NONE || SCA_DupTask::IsActiveState(state)) {
        // No task, or one still at work: no log yet, answered as a log
        // without errors that a client reads as any other.
        SCA_ProcessLog none;
        if (!none.Serialize(log.get())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get process log for command: %s", SCA_ShownName(c.name).c_str());
            return 0;
        }
        *ErrorsObj = log.release();
        return 1;
    }
    SCA_DupTaskDataRef data;
    if (!m_service->Ask(
            m_agentId, SCA_DUP_CMD_GET_PROCESS_LOG, c.lastTaskId, SCA_DUP_TASK_WAIT_LONG,
            [&](SCA_DupTaskData* d) { d->SetOutput(std::move(log)); }, &data)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get process log for command: %s", SCA_ShownName(c.name).c_str());
        return 0;
    }
    *ErrorsObj = data->DetachOutput();
    return 1;
}

// --- Reports.

int SCA_PelimorAgent::GetCommandReportObj(SCA_ULONG CommandId, SCA_ConfigObj** ReportObj)
{
    SCA_PelimorCommandRef c;
    if (!FindCommand(CommandId, &c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, CommandId);
        return 0;
    }
    if (c.lastReportId == SCA_NONE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "No reports for command - %s", SCA_ShownName(c.name).c_str());
        return 0;
    }
    SCA_DupReportRef report;
    if (!m_reportManager->GetReport(0, c.lastReportId, &report) || !report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot access report - " SCA_FMT_UL, c.lastReportId);
        return 0;
    }
    return AnswerObj(
        "ClsReport", ReportObj, "Cannot serialize report",
        [&](SCA_ConfigObj* obj) { return report->Save(obj, nullptr); }, c.lastReportId);
}

int SCA_PelimorAgent::GetReportIndexObj(SCA_ULONG ReportsMode, SCA_ULONG* ReportsStatus,
                                        SCA_ConfigObj** ReportsIndexObj)
{
    SCA_ULONG status = 0;
    if (!AnswerObj("ReportIndex", ReportsIndexObj, "SCA_PelimorAgent::GetReportIndexObj: cannot serialize report index",
                   [&](SCA_ConfigObj* obj) { return m_reportManager->SerializeIndex(ReportsMode, obj, &status); }))
        return 0;
    *ReportsStatus = status;
    return 1;
}

int SCA_PelimorAgent::GetReportInfoObj(SCA_ULONG ReportId, SCA_ConfigObj** ReportInfoObj)
{
    SCA_DupReportInfo info;
    if (!m_reportManager->GetReportInfo(0, ReportId, &info)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetReportInfoObj: cannot get report info - " SCA_FMT_UL,
                   ReportId);
        return 0;
    }
    return AnswerObj(
        "ReportInfo", ReportInfoObj, "SCA_PelimorAgent::GetReportInfoObj: cannot serialize report info",
        [&](SCA_ConfigObj* obj) { return info.Serialize(obj); }, ReportId);
}

int SCA_PelimorAgent::GetReportObj(SCA_ULONG ReportsMode, SCA_ULONG ReportId, SCA_ConfigObj** ReportObj)
{
    SCA_DupReportManager* rm = m_reportManager;
    SCA_DupReportRef report;
    if (!rm->GetReport(ReportsMode, ReportId, &report) || !report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetReportObj: cannot load report - " SCA_FMT_UL ":" SCA_FMT_UL,
                   ReportsMode, ReportId);
        return 0;
    }
    auto obj = std::make_unique<SCA_ConfigObj>("Report");
    int saved = report->Save(obj.get(), nullptr);
    report.reset();
    rm->UnloadReport(ReportsMode, ReportId);
    if (!saved) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorAgent::GetReportObj: cannot serialize report - " SCA_FMT_UL ":" SCA_FMT_UL, ReportsMode,
                   ReportId);
        return 0;
    }
    *ReportObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::GetReportFileName(SCA_ULONG ReportId, char* ReportFileName)
{
    SCA_DupReportManager* rm = m_reportManager;
    if (!rm->IsReportExists(0, ReportId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetReportFileName: invalid local report ID - " SCA_FMT_UL,
                   ReportId);
        return 0;
    }
    // The file of the report the store serves: a rewrite its report file
    // could not take yet is handed out from its kept copy, never the stale
    // file (downloads, exports and archives all start here).
    std::string path, reason;
    if (!rm->GetServedReportFile(ReportId, &path, &reason)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetReportFileName: Cannot hand out report " SCA_FMT_UL ": %s",
                   ReportId, SCA_ShownText(reason).c_str());
        return 0;
    }
    // The reply's path field holds the whole buffer: a path that does not
    // fit is refused, never cut.
    if (path.size() >= SCA_PATH_SIZE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetReportFileName: report file name too long - %s",
                   SCA_ShownName(path).c_str());
        return 0;
    }
    std::memcpy(ReportFileName, path.c_str(), path.size() + 1);
    return 1;
}

int SCA_PelimorAgent::GetNextReportFileName(char* ReportFileName)
{
    // Never a name whose file exists: an upload there would be refused, and
    // a file another client uploaded and has not yet imported would hand
    // its name to everyone. The import gives the file its own id anyway.
    SCA_DupReportManager* rm = m_reportManager;
    SCA_ULONG id = rm->GetNextReportId();
    for (int tries = 0; tries < kFreeNameTries; ++tries, ++id) {
        if (id == SCA_NONE || !rm->BuildReportFileName(id, ReportFileName, SCA_PATH_SIZE))
            break;
        struct stat st;
        if (::lstat(ReportFileName, &st) != 0 && errno == ENOENT)
            return 1;
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetNextReportFileName: no free report file name");
    ReportFileName[0] = 0;
    return 0;
}

int SCA_PelimorAgent::IsReportExists(SCA_ULONG ReportsMode, const char* Date, const char* Time, const char* HostName,
                                     const char* Label, const char* InputSignature, SCA_ULONG* ReportId)
{
    SCA_ULONG id = SCA_NONE;
    if (!m_reportManager->IsReportExists(ReportsMode, Date, Time, HostName, Label, InputSignature, &id))
        id = SCA_NONE;
    *ReportId = id;
    return 1;
}

int SCA_PelimorAgent::GetReportInfo(SCA_ULONG ReportsMode, SCA_ULONG ReportId, SCA_ULONG* Status, char* Date,
                                    char* Time, SCA_ULONG* DupFiles)
{
    SCA_DupReportInfo info;
    if (m_reportManager->GetReportInfo(ReportsMode, ReportId, &info)) {
        *Status = 1;
        SCA_StrnCpy(Date, info.GetDate(), SCA_NAME_SIZE);
        SCA_StrnCpy(Time, info.GetTime(), SCA_NAME_SIZE);
        *DupFiles = info.GetDupFiles();
    } else {
        *Status = 0;
        Date[0] = 0;
        Time[0] = 0;
        *DupFiles = 0;
    }
    return 1;
}

int SCA_PelimorAgent::AddReportObj(SCA_ULONG ReportsMode, SCA_ConfigObj* ReportObj, SCA_ULONG* pStatus,
                                   SCA_ULONG* pReportId)
{
    SCA_DupReportManager* rm = m_reportManager;
    auto report = std::make_unique<SCA_DupReport>(m_config, m_userConfig, m_params);
    if (!ReportObj || !report->Load(ReportObj, nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddReportObj: cannot deserialize report object");
        *pStatus = 0;
        return 0;
    }
    SCA_ULONG existing = SCA_NONE;
    if (rm->IsReportExists(ReportsMode, report->GetDate(), report->GetTime(), report->GetHostName(), report->GetLabel(),
                           report->GetInputSignature(), &existing)) {
        *pStatus = SCA_DUP_REPORT_EXISTS;
        *pReportId = existing;
        return 1;
    }
    SCA_ULONG id = SCA_NONE;
    if (!rm->AddReportEx(ReportsMode, report.get(), &id,
                         CommandIdNamed(m_configLock, m_commandList, report->GetLabel()))) {
        *pStatus = 0;
        return 0;
    }
    *pStatus = 1;
    *pReportId = id;
    return 1;
}

int SCA_PelimorAgent::ImportReport(SCA_ULONG ReportsMode, const char* FileName, SCA_ULONG* pStatus,
                                   SCA_ULONG* pReportId)
{
    SCA_ULONG status = 0;
    SCA_ULONG id = SCA_NONE;
    // The store takes only report files of its own directory, by its own
    // names, no links; everything else fails here.
    auto commandOf = [this](const char* name) { return CommandIdNamed(m_configLock, m_commandList, name); };
    if (!m_reportManager->ImportReport(ReportsMode, FileName, &status, &id, commandOf))
        return 0;
    *pStatus = status;
    *pReportId = id;
    return 1;
}

int SCA_PelimorAgent::DeleteReport(SCA_ULONG ReportsMode, SCA_ULONG ReportId)
{
    return m_service->DeleteReport(ReportsMode, ReportId);
}

// --- Report views.

int SCA_PelimorAgent::AddReportView(SCA_ULONG ReportsMode, SCA_ULONG FilterActive, SCA_ULONG FilterMode,
                                    SCA_ULONG FilterOperator, const char* FilterValue, SCA_ULONG* ViewId)
{
    SCA_DupReportViewRef view;
    if (!m_viewTable->AddReportView(ReportsMode, static_cast<int>(FilterActive), FilterMode, FilterOperator,
                                    FilterValue, &view) ||
        !view) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddReportViewObj: cannot add report view");
        return 0;
    }
    // The id is kept before it is handed out: a view this connection cannot
    // remember would outlive it.
    try {
        m_reportViews.push_back(view->GetViewId());
    } catch (const std::bad_alloc&) {
        m_viewTable->DeleteReportView(view->GetViewId());
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddReportViewObj: cannot add report view");
        return 0;
    }
    *ViewId = view->GetViewId();
    return 1;
}

int SCA_PelimorAgent::OwnsReportView(SCA_ULONG viewId) const
{
    for (SCA_ULONG id : m_reportViews)
        if (id == viewId)
            return 1;
    return 0;
}

int SCA_PelimorAgent::AnalyzeReports(SCA_ULONG ViewId, SCA_ULONG AnalysisMode)
{
    SCA_DupReportViewRef view;
    if (!OwnsReportView(ViewId) || !m_viewTable->GetReportView(ViewId, &view) || !view) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AnalyzeReports: invalid report view id - " SCA_FMT_UL, ViewId);
        return 0;
    }
    if (!view->AnalyzeReports(nullptr, AnalysisMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AnalyzeReports: cannot analyze report view - " SCA_FMT_UL,
                   ViewId);
        return 0;
    }
    return 1;
}

int SCA_PelimorAgent::GetReportViewObj(SCA_ULONG ViewId, SCA_ConfigObj** ViewObj)
{
    SCA_DupReportViewRef view;
    if (!OwnsReportView(ViewId) || !m_viewTable->GetReportView(ViewId, &view) || !view) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetReportViewObj: invalid report view id - " SCA_FMT_UL, ViewId);
        return 0;
    }
    return AnswerObj(
        "View", ViewObj, "SCA_PelimorAgent::GetReportViewObj: cannot serialize report view",
        [&](SCA_ConfigObj* obj) { return view->Serialize(obj); }, ViewId);
}

int SCA_PelimorAgent::DeleteReportView(SCA_ULONG ViewId)
{
    if (!OwnsReportView(ViewId) || !m_viewTable->DeleteReportView(ViewId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeleteReportView: invalid report view id - " SCA_FMT_UL, ViewId);
        return 0;
    }
    std::erase(m_reportViews, ViewId);
    return 1;
}
