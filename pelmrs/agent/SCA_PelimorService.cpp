/*
 * Reads and changes the server's configuration, commands, periodic jobs and reports on behalf of
 * its callers. An ordinary change is made in memory under m_configLock, saved after the lock is
 * released, and undone if the save fails; Change is that path, and ChangePart adds an undo built
 * from snapshots of one part. Replacing the whole configuration has its own methods, which test
 * the disk, keep a copy, stop tasks and finally swap the contents with the lock held through the
 * save. Work on running tasks goes through Ask, which sends a request to the task manager and
 * waits for its answer.
 */
#include "SCA_PelimorService.h"

#include "SCA_BackupSecrets.h"
#include "SCA_CommandUndo.h"
#include "SCA_ConfigObj.h"
#include "SCA_ConfigSaver.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_KeptSecrets.h"
#include "SCA_LogonUser.h"
#include "SCA_NetShareList.h"
#include "SCA_Owner.h"
#include "SCA_PelimorOperation.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SmtpClient.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_Sync.h"
#include "SCA_UserConfigParts.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_RecordName.h"
#include "SPP_UserPermission.h"
#include "tagSCA_DUP_TASK_CMD.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// A check of an SMTP server never holds the connection longer than this.
constexpr SCA_ULONG kSmtpConnectMs = 10000;
constexpr SCA_ULONG kSmtpAnswerMs = 10000;

} // namespace

// Takes the values out of the command while the caller holds m_configLock, so that later steps can
// work without the lock and without a pointer to a command that may be deleted meanwhile.
void SCA_PelimorService::CopyCommand(SCA_DupCommand* c, SCA_PelimorCommandRef* out)
{
    out->id = c->GetId();
    out->name = c->GetName();
    out->lastTaskId = c->GetLastTaskId();
    out->lastReportId = c->GetLastReportId();
    out->dupFiles = c->GetDupFiles();
}

// The pointers are kept as given and used without a null test, so each must be valid for as long
// as the service is used.
SCA_PelimorService::SCA_PelimorService(SCA_VirtualMutex* configLock, SCA_DupConfigUser* user,
                                       SCA_DupTaskManager* taskManager, SCA_DupReportManager* reports,
                                       SCA_ConfigSaver* saver)
    : m_configLock(configLock), m_user(user), m_taskManager(taskManager), m_reports(reports), m_saver(saver)
{
}

// Gives 0 and leaves out untouched when no command has the id. The copy shows the command as it
// was under the lock; a caller that changes the command later must look it up again by its id, as
// DeleteCommand does.
int SCA_PelimorService::FindCommand(SCA_ULONG commandId, SCA_PelimorCommandRef* out)
{
    SCA_MutexLock lock(m_configLock);
    SCA_DupCommand* c = nullptr;
    if (!m_user->GetCommandList()->GetCommand(commandId, &c) || !c)
        return 0;
    CopyCommand(c, out);
    return 1;
}

int SCA_PelimorService::FindCommandByName(const char* name, SCA_PelimorCommandRef* out)
{
    SCA_MutexLock lock(m_configLock);
    SCA_DupCommand* c = nullptr;
    if (!name || !m_user->GetCommandList()->GetCommand(name, &c) || !c)
        return 0;
    CopyCommand(c, out);
    return 1;
}

// The state is read inside the visit, so no task pointer leaves the task manager. With SCA_NONE,
// or when the visit finds no task, status is not set and must not be used.
int SCA_PelimorService::GetTaskStatus(SCA_ULONG taskId, SCA_ULONG* status)
{
    if (taskId == SCA_NONE)
        return 0;
    return m_taskManager->VisitTask(taskId, [&](const SCA_DupTask* t) { *status = t->GetWorkState(); });
}

// Runs look under the configuration lock and passes its result on. What look finds by pointer is
// good only inside the call; anything needed later has to be copied out.
int SCA_PelimorService::Read(const std::function<int()>& look)
{
    SCA_MutexLock lock(m_configLock);
    return look();
}

// For callers that must not wait: with a timeout of 0 a lock held elsewhere gives 0 at once and
// look is not run.
int SCA_PelimorService::ReadIfFree(const std::function<void()>& look)
{
    if (m_configLock->Lock(0) != SCA_WAIT_OK)
        return 0;
    // look must return normally, since the unlock is a plain statement after it and not a guard's
    // work.
    look();
    m_configLock->Unlock();
    return 1;
}

// Gives 1 only when the change was made and saved. A change that returns 0 must have left the
// configuration as it was, because nothing is undone then. The save runs without the lock, so
// other requests may change the same data before undo gets the lock again; undo must therefore
// check that it takes back only this change, report what stays, and return true only if nothing of
// the change is left.
int SCA_PelimorService::Change(const std::function<int()>& change, const char* failText,
                               const std::function<bool()>& undo)
{
    {
        SCA_MutexLock lock(m_configLock);
        if (!change())
            return 0;
    }
    // Receives the number of the reading whose save failed. If that was 7 and the last reading
    // number is 8 once the undo has run, another save read the configuration with the refused
    // change still in it, and one more save has to write the undone state over it.
    SCA_UINT64 failedReading = 0;
    if (m_saver->Save(&failedReading))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", failText);
    // Without an undo the change stays in memory, unsaved, and the caller is still told of the
    // failure.
    if (!undo)
        return 0;
    bool readSince = false;
    bool takenBack = false;
    {
        SCA_MutexLock lock(m_configLock);
        takenBack = undo();
        readSince = m_user->GetLastReadingNumber() > failedReading;
    }
    // The refused door hears what became of its change; what of it stands
    // the undo has said.
    if (takenBack)
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", kTakenBack);
    // A save that read the configuration between the failed one and the
    // undo holds the change and may have written it.
    if (readSince && !m_saver->Save())
        SCA_REPORT(SCA_LEVEL_ERROR, "A save made meanwhile may have written the refused change to the configuration "
                                    "file, which then keeps it until the server saves again.");
    return 0;
}

