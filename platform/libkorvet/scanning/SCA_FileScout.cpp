/*
 * Counts the files and bytes a directory scan delivers, with a fixed set of records that circles
 * between two rings. The scanner takes empty records from m_freeRing and puts filled ones into
 * m_outputRing; ThreadFunc adds each to the totals, shows it to the callback and puts it back.
 * Init sets up inputs and exclusions before StartProcess resets the rings and totals for a run.
 */
#include "SCA_FileScout.h"

#include "SCA_ConfigObj.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_FileTask.h"
#include "SCA_Format.h"
#include "SCA_Path.h"
#include "SCA_PerfCounter.h"
#include "SCA_TimeFormat.h"
#include "SPP_ConfigUser.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records in flight between the scanner and the counting thread.
constexpr SCA_ULONG kRecords = 64;

} // namespace

SCA_FileScout::SCA_FileScout(SPP_Config* config, SPP_ConfigUser* userConfig)
    : m_config(config), m_userConfig(userConfig), m_scanner(userConfig), m_freeRing(kRecords), m_outputRing(kRecords)
{
    m_scanner.SetProcessLog(&m_processLog);
    for (SCA_ULONG i = 0; i < kRecords; ++i)
        m_records.emplace_back(new SCA_FileTask(SCA_TASK_SCAN));
    m_status = 1;
}

// Members are destroyed in reverse order of declaration, so the records, rings and log go before
// m_scanner, whose threads use them. Those threads must have ended here.
SCA_FileScout::~SCA_FileScout()
{
    StopProcess(1);
    m_scanner.StopAll();
}

int SCA_FileScout::Init(SCA_List<SCA_ULONG>* inputs, SCA_ConfigObj* options)
{
    if (GetProcessStatus() == SCA_STATUS_RUNNING || !inputs || inputs->Count() == 0)
        return 0;
    m_scanner.ClearAll();
    m_processLog.ClearAll();
    for (SCA_ListItem<SCA_ULONG>& item : *inputs) {
        if (!item.name || !m_scanner.AddInput(item.name, 0))
            return 0;
    }
    SCA_ExcludeDirs* excludes = m_scanner.GetExcludeDirs();
    // The scanner's ClearAll keeps exclusions, so those of an earlier Init would otherwise still
    // apply.
    excludes->ClearAll();
    if (SCA_ExcludeDirs::HasOptionDirs(options)) {
        // As for a search: a directory that cannot be left out stops the scan.
        std::vector<std::string> dirs;
        std::vector<SCA_ExcludeDirs::OptionProblem> problems;
        if (!SCA_ExcludeDirs::ReadOptionDirs(options, &dirs, &problems)) {
            for (const SCA_ExcludeDirs::OptionProblem& p : problems)
                m_processLog.AddError(p.path.c_str(), p.why);
            return 0;
        }
        for (const std::string& dir : dirs)
            if (!excludes->AddExcludeDir(dir.c_str()))
                return 0;
    } else if (m_userConfig) {
        excludes->AddExcludeDirs(m_userConfig->GetExcludeDirs());
    }
    m_scanner.SetDirScanThreads(1);
    m_scanner.SetInputQueue(&m_freeRing);
    m_scanner.SetOutputQueue(&m_outputRing);
    m_processStatus.store(SCA_STATUS_IDLE);
    return 1;
}

int SCA_FileScout::StartProcess()
{
    if (GetProcessStatus() == SCA_STATUS_RUNNING || m_scanner.GetTaskList()->Count() == 0)
        return 0;
    SCA_FileTask* task = nullptr;
    // A canceled scan can leave records in either ring. Emptying both before the refill puts each
    // record in m_freeRing exactly once; a duplicate would let two files share a record and upset
    // the count that ends ThreadFunc.
    while (m_freeRing.Get(&task, 0)) {}
    while (m_outputRing.Get(&task, 0)) {}
    for (auto& record : m_records)
        m_freeRing.Put(record.get());
    m_scanner.ClearWorkingData();
    SetTotalFiles(0);
    SetTotalSpace(0);
    SetProcessTime(0);
    m_canceled.store(0);
    // Set before Lock: a very short scan could otherwise store its final status first and have it
    // overwritten with running.
    m_processStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        m_processStatus.store(SCA_STATUS_FAILED, std::memory_order_release);
        return 0;
    }
    return 1;
}

int SCA_FileScout::StopProcess(int cancel)
{
    // A cancel that comes after the end does not mark a finished scan as canceled.
    if (cancel && GetProcessStatus() == SCA_STATUS_RUNNING)
        m_canceled.store(1);
    Unlock("SCA_FileScout::StopProcess");
    UpdateStatusString();
    return 1;
}

