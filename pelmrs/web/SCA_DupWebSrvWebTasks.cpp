// Web tasks: the save page that starts a background export of a stored
// report, the task page and its XML feed.
//
// The task list is guarded by its own lock; a task's status is an atomic
// word its thread writes. Finished tasks beyond five are pruned (oldest
// first) when a new one is listed; pruning destroys the task, which stops
// and joins its thread first.
#include "SCA_DupWebSrv.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupReportDisplay.h"
#include "SCA_DupReportManager.h"
#include "SCA_HttpFormat.h"
#include "SCA_Path.h"
#include "SCA_PelimorService.h"
#include "SCA_Report.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"
#include "SCA_TimeFormat.h"
#include "SCA_WebFormPage.h"
#include "SCA_WebPageText.h"
#include "SCA_WebTaskReport.h"
#include "SPP_ReportFormat.h"

#include <sys/stat.h>

#include <ctime>
#include <shared_mutex>

using namespace sca_web;

namespace {

// AddWebTask compares this bound with the list before it adds the new task, so six entries can
// remain after a call: with six listed, one finished task goes, five stay and the new one makes
// six again.
constexpr SCA_ULONG kKeptWebTasks = 5;

bool FileExists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the name itself and does not follow a symbolic link, so a link whose target
    // is gone still counts as an existing name. Any lstat failure, such as a missing directory,
    // reads as not existing.
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

int SCA_DupWebSrv::AddWebTask(SCA_ULONG type, SCA_WebTaskReport** out)
{
    std::vector<SCA_WebTask*> pruned;
    SCA_WebTaskReport* task = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_webTaskLock);
        // New tasks go to the tail, so the head is the oldest. The loop stops at the first active
        // head, and finished tasks behind it stay listed until it ends; the list can therefore
        // grow past the bound while an old task runs. A null element counts as finished and is
        // dropped.
        while (m_webTasks.Count() > kKeptWebTasks) {
            SCA_ListItem<SCA_WebTask*>* oldest = m_webTasks.GetHead();
            if (oldest->element && oldest->element->IsActive())
                break;
            pruned.push_back(oldest->element);
            m_webTasks.DeleteListItem(oldest);
        }
        // An unknown type is refused only after pruning, so the old tasks collected above are
        // still destroyed and the caller gets a null task with a return of 0.
        if (type > SCA_WEB_TASK_LOAD_DATABASE) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SizeWebSrv::AddWebTask: invalid web task type - " SCA_FMT_UL, type);
        } else {
            task = new (std::nothrow) SCA_WebTaskReport(m_productConfig, m_userConfig, m_params, m_service,
                                                        m_reportManager, type, &m_reportLocks);
            SCA_ULONG id = SCA_NONE;
            // The order of the tests matters: a task that was not allocated or reports no status
            // never enters the list, and adding comes last. On any failure the list does not hold
            // the task, so deleting it here is the only release.
            if (!task || !task->GetStatus() || !m_webTasks.AddItemToTail(static_cast<SCA_WebTask*>(task), &id)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SizeWebSrv::AddWebTask: cannot create SCA_WebTaskReport object");
                delete task;
                task = nullptr;
            } else {
                // The id comes from the list, so it can be set only after the insertion. It is set
                // under the same lock, so nobody who takes that lock finds a listed task without
                // its id.
                task->SetWebTaskId(id);
            }
        }
    }
    // Outside the list's lock: a pruned task joins its thread.
    for (SCA_WebTask* t : pruned)
        if (t)
            t->Destroy();
    *out = task;
    // On success the list keeps the task and the caller only borrows the pointer. The task is not
    // started yet; the caller fills in its fields and then calls StartProcess.
    return task ? 1 : 0;
}

void SCA_DupWebSrv::DestroyWebTasks()
{
    // The pointers are moved out under the lock and destroyed after it is released, because
    // Destroy can wait for a thread. Unlike pruning, this does not test IsActive, so running tasks
    // are ended as well.
    std::vector<SCA_WebTask*> tasks;
    {
        std::lock_guard<std::mutex> guard(m_webTaskLock);
        for (SCA_ListItem<SCA_WebTask*>& item : m_webTasks)
            tasks.push_back(item.element);
        m_webTasks.Clear();
    }
    for (SCA_WebTask* t : tasks)
        if (t)
            t->Destroy();
}

