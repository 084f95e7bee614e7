/*
 * Walks the sets of a duplicate report on a worker thread and hands each matching file to a search
 * report. StartSearch stops any earlier search, stores the caller's pointers without owning them,
 * and starts the thread; ThreadFunc then runs DoSearch, which calls ProcessFile for one file after
 * another. Counters, status and text are atomics, so a polling thread can read them meanwhile. One
 * task object is refilled for each file, so only one search can run per finder.
 */
#include "SCA_DupFinder.h"

#include "SCA_ClsModule.h"
#include "SCA_DupFileTask.h"
#include "SCA_DupReport.h"
#include "SCA_FileTask.h"
#include "SCA_PerfCounter.h"
#include "SCA_Report.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchResult.h"

#include <new>

namespace {

// Codes of a search report that is full; the search counts as completed.
constexpr SCA_ULONG kErrReportFull1 = 100120;
constexpr SCA_ULONG kErrReportFull2 = 100191;

} // namespace

// The task is allocated without throwing; a failed allocation shows as object status 0, so check
// it before starting a search.
SCA_DupFinder::SCA_DupFinder(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
    : m_config(config), m_user(user), m_params(params), m_task(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN))
{
    SCA_ClsModule::InstallCategoryMatcher();
    SCA_ThreadObj::SetStatus(m_task ? 1 : 0);
}

SCA_DupFinder::~SCA_DupFinder()
{
    ClearAll();
    // A search that ended by itself is joined before the members go.
    Unlock(__FILE__);
}

int SCA_DupFinder::StopAll()
{
    if (m_processStatus.load() != SCA_STATUS_IDLE) {
        Unlock(__FILE__);
        // Stored after the join, because the ending thread writes its own final status and would
        // overwrite an earlier 10.
        m_processStatus.store(SCA_STATUS_IDLE);
    }
    return 1;
}

int SCA_DupFinder::ClearAll()
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopAll();
    m_processStatus.store(SCA_STATUS_IDLE);
    m_statusCode.store(0);
    m_progress.store(0);
    m_processed.store(0);
    m_totalFiles.store(0);
    m_totalSpace.store(0);
    m_statusText.store("Idle");
    return 1;
}

int SCA_DupFinder::StartSearch(SCA_DupReport* report, SCA_SearchCommand* command, SCA_SearchReport* searchReport)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopAll();
    ClearAll();
    // Join a search that ended by itself before its fields are replaced.
    Unlock(__FILE__);
    // A null argument is refused only after the previous search was stopped and its counters
    // cleared.
    if (!report || !command || !searchReport)
        return 0;
    m_command = command;
    m_report = report;
    m_pathHash = report->GetPathHash();
    m_userList = report->GetUserList();
    m_searchReport = searchReport;
    m_processTime.store(0);
    m_filesPerSec.store(0);
    m_processed.store(0);
    m_progress.store(0);
    // A failure here leaves status 10 and the text "Idle"; only a thread that cannot start sets
    // the failed status.
    if (!searchReport->GetUserList()->AddUser("Unknown", nullptr) || !command->Init(m_config, m_user, m_params))
        return 0;
    m_totalFiles.store(report->GetTotalFiles());
    m_totalSpace.store(report->GetTotalSpace());
    m_statusText.store("Search in Progress, Please Wait ...");
    // Set before the thread starts: a short search could finish first, and its final status would
    // then be overwritten with running.
    m_processStatus.store(SCA_STATUS_RUNNING);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        m_statusCode.store(error);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupFinder::StartSearch: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        m_statusText.store("Cannot Start Search Operation");
        m_processStatus.store(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

SCA_ULONG SCA_DupFinder::ThreadFunc()
{
    SCA_PerfCounter counter;
    SCA_ULONG error = 0;
    int ok = DoSearch(&error);
    if (!ok && (error == kErrReportFull1 || error == kErrReportFull2))
        ok = 1;
    SCA_UINT64 time = static_cast<SCA_UINT64>(counter.GetTime());
    m_processTime.store(time);
    // Time counts as milliseconds: 500 files in 2000 ms give 250 per second.
    m_filesPerSec.store(static_cast<double>(m_totalFiles.load()) / (static_cast<double>(time) / 1000.0));
    if (ok) {
        m_progress.store(100);
        m_statusText.store("Search Operation Completed");
        // The status goes last, so a poller that sees it leave 11 finds the final progress, text
        // and times.
        m_processStatus.store(SCA_STATUS_COMPLETED);
    } else {
        m_progress.store(0);
        m_statusText.store("Search Operation Failed");
        m_processStatus.store(SCA_STATUS_FAILED);
    }
    return 1;
}

// A stop is tested between sets and also returns 1; StopAll replaces the resulting completed
// status with 10 after the join.
int SCA_DupFinder::DoSearch(SCA_ULONG* error)
{
    for (SCA_ListItem<SCA_DupSet*>& item : *m_report->GetSetList()) {
        for (SCA_DupFileItem& f : *item.element->GetFileList()) {
            SCA_ULONG fileError = 0;
            if (!ProcessFile(f.element, &fileError)) {
                if (error)
                    *error = fileError;
                return 0;
            }
        }
        // The stop event is manual-reset: a test of its state is the 0 ms wait.
        if (IsStopRequested())
            return 1;
    }
    return 1;
}

int SCA_DupFinder::ProcessFile(SCA_DupFile* file, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    SCA_FileTask* task = m_task.get();
    SCA_BuildDupFileTask(task, m_pathHash, m_userList, file, 1);
    tagSCA_SEARCH_RESULT result;
    SCA_ULONG ruleError = 0;
    // A 0 from the rules counts as no match, and the walk goes on.
    if (SCA_ProcessSearchRules(m_command->GetSearchRules(), task, GetStopEvent(), 0, &result, &ruleError) &&
        result.MatchState == 1) {
        // The error set here reaches ThreadFunc, which tells a full report from a real failure.
        if (!m_searchReport->AddResult(m_command, task, task->GetUserName(), &result, error))
            return 0;
    }
    SCA_ULONG processed = m_processed.fetch_add(1) + 1;
    // A report whose description counts fewer files than it holds must not
    // push the percentage past 100 (or divide by 0).
    SCA_ULONG total = m_totalFiles.load();
    SCA_ULONG percent = 100;
    // Rounds down: 1 of 3 files gives 33.
    if (processed < total)
        percent = static_cast<SCA_ULONG>(static_cast<double>(processed) / static_cast<double>(total) * 100.0);
    m_progress.store(percent);
    return 1;
}
