// The feed of a file search's results to a viewer: the results wait in the
// output queue for the viewer's thread, with the counts of what was looked
// at and handed over, and the classification filter the viewer applies.
//
// The queue holds pointers to result records that belong to the search
// report; the feed never deletes them, so the report must outlive the
// results still queued.
#pragma once

#include "SCA_FastDataQueue.h"
#include "SCA_List.h"
#include "SCA_SearchResult.h"
#include "SCA_SearchRuleList.h"

#include <atomic>

class SPP_ConfigUser;

class SCA_SearchDisplay : public SCA_Object {
public:
    // The feed stops after the results to display and never waits for room,
    // so its ring is as large as the duplicate feed's queue.
    static constexpr SCA_ULONG QUEUE_CAPACITY = 1000000;

    // Status 1 when the queue got its ring, mutex and semaphore.
    explicit SCA_SearchDisplay(SPP_ConfigUser* user = nullptr);
    ~SCA_SearchDisplay() override;

    // Counters are written by the feeding thread and read by the viewer's.
    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG status) { m_processStatus.store(status); }
    SCA_FastDataQueue<tagSCA_FILE_FIND_RESULT*>* GetOutputQueue() { return &m_outputQueue; }
    SCA_ULONG GetReadyResultCount() const { return m_readyResults.load(); }
    void SetReadyResultCount(SCA_ULONG count) { m_readyResults.store(count); }
    SCA_ULONG GetMaxDisplayResult() const { return m_maxDisplayResult.load(); }
    void SetMaxDisplayResult(SCA_ULONG count) { m_maxDisplayResult.store(count); }
    SCA_ULONG GetSubmittedDirs() const { return m_submittedDirs.load(); }
    void SetSubmittedDirs(SCA_ULONG count) { m_submittedDirs.store(count); }
    SCA_ULONG GetSubmittedFiles() const { return m_submittedFiles.load(); }
    void SetSubmittedFiles(SCA_ULONG count) { m_submittedFiles.store(count); }
    SCA_ULONG GetSubmittedResults() const { return m_submittedResults.load(); }
    void SetSubmittedResults(SCA_ULONG count) { m_submittedResults.store(count); }
    SCA_UINT64 GetSubmittedDiskSpace() const { return m_submittedDiskSpace.load(); }
    void SetSubmittedDiskSpace(SCA_UINT64 bytes) { m_submittedDiskSpace.store(bytes); }
    int GetClsFilterActive() const { return m_clsFilterActive; }
    void SetClsFilterActive(int active) { m_clsFilterActive = active; }
    SCA_SearchRuleList* GetClsFilter() { return &m_clsFilter; }
    SCA_List<SCA_ULONG>* GetClsUserFilter() { return &m_clsUserFilter; }

private:
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    SCA_FastDataQueue<tagSCA_FILE_FIND_RESULT*> m_outputQueue{QUEUE_CAPACITY};
    std::atomic<SCA_ULONG> m_readyResults{0};
    std::atomic<SCA_ULONG> m_maxDisplayResult{0};
    std::atomic<SCA_ULONG> m_submittedDirs{0};
    std::atomic<SCA_ULONG> m_submittedFiles{0};
    std::atomic<SCA_ULONG> m_submittedResults{0};
    std::atomic<SCA_UINT64> m_submittedDiskSpace{0};
    int m_clsFilterActive = 0;
    SCA_SearchRuleList m_clsFilter;
    SCA_List<SCA_ULONG> m_clsUserFilter;

    SCA_SearchDisplay(const SCA_SearchDisplay&) = delete;
    SCA_SearchDisplay& operator=(const SCA_SearchDisplay&) = delete;
};
