// Settings, queues and counters of the multi-threaded directory scanner.
// The scanning itself is done by its workers (SCA_FileScannerW); this
// record carries what the workers and the scanner's users share.
#pragma once

#include "SCA_DataQueue.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_FastDataQueue.h"
#include "SCA_List.h"

// Only pointers to these types appear in this header, so declarations are enough; code that calls
// into one of them must include its own header.
class SCA_ConfigObj;
class SCA_FileScanTask;
class SCA_FileScannerW;
class SCA_FileTask;
class SCA_ProcessLog;
class SPP_Command;
class SPP_ConfigUser;

// Called for a scan task with a code and the context given with it.
typedef int (*SCA_ScanTaskCallback)(SCA_FileScanTask* task, SCA_ULONG code, void* context);

// Workers and users of the scanner meet in this one object: settings and queues go in through the
// setters, counters and status come out through the getters. The accessors only store and return
// values; none of them starts, stops or waits for a scan.
class SCA_FileScanner : public SCA_Object {
public:
    // The capacity goes to the task queue alone and has no setter, so it must be chosen here. The
    // user configuration is kept as a pointer, has no setter either, and may be null.
    explicit SCA_FileScanner(SPP_ConfigUser* user = nullptr, SCA_ULONG taskQueueCapacity = 4096);
    ~SCA_FileScanner() override;

    // This and the next three getters return the address of a member, so the result is never null
    // but is valid only as long as the scanner lives.
    SCA_List<SCA_FileScanTask*>* GetTaskList() { return &m_taskList; }
    SCA_DataQueue<SCA_FileScanTask*>* GetTaskQueue() { return &m_taskQueue; }
    SCA_List<SCA_FileScannerW*>* GetScannerList() { return &m_scannerList; }
    SCA_ExcludeDirs* GetExcludeDirs() { return &m_excludeDirs; }
    SCA_ULONG GetExcludedDirs() const { return m_excludedDirCount; }
    // Raises the count only; it adds nothing to the exclude list, and the class offers no way to
    // reset the count.
    void AddExcludedDir() { ++m_excludedDirCount; }
    SCA_ULONG GetTotalSubTasks() const { return m_totalSubTasks; }
    void SetTotalSubTasks(SCA_ULONG v) { m_totalSubTasks = v; }
    SCA_ULONG GetPendingSubTasks() const { return m_pendingSubTasks; }
    // Stores the value as given. It is not checked against the maximum or the total, so the caller
    // has to keep the three figures consistent.
    void SetPendingSubTasks(SCA_ULONG v) { m_pendingSubTasks = v; }
    SCA_ULONG GetMaxPendingSubTasks() const { return m_maxPendingSubTasks; }
    void SetMaxPendingSubTasks(SCA_ULONG v) { m_maxPendingSubTasks = v; }
    SCA_FastDataQueue<SCA_FileTask*>* GetInputQueue() const { return m_inputQueue; }
    // Both file-task queues are null until set and are not deleted by the scanner, so whoever
    // attaches one must keep it alive while it is in use here.
    void SetInputQueue(SCA_FastDataQueue<SCA_FileTask*>* q) { m_inputQueue = q; }
    SCA_FastDataQueue<SCA_FileTask*>* GetOutputQueue() const { return m_outputQueue; }
    void SetOutputQueue(SCA_FastDataQueue<SCA_FileTask*>* q) { m_outputQueue = q; }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }
    SCA_ConfigObj* GetParams() const { return m_params; }
    void SetParams(SCA_ConfigObj* p) { m_params = p; }
    SPP_Command* GetCommand() const { return m_command; }
    // The command is not owned. GetFileDelay asks it on every call, so a change of its delay takes
    // effect at once, and passing null brings the delay back to 0.
    void SetCommand(SPP_Command* c) { m_command = c; }
    // The attached command's file delay; 0 without a command.
    SCA_ULONG GetFileDelay() const;
    SCA_ProcessLog* GetProcessLog() const { return m_processLog; }
    void SetProcessLog(SCA_ProcessLog* log) { m_processLog = log; }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus = v; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus; }
    SCA_ULONG GetDirScanThreads() const { return m_dirScanThreads; }
    void SetDirScanThreads(SCA_ULONG v) { m_dirScanThreads = v; }
    SCA_ULONG GetDirScanMode() const { return m_dirScanMode; }
    void SetDirScanMode(SCA_ULONG v) { m_dirScanMode = v; }
    SCA_ULONG GetParseDirFlags() const { return m_parseDirFlags; }
    void SetParseDirFlags(SCA_ULONG v) { m_parseDirFlags = v; }
    // Progress, scan tasks, error tasks and the abort state have no public setter; they are
    // protected fields for a derived class to write.
    SCA_ULONG GetProgress() const { return m_progress; }
    SCA_ULONG GetScanTasks() const { return m_scanTasks; }
    SCA_ULONG GetErrorTasks() const { return m_errorTasks; }
    SCA_ULONG GetScanErrors() const { return m_scanErrors; }
    void AddScanError() { ++m_scanErrors; }
    SCA_ULONG GetTotalDirs() const { return m_totalDirs; }
    // Overwrites the count, whereas AddTotalDirs raises it by one; a call made during counting
    // would discard what was counted so far.
    void SetTotalDirs(SCA_ULONG v) { m_totalDirs = v; }
    void AddTotalDirs() { ++m_totalDirs; }
    int IsAborted() const { return m_aborted; }
    SCA_ULONG GetAbortStatusCode() const { return m_abortStatusCode; }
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
    // Points into the scanner's own buffer, so the text changes with the next SetCurrentDir; a
    // caller that needs it longer must copy it.
    const char* GetCurrentDir() const { return m_currentDir; }
    void SetCurrentDir(const char* text);
    const char* GetScanDescription() const { return m_scanDescription; }
    void SetScanDescription(const char* text);
    // There is one slot: a second call replaces both function and context, and a null function
    // removes the callback. The context is handed over as a bare pointer and must outlive its use.
    void SetTaskCallback(SCA_ScanTaskCallback func, void* context)
    {
        m_taskCallback = func;
        m_taskCallbackContext = context;
    }

    // Sum of the workers' own task counts, in list order.
    SCA_ULONG GetTaskCount();

