// The directory scanner of a search: walks the inputs on its own threads and
// delivers every regular file it finds as a file task.
//
// Records come from the input queue (empty task records) and go, filled as
// task type 1, into the output queue: full path, name, directory, size, the
// three times, attributes and hard-link count. Only regular files are
// delivered; symbolic links are never followed below an input, and FIFOs,
// sockets and devices are never opened (the directory entry type, or one
// lstat-like call where the file system gives none, tells them apart).
// Directories are read through their own descriptors, and each file is
// examined with one statx relative to its directory.
//
// A directory is walked once per scan whatever path reaches it (nested or
// overlapping inputs, bind mounts): its device and inode are remembered. A
// single-file input is delivered once, even when a walked directory holds it
// too. Excluded directories (and everything below them) are skipped and
// counted; /proc, /sys, /dev and /run are skipped when a walk reaches them
// from above, but can be named as inputs: an input below one of them is
// walked whole even when the exclusions list that directory (as a new
// command's do). An input that one of the user's own exclusions holds is
// left out and logged as an error of the scan ("Input Directory Is
// Excluded").
//
// Each delivered record carries in its worker task id the serial number of
// the directory read that found it (1, 2, 3 ... within a scan; 0 for a
// single-file input), so that a consumer can tell the files of one directory
// without comparing their directory texts.
//
// Process status: 10 idle, 11 while scanning, 1 when done (also when
// stopped), 0 when no input could be read at all (GetAbortStatusCode then
// holds the errno value of the first failure). Directories and single-file
// inputs that cannot be read are written to the process log and counted as
// scan errors; the scan goes on.
#pragma once

#include "SCA_DataQueue.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_FastDataQueue.h"
#include "SCA_FileScanTask.h"
#include "SCA_FileScannerW.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Sync.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class SCA_ConfigObj;
class SCA_FileTask;
class SCA_ProcessLog;
class SPP_Command;
class SPP_ConfigUser;

// Called for a scan task with a code and the context given with it.
typedef int (*SCA_ScanTaskCallback)(SCA_FileScanTask* task, SCA_ULONG code, void* context);

class SCA_FileScanner : public SCA_Object {
public:
    explicit SCA_FileScanner(SPP_ConfigUser* user = nullptr, SCA_ULONG taskQueueCapacity = 4096);
    ~SCA_FileScanner() override;

    // Inputs. A relative path is taken from the current directory; paths are
    // kept in their normal form. 0 for an empty path or an unknown type.
    int AddInput(const char* path, SCA_ULONG inputType);
    // Every item of an input list (name = path, element = input type); 0 at
    // the first refused one.
    int AddInputs(const SCA_List<SCA_ULONG>* inputs);