// Makes the undo by comparison. The part is written to a tree before and after the change; when
// the save fails it is written a third time and put back only if it still equals the second tree.
// If a change turns A into B and the part is still B, A is read back; if another request has made
// it C meanwhile, it stays C and the report says so.
int SCA_PelimorService::ChangePart(const Part& part, const std::function<int()>& change, const char* failText)
{
    // Both trees are captured by reference. That holds because Change runs its callbacks before it
    // returns, while these locals still exist.
    SCA_ConfigObj before("Part");
    SCA_ConfigObj after("Part");
    bool written = false;
    return Change(
        [&] {
            // The change is made only once the part's earlier state has been written, so no change
            // starts that could not be put back.
            if (!part.write(&before) || !change())
                return 0;
            // A failure here does not refuse the change, which is already made; it only rules out
            // the undo, which tests written first.
            written = part.write(&after) != 0;
            return 1;
        },
        failText,
        [&] {
            SCA_ConfigObj now("Part");
            if (!written || !part.write(&now)) {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorService::ChangePart: %s cannot be compared with the refused change; they stay "
                           "as they are",
                           part.name);
                return false;
            }
            // The part's run-time fields are left out of the comparison, so a job that merely
            // started or got a new next start since does not block the put-back.
            if (!SCA_UserConfigParts::SameButRuntime(&now, &after, part.runtime)) {
                // An error of the refused change: its door is told with it.
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorService::ChangePart: %s were changed again before the refused change could be "
                           "taken back; they stay as that later change left them",
                           part.name);
                return false;
            }
            if (!part.read(&before)) {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorService::ChangePart: %s cannot be put back as they were; they keep the refused "
                           "change",
                           part.name);
                return false;
            }
            return true;
        });
}

// Secrets in clear: the trees stay in memory and put the part back as it was.
SCA_PelimorService::Part SCA_PelimorService::PartOf(SCA_PeriodicJobs* jobs)
{
    // Emptied first, so that the tree holds this part alone even if it was used before.
    return {[jobs](SCA_ConfigObj* o) {
                o->Clear();
                return jobs->Serialize(o, SPP_SECRET_CLEAR);
            },
            // Whether a job runs is the task manager's to say, as it is now.
            [jobs](SCA_ConfigObj* o) {
                // The running flags are noted by job id before the jobs are read from the tree and
                // set again afterwards. A job that is listed again only through the tree has no
                // noted flag and keeps what it was read with.
                std::map<SCA_ULONG, int> running;
                for (auto& item : *jobs)
                    running[item.id] = item.element->IsRunning();
                int read = jobs->Deserialize(o);
                for (auto& item : *jobs) {
                    if (auto found = running.find(item.id); found != running.end())
                        item.element->SetRunning(found->second);
                    // A job written without a next start had none.
                    SCA_Field* entry = nullptr;
                    // Looks up the tree's entry for this job. Without the reset below, a job whose
                    // entry has no NextStart could keep a start time that its earlier state did
                    // not have.
                    if (o->GetFieldById(item.id, &entry) && entry && entry->IsConfigObj() &&
                        !static_cast<SCA_ConfigObj*>(entry)->IsFieldExists("NextStart"))
                        item.element->SetNextStart(0);
                }
                return read;
            },
            SCA_UserConfigParts::RuntimeFieldsOf("PeriodicJobs"), "the periodic jobs"};
}

// Works as the periodic jobs' part does, but nothing has to be carried over the reading. The
// run-time fields named for NetShares are passed on, so that a difference in them alone does not
// count as a later change.
SCA_PelimorService::Part SCA_PelimorService::PartOf(SCA_NetShareList* shares)
{
    return {[shares](SCA_ConfigObj* o) {
                o->Clear();
                return shares->Serialize(o, SPP_SECRET_CLEAR);
            },
            [shares](SCA_ConfigObj* o) { return shares->Deserialize(o); },
            SCA_UserConfigParts::RuntimeFieldsOf("NetShares"), "the network shares"};
}

// The empty list of run-time fields makes every difference count: after a failed save the monitors
// are put back only if they are exactly as the refused change left them.
SCA_PelimorService::Part SCA_PelimorService::PartOf(SCA_SpaceMonList* monitors)
{
    return {[monitors](SCA_ConfigObj* o) {
                o->Clear();
                return monitors->Serialize(o, 0);
            },
            [monitors](SCA_ConfigObj* o) { return monitors->Deserialize(o, 0); },
            {},
            "the disk-space monitors"};
}

// The users are written with their secrets in clear, since the same tree has to restore them; a
// placeholder in it would put back no secret at all.
SCA_PelimorService::Part SCA_PelimorService::PartOf(SCA_SppUserList* users)
{
    return {[users](SCA_ConfigObj* o) {
                o->Clear();
                return users->Serialize(o, SPP_SECRET_CLEAR);
            },
            [users](SCA_ConfigObj* o) { return users->Deserialize(o); },
            {},
            "the server's users"};
}

// Covers the custom rules as one whole: a refused change to one rule puts back the full list,
// provided no other rule was changed in the meantime.
SCA_PelimorService::Part SCA_PelimorService::PartOf(SCA_SearchRuleSet* rules)
{
    return {[rules](SCA_ConfigObj* o) {
                o->Clear();
                return rules->Serialize(o);
            },
            [rules](SCA_ConfigObj* o) { return rules->Deserialize(o); },
            {},
            "the custom rules"};
}

// Describes just the named settings, so that a later change to some other setting neither blocks
// the undo nor is overwritten by it. The names are copied into the callback because the returned
// part outlives this call. A name that is not among the user's fields makes the write fail, and
// ChangePart then refuses the change before making it.
SCA_PelimorService::Part SCA_PelimorService::SettingsOf(SCA_DupConfigUser* user, std::vector<std::string> names)
{
    auto write = [user, names](SCA_ConfigObj* o) {
        o->Clear();
        SCA_ConfigObj fields("Settings");
        if (!spp_write_fields(user, &fields, SPP_SECRET_CLEAR))
            return 0;
        for (const std::string& name : names) {
            SCA_Field* f = nullptr;
            // These options are an object of their own and are copied from the user directly,
            // while the other names are cloned from the written fields.
            if (name == "AdvancedOptions") {
                SCA_ConfigObj* copy = o->AddConfigObj(name.c_str());
                if (!copy || !copy->SetContent(user->GetAdvancedOptions()))
                    return 0;
            } else if (!fields.GetFieldByName(name.c_str(), &f) || !f || !o->AddField(f->Clone())) {
                return 0;
            }
        }
        return 1;
    };
    auto read = [user](SCA_ConfigObj* o) {
        if (!spp_read_fields(user, o, "SCA_PelimorService::SettingsOf"))
            return 0;
        SCA_ConfigObj* options = nullptr;
        // The condition groups as (no such field, or content set) ? 1 : 0. A tree without
        // AdvancedOptions succeeds and leaves the options alone; a tree with them succeeds only if
        // they could be copied in.
        return !o->GetField("AdvancedOptions", &options) || user->GetAdvancedOptions()->SetContent(options) ? 1 : 0;
    };
    return {write, read, {}, "the settings"};
}

