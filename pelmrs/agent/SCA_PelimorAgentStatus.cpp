// The status objects the agent builds from the server's live state. The
// values of running tasks are read as they stand, under the task manager's
// task lock only (never waiting for its thread); the task list is walked
// once per object, not once per command.
#include "SCA_PelimorAgent.h"

#include "SCA_DebugLog.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_FileScanner.h"
#include "SCA_Owner.h"
#include "SCA_Report.h"
#include "SCA_ServerRequests.h"
#include "SCA_Sync.h"
#include "SPP_Config.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// What the status lines need of one task.
struct TaskFigures {
    // The defaults describe a task that has done nothing yet: idle, with every count at zero. A
    // task without an engine keeps them for all but its state.
    SCA_ULONG state = SCA_STATUS_IDLE;
    int hasEngine = 0;
    SCA_ULONG totalFiles = 0;
    SCA_UINT64 totalSpace = 0;
    SCA_ULONG dupFiles = 0;
    SCA_UINT64 dupSpace = 0;
    double filesPerSec = 0;
    SCA_ULONG totalDirs = 0;
    SCA_ULONG errorCount = 0;
    SCA_ULONG perfMode = 0;
    SCA_ULONG scanTasks = 0;
    SCA_ULONG errorTasks = 0;
    SCA_ULONG scanErrors = 0;
    SCA_ULONG excludedDirs = 0;
    SCA_ULONG excludedFiles = 0;
    SCA_UINT64 excludedSpace = 0;
};

// Runs inside a task manager visit, where the task can be read. It copies plain numbers into f, so
// the figures can still be used once the visit is over and the task has moved on or gone.
void ReadFigures(const SCA_DupTask* t, TaskFigures* f)
{
    f->state = t->GetWorkState();
    SCA_DupManager* engine = t->GetScanManager();
    // The state is already set at this point, so a task without an engine still shows its real
    // state, with zeros for the rest.
    if (!engine)
        return;
    f->hasEngine = 1;
    f->totalFiles = engine->GetTotalFiles();
    f->totalSpace = engine->GetTotalSpace();
    f->dupFiles = engine->GetDupFiles();
    f->dupSpace = engine->GetDiskSpace();
    f->filesPerSec = engine->GetFilesPerSec();
    f->totalDirs = engine->GetTotalDirs();
    // The error count comes from the task and not from the engine, yet it is read only when there
    // is an engine, as the other figures are.
    f->errorCount = t->GetErrorCount();
    f->perfMode = engine->GetPerfMode();
    SCA_FileScanner* scanner = engine->GetFileScanner();
    f->scanTasks = scanner->GetScanTasks();
    f->errorTasks = scanner->GetErrorTasks();
    f->scanErrors = scanner->GetScanErrors();
    f->excludedDirs = engine->GetExcludedDirs();
    f->excludedFiles = engine->GetExcludedFiles();
    f->excludedSpace = engine->GetExcludedSpace();
}

// Several codes share one word: an aborted task reads as "Failed", and the three completed codes
// all read as "Completed". Callers that must tell them apart need the numeric code sent beside the
// text.
const char* StatusName(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED:
    case SCA_STATUS_ABORTED: return "Failed";
    case SCA_STATUS_COMPLETED:
    case SCA_STATUS_COMPLETED_ERRORS:
    case SCA_STATUS_COMPLETED_CHANGES: return "Completed";
    case SCA_STATUS_IDLE: return "Idle";
    case SCA_STATUS_RUNNING: return "Running";
    case SCA_STATUS_PENDING: return "Pending";
    case SCA_STATUS_CANCELED: return "Canceled";
    default: return "INV";
    }
}

// The text form of an id, used as the name of a command's child object: id 7 gives "7". The buffer
// holds even the longest 64-bit value, 20 characters with its sign, and the terminator.
std::string IdName(SCA_ULONG id)
{
    char name[24];
    std::snprintf(name, sizeof(name), "%ld", static_cast<long>(id));
    return name;
}

