// The server commands of pelimor: the server's status and debug log, and
// its search commands (list, add, start, pause, resume, stop, run, delete).
#include "SCA_Pelimor.h"

#include "SCA_DebugLog.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLog.h"
#include "SCA_Sync.h"
#include "SCA_Text.h"
#include "SPP_RecordName.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Carries out the server commands through a client that OpenServer() gives, and prints the outcome
// on the console. A command named by the user goes through OpenNamedCommand(), which turns the
// name into an id and, if asked, a status and task. Start, pause, resume, stop and delete then
// share RunNamedAction(), which follows a row holding a test, an operation and the messages. The
// commands for the whole list go on when the server refuses one entry and keep the failure for the
// end. Methods return 1 for done; on a refusal they return what ShowRefusal() gives.
struct ConfigObjDeleter {
    void operator()(SCA_ConfigObj* obj) const { delete obj; }
};
using ConfigObjPtr = std::unique_ptr<SCA_ConfigObj, ConfigObjDeleter>;

// A paused command counts as running, since it still has a run to finish. So a start of a paused
// command answers "already running" and a delete answers "active", both without asking the server
// for the operation.
bool IsRunning(SCA_ULONG status)
{
    return status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED;
}

// A stop also takes a command off the queue where it waits for its turn.
bool IsStoppable(SCA_ULONG status)
{
    // Pending is added here and not in IsRunning(), so a waiting command can be stopped, while a
    // start or a delete of it still goes to the server to decide.
    return IsRunning(status) || status == SCA_STATUS_PENDING;
}

// Every field of a status object as "name value" in the format given. The
// values are names (a command's, the server's host) or words and numbers,
// which the shown form of a name leaves as they are: each shows as a name.
void ShowFields(SCA_ConfigObj* obj, const char* format)
{
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        const char* value = f->GetValue();
        // The format must hold exactly two %s, first the name and then the value. The temporary
        // strings live until printf() returns, so their c_str() pointers stay valid for the call.
        std::printf(format, SCA_CmdTool::ConsoleText(f->GetName()).c_str(),
                    SCA_CmdTool::ConsoleName(value ? value : "").c_str());
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Shared steps.

int SCA_Pelimor::OpenNamedCommand(int withStatus, SCA_PelimorClientPtr* out, SCA_ULONG* commandId, SCA_ULONG* status,
                                  SCA_ULONG* taskId)
{
    // The caller's client is emptied first and filled only after the last look-up succeeds, so a
    // return of 0 leaves it null.
    out->reset();
    // The name is the text of the option that is the current command, so the methods built on this
    // one need m_currentCommand to be set before they run.
    const char* name = OptionText(m_currentCommand);
    if (!*name) {
        std::printf("\nCommand name is missing.\n");
        return 0;
    }
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    // The status that comes with the name look-up is dropped. The caller's status and task are
    // written only by GetCommandStatus(), and without withStatus they keep the values the caller
    // gave them.
    SCA_ULONG infoStatus = 0;
    if (!client->GetCommandInfoByName(name, commandId, &infoStatus))
        return ShowRefusal(client.get(), "Invalid command name - %s", ConsoleName(name).c_str());
    if (withStatus && !client->GetCommandStatus(*commandId, status, taskId))
        return ShowRefusal(client.get(), "Cannot get command status.");
    *out = std::move(client);
    return 1;
}

// ---------------------------------------------------------------------------
// Server status.

int SCA_Pelimor::ShowServerStatus(const char* format)
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ConfigObj* obj = nullptr;
    if (!client->GetStatusObj(&obj))
        return ShowRefusal(client.get(), "Cannot get server status.");
    // The status object belongs to this method once the call succeeds; the owner deletes it after
    // the fields are shown.
    ConfigObjPtr owned(obj);
    ShowFields(obj, format);
    return 1;
}

// Shows the same fields as ServerStatus(); only the width of the name column differs, 20 here and
// 28 there.
int SCA_Pelimor::ServerAbout()
{
    return ShowServerStatus("%-20s %s\n");
}

int SCA_Pelimor::ServerStatus()
{
    return ShowServerStatus("%-28s %s\n");
}

