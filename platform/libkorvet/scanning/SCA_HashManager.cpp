/*
 * Runs one hash scan at a time on the manager's own thread and collects the signatures in a
 * report. Init copies a command, StartProcess clears the last results and starts the thread, and
 * ThreadFunc starts the directory scanner and hashes the files it finds. File records circle
 * between two queues, from free to scanned and back, so a fixed number of them serves a scan of
 * any size. The run event holds the loop during a pause.
 */
#include "SCA_HashManager.h"

#include "SCA_FileSig.h"
#include "SCA_FileTask.h"
#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SCA_System.h"
#include "SCA_TimeFormat.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// File records circulating between the scanner and the hashing loop.
constexpr SCA_ULONG kScanRecords = 64;
// How long the hashing loop waits for a file before it looks at the scanner.
constexpr SCA_ULONG kPollMs = 50;

struct StatusItem {
    SCA_ULONG item;
    const char* name;
    const char* icon;
};

const StatusItem kStatusItems[] = {
    {SCA_HashManager::STATUS_DIRS, "Total Dirs", "folder_16px.png"},
    {SCA_HashManager::STATUS_FILES, "Total Files", "file_attr_16px.png"},
    {SCA_HashManager::STATUS_SPACE, "Total Space", "hard_disk_16px.png"},
    {SCA_HashManager::STATUS_TIME, "Process Time", "time_16px.png"},
    {SCA_HashManager::STATUS_PERFORMANCE, "Performance", "performance_16px.png"},
    {SCA_HashManager::STATUS_ERRORS, "Errors", "file_action_16px.png"},
};

const StatusItem* FindItem(SCA_ULONG item)
{
    for (const StatusItem& s : kStatusItems)
        if (s.item == item)
            return &s;
    return nullptr;
}

SCA_UINT64 ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return static_cast<SCA_UINT64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

SCA_HashManager::SCA_HashManager(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings)
    : m_config(config), m_user(user), m_settings(settings), m_fileScanner(user), m_hashCommand(user)
{
    m_status = 1;
}

SCA_HashManager::~SCA_HashManager()
{
    StopProcess(1);
}

int SCA_HashManager::IsBusy()
{
    if (!IsRunning())
        return 0;
    SCA_ULONG status = GetProcessStatus();
    if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED)
        return 1;
    // The run has ended and its thread only returns; wait for that so that
    // a caller who saw the final status may start again at once.
    Wait(SCA_INFINITE);
    return 0;
}

int SCA_HashManager::Init(SCA_HashCommand* command)
{
    if (!command || IsBusy())
        return 0;
    // Handing in the held command itself must end here, as the Clear below would empty the very
    // inputs that are to be copied.
    if (command == &m_hashCommand)
        return 1;
    // The copy goes through the stored form, so only what Serialize writes reaches the held
    // command. The earlier inputs are gone even when the copy fails.
    SCA_ConfigObj copy("HashCommand");
    m_hashCommand.GetInputs()->Clear();
    if (!command->Serialize(&copy) || !m_hashCommand.Deserialize(&copy)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashManager::Init: cannot copy the hash command");
        return 0;
    }
    return 1;
}

int SCA_HashManager::StartProcess()
{
    if (IsBusy()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashManager::StartProcess: a hash scan is already running");
        return 0;
    }
    if (m_hashCommand.GetInputs()->Count() == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashManager::StartProcess: the hash command has no input");
        return 0;
    }
    m_hashReport.ClearAll();
    m_processLog.ClearAll();
    m_canceled.store(0);
    m_progress.store(0);
    m_errorFiles.store(0);
    m_processDirs.store(0);
    m_processFiles.store(0);
    m_processSpace.store(0);
    m_processTime.store(0);
    m_filesPerSec.store(0);
    m_mbPerSec.store(0);
    m_statusString[0] = 0;
    m_runEvent.Set();
    // Stored before the thread starts; stored afterwards, it could overwrite the final status of a
    // very short run.
    m_processStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        m_processStatus.store(SCA_STATUS_FAILED, std::memory_order_release);
        char descr[SCA_NAME_SIZE];
        SCA_GetErrorDescr(error, descr, sizeof(descr));
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashManager::StartProcess: cannot start the hash thread - %s", descr);
        return 0;
    }
    return 1;
}

int SCA_HashManager::Pause()
{
    if (GetProcessStatus() != SCA_STATUS_RUNNING)
        return 0;
    // Only the step from one file to the next is held: a file being hashed is still read to its
    // end, because its signature listens to the stop event and not to this one.
    m_runEvent.Reset();
    m_processStatus.store(SCA_STATUS_PAUSED, std::memory_order_release);
    return 1;
}

