// The hash-scan process: computes the content signature of every regular
// file of a hash command's inputs into a hash report, on its own thread.
//
// Init copies the command; StartProcess starts the thread, which walks the
// inputs with the embedded directory scanner and hashes each file it delivers
// with the command's signature type. Files that cannot be read go to the
// process log (and count as error files); the run goes on. Pause and Continue
// hold and release the thread between files; StopProcess stops it and waits.
//
// Process status: 10 before the first run, 11 while running, 12 while
// paused, 1 when finished, 17 when stopped with the cancel flag, 0 when the
// run could not start or no input could be read.
//
// Status items (single bits): 2 directories, 4 files, 8 space, 0x400
// process time, 0x800 throughput, 0x20000 errors. The counters may be read
// from any thread while the run goes on; the report is complete once the
// status is no longer 11 or 12.
#pragma once

#include "SCA_FileScanner.h"
#include "SCA_HashCommand.h"
#include "SCA_HashReport.h"
#include "SCA_ProcessLog.h"
#include "SCA_ThreadObj.h"
#include "SPP_ProcManager.h"

#include <atomic>

class SPP_Config;
class SPP_ConfigUser;

class SCA_HashManager : public SPP_ProcManager, public SCA_ThreadObj {
public:
    // Status items of a hash scan.
    static constexpr SCA_ULONG STATUS_DIRS = 0x2;
    static constexpr SCA_ULONG STATUS_FILES = 0x4;
    static constexpr SCA_ULONG STATUS_SPACE = 0x8;
    static constexpr SCA_ULONG STATUS_TIME = 0x400;
    static constexpr SCA_ULONG STATUS_PERFORMANCE = 0x800;
    static constexpr SCA_ULONG STATUS_ERRORS = 0x20000;
    static constexpr SCA_ULONG SUPPORTED_STATUSES = 0x20C0E;
    static constexpr SCA_ULONG DEFAULT_STATUS_COUNT = 6;

    SCA_HashManager(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings);
    ~SCA_HashManager() override;

    // Takes a copy of the command for the next run; 0 while a run goes on,
    // for a null command or when it cannot be copied.
    int Init(SCA_HashCommand* command);

    // --- Process interface.
    // 0 (reported) while a run goes on, when the command has no input or no
    // thread can be started.
    int StartProcess() override;
    int Pause() override;
    int Continue() override;
    // Stops the run and waits for the thread; a nonzero cancel marks the run
    // canceled. 1.
    int StopProcess(int cancel) override;
    int IsProgressReported() override { return 0; }
    SCA_ULONG GetProgress() override { return m_progress.load(std::memory_order_acquire); }
    void SetProgress(SCA_ULONG percent) { m_progress.store(percent, std::memory_order_release); }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(std::memory_order_acquire); }
    const char* GetStatusString() override { return m_statusString; }
    // Sets the status text to "Total: <space>, Files: <count>"; 1.
    int UpdateStatusString() override;
    SCA_ProcessLog* GetProcessLog() override { return &m_processLog; }
    SPP_Command* GetCommand() override { return &m_hashCommand; }
    SCA_ConfigObj* GetResults() override { return m_hashReport.GetResults(); }
    SCA_ULONG GetTotalFiles() override { return GetProcessFiles(); }
    SCA_UINT64 GetTotalSpace() override { return GetProcessSpace(); }
    SCA_ULONG GetSupportedStatuses() override { return SUPPORTED_STATUSES; }
    // Writes 2, 4, 8, 0x400, 0x800 and 0x20000 in this order, at most size
    // of them; returns how many were written (6 when the list has room).
    SCA_ULONG GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size) override;
    // "NA" for an item the manager does not know.
    const char* GetStatusName(SCA_ULONG item) override;
    // "ask_16px.png" for an item the manager does not know.
    const char* GetStatusIcon(SCA_ULONG item) override;
    // Writes the item's value (at most size bytes): 1, or "NA" and 0 for an
    // unknown item.
    int GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size) override;
    void Destroy() override { delete this; }

    // --- Thread part.
    SCA_ULONG ThreadFunc() override;

    // --- Records.
    int GetCanceled() const { return m_canceled.load(std::memory_order_acquire); }
    void SetCanceled(int v) { m_canceled.store(v, std::memory_order_release); }
    SCA_ULONG GetErrorFiles() const { return m_errorFiles.load(std::memory_order_acquire); }
    SCA_ULONG GetProcessDirs() const { return m_processDirs.load(std::memory_order_acquire); }
    SCA_ULONG GetProcessFiles() const { return m_processFiles.load(std::memory_order_acquire); }
    SCA_UINT64 GetProcessSpace() const { return m_processSpace.load(std::memory_order_acquire); }
    // Milliseconds the run has taken so far.
    SCA_UINT64 GetProcessTime() const { return m_processTime.load(std::memory_order_acquire); }
    double GetFilesPerSec() const { return m_filesPerSec.load(std::memory_order_acquire); }
    double GetMBPerSec() const { return m_mbPerSec.load(std::memory_order_acquire); }
    SCA_FileScanner* GetFileScanner() { return &m_fileScanner; }
    SCA_HashCommand* GetHashCommand() { return &m_hashCommand; }
    SCA_ULONG GetSignatureType() const { return m_hashCommand.GetSignatureType(); }
    SCA_HashReport* GetHashReport() { return &m_hashReport; }
    SCA_ULONG GetSignatureCount() const { return m_hashReport.GetSignatureCount(); }

    SPP_Config* GetProductConfig() const { return m_config; }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }
    SCA_ConfigObj* GetSettings() const { return m_settings; }

private:
    SCA_HashManager(const SCA_HashManager&) = delete;
    SCA_HashManager& operator=(const SCA_HashManager&) = delete;

    void UpdateRates(SCA_UINT64 elapsedMs);
    // 1 while a run goes on (running or paused).
    int IsBusy();

protected:
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_settings;

    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    char m_statusString[SCA_NAME_SIZE] = {};
    std::atomic<int> m_canceled{0};
    std::atomic<SCA_ULONG> m_progress{0};
    std::atomic<SCA_ULONG> m_errorFiles{0};
    std::atomic<SCA_ULONG> m_processDirs{0};
    std::atomic<SCA_ULONG> m_processFiles{0};
    std::atomic<SCA_UINT64> m_processSpace{0};
    std::atomic<SCA_UINT64> m_processTime{0};
    std::atomic<double> m_filesPerSec{0};
    std::atomic<double> m_mbPerSec{0};
    SCA_FileScanner m_fileScanner;
    SCA_HashCommand m_hashCommand;
    SCA_HashReport m_hashReport;
    SCA_ProcessLog m_processLog;

    // Set while the run may go on; reset by Pause.
    SCA_Event m_runEvent{1, 1};
};