int SCA_Pelimor::ServerDebugLog()
{
    SCA_DebugLog log(nullptr, 1000);
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG session = 0;
    // The session number has to be received but is not used afterwards.
    if (!client->GetDebugLog(SCA_NONE, SCA_NONE, &session, &log))
        return ShowRefusal(client.get(), "Cannot get server debug log.");
    // The heading waits until the log has been fetched, so a refusal does not print it above
    // nothing.
    std::printf("Server Debug Log:\n\n");
    log.Show();
    return 1;
}

int SCA_Pelimor::ServerClearDebugLog()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    if (!client->ClearDebugLog())
        return ShowRefusal(client.get(), "Cannot clear server debug log.");
    // Success prints nothing; only the return value tells it.
    return 1;
}

// ---------------------------------------------------------------------------
// Search commands.

int SCA_Pelimor::ServerShowCommands()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG count = 0;
    if (!client->GetCommandCount(&count))
        return ShowRefusal(client.get(), "Cannot get the server's commands.");
    // An empty list is a valid answer, not a failure, hence the 1.
    if (count == 0) {
        std::printf("No duplicate files search commands configured.\n\n");
        return 1;
    }
    // One command gives "1 Duplicate Files Search Command:", two give "2 Duplicate Files Search
    // Commands:".
    std::printf("%ld Duplicate Files Search Command%s:\n\n", static_cast<long>(count), count == 1 ? "" : "s");
    for (SCA_ULONG i = 0; i < count; ++i) {
        SCA_ULONG id = 0;
        SCA_ULONG status = 0;
        char name[SCA_NAME_SIZE] = {};
        // Commands are asked for by position, 0 to count - 1, and the id comes back as an output.
        // A failed look-up ends the listing, with the rows before it already printed.
        if (!client->GetCommandInfo(i, &id, name, &status))
            return ShowRefusal(client.get(), "Cannot get the server's commands.");
        char shortName[SCA_PATH_SIZE];
        // The name is brought into its console form before it is shortened, so the limit of 36
        // applies to the text that is really printed in the 40 wide column.
        SCA_BuildShortName(ConsoleName(name).c_str(), 36, shortName, sizeof(shortName));
        std::printf("%-3lu - %-40s %-10s\n", static_cast<unsigned long>(id), shortName, GetStatusDescription(status));
    }
    return 1;
}