int SCA_HashManager::Continue()
{
    if (GetProcessStatus() != SCA_STATUS_PAUSED)
        return 0;
    // While the event is still reset the loop cannot reach its normal end, so this status cannot
    // overwrite the final one; with the two lines swapped it could.
    m_processStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    m_runEvent.Set();
    return 1;
}

int SCA_HashManager::StopProcess(int cancel)
{
    // The flag goes up before Unlock so that ThreadFunc, once it has left its loop, can tell a
    // cancel from a plain stop.
    if (cancel && IsRunning())
        m_canceled.store(1, std::memory_order_release);
    // A paused thread must see its stop event.
    m_runEvent.Set();
    Unlock("SCA_HashManager::StopProcess");
    return 1;
}

int SCA_HashManager::UpdateStatusString()
{
    char size[SCA_DATE_SIZE];
    SCA_FormatSize(GetProcessSpace(), size, sizeof(size));
    std::snprintf(m_statusString, sizeof(m_statusString), "Total: %s, Files: " SCA_FMT_UL, size, GetProcessFiles());
    return 1;
}

SCA_ULONG SCA_HashManager::GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size)
{
    SCA_ULONG n = 0;
    for (const StatusItem& s : kStatusItems) {
        if (!list || n >= size)
            break;
        list[n++] = s.item;
    }
    return n;
}

const char* SCA_HashManager::GetStatusName(SCA_ULONG item)
{
    const StatusItem* s = FindItem(item);
    return s ? s->name : "NA";
}

const char* SCA_HashManager::GetStatusIcon(SCA_ULONG item)
{
    const StatusItem* s = FindItem(item);
    return s ? s->icon : "ask_16px.png";
}

int SCA_HashManager::GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    switch (item) {
    case STATUS_DIRS: std::snprintf(buffer, size, SCA_FMT_UL, GetProcessDirs()); return 1;
    case STATUS_FILES: std::snprintf(buffer, size, SCA_FMT_UL, GetProcessFiles()); return 1;
    case STATUS_SPACE: SCA_FormatSize(GetProcessSpace(), buffer, size); return 1;
    case STATUS_TIME: SCA_FormatTime(GetProcessTime(), buffer, size); return 1;
    case STATUS_PERFORMANCE: std::snprintf(buffer, size, "%.2f MB/Sec", GetMBPerSec()); return 1;
    // Taken from the process log, which the scanner is given as well, and not from m_errorFiles,
    // which counts only files the hashing loop failed on.
    case STATUS_ERRORS: std::snprintf(buffer, size, SCA_FMT_UL, m_processLog.GetErrorCount()); return 1;
    default: std::snprintf(buffer, size, "NA"); return 0;
    }
}

void SCA_HashManager::UpdateRates(SCA_UINT64 elapsedMs)
{
    m_processTime.store(elapsedMs, std::memory_order_release);
    double seconds = static_cast<double>(elapsedMs) / 1000.0;
    if (seconds <= 0)
        return;
    // Example: 300 files with 629145600 bytes in 12000 ms give 300 / 12 = 25 files and 600 / 12 =
    // 50 MB a second.
    m_filesPerSec.store(static_cast<double>(GetProcessFiles()) / seconds, std::memory_order_release);
    m_mbPerSec.store(static_cast<double>(GetProcessSpace()) / (1024.0 * 1024.0) / seconds, std::memory_order_release);
}

