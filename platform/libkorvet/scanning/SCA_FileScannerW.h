// One worker of the directory scanner: a thread that takes directories from
// the scanner's work list until the whole tree has been walked or the scan is
// stopped. The scanner asks each worker for the number of tasks (directories)
// it has read.
#pragma once

#include "SCA_Object.h"

#include <atomic>
#include <thread>

class SCA_FileScanner;

class SCA_FileScannerW : public SCA_Object {
public:
    // A worker without a scanner cannot be started; its count stays 0.
    SCA_FileScannerW() { m_status = 1; }
    SCA_FileScannerW(SCA_FileScanner* scanner, SCA_ULONG workerId);
    ~SCA_FileScannerW() override;

    virtual SCA_ULONG GetTaskCount() { return m_taskCount.load(std::memory_order_relaxed); }
    SCA_ULONG GetWorkerId() const { return m_workerId; }
    void AddTask() { m_taskCount.fetch_add(1, std::memory_order_relaxed); }

    // Starts the thread; 1, or 0 without a scanner or when no thread can be
    // made.
    int Start();
    void Join();

private:
    SCA_FileScannerW(const SCA_FileScannerW&) = delete;
    SCA_FileScannerW& operator=(const SCA_FileScannerW&) = delete;

    SCA_FileScanner* m_scanner = nullptr;
    SCA_ULONG m_workerId = 0;
    std::atomic<SCA_ULONG> m_taskCount{0};
    std::thread m_thread;
};
