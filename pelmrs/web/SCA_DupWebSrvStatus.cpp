// The status page, the command and task pages, their start and stop pages,
// the error lists and the XML feeds the pages' scripts poll.
//
// Shared objects are read briefly and never held across a wait:
//   - the command list is copied (id, name, last task and report, inputs)
//     under the configuration lock, or, while a save's reading holds that
//     lock, taken from the copy the save keeps (SCA_DupWebKeepStatusCopy),
//     and a command is found again by its id after every wait;
//   - tasks are read only inside the task manager's VisitTask(s);
//   - work is asked of the task manager through the server's service
//     (SCA_PelimorService), as the control port asks it, waited for through
//     the server's WaitForEvent, which ends at once when the web server
//     stops.
// Every state change is guarded by the session's token: forms carry it as
// the field "token", and the links that act (start, save) as a parameter.
#include "SCA_DupWebSrv.h"
#include "SCA_WebFormPage.h"

#include "SCA_DupActionProc.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SCA_WebPageText.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <openssl/rand.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// What the pages need of one command, copied under the configuration lock.
struct CommandCopy {
    // SCA_NONE, not 0, stands for "no id" in these records, so a command that has no last task or
    // report is told apart by that value in GetCommandStatus.
    SCA_ULONG id = SCA_NONE;
    std::string name; // as a name is shown
    SCA_ULONG lastTaskId = SCA_NONE;
    SCA_ULONG lastReportId = SCA_NONE;
    // Kept beside the list so that the cell's tooltip can take all inputs as one string, while the
    // cell itself walks the list. Copy fills both in one loop, so they hold the same names in the
    // same order.
    std::string inputs; // the inputs joined by ", ", each as a name is shown
    std::vector<std::string> inputList; // the same, one by one
};

// A command's inputs in a cell: each whole on a line of its own, wrapped
// where the column is narrow (two inputs under one parent differ at their
// ends, which a cut would hide), and all of them in the cell's tooltip.
void AddInputsCell(SCA_HttpPage* page, const CommandCopy& c, const char* width)
{
    // The width argument is a whole attribute with its leading space, such as " width=200", or an
    // empty string where the column's width is set elsewhere, as on the page that starts all
    // commands.
    page->AddString("<td class='paths'%s title='%s'>", width, c.inputs.c_str());
    for (const std::string& input : c.inputList)
        page->AddString("<div>%s</div>", input.c_str());
    page->AddString("</td>");
}

// Takes what the pages show out of a live command. The caller must hold the configuration lock,
// since the command's name and inputs are read in place; the result owns its strings and stays
// usable once the lock is gone.
void Copy(SCA_DupCommand* c, CommandCopy* out)
{
    out->id = c->GetId();
    out->name = SCA_ShownName(c->GetName());
    out->lastTaskId = c->GetLastTaskId();
    out->lastReportId = c->GetLastReportId();
    // Both input fields are appended to below, so a record used before has to be emptied first or
    // it would keep the earlier command's inputs.
    out->inputs.clear();
    out->inputList.clear();
    for (SCA_ListItem<SCA_ULONG>& item : *c->GetInputs()) {
        // The separator goes before each input but the first: inputs /a and /b give "/a, /b", one
        // input has no comma, and a command without inputs leaves the string empty.
        if (!out->inputs.empty())
            out->inputs += ", ";
        out->inputList.push_back(SCA_ShownName(item.name));
        out->inputs += out->inputList.back();
    }
}

// The command list's pages' copy of it; call under the configuration lock.
void CopyCommands(SCA_DupConfigUser* user, std::vector<CommandCopy>* out, SCA_ULONG* listStatus)
{
    SCA_DupCommandList* list = user->GetCommandList();
    *listStatus = list->GetCommandsStatus();
    for (SCA_ListItem<SCA_DupCommand*>& item : *list) {
        // An entry with no command is passed over, so the result can be shorter than the list
        // itself. The count sent in the commands feed is that of the copied commands.
        if (!item.element)
            continue;
        // The record is created at the end of the vector and filled in place. The vector is added
        // to and not cleared here, so callers hand in an empty one.
        out->emplace_back();
        Copy(item.element, &out->back());
    }
}

// The copy kept while a save reads the configuration under its lock.
struct ReadingCopy {
    // Guards the three fields below and nothing else. It may be taken while the configuration lock
    // is held, as SCA_DupWebKeepStatusCopy does, so the configuration lock must not be waited for
    // while this one is held, or two threads could block each other.
    std::mutex lock;
    // True from SCA_DupWebKeepStatusCopy until SCA_DupWebDropStatusCopy. While it is false, the
    // other fields mean nothing and readers must not use them.
    bool kept = false;
    SCA_ULONG listStatus = 0;
    // The vector is const and shared, so a reader can take a reference under the lock and copy the
    // contents afterwards. Dropping the copy in the meantime does not free the vector under that
    // reader.
    std::shared_ptr<const std::vector<CommandCopy>> commands;
};

// Gives the one ReadingCopy of the process. The language makes the first call's initialisation
// safe between threads.
ReadingCopy& TheReadingCopy()
{
    // The object is allocated and not deleted, so no destructor runs at exit and a thread still
    // answering a page then does not meet a destroyed mutex.
    static ReadingCopy* const copy = new ReadingCopy;
    return *copy;
}

// The kept copy, when a reading holds the lock now: 1.
int ReadKeptCopy(std::vector<CommandCopy>* out, SCA_ULONG* listStatus)
{
    // Declared outside the block so that the reference outlives the guard: the commands' strings
    // are copied into the caller's vector after the lock is released, which keeps the lock short
    // however long the list is.
    std::shared_ptr<const std::vector<CommandCopy>> commands;
    {
        ReadingCopy& c = TheReadingCopy();
        std::lock_guard<std::mutex> guard(c.lock);
        // Nothing has been written to the caller's arguments at this point, so on 0 the caller can
        // go on to another way of reading with them unchanged.
        if (!c.kept)
            return 0;
        // Takes a reference to the vector, not its contents. The list status is read under the
        // same guard, so the two belong to the same copy.
        commands = c.commands;
        *listStatus = c.listStatus;
    }
    *out = *commands;
    return 1;
}

// The current date and time as text, with "-" between the date's parts and ":" between the time's.
// It is an empty string when the time cannot be had, so a feed then carries an empty stime
// attribute.
std::string TimeText()
{
    char buffer[SCA_HTTP_TEXT_SIZE] = {};
    if (!SCA_GetDateTimeStringEx(buffer, sizeof(buffer), "-", ":"))
        buffer[0] = 0;
    return buffer;
}

using sca_web::RowClass;
using sca_web::ShortenShown;
using sca_web::SizeText;
using sca_web::Width;

