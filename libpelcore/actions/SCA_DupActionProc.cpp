/*
 * Carries out the actions selected in a duplicate report on a thread of its own, with workers
 * doing the file operations. Init must come first: it clears the last run, builds the list of
 * action records from the report and notes what is expected of the files. StartProcess then starts
 * ThreadFunc, whose ProcessActionList passes records to the workers through the work ring and gets
 * a token back through the slot ring when one is finished. Workers report through the counters,
 * ReleaseAction and SetFatalError. StopProcess ends the thread and settles the final status, after
 * which RemoveDoneSets or RemoveActedSets can take finished sets out of the report.
 */
#include "SCA_DupActionProc.h"

#include "SCA_DupActionProcW.h"
#include "SCA_DupReport.h"
#include "SCA_Format.h"
#include "SCA_PerfCounter.h"
#include "SCA_Report.h"
#include "SCA_System.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// One action at most is under way, so even with 32 workers the work ring has to hold no more than
// 32 stop markers and one action, 33 of its 64 places.
constexpr SCA_ULONG kRingCapacity = 64;
// Every worker needs room for its stop marker in the work ring.
constexpr SCA_ULONG kMaxWorkers = 32;

const char kTextRunning[] = "Operation In Progress, Please Wait ...";

// One row of the status display. GetStatusValue switches on the same item numbers, so a new item
// needs a row in the table, a case there and, to be shown by default, an entry in
// kDefaultStatusList.
struct StatusItem {
    SCA_ULONG item;
    const char* name;
    const char* icon;
};

const StatusItem kStatusItems[] = {
    {4, "Total Files", "file_attr_16px.png"},
    {8, "Total Space", "hard_disk_16px.png"},
    {32, "Processed Files", "file_attr_16px.png"},
    {64, "Processed Space", "hard_disk_16px.png"},
    {1024, "Process Time", "time_16px.png"},
    {2048, "Performance", "performance_16px.png"},
    {0x10000, "Freed Disk Space", "hard_disk_16px.png"},
    {0x20000, "Errors", "file_action_16px.png"},
};

// This is the order of display and differs from the table's: freed space comes before process
// time.
const SCA_ULONG kDefaultStatusList[] = {4, 8, 32, 64, 0x10000, 1024, 2048, 0x20000};

const StatusItem* FindStatusItem(SCA_ULONG item)
{
    for (const StatusItem& s : kStatusItems)
        if (s.item == item)
            return &s;
    return nullptr;
}

// The ring's count is exact only under its mutex.
SCA_ULONG LockedCount(SCA_FastDataQueue<tagSCA_DUP_ACTION*>& ring)
{
    // A ring without a mutex has nothing to lock, so its plain count is used.
    if (!ring.GetMutex())
        return ring.Count();
    SCA_MutexLock guard(ring.GetMutex());
    return ring.Count();
}

// T is deduced from both arguments, so the amount must have exactly the counter's type; that is
// why callers write SCA_ULONG{1} and not 1.
template <typename T>
void AtomicAdd(std::atomic<T>& value, T amount)
{
    value.fetch_add(amount, std::memory_order_relaxed);
}