    // The inputs, one scan task each.
    SCA_List<SCA_FileScanTask*>* GetTaskList() { return &m_taskList; }
    SCA_DataQueue<SCA_FileScanTask*>* GetTaskQueue() { return &m_taskQueue; }
    // The scanner threads of the current or last scan; a caller may also
    // list workers of its own, which the scanner then neither starts nor
    // deletes.
    SCA_List<SCA_FileScannerW*>* GetScannerList() { return &m_scannerList; }
    SCA_ExcludeDirs* GetExcludeDirs() { return &m_excludeDirs; }
    SCA_ULONG GetExcludedDirs() const { return m_excludedDirCount.load(std::memory_order_relaxed); }
    void AddExcludedDir() { m_excludedDirCount.fetch_add(1, std::memory_order_relaxed); }
    SCA_ULONG GetTotalSubTasks() const { return m_totalSubTasks; }
    void SetTotalSubTasks(SCA_ULONG v) { m_totalSubTasks = v; }
    SCA_ULONG GetPendingSubTasks() const { return m_pendingSubTasks; }
    void SetPendingSubTasks(SCA_ULONG v) { m_pendingSubTasks = v; }
    SCA_ULONG GetMaxPendingSubTasks() const { return m_maxPendingSubTasks; }
    void SetMaxPendingSubTasks(SCA_ULONG v) { m_maxPendingSubTasks = v; }
    SCA_FastDataQueue<SCA_FileTask*>* GetInputQueue() const { return m_inputQueue; }
    void SetInputQueue(SCA_FastDataQueue<SCA_FileTask*>* q) { m_inputQueue = q; }
    SCA_FastDataQueue<SCA_FileTask*>* GetOutputQueue() const { return m_outputQueue; }
    void SetOutputQueue(SCA_FastDataQueue<SCA_FileTask*>* q) { m_outputQueue = q; }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }
    SCA_ConfigObj* GetParams() const { return m_params; }
    void SetParams(SCA_ConfigObj* p) { m_params = p; }
    SPP_Command* GetCommand() const { return m_command; }
    void SetCommand(SPP_Command* c) { m_command = c; }
    // The pause after each file in milliseconds: the one SetFileDelay gave,
    // else the attached command's; 0 without either.
    SCA_ULONG GetFileDelay() const;
    // Takes the place of the command's file delay from now on: a start
    // keeps it, and a running scan's workers read it after their next file.
    // Any thread may call it; an owner that sets one sets it before the
    // first start.
    void SetFileDelay(SCA_ULONG ms);
    // Pauses the current or last scan took after a file, one per file
    // delivered while the command's file delay was set; kept until the next
    // scan starts.
    SCA_ULONG GetFilePauses() const { return m_filePauses.load(std::memory_order_relaxed); }
    // Directories and single-file inputs that cannot be read are logged here.
    SCA_ProcessLog* GetProcessLog() const { return m_processLog; }
    void SetProcessLog(SCA_ProcessLog* log) { m_processLog = log; }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v, std::memory_order_release); }
    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(std::memory_order_acquire); }
    SCA_ULONG GetDirScanThreads() const { return m_dirScanThreads; }
    void SetDirScanThreads(SCA_ULONG v) { m_dirScanThreads = v; }
    SCA_ULONG GetDirScanMode() const { return m_dirScanMode; }
    void SetDirScanMode(SCA_ULONG v) { m_dirScanMode = v; }
    SCA_ULONG GetParseDirFlags() const { return m_parseDirFlags; }
    void SetParseDirFlags(SCA_ULONG v) { m_parseDirFlags = v; }
    SCA_ULONG GetProgress() const { return m_progress; }
    SCA_ULONG GetScanTasks() const { return m_scanTasks; }
    SCA_ULONG GetErrorTasks() const { return m_errorTasks; }
    SCA_ULONG GetScanErrors() const { return m_scanErrors.load(std::memory_order_relaxed); }
    void AddScanError() { m_scanErrors.fetch_add(1, std::memory_order_relaxed); }
    // Directories met by the scan, the excluded ones included.
    SCA_ULONG GetTotalDirs() const { return m_totalDirs.load(std::memory_order_relaxed); }
    void SetTotalDirs(SCA_ULONG v) { m_totalDirs.store(v, std::memory_order_relaxed); }
    void AddTotalDirs() { m_totalDirs.fetch_add(1, std::memory_order_relaxed); }
    int IsAborted() const { return m_aborted; }
    SCA_ULONG GetAbortStatusCode() const { return m_abortStatusCode; }
    // The error code of a failed scan (as GetAbortStatusCode).
    SCA_ULONG GetErrorCode() const { return m_abortStatusCode; }
    int GetSubmitDirs() const { return m_submitDirs; }
    void SetSubmitDirs(int v) { m_submitDirs = v; }
    int GetSubmitDirsComp() const { return m_submitDirsComp; }
    void SetSubmitDirsComp(int v) { m_submitDirsComp = v; }
    int GetUpdateSizeOnDisk() const { return m_updateSizeOnDisk; }
    void SetUpdateSizeOnDisk(int v) { m_updateSizeOnDisk = v; }
    int GetUpdateUserNames() const { return m_updateUserNames; }
    void SetUpdateUserNames(int v) { m_updateUserNames = v; }
    int GetUpdateDirUserNames() const { return m_updateDirUserNames; }
    void SetUpdateDirUserNames(int v) { m_updateDirUserNames = v; }
    // The directory being read now, for the scanner's own thread; a poller
    // on another thread takes a copy with CopyCurrentDir.
    const char* GetCurrentDir() const { return m_currentDir; }
    void SetCurrentDir(const char* text);
    // Copies the directory being read now into buffer (cut to size), taken
    // whole under the lock that its changes hold.
    void CopyCurrentDir(char* buffer, SCA_ULONG size);
    const char* GetScanDescription() const { return m_scanDescription; }
    void SetScanDescription(const char* text);
    void SetTaskCallback(SCA_ScanTaskCallback func, void* context)
    {
        m_taskCallback = func;
        m_taskCallbackContext = context;
    }

    // Sum of the workers' own task counts, in list order.
    SCA_ULONG GetTaskCount();
    // Regular files delivered into the output queue by the current scan.
    SCA_ULONG GetTotalFiles() const { return m_totalFiles.load(std::memory_order_relaxed); }

    // Starts the scan threads; 1, or 0 when the queues are missing, a scan is
    // active or no thread can be started.
    int StartProcess();
    // Stops the threads (each gives back the record in its hands) and waits
    // for them; their counts stay readable until ClearWorkingData. Always 1.
    int StopAll();
    // Forgets the state of the last scan (counters, visited directories); the
    // inputs and exclusions stay. Stops a running scan first. Always 1.
    int ClearWorkingData();
    // ClearWorkingData, and the inputs go too; the exclusions stay (they are
    // set for each run by their owner). Always 1.
    int ClearAll();