// Turns a task's state number into the word and the small icon shown for it. States 1, 22 and 23
// all read "Completed" and differ in the icon alone, so a page that drops the icon also drops that
// difference. A state without a case keeps "INV" and the ask icon set at the top.
void SetStateLook(SCA_ULONG state, SCA_DupWebSrv::StatusRecord* s)
{
    const char* text = "INV";
    const char* icon = "resources/ask_16px.png";
    switch (state) {
    case 0:
    case 24:
        text = "Failed";
        icon = "resources/error_16px.png";
        break;
    case 1:
        text = "Completed";
        icon = "resources/ready_16px.png";
        break;
    case 22:
        text = "Completed";
        icon = "resources/warning_16px.png";
        break;
    case 23:
        text = "Completed";
        icon = "resources/ask_16px.png";
        break;
    case 10:
        text = "Idle";
        icon = "resources/idle_16px.png";
        break;
    case 11:
        text = "Running";
        icon = "resources/active_16px.gif";
        break;
    case 14:
        text = "Pending";
        icon = "resources/pending_16px.png";
        break;
    case 17:
        text = "Canceled";
        icon = "resources/warning_16px.png";
        break;
    default: break;
    }
    // The record holds fixed arrays, so the texts are copied with the array's size as the bound: a
    // longer word or path would be cut, still with its ending zero, and not run over the next
    // field.
    std::snprintf(s->statusText, sizeof(s->statusText), "%s", text);
    std::snprintf(s->icon, sizeof(s->icon), "%s", icon);
}

// Picks the big picture of the command and task pages. The names are bare and the pages put
// "resources/" before them, unlike the small icons of SetStateLook, which already include it.
// Every state other than 11 and 14 gets the same still picture.
const char* LargePicture(SCA_ULONG state)
{
    if (state == 11)
        return "active_64px.gif";
    if (state == 14)
        return "pending_64px.gif";
    return "pelimor_64px.png";
}

// Used by the start pages to leave a command alone whose last task is in state 11 or 12. The stop
// pages ask SCA_DupTask::IsActiveState instead, so the two tests are not interchangeable.
bool IsRunningOrPaused(SCA_ULONG state)
{
    return state == 11 || state == 12;
}

// One error of a serialized process log.
struct ErrorLine {
    std::string date, time, description, name;
};

} // namespace

// --- Status records.

int SCA_DupWebSrv::GetTaskStatus(const SCA_DupTask* task, StatusRecord* status)
{
    *status = StatusRecord();
    // The record was reset just before, so whatever the task's type does not supply stays at its
    // default. The task pointer is valid only during the visit that passes it in, which is why
    // everything the pages need is copied into the record.
    status->taskId = task->GetTaskId();
    status->state = task->GetWorkState();
    status->active = SCA_DupTask::IsActiveState(status->state);
    SetStateLook(status->state, status);
    if (task->GetType() == SCA_DUP_TASK_SCAN) {
        // The engine may be absent, in which case the state and its look are still reported and
        // the counts stay at their defaults.
        if (SCA_DupManager* engine = task->GetScanManager()) {
            status->totalFiles = engine->GetTotalFiles();
            status->totalSpace = engine->GetTotalSpace();
            status->dupFiles = engine->GetDupFiles();
            status->dupSpace = engine->GetDiskSpace();
            status->removalErrors = task->GetRemovalErrors();
            // The removal task's id is filled in only together with a nonzero error count.
            // ShowCommandStatus makes its link from the id under that same condition.
            if (status->removalErrors)
                status->removalTaskId = task->GetRemovalTaskId();
            // The sum covers the search and the removal that followed it: 3 errors in the search's
            // log and 2 removal errors are shown as 5. The removal's share is also kept on its own
            // in removalErrors.
            status->errors = engine->GetProcessLog()->GetErrorCount() + status->removalErrors;
        }
    } else if (task->GetType() == SCA_DUP_TASK_PROC) {
        if (SCA_DupActionProc* engine = task->GetActionProc()) {
            // For this type of task the two totals have another meaning: files processed and space
            // freed. The task page shows them in the same rows as a search's totals, and the
            // duplicate counts stay at their defaults.
            status->totalFiles = engine->GetProcessedFiles();
            status->totalSpace = engine->GetFreedSpace();
            status->errors = engine->GetProcessLog()->GetErrorCount();
        }
    }
    return 1;
}

// Builds a command's status from the best source there is: its last task while the task manager
// still knows it, else the index entry of its last report, else a plain idle record. No
// configuration lock is needed, as the two ids come from a CommandCopy.
int SCA_DupWebSrv::GetCommandStatus(SCA_ULONG lastTaskId, SCA_ULONG lastReportId, StatusRecord* status)
{
    SCA_DupReportInfo info;
    // Carried out of the visit so that the report manager is asked after VisitTask has returned,
    // not from inside it. SCA_NONE matches no report here, because the test below requires
    // lastReportId to be something else.
    SCA_ULONG taskReportId = SCA_NONE;
    if (lastTaskId != SCA_NONE && m_taskManager->VisitTask(lastTaskId, [&](const SCA_DupTask* t) {
            GetTaskStatus(t, status);
            taskReportId = t->GetReportId();
        })) {
        // A finished search's report may have lost sets to a removal since:
        // its index entry holds what the report now holds.
        if (!status->active && lastReportId != SCA_NONE && taskReportId == lastReportId &&
            m_reportManager->GetReportInfo(0, lastReportId, &info)) {
            // Only the duplicates' count and space are replaced. If the task found 10 duplicates
            // and the report now holds 6, the page shows 6, while the totals, the state and the
            // errors remain the task's. A task whose report is not the command's last one keeps
            // its own figures.
            status->dupFiles = info.GetDupFiles();
            status->dupSpace = info.GetDiskSpace();
        }
        return 1;
    }
    *status = StatusRecord();
    // Reached when the command has no last task or the task manager no longer has it. Such a
    // command is shown as idle even if its last run failed, since nothing here reads the outcome
    // of that run.
    status->taskId = SCA_NONE;
    status->state = SCA_STATUS_IDLE;
    SetStateLook(SCA_STATUS_IDLE, status);
    if (lastReportId != SCA_NONE) {
        // The error count is not taken from the report, so it stays at its default here. With no
        // index entry for the report, the other counts do too.
        if (m_reportManager->GetReportInfo(0, lastReportId, &info)) {
            status->totalFiles = info.GetTotalFiles();
            status->totalSpace = info.GetTotalSpace();
            status->dupFiles = info.GetDupFiles();
            status->dupSpace = info.GetDiskSpace();
        }
    }
    return 1;
}

namespace {

// What the status, command and task pages add to the pages' helper.
struct StatusPages : SCA_WebFormPage {
    using SCA_WebFormPage::SCA_WebFormPage;

    // Reads an id from the page's address. The id is zeroed first, so when the parameter is
    // missing the callers that report it print 0 and not an undefined number.
    int ReadId(const char* name, SCA_ULONG* id)
    {
        *id = 0;
        return web->urlParams->GetField(name, id);
    }

    // Looks the command up and copies it in one read of the configuration, so the SCA_DupCommand
    // pointer does not leave the lock. Gives 0 when no command has the id, for example when it was
    // deleted after the page with the link was shown.
    int FindCommand(SCA_ULONG id, CommandCopy* out)
    {
        return Read([&] {
            SCA_DupCommand* c = nullptr;
            if (!User()->GetCommandList()->GetCommand(id, &c) || !c)
                return 0;
            Copy(c, out);
            return 1;
        });
    }

