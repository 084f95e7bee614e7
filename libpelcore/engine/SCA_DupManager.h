// The duplicate search engine: runs one search of a command copy on its own
// thread and leaves the result as the report it holds.
//
// The scanner's threads deliver every regular file as a task record; the
// engine's thread groups them by size, hands files that share a size to the
// hashing workers (a CRC of the first and last "l" bytes first for large
// files, then the full content signature; one pass for small ones) and keeps
// the files of equal signature together. 64 task records travel between the
// three rings (free, processing, output); hashing work waits in the pending
// queue when no record is free for it or when the workers already have a
// few tasks each waiting, so the scan goes on while they catch up.
// StopProcess ends the threads, decides the final status and turns the
// groups of two or more files into the report's duplicate sets, largest
// first.
//
// Calling order: construct (test GetStatus) -> Init -> StartProcess -> poll
// GetProcessStatus while it is 11 (Pause / Continue at any time) ->
// StopProcess -> read GetDupReport -> Init again or destroy.
#pragma once

#include "SCA_DupCommand.h"
#include "SCA_DupFileStamp.h"
#include "SCA_DupGroupIndex.h"
#include "SCA_DupPendingTask.h"
#include "SCA_DupReport.h"
#include "SCA_FastDataQueue.h"
#include "SCA_FileProcessor.h"
#include "SCA_FileScanner.h"
#include "SCA_IdHashTable.h"
#include "SCA_MemPool1.h"
#include "SCA_ProcessLog.h"
#include "SCA_Queue.h"
#include "SCA_SharedValue.h"
#include "SCA_ThreadObj.h"
#include "SPP_PathHash.h"
#include "SPP_ProcManager.h"
#include "tagSCA_DUP_SIZE.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class SCA_FileTask;
class SCA_SearchRuleList;
class SPP_Config;
class SPP_ConfigUser;

// Called when a file joins a signature group of two or more files.
typedef int (*SCA_DupUpdateCallback)(tagSCA_DUP_SIGNATURE* group, tagSCA_DUP_FILE* file, const void* userData);

// Number of task records of a run.
constexpr SCA_ULONG SCA_DUP_TASK_COUNT = 64;
// Pending tasks beyond which hashing work waits in the workers' queue again:
// a few thousand already keep the workers busy and the scan going, and the
// pending queue's array (40 bytes a task) stays small.
constexpr SCA_ULONG SCA_DUP_MAX_PENDING = 4096;

class SCA_DupManager : public SPP_ProcManager, public SCA_ThreadObj {
public:
    SCA_DupManager(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings);
    ~SCA_DupManager() override;

    SCA_DupManager(const SCA_DupManager&) = delete;
    SCA_DupManager& operator=(const SCA_DupManager&) = delete;