int SCA_Pelimor::ServerAddCommand()
{
    const char* name = OptionText("server_add_command");
    // The name as every door checks a new command's name.
    switch (SPP_CheckCommandName(name)) {
    // This is the accepting case: the name is well formed and the method goes on. Whether a
    // command of that name already exists is asked of the server further down.
    case SPP_NAME_TAKEN: break;
    case SPP_NAME_BLANK: std::printf("\nCommand name is missing.\n"); return 0;
    default:
        std::printf("%s - the command name contains one or more special characters: '\\/.:*?<>\"'.\n",
                    ConsoleName(name).c_str());
        return 0;
    }
    // The name and the directories are checked before the server is opened, so a faulty command
    // line ends without a connection and without a half-made command.
    if (m_freeArgs.Count() == 0) {
        std::printf("No input directories specified.\n");
        return 0;
    }
    // The server resolves paths against its own working directory: a
    // relative input is made absolute here, where it was meant.
    SCA_List<SCA_ULONG> inputs;
    // The path is in the item's name; its element is a number that is passed on unchanged to the
    // new list.
    for (SCA_ListItem<SCA_ULONG>& item : m_freeArgs) {
        std::string input = item.name ? item.name : "";
        // The literal is two backslashes, and rfind() from position 0 tests only the start of the
        // text. So "/data" and "\\host\share" count as absolute, while "photos" and an empty input
        // do not.
        bool absolute = !input.empty() && (input[0] == '/' || input.rfind("\\\\", 0) == 0);
        if (!absolute) {
            char cwd[SCA_PATH_SIZE];
            if (!getcwd(cwd, sizeof(cwd))) {
                std::printf("%s - Cannot resolve the input directory.\n", ConsoleName(input.c_str()).c_str());
                return 0;
            }
            // Only relative inputs are joined and normalized; an absolute one is sent as it was
            // typed.
            input = SCA_NormalizeLocalPath(SCA_JoinPath(cwd, input), 1);
        }
        // The length is tested after the join, because the working directory adds to it. The test
        // is >= since one byte of SCA_PATH_SIZE is left for the closing zero, so the longest path
        // accepted is the SCA_PATH_SIZE - 1 named in the message.
        if (input.size() >= SCA_PATH_SIZE) {
            std::printf("%s - Input directory is too long: at most %lu bytes.\n", ConsoleName(input.c_str()).c_str(),
                        static_cast<unsigned long>(SCA_PATH_SIZE - 1));
            return 0;
        }
        if (!inputs.AddItemToTail(item.element, input.c_str()))
            return 0;
    }

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    std::string shown = ConsoleName(name);
    SCA_ULONG exists = 0;
    SCA_ULONG commandId = 0;
    // Two answers come back: the return value tells whether the question could be asked, and
    // exists tells the result. Only the first is reported as a refusal.
    if (!client->IsCommandExists(name, &exists, &commandId))
        return ShowRefusal(client.get(), "Cannot check command status.");
    if (exists) {
        std::printf("%s - command already exists.\n", shown.c_str());
        return 0;
    }
    if (!client->AddCommand(name, &commandId))
        return ShowRefusal(client.get(), "Cannot add command - %s", shown.c_str());
    // The command is made in two steps, the name and then the directories:
    // when the second fails the first is taken back, and when that fails as
    // well the user is told what stands on the server.
    auto command = std::make_unique<SCA_DupCommand>(&m_configUser);
    // Serves as both flag and message: null means that each step succeeded, otherwise it is the
    // format for the step that failed.
    const char* failed = nullptr;
    // The new command is read back first and then written with its inputs replaced, so its other
    // settings go back as the server gave them. The conditions short-circuit: after a failed read
    // or copy, SetCommand() is not called.
    if (!client->GetCommand(commandId, command.get()))
        failed = "Cannot get command - %s";
    else if (!SPP_Command::CopyInputs(&inputs, command->GetInputs()) || !client->SetCommand(commandId, command.get()))
        failed = "Cannot update command - %s";
    if (!failed) {
        std::printf("%s - command added.\n", shown.c_str());
        return 1;
    }
    // The refusal is shown before the delete, because ShowRefusal() is given the client and the
    // delete is one more call on it.
    ShowRefusal(client.get(), failed, shown.c_str());
    if (client->DeleteCommand(commandId))
        std::printf("%s - command not added.\n", shown.c_str());
    else
        std::printf("%s - the command was added without its input directories and could not be deleted again: it "
                    "stays on the server without them. Delete it there, or give it its directories.\n",
                    shown.c_str());
    // Taking the name back does not turn the result into a success: the command asked for was not
    // added.
    return 0;
}

int SCA_Pelimor::ServerCommandStatus()
{
    SCA_PelimorClientPtr client;
    SCA_ULONG id = 0, status = 0, taskId = SCA_NONE;
    if (!OpenNamedCommand(1, &client, &id, &status, &taskId))
        return 0;
    std::printf("%s - command is - %s\n\n", ConsoleName(OptionText(m_currentCommand)).c_str(),
                GetStatusDescription(status));
    return 1;
}

int SCA_Pelimor::ServerCommandDebugStatus()
{
    SCA_PelimorClientPtr client;
    SCA_ULONG id = 0, status = 0, taskId = SCA_NONE;
    // The status is not asked for here; the two variables only fill the parameters and are not
    // read.
    if (!OpenNamedCommand(0, &client, &id, &status, &taskId))
        return 0;
    SCA_ConfigObj* obj = nullptr;
    if (!client->GetCommandDebugStatus(id, &obj))
        return ShowRefusal(client.get(), "Cannot get the debug status of command - %s",
                           ConsoleName(OptionText(m_currentCommand)).c_str());
    ConfigObjPtr owned(obj);
    ShowFields(obj, "%-20s: %s\n");
    return 1;
}