    // The page's answer to an id that names no command or task ("command",
    // "task"); operation, where given, names the page in the message.
    void InvalidId(const char* what, SCA_ULONG id, const char* operation)
    {
        // With an operation the text reads, for example, "SCA_DupWebSrv::StartCommand: Invalid
        // command ID - 7"; without one it begins at "Invalid".
        if (operation)
            srv->AddErrorMessage(Page(), 200, 1, "SCA_DupWebSrv::%s: Invalid %s ID - " SCA_FMT_UL, operation, what, id);
        else
            srv->AddErrorMessage(Page(), 200, 1, "Invalid %s ID - " SCA_FMT_UL, what, id);
    }

    // The command the "cid" parameter names, copied; when none has it, the
    // page answers "Invalid command ID" and 0.
    int CommandFromUrl(CommandCopy* out, const char* operation = nullptr)
    {
        // A missing parameter and an unknown id end in the same message. The page is written here,
        // so a caller that gets 0 must return without opening a page of its own.
        SCA_ULONG id = 0;
        if (ReadId("cid", &id) && FindCommand(id, out))
            return 1;
        InvalidId("command", id, operation);
        return 0;
    }

    // The id and state of the task the "tid" parameter names; when none has
    // it, the page answers "Invalid task ID" and 0.
    int TaskFromUrl(SCA_ULONG* id, SCA_ULONG* state)
    {
        // The state is that of the moment of reading. The task can finish right after, so callers
        // that go on to stop it must still be ready for a refusal.
        if (ReadId("tid", id) && TaskState(*id, state))
            return 1;
        InvalidId("task", *id, nullptr);
        return 0;
    }

    // Copies the command list without making a page wait for a long save. It tries a free lock
    // first, then the copy kept by a save, and waits for the lock last; the order matters, because
    // the kept copy is meant for the time when the lock is held.
    void Commands(std::vector<CommandCopy>* out, SCA_ULONG* listStatus)
    {
        if (Service()->ReadIfFree([&] { CopyCommands(User(), out, listStatus); }))
            return;
        // Held: by a save's reading, whose copy is the list as it is, or by
        // a change, which is waited for.
        if (ReadKeptCopy(out, listStatus))
            return;
        // Also reached when a save held the lock at the first try and dropped its copy before the
        // second. The wait then ends as soon as the lock is free, and the list is read afresh.
        Read([&] {
            CopyCommands(User(), out, listStatus);
            return 1;
        });
    }

    // The server's request to the task manager, as the web's (agent 0),
    // waited for until the web server stops: 1 when it answered 1 in time.
    int Ask(SCA_ULONG code, SCA_ULONG argument, SCA_ULONG timeoutMs,
            const std::function<void(SCA_DupTaskData*)>& prepare = {}, SCA_DupTaskDataRef* out = nullptr)
    {
        // The waiter is built from the server, which lets a stop of the web server end the wait
        // before timeoutMs has passed. A 0 therefore can mean a refusal, a timeout or a server
        // going down.
        return srv->GetService()->Ask(
            0, code, argument, timeoutMs,
            [&](SCA_DupTaskData* d) {
                // The debug level is set before prepare runs, so prepare has the last word on the
                // request. An empty prepare, the default, must be skipped, as calling an empty
                // std::function throws.
                d->SetDebugLevel(srv->GetDebugLevel());
                if (prepare)
                    prepare(d);
            },
            out, SCA_DupWebWaiter(srv));
    }

    // Stops the task: 1, or 0 with the page saying why (the task manager's
    // own words where it gave them, with a link back).
    int AskStop(SCA_ULONG taskId, const std::string& back)
    {
        // Asks for the stop and writes the page itself on failure, so callers return at once on 0.
        SCA_DupTaskDataRef data;
        if (Ask(SCA_DUP_CMD_STOP_TASK, taskId, SCA_DUP_TASK_WAIT_LONG, {}, &data))
            return 1;
        // The data may be missing when no answer came, so it is tested before use. The task
        // manager's words are shown only for a result of 0 with a reason; other failures get the
        // general message with the task's id.
        if (data && data->GetResult() == 0 && !data->GetRefusal().empty())
            srv->AddMessage(Page(), 200, "error_message", back.c_str(), "%s", data->GetRefusal().c_str());
        else
            srv->AddErrorMessage(Page(), 200, 1, "Cannot Stop Task: " SCA_FMT_UL, taskId);
        return 0;
    }

    // Starts the command as the control port's StartCommand does: 1 and
    // the new task's id, or 0 with the page saying so, with the task
    // manager's reason ("Directory does not exist - PATH") where it gave one.
    int Start(const CommandCopy& c, SCA_ULONG startMode, SCA_ULONG* taskId)
    {
        // Filled by the service when it turns the start down. An empty reason is handed to
        // SCA_WithReason as well, so both cases share the one message below.
        std::string refusal;
        if (srv->GetService()->StartCommand(c.id, startMode, srv->GetDebugLevel(), 0, taskId, SCA_DupWebWaiter(srv),
                                            &refusal) == 1)
            return 1;
        // The finished text is passed through "%s" and not as the format itself: a directory or
        // command name containing a percent sign would otherwise be read as a conversion.
        srv->AddMessage(Page(), 200, "error_message", "status", "%s",
                        SCA_WithReason("Cannot Start Command - " + ShortenShown(c.name, 32), refusal).c_str());
        return 0;
    }

    // The serialized process log of a finished task into *log; 0 when the
    // task is gone, still at work, or the log cannot be had.
    int FetchLog(SCA_ULONG taskId, std::unique_ptr<SCA_ConfigObj>* log)
    {
        // The state is checked before the request, so a log still being written is not asked for.
        // Callers treat every 0 as "no errors to show".
        SCA_ULONG state = 0;
        if (!TaskState(taskId, &state) || SCA_DupTask::IsActiveState(state))
            return 0;
        SCA_DupTaskDataRef data;
        // The empty object that is to receive the log is created on this side and goes along with
        // the request as its output.
        if (!Ask(
                SCA_DUP_CMD_GET_PROCESS_LOG, taskId, SCA_DUP_TASK_WAIT_LONG,
                [](SCA_DupTaskData* d) { d->SetOutput(std::make_unique<SCA_ConfigObj>("ProcessLog")); }, &data))
            return 0;
        // Ownership passes from the request's data to the caller, so the log outlives the data,
        // which is released when this method returns. The null test covers a request that
        // succeeded but left no output.
        log->reset(data->DetachOutput());
        return *log != nullptr;
    }

    // Collects the log's errors in the order they stand in it and appends them to the vector. A
    // null log yields nothing.
    static void Errors(SCA_ConfigObj* log, std::vector<ErrorLine>* out)
    {
        for (SCA_ULONG i = 0; log && i < log->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            // Entries other than nested objects named "Operation" are skipped. The IsConfigObj
            // test is also what makes the static_cast below valid, so it has to stay ahead of it.
            if (!log->GetFieldByIndex(i, &f) || !f || !f->IsConfigObj() || std::strcmp(f->GetName(), "Operation"))
                continue;
            auto* op = static_cast<SCA_ConfigObj*>(f);
            // The name is a file's or directory's path: shown as every name is.
            out->push_back({sca_web::Text(op, "Date"), sca_web::Text(op, "Time"), sca_web::Text(op, "Description"),
                            SCA_ShownName(sca_web::Text(op, "Name"))});
        }
    }