// Pairs the work list's records with the report they were built from: the
// list holds one record per selected non-original file of every set with an
// original and an action, in set and file order, so one walk finds each
// record's file. enterSet(set item, original) comes before a set's files,
// visitFile(set, file, original, record) for each of its records, leaveSet(set
// item) after them; a visitor answering 0 ends the walk with 0. So does a
// record missing or made for another file (another path id, or, when
// sameName, another name), reported as "<context>: action list does not
// match the report".
template <class EnterSet, class VisitFile, class LeaveSet>
int WalkActionRecords(SCA_DupReport* report, tagSCA_DUP_ACTION* record, const char* context, int sameName,
                      EnterSet enterSet, VisitFile visitFile, LeaveSet leaveSet)
{
    for (SCA_DupReport::SetItem* sit = report->GetSetList()->GetHead(); sit; sit = sit->next) {
        SCA_DupSet* set = sit->element;
        SCA_DupFile* original = set->GetOriginalFile();
        // Sets without an original or an action have no records, so the record pointer must not
        // move for them.
        if (!original || set->GetActionType() == SCA_NONE)
            continue;
        // Also called for a set in which no file turns out to be selected, so visitors have to
        // cope with a set that brings no record.
        if (!enterSet(sit, original))
            return 0;
        for (SCA_DupFileItem& fit : *set->GetFileList()) {
            SCA_DupFile* file = fit.element;
            // The original is passed over even if it is marked as selected.
            if (file == original || !file->GetSelected())
                continue;
            const char* name = file->GetName() ? file->GetName() : "";
            if (!record || record->pathId != file->GetPathId() || (sameName && std::strcmp(record->name, name) != 0)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "%s: action list does not match the report", context);
                return 0;
            }
            if (!visitFile(set, file, original, record))
                return 0;
            // Moves on only for a file that has a record: a set with original A, selected B and D
            // and unselected C uses up two.
            record = record->next;
        }
        leaveSet(sit);
    }
    return 1;
}

} // namespace

SCA_DupActionProc::SCA_DupActionProc(SPP_Config* config, SPP_ConfigUser* configUser)
    : m_config(config), m_configUser(configUser), m_results("Results"), m_pauseEvent(1, 1), m_stopAllEvent(1, 1),
      m_workRing(kRingCapacity), m_slotRing(kRingCapacity), m_command(configUser)
{
    std::snprintf(m_statusText, sizeof(m_statusText), "Idle");
    m_status = 1;
}

SCA_DupActionProc::~SCA_DupActionProc()
{
    // ProcessActionList waits on this event without a time limit, so a paused thread has to be let
    // go before Unlock can end it.
    m_pauseEvent.Set();
    Unlock("SCA_DupActionProc::~SCA_DupActionProc");
    // Left only when the thread never ran its clean-up.
    StopWorkers();
}

// ---------------------------------------------------------------------------
// Process interface.

int SCA_DupActionProc::StartProcess()
{
    m_pauseEvent.Set();
    // Stored before the thread starts, because ThreadFunc writes the final status itself; stored
    // afterwards, it could overwrite the result of a short run.
    m_processStatus.store(SCA_STATUS_RUNNING, std::memory_order_release);
    SetStatusString(kTextRunning);
    SCA_ULONG err = 0;
    if (!Lock(&err)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupActionProc::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   err);
        m_processStatus.store(SCA_STATUS_FAILED, std::memory_order_release);
        return 0;
    }
    return 1;
}

// The process thread halts at its wait on the event, after dealing with the current record; an
// action already handed out is not called back.
int SCA_DupActionProc::Pause()
{
    m_pauseEvent.Reset();
    SetStatusString("Paused, Press 'Continue' To Resume ...");
    return 1;
}

int SCA_DupActionProc::Continue()
{
    m_pauseEvent.Set();
    SetStatusString(kTextRunning);
    return 1;
}

