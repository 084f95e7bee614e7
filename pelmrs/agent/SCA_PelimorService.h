// The operations of the server as both of its doors carry them: a control
// connection's agent and a web page call the same functions here, so a
// change runs the same checks, reports, log lines and save whichever door it
// came through. The caller has checked the right the change needs and reads
// its own input (a page its form, an agent its frame); what is checked here
// is what the operation itself refuses.
//
// The steps every change takes: find under the configuration lock, change,
// save through the server's one saver (SCA_ConfigSaver) after the lock is
// let go, take the change back when that save fails, and hand work on tasks
// to the task manager through Ask, waited for with no lock held. A read
// holds the same lock (Read). Nothing returned points into the command
// list: a command leaves the lock as a copy (SCA_PelimorCommandRef).
//
// One object per server, made by the controller; every function may be
// called on any thread, never while the caller holds the configuration lock.
#pragma once

#include "SCA_DupTaskData.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class SCA_ConfigObj;
class SCA_ConfigSaver;
class SCA_DupCommand;
class SCA_DupCommandList;
class SCA_DupConfigUser;
struct SCA_DupConfigReading;
class SCA_DupReportManager;
class SCA_DupTaskManager;
class SCA_NetShareList;
class SCA_PeriodicJobs;
class SCA_SearchRuleSet;
class SCA_SpaceMonList;
class SCA_SppUserList;
class SCA_VirtualEvent;
class SCA_VirtualMutex;
class SPP_Config;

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

    // --- Reading. look runs under the configuration lock and changes
    // nothing; its answer.
    int Read(const std::function<int()>& look);
    // look under the lock when nobody holds it now: 1 when it ran, 0 (nothing
    // ran) while another holds it.
    int ReadIfFree(const std::function<void()>& look);

    // --- Changing. change runs under the configuration lock; when it
    // answers 1 the configuration is saved once the lock is let go, a failed
    // save reported as failText. The answer: 0 when change refused, else the
    // save's. A change whose save failed is refused, so it is not kept
    // either: undo (when given) takes it back under the lock, and when a
    // later save may have written it meanwhile, the configuration is saved
    // again without it. An undo takes back only what is still as the change
    // left it: what another change made since stays, and the undo answers
    // false after saying so at error level. Either way the refused change's
    // door is told (its errors): that the change was taken back, or what of
    // it stands.
    int Change(const std::function<int()>& change, const char* failText, const std::function<bool()>& undo = {});
    // What a refused change's door is told when the change was taken back
    // whole.
    static constexpr char kTakenBack[] = "The refused change is taken back: the server goes on with what it had.";
    // Change for a change confined to one part of the configuration, written
    // into a tree by write and read back from one by read (a small list, the
    // custom rules): the undo puts the part back as it was before, unless it
    // has changed since.
    struct Part {
        std::function<int(SCA_ConfigObj*)> write;
        std::function<int(SCA_ConfigObj*)> read;
        // Fields the server changes as it runs (a job's next start, a
        // share's free space), at any depth: left out when the part is
        // compared with the state the change left.
        std::vector<std::string> runtime;
        // What the part is, as a refusal names it ("the periodic jobs").
        const char* name = "the changed settings";
    };
    int ChangePart(const Part& part, const std::function<int()>& change, const char* failText);
    // The stored form of the command of that id as a change left it, for
    // TakeBackNewCommand (call under the configuration lock; empty when no
    // command has the id).
    static void NoteNewCommand(SCA_DupCommand* command, SCA_ConfigObj* state);
    // The undo of a change that added a command: deletes the command of
    // that id while it is still as the change left it (state, from
    // NoteNewCommand), its run state aside. A command another change has
    // changed or run since stays, and that is reported; false then.
    bool TakeBackNewCommand(SCA_ULONG id, SCA_ConfigObj* state);
    // The parts of the small lists of the user configuration.
    static Part PartOf(SCA_PeriodicJobs* jobs);
    static Part PartOf(SCA_NetShareList* shares);
    static Part PartOf(SCA_SpaceMonList* monitors);
    static Part PartOf(SCA_SppUserList* users);
    static Part PartOf(SCA_SearchRuleSet* rules);
    // The part of the named plain settings of the user configuration: the
    // fields SPP_ConfigUser::Bind names, and "AdvancedOptions".
    static Part SettingsOf(SCA_DupConfigUser* user, std::vector<std::string> names);
    // The settings of the e-mail server, as SettingsOf names them.
    static inline const std::vector<std::string> kMailSettings = {
        "EnableEmail",  "EmailServer",      "EmailServerPort",    "EmailAccount", "EmailPassword",
        "EmailAddress", "EmailConnectMode", "EmailSecureConnect", "EmailLogin"};
    // change of the product configuration under the configuration lock,
    // saved there: when the save fails (failText reported) the product
    // configuration is put back as it was. 0 when change refused or the save
    // failed.
    int ChangeProductConfig(const std::function<int(SPP_Config*)>& change, const char* failText);
    // Saves the configuration as it is now; failText reported on failure.
    int Save(const char* failText);
    // Keeps the configuration file a restore is about to replace: a
    // numbered copy beside it ("<file>.bad", "<file>.bad.1", ...), none
    // written over, as a damaged file is kept. Called with the configuration
    // lock held, once the replacement passed its checks and before any task
    // stops, so that a data root that takes no copy stops nothing. 1 with the
    // copy's name in *aside (empty when no file was saved yet), or 0
    // (reported): the restore must then change nothing.
    int KeepReplacedConfig(std::string* aside);
    // Whether a save can put incoming (a whole configuration, as a restore
    // or SetUserConfig takes it; emptiesAbsentLists: a list it lacks is
    // emptied) in place of the configuration file now: the file is not
    // marked immutable or append-only, and its directory takes the new file
    // as the save will write it beside a copy of the current one (and, while
    // searches run, the room their stop's save takes), written, flushed and
    // removed again. Called with the configuration lock held, before
    // KeepReplacedConfig and before any task stops, so that a replacement
    // the save would refuse stops nothing. 1, or 0 (reported) with why in
    // *reason.
    int CanReplaceConfig(SCA_ConfigObj* incoming, int emptiesAbsentLists, std::string* reason);
    // Replaces the whole user configuration by a backup that passed
    // SCA_DupConfigUser::CheckBackup, tasks stopped first: the server's
    // secrets stay where the backup holds the placeholder for the same place
    // (each entry left without one is added to *withoutSecret), its run-time
    // figures stay the server's (KeepRunTimeFigures, and each command kept
    // by name keeps its last task), the file it replaces already kept aside
    // (KeepReplacedConfig), and the backup is taken and saved in one
    // hold of the lock, so that when it cannot be read or saved, or would
    // leave no way in (HasAWayIn), what was there is put back, in memory and
    // on disk, the command objects themselves with their run states, before
    // anyone sees the refused one.
    enum class Restored { Done, NotRead, NotSaved, LocksOut };
    Restored RestoreConfig(SCA_ConfigObj* backup, std::vector<std::string>* withoutSecret);
    // 1 while some login can change the login mode back
    // (SCA_UserConfigParts::LeavesAWayIn, with the accounts of this system
    // that a password may log on: SCA_CanLogOnByPassword).
    // A change that turns it to 0 is refused at every door that carries the
    // login mode or the user list (call under the configuration lock).
    static int HasAWayIn(SCA_DupConfigUser* user);
    // 1 when taking incoming would turn HasAWayIn from 1 to 0: the settings
    // and the user list as incoming names them, the stored ones where it
    // does not, read into a trial. Nothing changes (call under the
    // configuration lock).
    int WouldLockOut(SCA_ConfigObj* incoming);
    // The figures the server changes as it runs are its own, never a
    // client's or a file's: the task counters, for each command of incoming
    // that the server lists under the same name its last run, and for each
    // periodic job the server holds unchanged but for them its next start
    // and running mark (SCA_UserConfigParts::RuntimeFieldsOf) are set in
    // incoming to the server's; any other job's are left out, for the
    // schedule to give (call under the configuration lock).
    static void KeepRunTimeFigures(SCA_DupConfigUser* user, SCA_ConfigObj* incoming);
    // Gives each command of the list the last task of the command of the
    // same name in previous, so that a configuration that takes the place
    // of the command list leaves a command's row as its last run left it.
    static void KeepLastTasks(SCA_DupCommandList* list, SCA_DupCommandList* previous);
    // 1 while a task is running, paused or waiting to start.
    int HasActiveTasks();
    // Before a configuration takes the place of the whole one, once it has
    // passed every check: stops the active tasks, which needs the right to
    // run commands in rights. 1 when nothing is active or all stopped; else
    // 0, reported, with why in *reason.
    int StopTasksToReplace(SCA_ULONG rights, SCA_ULONG debugLevel, std::string* reason, const Waiter& wait = {});
    // The permission bits that replacing the whole user configuration by
    // incoming needs (SCA_UserConfigParts::RightsToChange), its secrets
    // kept as a restore keeps them. SCA_NONE when it cannot be compared.
    SCA_ULONG RightsToReplace(SCA_ConfigObj* incoming);

    // --- Secrets sent back by a client or a page (SCA_KeptSecrets).
    // 1 for a secret sent back as the placeholder or empty: the stored
    // secret stays.
    static int IsSecretKept(const char* value);
    // Puts into incoming, at the same places, the stored secrets (stored is
    // serialized in clear) wherever incoming holds the placeholder or an
    // empty secret, as long as the place the secret goes to is unchanged. A
    // secret left empty for a changed place is named in lost ("e-mail
    // password").
    static void KeepSecretsOf(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, std::vector<std::string>* lost = nullptr);
    // 1 when the tree (or a child, at any depth) holds a secret that
    // KeepSecretsOf would take from the stored tree.
    static int HasKeptSecrets(SCA_ConfigObj* incoming);

    // --- The e-mail server. Connects with those settings and says goodbye,
    // each wait bounded: 1 connected, 0 not.
    static int TrySmtpServer(const char* server, SCA_ULONG port, const char* account, const char* password, int login,
                             int secure, SCA_ULONG mode);
    // The same with the stored settings: 1, 0, or -1 when the e-mail
    // notifications are disabled (nothing tried).
    int TestSmtpSettings();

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
    // 1 when a new name of a command (a job) is refused, reported with the
    // reason; 0 when it may be taken. Both are refused blank or holding a
    // control character (SPP_CheckJobName); the file name rule a typed
    // command name meets is the typing doors' own.
    static int CommandNameRefused(const char* name);
    static int JobNameRefused(const char* name);
    // The command's finished task goes with it once the deletion is saved
    // (a deletion taken back keeps its last run); a command whose task is
    // running or paused, or that started a new task meanwhile, stays. The
    // periodic jobs that name the command are reported (and named in
    // *namingJobs when given): each is disabled when it next starts.
    int DeleteCommand(SCA_ULONG commandId, SCA_ULONG agentId, const Waiter& wait = {},
                      std::vector<std::string>* namingJobs = nullptr);
    // The names of the periodic jobs that name the command (call under the
    // configuration lock).
    std::vector<std::string> JobsNaming(SCA_ULONG commandId);
    // A start the task manager refused gives its reason in *refusal when
    // given (the words of its first error: "Directory does not exist -
    // PATH"), "" when it gave none.
    int StartCommand(SCA_ULONG commandId, SCA_ULONG startMode, SCA_ULONG debugLevel, SCA_ULONG agentId,
                     SCA_ULONG* taskId, const Waiter& wait = {}, std::string* refusal = nullptr);
    // Stops every active run. A run finishing its report save goes on with
    // the save but nothing after it runs: such runs are named in
    // *notStopped (joined by ". ", "" when every run stopped) when given.
    int StopAllTasks(SCA_ULONG debugLevel, const Waiter& wait = {}, std::string* notStopped = nullptr);
    // A report of the store; a command whose last report it was no longer
    // names it (saved).
    // Deletes a report; why it could not be, in *reason when given.
    int DeleteReport(SCA_ULONG reportsMode, SCA_ULONG reportId, std::string* reason = nullptr);
    // Clears the last report of every command that names one of the ids,
    // and saves when one did.
    int ForgetLastReports(const std::set<SCA_ULONG>& reportIds);
    int DeletePeriodicJob(SCA_ULONG jobId);
    int DeleteAllPeriodicJobs();

private:
    // The records a save would write of the configuration as incoming would
    // leave it (CanReplaceConfig): read through a copy of the server's, the
    // server's own untouched. 1 when read.
    int ReadReplacement(SCA_ConfigObj* incoming, int emptiesAbsentLists, SCA_DupConfigReading* reading);

    SCA_VirtualMutex* m_configLock;
    SCA_DupConfigUser* m_user;
    SCA_DupTaskManager* m_taskManager;
    SCA_DupReportManager* m_reports;
    SCA_ConfigSaver* m_saver;
};
