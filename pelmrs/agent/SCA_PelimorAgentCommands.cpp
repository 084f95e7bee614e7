// The agent's operations on commands and tasks. The command list is read and
// changed under the configuration lock, and only copies of what an operation
// needs leave it; work on tasks goes through the task manager, waited for
// without any lock held.
#include "SCA_PelimorAgentLists.h"

#include "SCA_BackupSecrets.h"
#include "SCA_CommandUndo.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_PelimorService.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "SPP_CfgFields.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A linear search of the caller's status list. ControlCommandTask and ControlTask use it to decide
// whether a request is worth sending: PENDING against ResumeTask's {PAUSED, RUNNING} gives false,
// so no request goes out.
bool ActsOn(SCA_ULONG status, const SCA_ULONG* acts, SCA_ULONG count)
{
    for (SCA_ULONG i = 0; i < count; ++i)
        if (acts[i] == status)
            return true;
    return false;
}

} // namespace

// --- Shared steps.

int SCA_PelimorAgent::FindCommand(SCA_ULONG commandId, SCA_PelimorCommandRef* out)
{
    return m_service->FindCommand(commandId, out);
}

// The command remembers only the id of its last task, so a 0 here also covers a command whose last
// task is no longer listed. The reading operations turn that 0 into SCA_STATUS_IDLE, while
// ControlCommandTask reports it as an error.
int SCA_PelimorAgent::GetCommandTaskStatus(const SCA_PelimorCommandRef& cmd, SCA_ULONG* status)
{
    return m_service->GetTaskStatus(cmd.lastTaskId, status);
}

// Resolves the command to its last task, then goes on as ControlTask does. There are three
// outcomes: an unknown command or one with no listed task is reported and answers 0, a task in a
// status not in acts answers 1 with nothing sent, and otherwise the task manager's answer is the
// answer.
int SCA_PelimorAgent::ControlCommandTask(const char* operation, SCA_ULONG commandId, SCA_ULONG code,
                                         const SCA_ULONG* acts, SCA_ULONG actCount, const char* failText)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(commandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: Invalid command ID - %lu", operation,
                   static_cast<unsigned long>(commandId));
        return 0;
    }
    SCA_ULONG status = 0;
    if (!GetCommandTaskStatus(cmd, &status)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: Command is not active - %s", operation,
                   SCA_ShownName(cmd.name).c_str());
        return 0;
    }
    // A status outside the list counts as success: PauseCommand on a command already PAUSED finds
    // no match in {RUNNING} and answers 1. The status was read in a separate step before the
    // request, so the task may have moved on since, and the task manager has the last word.
    if (!ActsOn(status, acts, actCount))
        return 1;
    return AskTaskManager(code, cmd.lastTaskId, failText);
}

// The same steps as ControlCommandTask without the command lookup, since the caller names the task
// itself. A task that is not listed is an error, but a listed one in a status outside acts answers
// 1 without a request.
int SCA_PelimorAgent::ControlTask(const char* operation, SCA_ULONG taskId, SCA_ULONG code, const SCA_ULONG* acts,
                                  SCA_ULONG actCount, const char* failText)
{
    SCA_ULONG status = 0;
    if (!m_service->GetTaskStatus(taskId, &status)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: invalid task id - %lu", operation,
                   static_cast<unsigned long>(taskId));
        return 0;
    }
    if (!ActsOn(status, acts, actCount))
        return 1;
    return AskTaskManager(code, taskId, failText);
}

