/*
 * Runs a callback on worker threads over a fixed set of records that circulate between two queues.
 * Start fills the output queue with free records; AddTask takes one, sets its data and puts it in
 * the task queue; WorkerLoop runs the callback and hands the record back. StopAll joins the
 * workers but keeps the queues, which last until the next Start or the destructor.
 */
#include "SCA_SmpLoader.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace {

constexpr SCA_ULONG kMaxWorkers = 64;
// How long an idle worker waits for a task before it looks at the stop flag.
constexpr SCA_ULONG kIdleWaitMs = 50;

} // namespace

SCA_SmpLoader::SCA_SmpLoader(SCA_ULONG workerCount, SCA_ULONG queueLength)
{
    // The count comes first, because a queue length of 0 is worked out from it: 4 workers give a
    // length of 8, and Start then makes 12 records.
    SetWorkerCount(workerCount);
    SetTaskQueueLength(queueLength);
    m_status = 1;
}

SCA_SmpLoader::~SCA_SmpLoader()
{
    // Workers use the queues until they are joined, so the join precedes the delete.
    StopAll();
    FreeQueues();
}

void SCA_SmpLoader::SetWorkerCount(SCA_ULONG count)
{
    if (count == 0)
        count = 1;
    m_workerCount = count > kMaxWorkers ? kMaxWorkers : count;
}

void SCA_SmpLoader::FreeQueues()
{
    delete m_taskQueue;
    delete m_outputQueue;
    m_taskQueue = nullptr;
    m_outputQueue = nullptr;
    m_records.clear();
}

int SCA_SmpLoader::Start(SCA_SMP_CALLBACK callback, void* userData, SCA_ULONG* error)
{
    if (GetProcessStatus() == SCA_STATUS_RUNNING || !m_workers.empty()) {
        if (error)
            *error = EBUSY;
        return 0;
    }
    if (!callback) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    FreeQueues();
    // Every record is either free (in the output queue), queued or with a
    // worker, so both rings hold all of them.
    SCA_ULONG records = m_queueLength + m_workerCount;
    m_taskQueue = new (std::nothrow) SCA_FastDataQueue<tagSCA_SMP_TASK*>(records);
    m_outputQueue = new (std::nothrow) SCA_FastDataQueue<tagSCA_SMP_TASK*>(records);
    try {
        // The queues hold addresses into this vector, so it must not be resized while they are in
        // use.
        m_records.assign(records, tagSCA_SMP_TASK{nullptr});
    } catch (const std::bad_alloc&) {
        m_records.clear();
    }
    if (!m_taskQueue || !m_outputQueue || m_records.empty() || !m_taskQueue->GetMutex() || !m_outputQueue->GetMutex() ||
        !m_taskQueue->GetSemaphore() || !m_outputQueue->GetSemaphore()) {
        FreeQueues();
        if (error)
            *error = ENOMEM;
        return 0;
    }
    for (tagSCA_SMP_TASK& record : m_records)
        m_outputQueue->Put(&record);

    m_callback = callback;
    m_userData = userData;
    m_submitted.store(0);
    m_completed.store(0);
    // An earlier StopAll leaves the flag set, and new workers would end at once.
    m_stop.store(false);
    m_processStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    try {
        for (SCA_ULONG i = 0; i < m_workerCount; ++i)
            m_workers.emplace_back(&SCA_SmpLoader::WorkerLoop, this);
    } catch (const std::system_error& e) {
        StopAll();
        if (error)
            *error = static_cast<SCA_ULONG>(e.code().value());
        return 0;
    }
    return 1;
}

int SCA_SmpLoader::AddTask(void* data, SCA_ULONG timeoutMs, SCA_ULONG* error)
{
    if (GetProcessStatus() != SCA_STATUS_RUNNING || !m_outputQueue) {
        if (error)
            *error = SCA_SMP_ERR_NOT_RUNNING;
        return 0;
    }
    tagSCA_SMP_TASK* record = nullptr;
    if (!m_outputQueue->Get(&record, timeoutMs)) {
        if (error)
            *error = SCA_SMP_ERR_FULL;
        return 0;
    }
    record->data = data;
    // Counted before the task is queued, so a fast worker cannot raise the completed count past
    // the submitted one.
    m_submitted.fetch_add(1, std::memory_order_acq_rel);
    // Cannot fail: the task ring has room for every record.
    m_taskQueue->Put(record);
    return 1;
}

void SCA_SmpLoader::WorkerLoop()
{
    while (!m_stop.load(std::memory_order_acquire)) {
        tagSCA_SMP_TASK* task = nullptr;
        if (!m_taskQueue->Get(&task, kIdleWaitMs))
            continue;
        // A task taken after the stop is dropped uncounted and its record is not returned; the
        // next Start builds new records.
        if (m_stop.load(std::memory_order_acquire))
            break;
        m_callback(task, m_userData);
        // The record is reused from here on, so a callback must not keep its pointer.
        task->data = nullptr;
        m_outputQueue->Put(task);
        m_completed.fetch_add(1, std::memory_order_acq_rel);
    }
}

int SCA_SmpLoader::StopAll()
{
    // An idle worker sees this within about 50 ms, a busy one after its callback returns.
    m_stop.store(true, std::memory_order_release);
    for (std::thread& t : m_workers)
        if (t.joinable())
            t.join();
    m_workers.clear();
    m_processStatus.store(SCA_STATUS_IDLE, std::memory_order_release);
    return 1;
}