// A new "StatusList" of the task's labels, filled by fill from the task's
// engine (a task without one has none) and handed out through out. 0 when no
// task has that id (reported) or fill fails.
template <class Fill>
int TaskLabels(SCA_DupTaskManager* tasks, SCA_ULONG taskId, SCA_ConfigObj** out, Fill fill)
{
    // The pointer frees the object on each early return below; the nothrow form gives null when
    // memory is short, which is tested instead of an exception being caught.
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("StatusList"));
    if (!obj)
        return 0;
    // Starts at 1 so that a task found without an engine, for which fill is not called, counts as
    // a success with an empty list.
    int ok = 1;
    // The visit's own result says whether the task exists, while ok carries the result of fill out
    // of the callback. The two are kept apart because only the missing task is logged here.
    int found = tasks->VisitTask(taskId, [&](const SCA_DupTask* t) {
        if (SPP_ProcManager* engine = t->GetEngine())
            ok = fill(engine, obj.get());
    });
    if (!found) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetTaskStatusLabels: invalid task id - %lu",
                   static_cast<unsigned long>(taskId));
        return 0;
    }
    if (!ok)
        return 0;
    *out = obj.release();
    // The caller owns the object from here on. On the failure paths out is left untouched.
    return 1;
}

} // namespace

// A short answer built without taking the configuration lock, since it reads no configuration: a
// fixed "Ok", the product version and the host name.
int SCA_PelimorAgent::GetStatusObj(SCA_ConfigObj** StatusObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("ServerStatus"));
    // The result of the host name call is not looked at; the zeroed buffer is a valid empty string
    // if nothing gets written to it.
    char host[SCA_NAME_SIZE] = {};
    SCA_GetHostName(host, sizeof(host));
    if (!obj || !obj->AddField("Status", "Ok") || !obj->AddField("Version", SPP_PRODUCT_VERSION) ||
        !obj->AddField("HostName", host))
        return 0;
    *StatusObj = obj.release();
    return 1;
}

// Builds the server, command and monitor objects side by side and hands them out together: the
// three outputs are set only when all three are complete, and a failure frees all of them.
int SCA_PelimorAgent::GetStatusEx(SCA_ConfigObj** ServerStatus, SCA_ConfigObj** CommandsStatus,
                                  SCA_ConfigObj** MonitorsStatus)
{
    std::unique_ptr<SCA_ConfigObj> server(new (std::nothrow) SCA_ConfigObj("ServerStatus"));
    std::unique_ptr<SCA_ConfigObj> commands(new (std::nothrow) SCA_ConfigObj("CommandsStatus"));
    std::unique_ptr<SCA_ConfigObj> monitors(new (std::nothrow) SCA_ConfigObj("MonitorsStatus"));
    if (!server || !commands || !monitors)
        return 0;
    SCA_ULONG totalErrors = 0;
    // Only the error total is wanted here; null is passed for the two other counters.
    m_taskManager->GetTaskCounters(&totalErrors, nullptr, nullptr);
    SCA_DupReportManager* reports = m_reportManager;
    // The report figures and the task count are read before the configuration lock is taken, and
    // the other counters after it. The answer is therefore a set of close readings, not one exact
    // moment: the task count may differ slightly from the sum of the counts by state.
    SCA_ULONG reportCount = reports->GetReportCount();
    SCA_ULONG reportsStatus = reports->GetReportsStatus();
    SCA_ULONG taskCount = m_taskManager->GetTaskCount();
    int ok = 1;
    {
        // Held while the command list, the monitors and the jobs are read, and let go at the end
        // of this block.
        SCA_MutexLock lock(m_configLock);
        // The chain stops at the first field that cannot be added and leaves ok at 0, which also
        // skips the steps below. Without a debug log, both of its fields are sent as 0, so the
        // reader finds the same fields either way.
        ok = server->AddField("ServerStatus", static_cast<SCA_LONG>(1)) &&
             server->AddField("CommandsStatusId", m_commandList->GetCommandsStatus()) &&
             server->AddField("CommandCount", static_cast<SCA_ULONG>(m_commandList->Count())) &&
             server->AddField("TaskCount", taskCount) &&
             server->AddField("RunningTasks", m_taskManager->GetRunningTasks()) &&
             server->AddField("PendingTasks", m_taskManager->GetPendingTasks()) &&
             server->AddField("CompletedTasks", m_taskManager->GetCompletedTasks()) &&
             server->AddField("ErrorTasks", m_taskManager->GetErrorTasks()) &&
             server->AddField("TotalErrors", totalErrors) &&
             server->AddField("LastDebugMessageId", m_debugLog ? m_debugLog->GetLastMessageId() : SCA_ULONG(0)) &&
             server->AddField("ErrorMessages", m_debugLog ? m_debugLog->GetErrorCount() : SCA_ULONG(0)) &&
             server->AddField("MonitorsStatusId", m_userConfig->GetSpaceMonitors()->GetMonitorsStatus()) &&
             server->AddField("Reports", reportCount) && server->AddField("ReportsStatus", reportsStatus) &&
             server->AddField("Jobs", static_cast<SCA_ULONG>(m_userConfig->GetPeriodicJobs()->Count()));
        ok = ok && AddSystemStatus(server.get());
        ok = ok && m_userConfig->GetSpaceMonitors()->BuildStatusList(monitors.get());
    }
    // Called after the block on purpose: the builder takes the configuration lock itself, for two
    // short stretches. Calling it inside the block would keep the lock held during the whole
    // building.
    ok = ok && BuildCommandsStatus(commands.get());
    if (!ok)
        return 0;
    *ServerStatus = server.release();
    *CommandsStatus = commands.release();
    *MonitorsStatus = monitors.release();
    return 1;
}