    // The confirmation block of a page that asks before it acts.
    void Confirm(const std::string& action, const SCA_HtmlText& warning, const char* question)
    {
        // The form posts back to the page that shows it. The handler asks on a GET and acts on a
        // POST, and the action keeps the id in the address, because the id is read from the
        // address parameters in both cases.
        Page()->AddHtml(SCA_HtmlText::Format("<form method='POST' action='%s'>", action.c_str()));
        TokenField();
        Page()->AddString("<div class='error_message' style='margin-top: 160px; margin-bottom: 20px; "
                          "font-weight: normal;'>");
        // The warning contains markup and comes as SCA_HtmlText, so it goes in through AddHtml,
        // while the question is put in as plain text.
        Page()->AddHtml(warning);
        Page()->AddString("<p>%s</p>", question);
        Page()->AddString("</div>");
        Page()->AddString("<input type=submit value='Yes'>");
        // Of type "button", so it does not submit the form: answering No sends no POST and nothing
        // is stopped.
        Page()->AddString("<input type='button' value='No' data-back>");
        Page()->AddString("</form>");
    }

    // The errors of a log as the page of Part "errors" lists them.
    void ErrorTable(const char* caption, const std::vector<ErrorLine>& errors, const std::string& saveLink,
                    const std::string& closeLink)
    {
        // The headings form a table apart from the rows. The rows' widths of 28, 100, 80 and 350
        // repeat those of the headings, so a width changed in one place must be changed in the
        // other for the columns to stay in line.
        Page()->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", caption);
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='errors_header'>");
        Page()->AddString("<tr><th style='padding: 0px;' width=28></th><th width='100'>Date</th><th width='80'>Time"
                          "</th><th width=350>Description</th><th>Name</th></tr>");
        Page()->AddString("</table>");
        Page()->AddString("<div class='errors'>");
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='errors'>");
        for (std::size_t i = 0; i < errors.size(); ++i) {
            const ErrorLine& e = errors[i];
            Page()->AddString("<tr class='%s'><td style='text-align: center;'%s><img align=top "
                              "src='resources/error_16px.png'></td><td%s>%s</td><td%s>%s</td><td%s>%s</td><td>%s"
                              "</td></tr>",
                              RowClass(i, errors.size(), "mr"), Width(i, " width=28"), Width(i, " width=100"),
                              e.date.c_str(), Width(i, " width=80"), e.time.c_str(), Width(i, " width=350"),
                              e.description.c_str(), e.name.c_str());
        }
        Page()->AddString("</table>");
        Page()->AddString("</div>");
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input type='button' value='Save' data-location='%s'>", saveLink.c_str());
        Page()->AddString("<input type='button' value='Close' data-location='%s'>", closeLink.c_str());
        Page()->AddString("</div>");
    }

    // Writes the log's text report as the product's errors file among the
    // generated downloads (replacing the last one) and answers with its link.
    int SaveErrors(SCA_ConfigObj* logObj, const std::string& closeLink)
    {
        // The log arrives as a generic object and is rebuilt as an SCA_ProcessLog, because the
        // text report is produced by that class.
        SCA_ProcessLog log;
        std::string dir = SCA_DupWebSrv::GetPrivateFilesDir();
        char name[SCA_HTTP_TEXT_SIZE] = {};
        // The name depends on the product type alone, not on the command, task or session. A later
        // save of any log therefore replaces the file that an earlier download link points to.
        std::snprintf(name, sizeof(name), "%s_errors.txt", SPP_GetProductSName(srv->GetConfig()->GetProductType()));
        // Eight random bytes give 16 hex digits in the temporary name, so two saves running at
        // once write to different files and the last rename decides which report stays.
        unsigned char salt[8] = {};
        char temp[SCA_HTTP_TEXT_SIZE] = {};
        // The order matters through the short circuit: the directory must exist before anything is
        // written to it, and RAND_bytes reports success with exactly 1, so any other result counts
        // as failure.
        bool ok = log.Deserialize(logObj) && SCA_DupWebSrv::EnsurePrivateFilesDir() && RAND_bytes(salt, 8) == 1;
        if (ok) {
            // Written under a hidden name first, so a download never sees half
            // a file, then renamed over the last one.
            std::snprintf(temp, sizeof(temp), ".%s.%02x%02x%02x%02x%02x%02x%02x%02x", name, salt[0], salt[1], salt[2],
                          salt[3], salt[4], salt[5], salt[6], salt[7]);
            std::string tempPath = dir + "/" + temp;
            // The permissions are narrowed to the owner before the rename, so the file does not
            // appear under its final name with wider ones. Both names are in the same directory,
            // which lets the rename replace the old file in one step.
            ok = log.SaveTextReport(tempPath.c_str()) && chmod(tempPath.c_str(), 0600) == 0 &&
                 std::rename(tempPath.c_str(), (dir + "/" + name).c_str()) == 0;
            // Whichever step failed, the temporary file is removed, as its random name means that
            // no later save would overwrite it.
            if (!ok)
                std::remove(tempPath.c_str());
        }
        if (!ok) {
            // Still returns 1: an answer has been written to the page, and the handlers' 1 says
            // that there is one to send, not that the save worked.
            srv->AddErrorMessage(Page(), 200, 1, "Cannot save command errors log file.");
            return 1;
        }
        std::string link = std::string("resources/") + name;
        srv->AddMessage(Page(), 200, "info_message", closeLink.c_str(),
                        "Download the errors log file: <a href='%s'>%s</a>", link.c_str(), name);
        return 1;
    }
};

std::string CommandLink(SCA_ULONG id)
{
    return "command?cid=" + std::to_string(id);
}

std::string TaskLink(SCA_ULONG id)
{
    return "task?tid=" + std::to_string(id);
}

} // namespace

// --- Pages.

