// Scan-only process: runs the search's directory scanner over a list of
// inputs and counts the files and bytes it delivers, without reading any
// file. Its totals are a search's totals of the same inputs (every regular
// file name, empty files included), so a check can compare the two.
//
// Process status: 10 idle, 11 while scanning, 1 when done, 17 when stopped
// with the cancel flag, 0 when no input could be read.
#pragma once

#include "SCA_FastDataQueue.h"
#include "SCA_FileScanner.h"
#include "SCA_ProcessLog.h"
#include "SCA_RecordText.h"
#include "SCA_ThreadObj.h"
#include "SPP_ProcManager.h"

#include <atomic>
#include <memory>
#include <vector>

class SCA_ConfigObj;
class SCA_FileTask;
class SPP_Config;
class SPP_ConfigUser;

// Called on the scout's thread for every file delivered: full path, size and
// the user data. The result is ignored.
typedef int (*SCA_FileScoutCallback)(const char* path, SCA_UINT64 size, void* userData);

class SCA_FileScout : public SPP_ProcManager, public SCA_ThreadObj {
public:
    SCA_FileScout(SPP_Config* config, SPP_ConfigUser* userConfig);
    // Stops a running scan first.
    ~SCA_FileScout() override;

    SCA_FileScout(const SCA_FileScout&) = delete;
    SCA_FileScout& operator=(const SCA_FileScout&) = delete;

    // The inputs (item names are the paths) and the option object (its
    // "exclude_dir" options replace the user configuration's excluded
    // directories, as for a search: SCA_ExcludeDirs::ReadOptionDirs). 1, or
    // 0 for no input or a refused one, or exclusions that cannot be taken
    // (named in the process log).
    int Init(SCA_List<SCA_ULONG>* inputs, SCA_ConfigObj* options);

    // --- Process interface.
    int StartProcess() override;
    int Pause() override { return 0; }
    int Continue() override { return 0; }
    int StopProcess(int cancel) override;
    int IsProgressReported() override { return 0; }
    SCA_ULONG GetProgress() override { return 0; }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(std::memory_order_acquire); }
    const char* GetStatusString() override { return m_statusString; }
    int UpdateStatusString() override;
    SCA_ProcessLog* GetProcessLog() override { return &m_processLog; }
    SPP_Command* GetCommand() override { return nullptr; }
    SCA_ConfigObj* GetResults() override { return nullptr; }
    SCA_ULONG GetTotalFiles() override { return m_totalFiles.load(std::memory_order_relaxed); }
    SCA_UINT64 GetTotalSpace() override { return m_totalSpace.load(std::memory_order_relaxed); }
    SCA_ULONG GetSupportedStatuses() override { return 3084; }
    SCA_ULONG GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size) override;
    const char* GetStatusName(SCA_ULONG item) override;
    const char* GetStatusIcon(SCA_ULONG item) override;
    int GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size) override;
    void Destroy() override { delete this; }

    void SetTotalSpace(SCA_UINT64 v) { m_totalSpace.store(v, std::memory_order_relaxed); }
    void SetTotalFiles(SCA_ULONG v) { m_totalFiles.store(v, std::memory_order_relaxed); }
    // Milliseconds of the last scan (growing while it runs).
    SCA_UINT64 GetProcessTime() const { return m_processTime.load(std::memory_order_relaxed); }
    void SetProcessTime(SCA_UINT64 v) { m_processTime.store(v, std::memory_order_relaxed); }
    double GetFilesPerSec() const;
    int IsCanceled() const { return m_canceled.load(std::memory_order_relaxed) ? 1 : 0; }
    void SetFileCallback(SCA_FileScoutCallback callback, void* userData)
    {
        m_callback = callback;
        m_callbackData = userData;
    }

protected:
    SCA_ULONG ThreadFunc() override;

private:
    [[maybe_unused]] SPP_Config* m_config;
    SPP_ConfigUser* m_userConfig;
    SCA_FileScanner m_scanner;
    SCA_ProcessLog m_processLog;
    SCA_FastDataQueue<SCA_FileTask*> m_freeRing;
    SCA_FastDataQueue<SCA_FileTask*> m_outputRing;
    std::vector<std::unique_ptr<SCA_FileTask>> m_records;
    std::atomic<SCA_ULONG> m_processStatus{10};
    std::atomic<SCA_ULONG> m_totalFiles{0};
    std::atomic<SCA_UINT64> m_totalSpace{0};
    std::atomic<SCA_UINT64> m_processTime{0};
    std::atomic<int> m_canceled{0};
    char m_statusString[SCA_NAME_SIZE] = {};
    SCA_FileScoutCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
};