// Snapshot, change, save and put-back are one locked step, so the snapshot can be read back
// without the comparison ChangePart needs. If change returns 0 nothing is put back, so it must not
// have altered anything by then. Others who need the lock wait until the disk write has ended.
int SCA_PelimorService::ChangeProductConfig(const std::function<int(SPP_Config*)>& change, const char* failText)
{
    SPP_Config* config = m_user->GetProductConfig();
    SCA_MutexLock lock(m_configLock);
    // Held across the save: nothing changes the product configuration
    // between the change and its undo.
    SCA_ConfigObj before("ProductConfig");
    if (!config->Serialize(&before, SPP_SECRET_CLEAR) || !change(config))
        return 0;
    SCA_ULONG error = 0;
    if (config->SaveConfig(&error))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", failText);
    config->Deserialize(&before);
    before.Clear();
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", kTakenBack);
    return 0;
}

// For changes that have no undo: a failure is reported and returned, and memory keeps the change
// until a later save writes it.
int SCA_PelimorService::Save(const char* failText)
{
    if (m_saver->Save())
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", failText);
    return 0;
}

// Gives 1 with aside empty when there is nothing to keep, that is, without a file name or when no
// file is found under it. Only a file that is there but cannot be copied gives 0, and the caller
// must then not go on to replace it.
int SCA_PelimorService::KeepReplacedConfig(std::string* aside)
{
    aside->clear();
    const char* current = m_user->GetConfigFileName();
    if (!current[0] || access(current, F_OK) != 0)
        return 1;
    if (SCA_ConfigObj::KeepAside(current, 0, aside))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "Cannot keep a copy of the current configuration %s: %s; nothing is restored.", current,
               std::strerror(errno));
    return 0;
}

// Rehearses the replacement on a clone of the configuration and a clone of the tree, so that
// neither the running server nor incoming is changed. The result in reading is the text a save
// would write, which CanReplaceConfig writes to a trial file to learn its size.
int SCA_PelimorService::ReadReplacement(SCA_ConfigObj* incoming, int emptiesAbsentLists, SCA_DupConfigReading* reading)
{
    SPP_Config* config = m_user->GetProductConfig();
    std::unique_ptr<SCA_DupConfigUser> trial(m_user->Clone(config));
    std::unique_ptr<SCA_ConfigObj> tree(incoming->CloneObj());
    SCA_ConfigObj stored("UserConfig");
    if (!trial || !tree || !m_user->Serialize(&stored, SPP_SECRET_CLEAR))
        return 0;
    // Taken as the replacement takes it: the server's secrets where the
    // tree holds the placeholder, its run-time figures. A seal left (one
    // this key does not open, SCA_BackupSecrets::OpenSealed) counts as the
    // secret it keeps (it arrives empty): the size is not less than the
    // file's.
    SCA_BackupSecrets::Sealed sealed;
    sealed.TakeOut(tree.get());
    KeepSecretsOf(tree.get(), &stored);
    KeepRunTimeFigures(m_user, tree.get());
    // Must come before the reading. Without it, a list that the tree does not mention keeps the
    // server's entries in the trial and counts towards the size.
    if (emptiesAbsentLists)
        trial->ClearListsAbsentFrom(tree.get(), SCA_DUP_CFG_ALL);
    const int read = trial->Deserialize(config, tree.get(), SCA_DUP_CFG_ALL) && trial->ReadForSave(reading, 0);
    stored.Clear();
    tree->Clear();
    return read;
}