private:
    // Status once the last scanner thread is out; the work lock is held.
    void SetFinalStatus();
    friend class SCA_FileScannerW;

    SCA_FileScanner(const SCA_FileScanner&) = delete;
    SCA_FileScanner& operator=(const SCA_FileScanner&) = delete;

    struct Identity {
        SCA_UINT64 device;
        SCA_UINT64 inode;
        bool operator==(const Identity& o) const { return device == o.device && inode == o.inode; }
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& id) const
        {
            return static_cast<std::size_t>(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
        }
    };

    // Work items: an input directory, a directory reached from above, or a
    // single-file input.
    enum WorkKind { WORK_INPUT_DIR, WORK_DIR, WORK_INPUT_FILE };
    struct WorkItem {
        std::string path;
        WorkKind kind;
    };

    void ThreadMain(SCA_FileScannerW* worker);
    void ScanDirectory(SCA_FileScannerW* worker, const std::string& path, bool isInput);
    void ScanFileInput(const std::string& path);
    void InputRead(bool ok, int code);
    // Takes an empty record, waiting while the engine holds them all; null
    // when the scan is stopped.
    SCA_FileTask* TakeRecord();
    void Deliver(SCA_FileTask* task);
    // Waits the file delay after a file; a stop ends the wait at once.
    void PauseAfterFile(SCA_ULONG delay);
    // Hands on the filled records a thread holds back and gives back the
    // empty ones it took ahead; every work item ends with it.
    void FlushRecords();
    bool IsSkippedDir(const std::string& path) const;
    bool MarkVisited(const Identity& id);
    void LogError(const char* object, const char* what, int code);
    void PushWork(std::vector<WorkItem>* items);
    bool Stopping() const { return m_stop.load(std::memory_order_relaxed); }

protected:
    SCA_ULONG m_progress = 0;
    SCA_ULONG m_scanTasks = 0;
    SCA_ULONG m_errorTasks = 0;
    int m_aborted = 0;
    SCA_ULONG m_abortStatusCode = 0;
    SCA_ScanTaskCallback m_taskCallback = nullptr;
    void* m_taskCallbackContext = nullptr;

private:
    SCA_List<SCA_FileScanTask*> m_taskList;
    SCA_DataQueue<SCA_FileScanTask*> m_taskQueue;
    SCA_List<SCA_FileScannerW*> m_scannerList;
    SCA_ExcludeDirs m_excludeDirs;
    // The exclusions of the running walk: the owner's, less the system
    // directories that hold one of the inputs.
    SCA_ExcludeDirs m_walkExcludes;
    std::atomic<SCA_ULONG> m_excludedDirCount{0};
    SCA_ULONG m_totalSubTasks = 0;
    SCA_ULONG m_pendingSubTasks = 0;
    SCA_ULONG m_maxPendingSubTasks = 0;
    SCA_FastDataQueue<SCA_FileTask*>* m_inputQueue = nullptr;
    SCA_FastDataQueue<SCA_FileTask*>* m_outputQueue = nullptr;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params = nullptr;
    SPP_Command* m_command = nullptr;
    SCA_ProcessLog* m_processLog = nullptr;
    std::atomic<SCA_ULONG> m_processStatus{10};
    SCA_ULONG m_dirScanThreads = 1;
    SCA_ULONG m_dirScanMode = 0;
    SCA_ULONG m_parseDirFlags = 0;
    std::atomic<SCA_ULONG> m_scanErrors{0};
    std::atomic<SCA_ULONG> m_totalDirs{0};
    int m_submitDirs = 0;
    int m_submitDirsComp = 0;
    int m_updateSizeOnDisk = 0;
    int m_updateUserNames = 0;
    int m_updateDirUserNames = 0;
    char m_currentDir[SCA_PATH_SIZE];
    char m_scanDescription[SCA_NAME_SIZE];
    std::atomic<SCA_ULONG> m_totalFiles{0};
    // The file delay in milliseconds, read by the workers after each file:
    // the command's, taken when a scan starts, unless the owner set one
    // (m_fileDelaySet), which a start keeps.
    std::atomic<SCA_ULONG> m_fileDelay{0};
    std::atomic<bool> m_fileDelaySet{false};
    std::atomic<SCA_ULONG> m_filePauses{0};
    // Serial number of each directory read in the current scan, from 1.
    std::atomic<SCA_ULONG> m_dirSerial{0};
    // The scanner threads this scanner started.
    std::vector<std::unique_ptr<SCA_FileScannerW>> m_ownWorkers;

    // Work of a running scan, under m_workLock: directories waiting to be
    // read, how many threads are reading one now, and the directories (and
    // single files) already taken.
    std::mutex m_workLock;
    std::condition_variable m_workReady;
    std::vector<WorkItem> m_pendingWork;
    SCA_ULONG m_busyThreads = 0;
    SCA_ULONG m_runningThreads = 0;
    SCA_ULONG m_inputsRead = 0;
    SCA_ULONG m_inputsFailed = 0;
    SCA_ULONG m_firstInputError = 0;
    std::unordered_set<Identity, IdentityHash> m_visitedDirs;
    std::unordered_set<Identity, IdentityHash> m_fileInputs;
    // The directories of m_walkExcludes as the file system knows them, each
    // with its excluded path; filled before the walk starts, read only during it.
    std::unordered_map<Identity, std::string, IdentityHash> m_excludedIds;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hasFileInputs{false};
    std::mutex m_currentDirLock;
};
