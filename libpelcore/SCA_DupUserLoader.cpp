/*
 * Finds the owner of the files in a duplicate report and enters those users, with their files, in
 * the report's user list. Run counts the files and picks a way: a small report is walked on the
 * calling thread, a larger one is cut into one task per duplicate set for a worker pool.
 * ProcessTask only notes the names it finds by file position, and MergeNames enters them on the
 * calling thread once the pool has stopped. Both ways share the processed counter, the progress
 * object and the optional stop event.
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
    // An empty total counts as finished, which also keeps the division below from dividing by
    // zero.
    if (total == 0)
        return 100;
    // Widened to 64 bits before the multiplication: a 32-bit count times 100 overflows from about
    // 43 million files on. 7 of 9 gives 700 / 9 = 77.
    SCA_UINT64 p = static_cast<SCA_UINT64>(done) * 100 / total;
    return static_cast<SCA_ULONG>(p > 100 ? 100 : p);
}

} // namespace

SCA_DupUserLoader::SCA_DupUserLoader(const char* owner, SCA_ProgressObj* progress, SCA_VirtualEvent* stopEvent)
    : m_owner(owner)
    , m_progress(progress)
    , m_stopEvent(stopEvent)
{
}

// Run takes 0 as "no pool" and walks the report itself: 499 files give 0, 500 give 2, 2000 give 4
// and 6000 give 8.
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

// Without a stop event this answers 0 at once, whatever waitMs is. A waitMs of 0 only polls.
int SCA_DupUserLoader::IsStopped(SCA_ULONG waitMs)
{
    return m_stopEvent && m_stopEvent->Wait(waitMs) == SCA_WAIT_OK ? 1 : 0;
}

void SCA_DupUserLoader::CountProcessed()
{
    // fetch_add returns the value before the addition, so adding 1 gives each caller its own count
    // even when several workers finish a file together.
    SCA_ULONG done = m_processed.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (m_progress)
        m_progress->SetProgress(Percent(done, m_total.load(std::memory_order_relaxed)));
}

int SCA_DupUserLoader::Run(SCA_DupReport* report, SCA_SMP_CALLBACK callback, void* userData)
{
    if (!report)
        return kFailed;
    // ProcessTask is handed nothing but its task and reaches the report through this member, so it
    // is set before a pool starts.
    m_report = report;
    m_total.store(report->CalcCurrentDupFileCount(), std::memory_order_release);
    m_workersUsed = GetPoolWorkers(GetTotal());
    int result = m_workersUsed ? RunPool(report, callback, userData) : RunDirect(report);
    // A stopped or failed run does not switch the users on, though users entered up to then stay
    // in the list.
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
    for (SCA_DupReport::SetItem* s = report->GetSetList()->GetHead(); s; s = s->next) {
        SCA_DupSet* set = s->element;
        for (SCA_DupFileItem* f = set->GetFileList()->GetHead(); f; f = f->next) {
            SCA_DupFile* file = f->element;
            SCA_UserInfo* info = nullptr;
            // The steps depend on each other from left to right. A file whose path or owner cannot
            // be found keeps its user id, but still counts as processed below.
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

void SCA_DupUserLoader::ProcessTask(tagSCA_SMP_TASK* task)
{
    const SetTask* job = static_cast<const SetTask*>(task->data);
    SPP_PathHash* paths = m_report->GetPathHash();
    char path[SCA_PATH_SIZE];
    char name[SCA_NAME_SIZE];
    // Names are read without the lock; the lock is taken once per set to
    // enter the ones found.
    std::vector<std::pair<SCA_ULONG, std::string>> found;
    // The position of the set's first file in the whole report; it selects the slots of m_names
    // that belong to this task.
    SCA_ULONG index = job->first;
    for (SCA_DupFileItem* f = job->set->GetFileList()->GetHead(); f; f = f->next, ++index) {
        SCA_DupFile* file = f->element;
        if (paths->BuildFullName(file->GetPathId(), file->GetName(), path, sizeof(path)) &&
            SCA_GetFileUser(path, name, sizeof(name)))
            found.emplace_back(index, name);
        CountProcessed();
    }
    if (found.empty())
        return;
    std::lock_guard<std::mutex> guard(m_nameLock);
    // Inserting a name that is already there yields the existing element, so equal names share one
    // pointer. MergeNames relies on that, and on the elements staying in place as others are
    // added.
    for (auto& entry : found)
        m_names[entry.first] = &*m_nameSet.insert(std::move(entry.second)).first;
}

int SCA_DupUserLoader::RunPool(SCA_DupReport* report, SCA_SMP_CALLBACK callback, void* userData)
{
    // The pool is given pointers into this vector. They are taken only after it is filled, and it
    // is declared before the pool so that it outlives it.
    std::vector<SetTask> tasks;
    tasks.reserve(report->GetDupSetCount());
    SCA_ULONG first = 0;
    for (SCA_DupReport::SetItem* s = report->GetSetList()->GetHead(); s; s = s->next) {
        // Sets of 3, 2 and 4 files get the first positions 0, 3 and 5, and m_names then gets 9
        // slots.
        tasks.push_back({s->element, first});
        first += s->element->GetFileList()->Count();
    }
    m_names.assign(first, nullptr);
    m_nameSet.clear();

    SCA_SmpLoader pool(m_workersUsed);
    if (!pool.Start(callback, userData)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoLoadUsersSMP: cannot start SMP loader", m_owner);
        return kFailed;
    }
    int result = kDone;
    for (SetTask& task : tasks) {
        SCA_ULONG error = 0;
        // A refused task is offered again until it is taken, the pool turns out not to be running,
        // or a stop is seen while the queue is full.
        while (!pool.AddTask(&task, 100, &error)) {
            if (error == SCA_SMP_ERR_NOT_RUNNING) {
                SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoLoadUsersSMP: cannot add task", m_owner);
                pool.StopAll();
                return kFailed;
            }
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
    // Up to 100 ms per look at the stop event, in short steps so that the
    // end of the work is seen at once.
    while (result == kDone && pool.GetProcessStatus() == SCA_STATUS_RUNNING &&
           pool.GetCompletedTasks() < pool.GetSubmittedTasks()) {
        if (IsStopped(5))
            result = kStopped;
    }
    // MergeNames reads m_names without m_nameLock, so the pool is stopped first. Names found
    // before a stop are still merged.
    pool.StopAll();
    MergeNames(report);
    // The slots point into m_nameSet, so they are dropped before the names themselves.
    m_names.clear();
    m_nameSet.clear();
    return result;
}

void SCA_DupUserLoader::MergeNames(SCA_DupReport* report)
{
    SCA_UserList* users = report->GetUserList();
    // Keyed by the name's address, which works because equal names share one string; AddUser is
    // then needed once per user rather than once per file.
    std::unordered_map<const std::string*, SCA_UserInfo*> known;
    SCA_ULONG index = 0;
    for (SCA_DupReport::SetItem* s = report->GetSetList()->GetHead(); s; s = s->next) {
        SCA_DupSet* set = s->element;
        // The index has to advance over the files in the same order in which RunPool numbered
        // them, also past files without a name.
        for (SCA_DupFileItem* f = set->GetFileList()->GetHead(); f; f = f->next, ++index) {
            const std::string* name = index < m_names.size() ? m_names[index] : nullptr;
            if (!name)
                continue;
            // A reference into the map, so AddUser's result is remembered for the next file of
            // that user. After a failure the entry stays null and the next such file tries again.
            SCA_UserInfo*& info = known[name];
            if (!info && (!users->AddUser(name->c_str(), &info) || !info)) {
                info = nullptr;
                continue;
            }
            f->element->SetUserId(info->GetUserId());
            info->AddFile(set->GetFileSize());
        }
    }
}
