/*
 * Keeps a mutex-guarded list of disk-space monitors and counts the edits made to it. Adding,
 * replacing, deleting and clearing change the list under the recursive list mutex, then call
 * UpdateMonitorsStatus, which raises the counter and runs the change handler with that mutex still
 * held. Loading a configuration restores the counter without running the handler.
 */
#include "SCA_SpaceMonList.h"

#include "SPP_CfgList.h"

#include <cstdio>

SCA_SpaceMonList::SCA_SpaceMonList() : m_ready(1, 0)
{
}

SCA_SpaceMonList::~SCA_SpaceMonList()
{
    // Clearing counts as a change, so a handler that is still set runs once more here, and
    // whatever it uses must still exist.
    ClearAll();
}

void SCA_SpaceMonList::UpdateMonitorsStatus()
{
    ++m_monitorsStatus;
    // The handler runs with this non-recursive mutex held, so it must not call
    // UpdateMonitorsStatus or SetChangeHandler itself. In return, the old handler is no longer
    // running once SetChangeHandler has returned.
    std::lock_guard<std::mutex> l(m_handlerLock);
    if (m_onChange)
        m_onChange();
}

void SCA_SpaceMonList::SetChangeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> l(m_handlerLock);
    m_onChange = std::move(handler);
}

int SCA_SpaceMonList::AddMonitor(SCA_SpaceMon* mon)
{
    SCA_MutexLock lock(&m_mutex);
    if (!mon)
        return 0;
    SCA_ULONG id = SCA_NONE;
    if (!AddItemToTail(mon, mon->GetPath(), &id))
        return 0;
    mon->SetMonitorId(id);
    UpdateMonitorsStatus();
    return 1;
}

int SCA_SpaceMonList::AddMonitorA(SCA_ConfigObj* obj, SCA_ULONG* id)
{
    if (!obj)
        return 0;
    auto* mon = new SCA_SpaceMon();
    if (!mon->Deserialize(obj) || !AddMonitor(mon)) {
        // A failed AddMonitor leaves ownership with the caller, so both failures end in this
        // delete.
        delete mon;
        return 0;
    }
    if (id)
        *id = mon->GetMonitorId();
    return 1;
}

int SCA_SpaceMonList::SetMonitor(SCA_ULONG id, SCA_ConfigObj* obj)
{
    SCA_MutexLock lock(&m_mutex);
    SCA_ListItem<SCA_SpaceMon*>* it = GetListItem(id);
    if (!it || !it->element || !obj)
        return 0;
    // The new settings are tried on a copy of the current ones, so an obj that cannot be read
    // leaves the stored monitor as it was.
    SCA_SpaceMon fresh;
    if (!fresh.SetContent(it->element) || !fresh.Deserialize(obj))
        return 0;
    fresh.SetMonitorId(id);
    if (!it->element->SetContent(&fresh))
        return 0;
    // Lookup by path goes through the item name, so the name has to follow a changed path.
    it->SetName(it->element->GetPath());
    UpdateMonitorsStatus();
    return 1;
}

int SCA_SpaceMonList::DeleteMonitorA(SCA_ULONG id)
{
    SCA_MutexLock lock(&m_mutex);
    SCA_SpaceMon* mon = nullptr;
    if (!DeleteItem(id, &mon))
        return 0;
    if (mon)
        mon->Destroy();
    UpdateMonitorsStatus();
    return 1;
}

int SCA_SpaceMonList::ClearAll()
{
    SCA_MutexLock lock(&m_mutex);
    spp_clear_list(*this);
    UpdateMonitorsStatus();
    return 1;
}

int SCA_SpaceMonList::BuildStatusList(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_MutexLock lock(&m_mutex);
    for (auto& it : *this) {
        SCA_SpaceMon* m = it.element;
        if (!m)
            continue;
        char name[16];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, it.id);
        SCA_ConfigObj* c = obj->AddConfigObj(name);
        if (!c || !c->AddField("Id", m->GetMonitorId()) ||
            !c->AddField("Enabled", static_cast<SCA_LONG>(m->IsEnabled())) || !c->AddField("Path", m->GetPath()) ||
            !c->AddField("Status", m->GetStatus()) || !c->AddField("RepStatus", m->GetRepStatus()) ||
            !c->AddField("RepString", m->GetStatusString()) || !c->AddField("Total", m->GetTotalDiskSpace()) ||
            !c->AddField("Free", m->GetFreeDiskSpace()) || !c->AddField("Percent", m->GetFreeSpacePercent()))
            return 0;
    }
    return 1;
}

int SCA_SpaceMonList::Serialize(SCA_ConfigObj* obj, int addRuntimeData)
{
    SCA_MutexLock lock(&m_mutex);
    if (!spp_write_list(*this, obj, [addRuntimeData](SCA_SpaceMon* m, SCA_ConfigObj* c) {
            return m->Serialize(c, addRuntimeData);
        }))
        return 0;
    return addRuntimeData ? obj->AddField("MonitorsStatus", m_monitorsStatus.load()) : 1;
}

int SCA_SpaceMonList::Deserialize(SCA_ConfigObj* obj, int)
{
    SCA_MutexLock lock(&m_mutex);
    if (!spp_read_list(
            *this, obj, [] { return new SCA_SpaceMon(); },
            [](SCA_SpaceMon* m, SCA_ConfigObj* c) { return m->Deserialize(c); },
            [](SCA_SpaceMon* m) { return m->GetPath(); }))
        return 0;
    SCA_ULONG status = 0;
    // Data written without runtime data carries no counter; the current one then stays.
    if (obj->GetField("MonitorsStatus", &status))
        m_monitorsStatus = status;
    return 1;
}