int SCA_DupActionProc::StopProcess(int cancel)
{
    // A paused thread could not notice the stop, so it is released first. The results are gathered
    // only after Unlock, when the thread no longer changes the counters.
    m_pauseEvent.Set();
    Unlock("SCA_DupActionProc::StopProcess");

    char text[SCA_NAME_SIZE];
    m_results.AddField("Total Files", GetTotalFiles(), 1);
    SCA_FormatSize(GetFreedSpace(), text, sizeof(text));
    m_results.AddField("Freed Space", text, 1);
    SCA_FormatTime(GetProcessTime(), text, sizeof(text));
    m_results.AddField("Process Time", text, 1);
    std::snprintf(text, sizeof(text), "%.0f Files/Sec", GetFilesPerSec());
    m_results.AddField("Performance", text, 1);

    // Cancelling takes precedence over the outcome of the run: a run cut short by a stop request
    // alone has been marked completed by ThreadFunc.
    if (cancel) {
        m_processStatus.store(SCA_STATUS_CANCELED, std::memory_order_release);
        SetStatusString("Operation Canceled");
    } else if (IsAborted()) {
        char descr[SCA_NAME_SIZE];
        SCA_GetErrorDescr(GetAbortStatusCode(), descr, sizeof(descr));
        SetStatusString(descr);
        // SetStatusString has just stored the error's description; the rest is appended behind it,
        // within the space that remains.
        std::size_t used = std::strlen(m_statusText);
        std::snprintf(m_statusText + used, sizeof(m_statusText) - used, ", Operation Aborted");
        // Replaces the failed status that ThreadFunc stores for an aborted run.
        m_processStatus.store(SCA_STATUS_ABORTED, std::memory_order_release);
    } else if (GetProcessStatus() == SCA_STATUS_COMPLETED) {
        // A logged failure is an error even where the action itself counted
        // as done.
        int errors = GetErrorFiles() != 0 || m_processLog.GetErrorCount() != 0;
        std::snprintf(text, sizeof(text), "Operation %s", errors ? "Completed With Errors" : "Successfully Completed");
        m_processStatus.store(errors ? SCA_STATUS_COMPLETED_ERRORS : SCA_STATUS_COMPLETED, std::memory_order_release);
        SetStatusString(text);
    } else {
        // Reached when the run failed without a fatal error from a worker, for example because the
        // workers could not be started. The status is left as it is.
        SetStatusString("Operation Failed");
    }
    return 1;
}

int SCA_DupActionProc::UpdateStatusString()
{
    char text[SCA_NAME_SIZE];
    std::snprintf(text, sizeof(text), "Total Files: " SCA_FMT_L ", Processed: " SCA_FMT_L ", Perf: %.0f Files/sec",
                  static_cast<SCA_LONG>(GetTotalFiles()), static_cast<SCA_LONG>(GetProcessedFiles()), GetFilesPerSec());
    SetStatusString(text);
    return 1;
}

void SCA_DupActionProc::SetStatusString(const char* text)
{
    // A null text gives an empty status, and one that is too long is cut to the buffer.
    std::snprintf(m_statusText, sizeof(m_statusText), "%s", text ? text : "");
}

SCA_ULONG SCA_DupActionProc::GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size)
{
    // Never writes beyond the caller's list.
    SCA_ULONG count = sizeof(kDefaultStatusList) / sizeof(kDefaultStatusList[0]);
    if (!list)
        return 0;
    // The size counts entries, not bytes: with room for 3 the caller gets 4, 8 and 32 and the
    // answer 3.
    if (size < count)
        count = size;
    for (SCA_ULONG i = 0; i < count; ++i)
        list[i] = kDefaultStatusList[i];
    return count;
}

const char* SCA_DupActionProc::GetStatusName(SCA_ULONG item)
{
    const StatusItem* s = FindStatusItem(item);
    return s ? s->name : "NA";
}

const char* SCA_DupActionProc::GetStatusIcon(SCA_ULONG item)
{
    const StatusItem* s = FindStatusItem(item);
    return s ? s->icon : "ask_16px.png";
}