int SCA_DupWebSrv::ShowStatus(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    SCA_HttpPage* page = p.Page();
    // Both parts are needed: the session must be marked valid and its id must not be empty.
    // Everything past the branch below may name commands and folders.
    int session = web->sessionValid && web->sessionId[0];
    if (!session) {
        // The public page names no command and no folder, and polls no feed
        // (the feeds need a session).
        if (!p.OpenFramed(nullptr))
            return 0;
        page->AddString("<div style='margin-top: 100px;' class='caption' id='commands_status' sid='NA'>%s Status</div>",
                        SCA_ShownName(m_productConfig->GetProductName()).c_str());
        AddInfoMessage(page, 20, 0, "Log in to see the duplicate files search commands.");
        page->AddString("<div class='toolbar'><input type='button' value='Login' data-location='login'></div>");
        AddPageFooter(web);
        return 1;
    }
    if (!p.OpenFramed(nullptr, "resources/commands.js", "scheduleCommandsUpdate"))
        return 0;
    std::vector<CommandCopy> commands;
    SCA_ULONG listStatus = 0;
    // The list is copied in one go, and the status of each command is looked up later, row by row,
    // with no configuration lock held. The rows can thus be from slightly different moments.
    p.Commands(&commands, &listStatus);
    std::string token = p.Token();

    // The caption's sid attribute tells the refresh script that the page
    // has a session; the id itself never reaches a page.
    page->AddString("<div style='margin-top: 100px;' class='caption' id='commands_status' cstatus='" SCA_FMT_UL
                    "' sid='session'>%s Status</div>",
                    listStatus, SCA_ShownName(m_productConfig->GetProductName()).c_str());
    if (!commands.empty()) {
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='commands_header'>");
        page->AddString("<tr><th style='padding: 0px;' width=28></th><th>Command</th><th width=200>Directories</th>"
                        "<th width=100>Status</th><th width=100 class='num'>Duplicates</th>"
                        "<th width=110 class='num'>Disk Space</th><th width=64 class='num'>Errors</th>"
                        "<th width=80>Tools</th></tr>");
        page->AddString("</table>");
        page->AddString("<div class='commands'>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='commands' id='commands_table' "
                        "data-token='%s'>",
                        token.c_str());
        // RowClass and Width get the row's index, and RowClass the number of rows too, so the
        // index must be the position on the page and not the command's id.
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const CommandCopy& c = commands[i];
            // A new record for each row, so no count or icon of the command before can show
            // through.
            StatusRecord s;
            GetCommandStatus(c.lastTaskId, c.lastReportId, &s);
            std::string name = ShortenShown(c.name, 40);
            page->AddString("<tr cid='" SCA_FMT_UL "' class='%s'><td style='text-align: center;'%s><img align=top "
                            "src='%s'></td><td>",
                            c.id, RowClass(i, commands.size(), "nr"), Width(i, " width=28"), s.icon);
            page->AddString("<a class='nf' href='command?cid=" SCA_FMT_UL "'>%s</a>", c.id, name.c_str());
            page->AddString("</td>");
            AddInputsCell(page, c, Width(i, " width=200"));
            page->AddString("<td%s>%s</td><td class='num'%s>" SCA_FMT_UL
                            "</td><td class='num'%s>%s</td><td class='num'%s>" SCA_FMT_UL "</td><td%s>",
                            Width(i, " width=100"), s.statusText, Width(i, " width=100"), s.dupFiles,
                            Width(i, " width=110"), SizeText(s.dupSpace).c_str(), Width(i, " width=64"), s.errors,
                            Width(i, " width=64"));
            // The stop link has no token because it leads to a page that asks first, and the token
            // is then in that page's form. The start link acts as soon as it is followed, so it
            // has to carry the token itself. Both use the same "ctrl_" id, so a script finds the
            // link whichever of the two is shown.
            if (s.active)
                page->AddString("<a class='nf' href='stop_command?cid=" SCA_FMT_UL "' id='ctrl_" SCA_FMT_UL
                                "'><img title='Stop Command' align=top src='resources/stop_16px.png'></a>",
                                c.id, c.id);
            else
                page->AddString("<a class='nf' href='start_command?cid=" SCA_FMT_UL "&token=%s' id='ctrl_" SCA_FMT_UL
                                "'><img title='Start Command' align=top src='resources/start_16px.png'></a>",
                                c.id, token.c_str(), c.id);
            page->AddString("<a href='edit_command?cid=" SCA_FMT_UL "'><img title='Edit Command' align=top "
                            "src='resources/options_16px.png'></a>",
                            c.id);
            page->AddString("<a href='delete_command?cid=" SCA_FMT_UL "'><img title='Delete Command' align=top "
                            "src='resources/delete_16px.png'></a>",
                            c.id);
            page->AddString("</td></tr>");
        }
        page->AddString("</table>");
        page->AddString("</div>");
    } else {
        AddInfoMessage(page, 20, 0, "No duplicate files search commands configured.");
    }
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Duplicates' data-location='duplicates'>");
    page->AddString("<input type='button' value='Add Command' data-location='add_command'>");
    page->AddString("<input type='button' value='Schedule' data-location='periodic_jobs?ref=status'>");
    page->AddString("<input type='button' value='Reports' data-location='view_reports'>");
    page->AddString("<input type='button' value='Start All' data-location='start_all_commands'>");
    page->AddString("<input type='button' value='Stop All' data-location='stop_all_commands'>");
    page->AddString("</div>");
    AddPageFooter(web);
    return 1;
}

// The feed for the status page's table. It goes through the same Commands and GetCommandStatus as
// the page, so a refreshed row agrees with one drawn by loading the page again.
int SCA_DupWebSrv::GetCommandsXml(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    std::vector<CommandCopy> commands;
    SCA_ULONG listStatus = 0;
    p.Commands(&commands, &listStatus);
    // Taken once, after the list was copied and before the statuses are read, so the time stamps
    // the whole feed and not each command.
    std::string now = TimeText();
    SCA_StringList lines;
    lines.AddString(SCA_HttpFormatXml("<commands stime='%s' ccount='" SCA_FMT_UL "' cstatus='" SCA_FMT_UL "'>",
                                      now.c_str(), static_cast<SCA_ULONG>(commands.size()), listStatus)
                        .c_str());
    for (const CommandCopy& c : commands) {
        StatusRecord s;
        GetCommandStatus(c.lastTaskId, c.lastReportId, &s);
        // Here "files" and "space" are the duplicates' figures, whereas in the feed of a single
        // command the same names carry the totals. A command with no known task has SCA_NONE as
        // its "tid".
        lines.AddString(SCA_HttpFormatXml("<command id='" SCA_FMT_UL "' name='%s' tid='" SCA_FMT_UL
                                          "' tstatus='" SCA_FMT_UL "' icon='%s' space='%s' files='" SCA_FMT_UL
                                          "' errors='" SCA_FMT_UL "'>%s</command>",
                                          c.id, c.name.c_str(), s.taskId, s.state, s.icon, SizeText(s.dupSpace).c_str(),
                                          s.dupFiles, s.errors, s.statusText)
                            .c_str());
    }
    lines.AddString("</commands>");
    web->reply->replyKind = SCA_HTTP_REPLY_DATA;
    web->reply->feed = 1;
    web->reply->data.SetContentType("text/xml");
    return web->reply->data.SetData(&lines) ? 1 : 0;
}