// Tests, before anything is stopped or changed, whether the file may be replaced, whether the new
// text can be written beside it, and whether the room for the other files is there too. Gives 1
// with an empty reason if all three hold or if no file name is set. A yes is no reservation: other
// programs can still use up the room before the real save, which has to handle its own failure.
int SCA_PelimorService::CanReplaceConfig(SCA_ConfigObj* incoming, int emptiesAbsentLists, std::string* reason)
{
    reason->clear();
    const char* current = m_user->GetConfigFileName();
    if (!current[0])
        return 1;
    // Returns 0 so that each check can end with it directly; the same sentence goes to the caller
    // and to the report.
    auto refuse = [&](const std::string& why) {
        *reason = std::string("the configuration file ") + current + " cannot be replaced: " + why;
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot replace the configuration: %s; nothing is restored.", reason->c_str());
        return 0;
    };
    // A save renames a new file over the old one, which a file marked
    // immutable or append-only refuses whoever asks.
    std::string bytes;
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging on a
    // pipe. A file that cannot be opened is no refusal by itself: bytes stays empty and the trial
    // files below decide.
    int fd = open(current, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        int flags = 0;
        // A file system that does not know these flags makes the ioctl fail, which counts as not
        // marked.
        const bool fixed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
        struct stat st;
        if (!fixed && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            bytes.resize(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            // Reads on after short and interrupted reads. If the file has shrunk since fstat, the
            // loop ends at its end and bytes is cut to what was really read.
            while (got < bytes.size()) {
                ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            bytes.resize(got);
        }
        close(fd);
        if (fixed)
            return refuse(flags & FS_IMMUTABLE_FL ? "it is marked immutable" : "it is marked append-only");
    }
    SCA_WipeGuard wipeBytes(bytes);
    // Trial files are written beside it first, then removed: a directory
    // that takes no new file (not writable, a read-only file system) or has
    // no room for what the replacement writes refuses it here, before
    // anything stops. Until the save has renamed the new file over the old
    // one, the directory holds at once the file as it is, a copy of it
    // (KeepReplacedConfig), and the new file, or, while the running
    // searches stop, the file saved with their stopped runs, of about the
    // current size. The trial files take the name a save's own temporary
    // file takes, so one a kill leaves behind goes at the next start.
    const std::string pattern = std::string(current) + ".tmpXXXXXX";
    std::string next = pattern;
    // mkstemp writes the chosen name into its argument, so it gets a copy and pattern stays usable
    // for the second trial file.
    int out = mkstemp(next.data());
    if (out < 0)
        return refuse(std::string("its directory takes no new file (") + std::strerror(errno) + ")");
    close(out);
    // The new file itself, as the save will write it.
    SCA_DupConfigReading reading;
    SCA_ULONG saveError = 0;
    if (!ReadReplacement(incoming, emptiesAbsentLists, &reading)) {
        unlink(next.c_str());
        return refuse("the new configuration cannot be read for its save");
    }
    // Cleared so that a zero after the failure means that the system named no error. The value is
    // taken before unlink, which may set errno itself.
    errno = 0;
    if (!reading.text->Save(next.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &saveError, 0600)) {
        const int why = errno;
        unlink(next.c_str());
        return refuse(std::string("its directory has no room for the new configuration (") +
                      (why ? std::strerror(why) : "it cannot be written") + ")");
    }
    reading.text.reset();
    struct stat st;
    // The size is measured on disk, and the file is left in place until the end so that the second
    // trial file has to find its room beside it.
    const std::size_t nextSize = stat(next.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // Beside the new file: the copy of the current one and, where searches
    // stop first, the room their save takes beyond the new file's.
    std::size_t room = bytes.size();
    // With a current file of 10 MB and a new one of 6 MB, room is 10 MB, and with active tasks 10
    // + 4 = 14 MB. If the new file has 12 MB, room stays at 10 MB either way, since a save of the
    // stopped runs fits where the new file is to go.
    if (HasActiveTasks() && bytes.size() > nextSize)
        room += bytes.size() - nextSize;
    std::string kept = pattern;
    out = mkstemp(kept.data());
    int error = out < 0 ? errno : 0;
    std::size_t done = 0;
    while (!error && done < room) {
        // Goes round in the current file's bytes until room is filled. With 10 bytes and a room of
        // 14, the first write takes 10; then at is 10 % 10 = 0 and chunk is min(4, 10) = 4.
        // Without any bytes room is 0 and the loop does not run; the 1 only keeps the division
        // defined.
        const std::size_t at = done % (bytes.empty() ? 1 : bytes.size());
        const std::size_t chunk = std::min(room - done, bytes.size() - at);
        ssize_t n = write(out, bytes.data() + at, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error is counted as a full disk; otherwise the
        // loop would never end.
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<std::size_t>(n);
    }
    // A file system may accept a write and assign its blocks later, so a lack of room can first
    // show up here.
    if (!error && out >= 0 && fsync(out) != 0)
        error = errno;
    if (out >= 0) {
        close(out);
        unlink(kept.c_str());
    }
    unlink(next.c_str());
    if (!error)
        return 1;
    return refuse("its directory has no room for the new configuration (" + std::to_string(nextSize) +
                  " bytes) beside a copy of the current one (" + std::to_string(bytes.size()) + " bytes) (" +
                  std::strerror(error) + ")");
}

// Snapshots the server, reads the backup over it, checks that somebody can still log on, and
// saves, all under one lock so that no request sees or changes a half-restored state. A backup
// that cannot be read, cannot be saved or locks everybody out ends in the put-back at the bottom,
// and the result tells which it was. The backup tree is altered on the way and emptied once it has
// been read, so the caller cannot use it a second time.
SCA_PelimorService::Restored SCA_PelimorService::RestoreConfig(SCA_ConfigObj* backup,
                                                               std::vector<std::string>* withoutSecret)
{
    SPP_Config* config = m_user->GetProductConfig();
    SCA_MutexLock lock(m_configLock);
    // What the put-back needs, and the server's secrets in clear. The
    // commands are the bulk of a configuration and a backup carries their
    // secrets sealed, not as the placeholder: unless the backup's commands
    // hold a kept secret, the server's commands are only held aside in
    // memory, not written into the tree.
    SCA_ConfigObj* incomingCommands = nullptr;
    backup->GetField("CommandList", &incomingCommands);
    SCA_ULONG parts = HasKeptSecrets(incomingCommands) ? SCA_DUP_CFG_ALL : SCA_DUP_CFG_ALL & ~SCA_DUP_CFG_COMMANDS;
    SCA_ConfigObj stored("UserConfig");
    if (!m_user->Serialize(&stored, SPP_SECRET_CLEAR, parts))
        return Restored::NotRead;
    // The backup holds secrets as the placeholder: the server's own stay,
    // except where the backup names another server for them.
    KeepSecretsOf(backup, &stored, withoutSecret);
    // Noted before anything changes. Only a backup that takes away an existing way in is refused;
    // a server that had none may be restored to another state without one.
    const int wayIn = HasAWayIn(m_user);
    // Has to run before the swap below, because it finds the commands' run states in the live
    // list, which is exchanged there.
    KeepRunTimeFigures(m_user, backup);
    // The server's commands are held aside whole, so that a refused backup
    // gives them back with their run states (their last tasks).
    SCA_DupCommandList previous(m_user);
    previous.SwapCommands(m_user->GetCommandList());
    // Lists that the backup lacks are emptied, so the result is the backup's content and not a
    // mixture with the server's.
    m_user->ClearListsAbsentFrom(backup, SCA_DUP_CFG_ALL);
    int applied = m_user->Deserialize(config, backup, SCA_DUP_CFG_ALL);
    backup->Clear();
    const int locksOut = applied && wayIn && !HasAWayIn(m_user);
    if (locksOut)
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorService::RestoreConfig: the backup is refused: %s; nothing is restored.",
                   SCA_UserConfigParts::LockedOutReason());
    if (applied && !locksOut) {
        // Done before the save and while previous still holds the old commands, since their last
        // task ids come from there.
        KeepLastTasks(m_user->GetCommandList(), &previous);
        // The lock is held here, so the saver's variant for that case is called; the other paths
        // call Save after they have released the lock.
        if (m_saver->SaveHeld()) {
            stored.Clear();
            return Restored::Done;
        }
    }
    // Back to what was there, in memory and on disk.
    m_user->ClearListsAbsentFrom(&stored, parts);
    // The commands are left out even when the snapshot contains them: the next line swaps the very
    // objects back, with run states that a reading from the tree would not bring along.
    m_user->Deserialize(config, &stored, parts & ~SCA_DUP_CFG_COMMANDS);
    m_user->GetCommandList()->SwapCommands(&previous);
    stored.Clear();
    m_saver->SaveHeld();
    if (locksOut)
        return Restored::LocksOut;
    // A backup that was read and locks nobody out gets here only through a failed save, so applied
    // alone tells the two remaining cases apart.
    return applied ? Restored::NotSaved : Restored::NotRead;
}

// The rule for what counts as a way in is LeavesAWayIn's; this supplies its test of whether a
// named account can log on by password. The answer can change with the system's accounts while the
// configuration stays the same.
int SCA_PelimorService::HasAWayIn(SCA_DupConfigUser* user)
{
    return SCA_UserConfigParts::LeavesAWayIn(user, [](const char* name) { return SCA_CanLogOnByPassword(name) != 0; });
}

// Gives 1 when the incoming tree would take away the last way in, and 0 at once when there is none
// to lose. A failure to build the trial also gives 1, so that a doubtful case is treated as a
// lockout. Neither the live configuration nor incoming is changed.
int SCA_PelimorService::WouldLockOut(SCA_ConfigObj* incoming)
{
    if (!HasAWayIn(m_user))
        return 0;
    // The settings and the user list as incoming would leave them, on a
    // trial: the other lists play no part in a way in.
    SCA_ConfigObj tree("UserConfig");
    if (!spp_write_fields(m_user, &tree, SPP_SECRET_PLACEHOLDER))
        return 1;
    // Lays the incoming plain settings over the server's; a setting that incoming does not name
    // keeps its present value. Objects, and fields that are not settings, are skipped.
    for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj() || !tree.IsFieldExists(f->GetName()))
            continue;
        // Repeated until no field of that name is left, so that an old value cannot stand beside
        // the new one.
        while (tree.DeleteField(f->GetName())) {}
        if (!tree.AddField(f->Clone()))
            return 1;
    }
    SCA_ConfigObj* users = tree.AddConfigObj("UserList");
    SCA_ConfigObj* namedUsers = nullptr;
    // A list named by incoming replaces the users completely, as it would in the restore; without
    // one the server's present users are judged.
    if (!users || !(incoming->GetField("UserList", &namedUsers)
                        ? users->SetContent(namedUsers)
                        : m_user->GetUserList()->Serialize(users, SPP_SECRET_PLACEHOLDER)))
        return 1;
    SCA_DupConfigUser trial(m_user->GetProductConfig(), nullptr);
    // The qualified name calls the base class's reading, not the one the restore uses with the
    // configuration and a set of parts; the tree holds just the settings and the users.
    if (!trial.SPP_ConfigUser::Deserialize(&tree))
        return 1;
    return HasAWayIn(&trial) ? 0 : 1;
}

// Puts the server's own figures into incoming in place of those the file carries: the totals, the
// run-time fields of periodic jobs and the run state of commands. It alters incoming and has to
// run before the tree is read, as ReadReplacement and RestoreConfig do. If the totals cannot be
// written out, incoming keeps its own.
void SCA_PelimorService::KeepRunTimeFigures(SCA_DupConfigUser* user, SCA_ConfigObj* incoming)
{
    SCA_ConfigObj counters("Counters");
    if (SettingsOf(user, {"TotalTasks", "TotalFiles", "TotalSpace"}).write(&counters)) {
        for (SCA_Field* f = counters.GetHead(); f; f = f->GetNext()) {
            // A total is replaced only where incoming has one; a missing one is not added.
            if (!incoming->IsFieldExists(f->GetName()))
                continue;
            while (incoming->DeleteField(f->GetName())) {}
            incoming->AddField(f->Clone());
        }
    }
    // A job's next start and whether it runs: the server's for a job it
    // holds unchanged but for them; else none, so that the schedule gives
    // the next start again (a stale one from a file would start the job at
    // once, a hand-edited one move it without the right to edit jobs).
    SCA_ConfigObj* jobs = nullptr;
    SCA_ConfigObj held("PeriodicJobs");
    if (incoming->GetField("PeriodicJobs", &jobs) && jobs) {
        // If the server's jobs cannot be written, no entry finds a counterpart, and every incoming
        // job loses its run-time fields just as an unknown job does.
        const bool read = user->GetPeriodicJobs()->Serialize(&held, SPP_SECRET_PLACEHOLDER) != 0;
        const std::vector<std::string>& runtime = SCA_UserConfigParts::RuntimeFieldsOf("PeriodicJobs");
        for (SCA_Field* f = jobs->GetHead(); f; f = f->GetNext()) {
            if (!f->IsConfigObj())
                continue;
            auto* entry = static_cast<SCA_ConfigObj*>(f);
            SCA_Field* kept = read ? SCA_UserConfigParts::EntryOf(&held, f->GetName()) : nullptr;
            auto* server = kept && kept->IsConfigObj() ? static_cast<SCA_ConfigObj*>(kept) : nullptr;
            // A job whose schedule or commands differ is treated as a new one: the server's next
            // start was worked out for other settings and must not be carried over.
            if (server && !SCA_UserConfigParts::SameButRuntime(server, entry, runtime))
                server = nullptr;
            for (const std::string& field : runtime) {
                // Deleted whether or not the server has a value, so a figure from the file never
                // survives for a job; the server's value is then added where there is one.
                while (entry->DeleteField(field.c_str())) {}
                SCA_Field* value = nullptr;
                if (server && server->GetFieldByName(field.c_str(), &value) && value && !value->IsConfigObj())
                    entry->AddField(value->Clone());
            }
        }
    }
    SCA_ConfigObj* commands = nullptr;
    if (!incoming->GetField("CommandList", &commands) || !commands)
        return;
    const std::vector<std::string>& runState = SCA_UserConfigParts::RuntimeFieldsOf("CommandList");
    for (SCA_Field* f = commands->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* entry = static_cast<SCA_ConfigObj*>(f);
        // Commands are matched by their name. One that the server does not list is skipped before
        // the deletion, so unlike an unknown job it keeps the run state it came with.
        const char* name = entry->GetFieldText("Name");
        SCA_DupCommand* listed = nullptr;
        SCA_ConfigObj now("Command");
        if (!name || !user->GetCommandList()->GetCommand(name, &listed) || !listed || !listed->Serialize(&now))
            continue;
        for (const std::string& field : runState) {
            while (entry->DeleteField(field.c_str())) {}
            SCA_Field* value = nullptr;
            if (now.GetFieldByName(field.c_str(), &value) && value && !value->IsConfigObj())
                entry->AddField(value->Clone());
        }
    }
}

// Gives each command in list the last task of the command with the same name in previous; ids play
// no part. A name that previous does not hold keeps the last task it has. Without this link
// GetTaskStatus could not find the last run of a restored command.
void SCA_PelimorService::KeepLastTasks(SCA_DupCommandList* list, SCA_DupCommandList* previous)
{
    for (auto& item : *list) {
        SCA_DupCommand* before = nullptr;
        if (item.element && previous->GetCommand(item.element->GetName(), &before) && before)
            item.element->SetLastTaskId(before->GetLastTaskId());
    }
}

// The answer holds only for the moment of the visit, since a task may start or end right after it.
int SCA_PelimorService::HasActiveTasks()
{
    int active = 0;
    m_taskManager->VisitTasks([&](const SCA_DupTask* task) {
        if (task->IsActive())
            active = 1;
    });
    return active;
}

// Without active tasks this succeeds whatever the rights are: the right to run is needed only
// where something must be stopped. On success reason is left as it was.
int SCA_PelimorService::StopTasksToReplace(SCA_ULONG rights, SCA_ULONG debugLevel, std::string* reason,
                                           const Waiter& wait)
{
    if (!HasActiveTasks())
        return 1;
    if (!(rights & SCA_PERM_RUN)) {
        *reason = std::string("its active commands cannot be stopped: Permission to '") +
                  SPP_GetUserPermissionName(SCA_PERM_RUN) + "' has been denied";
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot replace the configuration: %s; nothing is changed.", reason->c_str());
        return 0;
    }
    if (!StopAllTasks(debugLevel, wait)) {
        *reason = "its active commands cannot be stopped";
        return 0;
    }
    return 1;
}

// Works out which rights a user needs for what incoming would change. When the current
// configuration cannot be written out there is nothing to compare with, and the answer is
// SCA_NONE.
SCA_ULONG SCA_PelimorService::RightsToReplace(SCA_ConfigObj* incoming)
{
    SCA_MutexLock lock(m_configLock);
    SCA_ConfigObj current("UserConfig");
    if (!m_user->Serialize(&current, SPP_SECRET_CLEAR))
        return SCA_NONE;
    // Placeholders have to be filled in first: left standing, they would differ from the stored
    // secrets and look like changes. This alters incoming, which holds those secrets afterwards.
    KeepSecretsOf(incoming, &current);
    SCA_ULONG need = SCA_UserConfigParts::RightsToChange(incoming, &current, SCA_DUP_CFG_ALL);
    current.Clear();
    return need;
}

int SCA_PelimorService::IsSecretKept(const char* value)
{
    return SCA_KeptSecrets::IsKept(value);
}

// Replaces the placeholders in incoming with the secrets from stored. The secrets that could not
// be kept are labelled and appended to lost, which is not emptied first; a caller with no interest
// in them passes null.
void SCA_PelimorService::KeepSecretsOf(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, std::vector<std::string>* lost)
{
    std::vector<SCA_KeptSecrets::Lost> dropped;
    SCA_KeptSecrets::Resolve(incoming, stored, &dropped);
    if (lost)
        for (const SCA_KeptSecrets::Lost& l : dropped)
            lost->push_back(l.Label());
}

int SCA_PelimorService::HasKeptSecrets(SCA_ConfigObj* incoming)
{
    return SCA_KeptSecrets::HasKept(incoming);
}

// Tries the connection, with the logon if asked for, and sends no mail. It takes no lock and may
// wait for both timeouts, so it should not be called with the configuration lock held.
int SCA_PelimorService::TrySmtpServer(const char* server, SCA_ULONG port, const char* account, const char* password,
                                      int login, int secure, SCA_ULONG mode)
{
    SCA_SmtpClient client;
    client.SetTimeouts(kSmtpConnectMs, kSmtpAnswerMs);
    int ok = client.Connect(server, port, account, password, login, secure, mode);
    client.Disconnect();
    return ok ? 1 : 0;
}

// Gives -1 when e-mail is switched off, otherwise 1 or 0 for the trial. The settings are copied
// under the lock and tried after its release, since a slow server would otherwise block every
// other user of the configuration for many seconds.
int SCA_PelimorService::TestSmtpSettings()
{
    std::string server, account, password;
    // Declared after password and therefore destroyed before it, so at either return the guard
    // still finds the string it refers to.
    SCA_WipeGuard wipePassword(password);
    SCA_ULONG port = 0, mode = 0;
    int login = 0, secure = 0, enabled = 0;
    {
        SCA_MutexLock lock(m_configLock);
        enabled = m_user->GetEnableEmail();
        server = m_user->GetEmailServer();
        account = m_user->GetEmailAccount();
        password = m_user->GetEmailPassword();
        port = m_user->GetEmailServerPort();
        mode = m_user->GetEmailConnectMode();
        login = m_user->GetEmailLogin();
        secure = m_user->GetEmailSecureConnect();
    }
    if (!enabled)
        return -1;
    return TrySmtpServer(server.c_str(), port, account.c_str(), password.c_str(), login, secure, mode);
}

// Sends one request through the agent's task data and waits for the answer. It gives 0 when there
// is no task data, when the request is not accepted, when no answer comes in time, and when the
// answer is a failure. A timeout does not call the request back, so the work may still be done
// later.
int SCA_PelimorService::Ask(SCA_ULONG agentId, SCA_ULONG code, SCA_ULONG argument, SCA_ULONG timeoutMs,
                            const std::function<void(SCA_DupTaskData*)>& prepare, SCA_DupTaskDataRef* out,
                            const Waiter& wait)
{
    SCA_DupTaskDataRef data;
    if (!m_taskManager->GetAgentTaskData(agentId, &data) || !data)
        return 0;
    // Must run before the sending, after which the task manager may already be reading the data.
    if (prepare)
        prepare(data.get());
    // Handed over before the sending, so that the caller can read a reason from the data even when
    // this method fails.
    if (out)
        *out = data;
    if (!m_taskManager->SendCommand(code, argument, data))
        return 0;
    // Without a waiter the task data does the waiting. With one, the caller's own wait is used,
    // and then both the event in time and a result of 1 are needed.
    if (!wait)
        return data->WaitForAnswer(timeoutMs);
    return wait(data->GetEvent(), timeoutMs) == SCA_WAIT_OK && data->GetResult() == 1;
}

namespace {

// A new name is refused where it would spoil every line it is written in:
// blank, or holding a control character; reported with the reason.
int NewNameRefused(const char* what, const char* name)
{
    const SPP_NAME_FAULT fault = SPP_CheckJobName(name);
    // Here this value is the one for a name that may be used, not for a duplicate; AddCommand
    // looks for duplicates itself.
    if (fault == SPP_NAME_TAKEN)
        return 0;
    SCA_REPORT(SCA_LEVEL_ERROR, "Invalid %s name - %s: %s", what, SCA_ShownName(name ? name : "").c_str(),
               SPP_NameFaultText(fault));
    return 1;
}

} // namespace

int SCA_PelimorService::CommandNameRefused(const char* name)
{
    // The control port takes the names the programs make themselves: an
    // ad-hoc search is named after its share ("Search Share //nas/photos
    // (...)"), a batch search after its host and share. The doors where a
    // user types a name (the dialogs, the web, pelimor) hold it to the file
    // name rule.
    return NewNameRefused("command", name);
}

int SCA_PelimorService::JobNameRefused(const char* name)
{
    return NewNameRefused("periodic job", name);
}

// The test for a duplicate and the addition are in one locked change, so two requests cannot both
// add the same name. newId is set only after the save has succeeded.
int SCA_PelimorService::AddCommand(const char* name, SCA_ULONG* newId)
{
    if (CommandNameRefused(name))
        return 0;
    SCA_ULONG id = SCA_NONE;
    SCA_ConfigObj added("Command");
    int ok = Change(
        [&] {
            SCA_DupCommandList* list = m_user->GetCommandList();
            if (list->IsCommandExists(name)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate command name - %s", SCA_ShownName(name).c_str());
                return 0;
            }
            SCA_DupCommand command(m_user);
            command.SetName(name);
            SCA_DupCommand* listed = nullptr;
            // The local command ends with this callback, so the listed one is fetched by its new
            // id, and its state is noted for the undo to compare with.
            if (!list->AddCommand(&command, &id) || !list->GetCommand(id, &listed))
                return 0;
            NoteNewCommand(listed, &added);
            return 1;
        },
        "Error saving user configuration file.", [&] { return TakeBackNewCommand(id, &added); });
    if (!ok)
        return 0;
    SCA_REPORT(SCA_LEVEL_INFO, "%s - add command", SCA_ShownName(name).c_str());
    *newId = id;
    return 1;
}

// The change notes the old name for the undo. Giving a command the name it already has passes
// without the name test, so an old name that breaks today's rule can still be sent back unchanged.
int SCA_PelimorService::RenameCommand(SCA_ULONG commandId, const char* newName)
{
    std::string oldName;
    int ok = Change(
        [&] {
            SCA_DupCommand* c = nullptr;
            if (m_user->GetCommandList()->GetCommand(commandId, &c) && c)
                oldName = c->GetName();
            // The name it has is no change, whatever it holds; a new one
            // meets the rule of every door.
            if (c && (!newName || oldName != newName) && CommandNameRefused(newName))
                return 0;
            // An unknown id ends here too: c is null then, so the name test above was skipped.
            if (m_user->GetCommandList()->RenameCommand(commandId, newName))
                return 1;
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
            return 0;
        },
        "Cannot save user configuration file.",
        [&] {
            SCA_DupCommand* c = nullptr;
            // A command deleted since leaves nothing of the rename to take back, which counts as
            // taken back.
            if (!m_user->GetCommandList()->GetCommand(commandId, &c) || !c)
                return true;
            // Renamed back only while it still has the refused name. After a refused rename from A
            // to B, a command that another request has since called C stays C.
            if (std::strcmp(c->GetName(), newName) == 0 &&
                m_user->GetCommandList()->RenameCommand(commandId, oldName.c_str()))
                return true;
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorService::RenameCommand: command %s was renamed again, or its old name %s taken, "
                       "before the refused rename could be taken back; it keeps the name %s",
                       SCA_ShownName(newName).c_str(), SCA_ShownName(oldName).c_str(),
                       SCA_ShownName(c->GetName()).c_str());
            return false;
        });
    if (!ok)
        return 0;
    SCA_REPORT(SCA_LEVEL_INFO, "Rename command " SCA_FMT_UL " to - %s", commandId, SCA_ShownName(newName).c_str());
    return 1;
}