// An unknown item still fills the buffer with "NA" but answers 0; with no buffer nothing is
// written.
int SCA_DupActionProc::GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    switch (item) {
    case 4: std::snprintf(buffer, size, SCA_FMT_UL, GetTotalFiles()); return 1;
    case 8: SCA_FormatSize(GetTotalSpace(), buffer, size); return 1;
    case 32: std::snprintf(buffer, size, SCA_FMT_UL, GetProcessedFiles()); return 1;
    case 64: SCA_FormatSize(GetProcessedSpace(), buffer, size); return 1;
    case 1024: SCA_FormatTime(GetProcessTime(), buffer, size); return 1;
    case 2048: std::snprintf(buffer, size, "%.0f Files/Sec", GetFilesPerSec()); return 1;
    case 0x10000: SCA_FormatSize(GetFreedSpace(), buffer, size); return 1;
    // Counts the log's errors, not m_errorFiles; StopProcess looks at both.
    case 0x20000: std::snprintf(buffer, size, SCA_FMT_UL, m_processLog.GetErrorCount()); return 1;
    default: std::snprintf(buffer, size, "NA"); return 0;
    }
}

// ---------------------------------------------------------------------------
// Preparation.

int SCA_DupActionProc::ResetAll()
{
    m_processStatus.store(SCA_STATUS_IDLE, std::memory_order_release);
    m_canceled = 0;
    m_aborted.store(0);
    m_abortCode.store(SCA_NONE);
    m_progress.store(0);
    m_totalFiles.store(0);
    m_totalSpace = 0;
    m_processedFiles.store(0);
    m_processedSpace.store(0);
    m_selectedFiles = 0;
    m_selectedSpace = 0;
    m_freedSpace.store(0);
    m_errorFiles.store(0);
    m_submittedActions.store(0);
    m_completedActions.store(0);
    m_processTime.store(0);
    m_filesPerSec.store(0.0);
    // The expectations are keyed by records that live in m_pool and point into m_orgStamps, so
    // they go before either of them. Nothing may still be using records of the last run when this
    // is called.
    m_expect.clear();
    m_orgStamps.clear();
    m_actionList = tagSCA_DUP_ACTION_LIST{};
    m_pool.Reset();
    m_paths.ClearAll();
    m_results.Clear();
    m_processLog.ClearAll();
    // The rings can still hold pointers into the pool, among them the last run's token. Left in
    // place, that token would let two actions run at once in the next run.
    m_workRing.Reset();
    m_slotRing.Reset();
    // Left set by a fatal error, this event would abort the next run at its first record.
    m_stopAllEvent.Reset();
    return 1;
}

int SCA_DupActionProc::Init(SCA_DupReport* report, SCA_ConfigObj*, SCA_ULONG workerCount)
{
    // Done before the report is checked, so even a failing Init drops the state of the last run.
    ResetAll();
    if (!report)
        return 0;
    // These come from the report's own counters; UpdateRate measures progress against the selected
    // space.
    m_selectedFiles = report->GetSelectedFiles();
    m_selectedSpace = report->GetSelectedSpace();
    // A run without a worker would wait for ever for its first action.
    m_workerCount = workerCount == 0 ? 1 : (workerCount > kMaxWorkers ? kMaxWorkers : workerCount);
    if (!m_paths.SetContent(report->GetPathHash()))
        return 0;
    if (!report->BuildActionList(&m_pool, &m_actionList))
        return 0;
    if (m_actionList.count == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "No duplicate files actions selected.");
        return 0;
    }
    // Needs the finished action list, as the expectations are keyed by its records.
    if (!BuildExpectations(report))
        return 0;
    ++m_runNumber;
    return 1;
}