// failText is used as a printf format with the task id as its one argument, so a caller's text
// must hold exactly one %lu. The task manager's refusal goes through "%s" instead, so a percent
// sign in it is printed as it stands.
int SCA_PelimorAgent::AskTaskManager(SCA_ULONG code, SCA_ULONG taskId, const char* failText)
{
    SCA_DupTaskDataRef data;
    // Success needs nothing from data. After a failure data may be empty, which is why it is
    // tested before its result and refusal are read.
    if (m_service->Ask(m_agentId, code, taskId, SCA_DUP_TASK_WAIT_SHORT, nullptr, &data))
        return 1;
    // The task manager's own words where it gave them, so that the caller
    // learns what happened instead of a bare failure.
    if (data && data->GetResult() == 0 && !data->GetRefusal().empty())
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_ShownText(data->GetRefusal()).c_str());
    else
        SCA_REPORT(SCA_LEVEL_ERROR, failText, static_cast<unsigned long>(taskId));
    return 0;
}

// --- Reading commands.

int SCA_PelimorAgent::GetCommandCount(SCA_ULONG* CommandCount)
{
    // The count is only a snapshot: another connection may add or delete a command once the lock
    // is gone. A client walking the list by index can therefore run past its end, which
    // GetCommandInfo checks for itself.
    SCA_MutexLock lock(m_configLock);
    *CommandCount = m_commandList->Count();
    return 1;
}

// Works in two steps: the command is copied under the configuration lock, then its task's status
// is asked for with the lock released. Name must have room for SCA_NAME_SIZE bytes. The outputs
// are written only after the index has been accepted.
int SCA_PelimorAgent::GetCommandInfo(SCA_ULONG Index, SCA_ULONG* CommandId, char* Name, SCA_ULONG* Status)
{
    SCA_PelimorCommandRef cmd;
    {
        SCA_MutexLock lock(m_configLock);
        if (Index == SCA_NONE) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get command by index - %ld", static_cast<long>(Index));
            return 0;
        }
        SCA_DupCommand* c = nullptr;
        // With three commands the indexes 0 to 2 pass and 3 is refused, as 3 >= 3. The range test
        // comes first, so GetItemByPos is asked only for places inside the list.
        if (Index >= m_commandList->Count() || !m_commandList->GetItemByPos(Index, &c) || !c) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command index - %ld", static_cast<long>(Index));
            return 0;
        }
        // The copy must be made before the lock goes: c belongs to the list, and another
        // connection could delete or change the command afterwards.
        SCA_PelimorService::CopyCommand(c, &cmd);
    }
    *CommandId = cmd.id;
    // A name longer than SCA_NAME_SIZE - 1 bytes is cut here, and the result is terminated either
    // way.
    std::snprintf(Name, SCA_NAME_SIZE, "%s", cmd.name.c_str());
    if (!GetCommandTaskStatus(cmd, Status))
        *Status = SCA_STATUS_IDLE;
    return 1;
}

// A miss is an error here, unlike in IsCommandExists, and leaves both outputs untouched. A null
// name is shown as an empty one in the report.
int SCA_PelimorAgent::GetCommandInfoByName(const char* CommandName, SCA_ULONG* CommandId, SCA_ULONG* Status)
{
    SCA_PelimorCommandRef cmd;
    if (!m_service->FindCommandByName(CommandName, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command name - %s", SCA_ShownName(CommandName ? CommandName : "").c_str());
        return 0;
    }
    *CommandId = cmd.id;
    if (!GetCommandTaskStatus(cmd, Status))
        *Status = SCA_STATUS_IDLE;
    return 1;
}

// TaskId is given only while the task is still listed. Once it is gone, the client gets
// SCA_STATUS_IDLE with SCA_NONE, not the old id the command still remembers.
int SCA_PelimorAgent::GetCommandStatus(SCA_ULONG CommandId, SCA_ULONG* Status, SCA_ULONG* TaskId)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(CommandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - %lu", static_cast<unsigned long>(CommandId));
        return 0;
    }
    if (GetCommandTaskStatus(cmd, Status)) {
        *TaskId = cmd.lastTaskId;
    } else {
        *Status = SCA_STATUS_IDLE;
        *TaskId = SCA_NONE;
    }
    return 1;
}

