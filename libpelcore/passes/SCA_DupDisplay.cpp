#include "SCA_DupDisplay.h"

#include "SCA_ClsModule.h"
#include "SCA_DupFileTask.h"
#include "SCA_DupReport.h"
#include "SCA_FileTask.h"
#include "SCA_Report.h"

#include <cstdio>
#include <new>

SCA_DupDisplay::SCA_DupDisplay(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
    : m_config(config), m_user(user), m_params(params), m_queue(QUEUE_CAPACITY), m_rules(user),
      m_task(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN))
{
    SCA_ClsModule::InstallCategoryMatcher();
    m_status = m_task ? 1 : 0;
}

SCA_DupDisplay::~SCA_DupDisplay()
{
    ClearAll(1);
    // A run that ended by itself is joined here, before the members go.
    Unlock(__FILE__);
}

int SCA_DupDisplay::StartProcess(SCA_DupReport* report, int filterActive, SCA_ULONG viewerMode,
                                 SCA_ULONG maxDisplaySets)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess(1);
    // Join a run that ended by itself before its fields are replaced.
    Unlock(__FILE__);
    m_report = report;
    m_pathHash = report ? report->GetPathHash() : nullptr;
    m_userList = report ? report->GetUserList() : nullptr;
    m_readySets.store(0);
    m_submittedSets.store(0);
    m_filteredSets.store(0);
    m_maxFilteredSpace.store(0);
    m_maxDisplaySets = maxDisplaySets;
    m_filterActive = filterActive;
    m_viewerMode = viewerMode;
    m_processStatus.store(SCA_STATUS_RUNNING);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupDisplay::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        m_processStatus.store(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

int SCA_DupDisplay::StopProcess(int fullClear)
{
    if (m_processStatus.load() != SCA_STATUS_IDLE) {
        Unlock(__FILE__);
        m_processStatus.store(SCA_STATUS_COMPLETED);
        ClearAll(fullClear);
    }
    return 1;
}

int SCA_DupDisplay::ClearAll(int fullClear)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess(1);
    SCA_DupSet* set = nullptr;
    while (m_queue.Get(&set, 0)) {}
    m_readySets.store(0);
    m_submittedSets.store(0);
    if (fullClear) {
        m_filterActive = 0;
        m_viewerMode = SCA_NONE;
        m_rules.ClearAll();
        m_userFilter.Clear();
    }
    return 1;
}

int SCA_DupDisplay::BuildStatusString(const char* prefix, char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 1;
    SCA_ULONG count = m_submittedSets.load();
    std::snprintf(buffer, size, "%s" SCA_FMT_UL " Dup Set%s", prefix ? prefix : "", count, count == 1 ? "" : "s");
    return 1;
}

SCA_ULONG SCA_DupDisplay::ThreadFunc()
{
    int result = ProcessDupSets();
    m_processStatus.store(result ? SCA_STATUS_COMPLETED : SCA_STATUS_FAILED);
    return static_cast<SCA_ULONG>(result);
}

SCA_ULONG SCA_DupDisplay::QueuedSets()
{
    SCA_Mutex* mutex = m_queue.GetMutex();
    if (!mutex || mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
        return 0;
    SCA_ULONG count = m_queue.Count();
    mutex->Unlock();
    return count;
}

int SCA_DupDisplay::ProcessDupSets()
{
    if (!m_report)
        return 1;
    SCA_ListItem<SCA_DupSet*>* it = m_report->GetSetList()->GetHead();
    for (; it; it = it->next) {
        SCA_DupSet* set = it->element;
        if (!m_filterActive || FilterSet(set)) {
            if (!m_queue.Put(set)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupDisplay::ProcessResults: display queue overflow");
                return 0;
            }
            m_submittedSets.fetch_add(1);
        }
        m_readySets.fetch_add(1);
        // A limit of 0 still lets the first set through, as the count is
        // only compared after a set has been looked at.
        if (m_submittedSets.load() >= m_maxDisplaySets) {
            it = it->next;
            break;
        }
        if (QueuedSets() < THROTTLE_LEVEL) {
            if (IsStopRequested())
                return 1;
        } else if (GetStopEvent()->Wait(100) == SCA_WAIT_OK) {
            return 1;
        }
    }
    // Saves and charts read the marks of every set, shown or not: past the
    // display limit the filter still marks the rest of the report.
    for (; m_filterActive && it; it = it->next) {
        FilterSet(it->element);
        m_readySets.fetch_add(1);
        if (IsStopRequested())
            return 1;
    }
    return 1;
}

// Every file is looked at, so that the marks of a set never keep what an
// earlier filter left on the files after its first match.
int SCA_DupDisplay::FilterSet(SCA_DupSet* set)
{
    int passes = 0;
    for (SCA_DupFileItem& f : *set->GetFileList()) {
        FilterFile(f.element);
        if (f.element->IsFiltered())
            passes = 1;
    }
    set->SetFiltered(passes);
    if (passes) {
        m_filteredSets.fetch_add(1);
        if (set->GetDiskSpace() > m_maxFilteredSpace.load())
            m_maxFilteredSpace.store(set->GetDiskSpace());
    }
    return passes;
}

int SCA_DupDisplay::FilterFile(SCA_DupFile* file)
{
    file->SetFiltered(0);
    SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 1);
    SCA_ULONG error = 0;
    if (m_rules.Evaluate(m_task.get(), GetStopEvent(), 0, &error))
        file->SetFiltered(1);
    return 1;
}
