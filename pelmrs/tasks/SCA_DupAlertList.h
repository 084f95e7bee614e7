// The notification thread's alerts, in the order they were made, with their
// counters. The list owns its alerts; an alert's id is its item id.
//
// The mutex guards the four counters and every change of the list: the
// caller's thread appends alerts while the notification thread removes
// finished ones.
#pragma once

#include "SCA_DupAlert.h"
#include "SCA_List.h"
#include "SCA_Sync.h"

class SCA_ConfigObj;

class SCA_DupAlertList : public SCA_List<SCA_DupAlert*> {
public:
    SCA_DupAlertList();
    ~SCA_DupAlertList() override;

    // The counters and the number of alerts, read under the mutex.
    SCA_ULONG GetSubmittedAlerts() const { return Locked(m_submittedAlerts); }
    SCA_ULONG GetCompletedAlerts() const { return Locked(m_completedAlerts); }
    SCA_ULONG GetActiveAlerts() const { return Locked(m_activeAlerts); }
    SCA_ULONG GetErrorAlerts() const { return Locked(m_errorAlerts); }
    SCA_ULONG GetAlertCount() const
    {
        SCA_MutexLock lock(&m_mutex);
        return Count();
    }
    SCA_Mutex* GetMutex() { return &m_mutex; }

    // Appends the alert under the next id, which becomes its alert id. 1 or 0.
    int AppendAlert(SCA_DupAlert* alert);
    // Unlinks the alert without deleting it (an alert that could not be
    // queued). 1 or 0.
    int TakeAlert(SCA_DupAlert* alert);

    // Submitted and active plus 1.
    void AddAlert();
    // Completed plus 1, error plus 1 when success is 0, active minus 1.
    void AlertCompleted(int success);
    // Deletes a finished alert; 0 when the id is not listed or the alert is
    // still pending or sending.
    int DeleteAlert(SCA_ULONG alertId);
    // Deletes the first finished alert in list order. 1 when one was.
    int DeleteFirstCompleted();
    // Deletes every finished alert. 1.
    int ClearCompletedAlerts();
    // Deletes every alert and zeroes the counters. 1.
    int ClearAll();

    // "SubmittedAlerts", "CompletedAlerts", "ActiveAlerts", "ErrorAlerts" and
    // a child "AlertList" holding a child per alert named by its id.
    int Serialize(SCA_ConfigObj* obj);
    int Deserialize(SCA_ConfigObj* obj);

private:
    int SerializeAlertList(SCA_ConfigObj* obj);
    int DeserializeAlertList(SCA_ConfigObj* obj);
    static bool IsFinished(const SCA_DupAlert* alert)
    {
        return alert->GetProcessStatus() == SCA_STATUS_FAILED || alert->GetProcessStatus() == SCA_STATUS_COMPLETED;
    }
    void DeleteItemAndAlert(Item* item);
    SCA_ULONG Locked(const SCA_ULONG& counter) const
    {
        SCA_MutexLock lock(&m_mutex);
        return counter;
    }

    SCA_ULONG m_submittedAlerts = 0;
    SCA_ULONG m_completedAlerts = 0;
    SCA_ULONG m_activeAlerts = 0;
    SCA_ULONG m_errorAlerts = 0;
    mutable SCA_Mutex m_mutex;
};