// Combines two sources: the last report id and the duplicate file count come from the copied
// command, so they are answered even with no task listed. Status, task id and error count come
// from the task itself.
int SCA_PelimorAgent::GetCommandStatusEx(SCA_ULONG CommandId, SCA_ULONG* Status, SCA_ULONG* LastTaskId,
                                         SCA_ULONG* LastReportId, SCA_ULONG* DupFiles, SCA_ULONG* ErrorCount)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(CommandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetCommandStatusEx: Invalid command ID - %lu",
                   static_cast<unsigned long>(CommandId));
        return 0;
    }
    *LastReportId = cmd.lastReportId;
    *DupFiles = cmd.dupFiles;
    *Status = SCA_STATUS_IDLE;
    *LastTaskId = SCA_NONE;
    *ErrorCount = 0;
    // The answer of VisitTask is not needed: when the task is not listed the lambda does not run,
    // and the idle values set above stand. The task pointer is used only inside the visit.
    m_taskManager->VisitTask(cmd.lastTaskId, [&](const SCA_DupTask* t) {
        *Status = t->GetWorkState();
        *LastTaskId = t->GetTaskId();
        *ErrorCount = t->GetErrorCount();
    });
    return 1;
}

// The call itself answers 1 whether or not the name is found. Status carries the finding as 1 or 0
// here, not a run status, and a miss is not reported by this method.
int SCA_PelimorAgent::IsCommandExists(const char* Name, SCA_ULONG* Status, SCA_ULONG* CommandId)
{
    SCA_PelimorCommandRef cmd;
    int found = m_service->FindCommandByName(Name, &cmd);
    *Status = found ? 1 : 0;
    *CommandId = found ? cmd.id : SCA_NONE;
    return 1;
}

// The caller takes over the released object. On failure CommandListObj is not written, and the
// partly filled object is freed on return.
int SCA_PelimorAgent::GetCommandList(SCA_ConfigObj** CommandListObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("CommandListObj"));
    int ok = 0;
    // A failed allocation gives null because of nothrow, leaves ok at 0 and ends in the same
    // report as a failed Serialize. The lock covers only the serializing and is released before
    // the report.
    if (obj) {
        SCA_MutexLock lock(m_configLock);
        ok = m_commandList->Serialize(obj.get());
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetCommandList: cannot serialize the command list");
        return 0;
    }
    *CommandListObj = obj.release();
    return 1;
}

// OnRecord finds the command and keeps the configuration lock while the lambda runs, so c stays
// valid for the whole of Serialize. A miss is reported there and answers 0.
int SCA_PelimorAgent::GetCommandObj(SCA_ULONG CommandId, SCA_ConfigObj** CommandObj)
{
    return OnRecord(m_commandList, CommandId, "Invalid command ID", [&](SCA_DupCommand* c) {
        return sca_agent::AnswerObj(
            "Command", CommandObj, "SCA_PelimorAgent::GetCommandObj: cannot serialize command",
            [&](SCA_ConfigObj* obj) { return c->Serialize(obj); }, CommandId);
    });
}

// --- Changing commands: each change is saved at once.

int SCA_PelimorAgent::CopyCommand(SCA_ULONG CommandId, const char* NewName, SCA_ULONG* NewCommandId)
{
    // The name is checked before the list is touched, so a refused name leaves nothing to take
    // back.
    if (SCA_PelimorService::CommandNameRefused(NewName))
        return 0;
    // newId and copied are declared outside the lambdas because the take-back needs them after the
    // change has run: it gets the new command's id and what NoteNewCommand noted about it.
    SCA_ULONG newId = SCA_NONE;
    SCA_ConfigObj copied("Command");
    int ok = m_service->Change(
        [&] {
            SCA_DupCommand* copy = nullptr;
            // The order matters: CopyCommand fills newId, and GetCommand then looks the new
            // command up by it. Without the copy's pointer there is nothing to note, so that case
            // fails as well.
            if (!m_commandList->CopyCommand(CommandId, NewName, &newId) || !m_commandList->GetCommand(newId, &copy) ||
                !copy) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Cannot access command copy - %lu", static_cast<unsigned long>(CommandId));
                return 0;
            }
            SCA_PelimorService::NoteNewCommand(copy, &copied);
            return 1;
        },
        "Cannot save user configuration file.", [&] { return m_service->TakeBackNewCommand(newId, &copied); });
    // The log line and NewCommandId come only after the change was saved. On failure the caller's
    // variable keeps its value.
    if (!ok)
        return 0;
    LogInfo("Copy command %lu to - %s", static_cast<unsigned long>(CommandId),
            SCA_ShownName(NewName ? NewName : "").c_str());
    *NewCommandId = newId;
    return 1;
}

