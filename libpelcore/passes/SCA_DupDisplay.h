// Feeds the sets of a duplicate report, in report order, to a viewer
// through a producer/consumer queue: all sets, or only those holding a file
// that matches the feed's rule list, and at most a given number. With the
// rule list on, every set and file of the report is marked (its filtered
// flag), those past the limit too: saves and charts read the marks.
//
// The feed runs on its own thread; the viewer takes sets out of
// GetDisplayQueue() on its own thread. Below 1000 waiting sets the feed runs
// at full speed; from 1000 on it waits 100 ms after every set until the
// viewer catches up. The queue holds pointers into the report, so the
// report must outlive the sets queued and must not change while the feed
// runs: its owner stops the feed (StopProcess) first.
#pragma once

#include "SCA_DataQueue.h"
#include "SCA_List.h"
#include "SCA_SearchRuleList.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <memory>

class SCA_ConfigObj;
class SCA_DupFile;
class SCA_DupReport;
class SCA_DupSet;
class SCA_FileTask;
class SCA_UserList;
class SPP_Config;
class SPP_ConfigUser;
class SPP_PathHash;

class SCA_DupDisplay : public SCA_ThreadObj {
public:
    // Capacity of the display queue and the fill level that slows the feed.
    static constexpr SCA_ULONG QUEUE_CAPACITY = 1000000;
    static constexpr SCA_ULONG THROTTLE_LEVEL = 1000;

    SCA_DupDisplay(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);
    ~SCA_DupDisplay() override;

    // Starts a run; 1 when it started.
    int StartProcess(SCA_DupReport* report, int filterActive, SCA_ULONG viewerMode, SCA_ULONG maxDisplaySets);
    // Stops the thread, sets the status to 1 and clears (ClearAll with the
    // flag); always 1.
    int StopProcess(int fullClear);
    // Drains the queue and resets the set counts; with the flag also the
    // filter flag, viewer mode, rule list and user filter. Always 1.
    int ClearAll(int fullClear);
    // prefix + "%lu Dup Set%s" with the submitted set count. Always 1.
    int BuildStatusString(const char* prefix, char* buffer, SCA_ULONG size);

    SCA_DataQueue<SCA_DupSet*>* GetDisplayQueue() { return &m_queue; }

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG status) { m_processStatus.store(status); }
    SCA_ULONG GetReadySetCount() const { return m_readySets.load(); }
    SCA_ULONG GetSubmittedSets() const { return m_submittedSets.load(); }
    SCA_ULONG GetMaxDisplaySets() const { return m_maxDisplaySets; }
    void SetMaxDisplaySets(SCA_ULONG count) { m_maxDisplaySets = count; }
    int GetFilterActive() const { return m_filterActive; }
    SCA_ULONG GetViewerMode() const { return m_viewerMode; }
    SCA_ULONG GetFilteredSets() const { return m_filteredSets.load(); }
    SCA_UINT64 GetMaxFilteredSpace() const { return m_maxFilteredSpace.load(); }
    SCA_SearchRuleList* GetFilter() { return &m_rules; }
    SCA_List<SCA_ULONG>* GetUserFilter() { return &m_userFilter; }

    SCA_ULONG ThreadFunc() override;

protected:
    int ProcessDupSets();
    int FilterSet(SCA_DupSet* set);
    int FilterFile(SCA_DupFile* file);

private:
    // Sets waiting in the queue, read under the queue's lock.
    SCA_ULONG QueuedSets();

    [[maybe_unused]] SPP_Config* m_config;
    [[maybe_unused]] SPP_ConfigUser* m_user;
    [[maybe_unused]] SCA_ConfigObj* m_params;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    SCA_DupReport* m_report = nullptr;
    SPP_PathHash* m_pathHash = nullptr;
    SCA_UserList* m_userList = nullptr;
    SCA_DataQueue<SCA_DupSet*> m_queue;
    std::atomic<SCA_ULONG> m_readySets{0};
    SCA_ULONG m_maxDisplaySets = 100000;
    std::atomic<SCA_ULONG> m_submittedSets{0};
    int m_filterActive = 0;
    SCA_ULONG m_viewerMode = SCA_NONE;
    SCA_SearchRuleList m_rules;
    SCA_List<SCA_ULONG> m_userFilter;
    std::atomic<SCA_ULONG> m_filteredSets{0};
    std::atomic<SCA_UINT64> m_maxFilteredSpace{0};
    std::unique_ptr<SCA_FileTask> m_task;
};