// The feed for one command's page. A missing or unknown id gives 0 and no error page, since the
// reader is a script and not a person.
int SCA_DupWebSrv::GetCommandStatusXml(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    SCA_ULONG id = 0;
    CommandCopy c;
    if (!p.ReadId("cid", &id) || !p.FindCommand(id, &c))
        return 0;
    StatusRecord s;
    GetCommandStatus(c.lastTaskId, c.lastReportId, &s);
    SCA_StringList lines;
    // "files" and "space" are the totals of what was searched; the duplicates' figures are in
    // "dfiles" and "dspace". The attribute names are what the polling script reads, so they cannot
    // be changed on this side alone.
    lines.AddString(SCA_HttpFormatXml("<command cid='" SCA_FMT_UL "' stime='%s' tstatus='" SCA_FMT_UL
                                      "' files='" SCA_FMT_UL "' space='%s' dfiles='" SCA_FMT_UL
                                      "' dspace='%s' errors='" SCA_FMT_UL "'>%s</command>",
                                      c.id, TimeText().c_str(), s.state, s.totalFiles, SizeText(s.totalSpace).c_str(),
                                      s.dupFiles, SizeText(s.dupSpace).c_str(), s.errors, s.statusText)
                        .c_str());
    web->reply->replyKind = SCA_HTTP_REPLY_DATA;
    web->reply->feed = 1;
    web->reply->data.SetContentType("text/xml");
    return web->reply->data.SetData(&lines) ? 1 : 0;
}

// The feed for one task's page. The record is filled inside the visit and the text is built after
// it, so formatting does not keep the task manager busy. An unknown task gives 0, as with an
// unknown command.
int SCA_DupWebSrv::GetTaskStatusXml(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    SCA_ULONG id = 0;
    StatusRecord s;
    if (!p.ReadId("tid", &id) || !m_taskManager->VisitTask(id, [&](const SCA_DupTask* t) { GetTaskStatus(t, &s); }))
        return 0;
    SCA_StringList lines;
    lines.AddString(SCA_HttpFormatXml("<task tid='" SCA_FMT_UL "' stime='%s' tstatus='" SCA_FMT_UL
                                      "' files='" SCA_FMT_UL "' space='%s' errors='" SCA_FMT_UL "'>%s</task>",
                                      id, TimeText().c_str(), s.state, s.totalFiles, SizeText(s.totalSpace).c_str(),
                                      s.errors, s.statusText)
                        .c_str());
    web->reply->replyKind = SCA_HTTP_REPLY_DATA;
    web->reply->feed = 1;
    web->reply->data.SetContentType("text/xml");
    return web->reply->data.SetData(&lines) ? 1 : 0;
}

int SCA_DupWebSrv::ShowCommandStatus(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    CommandCopy c;
    // The id is checked before OpenFramed because a wrong one is answered with a page of its own,
    // which could not follow a frame already begun.
    if (!p.CommandFromUrl(&c))
        return 1;
    StatusRecord s;
    GetCommandStatus(c.lastTaskId, c.lastReportId, &s);
    if (!p.OpenFramed(c.name.c_str(), "resources/command_status.js", "scheduleCommandStatusUpdate"))
        return 0;
    SCA_HttpPage* page = p.Page();
    std::string token = p.Token();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command_status'>");
    page->AddString("<tr><th>%s</th></tr>", ShortenShown(c.name, 40).c_str());
    page->AddString("<tr><td>");
    // The percent sign is passed as a character argument, so the format's "100%c" comes out as
    // "100%". A bare percent sign before the next text would be read as a conversion.
    page->AddString("<table id='command' border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                    "class='command_status_data' cid='" SCA_FMT_UL "'>",
                    '%', c.id);
    page->AddString("<tr><td>");
    page->AddString("<table id='status' border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c>", '%');
    page->AddString("<tr><td width=120>Status:</td><td>%s</td>", s.statusText);
    page->AddString("<tr><td>Total Files:</td><td>" SCA_FMT_UL "</td>", s.totalFiles);
    page->AddString("<tr><td>Disk Space:</td><td>%s</td>", SizeText(s.totalSpace).c_str());
    page->AddString("<tr><td>Duplicate Files:</td><td>" SCA_FMT_UL "</td>", s.dupFiles);
    page->AddString("<tr><td>Disk Space:</td><td>%s</td>", SizeText(s.dupSpace).c_str());
    page->AddString("<tr><td>Errors:</td><td>" SCA_FMT_UL "</td>", s.errors);
    // The row appears only when a removal had errors. Its link goes to the removal task's own log,
    // because the Errors button below opens the search's log; these errors are already part of the
    // total in the row above.
    if (s.removalErrors)
        page->AddString("<tr><td>Removal Errors:</td><td><a href='task_errors?tid=" SCA_FMT_UL "'>" SCA_FMT_UL
                        "</a></td>",
                        s.removalTaskId, s.removalErrors);
    page->AddString("</table></td>");
    page->AddString("<td width=100><center><img src='resources/%s'></center></td>", LargePicture(s.state));
    page->AddString("</tr></table>");
    page->AddString("</td></tr></table>");
    page->AddString("<div class='toolbar'>");
    // The start acts when its address is opened and so takes the token along. The stop address
    // opens the confirming page and needs none.
    page->AddString("<input type='button' value='Start' data-location='start_command?cid=" SCA_FMT_UL "&token=%s'>",
                    c.id, token.c_str());
    page->AddString("<input type='button' value='Stop' data-location='stop_command?cid=" SCA_FMT_UL "'>", c.id);
    page->AddString("<input type='button' value='View Results' data-location='command_results?cid=" SCA_FMT_UL "'>",
                    c.id);
    page->AddString("<input type='button' value='Errors' data-location='command_errors?cid=" SCA_FMT_UL "'>", c.id);
    page->AddString("<input type='button' value='Close' data-location='status'>");
    page->AddString("</div>");
    AddPageFooter(web);
    return 1;
}

int SCA_DupWebSrv::ShowTaskStatus(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    SCA_ULONG id = 0;
    StatusRecord s;
    std::string name;
    // The name is copied along with the status in the same visit, as the task may be gone once the
    // visit is over. On failure the id is 0 or the unknown number from the address, and the
    // message shows it.
    if (!p.ReadId("tid", &id) || !m_taskManager->VisitTask(id, [&](const SCA_DupTask* t) {
            GetTaskStatus(t, &s);
            name = SCA_ShownName(t->GetName());
        })) {
        p.InvalidId("task", id, "ShowTaskStatus");
        return 1;
    }
    if (!p.OpenFramed(name.c_str(), "resources/task_status.js", "scheduleTaskStatusUpdate"))
        return 0;
    SCA_HttpPage* page = p.Page();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command_status'>");
    page->AddString("<tr><th>%s</th></tr>", ShortenShown(name, 40).c_str());
    page->AddString("<tr><td>");
    page->AddString("<table id='task' border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                    "class='command_status_data' tid='" SCA_FMT_UL "'>",
                    '%', id);
    page->AddString("<tr><td>");
    page->AddString("<table id='status' border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c>", '%');
    page->AddString("<tr><td width=120>Status:</td><td>%s</td>", s.statusText);
    page->AddString("<tr><td>Total Files:</td><td>" SCA_FMT_UL "</td>", s.totalFiles);
    page->AddString("<tr><td>Disk Space:</td><td>%s</td>", SizeText(s.totalSpace).c_str());
    page->AddString("<tr><td>Errors:</td><td>" SCA_FMT_UL "</td>", s.errors);
    page->AddString("</table></td>");
    page->AddString("<td width=100><center><img src='resources/%s'></center></td>", LargePicture(s.state));
    page->AddString("</tr></table>");
    page->AddString("</td></tr></table>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Stop' data-location='stop_task?tid=" SCA_FMT_UL "'>", id);
    page->AddString("<input type='button' value='Errors' data-location='task_errors?tid=" SCA_FMT_UL "'>", id);
    page->AddString("<input type='button' value='Close' data-location='status'>");
    page->AddString("</div>");
    AddPageFooter(web);
    return 1;
}