int SCA_PelimorAgent::RenameCommand(SCA_ULONG CommandId, const char* NewName)
{
    return m_service->RenameCommand(CommandId, NewName);
}

int SCA_PelimorAgent::AddCommand(const char* Name, SCA_ULONG* NewCommandId)
{
    return m_service->AddCommand(Name, NewCommandId);
}

int SCA_PelimorAgent::DeleteCommand(SCA_ULONG CommandId)
{
    return m_service->DeleteCommand(CommandId, m_agentId);
}

int SCA_PelimorAgent::MoveCommandUp(SCA_ULONG CommandId)
{
    return MoveCommand(CommandId, 1);
}

int SCA_PelimorAgent::MoveCommandDown(SCA_ULONG CommandId)
{
    return MoveCommand(CommandId, 0);
}

// Notes the command's place before and after the move, so that the take-back can tell whether
// there is anything to reverse. For a command moved up from place 4 to place 3, a refused save
// moves it down once, provided it is still at 3.
int SCA_PelimorAgent::MoveCommand(SCA_ULONG CommandId, int up)
{
    SCA_ULONG from = SCA_NONE;
    SCA_ULONG to = SCA_NONE;
    // One step in either direction, used for the move and, with the direction reversed, for its
    // take-back. Its answer is ignored by both; the move compares places instead.
    auto move = [this, CommandId](int towardsHead) {
        return towardsHead ? m_commandList->MoveCommandUp(CommandId) : m_commandList->MoveCommandDown(CommandId);
    };
    return m_service->Change(
        [&] {
            return OnRecord(m_commandList, CommandId, "Invalid command ID", [&](SCA_DupCommand*) {
                from = m_commandList->PlaceOf(CommandId);
                move(up);
                to = m_commandList->PlaceOf(CommandId);
                // A command that could not move, such as the first one moved up, still answers 1:
                // only an unknown id is an error.
                return 1;
            });
        },
        "Cannot save product configuration file.",
        [&] {
            // Without this test, taking back a move that did nothing would push the command one
            // place the other way.
            if (from == to)
                return true;
            // One step back restores the old order only while the command stands where the move
            // left it. After another reordering the same step could swap it with a different
            // neighbour, so the list is left alone and the failure reported.
            if (m_commandList->PlaceOf(CommandId) == to) {
                move(!up);
                return true;
            }
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorAgent::MoveCommand: the command list was reordered again before the refused move "
                       "could be taken back; it stays as that later change left it");
            return false;
        });
}

