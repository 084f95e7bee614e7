/*
 * Keeps the notification alerts and their counters under one mutex, shared by the threads that
 * raise alerts and the thread that sends them. An alert enters with AppendAlert, is counted by
 * AddAlert once it is queued, and is closed by AlertCompleted. The single and bulk removals take
 * finished alerts only, because the sending thread may still hold a pointer to the others;
 * ClearAll is the exception and needs that thread stopped and its queue emptied first.
 */
#include "SCA_DupAlertList.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"

#include <cstdio>
#include <memory>
#include <new>

SCA_DupAlertList::SCA_DupAlertList() : SCA_List<SCA_DupAlert*>(0)
{
    m_status = 1;
}

// The list items hold plain pointers, so the alerts have to be deleted here.
SCA_DupAlertList::~SCA_DupAlertList()
{
    ClearAll();
}

// The pointer is read first because the item is gone after DeleteListItem. The caller must hold
// the mutex.
void SCA_DupAlertList::DeleteItemAndAlert(Item* item)
{
    SCA_DupAlert* alert = item->element;
    DeleteListItem(item);
    delete alert;
}

int SCA_DupAlertList::AppendAlert(SCA_DupAlert* alert)
{
    if (!alert)
        return 0;
    SCA_MutexLock lock(&m_mutex);
    SCA_ULONG id = SCA_NONE;
    if (!AddItemToTail(alert, &id))
        return 0;
    // Alert id and item id must match, since DeleteAlert searches by the item's id while callers
    // know the alert's.
    alert->SetAlertId(id);
    return 1;
}

int SCA_DupAlertList::TakeAlert(SCA_DupAlert* alert)
{
    SCA_MutexLock lock(&m_mutex);
    for (Item* it = GetHead(); it; it = it->next)
        if (it->element == alert) {
            // Cleared before the item is removed, so that the removal has no alert to reach; it
            // still belongs to the caller.
            it->element = nullptr;
            DeleteListItem(it);
            return 1;
        }
    return 0;
}

// Kept apart from AppendAlert so that an alert refused by the queue never shows in the counters.
void SCA_DupAlertList::AddAlert()
{
    SCA_MutexLock lock(&m_mutex);
    ++m_submittedAlerts;
    ++m_activeAlerts;
}

// Failed alerts count as completed too. After three submissions, one sent and one failed, the
// counters read submitted 3, completed 2, error 1, active 1.
void SCA_DupAlertList::AlertCompleted(int success)
{
    SCA_MutexLock lock(&m_mutex);
    ++m_completedAlerts;
    if (!success)
        ++m_errorAlerts;
    // The counter is unsigned and may already be 0, for example after ClearAll, so it is tested to
    // keep it from wrapping.
    if (m_activeAlerts)
        --m_activeAlerts;
}

int SCA_DupAlertList::DeleteAlert(SCA_ULONG alertId)
{
    SCA_MutexLock lock(&m_mutex);
    for (Item* it = GetHead(); it; it = it->next) {
        if (it->id != alertId)
            continue;
        if (!it->element || !IsFinished(it->element))
            return 0;
        DeleteItemAndAlert(it);
        return 1;
    }
    return 0;
}

int SCA_DupAlertList::DeleteFirstCompleted()
{
    SCA_MutexLock lock(&m_mutex);
    // Goes from the head, so the oldest finished alert goes first and unfinished ones before it
    // are skipped.
    for (Item* it = GetHead(); it; it = it->next)
        if (it->element && IsFinished(it->element)) {
            DeleteItemAndAlert(it);
            return 1;
        }
    return 0;
}

int SCA_DupAlertList::ClearCompletedAlerts()
{
    SCA_MutexLock lock(&m_mutex);
    for (Item* it = GetHead(); it;) {
        // Saved first, because the item may be deleted in this step.
        Item* next = it->next;
        if (it->element && IsFinished(it->element))
            DeleteItemAndAlert(it);
        it = next;
    }
    return 1;
}

int SCA_DupAlertList::ClearAll()
{
    SCA_MutexLock lock(&m_mutex);
    // Deletes alerts in every state. The pointers are nulled so that no item refers to a deleted
    // alert when Clear removes the items.
    for (Item& item : *this) {
        delete item.element;
        item.element = nullptr;
    }
    Clear();
    m_submittedAlerts = m_completedAlerts = m_activeAlerts = m_errorAlerts = 0;
    return 1;
}

int SCA_DupAlertList::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // Held across counters and alerts, so both show the same moment.
    SCA_MutexLock lock(&m_mutex);
    if (!obj->AddField("SubmittedAlerts", m_submittedAlerts) || !obj->AddField("CompletedAlerts", m_completedAlerts) ||
        !obj->AddField("ActiveAlerts", m_activeAlerts) || !obj->AddField("ErrorAlerts", m_errorAlerts))
        return 0;
    return SerializeAlertList(obj);
}

int SCA_DupAlertList::SerializeAlertList(SCA_ConfigObj* obj)
{
    SCA_ConfigObj* list = obj->AddConfigObj("AlertList");
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot add action list object");
        return 0;
    }
    for (Item& item : *this) {
        if (!item.element)
            continue;
        char name[32];
        // The child is named by the id in decimal, so alert 7 becomes the child "7".
        std::snprintf(name, sizeof(name), SCA_FMT_L, static_cast<SCA_LONG>(item.element->GetAlertId()));
        SCA_ConfigObj* child = list->AddConfigObj(name);
        if (!child || !item.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot add action object");
            return 0;
        }
    }
    return 1;
}

int SCA_DupAlertList::Deserialize(SCA_ConfigObj* obj)
{
    // Runs before the null test, so a null object also leaves an empty list.
    ClearAll();
    if (!obj)
        return 0;
    SCA_MutexLock lock(&m_mutex);
    obj->GetField("SubmittedAlerts", &m_submittedAlerts);
    obj->GetField("CompletedAlerts", &m_completedAlerts);
    obj->GetField("ActiveAlerts", &m_activeAlerts);
    obj->GetField("ErrorAlerts", &m_errorAlerts);
    return DeserializeAlertList(obj);
}

int SCA_DupAlertList::DeserializeAlertList(SCA_ConfigObj* obj)
{
    SCA_ConfigObj* list = nullptr;
    if (!obj->GetField("AlertList", &list) || !list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get action list object");
        return 0;
    }
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        std::unique_ptr<SCA_DupAlert> alert(new (std::nothrow) SCA_DupAlert);
        if (!alert) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create action object");
            return 0;
        }
        // The IsConfigObj test above is what makes this cast valid.
        alert->Deserialize(static_cast<SCA_ConfigObj*>(f));
        // The stored id is used again as the item id, which keeps the two equal. If this fails,
        // the alerts loaded so far stay in the list.
        if (!AddItemToTail(alert.get(), alert->GetAlertId())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create action object");
            return 0;
        }
        alert.release();
    }
    return 1;
}
