// Marks, in one pass over a duplicate report, every set holding at least one
// file that matches a rule list, and counts the marked sets and the largest
// disk space among them. The marks live in the report's sets and files.
//
// A pass runs on the filter's thread (SetFilter; the caller polls the
// process status until it leaves 11) or on the caller's thread (DoFilter).
// The report must not change during a pass, and no other pass that writes
// the same marks (a display feed with its filter, another filter) may run
// over it at the same time: the report's owner stops them first.
#pragma once

#include "SCA_ThreadObj.h"
#include "SCA_ViewClassifier.h"

#include <atomic>
#include <memory>

class SCA_ConfigObj;
class SCA_DupFile;
class SCA_DupReport;
class SCA_FileTask;
class SCA_SearchRuleList;
class SCA_UserList;
class SPP_Config;
class SPP_ConfigUser;
class SPP_PathHash;

class SCA_DupFilter : public SCA_ThreadObj, public SCA_ViewClassifier {
public:
    SCA_DupFilter(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);
    ~SCA_DupFilter() override;

    void Destroy() override { delete this; }

    int Init() { return ClearAll(); }
    // Stops a running pass; status 10, progress and counts 0. The report's
    // marks stay. Always 1.
    int ClearAll();
    // Starts a pass on the filter's thread; 1 when it started. The rule list
    // must have been initialised by the caller.
    int SetFilter(SCA_DupReport* report, SCA_SearchRuleList* rules);
    // Runs a pass on the caller's thread; 1 (progress 100) or 0.
    int DoFilter(SCA_DupReport* report, SCA_SearchRuleList* rules);
    // Stops the thread and sets the status to 10; always 1.
    int StopProcess();

    SCA_ULONG GetFilteredSets() const { return m_markedSets.load(); }
    SCA_UINT64 GetMaxFilteredSpace() const { return m_maxSpace.load(); }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(); }
    SCA_ULONG GetProgress() override { return m_progress.load(); }

    SCA_ULONG ThreadFunc() override;

protected:
    // The pass.
    int DoFilter();
    int FilterFile(SCA_DupFile* file);

private:
    void TakeReport(SCA_DupReport* report, SCA_SearchRuleList* rules);

    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    SCA_DupReport* m_report = nullptr;
    SPP_PathHash* m_pathHash = nullptr;
    SCA_UserList* m_userList = nullptr;
    std::atomic<SCA_ULONG> m_progress{0};
    std::atomic<SCA_UINT64> m_maxSpace{0};
    std::atomic<SCA_ULONG> m_markedSets{0};
    SCA_SearchRuleList* m_rules = nullptr;
    std::unique_ptr<SCA_FileTask> m_task;
};
