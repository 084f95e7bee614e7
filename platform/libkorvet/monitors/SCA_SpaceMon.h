// A disk-space monitor: a path watched at a frequency, its last reading,
// and the actions taken when a condition holds (item id = action id; the
// monitor owns its actions).
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"
#include "SCA_SpaceMonAction.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

class SCA_SpaceMon : public SCA_Object {
public:
    explicit SCA_SpaceMon(const char* path = "");
    ~SCA_SpaceMon() override;

    SCA_ULONG GetMonitorId() const { return m_monitorId; }
    void SetMonitorId(SCA_ULONG v) { m_monitorId = v; }
    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int v) { m_enabled = v; }
    const char* GetPath() const { return m_path; }
    void SetPath(const char* text);
    SCA_ULONG GetFrequency() const { return m_frequency; }
    void SetFrequency(SCA_ULONG v) { m_frequency = v; }
    int GetAutoDisable() const { return m_autoDisable; }
    void SetAutoDisable(int v) { m_autoDisable = v; }
    SCA_ULONG GetMaxErrorCount() const { return m_maxErrorCount; }
    void SetMaxErrorCount(SCA_ULONG v) { m_maxErrorCount = v; }
    // The monitor's state (not the object's status word of SCA_Object).
    SCA_ULONG GetStatus() const { return m_monStatus; }
    void SetStatus(SCA_ULONG v) { m_monStatus = v; }
    SCA_ULONG GetRepStatus() const { return m_repStatus; }
    void SetRepStatus(SCA_ULONG v) { m_repStatus = v; }
    const char* GetStatusString() const { return m_statusString; }
    void SetStatusString(const char* text);
    SCA_UINT64 GetUpdateTime() const { return m_updateTime; }
    void SetUpdateTime(SCA_UINT64 v) { m_updateTime = v; }
    SCA_UINT64 GetTotalDiskSpace() const { return m_totalDiskSpace; }
    void SetTotalDiskSpace(SCA_UINT64 v) { m_totalDiskSpace = v; }
    SCA_UINT64 GetFreeDiskSpace() const { return m_freeDiskSpace; }
    void SetFreeDiskSpace(SCA_UINT64 v) { m_freeDiskSpace = v; }
    double GetFreeSpacePercent() const { return m_freeSpacePercent; }
    void SetFreeSpacePercent(double v) { m_freeSpacePercent = v; }
    SCA_ULONG GetErrorCount() const { return m_errorCount; }
    void SetErrorCount(SCA_ULONG v) { m_errorCount = v; }
    void AddError() { ++m_errorCount; }
    int GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(int v) { m_readOnly = v; }

    SCA_List<SCA_SpaceMonAction*>* GetActionList() { return &m_actions; }
    SCA_ULONG GetActionCount() const { return m_actions.Count(); }
    // The first action whose item id equals id.
    int GetAction(SCA_ULONG id, SCA_SpaceMonAction** action) const { return m_actions.GetItem(id, action); }
    // Appends an action under the list's next id (also its ActionId).
    int AddAction(SCA_SpaceMonAction* action);
    int ClearActions();

    // addRuntimeData != 0 also writes the last reading and the state.
    int Serialize(SCA_ConfigObj* obj, int addRuntimeData);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_SpaceMon* other);

    // 1 for a path a monitor can watch: a full path ("/srv/data") or a
    // network share ("//server/share", "\\server\share"). A relative path
    // would be read from whatever directory the server runs in.
    static int IsWatchablePath(const char* path);

    template <class B>
    void BindSettings(B& b)
    {
        b.U32("MonitorId", m_monitorId);
        b.Int("Enabled", m_enabled);
        b.Text("Path", m_path);
        b.U32("Frequency", m_frequency);
        b.Int("AutoDisable", m_autoDisable);
        b.U32("MaxErrorCount", m_maxErrorCount);
    }
    template <class B>
    void BindRuntime(B& b)
    {
        b.U32("Status", m_monStatus);
        b.U32("RepStatus", m_repStatus);
        b.Text("StatusString", m_statusString);
        b.U64("UpdateTime", m_updateTime);
        b.U64("TotalDiskSpace", m_totalDiskSpace);
        b.U64("FreeDiskSpace", m_freeDiskSpace);
        b.Dbl("FreeSpacePercent", m_freeSpacePercent);
        b.U32("ErrorCount", m_errorCount);
        b.Int("ReadOnly", m_readOnly);
    }

private:
    SCA_ULONG m_monitorId = SCA_NONE;
    int m_enabled = 0;
    char m_path[SCA_NAME_SIZE] = {};
    SCA_ULONG m_frequency = 60;
    int m_autoDisable = 0;
    SCA_ULONG m_maxErrorCount = 10;
    SCA_ULONG m_monStatus = SCA_STATUS_IDLE;
    SCA_ULONG m_repStatus = SCA_STATUS_IDLE;
    char m_statusString[SCA_NAME_SIZE] = {};
    SCA_UINT64 m_updateTime = 0;
    SCA_UINT64 m_totalDiskSpace = 0;
    SCA_UINT64 m_freeDiskSpace = 0;
    double m_freeSpacePercent = 0.0;
    SCA_ULONG m_errorCount = 0;
    int m_readOnly = 0;
    SCA_List<SCA_SpaceMonAction*> m_actions;
};