SCA_ULONG SCA_FileScout::ThreadFunc()
{
    SCA_PerfCounter counter;
    SCA_ULONG status = SCA_STATUS_FAILED;
    if (m_scanner.StartProcess()) {
        for (;;) {
            if (IsStopRequested()) {
                m_canceled.store(1);
                break;
            }
            SCA_FileTask* task = nullptr;
            // The wait is limited so that a stretch without files still notices a stop request and
            // reaches the end test below.
            if (m_outputRing.Get(&task, 100) && task) {
                m_totalFiles.fetch_add(1, std::memory_order_relaxed);
                m_totalSpace.fetch_add(task->GetSize(), std::memory_order_relaxed);
                // Runs before the record goes back: after Put the scanner may refill it, so the
                // path is good only during the call.
                if (m_callback)
                    m_callback(task->GetFullName(), task->GetSize(), m_callbackData);
                m_freeRing.Put(task);
                SetProcessTime(static_cast<SCA_UINT64>(counter.GetTime()));
                continue;
            }
            // Ends only with all 64 records home: with 63 in the free ring, one may still carry an
            // uncounted file, so the loop goes round again.
            if (m_scanner.GetProcessStatus() != SCA_STATUS_RUNNING && m_outputRing.Count() == 0 &&
                m_freeRing.Count() == kRecords)
                break;
        }
        SCA_ULONG scanStatus = m_scanner.GetProcessStatus();
        m_scanner.StopAll();
        // The scanner reports a stopped scan as done, so the cancel flag decides first.
        if (m_canceled.load())
            status = SCA_STATUS_CANCELED;
        else
            status = scanStatus == SCA_STATUS_FAILED ? SCA_STATUS_FAILED : SCA_STATUS_COMPLETED;
    }
    SetProcessTime(static_cast<SCA_UINT64>(counter.GetTime()));
    // Stored with release order after the totals and time, so a poller that sees the final status
    // sees their final values too.
    m_processStatus.store(status, std::memory_order_release);
    UpdateStatusString();
    return status;
}

// 0 while no time is recorded; 500 files in 250 ms give 2000.
double SCA_FileScout::GetFilesPerSec() const
{
    SCA_UINT64 ms = GetProcessTime();
    SCA_ULONG files = m_totalFiles.load(std::memory_order_relaxed);
    return ms ? files * 1000.0 / static_cast<double>(ms) : 0.0;
}

int SCA_FileScout::UpdateStatusString()
{
    char size[64];
    SCA_FormatSize(GetTotalSpace(), size, sizeof(size));
    std::snprintf(m_statusString, sizeof(m_statusString), "Total: %s, Files: %lu", size,
                  static_cast<unsigned long>(GetTotalFiles()));
    return 1;
}

// Returns the count written: size 2 gives 4 and 8 and returns 2, a null list 0. The four items add
// up to 3084, the value of GetSupportedStatuses.
SCA_ULONG SCA_FileScout::GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size)
{
    static const SCA_ULONG kDefault[] = {4, 8, 1024, 2048};
    SCA_ULONG n = 0;
    for (SCA_ULONG item : kDefault) {
        if (!list || n >= size)
            break;
        list[n++] = item;
    }
    return n;
}

const char* SCA_FileScout::GetStatusName(SCA_ULONG item)
{
    switch (item) {
    case 4: return "Total Files";
    case 8: return "Total Space";
    case 1024: return "Process Time";
    case 2048: return "Performance";
    default: return "NA";
    }
}

const char* SCA_FileScout::GetStatusIcon(SCA_ULONG item)
{
    switch (item) {
    case 4: return "file_attr_16px.png";
    case 8: return "hard_disk_16px.png";
    case 1024: return "time_16px.png";
    case 2048: return "performance_16px.png";
    default: return "ask_16px.png";
    }
}

// An unknown item returns 0 yet still writes NA; only a null buffer or size 0 leaves nothing
// written.
int SCA_FileScout::GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    switch (item) {
    case 4: std::snprintf(buffer, size, "%lu", static_cast<unsigned long>(GetTotalFiles())); return 1;
    case 8: return SCA_FormatSize(GetTotalSpace(), buffer, size);
    case 1024: return SCA_FormatTime(GetProcessTime(), buffer, size);
    case 2048: std::snprintf(buffer, size, "%.0f Files/Sec", GetFilesPerSec()); return 1;
    default: std::snprintf(buffer, size, "NA"); return 0;
    }
}