// Refuses an active command, then removes the command from the list and saves, and last asks the
// task manager to delete its finished task. That last step can only warn, because the deletion is
// already on disk by then. namingJobs is filled only on success.
int SCA_PelimorService::DeleteCommand(SCA_ULONG commandId, SCA_ULONG agentId, const Waiter& wait,
                                      std::vector<std::string>* namingJobs)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(commandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
        return 0;
    }
    SCA_ULONG status = 0;
    const bool hasTask = GetTaskStatus(cmd.lastTaskId, &status) != 0;
    // Only a running or paused task blocks the deletion. A command without a task, or whose last
    // task has ended, goes on.
    if (hasTask && (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot delete active command - %s", SCA_ShownName(cmd.name).c_str());
        return 0;
    }
    // Found again by its id: it may have changed or gone meanwhile, and a
    // command that started a new task meanwhile is not deleted. Its finished
    // task goes only once the deletion is saved, so that a deletion taken
    // back puts the command back whole, its last run linked.
    std::unique_ptr<SCA_DupCommand> removed;
    SCA_ULONG place = SCA_NONE;
    std::vector<std::string> jobs;
    int deleted = Change(
        [&] {
            SCA_DupCommand* c = nullptr;
            if (!m_user->GetCommandList()->GetCommand(commandId, &c) || !c) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
                return 0;
            }
            // A run started since the first look shows as a new id, for example 13 where 12 was
            // copied.
            if (c->GetLastTaskId() != cmd.lastTaskId) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Cannot delete active command - %s", SCA_ShownName(cmd.name).c_str());
                return 0;
            }
            SCA_REPORT(SCA_LEVEL_INFO, "%s - delete command", SCA_ShownName(cmd.name).c_str());
            // Noted before the removal, so that the undo can list the command again at the same
            // position and under the same id, which periodic jobs refer to.
            place = m_user->GetCommandList()->PlaceOf(commandId);
            removed.reset(c->Clone());
            if (removed)
                removed->SetLastTaskId(c->GetLastTaskId());
            // Collected under the same lock as the deletion, so the names fit the jobs as they
            // were at that moment.
            jobs = JobsNaming(commandId);
            if (!m_user->GetCommandList()->DeleteCommand(commandId)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
                return 0;
            }
            return 1;
        },
        "Cannot save product configuration file.",
        [&] {
            if (removed && m_user->GetCommandList()->PutBack(removed.get(), commandId, place)) {
                // Once PutBack has succeeded the list owns the command, so the pointer is let go;
                // after a failure removed still owns the copy and frees it.
                removed.release();
                return true;
            }
            // An error of the refused deletion: its door is told that the
            // command stays deleted.
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorService::DeleteCommand: command %s cannot be listed again: its id or name is "
                       "another command's since; it stays deleted",
                       SCA_ShownName(cmd.name).c_str());
            return false;
        });
    if (!deleted)
        return 0;
    if (namingJobs)
        *namingJobs = jobs;
    if (!jobs.empty()) {
        std::string names;
        for (const std::string& j : jobs)
            names += (names.empty() ? "" : ", ") + SCA_ShownName(j);
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_PelimorService::DeleteCommand: the deleted command %s is named by the periodic jobs %s: "
                   "each is disabled when it next starts, until the command is taken out of it",
                   SCA_ShownName(cmd.name).c_str(), names.c_str());
    }
    if (hasTask && !Ask(agentId, SCA_DUP_CMD_DELETE_TASK, cmd.lastTaskId, SCA_DUP_TASK_WAIT_SHORT, {}, nullptr, wait))
        SCA_REPORT(SCA_LEVEL_WARNING, "Cannot Delete Task - %ld", static_cast<long>(cmd.lastTaskId));
    return 1;
}