// One row of the one-command actions: when it acts on the command's status
// and task, the operation, and the three lines (done, refused by the
// server, not acting), each with the command's name.
struct SCA_Pelimor::NamedAction {
    // Judges the status and task read just before. The server may have moved on since then, so an
    // action that passes here can still be refused by it.
    bool (*acts)(SCA_ULONG status, SCA_ULONG taskId);
    // Returns nonzero for success. It is given both ids because start and delete work on the
    // command, while pause, resume and stop work on its task. A lambda converts to this pointer
    // only if it captures nothing and its return type is exactly int.
    int (*run)(SCA_Pelimor* self, SCA_PelimorInterface* client, SCA_ULONG commandId, SCA_ULONG taskId);
    // This text and the two below are formats with a single %s for the command's name; failed goes
    // to ShowRefusal(), the other two to printf().
    const char* done;
    const char* failed;
    const char* notActing;
};

// Looks the command up, tests the row's condition, runs its operation and prints one of the three
// lines. When the condition does not hold the result is 0, so stopping a command that is not
// active counts as a failure here, unlike in ServerStopAllCommands().
int SCA_Pelimor::RunNamedAction(const NamedAction& action)
{
    SCA_PelimorClientPtr client;
    SCA_ULONG id = 0, status = 0, taskId = SCA_NONE;
    if (!OpenNamedCommand(1, &client, &id, &status, &taskId))
        return 0;
    std::string name = ConsoleName(OptionText(m_currentCommand));
    if (!action.acts(status, taskId)) {
        std::printf(action.notActing, name.c_str());
        return 0;
    }
    if (!action.run(this, client.get(), id, taskId))
        return ShowRefusal(client.get(), action.failed, name.c_str());
    std::printf(action.done, name.c_str());
    return 1;
}

int SCA_Pelimor::ServerStartCommand()
{
    // The lambdas cannot capture, so the object comes in as self; written inside a member
    // function, they may still use its private members.
    static const NamedAction kStart = {
        [](SCA_ULONG status, SCA_ULONG) { return !IsRunning(status); },
        [](SCA_Pelimor* self, SCA_PelimorInterface* client, SCA_ULONG id, SCA_ULONG) {
            // Receives the id of the started task, which the row has no use for.
            SCA_ULONG taskId = SCA_NONE;
            return client->StartCommand(id, self->HasOption("active") ? 1 : 0, self->m_debugLevel, &taskId);
        },
        "%s - command started.\n\n", "Unable to start command: %s", "%s - command is already running.\n"};
    return RunNamedAction(kStart);
}

int SCA_Pelimor::ServerStartAllCommands()
{
    SCA_ULONG mode = HasOption("active") ? 1 : 0;
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG count = 0;
    if (!client->GetCommandCount(&count))
        return ShowRefusal(client.get(), "Cannot get the server's commands.");
    if (count == 0) {
        std::printf("No duplicate files search commands to start.\n\n");
        return 1;
    }
    // A command the server refuses is reported and the others still go;
    // the run fails in the end.
    int ok = 1;
    for (SCA_ULONG i = 0; i < count; ++i) {
        SCA_ULONG id = 0, status = 0, taskId = SCA_NONE;
        char name[SCA_NAME_SIZE] = {};
        // A failed look-up ends the whole run at once, unlike a refused start. Commands already
        // started by earlier passes stay started.
        if (!client->GetCommandInfo(i, &id, name, &status))
            return ShowRefusal(client.get(), "Cannot get the server's commands.");
        std::string shown = ConsoleName(name);
        // A command already active leaves ok as it is: when the whole list is active, the result
        // is still 1.
        if (IsRunning(status)) {
            std::printf("%-28s - command already active.\n", shown.c_str());
        } else if (client->StartCommand(id, mode, m_debugLevel, &taskId)) {
            std::printf("%-28s - command started\n", shown.c_str());
        } else {
            // A later success does not set ok again, so one refusal decides the result.
            ok = ShowRefusal(client.get(), "%-28s - cannot start command", shown.c_str());
        }
    }
    return ok;
}

int SCA_Pelimor::ServerPauseCommand()
{
    // Only a command in the running state with a task can be paused. A command that is pending or
    // already paused gets the "not active" line.
    static const NamedAction kAction = {
        [](SCA_ULONG status, SCA_ULONG taskId) { return status == SCA_STATUS_RUNNING && taskId != SCA_NONE; },
        [](SCA_Pelimor*, SCA_PelimorInterface* client, SCA_ULONG, SCA_ULONG taskId) {
            return client->PauseTask(taskId);
        },
        "%s - command paused.\n\n", "Unable to pause command - %s", "%s - command is not active.\n"};
    return RunNamedAction(kAction);
}