int SCA_DupActionProc::BuildExpectations(SCA_DupReport* report)
{
    // Set when the walk enters a set and then stored in each of its records, so that they share
    // one stamp of the original.
    SCA_DupFileStamp* orgStamp = nullptr;
    return WalkActionRecords(
        report, m_actionList.head, "SCA_DupActionProc::Init", 1,
        [&](SCA_DupReport::SetItem* sit, SCA_DupFile* original) {
            try {
                const SCA_DupFileStamp* known = sit->element->GetFileStamp(original->GetFileId());
                // Records keep this address, so m_orgStamps must be a container that does not move
                // its elements as it grows. An original without a stamp gets a default one.
                orgStamp = &m_orgStamps.emplace_back(known ? *known : SCA_DupFileStamp{});
            } catch (const std::bad_alloc&) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupActionProc::Init: cannot alloc action check table");
                return 0;
            }
            return 1;
        },
        [&](SCA_DupSet* set, SCA_DupFile* file, SCA_DupFile* original, tagSCA_DUP_ACTION* record) {
            const SCA_DupFileStamp* dupStamp = set->GetFileStamp(file->GetFileId());
            // Running out of memory is turned into a 0 that ends the walk and makes Init fail,
            // instead of an exception leaving it.
            try {
                m_expect[record] = SCA_DupActionExpect{
                    file->GetModificationDate(), original->GetModificationDate(),           original->GetFileSize(),
                    report->GetTimeResolution(), dupStamp ? *dupStamp : SCA_DupFileStamp{}, orgStamp};
            } catch (const std::bad_alloc&) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupActionProc::Init: cannot alloc action check table");
                return 0;
            }
            return 1;
        },
        [](SCA_DupReport::SetItem*) {});
}

SCA_ULONG SCA_DupActionProc::RemoveDoneSets(SCA_DupReport* report)
{
    if (!report)
        return 0;
    // A set goes when it has records and every one of them ended done; of
    // a set whose actions partly failed, the files acted on go and the set
    // stays with the rest.
    std::vector<SCA_ULONG> done;
    // Set id and file id of files to take out singly. Deletions are collected here and made after
    // the walk, which would otherwise lose its place in the lists.
    std::vector<std::pair<SCA_ULONG, SCA_ULONG>> doneFiles;
    std::vector<SCA_ULONG> setDoneFiles;
    int records = 0;
    int allDone = 1;
    int matched = WalkActionRecords(
        report, m_actionList.head, "SCA_DupActionProc::RemoveDoneSets", 0,
        [&](SCA_DupReport::SetItem*, SCA_DupFile*) {
            records = 0;
            allDone = 1;
            setDoneFiles.clear();
            return 1;
        },
        [&](SCA_DupSet*, SCA_DupFile* file, SCA_DupFile*, tagSCA_DUP_ACTION* record) {
            ++records;
            if (record->state != SCA_DUP_ACTION_STATE_DONE)
                allDone = 0;
            else
                setDoneFiles.push_back(file->GetFileId());
            return 1;
        },
        [&](SCA_DupReport::SetItem* sit) {
            // Of a set with the states done, done and failed, the two finished files are noted for
            // removal and the set stays.
            if (records > 0 && allDone) {
                done.push_back(sit->id);
                return;
            }
            for (SCA_ULONG fileId : setDoneFiles)
                doneFiles.emplace_back(sit->id, fileId);
        });
    // When list and report do not match, nothing is removed.
    if (!matched)
        return 0;
    for (SCA_ULONG id : done)
        report->DeleteSet(id);
    for (const auto& [setId, fileId] : doneFiles)
        report->DeleteSetFile(setId, fileId);
    // After the deletions the report no longer lines up with m_actionList, so the list cannot be
    // walked against it again until the next Init.
    report->UpdateSelectedCounters();
    // Whole sets and single files are added up: 2 sets and 3 files answer 5.
    return static_cast<SCA_ULONG>(done.size() + doneFiles.size());
}