// The caller holds m_configLock, since this walks the live job list. It gives an empty list when
// no job contains the command.
std::vector<std::string> SCA_PelimorService::JobsNaming(SCA_ULONG commandId)
{
    std::vector<std::string> names;
    for (auto& item : *m_user->GetPeriodicJobs())
        if (item.element && item.element->IsCommandScheduled(commandId))
            names.push_back(item.element->GetJobName());
    return names;
}

// Writes down how the command looked right after it was added; TakeBackNewCommand compares with
// this. Call it under the same lock as the addition, or another request's edit would be noted as
// part of it.
void SCA_PelimorService::NoteNewCommand(SCA_DupCommand* command, SCA_ConfigObj* state)
{
    state->Clear();
    if (command)
        command->Serialize(state);
}

// Meant for the undo of Change, which holds the lock. It gives true when nothing of the addition
// is left, and that includes an id that was never assigned and a command that somebody has deleted
// since.
bool SCA_PelimorService::TakeBackNewCommand(SCA_ULONG id, SCA_ConfigObj* state)
{
    SCA_DupCommand* c = nullptr;
    if (id == SCA_NONE || !m_user->GetCommandList()->GetCommand(id, &c) || !c)
        return true;
    // A command that another change edited, or that ran, since it was added
    // is that change's too: it stays, and the refused add's door is told why.
    if (c->GetLastTaskId() != SCA_NONE || !SCA_CommandUndo::IsAsLeft(c, state)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorService::TakeBackNewCommand: command %s was changed or run by another change before "
                   "its refused addition could be taken back; it stays",
                   SCA_ShownName(c->GetName()).c_str());
        return false;
    }
    m_user->GetCommandList()->DeleteCommand(id);
    return true;
}