    // --- Process interface.
    int StartProcess() override;
    int Pause() override;
    int Continue() override;
    int StopProcess(int cancel) override;
    int IsProgressReported() override { return 0; }
    SCA_ULONG GetProgress() override { return 0; }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(); }
    const char* GetStatusString() override { return m_statusText; }
    int UpdateStatusString() override;
    SCA_ProcessLog* GetProcessLog() override { return &m_processLog; }
    SPP_Command* GetCommand() override { return &m_command; }
    SCA_ConfigObj* GetResults() override { return m_report.GetResults(); }
    SCA_ULONG GetTotalFiles() override { return m_report.GetTotalFiles(); }
    SCA_UINT64 GetTotalSpace() override { return m_report.GetTotalSpace(); }
    SCA_ULONG GetSupportedStatuses() override { return 0x327FFF; }
    SCA_ULONG GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size) override;
    const char* GetStatusName(SCA_ULONG item) override;
    const char* GetStatusIcon(SCA_ULONG item) override;
    int GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size) override;
    void Destroy() override { delete this; }

    // --- Thread.
    SCA_ULONG ThreadFunc() override;

    // --- Preparing a run.
    int Init(SCA_DupCommand* command);
    int ResetAll();
    int ClearWorkingData();
    int ClearAll();
    int SetSignatureType(SCA_ULONG type);
    int SetSignatureTypeName(const char* name);
    int BuildProgressString(char* buffer, SCA_ULONG size);
    void SetUpdateCallback(SCA_DupUpdateCallback callback, const void* userData)
    {
        m_updateCallback = callback;
        m_updateUserData = userData;
    }

    // The run's speed mode (0 FULL, 1 MEDIUM, 2 LOW). Any thread may change
    // it at any time, also while the run goes on: the file delay holds from
    // each scan worker's next file, the block delay from each hashing
    // worker's next block. A mode set before Init holds over the command's.
    // The command copy keeps the mode it was given. 1.
    int SetPerfMode(SCA_ULONG mode);
    SCA_ULONG GetPerfMode() const { return m_perfMode.load(); }

    // --- Fields.
    SCA_DupCommand* GetDupCommand() { return &m_command; }
    SCA_DupReport* GetDupReport() { return &m_report; }
    SPP_PathHash* GetPathHash() { return &m_pathHash; }
    SCA_FileScanner* GetFileScanner() { return &m_scanner; }
    SCA_FileProcessor* GetFileProcessor() { return &m_processor; }
    SCA_UINT64 GetStartTime() const { return m_startTime; }
    void SetStartTime(SCA_UINT64 t) { m_startTime = t; }
    SCA_UINT64 GetStopTime() const { return m_stopTime; }
    void SetStopTime(SCA_UINT64 t) { m_stopTime = t; }
    SCA_ULONG GetMaxDupSet() const { return m_maxDupSets; }
    void SetMaxDupSet(SCA_ULONG v) { m_maxDupSets = v; }
    SCA_ULONG GetDebugLevel() const { return m_debugLevel; }
    void SetDebugLevel(SCA_ULONG v) { m_debugLevel = v; }
    SCA_ULONG GetSigType() const { return m_signatureType; }
    SCA_ULONG GetSignatureType() const { return m_signatureType; }
    SCA_ULONG GetSigLength() const { return m_signatureLength; }
    int IsCanceled() const { return m_canceled; }
    void SetCanceled(int v) { m_canceled = v; }
    int IsAborted() const { return m_aborted; }
    // 1 when the save of the report the command asks for (to a file, or to
    // the report database in format 4) failed at the end of the run: an
    // error of the run, counted in its log with the target and the reason,
    // its status "Completed With Errors", its results "Save Errors".
    int IsReportSaveFailed() const { return m_reportSaveFailed; }

    // The end of a run that was neither canceled nor aborted and found
    // duplicates saves and mails the report as its command asks, which may
    // wait on a database or a mail server. A caller that stores the report
    // itself first (the server: its own store is what no stop or kill may
    // lose) holds them: StopProcess then leaves them to
    // RunHeldReportOutputs, whose failures count as StopProcess's would.
    void SetHoldReportOutputs(int hold) { m_holdOutputs = hold; }
    void RunHeldReportOutputs();
    // From now on a held save or mail that has not begun is not done (a
    // failed save, "the server is stopping"), and one under way ends at its
    // next step: a server that stops waits for no database or mail server
    // longer than one statement. Any thread.
    void AbandonReportOutputs() { m_outputsAbandoned.store(1); }
    SCA_ULONG GetAbortErrorCode() const { return m_abortErrorCode; }
    SCA_ULONG GetFileLimitHit() const { return m_fileLimitHit; }
    void SetFileLimitHit(SCA_ULONG v) { m_fileLimitHit = v; }
    SCA_ULONG GetSpaceLimitHit() const { return m_spaceLimitHit; }
    void SetSpaceLimitHit(SCA_ULONG v) { m_spaceLimitHit = v; }
    SCA_ULONG GetExcludedDirs() const { return m_excludedDirs; }
    void SetExcludedDirs(SCA_ULONG v) { m_excludedDirs = v; }
    SCA_ULONG GetExcludedFiles() const { return m_excludedFiles; }
    void SetExcludedFiles(SCA_ULONG v) { m_excludedFiles = v; }
    SCA_UINT64 GetExcludedSpace() const { return m_excludedSpace; }
    void SetExcludedSpace(SCA_UINT64 v) { m_excludedSpace = v; }
    SCA_ULONG GetTotalDirs() { return m_report.GetTotalDirs(); }
    SCA_ULONG GetDupFiles() { return m_report.GetDupFiles(); }
    SCA_UINT64 GetDiskSpace() { return m_report.GetDiskSpace(); }
    double GetFilesPerSec() { return m_report.GetFilesPerSec(); }
    SCA_ULONG GetProcessedFiles() const { return m_processedFiles; }
    SCA_UINT64 GetProcessedSpace() const { return m_processedSpace; }
    SCA_ULONG GetProcessedDirs() const { return m_processedDirs; }
    SCA_ULONG GetSubmittedTasks() const { return m_submittedTasks; }
    SCA_ULONG GetCompletedTasks() const { return m_completedTasks; }
    SCA_ULONG GetRunNumber() const { return m_runNumber; }
    SCA_ULONG GetLength() const { return m_length; }
    SCA_ULONG GetCrcThreshold() const { return m_crcThreshold; }
    // Pauses the hashing workers took before block reads in this run (the
    // command's block delay); the scanner counts its pauses after files.
    SCA_ULONG GetBlockPauses() const { return m_blockPauses.load(std::memory_order_relaxed); }

    // --- Lookups into the groups of a run.
    // The size group of a size, made when missing; null when it cannot be.
    tagSCA_DUP_SIZE* GetSize(SCA_UINT64 size);
    int GetCrc(tagSCA_DUP_SIZE* sizeGroup, SCA_ULONG crc, tagSCA_DUP_CRC** out);
    int GetSignature(tagSCA_DUP_CRC* crcGroup, const unsigned char* signature, tagSCA_DUP_SIGNATURE** out);
    int CalcDuplicates(tagSCA_DUP_SIZE* sizeGroup, SCA_ULONG* setCount, SCA_ULONG* fileCount);

    // --- Pipeline entry points of the hashing workers.
    int ProcessTask(SCA_ULONG workerId, SCA_FileTask* task);
    // Several tasks at once, each as ProcessTask does it: the CRC steps
    // among them go to the file signature code together, which batches
    // their system calls.
    void ProcessTasks(SCA_ULONG workerId, SCA_FileTask** tasks, SCA_ULONG count);
    int ProgressCallback(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta);

