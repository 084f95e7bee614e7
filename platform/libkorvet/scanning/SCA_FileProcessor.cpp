/*
 * Runs a pool of worker threads over a shared input queue and reduces their separate statuses to
 * one. StartProcess stores the run's settings before it creates a worker, since each worker gets
 * only the pool and its id. StopAll ends a run, and both the destructor and a failed start go
 * through it. The started flag decides whether StopAll has anything to do.
 */
#include "SCA_FileProcessor.h"

#include "SCA_Report.h"

#include <new>
#include <vector>

SCA_FileProcessor::SCA_FileProcessor() : m_stopEvent(1, 0)
{
    m_status = 1;
}

SCA_FileProcessor::~SCA_FileProcessor()
{
    StopAll();
}

// An unknown status ends the count at once, so it yields SCA_NONE even if another worker has
// failed. Otherwise one failure outweighs the rest: with three workers, two completed and one
// running give SCA_NONE, two completed and one failed give SCA_STATUS_FAILED.
SCA_ULONG SCA_FileProcessor::GetWorkersStatus() const
{
    SCA_ULONG failed = 0, completed = 0, idle = 0, running = 0;
    for (SCA_ListItem<SCA_FileProcWorker*>& item : m_workers) {
        SCA_ULONG status = item.element->GetProcessStatus();
        switch (status) {
        case SCA_STATUS_FAILED: ++failed; break;
        case SCA_STATUS_COMPLETED: ++completed; break;
        case SCA_STATUS_IDLE: ++idle; break;
        case SCA_STATUS_RUNNING: ++running; break;
        default:
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid SCA_FileProcessor process status - " SCA_FMT_L,
                       static_cast<SCA_LONG>(status));
            return SCA_NONE;
        }
    }
    if (failed)
        return SCA_STATUS_FAILED;
    SCA_ULONG workers = m_workers.Count();
    // Tested first among the three, so an empty pool (0 == 0) counts as completed, not idle.
    if (completed == workers)
        return SCA_STATUS_COMPLETED;
    if (idle == workers)
        return SCA_STATUS_IDLE;
    if (running == workers)
        return SCA_STATUS_RUNNING;
    return SCA_NONE;
}

int SCA_FileProcessor::StartProcess(SCA_VirtualEvent* runEvent, SCA_FileProcFunction function, void* userData)
{
    if (!m_inputQueue || !m_outputQueue || !function || m_started || m_workers.Count()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileProcessor::StartProcess: the pool is not ready");
        return 0;
    }
    m_runEvent = runEvent;
    m_function = function;
    m_userData = userData;
    m_taskCount = 0;
    m_stopEvent.Reset();
    // Set before the first worker exists: StopAll returns early without it, and a start failing
    // halfway would leave its threads running.
    m_started = true;
    SCA_ULONG count = m_workerCount ? m_workerCount : 1;
    for (SCA_ULONG id = 0; id < count; ++id) {
        SCA_FileProcWorker* worker = new (std::nothrow) SCA_FileProcWorker(this, id);
        if (!worker || !m_workers.AddItemToTail(worker)) {
            // This worker never got into the list, so StopAll would not delete it.
            delete worker;
            StopAll();
            m_processStatus = SCA_STATUS_FAILED;
            return 0;
        }
        if (!worker->Start()) {
            StopAll();
            // Set after StopAll, which itself leaves any status but running as it is.
            m_processStatus = SCA_STATUS_FAILED;
            return 0;
        }
    }
    m_processStatus = SCA_STATUS_RUNNING;
    return 1;
}

int SCA_FileProcessor::StopAll()
{
    // Only the workers this pool started are its own to stop and delete.
    if (!m_started)
        return 1;
    m_started = false;
    m_stopEvent.Set();
    // An empty entry per worker wakes those waiting for work at once; the
    // entries left over are taken out again below.
    for (SCA_ULONG n = 0; n < m_workers.Count(); ++n)
        m_inputQueue->Put(nullptr);
    SCA_ULONG tasks = 0;
    for (SCA_ListItem<SCA_FileProcWorker*>& item : m_workers) {
        item.element->Join();
        // Read after the join, when the count is final, and before the worker is deleted.
        tasks += item.element->GetTaskCount();
        delete item.element;
        item.element = nullptr;
    }
    m_workers.Clear();
    // Real tasks are put back only once the queue is drained; doing so inside the loop would keep
    // its count above zero.
    std::vector<SCA_FileTask*> left;
    SCA_FileTask* task = nullptr;
    while (m_inputQueue->Count() && m_inputQueue->Get(&task, 0))
        if (task)
            left.push_back(task);
    for (SCA_FileTask* t : left)
        m_inputQueue->Put(t);
    m_taskCount = tasks;
    if (m_processStatus == SCA_STATUS_RUNNING)
        m_processStatus = SCA_STATUS_COMPLETED;
    return 1;
}