// taskId is set only on success. refusal, if given, is emptied first and stays empty when the
// failure came without a reason from the task manager. A start that timed out is reported as
// failed, although the task manager may still carry it out.
int SCA_PelimorService::StartCommand(SCA_ULONG commandId, SCA_ULONG startMode, SCA_ULONG debugLevel, SCA_ULONG agentId,
                                     SCA_ULONG* taskId, const Waiter& wait, std::string* refusal)
{
    if (refusal)
        refusal->clear();
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(commandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
        return 0;
    }
    SCA_DupTaskDataRef data;
    // Ask calls this before it sends the request, so the start mode and debug level are in place
    // when the task manager reads them.
    auto prepare = [&](SCA_DupTaskData* d) {
        d->SetStartMode(startMode);
        d->SetDebugLevel(debugLevel);
    };
    if (!Ask(agentId, SCA_DUP_CMD_START_SCAN, commandId, SCA_DUP_TASK_WAIT_LONG, prepare, &data, wait)) {
        // The task manager's reason, where it gave one, goes with the words.
        std::string reason = data && data->GetResult() == 0 ? data->GetRefusal() : std::string();
        if (refusal)
            *refusal = reason;
        SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                   SCA_WithReason("Cannot start command - " + SCA_ShownName(cmd.name), reason).c_str());
        return 0;
    }
    *taskId = data->GetTaskId();
    SCA_REPORT(SCA_LEVEL_INFO, "%s - Start Command (TaskId=" SCA_FMT_UL ")", SCA_ShownName(cmd.name).c_str(), *taskId);
    return 1;
}