// Adds the machine's load figures to the server object. Having no figures is not an error: the
// object then simply lacks these fields, and 0 is returned only when a field cannot be added.
int SCA_PelimorAgent::AddSystemStatus(SCA_ConfigObj* obj)
{
    SCA_SystemFigures f;
    if (!m_requests->GetSystemFigures(&f))
        return 1;
    // Paired with f.values by position, so the two orders must stay the same: names[0],
    // "CpuUsage", labels values[0], and names[11], "WriteIops", labels values[11]. A new figure
    // needs a change to the array size and the loop bound too.
    static const char* const names[12] = {"CpuUsage", "MemUsage", "MemFree",   "DiskAct",  "ReadAct",  "WriteAct",
                                          "DiskRate", "ReadRate", "WriteRate", "DiskIops", "ReadIops", "WriteIops"};
    if (!obj->AddField("SysStatus", f.status))
        return 0;
    for (int i = 0; i < 12; ++i)
        if (!obj->AddField(names[i], f.values[i]))
            return 0;
    return 1;
}

// Adds one child per command to parent, for both GetStatusEx and GetCommandStatusList. On failure
// the children added so far stay in parent, so the caller must drop the whole object, as both do.
int SCA_PelimorAgent::BuildCommandsStatus(SCA_ConfigObj* parent)
{
    // One walk over the tasks, then one over the commands under the
    // configuration lock that copies what the lines need; the lines are built
    // after the lock is let go, so that connections asking at once do not
    // wait for each other's building.
    std::unordered_map<SCA_ULONG, TaskFigures> tasks;
    // The subscript creates a default entry for the task id, and ReadFigures fills it in place.
    // The map must be complete before the next walk, which keeps pointers to its values.
    m_taskManager->VisitTasks([&](const SCA_DupTask* t) { ReadFigures(t, &tasks[t->GetTaskId()]); });

    // Everything one line of the answer needs, copied so that no command is touched after the lock
    // is released.
    struct CommandLine {
        SCA_ULONG id = 0;
        std::string name, date, time;
        // Points into the tasks map above and is null when the command's last task is no longer
        // known to the task manager. The map is not changed after the walk, so the pointer holds
        // until the function ends.
        const TaskFigures* task = nullptr;
        // The totals stored with the command itself, shown when there is no task to read them
        // from.
        SCA_ULONG totalFiles = 0, dupFiles = 0;
        SCA_UINT64 totalSpace = 0, dupSpace = 0;
        SCA_ULONG code = SCA_STATUS_IDLE;
        std::string text;
    };
    std::size_t counted = 0;
    {
        SCA_MutexLock lock(m_configLock);
        counted = m_commandList->Count();
    }
    // The lines are written once here, outside the lock: memory a thread
    // touches for the first time costs a page fault per page, and connections
    // asking at once would otherwise take turns paying for it under the lock.
    // A few more than counted, for commands added between the two looks.
    std::vector<CommandLine> lines(counted + 16);
    // The number of lines really filled, which may be below or above the number counted earlier.
    std::size_t count = 0;
    {
        SCA_MutexLock lock(m_configLock);
        SCA_PeriodicJobs* jobs = m_userConfig->GetPeriodicJobs();
        for (auto& item : *m_commandList) {
            SCA_DupCommand* c = item.element;
            if (!c)
                continue;
            // Growing under the lock is the rare case. With 40 commands counted there are 56 lines
            // ready, so only a 57th command, added in the meantime, gets here.
            if (count == lines.size())
                lines.emplace_back();
            // The reference is taken after the possible growth, because growing a vector can move
            // its elements and leave an older reference dangling.
            CommandLine& line = lines[count++];
            line.id = c->GetId();
            line.name = c->GetName();
            line.date = c->GetLastSearchDate();
            line.time = c->GetLastSearchTime();
            auto found = tasks.find(c->GetLastTaskId());
            // Both tests are needed: a command that has never run has SCA_NONE as its last task,
            // and one that has run may name a task the manager no longer holds. Either way the
            // stored totals are used.
            line.task = c->GetLastTaskId() != SCA_NONE && found != tasks.end() ? &found->second : nullptr;
            line.totalFiles = c->GetTotalFiles();
            line.totalSpace = c->GetTotalSpace();
            line.dupFiles = c->GetDupFiles();
            line.dupSpace = c->GetDiskSpace();
            line.code = line.task ? line.task->state : SCA_STATUS_IDLE;
            SCA_ULONG code = line.code;
            // States whose own text must stay visible. A completed or canceled task is not among
            // them, so the text of a planned start may take its place, as it may for a command
            // without a task.
            bool live =
                line.task && (code == SCA_STATUS_FAILED || code == SCA_STATUS_IDLE || code == SCA_STATUS_RUNNING ||
                              code == SCA_STATUS_PAUSED || code == SCA_STATUS_PENDING || code == SCA_STATUS_ABORTED);
            char scheduled[SCA_NAME_SIZE] = {};
            // The schedule is asked only for a command that is not live. For a completed task with
            // a planned start, "Status" keeps the completed state, while "StatusCode" becomes 50
            // and "StatusString" the schedule's text.
            if (!live && jobs->IsCommandScheduled(c->GetId(), scheduled, sizeof(scheduled))) {
                line.code = 50;
                line.text = scheduled;
            } else {
                // Without a task the code is SCA_STATUS_IDLE, so the text is "Idle".
                line.text = StatusName(code);
            }
        }
    }

    // Drops the spare lines, which would otherwise show up as commands without a name: with 56
    // lines and 40 commands, 16 go. From here on, only copies are used and no lock is held.
    lines.resize(count);
    for (const CommandLine& line : lines) {
        const TaskFigures* task = line.task;
        SCA_ConfigObj* child = parent->AddConfigObj(IdName(line.id).c_str());
        int ok = child != nullptr;
        ok = ok && child->AddField("Id", line.id) && child->AddField("Name", line.name.c_str()) &&
             child->AddField("LastSearchDate", line.date.c_str()) &&
             child->AddField("LastSearchTime", line.time.c_str());
        // The choice is all or nothing: a task's figures are never mixed with the command's stored
        // totals. A task without an engine therefore shows zeros, even when the command has totals
        // from an earlier run.
        if (task) {
            char perf[64];
            // Two decimals, so 1234.567 is sent as "1234.57 Files/Sec". The branch without a task
            // sends "NA" under the same field name.
            std::snprintf(perf, sizeof(perf), "%.2f Files/Sec", task->filesPerSec);
            ok = ok && child->AddField("Status", task->state) && child->AddField("TotalFiles", task->totalFiles) &&
                 child->AddField("TotalSpace", task->totalSpace) && child->AddField("DupFiles", task->dupFiles) &&
                 child->AddField("DupSpace", task->dupSpace) && child->AddField("Performance", perf);
        } else {
            ok = ok && child->AddField("Status", static_cast<SCA_LONG>(SCA_STATUS_IDLE)) &&
                 child->AddField("TotalFiles", line.totalFiles) && child->AddField("TotalSpace", line.totalSpace) &&
                 child->AddField("DupFiles", line.dupFiles) && child->AddField("DupSpace", line.dupSpace) &&
                 child->AddField("Performance", "NA");
        }
        ok = ok && child->AddField("StatusCode", line.code) && child->AddField("StatusString", line.text.c_str());
        if (!ok) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create command status object");
            return 0;
        }
    }
    return 1;
}