// Any method but POST shows the form; POST checks the fields, lists a task, fills it, starts it
// and redirects to its page. A refused request still returns 1, since its message is the reply; 0
// is returned only when the form page cannot be opened.
int SCA_DupWebSrv::SaveReport(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ULONG mode = Number(web->urlParams, "rm", 0);
    if (!HasField(web->urlParams, "rid")) {
        AddErrorMessage(page, 200, 1, "Report ID is missing - %u", 0u);
        return 1;
    }
    SCA_ULONG id = Number(web->urlParams, "rid", SCA_NONE);
    SCA_DupReportInfo info;
    // This runs before the method is tested, so a report that disappeared between showing the form
    // and posting it is refused too.
    if (!m_reportManager->GetReportInfo(mode, id, &info)) {
        AddInfoMessage(page, 200, 1, "Cannot access report - " SCA_FMT_UL, id);
        return 1;
    }
    if (web->request->GetMethod() != SCA_HTTP_METHOD_POST) {
        if (!page->OpenPage("Save Report"))
            return 0;
        AddPageHeader(web);
        page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", "Save Report");
        // The report id and mode travel in the action's query, not as form fields, because the
        // POST reads them from the URL parameters again.
        page->AddString("<form method='POST' action='save_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "'>", id, mode);
        char token[SCA_HTTP_TEXT_SIZE] = {};
        BuildPostToken(web, token, sizeof(token), nullptr);
        page->AddString("<input type=hidden id='token' name='token' value='%s'>", token);
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='save_report'>");
        page->AddString("<tr><td style='padding-top: 8px;'>Report Format:</td><td style='padding-top: 8px;'><select "
                        "name='report_format' class='report_format'>");
        // The database save reads a local report only.
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_WEB_SAVE))
            if (f->code != SPP_REPORT_SQL || mode == 0)
                page->AddString("<option value='" SCA_FMT_UL "'>%s</option>", f->code, f->webText);
        page->AddString("</select></td></tr>");
        page->AddString("<tr><td>Report Title:</td><td>");
        page->AddString("<input type='text' name='report_title' class='report_title' maxlength=" SCA_FMT_UL
                        " value='%s'></td></tr>",
                        FieldMaxLength(SCA_DUP_WEB_NAME_MAX), FieldText(info.GetReportTitle()).c_str());
        page->AddString("</table>");
        page->AddString("<div class='toolbar'>");
        page->AddString("<input type=submit value='Save'>");
        page->AddString("<input type='button' value='Cancel' data-back>");
        page->AddString("</div>");
        page->AddString("</form>");
        AddPageFooter(web);
        return 1;
    }
    SCA_ConfigObj* form = web->request->GetPostData();
    // The title a report keeps is refused past its bound, never cut.
    std::string title;
    if (!SCA_WebFormPage(this, web).FormStoredText("report_title", SCA_DUP_WEB_NAME_MAX, &title, nullptr))
        return 1;
    // A std::string can hold a zero byte, but code that reads it through c_str() would stop there:
    // a title of ab, a zero byte and cd would be taken as ab.
    if (title.empty() || title.find('\0') != std::string::npos) {
        AddErrorMessage(page, 200, 1, "Cannot get report title.");
        return 1;
    }
    if (!HasField(form, "report_format")) {
        AddErrorMessage(page, 200, 1, "Cannot get report format.");
        return 1;
    }
    SCA_ULONG format = Number(form, "report_format", SCA_NONE);
    int odbc = 0;
    std::string dir;
    // Both settings are copied inside one Read call, so they belong together and can be used after
    // it returns.
    m_service->Read([&] {
        odbc = m_userConfig->GetEnableOdbc();
        dir = m_userConfig->GetReportsDirectory();
        return 1;
    });
    if (format == SPP_REPORT_SQL && !odbc) {
        AddErrorMessage(page, 200, 1, "The SQL Database is not configured.");
        return 1;
    }
    // Every format of the table is taken, offered or not (the report file).
    const tagSPP_REPORT_FORMAT* f = SPP_FindReportFormat(format);
    // The database save always reads a local report: from the SQL list it
    // would save another report of the same id.
    if (!f || (format == SPP_REPORT_SQL && mode != 0)) {
        AddErrorMessage(page, 200, 1, "Invalid report format - " SCA_FMT_UL, format);
        return 1;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stem[SCA_HTTP_TEXT_SIZE] = {};
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The precisions pad with
    // zeros, so tm_mon 2 prints as 03 and second 9 as 09, which keeps the stem at a fixed layout.
    std::snprintf(stem, sizeof(stem), "pelimor_report_" SCA_FMT_UL "_%.4d%.2d%.2d_%.2d%.2d%.2d", id,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    SCA_WebTaskReport* task = nullptr;
    if (!AddWebTask(format == SPP_REPORT_SQL ? SCA_WEB_TASK_SAVE_DATABASE : SCA_WEB_TASK_SAVE_FILE, &task)) {
        AddErrorMessage(page, 200, 1, "Cannot add save report task.");
        return 1;
    }
    {
        // Two saves of one report in one second would write one file: a
        // name that exists or that another task holds gets the task's id.
        std::lock_guard<std::mutex> guard(m_webTaskLock);
        std::string name = std::string(stem) + "." + f->extension;
        // The disk alone is not enough: a task that holds a name may not have created its file
        // yet, so the listed tasks are searched too. Choosing the name and storing it happen under
        // one lock, so two requests cannot both find the same name free.
        bool taken = FileExists(dir + "/" + name);
        // IsReportTask must be tested before the cast, as only such tasks may be read as
        // SCA_WebTaskReport. The new task skips itself.
        for (SCA_ListItem<SCA_WebTask*>* it = m_webTasks.GetHead(); it && !taken; it = it->next)
            if (it->element != task && it->element && it->element->IsReportTask() &&
                static_cast<SCA_WebTaskReport*>(it->element)->m_outputFile == name)
                taken = true;
        // Task 7 would get the stem followed by _7 and the extension.
        if (taken)
            name = std::string(stem) + "_" + std::to_string(task->GetWebTaskId()) + "." + f->extension;
        char normal[SCA_HTTP_TEXT_SIZE * 2] = {};
        SCA_NormalizeFileName(name.c_str(), normal, sizeof(normal));
        task->m_outputFile = normal;
        // The database save is left out here. m_webTaskLock is still held and is not recursive, so
        // the called method must not take it.
        if (format != SPP_REPORT_SQL)
            NoteReportFileWritten(normal);
        task->m_reportId = id;
        task->m_reportsMode = mode;
        task->m_reportTitle = title;
        task->m_reportFormat = format;
    }
    {
        // The lock reference is declared before the shared lock, so it is released after it and
        // the mutex outlives the unlock. Holding it keeps the filter's values consistent while
        // they are copied. Without a display or an active filter, the task's filter fields stay as
        // constructed.
        SCA_WebReportLockRef lock = m_reportLocks.Get(mode, id);
        std::shared_lock<std::shared_mutex> read(lock->rw);
        SCA_DupReportDisplayRef display;
        if (m_reportManager->GetReportDisplay(id, &display) && display && display->IsFilterActive()) {
            task->m_filterActive = 1;
            task->m_filteredSets = display->GetFilteredSets();
            task->m_maxFilteredSpace = display->GetFilteredSpace();
        }
    }
    // The id is copied before the start: once the task has run and finished, another request may
    // prune it, so the pointer must not be used after StartProcess succeeds.
    SCA_ULONG wt = task->GetWebTaskId();
    // All fields the thread needs are set by now. If the start fails, the task stays in the list
    // until it is pruned or all tasks are destroyed.
    if (!task->StartProcess()) {
        AddErrorMessage(page, 200, 1, "Cannot start save report task.");
        return 1;
    }
    // The redirect makes the browser load the task page with a separate request, so reloading that
    // page does not post the form again.
    page->RedirectTo("wtask?wt=" SCA_FMT_UL, wt);
    return 1;
}

int SCA_DupWebSrv::ShowWebTask(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ULONG wt = Number(web->urlParams, "wt", SCA_NONE);
    std::string title, text, link;
    SCA_ULONG status = 0;
    std::vector<std::pair<std::string, std::string>> buttons;
    // Everything the page needs is copied into locals during the visit, and the HTML is built
    // afterwards without touching the task. A missing parameter and an unknown id end in the same
    // error message.
    if (!HasField(web->urlParams, "wt") || !VisitWebTask(wt, [&](SCA_WebTask* t) {
            title = t->GetTitle();
            t->GetStatus(&text, &link);
            status = t->GetTaskStatus();
            for (SCA_ULONG i = 0; i < t->GetButtonCount(); ++i) {
                std::string label, target;
                if (t->GetButton(i, &label, &target))
                    buttons.emplace_back(label, target);
            }
        })) {
        AddErrorMessage(page, 200, 1, "Invalid web task ID - " SCA_FMT_UL, wt == SCA_NONE ? 0 : wt);
        return 1;
    }
    page->AddScript("resources/wtask.js", "text/javascript");
    page->SetBodyTags("data-onload='scheduleWebTaskUpdate'");
    if (!page->OpenPage(title.c_str()))
        return 0;
    AddPageHeader(web);
    page->AddString("<div style='margin-top: 100px;' class='caption' id='wtask_status' sid='session' wt='" SCA_FMT_UL
                    "'>%s</div>",
                    wt, title.c_str());
    page->AddString("<div class='wtask'>");
    if (!link.empty())
        page->AddString("<p id='status_string'><a href='%s'>%s</a></p>", link.c_str(), text.c_str());
    else
        page->AddString("<p id='status_string'>%s</p>", text.c_str());
    // Only 10 and 11 count as running here; every other status shows the completed image, so a new
    // running state would have to be added to this test.
    page->AddString("<center><img align=top id='status_image' src='resources/%s'></center>",
                    status == 10 || status == 11 ? "job_active.gif" : "job_completed.png");
    page->AddString("</div>");
    if (!buttons.empty()) {
        page->AddString("<div class='toolbar'>");
        for (const auto& b : buttons)
            page->AddString("<input type='button' value='%s' data-location='%s'>", b.first.c_str(), b.second.c_str());
        page->AddString("</div>");
    }
    AddPageFooter(web);
    return 1;
}

int SCA_DupWebSrv::GetWebTaskStatus(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_ULONG wt = Number(web->urlParams, "wt", SCA_NONE);
    std::string text, link;
    SCA_ULONG status = 0;
    // An unknown task returns 0 without filling the reply, where ShowWebTask writes an error page.
    if (!HasField(web->urlParams, "wt") || !VisitWebTask(wt, [&](SCA_WebTask* t) {
            t->GetStatus(&text, &link);
            status = t->GetTaskStatus();
        }))
        return 0;
    char now[SCA_HTTP_TEXT_SIZE] = {};
    // If the time cannot be formatted, the feed is still sent, with an empty stime.
    if (!SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":"))
        now[0] = 0;
    SCA_StringList lines;
    lines.AddString(SCA_HttpFormatXml("<wtask stime='%s' wt='" SCA_FMT_UL "' status='" SCA_FMT_UL
                                      "' slink='%s'>%s</wtask>",
                                      now, wt, status, link.c_str(), text.c_str())
                        .c_str());
    // The reply is switched from a page to raw data, so the XML goes out without the page header
    // and footer.
    web->reply->replyKind = SCA_HTTP_REPLY_DATA;
    web->reply->feed = 1;
    web->reply->data.SetContentType("text/xml");
    return web->reply->data.SetData(&lines) ? 1 : 0;
}
