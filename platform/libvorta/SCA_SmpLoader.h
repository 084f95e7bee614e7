// Worker pool for work that splits into independent tasks: a fixed number of
// threads take tasks from a bounded queue and run one callback on each.
//
// A caller starts the pool with its callback and user data, offers tasks
// with AddTask (a full queue refuses after the time-out with error 15), and
// waits until GetCompletedTasks reaches GetSubmittedTasks. StopAll ends the
// workers; tasks still queued then are dropped without their callback.
//
// Task records are the pool's: a record that a worker has finished goes to
// the output queue, and AddTask takes its records from there, so the number
// of records (queue length plus one per worker) bounds the work in flight.
#pragma once

#include "SCA_FastDataQueue.h"
#include "SCA_Object.h"

#include <atomic>
#include <thread>
#include <vector>

// One task: the data pointer given to AddTask.
struct tagSCA_SMP_TASK {
    void* data;
};

// Runs on a worker thread, once per task.
typedef void (*SCA_SMP_CALLBACK)(tagSCA_SMP_TASK* task, void* userData);

// Error codes of AddTask.
constexpr SCA_ULONG SCA_SMP_ERR_NOT_RUNNING = 0; // the pool is not running
constexpr SCA_ULONG SCA_SMP_ERR_FULL = 15; // no room within the time-out

class SCA_SmpLoader : public SCA_Object {
public:
    // workerCount is held within 1 to 64; a queue length of 0 gives two
    // tasks per worker.
    explicit SCA_SmpLoader(SCA_ULONG workerCount, SCA_ULONG queueLength = 0);
    ~SCA_SmpLoader() override;

    SCA_SmpLoader(const SCA_SmpLoader&) = delete;
    SCA_SmpLoader& operator=(const SCA_SmpLoader&) = delete;

    // Starts the workers. 1, or 0 (error: EBUSY when running, else the
    // system's code); workers already started are stopped again.
    int Start(SCA_SMP_CALLBACK callback, void* userData, SCA_ULONG* error = nullptr);
    // Queues one task, waiting up to timeoutMs for room. 1, or 0 with
    // error 15 (still full) or 0 (not running).
    int AddTask(void* data, SCA_ULONG timeoutMs, SCA_ULONG* error);
    // Ends the workers and waits for them; status 10. Always 1.
    int StopAll();

    // 10 before Start and after StopAll, 11 while the workers run.
    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(std::memory_order_acquire); }
    SCA_ULONG GetWorkerCount() const { return m_workerCount; }
    void SetWorkerCount(SCA_ULONG count);
    SCA_ULONG GetSubmittedTasks() const { return m_submitted.load(std::memory_order_acquire); }
    void SetSubmittedTasks(SCA_ULONG count) { m_submitted.store(count, std::memory_order_release); }
    SCA_ULONG GetCompletedTasks() const { return m_completed.load(std::memory_order_acquire); }
    void SetCompletedTasks(SCA_ULONG count) { m_completed.store(count, std::memory_order_release); }
    SCA_ULONG GetTaskQueueLength() const { return m_queueLength; }
    // Takes effect at the next Start.
    void SetTaskQueueLength(SCA_ULONG length) { m_queueLength = length ? length : 2 * m_workerCount; }

    SCA_FastDataQueue<tagSCA_SMP_TASK*>* GetTaskQueue() { return m_taskQueue; }
    SCA_FastDataQueue<tagSCA_SMP_TASK*>* GetOutputQueue() { return m_outputQueue; }

private:
    void WorkerLoop();
    void FreeQueues();

    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    SCA_ULONG m_workerCount = 1;
    SCA_ULONG m_queueLength = 2;
    std::atomic<SCA_ULONG> m_submitted{0};
    std::atomic<SCA_ULONG> m_completed{0};
    SCA_FastDataQueue<tagSCA_SMP_TASK*>* m_taskQueue = nullptr;
    SCA_FastDataQueue<tagSCA_SMP_TASK*>* m_outputQueue = nullptr;
    std::vector<tagSCA_SMP_TASK> m_records;
    SCA_SMP_CALLBACK m_callback = nullptr;
    void* m_userData = nullptr;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_workers;
};