// Every check runs on a separate copy, and the stored command is written only after all have
// passed: texts fit, object readable, nothing cut, settings usable, name allowed and not taken.
// When the save fails, undo puts the stored command back.
int SCA_PelimorAgent::SetCommandObj(SCA_ULONG CommandId, SCA_ConfigObj* CommandObj)
{
    // A text past the room it is kept in is refused, never cut.
    std::string tooLong;
    if (!SCA_DupCommand::TextsFit(CommandObj, &tooLong)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetCommandObj: the command is refused: %s", tooLong.c_str());
        return 0;
    }
    std::string name;
    // Lives outside the update lambda because three steps share it: Keep before the stored command
    // changes, Changed once it has, and Undo if the save is refused.
    SCA_CommandUndo undo(m_commandList);
    auto update = [&](SCA_DupCommand* c) {
        // Read into a copy first: a bad object changes nothing.
        SCA_DupCommand updated(m_userConfig);
        // Must exist before Deserialize runs, since it gathers the names of texts cut during that
        // read. The copy starts from the stored command's content and the request is read over it.
        SPP_TextsCut cut;
        if (!updated.SetContent(c) || !CommandObj || !updated.Deserialize(CommandObj)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetCommandObj: cannot deserialize command - %lu",
                       static_cast<unsigned long>(CommandId));
            return 0;
        }
        // Any other text past its room (a rule's pattern, a date) is refused
        // as well: the copy read shows what was cut.
        if (!cut.Names().empty()) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorAgent::SetCommandObj: the command is refused: %s longer than it holds",
                       SCA_ShownText(SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cut.Names()))).c_str());
            return 0;
        }
        // The id the client asked for decides, whatever id the object carried, so an edit cannot
        // turn one command into another.
        updated.SetId(CommandId);
        // A rule that cannot be used would empty the command's searches, a
        // save name its run refuses would end every run with that error.
        std::string unusable;
        if (!updated.CheckSettings(&unusable)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetCommandObj: %s", unusable.c_str());
            return 0;
        }
        // A new name meets the rule of every door; the one it has stays.
        if (std::strcmp(updated.GetName(), c->GetName()) != 0 &&
            SCA_PelimorService::CommandNameRefused(updated.GetName()))
            return 0;
        SCA_DupCommand* other = nullptr;
        // The search by name also finds the command being edited when its name is unchanged.
        // Comparing with c lets that pass and refuses only a different command of the same name.
        if (m_commandList->GetCommand(updated.GetName(), &other) && other && other != c) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate command name - %s", SCA_ShownName(updated.GetName()).c_str());
            return 0;
        }
        // Has to come before SetContent, while c still holds the content that a refused save must
        // bring back.
        undo.Keep(c);
        if (!c->SetContent(&updated))
            return 0;
        c->SetId(CommandId);
        // The list item holds a name of its own beside the command's. Both must change together,
        // or the list would go on showing the command under its old name.
        if (auto* item = m_commandList->GetListItem(CommandId))
            item->SetName(c->GetName());
        // Copied out for the log line, which is written after the change has been saved, when c
        // may no longer be used.
        name = c->GetName();
        undo.Changed(nullptr);
        return 1;
    };
    if (!m_service->Change([&] { return OnRecord(m_commandList, CommandId, "Invalid command ID", update); },
                           "Cannot save user configuration file.", [&] { return undo.Undo(); }))
        return 0;
    LogInfo("%s - save command", SCA_ShownName(name).c_str());
    return 1;
}

// --- Running commands and tasks.

int SCA_PelimorAgent::StartCommand(SCA_ULONG CommandId, SCA_ULONG StartMode, SCA_ULONG DebugLevel, SCA_ULONG* TaskId)
{
    return m_service->StartCommand(CommandId, StartMode, DebugLevel, m_agentId, TaskId);
}

// Acts on a RUNNING task only; pausing one that is PAUSED or PENDING answers 1 and changes
// nothing. In each of these control operations the number passed after acts must equal the array's
// length, because ActsOn reads that many entries.
int SCA_PelimorAgent::PauseCommand(SCA_ULONG CommandId)
{
    static const SCA_ULONG acts[] = {SCA_STATUS_RUNNING};
    return ControlCommandTask("PauseCommand", CommandId, SCA_DUP_CMD_PAUSE_TASK, acts, 1, "Cannot Pause Task - %lu");
}

