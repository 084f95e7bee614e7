/*
 * Finds who owns each duplicate file of a report and books the file and its size under that owner
 * in the report's user list. Run counts the files and picks the way: RunDirect looks up and enters
 * file by file, while RunPool cuts the set list into runs, lets ProcessTask fill m_uids on pool
 * threads and enters the result through MergeOwners once the pool has stopped. A file's position
 * in report order is the only link between the two halves, so the sets and their file lists must
 * not change during a run.
 */
#include "SCA_DupUserLoader.h"

#include "SCA_DupReport.h"
#include "SCA_Owner.h"
#include "SCA_Report.h"

#include <unordered_map>

namespace {

// The percentage of done out of total, within 0 to 100.
SCA_ULONG Percent(SCA_ULONG done, SCA_ULONG total)
{
    if (total == 0)
        return 100;
    // The product is taken in 64 bits, since done * 100 passes 32 bits from 42,949,673 files on.
    // The division rounds down: 3 of 7 gives 42.
    SCA_UINT64 p = static_cast<SCA_UINT64>(done) * 100 / total;
    return static_cast<SCA_ULONG>(p > 100 ? 100 : p);
}

} // namespace

SCA_DupUserLoader::SCA_DupUserLoader(const char* owner, SCA_ProgressObj* progress, SCA_VirtualEvent* stopEvent)
    : m_owner(owner), m_progress(progress), m_stopEvent(stopEvent)
{
}

SCA_ULONG SCA_DupUserLoader::GetPoolWorkers(SCA_ULONG files)
{
    if (files <= 499)
        return 0;
    if (files < 2000)
        return 2;
    if (files < 4000)
        return 4;
    if (files < 6000)
        return 6;
    return 8;
}

int SCA_DupUserLoader::IsStopped(SCA_ULONG waitMs)
{
    // Without a stop event the work can't be stopped. A wait of 0 just tests the event; a longer
    // one also paces the caller's loop.
    return m_stopEvent && m_stopEvent->Wait(waitMs) == SCA_WAIT_OK ? 1 : 0;
}

void SCA_DupUserLoader::CountProcessed(SCA_ULONG files)
{
    // fetch_add returns the count before the addition, so adding files again gives the total
    // including this call's share, even when several pool threads count at once.
    SCA_ULONG done = m_processed.fetch_add(files, std::memory_order_acq_rel) + files;
    if (m_progress)
        m_progress->SetProgress(Percent(done, m_total.load(std::memory_order_relaxed)));
}

int SCA_DupUserLoader::Run(SCA_DupReport* report)
{
    if (!report)
        return kFailed;
    m_report = report;
    // The processed count is not cleared here: it goes on from its last value unless
    // ResetProcessed is called before the run.
    m_total.store(report->CalcCurrentDupFileCount(), std::memory_order_release);
    m_workersUsed = GetPoolWorkers(GetTotal());
    int result = m_workersUsed ? RunPool(report) : RunDirect(report);
    // A stopped run keeps the owners entered so far, but the report isn't marked as showing users.
    if (result == kDone)
        report->SetShowUsers(1);
    return result;
}

int SCA_DupUserLoader::RunDirect(SCA_DupReport* report)
{
    SPP_PathHash* paths = report->GetPathHash();
    SCA_UserList* users = report->GetUserList();
    char path[SCA_PATH_SIZE];
    char name[SCA_NAME_SIZE];
    for (SCA_DupReport::SetItem& s : *report->GetSetList()) {
        SCA_DupSet* set = s.element;
        for (SCA_DupFileItem& f : *set->GetFileList()) {
            SCA_DupFile* file = f.element;
            SCA_UserInfo* info = nullptr;
            if (paths->BuildFullName(file->GetPathId(), file->GetName(), path, sizeof(path)) &&
                SCA_GetFileUser(path, name, sizeof(name)) && users->AddUser(name, &info) && info) {
                file->SetUserId(info->GetUserId());
                info->AddFile(set->GetFileSize());
            }
            CountProcessed();
            if (IsStopped(0))
                return kStopped;
        }
    }
    return kDone;
}

void SCA_DupUserLoader::RunTask(tagSCA_SMP_TASK* task, void* userData)
{
    static_cast<SCA_DupUserLoader*>(userData)->ProcessTask(task);
}

void SCA_DupUserLoader::ProcessTask(tagSCA_SMP_TASK* task)
{
    const SetRun* run = static_cast<const SetRun*>(task->data);
    const SPP_PathHash* paths = m_report->GetPathHash();
    SCA_INT64* uids = m_uids.data();
    char path[SCA_PATH_SIZE];
    SCA_ULONG index = run->first;
    SCA_DupReport::SetItem* s = run->head;
    // The set count ends the walk, because s->next leads straight on into the sets of the next
    // run.
    for (SCA_ULONG n = 0; n < run->sets && s; ++n, s = s->next) {
        for (SCA_DupFileItem& f : *s->element->GetFileList()) {
            SCA_DupFile* file = f.element;
            SCA_ULONG uid = 0;
            if (paths->BuildFullName(file->GetPathId(), file->GetName(), path, sizeof(path)) &&
                SCA_GetFileUid(path, &uid))
                uids[index] = static_cast<SCA_INT64>(uid);
            // Moves on for unread files too, whose slot keeps kNoOwner; otherwise every later
            // owner would land on the wrong file.
            ++index;
        }
    }
    CountProcessed(run->files);
}