// The same command lines as GetStatusEx gives, without the server and monitor figures, together
// with the list's status id.
int SCA_PelimorAgent::GetCommandStatusList(SCA_ULONG* CommandsStatusId, SCA_ConfigObj** StatusListObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("StatusList"));
    if (!obj) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create command status object");
        return 0;
    }
    {
        // The id is read before the lines are built, under a separate hold of the lock. If it
        // moves on in between, the caller gets the older id with newer lines and not the reverse.
        // The id is set even when the building then fails.
        SCA_MutexLock lock(m_configLock);
        *CommandsStatusId = m_commandList->GetCommandsStatus();
    }
    if (!BuildCommandsStatus(obj.get()))
        return 0;
    *StatusListObj = obj.release();
    return 1;
}

// Reads only what is stored with the commands and visits no task, so it shows stored totals and
// not a running task's figures. Unlike BuildCommandsStatus, it builds the answer with the lock
// held.
int SCA_PelimorAgent::GetCommandInfoList(SCA_ConfigObj** CommandListObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("CommandList"));
    if (!obj)
        return 0;
    // Declared after obj, so on a failed return the lock is released first and the partly built
    // list is freed outside it.
    SCA_MutexLock lock(m_configLock);
    for (auto& item : *m_commandList) {
        SCA_DupCommand* c = item.element;
        if (!c)
            continue;
        SCA_ConfigObj* child = obj->AddConfigObj(IdName(c->GetId()).c_str());
        if (!child || !child->AddField("Id", c->GetId()) || !child->AddField("Name", c->GetName()) ||
            !child->AddField("LastTaskId", c->GetLastTaskId()) ||
            !child->AddField("LastStartDate", c->GetLastSearchDate()) ||
            !child->AddField("LastStartTime", c->GetLastSearchTime()) ||
            !child->AddField("TotalFiles", c->GetTotalFiles()) || !child->AddField("TotalSpace", c->GetTotalSpace()) ||
            !child->AddField("DupFiles", c->GetDupFiles()) || !child->AddField("DiskSpace", c->GetDiskSpace())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetCommandInfoList: Cannot create command status object");
            return 0;
        }
    }
    *CommandListObj = obj.release();
    return 1;
}