protected:
    // Open to derived classes, which have to keep these up to date; the code of this class only
    // gives them their start values.
    SCA_ULONG m_progress = 0;
    SCA_ULONG m_scanTasks = 0;
    SCA_ULONG m_errorTasks = 0;
    int m_aborted = 0;
    SCA_ULONG m_abortStatusCode = 0;
    SCA_ScanTaskCallback m_taskCallback = nullptr;
    void* m_taskCallbackContext = nullptr;

private:
    SCA_List<SCA_FileScanTask*> m_taskList;
    // Has no default here: the constructor's initializer list gives it its capacity.
    SCA_DataQueue<SCA_FileScanTask*> m_taskQueue;
    SCA_List<SCA_FileScannerW*> m_scannerList;
    SCA_ExcludeDirs m_excludeDirs;
    SCA_ULONG m_excludedDirCount = 0;
    SCA_ULONG m_totalSubTasks = 0;
    SCA_ULONG m_pendingSubTasks = 0;
    SCA_ULONG m_maxPendingSubTasks = 0;
    SCA_FastDataQueue<SCA_FileTask*>* m_inputQueue = nullptr;
    SCA_FastDataQueue<SCA_FileTask*>* m_outputQueue = nullptr;
    // The one pointer without an initializer, so every constructor has to set it.
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params = nullptr;
    SPP_Command* m_command = nullptr;
    SCA_ProcessLog* m_processLog = nullptr;
    SCA_ULONG m_processStatus = 10;
    // One thread is the value in force until SetDirScanThreads is called; 0 is not refused there.
    SCA_ULONG m_dirScanThreads = 1;
    SCA_ULONG m_dirScanMode = 0;
    SCA_ULONG m_parseDirFlags = 0;
    SCA_ULONG m_scanErrors = 0;
    SCA_ULONG m_totalDirs = 0;
    int m_submitDirs = 0;
    int m_submitDirsComp = 0;
    int m_updateSizeOnDisk = 0;
    int m_updateUserNames = 0;
    int m_updateDirUserNames = 0;
    // Left without an initializer, like the description below; the constructor writes only the
    // terminating zero at the start, so the bytes after it are undefined until a text is set.
    char m_currentDir[SCA_PATH_SIZE];
    char m_scanDescription[SCA_NAME_SIZE];

    // Not copyable: a copy would hold the same queue, command and log pointers and count on its
    // own from then on.
    SCA_FileScanner(const SCA_FileScanner&) = delete;
    SCA_FileScanner& operator=(const SCA_FileScanner&) = delete;
};
