// The product-update check. It never downloads or runs anything: the check
// runs on its own thread, answers that no update is available and ends at
// once, so a caller's wait loop works as it would for a real check.
#pragma once

#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"

#include <atomic>

class SCA_ConfigObj;
class SPP_Config;
class SPP_ConfigUser;

// The update check's answer: this program is updated by the system's
// package manager, so no check is made here.
inline constexpr const char kUpdateAnswer[] =
    "Updates of this program come from the system's package manager; no check is made here.";

class SPP_UpdateManager : public SCA_ThreadObj {
public:
    SPP_UpdateManager(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings);
    ~SPP_UpdateManager() override;

    // Starts the check; the process status is 11 until it has answered.
    // 1, or 0 with an errno value in *error when the thread cannot start.
    int CheckUpdates(SCA_ULONG* error = nullptr);
    // Ends the check and waits for its thread. 1.
    int StopAll();

    SCA_ULONG ThreadFunc() override;

    SCA_Event* GetReadyEvent() { return &m_readyEvent; }
    double GetPerformance() const { return m_performance; }
    void SetPerformance(double v) { m_performance = v; }
    SCA_ULONG GetProgress() const { return m_progress.load(); }
    void SetProgress(SCA_ULONG v) { m_progress.store(v); }
    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v); }
    // The status text; set by the check's thread only while it runs.
    const char* GetStatusString() const { return m_statusText; }
    void SetStatusString(const char* text);

private:
    SPP_UpdateManager(const SPP_UpdateManager&) = delete;
    SPP_UpdateManager& operator=(const SPP_UpdateManager&) = delete;

    // Kept for the update check's settings; the check itself reads none yet.
    [[maybe_unused]] SPP_Config* m_config;
    [[maybe_unused]] SPP_ConfigUser* m_configUser;
    [[maybe_unused]] SCA_ConfigObj* m_settings;
    SCA_Event m_readyEvent{1, 0};
    double m_performance = 0;
    std::atomic<SCA_ULONG> m_progress{0};
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    char m_statusText[SCA_NAME_SIZE] = {};
};