int SCA_PelimorAgent::ResumeCommand(SCA_ULONG CommandId)
{
    // A running command is asked too: the task manager says why it is not
    // resumed (not paused, or finishing its report save).
    static const SCA_ULONG acts[] = {SCA_STATUS_PAUSED, SCA_STATUS_RUNNING};
    return ControlCommandTask("ResumeCommand", CommandId, SCA_DUP_CMD_RESUME_TASK, acts, 2, "Cannot Resume Task - %lu");
}

// A command whose listed task is in none of these four statuses has nothing left to stop and
// answers 1. One with no listed task at all is refused as not active.
int SCA_PelimorAgent::StopCommand(SCA_ULONG CommandId)
{
    static const SCA_ULONG acts[] = {SCA_STATUS_IDLE, SCA_STATUS_RUNNING, SCA_STATUS_PAUSED, SCA_STATUS_PENDING};
    return ControlCommandTask("StopCommand", CommandId, SCA_DUP_CMD_STOP_TASK, acts, 4, "Cannot Stop Task - %lu");
}

// Changes the running engine only: the stored command is not written and nothing is saved, so the
// mode given here does not outlast the run.
int SCA_PelimorAgent::SetCommandPerfMode(SCA_ULONG CommandId, SCA_ULONG PerfMode)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(CommandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopCommand: Invalid command ID - %lu",
                   static_cast<unsigned long>(CommandId));
        return 0;
    }
    // The engine takes the mode, never the command copy it runs from: its
    // workers read the delays while they run, and a queued task's start
    // still fills that copy.
    int found = m_taskManager->VisitTask(cmd.lastTaskId, [&](const SCA_DupTask* t) {
        // This return leaves only the lambda. An inactive task, or one without an engine, is
        // skipped, yet it was found, so the operation still answers 1.
        if (!SCA_DupTask::IsActiveState(t->GetState()))
            return;
        if (SCA_DupManager* engine = t->GetScanManager())
            engine->SetPerfMode(PerfMode);
    });
    // found tells whether the task was listed, not whether an engine took the mode.
    if (!found) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopCommand: Command is not active - %s",
                   SCA_ShownName(cmd.name).c_str());
        return 0;
    }
    return 1;
}

// The task-level twin of PauseCommand: the same status list and the same task manager code, but an
// id that is not listed is reported as an invalid task, not as an inactive command.
int SCA_PelimorAgent::PauseTask(SCA_ULONG TaskId)
{
    static const SCA_ULONG acts[] = {SCA_STATUS_RUNNING};
    return ControlTask("PauseTask", TaskId, SCA_DUP_CMD_PAUSE_TASK, acts, 1, "Cannot Pause Task - %lu");
}

int SCA_PelimorAgent::ResumeTask(SCA_ULONG TaskId)
{
    static const SCA_ULONG acts[] = {SCA_STATUS_PAUSED, SCA_STATUS_RUNNING};
    return ControlTask("ResumeTask", TaskId, SCA_DUP_CMD_RESUME_TASK, acts, 2, "Cannot Resume Task - %lu");
}

int SCA_PelimorAgent::StopTask(SCA_ULONG TaskId)
{
    // A task waiting for its turn is stopped too: it leaves the queue.
    static const SCA_ULONG acts[] = {SCA_STATUS_IDLE, SCA_STATUS_RUNNING, SCA_STATUS_PAUSED, SCA_STATUS_PENDING};
    return ControlTask("StopTask", TaskId, SCA_DUP_CMD_STOP_TASK, acts, 4, "Cannot Stop Task: %lu");
}

// Answers 1 only when the service succeeded and named no run it failed to stop. If the service
// itself answers 0, this method adds no report; a success with names in notStopped becomes 0 with
// that text as the report.
int SCA_PelimorAgent::StopAllTasks()
{
    // A run that could not be stopped whole is named with what happened to
    // it, as the answer's refusal.
    std::string notStopped;
    if (!m_service->StopAllTasks(0, {}, &notStopped))
        return 0;
    if (notStopped.empty())
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_ShownText(notStopped).c_str());
    return 0;
}