int SCA_DupWebSrv::StartCommand(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    CommandCopy c;
    if (!p.CommandFromUrl(&c, "StartCommand"))
        return 1;
    SCA_ULONG state = 0;
    // A command already at work is not started a second time: the browser is sent to its page as
    // if the start had just been made. A command whose last task is unknown to the task manager
    // passes on to the start.
    if (p.TaskState(c.lastTaskId, &state) && IsRunningOrPaused(state)) {
        p.Page()->RedirectTo("command?cid=" SCA_FMT_UL, c.id);
        return 1;
    }
    SCA_ULONG taskId = 0;
    // Mode 0 is the value that the page for starting all commands offers as sequential execution.
    if (!p.Start(c, 0, &taskId))
        return 1;
    // The browser leaves the address that starts the command, so reloading the page it lands on
    // does not ask for another start.
    p.Page()->RedirectTo("command?cid=" SCA_FMT_UL, c.id);
    return 1;
}

int SCA_DupWebSrv::StopCommand(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    CommandCopy c;
    if (!p.CommandFromUrl(&c))
        return 1;
    SCA_ULONG state = 0;
    // Tested on the GET and again on the POST. A task that finished while the question was on the
    // screen therefore leads back to the command's page and not to an error.
    if (!p.TaskState(c.lastTaskId, &state) || !SCA_DupTask::IsActiveState(state)) {
        p.Page()->RedirectTo("command?cid=" SCA_FMT_UL, c.id);
        return 1;
    }
    if (!post) {
        if (!p.OpenFramed("Stop Command"))
            return 0;
        p.Confirm("stop_command?cid=" + std::to_string(c.id),
                  SCA_HtmlText::Literal("<p><b>Operation In Progress!</b></p>"),
                  "Are you sure you would like to stop the operation?");
        AddPageFooter(web);
        return 1;
    }
    // The task is looked up anew from the command on each request and is not stored in the form,
    // so a confirmed stop goes to the command's last task as it is when the answer arrives.
    SCA_ULONG taskId = c.lastTaskId;
    if (!p.AskStop(taskId, "command?cid=" + std::to_string(c.id)))
        return 1;
    p.Page()->RedirectTo("command?cid=" SCA_FMT_UL, c.id);
    return 1;
}