SCA_ULONG SCA_DupActionProc::RemoveActedSets(SCA_DupReport* report)
{
    if (!report)
        return 0;
    // A set goes when at least one of its records was ticked and every
    // ticked one ended done; an unticked record (state 0) was the user's
    // choice, not work left undone.
    std::vector<SCA_ULONG> done;
    int ticked = 0;
    int allDone = 1;
    int matched = WalkActionRecords(
        report, m_actionList.head, "SCA_DupActionProc::RemoveActedSets", 1,
        [&](SCA_DupReport::SetItem*, SCA_DupFile*) {
            ticked = 0;
            allDone = 1;
            return 1;
        },
        [&](SCA_DupSet*, SCA_DupFile*, SCA_DupFile*, tagSCA_DUP_ACTION* record) {
            // States done, 0, done let the set go; done, 0, failed keep it. A set with nothing but
            // state 0 stays too, because ticked remains 0.
            if (record->state == 0)
                return 1;
            ++ticked;
            if (record->state != SCA_DUP_ACTION_STATE_DONE)
                allDone = 0;
            return 1;
        },
        [&](SCA_DupReport::SetItem* sit) {
            if (ticked > 0 && allDone)
                done.push_back(sit->id);
        });
    if (!matched)
        return 0;
    for (SCA_ULONG id : done)
        report->DeleteSet(id);
    report->UpdateSelectedCounters();
    return static_cast<SCA_ULONG>(done.size());
}

// Null for a record without an entry, such as a marker. The pointer leads into m_expect and is
// valid until the next ResetAll.
const SCA_DupActionExpect* SCA_DupActionProc::GetExpect(const tagSCA_DUP_ACTION* action) const
{
    auto it = m_expect.find(action);
    return it == m_expect.end() ? nullptr : &it->second;
}

void SCA_DupActionProc::NoteOriginalChanged(const tagSCA_DUP_ACTION* action, SCA_UINT64 changeTimeNs)
{
    // The records of a set share one orgStamp, so a change time noted for one action is what the
    // set's later actions are checked against. A stamp that was never known is left alone.
    auto it = m_expect.find(action);
    if (it != m_expect.end() && it->second.orgStamp && it->second.orgStamp->IsKnown())
        it->second.orgStamp->changeTimeNs = changeTimeNs;
}

// ---------------------------------------------------------------------------
// Counters.

void SCA_DupActionProc::AddCompletedTask()
{
    SCA_MutexLock guard(&m_counterMutex);
    AtomicAdd(m_completedActions, SCA_ULONG{1});
}

void SCA_DupActionProc::AddFreedSpace(SCA_UINT64 bytes)
{
    SCA_MutexLock guard(&m_counterMutex);
    AtomicAdd(m_freedSpace, bytes);
}

void SCA_DupActionProc::AddProcessedFile(SCA_UINT64 size)
{
    SCA_MutexLock guard(&m_counterMutex);
    AtomicAdd(m_processedFiles, SCA_ULONG{1});
    AtomicAdd(m_processedSpace, size);
}

void SCA_DupActionProc::AddErrorFile()
{
    SCA_MutexLock guard(&m_counterMutex);
    AtomicAdd(m_errorFiles, SCA_ULONG{1});
}

// Has to be called once for each action taken from the work ring; otherwise the token does not
// come back and the submitted and completed counts never meet.
int SCA_DupActionProc::ReleaseAction(tagSCA_DUP_ACTION* action)
{
    // Counted first: the processor compares submitted and completed actions
    // once it holds the token again.
    AddCompletedTask();
    // The finished record itself serves as the token. ProcessActionList only needs to receive
    // something and does not look at which record it is.
    m_slotRing.Put(action);
    return 1;
}

void SCA_DupActionProc::SetFatalError(SCA_ULONG code)
{
    // The code is stored before the event is set, so whoever sees the event also finds the reason.
    SetAbortStatusCode(code);
    m_stopAllEvent.Set();
}

// Takes the time since the last call, not since the start. 50 files after 200 ms in total give 50
// / 0.2 = 250 files per second.
void SCA_DupActionProc::UpdateRate(SCA_UINT64 elapsedMs)
{
    SCA_UINT64 time = m_processTime.load(std::memory_order_relaxed) + elapsedMs;
    m_processTime.store(time, std::memory_order_relaxed);
    SCA_ULONG total = GetTotalFiles();
    m_filesPerSec.store(time && total ? total / (static_cast<double>(time) / 1000.0) : 0.0, std::memory_order_relaxed);
    SCA_UINT64 freed = GetFreedSpace();
    SCA_ULONG percent = 0;
    // Progress follows freed space, not files: 300 of 1200 bytes give 25. The floating-point
    // product cannot overflow as an integer one could. With no selected space it stays 0 until the
    // run ends.
    if (m_selectedSpace)
        percent = freed >= m_selectedSpace ? 100 : static_cast<SCA_ULONG>(freed * 100.0 / m_selectedSpace);
    m_progress.store(percent, std::memory_order_relaxed);
}