protected:
    // The end of a hashing step on a worker: a failure is logged unless the
    // search is stopping, and the task's status says whether it was done.
    void FinishTask(SCA_FileTask* task, int done, SCA_ULONG error);

    // --- Pipeline (the engine's thread).
    int DoProcess();
    int HandleTask(SCA_FileTask* task);
    int GetCrc(tagSCA_DUP_SIZE* sizeGroup, SCA_MemPool1* pool, SCA_ULONG crc, tagSCA_DUP_CRC** out, SCA_ULONG* counter);
    int CreateDupFile(SCA_ULONG dirId, SCA_FileTask* task, tagSCA_DUP_FILE** out);
    int BuildFullName(tagSCA_DUP_FILE* file, char* buffer, SCA_ULONG size);
    // Files to the group of their signature (the bytes are copied into the
    // pool when they start a group); stamp is what the hashing step read of
    // the file (kept in its cell for the actions).
    int AddSignature(tagSCA_DUP_CRC* crcGroup, SCA_MemPool1* pool, tagSCA_DUP_SIZE* sizeGroup,
                     const unsigned char* signature, tagSCA_DUP_FILE* file, const char* ownerName,
                     const SCA_DupFileStamp& stamp);
    // Queues hashing work for a file whose record has gone back, with the
    // groups its result goes to (crcGroup for type 3 only).
    int AddPendingTask(tagSCA_DUP_FILE* file, SCA_ULONG type, SCA_ULONG crc, SCA_UINT64 size,
                       tagSCA_DUP_SIZE* sizeGroup, tagSCA_DUP_CRC* crcGroup);
    int ReleaseTask(SCA_FileTask* task);
    int AllocTasks();
    int ReleaseTasks();
    int ClearQueues();
    // At the end of a run, before the set list is built: frees what only
    // the running search needed (task records, lookup indexes, identities,
    // directory serials, and the run's pool once the groups of two or more
    // files are moved out of it) and hands the heap's free pages back to the
    // system, so that the report grows into memory the search let go of.
    void ReleaseSearchMemory();
    // Copies the groups of two or more files, with their size, signature,
    // files, names and stamps, into a pool of their own and frees the run's
    // pool: the report then never sits beside every file record of the run.
    // The copying is shared among builder threads as the set list's is.
    // False (the groups left where they are) when the copies cannot be made.
    bool MoveDupGroups();

    // --- End of a run.
    int BuildSetList(SCA_Event* event);
    int BuildSetList(tagSCA_DUP_SIZE* sizeGroup, SCA_List<tagSCA_DUP_SIGNATURE*>* list);
    int BuildSetList(tagSCA_DUP_CRC* crcGroup, SCA_List<tagSCA_DUP_SIGNATURE*>* list);
    // Orders the groups largest first (file count x size) and cuts them to
    // the maximum of duplicate sets; 0 when the sort array cannot be had.
    int SortDupSetList(std::vector<tagSCA_DUP_SIGNATURE*>* list);
    // One set of the set list with its file records, made on a builder
    // thread: the files' report path ids are given in the group's file
    // order, their names go into the builder's pool. Null on a failure,
    // reported.
    SCA_DupSet* BuildSet(const tagSCA_DUP_SIGNATURE* group, const SCA_ULONG* pathIds, SCA_MemPool1* names,
                         char* signature, SCA_ULONG signatureSize, SCA_Event* event);
    // Saves the report as the command says: format 4 into the report
    // database, any other format to a file.
    int SaveReport();
    // SaveReport at the end of a run, whose failure is then an error of the
    // run (see IsReportSaveFailed).
    void SaveCommandReport();
    // The save and mail the command asks for at the end of a run.
    void RunReportOutputs();
    // Exports the report to the file the command names (or a generated name,
    // whose older namesakes are then pruned). 1 when the export completed.
    int SaveReport(SCA_ULONG format, SCA_ULONG mode, const char* file);
    // Stores the report in the report database unless it is there already.
    int SaveToDatabase();
    // The failure of a save left because the server is stopping. 0.
    int StoppingSave();
    // Mails the report as the command says: HTML or text inline, every other
    // format (or mode) as an attachment. 1 when the server took the mail.
    int SendReport();
    // The report (at most 100 sets) as the body of the mail.
    int SendReportInline(const char* subject, const char* address);
    // An HTML body of at most 100 sets and the report (at most 1000 sets) as
    // an attached file, deleted afterwards.
    int SendReportAttachment(const char* subject, const char* address);