int SCA_Pelimor::ServerResumeCommand()
{
    static const NamedAction kAction = {
        // A running command is asked too: the server says why it is not
        // resumed (not paused, or finishing its report save).
        [](SCA_ULONG status, SCA_ULONG taskId) {
            return (status == SCA_STATUS_PAUSED || status == SCA_STATUS_RUNNING) && taskId != SCA_NONE;
        },
        [](SCA_Pelimor*, SCA_PelimorInterface* client, SCA_ULONG, SCA_ULONG taskId) {
            return client->ResumeTask(taskId);
        },
        "%s - command resumed.\n\n", "Unable to resume command - %s", "%s - command is not active.\n"};
    return RunNamedAction(kAction);
}

int SCA_Pelimor::ServerStopCommand()
{
    // A pending command passes the test as well, provided it has a task, because the stop is
    // addressed to the task.
    static const NamedAction kAction = {
        [](SCA_ULONG status, SCA_ULONG taskId) { return IsStoppable(status) && taskId != SCA_NONE; },
        [](SCA_Pelimor*, SCA_PelimorInterface* client, SCA_ULONG, SCA_ULONG taskId) {
            return client->StopTask(taskId);
        },
        "%s - command stopped.\n\n", "Unable to stop command: %s", "%s - command is not active.\n"};
    return RunNamedAction(kAction);
}

int SCA_Pelimor::ServerStopAllCommands()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG count = 0;
    if (!client->GetCommandCount(&count))
        return ShowRefusal(client.get(), "Cannot get the server's commands.");
    if (count == 0) {
        std::printf("No duplicate files search commands to stop.\n\n");
        return 1;
    }
    int ok = 1;
    for (SCA_ULONG i = 0; i < count; ++i) {
        // No task id is kept here, since GetCommandInfo() does not give one: the stop goes by the
        // command's id, where ServerStopCommand() uses the task.
        SCA_ULONG id = 0, status = 0;
        char name[SCA_NAME_SIZE] = {};
        if (!client->GetCommandInfo(i, &id, name, &status))
            return ShowRefusal(client.get(), "Cannot get the server's commands.");
        std::string shown = ConsoleName(name);
        // Nothing to stop is no failure, so ok stays unchanged.
        if (!IsStoppable(status)) {
            std::printf("%-28s - command is not active.\n", shown.c_str());
        } else if (client->StopCommand(id)) {
            std::printf("%-28s - command stopped\n", shown.c_str());
        } else {
            ok = ShowRefusal(client.get(), "%-28s - cannot stop command", shown.c_str());
        }
    }
    return ok;
}