// Combines the command's stored report id and duplicate count with the live state of its last
// task. StatusList gets one field per status the engine supports, with the status bit in decimal
// as its name.
int SCA_PelimorAgent::GetCommandStatusFull(SCA_ULONG CommandId, SCA_ULONG* Status, SCA_ULONG* LastTaskId,
                                           SCA_ULONG* LastReportId, SCA_ULONG* DupFiles, SCA_ULONG* ErrorCount,
                                           SCA_ULONG* PerfMode, SCA_ConfigObj** StatusList)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(CommandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetCommandStatusFull: Invalid command ID - %lu",
                   static_cast<unsigned long>(CommandId));
        return 0;
    }
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("StatusList"));
    if (!obj)
        return 0;
    *LastReportId = cmd.lastReportId;
    *DupFiles = cmd.dupFiles;
    *Status = SCA_STATUS_IDLE;
    *LastTaskId = SCA_NONE;
    *ErrorCount = 0;
    *PerfMode = 0;
    // The visitor returns nothing, so a failure is passed out through this variable: -1 means
    // none, otherwise it is the index of the bit that could not be added.
    int failedAt = -1;
    // The result is ignored on purpose: when the task is gone, the defaults set above stand, and
    // the call succeeds with an idle state and an empty list.
    m_taskManager->VisitTask(cmd.lastTaskId, [&](const SCA_DupTask* t) {
        *Status = t->GetWorkState();
        *LastTaskId = t->GetTaskId();
        SCA_DupManager* engine = t->GetScanManager();
        // The state and task id are already set, so a task without an engine reports those two and
        // leaves the error count and mode at 0.
        if (!engine)
            return;
        *ErrorCount = t->GetErrorCount();
        *PerfMode = engine->GetPerfMode();
        SCA_ULONG supported = engine->GetSupportedStatuses();
        // Walks the mask from the lowest bit and stops at the first failure. A mask of 5 gives two
        // fields, named "1" for i = 0 and "4" for i = 2.
        for (int i = 0; i < 32 && failedAt < 0; ++i) {
            SCA_ULONG bit = SCA_ULONG(1) << i;
            if (!(supported & bit))
                continue;
            char value[SCA_NAME_SIZE] = {};
            engine->GetStatusValue(bit, value, sizeof(value));
            char name[16];
            std::snprintf(name, sizeof(name), "%lu", static_cast<unsigned long>(bit));
            if (!obj->AddField(name, value))
                failedAt = i;
        }
    });
    // The number logged is the bit's index, 0 to 31, and not the field name: index 2 stands for
    // the field "4".
    if (failedAt >= 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetCommandStatusFull: Cannot add status value - %lu",
                   static_cast<unsigned long>(failedAt));
        return 0;
    }
    *StatusList = obj.release();
    return 1;
}