// Uses the task data under agent id 0 instead of a connection's own. A success means that the
// request was answered; tasks that did not stop are named in notStopped, so a caller who needs all
// of them stopped has to look there.
int SCA_PelimorService::StopAllTasks(SCA_ULONG debugLevel, const Waiter& wait, std::string* notStopped)
{
    SCA_DupTaskDataRef data;
    if (!Ask(
            0, SCA_DUP_CMD_STOP_ALL, SCA_NONE, SCA_DUP_TASK_WAIT_SHORT,
            [&](SCA_DupTaskData* d) { d->SetDebugLevel(debugLevel); }, &data, wait)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopAllTasks: Cannot Stop Running Tasks");
        return 0;
    }
    if (notStopped)
        *notStopped = data->GetNotStopped();
    return 1;
}

// The job is looked up inside the locked change, so the job that was found is the one deleted. The
// undo puts back the whole job list, not just this job.
int SCA_PelimorService::DeletePeriodicJob(SCA_ULONG jobId)
{
    return ChangePart(
        PartOf(m_user->GetPeriodicJobs()),
        [&] {
            SCA_PeriodicJobs* jobs = m_user->GetPeriodicJobs();
            auto* item = jobs->GetListItem(jobId);
            if (!item || !item->element) {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorAgent::DeletePeriodicJob: invalid periodic job ID - " SCA_FMT_UL, jobId);
                return 0;
            }
            jobs->DeleteJob(jobId);
            return 1;
        },
        "Error saving user configuration file.");
}

// An empty list is no error and is saved again. If the save fails, every job comes back from the
// snapshot.
int SCA_PelimorService::DeleteAllPeriodicJobs()
{
    return ChangePart(
        PartOf(m_user->GetPeriodicJobs()),
        [&] {
            m_user->GetPeriodicJobs()->ClearAll();
            return 1;
        },
        "Error saving user configuration file.");
}

// The report is deleted first and the commands' links to it after that, so a failed deletion
// leaves the links alone. Once the report is gone the answer is 1 even if saving the links fails,
// which ForgetLastReports reports itself.
int SCA_PelimorService::DeleteReport(SCA_ULONG reportsMode, SCA_ULONG reportId, std::string* reason)
{
    if (!m_reports->IsReportExists(reportsMode, reportId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeleteReport: invalid report ID - " SCA_FMT_UL, reportId);
        if (reason)
            *reason = "no such report";
        return 0;
    }
    if (!m_reports->DeleteReport(reportsMode, reportId, 1, reason))
        return 0;
    // Only for mode 0 are the links cleared, since a report in another mode may have the same
    // number as a command's last report.
    if (reportsMode == 0)
        ForgetLastReports({reportId});
    return 1;
}

// Clears the last report of each command that points to one of the given ids. If none does,
// nothing is saved and the answer is 1. With the ids 4 and 9, a command linked to 9 is reset and
// one linked to 5 is left alone. After a failed save the links stay cleared in memory.
int SCA_PelimorService::ForgetLastReports(const std::set<SCA_ULONG>& reportIds)
{
    int changed = 0;
    {
        SCA_MutexLock lock(m_configLock);
        SCA_DupCommandList* list = m_user->GetCommandList();
        for (SCA_ListItem<SCA_DupCommand*>& item : *list) {
            SCA_DupCommand* c = item.element;
            if (c && c->GetLastReportId() != SCA_NONE && reportIds.count(c->GetLastReportId())) {
                c->SetLastReportId(SCA_NONE);
                // Each altered command is passed to the saver under the lock; the save itself
                // comes once, after the lock is released.
                m_saver->Changed(c);
                changed = 1;
            }
        }
    }
    return changed ? Save("Error saving user configuration file.") : 1;
}
