// One thread of the directory scanner: takes directories from the scanner's
// work list until the whole tree has been walked or the scan is stopped.
#pragma once

#include "SCA_Object.h"

#include <atomic>
#include <thread>

class SCA_FileScanner;

class SCA_FileScannerW : public SCA_Object {
public:
    SCA_FileScannerW(SCA_FileScanner* scanner, SCA_ULONG workerId);
    ~SCA_FileScannerW() override;

    SCA_ULONG GetWorkerId() const { return m_workerId; }
    // Directories this thread has read.
    virtual SCA_ULONG GetTaskCount() const { return m_taskCount.load(std::memory_order_relaxed); }
    void AddTask() { m_taskCount.fetch_add(1, std::memory_order_relaxed); }

    int Start();
    void Join();

private:
    SCA_FileScannerW(const SCA_FileScannerW&) = delete;
    SCA_FileScannerW& operator=(const SCA_FileScannerW&) = delete;

    SCA_FileScanner* m_scanner;
    SCA_ULONG m_workerId;
    std::atomic<SCA_ULONG> m_taskCount{0};
    std::thread m_thread;
};