int SCA_DupUserLoader::RunPool(SCA_DupReport* report)
{
    // Runs of whole sets of about kRunFiles files, fewer for small reports
    // so that every worker gets several.
    constexpr SCA_ULONG kRunFiles = 512;
    // Aims at about 16 runs per worker: 3000 files on 4 workers give 3000 / 64 = 46 files a run.
    // 500 files on 2 workers give 15, raised to 16.
    SCA_ULONG runFiles = GetTotal() / (m_workersUsed * 16);
    if (runFiles < 16)
        runFiles = 16;
    if (runFiles > kRunFiles)
        runFiles = kRunFiles;
    std::vector<SetRun> runs;
    SCA_ULONG first = 0;
    for (SCA_DupReport::SetItem* s = report->GetSetList()->GetHead(); s; s = s->next) {
        // A run closes only after reaching runFiles, as sets are never split: with a limit of 46
        // and sets of 20 files, it takes three sets, 60 files.
        if (runs.empty() || runs.back().files >= runFiles)
            runs.push_back({s, 0, first, 0});
        SCA_ULONG count = s->element->GetFileList()->Count();
        ++runs.back().sets;
        runs.back().files += count;
        first += count;
    }
    // Sized by the files actually walked and before the pool starts, so the slots don't move while
    // tasks write to them.
    m_uids.assign(first, kNoOwner);

    SCA_SmpLoader pool(m_workersUsed);
    if (!pool.Start(&RunTask, this)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoLoadUsersSMP: cannot start SMP loader", m_owner);
        m_uids.clear();
        return kFailed;
    }
    int result = kDone;
    // Tasks point into runs, so the vector must be complete before the first is queued and must
    // outlive the pool's work.
    for (SetRun& run : runs) {
        SCA_ULONG error = 0;
        while (!pool.AddTask(&run, 100, &error)) {
            if (error == SCA_SMP_ERR_NOT_RUNNING) {
                SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoLoadUsersSMP: cannot add task", m_owner);
                pool.StopAll();
                m_uids.clear();
                return kFailed;
            }
            // A full queue is simply tried again, with a look at the stop event between tries.
            if (error == SCA_SMP_ERR_FULL && IsStopped(0)) {
                result = kStopped;
                break;
            }
        }
        if (result == kStopped || IsStopped(0)) {
            result = kStopped;
            break;
        }
    }
    // A look at the stop event every millisecond, so that the end of the
    // work is seen at once.
    while (result == kDone && pool.GetProcessStatus() == SCA_STATUS_RUNNING &&
           pool.GetCompletedTasks() < pool.GetSubmittedTasks()) {
        if (IsStopped(1))
            result = kStopped;
    }
    // The pool must be stopped before the merge reads m_uids, which its threads write without a
    // lock. The merge follows a stop as well, so owners already read are not lost.
    pool.StopAll();
    MergeOwners(report);
    m_uids.clear();
    return result;
}

void SCA_DupUserLoader::MergeOwners(SCA_DupReport* report)
{
    SCA_UserList* users = report->GetUserList();
    // Each owner id is named once, as SCA_GetFileUser names it; an id whose
    // name does not fit maps to null and its files are skipped, as there.
    std::unordered_map<SCA_INT64, SCA_UserInfo*> known;
    SCA_INT64 lastUid = kNoOwner;
    SCA_UserInfo* lastInfo = nullptr;
    char name[SCA_NAME_SIZE];
    SCA_ULONG index = 0;
    for (SCA_DupReport::SetItem& s : *report->GetSetList()) {
        SCA_DupSet* set = s.element;
        for (SCA_DupFileItem& f : *set->GetFileList()) {
            SCA_INT64 uid = index < m_uids.size() ? m_uids[index] : kNoOwner;
            ++index;
            if (uid == kNoOwner)
                continue;
            // Neighbouring files often share an owner, so a repeated id skips the map: ids 1000,
            // 1000, 0, 1000 take three map lookups and two name lookups.
            if (uid != lastUid) {
                auto found = known.find(uid);
                if (found == known.end()) {
                    SCA_UserInfo* info = nullptr;
                    // When the name can't be had, AddUser is not called and the null info is
                    // remembered, so that id is not looked up again.
                    if (SCA_GetUserName(static_cast<SCA_ULONG>(uid), name, sizeof(name)) &&
                        (!users->AddUser(name, &info) || !info)) {
                        // Refused by the list: tried again at the next file.
                        lastUid = kNoOwner;
                        continue;
                    }
                    found = known.emplace(uid, info).first;
                }
                lastUid = uid;
                lastInfo = found->second;
            }
            if (!lastInfo)
                continue;
            f.element->SetUserId(lastInfo->GetUserId());
            lastInfo->AddFile(set->GetFileSize());
        }
    }
}
