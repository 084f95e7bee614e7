// The disk-space monitors of a user configuration: item id = monitor id,
// item name = the monitored path. The list owns its monitors.
//
// MonitorsStatus is a change counter that clients compare to see whether
// the monitors changed; the ready event is set by the monitoring controller
// when the first readings are in; the mutex guards the list: the monitoring controller reads and
// changes the monitors under it, and so does whoever changes the list.
// Every change counted also calls the change handler, when one is set: the
// running controller's, which wakes its thread instead of letting it poll.
#pragma once

#include "SCA_List.h"
#include "SCA_SpaceMon.h"
#include "SCA_Sync.h"

#include <atomic>
#include <functional>
#include <mutex>

class SCA_SpaceMonList : public SCA_List<SCA_SpaceMon*> {
public:
    SCA_SpaceMonList();
    ~SCA_SpaceMonList() override;

    SCA_ULONG GetMonitorsStatus() const { return m_monitorsStatus.load(); }
    void SetMonitorsStatus(SCA_ULONG v) { m_monitorsStatus = v; }
    // Counts a change and calls the change handler.
    void UpdateMonitorsStatus();
    // A function called on every counted change, from the changing thread; it
    // must not wait. Null removes it.
    void SetChangeHandler(std::function<void()> handler);
    SCA_Event* GetReady() { return &m_ready; }
    // The monitoring thread walks the list and writes the monitors' readings
    // under this mutex; every change of the list and every read of it here
    // (status list, serialization) takes it too. Recursive.
    SCA_Mutex* GetMutex() { return &m_mutex; }

    int GetMonitor(SCA_ULONG id, SCA_SpaceMon** mon) const { return GetItem(id, mon); }
    int GetMonitor(const char* path, SCA_SpaceMon** mon) const { return GetItem(path, mon); }
    int IsMonitorExists(const char* path) const { return path && GetListItem(path) ? 1 : 0; }

    // Adds a monitor read from obj under the list's next id (also its
    // MonitorId). id (when given) receives that id.
    int AddMonitorA(SCA_ConfigObj* obj, SCA_ULONG* id = nullptr);
    // Adds a monitor object under the list's next id; the list owns it then.
    int AddMonitor(SCA_SpaceMon* mon);
    // Replaces the settings of monitor id by those of obj (the id stays).
    int SetMonitor(SCA_ULONG id, SCA_ConfigObj* obj);
    int DeleteMonitorA(SCA_ULONG id);
    int ClearAll();

    // One child per monitor, named by its id in decimal, with "Id",
    // "Enabled", "Path", "Status" (1 when the sizes are valid), "RepStatus"
    // (1 ready, 4 warning, 5 error, else idle), "RepString", "Total", "Free"
    // (bytes) and "Percent" (free space). Takes the list's mutex.
    int BuildStatusList(SCA_ConfigObj* obj);

    int Serialize(SCA_ConfigObj* obj, int addRuntimeData);
    int Deserialize(SCA_ConfigObj* obj, int addRuntimeData = 0);

private:
    // Atomic: the server's status answer reads it without the list's lock.
    std::atomic<SCA_ULONG> m_monitorsStatus{0};
    SCA_Event m_ready;
    SCA_Mutex m_mutex;
    std::mutex m_handlerLock;
    std::function<void()> m_onChange;
};