SCA_ULONG SCA_HashManager::ThreadFunc()
{
    const auto start = std::chrono::steady_clock::now();
    const SCA_ULONG sigType = m_hashCommand.GetSignatureType();
    m_hashReport.SetSignatureType(sigType);
    m_hashReport.SetReportTitle(m_hashCommand.GetReportTitle());

    // The records are owned here while the queues carry bare pointers, so the scanner must have
    // stopped before this function returns.
    std::vector<std::unique_ptr<SCA_FileTask>> records;
    SCA_FastDataQueue<SCA_FileTask*> freeRecords(2 * kScanRecords);
    SCA_FastDataQueue<SCA_FileTask*> scanned(2 * kScanRecords);
    for (SCA_ULONG i = 0; i < kScanRecords; ++i) {
        records.emplace_back(new SCA_FileTask(SCA_TASK_SCAN));
        freeRecords.Put(records.back().get());
    }

    m_fileScanner.ClearAll();
    m_fileScanner.SetCommand(&m_hashCommand);
    m_fileScanner.SetProcessLog(&m_processLog);
    m_fileScanner.SetDirScanThreads(m_hashCommand.GetDirScanThreads() ? m_hashCommand.GetDirScanThreads() : 1);
    m_fileScanner.SetDirScanMode(m_hashCommand.GetDirScanMode());
    m_fileScanner.SetInputQueue(&freeRecords);
    m_fileScanner.SetOutputQueue(&scanned);
    if (!m_fileScanner.AddInputs(m_hashCommand.GetInputs()) || !m_fileScanner.StartProcess()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashManager::ThreadFunc: cannot start the directory scan");
        // The queues are locals, so the scanner must not keep pointers to them after this early
        // return.
        m_fileScanner.SetInputQueue(nullptr);
        m_fileScanner.SetOutputQueue(nullptr);
        m_processStatus.store(SCA_STATUS_FAILED, std::memory_order_release);
        return 0;
    }

    // The scanner pauses after each file, the signature before each block.
    SCA_FileSig sig(GetStopEvent(), 0, 0, 0);
    sig.SetBlockDelay(m_hashCommand.GetBlockDelay());
    SCA_FileSigResult result;
    while (!IsStopRequested()) {
        if (!m_runEvent.IsSet()) {
            m_runEvent.Wait(kPollMs);
            continue;
        }
        SCA_FileTask* task = nullptr;
        if (!scanned.Get(&task, kPollMs) || !task) {
            m_processDirs.store(m_fileScanner.GetTotalDirs(), std::memory_order_release);
            UpdateRates(ElapsedMs(start));
            // Three things must hold before the loop ends: the scanner no longer runs, no file
            // waits, and all 64 records are free again. With 63 free, one record is still out and
            // may yet bring a file.
            if (m_fileScanner.GetProcessStatus() != SCA_STATUS_RUNNING && scanned.Count() == 0 &&
                freeRecords.Count() == kScanRecords)
                break;
            continue;
        }
        SCA_ULONG error = 0;
        // The listed size is the expected size, so a file that has grown or shrunk since the scan
        // fails with EBUSY and is logged. A read broken off by the stop event gives ECANCELED,
        // which is not logged.
        if (sig.CalcSignature(sigType, task->GetFullName(), task->GetSize(), &result, &error)) {
            if (m_hashReport.AddSignature(task->GetDirName(), task->GetFileName(), result.size, result.signature,
                                          result.sigLength)) {
                m_processFiles.fetch_add(1, std::memory_order_acq_rel);
                m_processSpace.fetch_add(result.size, std::memory_order_acq_rel);
            } else {
                m_errorFiles.fetch_add(1, std::memory_order_acq_rel);
                m_processLog.AddError(task->GetFullName(), "Cannot store the signature");
            }
        } else if (error != ECANCELED) {
            char descr[SCA_NAME_SIZE];
            SCA_GetErrorDescr(error, descr, sizeof(descr));
            m_errorFiles.fetch_add(1, std::memory_order_acq_rel);
            m_processLog.AddError(task->GetFullName(), descr);
        }
        // Returned after a failure as well: one lost record would keep the free count below 64,
        // and the loop would not end by itself.
        freeRecords.Put(task);
        m_processDirs.store(m_fileScanner.GetTotalDirs(), std::memory_order_release);
        UpdateRates(ElapsedMs(start));
    }

    // Read before StopAll, so that a stop requested after this point does not turn a finished run
    // into a cancelled one.
    int stopped = IsStopRequested();
    // The scanner is stopped before its queues are taken away, since it may still be using them.
    m_fileScanner.StopAll();
    int scanFailed = m_fileScanner.GetProcessStatus() == SCA_STATUS_FAILED;
    m_processDirs.store(m_fileScanner.GetTotalDirs(), std::memory_order_release);
    m_fileScanner.SetInputQueue(nullptr);
    m_fileScanner.SetOutputQueue(nullptr);

    UpdateRates(ElapsedMs(start));
    m_hashReport.SetTotalSpace(GetProcessSpace());
    m_hashReport.SetMBPerSec(GetMBPerSec());
    UpdateStatusString();

    SCA_ULONG status = SCA_STATUS_COMPLETED;
    // A cancel wins over a failed scan. A stop without the cancel flag ends as completed unless
    // the scan failed; single files that failed do not change the status.
    if (stopped && GetCanceled())
        status = SCA_STATUS_CANCELED;
    else if (scanFailed)
        status = SCA_STATUS_FAILED;
    if (status == SCA_STATUS_COMPLETED)
        SetProgress(100);
    // Stored last, after the report and the status text are filled, because IsBusy takes a final
    // status as the end of the run.
    m_processStatus.store(status, std::memory_order_release);
    return status;
}