private:
    void SetStatusText(const char* text);
    void* PoolAlloc(SCA_ULONG length);
    // PoolAlloc's rounding, from the pool of size and CRC groups.
    void* GroupAlloc(SCA_ULONG length);
    int AppendCell(tagSCA_DUP_CELL_LIST* list, void* element);
    // Links a pool cell (plain or larger, cell first) at the list's tail.
    static void LinkCell(tagSCA_DUP_CELL_LIST* list, tagSCA_DUP_CELL* cell, void* element);
    // Puts a size group that has just reached its second file into the size
    // table; 0 (reported) when the table cannot take it.
    int KeepSizeGroup(tagSCA_DUP_SIZE* group);
    // The hashing type of a size: CRC first above the threshold, else one pass.
    SCA_ULONG HashTypeFor(SCA_UINT64 size) const { return size > m_crcThreshold ? 2 : 4; }
    // Another name of a file already in the group (same device and inode).
    bool IsOtherName(tagSCA_DUP_SIGNATURE* group, tagSCA_DUP_FILE* file);
    void CreditOwner(tagSCA_DUP_FILE* file, const char* ownerName, SCA_UINT64 size);
    // Takes the records waiting in the output ring (at least one, or 0
    // after the wait).
    SCA_ULONG TakeOutput(SCA_FileTask** tasks, SCA_ULONG max);
    // Hashing work is handed to the workers only while fewer than
    // m_processBacklog tasks wait for them; the rest waits in the pending
    // queue, so that the records keep going round to the scanner instead of
    // all standing in the workers' queue behind a run of large files.
    bool ProcessQueueFull() const;
    // Fills the record from the oldest pending task and queues it for the
    // workers; false when none is pending.
    bool TakePending(SCA_FileTask* task);
    // Queues a record for the workers, or keeps its file as a pending task
    // and frees the record when the workers have enough waiting (and fewer
    // than SCA_DUP_MAX_PENDING tasks are pending: a scan far ahead of the
    // hashing costs half a megabyte at most).
    int SubmitTask(SCA_FileTask* task, tagSCA_DUP_FILE* file, SCA_ULONG type, SCA_ULONG crc, SCA_UINT64 size,
                   tagSCA_DUP_SIZE* sizeGroup, tagSCA_DUP_CRC* crcGroup);
    // Gives pending tasks records (freed ones first) while the workers'
    // queue has room.
    void ServePending();
    // Records handled in one pass go on to the processing and free rings
    // together at the end of the pass, one lock for each ring.
    void QueueProcess(SCA_FileTask* task) { m_toProcess[m_toProcessCount++] = task; }
    void QueueFree(SCA_FileTask* task) { m_toFree[m_toFreeCount++] = task; }
    void FlushRings();
    void AddProcessTime(SCA_UINT64 elapsedMs);
    // The counters a pass of the engine's thread moves, added to the shared
    // ones (which other threads read) at the pass's end.
    struct PassCounts {
        SCA_ULONG totalFiles = 0;
        SCA_ULONG excludedFiles = 0;
        SCA_ULONG processedFiles = 0;
        SCA_ULONG submittedTasks = 0;
        SCA_ULONG completedTasks = 0;
        SCA_UINT64 totalSpace = 0;
        SCA_UINT64 excludedSpace = 0;
    };
    PassCounts m_pass;
    void FlushPassCounts();
    SCA_ULONG GetDirId(SCA_FileTask* task);
    void CopyScannerTotals();

    SPP_Config* m_config;
    SPP_ConfigUser* m_configUser;
    SCA_ConfigObj* m_settings;
    SCA_Mutex m_counterMutex;
    SCA_SharedValue<SCA_UINT64> m_startTime{0};
    SCA_SharedValue<SCA_UINT64> m_stopTime{0};
    // Written by the run's thread, read by any poller.
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    SCA_ULONG m_length = 1024;
    SCA_ULONG m_crcThreshold = 1024;
    SCA_ULONG m_signatureMode = 0;
    SCA_ULONG m_sigThreshold = 0;
    // The speed mode and its block delay in milliseconds: the command's,
    // taken at Init, unless SetPerfMode came first; m_perfLock orders the
    // two, the hashing workers read the delay before each block.
    std::mutex m_perfLock;
    bool m_perfModeSet = false;
    std::atomic<SCA_ULONG> m_perfMode{0};
    std::atomic<SCA_ULONG> m_blockDelay{0};
    std::atomic<SCA_ULONG> m_blockPauses{0};
    SCA_ULONG m_runNumber = 0;
    SCA_ULONG m_productId = 0;
    SCA_Event m_runEvent;
    int m_showUsers = 0;
    SCA_SharedValue<SCA_ULONG> m_fileLimitHit{0};
    SCA_SharedValue<SCA_ULONG> m_spaceLimitHit{0};
    SCA_DupCommand m_command;
    int m_canceled = 0;
    int m_aborted = 0;
    SCA_ULONG m_abortErrorCode = SCA_NONE;
    SCA_ULONG m_signatureType = 0;
    SCA_ULONG m_signatureLength = 32;
    SCA_ULONG m_maxDupSets = 1000;
    SCA_ULONG m_debugLevel = 0;
    SCA_SharedValue<SCA_ULONG> m_submittedTasks{0};
    SCA_SharedValue<SCA_ULONG> m_completedTasks{0};
    SCA_SharedValue<SCA_ULONG> m_excludedDirs{0};
    SCA_SharedValue<SCA_ULONG> m_excludedFiles{0};
    SCA_SharedValue<SCA_UINT64> m_excludedSpace{0};
    SCA_SharedValue<SCA_ULONG> m_processedDirs{0};
    SCA_SharedValue<SCA_ULONG> m_processedFiles{0};
    SCA_SharedValue<SCA_UINT64> m_processedSpace{0};
    SCA_DupPendingRing m_pendingQueue;
    SCA_FastDataQueue<SCA_FileTask*> m_freeRing;
    SCA_FastDataQueue<SCA_FileTask*> m_processRing;
    SCA_FastDataQueue<SCA_FileTask*> m_outputRing;
    // The size groups that reached a second file, by size. A size most
    // trees hold once never enters it: its group is found through
    // m_sizeIndex alone, which spares each of them a 64-byte table item.
    std::unique_ptr<SCA_IdHashTable<tagSCA_DUP_SIZE*>> m_sizeGroups;
    SCA_FileScanner m_scanner;
    SCA_FileProcessor m_processor;
    SPP_PathHash m_pathHash;
    std::unique_ptr<SCA_MemPool1> m_pool;
    // The run's file names, packed byte after byte: in m_pool every buffer
    // is rounded to 8 bytes for the records' alignment, about 3.5 bytes of
    // padding a name. Cleared with m_pool.
    SCA_MemPool1 m_namePool;
    // The size and CRC groups and the cells of their lists. The report needs
    // none of them, so they go before the groups of two or more files are
    // moved out of m_pool (see MoveDupGroups). Cleared with m_pool.
    SCA_MemPool1 m_groupPool;
    // The groups of two or more files between the end of a run and their
    // sets (see MoveDupGroups), one pool per thread that copied them; empty
    // otherwise.
    std::vector<std::unique_ptr<SCA_MemPool1>> m_keptPools;
    SCA_ProcessLog m_processLog;
    // The end-of-run save: whether it failed, where it went, and why it
    // failed where the callee knew more than its first error report.
    int m_reportSaveFailed = 0;
    // The save and mail of the run's end: held for the caller, due (the run
    // asks for them), abandoned (a stopping server).
    int m_holdOutputs = 0;
    int m_outputsDue = 0;
    std::atomic<int> m_outputsAbandoned{0};
    std::string m_saveTarget;
    std::string m_saveFailure;
    SCA_SearchRuleList* m_rules = nullptr;
    SCA_DupReport m_report;
    char m_statusText[SCA_NAME_SIZE];
    SCA_DupUpdateCallback m_updateCallback = nullptr;
    const void* m_updateUserData = nullptr;

    // Indexes of the size groups by size, of the CRC groups by size group
    // and CRC, and of the signature groups by CRC group and signature, beside
    // the lists the report is built from: one size may have thousands of
    // files with different heads, which would otherwise each walk all the
    // others. A CRC or signature group that is its parent's only one is found
    // through the parent's list at the same cost and is not indexed (most
    // CRC groups hold one signature); the index takes a parent's groups from
    // its second on.
    struct SizeKeys {
        static SCA_UINT64 KeyOf(const tagSCA_DUP_SIZE* g) { return g->size; }
        static SCA_UINT64 Hash(SCA_UINT64 size) { return SCA_DupMixHash(size); }
        static bool Matches(const tagSCA_DUP_SIZE* g, SCA_UINT64 size) { return g->size == size; }
    };
    struct CrcKey {
        const tagSCA_DUP_SIZE* parent;
        SCA_ULONG crc;
    };
    struct CrcKeys {
        static CrcKey KeyOf(const tagSCA_DUP_CRC* g) { return {g->sizeGroup, g->crc}; }
        static SCA_UINT64 Hash(const CrcKey& k)
        {
            return SCA_DupMixHash(reinterpret_cast<std::uintptr_t>(k.parent) ^ (SCA_UINT64(k.crc) << 32 | k.crc));
        }
        static bool Matches(const tagSCA_DUP_CRC* g, const CrcKey& k)
        {
            return g->sizeGroup == k.parent && g->crc == k.crc;
        }
    };
    struct SigKey {
        const tagSCA_DUP_CRC* parent;
        const unsigned char* signature;
        SCA_ULONG length; // bytes compared; hashing reads the first 8
    };
    struct SigKeys {
        static SigKey KeyOf(const tagSCA_DUP_SIGNATURE* g) { return {g->crcGroup, g->signature, 0}; }
        static SCA_UINT64 Hash(const SigKey& k)
        {
            SCA_UINT64 head;
            std::memcpy(&head, k.signature, sizeof(head));
            return SCA_DupMixHash(reinterpret_cast<std::uintptr_t>(k.parent) ^ head);
        }
        static bool Matches(const tagSCA_DUP_SIGNATURE* g, const SigKey& k)
        {
            return g->crcGroup == k.parent && std::memcmp(g->signature, k.signature, k.length) == 0;
        }
    };
    // A CRC that only one file of its size has had so far, as nearly every
    // CRC stays: this small record stands in for the CRC group (and, for a
    // one-pass file, the signature group) until a second file brings the
    // same CRC; the groups are then made with the first file in them as if
    // made for it. A one-pass file's record keeps what its signature group
    // would hold right after it: the file's stamp, then the signature bytes.
    // Kept in the pool of size and CRC groups, found through m_loneCrcs only.
    struct LoneCrc {
        const tagSCA_DUP_SIZE* sizeGroup;
        tagSCA_DUP_FILE* file; // null once the CRC has its group
        SCA_ULONG crc;
        SCA_ULONG hasSignature; // 1: a one-pass file's, stamp and signature follow
    };
    static SCA_DupFileStamp* StampOf(LoneCrc* lone) { return reinterpret_cast<SCA_DupFileStamp*>(lone + 1); }
    static unsigned char* SignatureOf(LoneCrc* lone) { return reinterpret_cast<unsigned char*>(StampOf(lone) + 1); }
    struct LoneCrcKeys {
        static CrcKey KeyOf(const LoneCrc* g) { return {g->sizeGroup, g->crc}; }
        static SCA_UINT64 Hash(const CrcKey& k) { return CrcKeys::Hash(k); }
        static bool Matches(const LoneCrc* g, const CrcKey& k) { return g->sizeGroup == k.parent && g->crc == k.crc; }
    };
    // The CRC group of a file's CRC: found, or made when the CRC's lone
    // record is there (the record's file goes into it first), or left
    // unmade while the file is the first with it (*out null, the file kept
    // in a new lone record, with the signature and stamp of a one-pass
    // step). 0 when memory is short.
    int CrcOfFile(tagSCA_DUP_SIZE* sizeGroup, SCA_ULONG crc, tagSCA_DUP_FILE* file, const unsigned char* signature,
                  const SCA_DupFileStamp& stamp, tagSCA_DUP_CRC** out);
    // A new signature group below a CRC group, with its own copy of the
    // signature bytes; null when memory is short.
    tagSCA_DUP_SIGNATURE* NewSignatureGroup(tagSCA_DUP_CRC* crcGroup, tagSCA_DUP_SIZE* sizeGroup,
                                            const unsigned char* signature);
    // Indexes a new group (already in its parent's list, siblings) once
    // the parent has two or more; false when the index cannot grow.
    template <class T, class Keys>
    static bool IndexChild(SCA_DupGroupIndex<T, Keys>* index, const tagSCA_DUP_CELL_LIST& siblings, T* child);
    SCA_DupGroupIndex<tagSCA_DUP_SIZE, SizeKeys> m_sizeIndex;
    SCA_DupGroupIndex<tagSCA_DUP_CRC, CrcKeys> m_crcIndex;
    SCA_DupGroupIndex<tagSCA_DUP_SIGNATURE, SigKeys> m_sigIndex;
    SCA_DupGroupIndex<LoneCrc, LoneCrcKeys> m_loneCrcs;
    // Device and inode of the files with several names, as the hashing
    // workers found them on the open file; a file without one is looked up
    // once (valid false: unreadable).
    struct Identity {
        SCA_UINT64 device;
        SCA_UINT64 inode;
        bool valid;
    };
    std::unordered_map<const tagSCA_DUP_FILE*, Identity> m_identities;
    const Identity* ReadIdentity(tagSCA_DUP_FILE* file);
    // Keeps the identity a hashing step read for a file with several names.
    int NoteIdentity(tagSCA_DUP_FILE* file, const SCA_FileTask* task);
    // The groups a record's hashing result goes to, by the record's id, set
    // when the engine hands the record to the workers: the result is filed
    // without looking its size (and, for type 3, its CRC) up again.
    struct TaskGroups {
        tagSCA_DUP_SIZE* size;
        tagSCA_DUP_CRC* crc;
    };
    TaskGroups m_taskGroups[SCA_DUP_TASK_COUNT] = {};
    void SetTaskGroups(SCA_FileTask* task, tagSCA_DUP_SIZE* sizeGroup, tagSCA_DUP_CRC* crcGroup);
    // Asks for the group records a pass's records will read, so that their
    // transfers overlap; changes nothing.
    void PrefetchGroups(SCA_FileTask* const* tasks, SCA_ULONG count);
    SCA_FileTask* m_toProcess[SCA_DUP_TASK_COUNT];
    SCA_FileTask* m_toFree[SCA_DUP_TASK_COUNT];
    SCA_ULONG m_toProcessCount = 0;
    SCA_ULONG m_processBacklog = 8;
    SCA_ULONG m_toFreeCount = 0;
    // Directory ids by the scanner's serial number of a directory read.
    std::vector<SCA_ULONG> m_dirIds;
    // The directories' texts by id, as the path table holds them: a pending
    // file's full path is built without a look-up in the table.
    std::vector<const char*> m_dirPaths;
    // The signature groups that have reached two files, in that order: the
    // set list is built from them without walking every group of the run.
    std::vector<tagSCA_DUP_SIGNATURE*> m_dupGroups;
};