// Works in two steps that do not overlap: the command's values are copied under the configuration
// lock, then the task is visited with that lock released.
int SCA_PelimorAgent::GetCommandDebugStatus(SCA_ULONG CommandId, SCA_ConfigObj** StatusObj)
{
    std::string name;
    SCA_ULONG inputDirs = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, files = 0, dupFiles = 0;
    SCA_UINT64 space = 0, dupSpace = 0;
    {
        SCA_MutexLock lock(m_configLock);
        SCA_DupCommand* c = nullptr;
        if (!m_commandList->GetCommand(CommandId, &c) || !c) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command name - %lu", static_cast<unsigned long>(CommandId));
            return 0;
        }
        // Copied into a string, because the command may be renamed or deleted once the lock is let
        // go.
        name = c->GetName();
        inputDirs = c->GetInputs()->Count();
        lastTaskId = c->GetLastTaskId();
        lastReportId = c->GetLastReportId();
        files = c->GetTotalFiles();
        space = c->GetTotalSpace();
        dupFiles = c->GetDupFiles();
        dupSpace = c->GetDiskSpace();
    }
    TaskFigures f;
    // Stays 0 both for a command that never ran, where the visit is skipped, and for a task the
    // manager no longer has. Either way the stored totals are sent below.
    int hasTask = lastTaskId != SCA_NONE &&
                  m_taskManager->VisitTask(lastTaskId, [&](const SCA_DupTask* t) { ReadFigures(t, &f); });
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("Status"));
    // The test of obj comes first, so a failed allocation ends in the same logged failure as a
    // field that cannot be added.
    int ok = obj && obj->AddField("Id", CommandId) && obj->AddField("Name", name.c_str()) &&
             obj->AddField("InputDirs", inputDirs) && obj->AddField("LastTaskId", lastTaskId) &&
             obj->AddField("LastReportId", lastReportId);
    // A typed zero, so that the figures without a value all go through the same AddField overload.
    const SCA_LONG zero = 0;
    if (hasTask) {
        // Both branches must add the same field names, so that a reader finds the same set whether
        // or not there is a task. A new figure belongs in TaskFigures, in ReadFigures and in both
        // branches.
        ok = ok && obj->AddField("Status", f.state) && obj->AddField("TotalDirs", f.totalDirs) &&
             obj->AddField("TotalFiles", f.totalFiles) && obj->AddField("TotalSpace", f.totalSpace) &&
             obj->AddField("DupFiles", f.dupFiles) && obj->AddField("DupSpace", f.dupSpace) &&
             obj->AddField("ErrorCount", f.errorCount) && obj->AddField("PerfMode", f.perfMode) &&
             obj->AddField("FilesPerSec", f.filesPerSec) && obj->AddField("ScanTasks", f.scanTasks) &&
             obj->AddField("ErrorTasks", f.errorTasks) && obj->AddField("ScanErrors", f.scanErrors) &&
             obj->AddField("ExcludedDirs", f.excludedDirs) && obj->AddField("ExcludedFiles", f.excludedFiles) &&
             obj->AddField("ExcludedSpace", f.excludedSpace);
    } else {
        // Only the file and space totals are stored with the command; the rest exists only in a
        // task and is sent as zero.
        ok = ok && obj->AddField("Status", static_cast<SCA_LONG>(SCA_STATUS_IDLE)) &&
             obj->AddField("TotalDirs", zero) && obj->AddField("TotalFiles", files) &&
             obj->AddField("TotalSpace", space) && obj->AddField("DupFiles", dupFiles) &&
             obj->AddField("DupSpace", dupSpace) && obj->AddField("ErrorCount", zero) &&
             obj->AddField("PerfMode", zero) && obj->AddField("FilesPerSec", zero) &&
             obj->AddField("ScanTasks", zero) && obj->AddField("ErrorTasks", zero) &&
             obj->AddField("ScanErrors", zero) && obj->AddField("ExcludedDirs", zero) &&
             obj->AddField("ExcludedFiles", zero) && obj->AddField("ExcludedSpace", zero);
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create status object for command - %lu",
                   static_cast<unsigned long>(CommandId));
        return 0;
    }
    *StatusObj = obj.release();
    return 1;
}

