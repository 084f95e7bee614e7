// Directory scout: walks its input directories on its own thread, counts the
// directories, files and bytes under them and hands every entry it finds to
// a callback (the self-test learns the true duplicates that way).
//
// The walk follows the search's own rules, so its totals agree with a
// search's: regular files only, each name counted (empty files and every
// hard-link name included, as a search's totals count them); symbolic links
// are never followed below an input; FIFOs, sockets and devices are never
// opened; a directory is walked once whatever path reaches it; the user
// configuration's excluded directories are left out, and /proc, /sys, /dev
// and /run when the walk reaches them from above.
//
// Process status: 10 idle, 11 while walking, 1 when done, 0 when the walk
// was stopped, no input could be read, or the callback returned 0.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Sync.h"

#include <atomic>
#include <thread>

class SPP_ConfigUser;

// Progress receiver: a flag (0 for a regular file, SCA_DIRSCOUT_ENTRY_DIR for
// a directory the walk enters), the entry's full path and the user data; the
// result is nonzero to go on.
typedef int (*SCA_DirScoutCallback)(SCA_ULONG status, const char* text, void* userData);

// Flags of Explore.
constexpr SCA_ULONG SCA_DIRSCOUT_DIRS = 1; // call back for every directory entered
constexpr SCA_ULONG SCA_DIRSCOUT_FILES = 8; // call back for every regular file
constexpr SCA_ULONG SCA_DIRSCOUT_RECURSE = 16; // go down into subdirectories
// Callback flag of a directory.
constexpr SCA_ULONG SCA_DIRSCOUT_ENTRY_DIR = 1;

class SCA_DirScout : public SCA_Object {
public:
    SCA_DirScout() : m_readyEvent(1, 0), m_results("Results") { m_status = 1; }
    // Stops a running walk first.
    ~SCA_DirScout() override;

    SCA_DirScout(const SCA_DirScout&) = delete;
    SCA_DirScout& operator=(const SCA_DirScout&) = delete;

    // Starts the walk of the inputs (item names are the paths; relative ones
    // are taken from the current directory) with the user configuration's
    // excluded directories (user may be null) and the flags above. The
    // callback runs on the walk's thread. 1 when the walk started (status
    // 11), 0 when a walk is running or no thread could be started.
    int Explore(SCA_List<SCA_ULONG>* inputs, SPP_ConfigUser* user, SCA_ULONG flags);
    // Asks a running walk to stop and waits for it; the status is then 0
    // unless the walk had finished. 1.
    int Stop();

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(std::memory_order_acquire); }
    void SetProcessStatus(SCA_ULONG value) { m_processStatus.store(value, std::memory_order_release); }
    // Set when a walk ends.
    SCA_Event* GetReadyEvent() { return &m_readyEvent; }
    SCA_List<SCA_ULONG>* GetInputDirs() { return &m_inputDirs; }
    // The totals may be read while the walk runs (then they are still growing).
    SCA_ULONG GetTotalDirectories() const { return m_totalDirectories.load(std::memory_order_relaxed); }
    void SetTotalDirectories(SCA_ULONG v) { m_totalDirectories.store(v, std::memory_order_relaxed); }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles.load(std::memory_order_relaxed); }
    void SetTotalFiles(SCA_ULONG v) { m_totalFiles.store(v, std::memory_order_relaxed); }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace.load(std::memory_order_relaxed); }
    void SetTotalSpace(SCA_UINT64 v) { m_totalSpace.store(v, std::memory_order_relaxed); }
    // Directories that could not be read (the walk goes on without them).
    SCA_ULONG GetErrorCount() const { return m_errorCount.load(std::memory_order_relaxed); }
    SCA_ConfigObj* GetResults() { return &m_results; }

    void SetProcessCallback(SCA_DirScoutCallback callback, void* userData)
    {
        m_callback = callback;
        m_callbackData = userData;
    }
    SCA_DirScoutCallback GetProcessCallback() const { return m_callback; }
    void* GetProcessCallbackData() const { return m_callbackData; }

private:
    void Walk(SPP_ConfigUser* user, SCA_ULONG flags);

    std::atomic<SCA_ULONG> m_processStatus{10};
    SCA_Event m_readyEvent;
    SCA_List<SCA_ULONG> m_inputDirs;
    std::atomic<SCA_ULONG> m_totalDirectories{0};
    std::atomic<SCA_ULONG> m_totalFiles{0};
    std::atomic<SCA_UINT64> m_totalSpace{0};
    std::atomic<SCA_ULONG> m_errorCount{0};
    SCA_ConfigObj m_results;
    SCA_DirScoutCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