// Starts one command, waits for it to leave the running state and then shows its errors, results
// and duplicate sets. The return value is worked out last, from the error counts in the results
// and the final status.
int SCA_Pelimor::ServerExecuteCommand()
{
    SCA_PelimorClientPtr client;
    SCA_ULONG id = 0, status = 0, taskId = SCA_NONE;
    if (!OpenNamedCommand(1, &client, &id, &status, &taskId))
        return 0;
    std::string name = ConsoleName(OptionText(m_currentCommand));
    if (IsRunning(status)) {
        std::printf("%s - command is already running.\n", name.c_str());
        return 0;
    }
    // The mode is a fixed 1 here, where ServerStartCommand() passes 1 only with the "active"
    // option.
    if (!client->StartCommand(id, 1, m_debugLevel, &taskId))
        return ShowRefusal(client.get(), "Unable to start command: %s", name.c_str());
    std::printf("%s - command started.\n\n", name.c_str());
    std::printf("Please Wait, Operation in Progress ... ");
    // The line has no newline yet, so without the flush it could stay in the buffer until the wait
    // is over.
    std::fflush(stdout);
    SCA_Sleep(100);
    do {
        // Reads the state anew on each pass. Any status other than running ends the loop, so a
        // command paused from elsewhere does not hold the console.
        if (!client->GetCommandStatus(id, &status, &taskId))
            return ShowRefusal(client.get(), "Cannot get command status.");
        if (status == SCA_STATUS_RUNNING)
            SCA_Sleep(100);
    } while (status == SCA_STATUS_RUNNING);
    // "Ok" is for a run without errors only. A run completed with errors prints "Error" here,
    // although it can still return 1 below.
    std::printf("%s.\n\n", status == SCA_STATUS_COMPLETED ? "Ok" : "Error");
    // A run that ended with errors names them: files it could not read,
    // duplicates its removal could not act on, a report it could not store.
    if (status != SCA_STATUS_COMPLETED && status != SCA_STATUS_PAUSED) {
        SCA_ProcessLog errors;
        // The error log is an extra: if it cannot be fetched, nothing is said and the results
        // still follow.
        if (client->GetCommandErrors(id, &errors) && errors.GetErrorCount())
            ShowProcessErrors(&errors);
    }

    SCA_ConfigObj results("Results");
    if (!client->GetCommandResults(id, &results))
        return ShowRefusal(client.get(), "Cannot get command results.");
    ShowResults(&results);
    // The command's report is its last saved one: the sets are shown only
    // when that is the report of this run (a run without duplicates saves
    // none, and the sets of an older run are not this run's).
    std::string duplicates, runReport, removalErrors, saveErrors;
    // Picks four values by exact field name. A field that is absent or has no value leaves its
    // string empty, which the tests below treat like "0".
    for (SCA_Field* f = results.GetHead(); f; f = f->GetNext()) {
        const char* value = f->GetValue();
        if (std::strcmp(f->GetName(), "Duplicates") == 0)
            duplicates = value ? value : "";
        else if (std::strcmp(f->GetName(), "Report ID") == 0)
            runReport = value ? value : "";
        else if (std::strcmp(f->GetName(), "Removal Errors") == 0)
            removalErrors = value ? value : "";
        else if (std::strcmp(f->GetName(), "Save Errors") == 0)
            saveErrors = value ? value : "";
    }
    // The values are compared as text. Duplicates "12" with a report id fetches the report; "0",
    // or an empty id, skips it.
    if (!duplicates.empty() && duplicates != "0" && !runReport.empty()) {
        auto report = std::make_unique<SCA_DupReport>(&m_config, &m_configUser, &m_options);
        if (!client->GetCommandReport(id, report.get()))
            return ShowRefusal(client.get(), "Cannot get command report.");
        if (runReport == report->GetGlobalId())
            ShowTopSets(report.get());
    }
    // The results and sets are shown whatever the end; the exit code then
    // tells it: a search that could not read some of its files gives 3, as
    // a local search does; a removal that could not act on every duplicate,
    // or a save of the report the command asks for that failed, has not
    // done what was asked, and any other end than completed fails the run.
    if ((!removalErrors.empty() && removalErrors != "0") || (!saveErrors.empty() && saveErrors != "0"))
        return 0;
    // This comes after the test for removal and save errors, which therefore wins: a run completed
    // with errors and Removal Errors "2" returns 0, while the same run with "0" sets m_readErrors
    // and returns 1.
    if (status == SCA_STATUS_COMPLETED_ERRORS) {
        m_readErrors = 1;
        return 1;
    }
    return status == SCA_STATUS_COMPLETED ? 1 : 0;
}

int SCA_Pelimor::ServerDeleteCommand()
{
    static const NamedAction kAction = {[](SCA_ULONG status, SCA_ULONG) { return !IsRunning(status); },
                                        [](SCA_Pelimor* self, SCA_PelimorInterface* client, SCA_ULONG id, SCA_ULONG) {
                                            // The jobs are gathered while the command still
                                            // exists. The row can only return an int, so the list
                                            // is passed on through m_namingJobs.
                                            self->m_namingJobs = JobsNaming(client, id);
                                            return client->DeleteCommand(id);
                                        },
                                        "%s - command deleted.\n\n", "Cannot delete command - %s",
                                        "%s - command is active.\n"};
    // The jobs are shown after the "deleted" line, and only then: for a refused delete the list
    // may be filled but is not printed.
    int done = RunNamedAction(kAction);
    if (done)
        ShowNamingJobs(m_namingJobs);
    return done;
}

