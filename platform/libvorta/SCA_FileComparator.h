// Compares two files byte by byte, position against position, on its own
// thread: how many bytes differ, how similar the files are, and the runs of
// changed bytes.
//
// SetFileNames names the files; Lock starts the comparison (and resets the
// results of an earlier one); Unlock stops it. Both files must be regular
// files; they are read once, in large sequential blocks.
//
// Results: total changes is the number of differing positions plus the
// bytes only the longer file has; similarity is the share of positions of
// the longer file that are equal, in percent (two empty files: 100).
// Process status: 10 before the first start, 11 while comparing, 1 when
// done, 17 when stopped, 0 when a file could not be read (status code: the
// errno value). The ready event is set when a comparison has ended, in
// every case.
//
// The counters may be read at any time. The change list is filled by the
// comparing thread: read it once the ready event is set. The update id rises
// whenever runs are added, so a viewer can tell that the list has grown. At
// most MAX_CHANGE_RUNS runs are listed; later changes are only counted.
#pragma once

#include "SCA_List.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "tagSCA_FILE_CHANGES.h"

#include <atomic>

class SCA_FileComparator : public SCA_ThreadObj {
public:
    static constexpr SCA_ULONG MAX_CHANGE_RUNS = 100000;

    SCA_FileComparator();
    ~SCA_FileComparator() override;

    // 0 while a comparison runs, or for a null name or one that does not fit.
    int SetFileNames(const char* fileName1, const char* fileName2);
    const char* GetFileName1() const { return m_fileName1; }
    const char* GetFileName2() const { return m_fileName2; }

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(std::memory_order_acquire); }
    SCA_ULONG GetStatusCode() const { return m_statusCode.load(std::memory_order_acquire); }
    SCA_UINT64 GetTotalChanges() const { return m_totalChanges.load(std::memory_order_acquire); }
    double GetSimilarity() const { return m_similarity.load(std::memory_order_acquire); }
    SCA_ULONG GetProgress() const { return m_progress.load(std::memory_order_acquire); }
    SCA_ULONG GetUpdateId() const { return m_updateId.load(std::memory_order_acquire); }
    SCA_Event* GetReady() { return &m_ready; }
    SCA_List<tagSCA_FILE_CHANGES*>* GetChangeList() { return &m_changeList; }
    SCA_UINT64 GetFileSize1() const { return m_fileSize1; }
    SCA_UINT64 GetFileSize2() const { return m_fileSize2; }

    // Clears the results of the last comparison, then starts the thread.
    int Lock(SCA_ULONG* error) override;
    SCA_ULONG ThreadFunc() override;
    void Destroy() override { delete this; }

private:
    SCA_FileComparator(const SCA_FileComparator&) = delete;
    SCA_FileComparator& operator=(const SCA_FileComparator&) = delete;

    // 1 while a comparison is under way (not yet ready).
    int IsComparing();
    void ClearChanges();
    void CloseFiles();
    SCA_ULONG Finish(SCA_ULONG status, SCA_ULONG code);
    // Adds count changed bytes of one kind at offset, joining them to the
    // last run when they follow it directly.
    void AddChange(SCA_UINT64 offset, SCA_UINT64 count, SCA_ULONG type);

    char m_fileName1[SCA_PATH_SIZE] = {};
    char m_fileName2[SCA_PATH_SIZE] = {};
    int m_file1 = -1;
    int m_file2 = -1;
    SCA_UINT64 m_fileSize1 = 0;
    SCA_UINT64 m_fileSize2 = 0;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_statusCode{0};
    std::atomic<SCA_UINT64> m_totalChanges{0};
    std::atomic<double> m_similarity{0};
    std::atomic<SCA_ULONG> m_progress{0};
    std::atomic<SCA_ULONG> m_updateId{0};
    SCA_Event m_ready{1, 0};
    SCA_List<tagSCA_FILE_CHANGES*> m_changeList;
};