int SCA_DupActionProc::BuildProgressString(char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    char space[SCA_NAME_SIZE];
    SCA_FormatSize(GetFreedSpace(), space, sizeof(space));
    SCA_ULONG total = GetTotalFiles();
    std::snprintf(buffer, size, "Freed: " SCA_FMT_L " File%s, %s", static_cast<SCA_LONG>(total), total == 1 ? "" : "s",
                  space);
    return 1;
}

int SCA_DupActionProc::ShowResults()
{
    for (SCA_Field* f = m_results.GetHead(); f; f = f->GetNext()) {
        const char* value = f->GetValue();
        if (value && *value)
            std::printf("%-30s - %s\n", f->GetName(), value);
        else
            std::printf("%-30s\n", f->GetName());
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The run.

tagSCA_DUP_ACTION* SCA_DupActionProc::NewMarker()
{
    // The memory belongs to m_pool and is given back with it in ResetAll, so markers are not freed
    // one by one.
    auto* marker = static_cast<tagSCA_DUP_ACTION*>(m_pool.AllocBuffer(sizeof(tagSCA_DUP_ACTION)));
    if (marker)
        *marker = tagSCA_DUP_ACTION{};
    return marker;
}

// Each token allows one action to be under way, so count is the limit on actions running at the
// same time.
int SCA_DupActionProc::FillOutputQueue(SCA_ULONG count)
{
    for (SCA_ULONG i = 0; i < count; ++i) {
        tagSCA_DUP_ACTION* token = NewMarker();
        if (!token || !m_slotRing.Put(token))
            return 0;
    }
    return 1;
}

int SCA_DupActionProc::StartWorkers()
{
    for (SCA_ULONG i = 0; i < m_workerCount; ++i) {
        // The pointer owns the worker until the list has taken it, so one that fails its checks is
        // deleted here.
        std::unique_ptr<SCA_DupActionProcW> created(new (std::nothrow) SCA_DupActionProcW(
            this, &m_workRing, &m_pauseEvent, &m_stopAllEvent, &m_paths, &m_processLog));
        SCA_DupActionProcW* worker = nullptr;
        if (created && created->GetStatus()) {
            created->SetWorkerId(i);
            if (m_workers.AddItemToTail(created.get(), i))
                worker = created.release();
        }
        SCA_ULONG err = 0;
        // If one worker cannot be started, those already running are stopped too: the run has all
        // its workers or none. One that is in the list but did not start is deleted by
        // StopWorkers.
        if (!worker || !worker->Lock(&err)) {
            StopWorkers();
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupActionProc::DoListProc: Cannot start process threads");
            return 0;
        }
    }
    return 1;
}

int SCA_DupActionProc::StopWorkers()
{
    // All markers go in before the first worker is waited for. Which worker takes which marker is
    // not fixed, so putting one and waiting for one in turn could wait for a worker whose marker
    // another had taken.
    for (SCA_ULONG i = 0; i < m_workers.Count(); ++i) {
        tagSCA_DUP_ACTION* marker = NewMarker();
        if (marker)
            m_workRing.Put(marker);
    }
    for (SCA_ListItem<SCA_DupActionProcW*>& item : m_workers) {
        if (item.element) {
            // The thread is ended before its object is deleted.
            item.element->Unlock("SCA_DupActionProc::StopWorkers");
            delete item.element;
            item.element = nullptr;
        }
    }
    // With the list empty, a further call, as from the destructor, finds nothing to do.
    m_workers.Clear();
    return 1;
}

SCA_ULONG SCA_DupActionProc::ThreadFunc()
{
    int done = ProcessActionList();
    m_processStatus.store(done ? SCA_STATUS_COMPLETED : SCA_STATUS_FAILED, std::memory_order_release);
    return done ? 1 : 0;
}

int SCA_DupActionProc::ProcessActionList()
{
    // One token: whatever the worker count, one file operation at a time, in
    // list order.
    if (!FillOutputQueue(1))
        return 0;
    if (!StartWorkers())
        return 0;
    SCA_PerfCounter counter;

    for (tagSCA_DUP_ACTION* action = m_actionList.head; action; action = action->next) {
        // Records in another state, such as those that were not ticked, are neither handed out nor
        // counted.
        if (action->state == SCA_DUP_ACTION_STATE_TODO && action->actionType != 0) {
            tagSCA_DUP_ACTION* token = nullptr;
            int haveToken = 0;
            // Waits for the previous action to finish, in short steps so that a stop request is
            // noticed; the loop then ends without a token.
            while (!IsStopRequested()) {
                if (m_slotRing.Get(&token, 100)) {
                    haveToken = 1;
                    break;
                }
            }
            // After a fatal failure the token comes back, but nothing more is
            // handed out.
            if (haveToken && !m_stopAllEvent.IsSet()) {
                m_workRing.Put(action);
                // A worker may finish the action before this count is raised. That does no harm,
                // since the two counts are compared only after the loop, on this same thread.
                AtomicAdd(m_submittedActions, SCA_ULONG{1});
            } else if (haveToken) {
                m_slotRing.Put(token);
            }
            AtomicAdd(m_totalFiles, SCA_ULONG{1});
        }
        if (counter.GetElapsedMs() >= 200) {
            SCA_UINT64 elapsed = counter.GetElapsedMs();
            // Restarted each time, because UpdateRate adds the interval to the total.
            counter.Start();
            UpdateRate(elapsed);
        }
        // Passes at once unless paused. Time spent here still counts as process time, as the
        // counter keeps running.
        m_pauseEvent.Wait(SCA_INFINITE);
        if (IsStopRequested())
            break;
        if (m_stopAllEvent.IsSet()) {
            m_aborted.store(1);
            break;
        }
    }

    // A timeout means that no stop was requested, so the outstanding work is waited for; after a
    // stop request that wait is skipped.
    if (GetStopEvent()->Wait(100) == SCA_WAIT_TIMEOUT) {
        // Both tests are needed: an action already taken from the ring but not finished shows only
        // in the counts, as with 5 submitted, 4 completed and an empty ring.
        while (LockedCount(m_workRing) != 0 || GetSubmittedActions() != GetCompletedActions()) {
            if (m_stopAllEvent.IsSet()) {
                m_aborted.store(1);
                break;
            }
            if (counter.GetElapsedMs() >= 200) {
                SCA_UINT64 elapsed = counter.GetElapsedMs();
                counter.Start();
                UpdateRate(elapsed);
            }
            if (GetStopEvent()->Wait(100) == SCA_WAIT_OK)
                break;
        }
    }

    StopWorkers();

    // Looked at again after the workers have ended, since the last action may have raised a fatal
    // error after the loops above last checked.
    if (m_stopAllEvent.IsSet())
        m_aborted.store(1);
    UpdateRate(counter.GetElapsedMs());
    // A run of less than a millisecond would show a rate of 0, so it is counted as 1 ms: 3 files
    // then give 3000 files per second.
    if (m_processTime.load() == 0)
        UpdateRate(1);
    // Set outright, because the share of freed space may stay below 100 at the end, for instance
    // when some files failed.
    m_progress.store(IsAborted() ? 0 : 100);
    return IsAborted() ? 0 : 1;
}
