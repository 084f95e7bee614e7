// The operations of the server as both of its doors carry them: a control
// connection's agent and a web page call the same functions here, so a
// change runs the same checks, reports, log lines and save whichever door it
// came through. The caller has checked the right the change needs and reads
// its own input (a page its form, an agent its frame); what is checked here
// is what the operation itself refuses.
//
// The steps every change takes: find under the configuration lock, change,
// save through the server's one saver (SCA_ConfigSaver) after the lock is
// let go, and hand work on tasks to the task manager through Ask, waited for
// with no lock held. Nothing returned points into the command list: a
// command leaves the lock as a copy (SCA_PelimorCommandRef).
//
// One object per server, made by the controller; every function may be
// called on any thread, never while the caller holds the configuration lock.
#pragma once

#include "SCA_DupTaskData.h"

#include <functional>
#include <set>
#include <string>

class SCA_ConfigSaver;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_DupReportManager;
class SCA_DupTaskManager;
class SCA_VirtualEvent;
class SCA_VirtualMutex;

// A command as seen under the configuration lock: a copy of the few values
// an operation needs.
struct SCA_PelimorCommandRef {
    SCA_ULONG id = SCA_NONE;
    std::string name;
    SCA_ULONG lastTaskId = SCA_NONE;
    SCA_ULONG lastReportId = SCA_NONE;
    SCA_ULONG dupFiles = 0;
};

class SCA_PelimorService {
public:
    // Waits for the event up to the time-out; SCA_WAIT_OK when it came.
    using Waiter = std::function<SCA_ULONG(SCA_VirtualEvent* event, SCA_ULONG timeoutMs)>;

    SCA_PelimorService(SCA_VirtualMutex* configLock, SCA_DupConfigUser* user, SCA_DupTaskManager* taskManager,
                       SCA_DupReportManager* reports, SCA_ConfigSaver* saver);
    SCA_PelimorService(const SCA_PelimorService&) = delete;
    SCA_PelimorService& operator=(const SCA_PelimorService&) = delete;

    SCA_ConfigSaver* GetSaver() { return m_saver; }

    // The copy of a command (call under the configuration lock).
    static void CopyCommand(SCA_DupCommand* command, SCA_PelimorCommandRef* out);
    // --- Finding: 1 with the copy, or 0 (nothing reported).
    int FindCommand(SCA_ULONG commandId, SCA_PelimorCommandRef* out);
    int FindCommandByName(const char* name, SCA_PelimorCommandRef* out);
    // The status of the listed task of that id; 0 when none has it.
    int GetTaskStatus(SCA_ULONG taskId, SCA_ULONG* status);

    // --- Changing. change runs under the configuration lock; when it
    // answers 1 the configuration is saved once the lock is let go, a failed
    // save reported as failText. The answer: 0 when change refused, else the
    // save's.
    int Change(const std::function<int()>& change, const char* failText);
    // Saves the configuration as it is now; failText reported on failure.
    int Save(const char* failText);
    // Keeps the configuration file a restore is about to replace: a
    // numbered copy beside it ("<file>.bad", "<file>.bad.1", ...), none
    // written over, as a damaged file is kept. The one function called with
    // the configuration lock held, inside the change it guards. 1 with the
    // copy's name in *aside (empty when no file was saved yet), or 0
    // (reported): the restore must then change nothing.
    int KeepReplacedConfig(std::string* aside);

    // --- The task manager: a new request record of the agent (0 for none),
    // filled by prepare when given, sent as the command code with its
    // argument, and waited for up to timeoutMs (by wait when given, e.g. a
    // wait that ends with the web server). 1 when the task manager answered
    // 1 in time; the record is handed out through out when not null.
    int Ask(SCA_ULONG agentId, SCA_ULONG code, SCA_ULONG argument, SCA_ULONG timeoutMs,
            const std::function<void(SCA_DupTaskData*)>& prepare = {}, SCA_DupTaskDataRef* out = nullptr,
            const Waiter& wait = {});

    // --- The operations both doors carry. Each reports its refusal in the
    // operation's words and logs what it changed.
    int AddCommand(const char* name, SCA_ULONG* newId);
    int RenameCommand(SCA_ULONG commandId, const char* newName);
    // The command's finished task goes with it; a command whose task is
    // running or paused, or that started a new task meanwhile, stays.
    int DeleteCommand(SCA_ULONG commandId, SCA_ULONG agentId, const Waiter& wait = {});
    int StartCommand(SCA_ULONG commandId, SCA_ULONG startMode, SCA_ULONG debugLevel, SCA_ULONG agentId,
                     SCA_ULONG* taskId, const Waiter& wait = {});
    int StopAllTasks(SCA_ULONG debugLevel, const Waiter& wait = {});
    // A report of the store; a command whose last report it was no longer
    // names it (saved).
    int DeleteReport(SCA_ULONG reportsMode, SCA_ULONG reportId);
    // Clears the last report of every command that names one of the ids,
    // and saves when one did.
    int ForgetLastReports(const std::set<SCA_ULONG>& reportIds);
    int DeletePeriodicJob(SCA_ULONG jobId);
    int DeleteAllPeriodicJobs();

private:
    SCA_VirtualMutex* m_configLock;
    SCA_DupConfigUser* m_user;
    SCA_DupTaskManager* m_taskManager;
    SCA_DupReportManager* m_reports;
    SCA_ConfigSaver* m_saver;
};
