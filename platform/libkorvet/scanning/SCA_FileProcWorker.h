// One worker of the hashing pool: a thread that takes file tasks from the
// pool's input queue, hands each to the pool's task function and puts it into
// the output queue. Its process status is 0 failed, 1 completed, 10 idle,
// 11 running.
#pragma once

#include "SCA_Object.h"

#include <atomic>
#include <thread>

class SCA_FileProcessor;

class SCA_FileProcWorker : public SCA_Object {
public:
    SCA_FileProcWorker() { m_status = 1; }
    SCA_FileProcWorker(SCA_FileProcessor* pool, SCA_ULONG workerId);
    // Joins a thread that is still running; the pool stops it first.
    ~SCA_FileProcWorker() override;

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(std::memory_order_acquire); }
    void SetProcessStatus(SCA_ULONG status) { m_processStatus.store(status, std::memory_order_release); }
    SCA_ULONG GetWorkerId() const { return m_workerId; }
    // Tasks this worker has finished since it started.
    SCA_ULONG GetTaskCount() const { return m_taskCount.load(std::memory_order_relaxed); }

    // Starts the thread; 1, or 0 when no thread could be made (the status
    // then is 0).
    int Start();
    // Waits for the thread to end (the pool's stop event must be set).
    void Join();

private:
    SCA_FileProcWorker(const SCA_FileProcWorker&) = delete;
    SCA_FileProcWorker& operator=(const SCA_FileProcWorker&) = delete;

    void Run();

    std::atomic<SCA_ULONG> m_processStatus{10};
    SCA_FileProcessor* m_pool = nullptr;
    SCA_ULONG m_workerId = 0;
    std::atomic<SCA_ULONG> m_taskCount{0};
    std::thread m_thread;
};