// Gives the names of the periodic jobs that have this command scheduled. A failed fetch gives an
// empty list, just as no such job does, so the delete is not held up by it.
std::vector<std::string> SCA_Pelimor::JobsNaming(SCA_PelimorInterface* client, SCA_ULONG commandId)
{
    std::vector<std::string> names;
    SCA_PeriodicJobs jobs;
    if (!client->GetPeriodicJobs(&jobs))
        return names;
    for (SCA_ListItem<SCA_PeriodicJob*>& item : jobs)
        if (item.element && item.element->IsCommandScheduled(commandId))
            names.push_back(item.element->GetJobName());
    return names;
}

// Prints nothing for an empty list, so callers need not test it first.
void SCA_Pelimor::ShowNamingJobs(const std::vector<std::string>& jobs)
{
    if (jobs.empty())
        return;
    std::string names;
    // The separator goes before each name but the first: A and B give "A, B". The parentheses are
    // needed, because + binds tighter than the conditional.
    for (const std::string& j : jobs)
        names += (names.empty() ? "" : ", ") + ConsoleName(j.c_str());
    std::printf("Periodic jobs that name the deleted command: %s. Each is disabled when it next starts, until the "
                "command is taken out of it.\n\n",
                names.c_str());
}

// Answers with 1 whether or not there are errors to show, since the question was answered. Only a
// failed look-up or a refused fetch counts as a failure.
int SCA_Pelimor::ServerCommandErrors()
{
    SCA_PelimorClientPtr client;
    SCA_ULONG id = 0, status = 0, taskId = SCA_NONE;
    if (!OpenNamedCommand(1, &client, &id, &status, &taskId))
        return 0;
    std::string name = ConsoleName(OptionText(m_currentCommand));
    // The errors are those of the command's last finished run: a command
    // that has not run since the server started, or runs now, has none yet.
    if (taskId == SCA_NONE || IsStoppable(status) || status == SCA_STATUS_IDLE) {
        std::printf("%s - %s: no errors of a finished run yet.\n", name.c_str(),
                    taskId == SCA_NONE ? "the command has not run since the server started" : "the command runs now");
        return 1;
    }
    SCA_ProcessLog errors;
    if (!client->GetCommandErrors(id, &errors))
        return ShowRefusal(client.get(), "Cannot get the error log of command - %s", name.c_str());
    if (errors.GetErrorCount() == 0) {
        std::printf("%s - no errors in the command's last finished run.\n", name.c_str());
        return 1;
    }
    std::printf("%s - errors of the command's last finished run:\n", name.c_str());
    ShowProcessErrors(&errors);
    return 1;
}

int SCA_Pelimor::ServerDeleteAllCommands()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    // Ids and names are fetched once, before the first delete. Walking by position, as the other
    // loops do, could skip commands if the rest moved up after each delete.
    SCA_List<SCA_ULONG> list;
    if (!client->GetCommandInfoList(&list))
        return ShowRefusal(client.get(), "Cannot get the server's commands.");
    if (list.Count() == 0) {
        std::printf("No duplicate files search commands to delete.\n\n");
        return 1;
    }
    int ok = 1;
    for (SCA_ListItem<SCA_ULONG>& item : list) {
        SCA_ULONG status = 0, taskId = SCA_NONE;
        // The list is used for ids and names only, so the status is read just before each delete.
        // A failed read ends the run, and the deletes already made stand.
        if (!client->GetCommandStatus(item.element, &status, &taskId))
            return ShowRefusal(client.get(), "Cannot get command status.");
        std::string shown = ConsoleName(item.name ? item.name : "");
        // An active command left in place makes the whole run fail, because not everything was
        // deleted as asked.
        if (IsRunning(status)) {
            std::printf("%-28s - cannot delete active command.\n", shown.c_str());
            ok = 0;
        } else if (std::vector<std::string> jobs = JobsNaming(client.get(), item.element);
                   client->DeleteCommand(item.element)) {
            std::printf("%-28s - command deleted\n", shown.c_str());
            // The jobs were gathered in the condition's first part, before DeleteCommand() ran,
            // and are shown only once the delete has succeeded.
            ShowNamingJobs(jobs);
        } else {
            ok = ShowRefusal(client.get(), "%-28s - cannot delete command", shown.c_str());
        }
    }
    return ok;
}