int SCA_DupWebSrv::StartAllCommands(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    std::vector<CommandCopy> commands;
    SCA_ULONG listStatus = 0;
    p.Commands(&commands, &listStatus);
    // Comes before the test of the method, so a POST sent after the last command was deleted gets
    // the same answer as the page itself.
    if (commands.empty()) {
        AddInfoMessage(p.Page(), 200, 1, "No duplicate files search commands configured.");
        return 1;
    }
    SCA_HttpPage* page = p.Page();
    if (!post) {
        if (!p.OpenFramed("Start All Commands"))
            return 0;
        page->AddString("<form method='POST' action='start_all_commands'>");
        p.TokenField();
        page->AddString("<div style='margin-top: 100px;' class='caption'>Select Commands to Start</div>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='start_commands'>");
        page->AddString("<tr><th style='padding: 0px;' width=28></th><th width='320px;'>Command</th><th>Input "
                        "Directories</th></tr>");
        for (std::size_t i = 0; i < commands.size(); ++i) {
            // Every checkbox has the name "cid", with the command's id as its value, and starts
            // out checked. A browser sends one field per ticked box and nothing for the others.
            page->AddString("<tr class='%s'><td style='text-align: center;'><input type='checkbox' class='senable' "
                            "name='cid' value='" SCA_FMT_UL "' checked></td><td>%s</td>",
                            RowClass(i, commands.size(), "nr"), commands[i].id,
                            ShortenShown(commands[i].name, 40).c_str());
            AddInputsCell(page, commands[i], "");
            page->AddString("</tr>");
        }
        page->AddString("</table>");
        page->AddString("<div class='toolbar'>");
        page->AddString("<input type=submit value='Start'>");
        page->AddString("<select name='start_mode'>");
        // The option values 0 and 1 are passed on unchanged as the start mode, so they must stay
        // in step with what the service's StartCommand takes.
        page->AddString("<option value='%u'>Execute Commands Sequentially</option>", 0u);
        page->AddString("<option value='%u'>Execute Commands in Parallel</option>", 1u);
        page->AddString("</select>");
        page->AddString("<input type='button' value='Cancel' data-back>");
        page->AddString("</div>");
        page->AddString("</form>");
        AddPageFooter(web);
        return 1;
    }
    SCA_ConfigObj* form = web->request->GetPostData();
    // Stays 0, sequential execution, when the form has no such field.
    SCA_ULONG startMode = 0;
    form->GetField("start_mode", &startMode);
    std::vector<SCA_ULONG> ids;
    // The fields are walked by index because several share the name "cid", and a lookup by name is
    // not suited to collecting them all.
    for (SCA_ULONG i = 0; i < form->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (!form->GetFieldByIndex(i, &f) || !f || std::strcmp(f->GetName(), "cid") != 0)
            continue;
        std::string text(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
        char* end = nullptr;
        // The whole text must be a number: "12" leaves end at the closing zero and is taken, "12x"
        // stops at the x and is dropped. Where unsigned long has 64 bits, the upper bound drops
        // 4294967296, which the cast to 32 bits would turn into 0.
        unsigned long v = std::strtoul(text.c_str(), &end, 10);
        if (!text.empty() && end && !*end && v <= 0xFFFFFFFFul)
            ids.push_back(static_cast<SCA_ULONG>(v));
    }
    if (ids.empty()) {
        AddErrorMessage(page, 200, 1, "Select at least one command to execute.");
        return 1;
    }
    std::set<SCA_ULONG> done;
    for (SCA_ULONG id : ids) {
        // A command named twice is started once.
        if (!done.insert(id).second)
            continue;
        CommandCopy c;
        // A command deleted after the form was shown is passed over without a message, and the
        // rest are still started.
        if (!p.FindCommand(id, &c))
            continue;
        SCA_ULONG state = 0;
        // One already at work is skipped too, so pressing Start with every box ticked starts only
        // those that are not running.
        if (p.TaskState(c.lastTaskId, &state) && IsRunningOrPaused(state))
            continue;
        SCA_ULONG taskId = 0;
        // The first refused start ends the loop with its message as the page. The commands started
        // before it go on running, and those after it are not tried.
        if (!p.Start(c, startMode, &taskId))
            return 1;
    }
    page->RedirectTo("status");
    return 1;
}

int SCA_DupWebSrv::StopAllCommands(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    if (web->request->GetMethod() != SCA_HTTP_METHOD_POST) {
        if (!p.OpenFramed("Stop All Commands"))
            return 0;
        p.Confirm("stop_all_commands",
                  SCA_HtmlText::Literal("<p><b>Warning</b>: All running commands will be canceled.</p>"),
                  "Are you sure you would like to stop all commands?");
        AddPageFooter(web);
        return 1;
    }
    std::string notStopped;
    // Two results must be looked at: a 0 is a general failure, while a 1 can still come with text
    // about runs that were left going, which the next test shows.
    if (!m_service->StopAllTasks(m_debugLevel, SCA_DupWebWaiter(this), &notStopped)) {
        AddErrorMessage(p.Page(), 200, 1, "Cannot stop running tasks");
        return 1;
    }
    // The runs finishing their report save are not stopped: the page names
    // them and what the stop did, with a way back to the status.
    if (!notStopped.empty()) {
        AddMessage(p.Page(), 200, "error_message", "status", "%s", notStopped.c_str());
        return 1;
    }
    p.Page()->RedirectTo("status");
    return 1;
}

int SCA_DupWebSrv::StopTask(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    SCA_ULONG id = 0, state = 0;
    if (!p.TaskFromUrl(&id, &state))
        return 1;
    // As for a command's stop, this is tested before both the question and the act, so a task that
    // has ended in the meantime takes the browser to its page.
    if (!SCA_DupTask::IsActiveState(state)) {
        p.Page()->RedirectTo("task?tid=" SCA_FMT_UL, id);
        return 1;
    }
    if (!post) {
        if (!p.OpenFramed("Stop Operation"))
            return 0;
        p.Confirm("stop_task?tid=" + std::to_string(id), SCA_HtmlText::Literal("<p><b>Operation In Progress!</b></p>"),
                  "Are you sure you would like to stop the operation?");
        AddPageFooter(web);
        return 1;
    }
    if (!p.AskStop(id, "task?tid=" + std::to_string(id)))
        return 1;
    p.Page()->RedirectTo("task?tid=" SCA_FMT_UL, id);
    return 1;
}

int SCA_DupWebSrv::ShowCommandErrors(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    CommandCopy c;
    if (!p.CommandFromUrl(&c))
        return 1;
    std::string close = CommandLink(c.id);
    std::unique_ptr<SCA_ConfigObj> log;
    std::vector<ErrorLine> errors;
    // A task that is gone, one still at work and a log without errors all leave the vector empty
    // and so get the same message. To tell them apart, the result of FetchLog would have to be
    // kept.
    if (p.FetchLog(c.lastTaskId, &log))
        StatusPages::Errors(log.get(), &errors);
    if (errors.empty()) {
        AddMessage(p.Page(), 200, "info_message", close.c_str(), "No duplicate files search errors to display.");
        return 1;
    }
    if (!p.OpenFramed("Duplicate Files Search Errors"))
        return 0;
    // The link names the command and not the errors shown: saving fetches the log again, and after
    // another run in between it would be that run's log.
    p.ErrorTable("Duplicate Files Search Errors", errors,
                 "save_command_errors?cid=" + std::to_string(c.id) + "&token=" + p.Token(), close);
    AddPageFooter(web);
    return 1;
}

// Does for a task what ShowCommandErrors does for a command's last task. The removal errors link
// on the command page leads here with the removal task's id.
int SCA_DupWebSrv::ShowTaskErrors(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    SCA_ULONG id = 0, state = 0;
    if (!p.TaskFromUrl(&id, &state))
        return 1;
    std::string close = TaskLink(id);
    std::unique_ptr<SCA_ConfigObj> log;
    std::vector<ErrorLine> errors;
    if (p.FetchLog(id, &log))
        StatusPages::Errors(log.get(), &errors);
    if (errors.empty()) {
        AddMessage(p.Page(), 200, "info_message", close.c_str(), "No errors to display.");
        return 1;
    }
    if (!p.OpenFramed("Errors"))
        return 0;
    p.ErrorTable("Errors", errors, "save_task_errors?tid=" + std::to_string(id) + "&token=" + p.Token(), close);
    AddPageFooter(web);
    return 1;
}

// Fetches the log afresh and does not rely on the page that listed the errors. The error lines are
// gathered only to learn whether there are any; the file is made from the log object itself.
int SCA_DupWebSrv::SaveCommandErrors(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    CommandCopy c;
    if (!p.CommandFromUrl(&c))
        return 1;
    std::string close = CommandLink(c.id);
    std::unique_ptr<SCA_ConfigObj> log;
    std::vector<ErrorLine> errors;
    if (p.FetchLog(c.lastTaskId, &log))
        StatusPages::Errors(log.get(), &errors);
    if (errors.empty()) {
        AddMessage(p.Page(), 200, "info_message", close.c_str(), "No duplicate files search errors to save.");
        return 1;
    }
    // The log cannot be null here: errors are collected only after a successful FetchLog, and the
    // empty case has returned above.
    return p.SaveErrors(log.get(), close);
}

int SCA_DupWebSrv::SaveTaskErrors(tagSCA_HTTP_WEB_DATA* web)
{
    StatusPages p{this, web};
    SCA_ULONG id = 0, state = 0;
    if (!p.TaskFromUrl(&id, &state))
        return 1;
    std::string close = TaskLink(id);
    std::unique_ptr<SCA_ConfigObj> log;
    std::vector<ErrorLine> errors;
    if (p.FetchLog(id, &log))
        StatusPages::Errors(log.get(), &errors);
    if (errors.empty()) {
        AddMessage(p.Page(), 200, "info_message", close.c_str(), "No errors to save.");
        return 1;
    }
    // As with a command's errors, lines collected above mean that the log is present. The file
    // name is the same as for a command's errors, so each kind of save replaces the other's file.
    return p.SaveErrors(log.get(), close);
}

// Makes the copy that Commands falls back on while a save has the configuration lock. Call it with
// that lock held, and follow it with SCA_DupWebDropStatusCopy when the reading ends; a copy left
// in place would be shown, out of date, whenever a later change holds the lock.
void SCA_DupWebKeepStatusCopy(SCA_DupConfigUser* user)
{
    // The list is built before the copy's own mutex is taken, so pages reading an earlier copy are
    // not held up while the names and inputs are gathered.
    auto commands = std::make_shared<std::vector<CommandCopy>>();
    SCA_ULONG listStatus = 0;
    CopyCommands(user, commands.get(), &listStatus);
    ReadingCopy& c = TheReadingCopy();
    std::lock_guard<std::mutex> guard(c.lock);
    // The three fields change under one guard, so a reader sees either the whole new copy or the
    // state before it.
    c.commands = std::move(commands);
    c.listStatus = listStatus;
    c.kept = true;
}

void SCA_DupWebDropStatusCopy()
{
    // Declared before the guard and so destroyed after it: if this is the last reference, the
    // commands' strings are freed with the mutex already released.
    std::shared_ptr<const std::vector<CommandCopy>> old;
    ReadingCopy& c = TheReadingCopy();
    std::lock_guard<std::mutex> guard(c.lock);
    c.kept = false;
    // A reader that took its reference just before still holds the vector and finishes copying
    // from it; the memory goes when the last holder lets go.
    old = std::move(c.commands);
}