// Gives the labels of the statuses the engine shows by default, each field holding the icon under
// the status name, in the engine's order.
int SCA_PelimorAgent::GetTaskStatusLabels(SCA_ULONG TaskId, SCA_ConfigObj** StatusLabels)
{
    return TaskLabels(m_taskManager, TaskId, StatusLabels, [](SPP_ProcManager* engine, SCA_ConfigObj* obj) {
        SCA_ULONG list[24];
        SCA_ULONG count = engine->GetDefaultStatusList(list, 24);
        // The second test keeps the loop inside the array even if the engine reports more entries
        // than the 24 it was offered.
        for (SCA_ULONG i = 0; i < count && i < 24; ++i)
            if (!obj->AddField(engine->GetStatusName(list[i]), engine->GetStatusIcon(list[i])))
                return 0;
        return 1;
    });
}

// Unlike GetTaskStatusLabels, this takes the engine's supported statuses narrowed by the caller's
// mask, from the lowest bit up. Supported 14 with mask 6 leaves 6, which gives the labels for 2
// and 4.
int SCA_PelimorAgent::GetTaskStatusLabelsEx(SCA_ULONG TaskId, SCA_ULONG StatusMask, SCA_ConfigObj** StatusLabels)
{
    return TaskLabels(m_taskManager, TaskId, StatusLabels, [&](SPP_ProcManager* engine, SCA_ConfigObj* obj) {
        SCA_ULONG supported = engine->GetSupportedStatuses() & StatusMask;
        for (int i = 0; i < 32; ++i) {
            SCA_ULONG bit = SCA_ULONG(1) << i;
            if (!(supported & bit))
                continue;
            // The extra 16 bytes are for the number in front: the highest bit, 2147483648, takes
            // 10 digits and a space. A longer name is cut by snprintf and does not overrun the
            // buffer.
            char name[SCA_NAME_SIZE + 16];
            // The field name carries the bit and the name together, as in "4 " followed by the
            // name, so the reader can tell which status a label belongs to.
            std::snprintf(name, sizeof(name), "%lu %s", static_cast<unsigned long>(bit), engine->GetStatusName(bit));
            if (!obj->AddField(name, engine->GetStatusIcon(bit)))
                return 0;
        }
        return 1;
    });
}

// Gives the mail settings as words for display, such as "Enabled" or "Yes", in place of the stored
// flags.
int SCA_PelimorAgent::GetSmtpServerSetup(SCA_ConfigObj** ConfigObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("Config"));
    if (!obj) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetSmtpServerSetup: cannot create config object");
        return 0;
    }
    // Kept until the return, because the fields are filled directly from the text the
    // configuration holds.
    SCA_MutexLock lock(m_configLock);
    SCA_DupConfigUser* u = m_userConfig;
    const char* mode = u->GetEmailConnectMode() == 0   ? "TLS, If Available"
                       : u->GetEmailConnectMode() == 1 ? "TLS"
                       : u->GetEmailConnectMode() == 2 ? "SSL"
                                                       : "INV";
    // The password itself never leaves the server.
    const char* password = u->GetEmailPassword()[0] ? SPP_SECRET_PLACEHOLDER_TEXT : "";
    // The password field is empty when none is stored, so a reader can tell whether one is set
    // without seeing it.
    int ok = obj->AddField("E-Mail Notifications", u->GetEnableEmail() ? "Enabled" : "Disabled") &&
             obj->AddField("Source E-Mail Address", u->GetEmailAddress()) &&
             obj->AddField("SMTP Server", u->GetEmailServer()) &&
             obj->AddField("SMTP Server Port", u->GetEmailServerPort()) &&
             obj->AddField("SMTP Server Login", u->GetEmailLogin() ? "Yes" : "No") &&
             obj->AddField("SMTP User Name", u->GetEmailAccount()) && obj->AddField("SMTP Password", password) &&
             obj->AddField("SMTP Secure Connect", u->GetEmailSecureConnect() ? "Yes" : "No") &&
             obj->AddField("SMTP Connect Mode", mode);
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetSmtpServerSetup: cannot create config object");
        return 0;
    }
    *ConfigObj = obj.release();
    return 1;
}
