// Resolves the owners of the duplicate files of a report: the owner lookup
// that the report worker and the report loader share.
//
// Each file's full path goes to SCA_GetFileUser; the owner's record in the
// report's user list (made when new) gets the file and the set's file size,
// and the file takes the owner's id. Files whose owner cannot be read keep
// their id but are counted as processed. Up to 499 files are walked directly
// on the caller's thread; from 500 on a worker pool of 2, 4, 6 or 8 threads
// (below 2000, 4000, 6000 files, and above) reads the owners' ids, and the
// caller's thread then names each id once and enters the files into the user
// list in report order. So both ways give the same user list, ids included,
// and no pool thread ever touches the list or the counters of a user.
//
// A pool task is a run of whole sets of up to a few hundred files, so that
// the queue hand-off is paid per run, not per set; a pool thread writes only
// the owner slots of its own files (no lock) and adds its run's files to the
// processed count once.
#pragma once

#include "SCA_DupReport.h"
#include "SCA_ProgressObj.h"
#include "SCA_SmpLoader.h"
#include "SCA_Sync.h"

#include <atomic>
#include <vector>

class SCA_DupUserLoader {
public:
    // Results of Run.
    static constexpr int kFailed = 0;
    static constexpr int kDone = 1; // every file handled, report marked
    static constexpr int kStopped = 2; // the stop event ended it; not marked

    // owner starts the messages ("SCA_DupReportWorker"); progress receives
    // the percentage; stopEvent is tested between files or sets.
    SCA_DupUserLoader(const char* owner, SCA_ProgressObj* progress, SCA_VirtualEvent* stopEvent);

    // Pool size for a number of files: 0 (walked directly) up to 499, then
    // 2, 4, 6 or 8.
    static SCA_ULONG GetPoolWorkers(SCA_ULONG files);

    // Resolves the owners of every file of the report's sets.
    int Run(SCA_DupReport* report);

    SCA_ULONG GetTotal() const { return m_total.load(std::memory_order_acquire); }
    SCA_ULONG GetProcessed() const { return m_processed.load(std::memory_order_acquire); }
    void ResetProcessed() { m_processed.store(0, std::memory_order_release); }
    // Pool threads of the last run, 0 when it walked directly.
    SCA_ULONG GetWorkersUsed() const { return m_workersUsed; }

private:
    // A run of consecutive sets of the report.
    struct SetRun {
        SCA_DupReport::SetItem* head; // the run's first set
        SCA_ULONG sets;
        SCA_ULONG first; // index of the run's first file in m_uids
        SCA_ULONG files;
    };

    int RunDirect(SCA_DupReport* report);
    int RunPool(SCA_DupReport* report);
    // One run of sets, on a pool thread (userData is the loader).
    static void RunTask(tagSCA_SMP_TASK* task, void* userData);
    void ProcessTask(tagSCA_SMP_TASK* task);
    // Enters the owners the pool found into the user list, in report order.
    void MergeOwners(SCA_DupReport* report);
    void CountProcessed(SCA_ULONG files = 1);
    int IsStopped(SCA_ULONG waitMs);

    const char* m_owner;
    SCA_ProgressObj* m_progress;
    SCA_VirtualEvent* m_stopEvent;
    SCA_DupReport* m_report = nullptr;
    std::atomic<SCA_ULONG> m_total{0};
    std::atomic<SCA_ULONG> m_processed{0};
    SCA_ULONG m_workersUsed = 0;

    // Pool run: the owner id of each file in report order, kNoOwner when
    // unread; each slot is written by the one task that holds its file.
    static constexpr SCA_INT64 kNoOwner = -1;
    std::vector<SCA_INT64> m_uids;
};
