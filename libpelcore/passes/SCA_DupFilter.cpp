#include "SCA_DupFilter.h"

#include "SCA_ClsModule.h"
#include "SCA_DupFileTask.h"
#include "SCA_DupReport.h"
#include "SCA_FileTask.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleList.h"

#include <new>

// The configuration, user settings and parameters are what every pass of the
// report's family is made with; a filter reads nothing of them.
SCA_DupFilter::SCA_DupFilter(SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*)
    : m_task(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN))
{
    SCA_ClsModule::InstallCategoryMatcher();
    m_status = m_task ? 1 : 0;
}

SCA_DupFilter::~SCA_DupFilter()
{
    ClearAll();
}

int SCA_DupFilter::StopProcess()
{
    if (m_processStatus.load() != SCA_STATUS_IDLE) {
        Unlock(__FILE__);
        m_processStatus.store(SCA_STATUS_IDLE);
    }
    return 1;
}

int SCA_DupFilter::ClearAll()
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess();
    // A thread that has ended is joined too, so nothing of it outlives this.
    Unlock(__FILE__);
    m_processStatus.store(SCA_STATUS_IDLE);
    m_progress.store(0);
    m_maxSpace.store(0);
    m_markedSets.store(0);
    return 1;
}

void SCA_DupFilter::TakeReport(SCA_DupReport* report, SCA_SearchRuleList* rules)
{
    m_report = report;
    m_pathHash = report ? report->GetPathHash() : nullptr;
    m_userList = report ? report->GetUserList() : nullptr;
    m_rules = rules;
    m_progress.store(0);
}

int SCA_DupFilter::SetFilter(SCA_DupReport* report, SCA_SearchRuleList* rules)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess();
    ClearAll();
    TakeReport(report, rules);
    m_processStatus.store(SCA_STATUS_RUNNING);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupFilter::SetFilter: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        m_processStatus.store(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

int SCA_DupFilter::DoFilter(SCA_DupReport* report, SCA_SearchRuleList* rules)
{
    ClearAll();
    TakeReport(report, rules);
    // No thread runs now; a stop left from an earlier pass must not end this
    // one after its first set.
    GetStopEvent()->Reset();
    if (!DoFilter())
        return 0;
    m_progress.store(100);
    return 1;
}

SCA_ULONG SCA_DupFilter::ThreadFunc()
{
    if (DoFilter()) {
        m_progress.store(100);
        m_processStatus.store(SCA_STATUS_COMPLETED);
    } else {
        m_progress.store(0);
        m_processStatus.store(SCA_STATUS_FAILED);
    }
    return 1;
}

int SCA_DupFilter::DoFilter()
{
    if (!m_report)
        return 1;
    if (!m_rules)
        return 0;
    SCA_List<SCA_DupSet*>* sets = m_report->GetSetList();
    SCA_ULONG total = sets->Count();
    SCA_ULONG done = 0;
    for (SCA_ListItem<SCA_DupSet*>& item : *sets) {
        SCA_DupSet* set = item.element;
        // Every file is looked at: a mark left by an earlier filter on a
        // file after the first match would count in a chart of the marks.
        int passes = 0;
        for (SCA_DupFileItem& f : *set->GetFileList()) {
            if (!FilterFile(f.element))
                return 0;
            if (f.element->IsFiltered())
                passes = 1;
        }
        set->SetFiltered(passes);
        if (passes) {
            m_markedSets.fetch_add(1);
            if (set->GetDiskSpace() > m_maxSpace.load())
                m_maxSpace.store(set->GetDiskSpace());
        }
        ++done;
        m_progress.store(static_cast<SCA_ULONG>(static_cast<double>(done) / static_cast<double>(total) * 100.0));
        // The stop event is manual-reset: a test of its state is the 0 ms wait.
        if (IsStopRequested())
            return 1;
    }
    return 1;
}

int SCA_DupFilter::FilterFile(SCA_DupFile* file)
{
    file->SetFiltered(0);
    SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 1);
    SCA_ULONG error = 0;
    if (m_rules->Evaluate(m_task.get(), GetStopEvent(), 0, &error))
        file->SetFiltered(1);
    return 1;
}
