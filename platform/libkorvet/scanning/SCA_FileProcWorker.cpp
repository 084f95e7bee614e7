#include "SCA_FileProcWorker.h"

#include "SCA_FileProcessor.h"
#include "SCA_FileSig.h"
#include "SCA_Report.h"
#include "SCA_RingTake.h"

#include <algorithm>
#include <system_error>

SCA_FileProcWorker::SCA_FileProcWorker(SCA_FileProcessor* pool, SCA_ULONG workerId) : m_pool(pool), m_workerId(workerId)
{
    m_status = 1;
}

SCA_FileProcWorker::~SCA_FileProcWorker()
{
    Join();
}

int SCA_FileProcWorker::Start()
{
    if (!m_pool || m_thread.joinable())
        return 0;
    SetProcessStatus(SCA_STATUS_RUNNING);
    try {
        m_thread = std::thread(&SCA_FileProcWorker::Run, this);
    } catch (const std::system_error& e) {
        SetProcessStatus(SCA_STATUS_FAILED);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileProcWorker: cannot start worker thread (ERR:" SCA_FMT_UL ")",
                   static_cast<SCA_ULONG>(e.code().value()));
        return 0;
    }
    return 1;
}

void SCA_FileProcWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SCA_FileProcWorker::Run()
{
    SCA_Event* stop = m_pool->GetStopEvent();
    SCA_VirtualEvent* run = m_pool->GetRunEvent();
    SCA_FastDataQueue<SCA_FileTask*>* input = m_pool->GetInputQueue();
    SCA_FastDataQueue<SCA_FileTask*>* output = m_pool->GetOutputQueue();
    SCA_FileProcFunction function = m_pool->GetFunction();
    void* userData = m_pool->GetUserData();
    // Files of one directory come in runs: each worker walks the path of
    // the directory once per run, and holds it only while it has work.
    SCA_FileSig::DirHold dirHold;

    SCA_FileProcBatchFunction batchFunction = m_pool->GetBatchFunction();
    const SCA_ULONG workers = m_pool->GetWorkerCount() ? m_pool->GetWorkerCount() : 1;

    while (!stop->IsSet()) {
        // A paused run holds the worker here; the time-out lets a stop through.
        if (run && run->Wait(100) != SCA_WAIT_OK) {
            SCA_FileSig::DirHold::Release();
            continue;
        }
        // A batch is this worker's share of the tasks waiting, so that the
        // others are not left idle beside a long one.
        SCA_FileTask* tasks[SCA_FILEPROC_BATCH];
        SCA_ULONG max = 1;
        if (batchFunction)
            max = std::clamp<SCA_ULONG>((input->Count() + workers - 1) / workers, 1, SCA_FILEPROC_BATCH);
        SCA_ULONG taken = SCA_RingTakeMany(input, tasks, max, 100, [stop] { return stop->IsSet() != 0; });
        // The pool wakes its workers with empty entries.
        SCA_ULONG count = 0;
        for (SCA_ULONG i = 0; i < taken; ++i)
            if (tasks[i])
                tasks[count++] = tasks[i];
        if (count == 0) {
            SCA_FileSig::DirHold::Release();
            continue;
        }
        // The pause may have begun while this worker waited for the task, so
        // the run event is asked again now that it is taken: a task put in
        // after the reset is held here until the run goes on. A stop lets it
        // through to the function, which sees the stop event and gives up at
        // once, so that the task still goes back to the output queue.
        while (run && !stop->IsSet() && run->Wait(100) != SCA_WAIT_OK) {}
        if (count > 1)
            batchFunction(m_workerId, tasks, count, stop, userData);
        else
            function(m_workerId, tasks[0], stop, userData);
        m_taskCount.fetch_add(count, std::memory_order_relaxed);
        // The rings are sized for every task of the run, so this only waits
        // when something is badly wrong; dropping the task would hang the
        // engine, which waits for all of them.
        SCA_ULONG put = 0;
        while ((put += output->PutMany(tasks + put, count - put)) < count) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileProcWorker: output queue is full");
            SCA_Sleep(10);
        }
    }
    SetProcessStatus(SCA_STATUS_COMPLETED);
}
