/*
 * Holds the data of one notification and turns it into text for display and into fields for
 * storage. The strings live in fixed arrays inside the alert, so it does not depend on the
 * caller's pointers while it waits in the queue. The methods take no lock; once an alert is
 * listed, its state is changed under the alert list's mutex.
 */
#include "SCA_DupAlert.h"

#include "SCA_ConfigObj.h"
#include "SCA_RecordText.h"
#include "SCA_TimeFormat.h"

#include <cstdio>

void SCA_DupAlert::SetEmailAddress(const char* text)
{
    sca_set_record_text(m_emailAddress, text);
}
void SCA_DupAlert::SetEmailSubject(const char* text)
{
    sca_set_record_text(m_emailSubject, text);
}
void SCA_DupAlert::SetCommandName(const char* text)
{
    sca_set_record_text(m_commandName, text);
}
void SCA_DupAlert::SetDate(const char* text)
{
    sca_set_record_text(m_date, text);
}
void SCA_DupAlert::SetTime(const char* text)
{
    sca_set_record_text(m_time, text);
}

// Both send functions call this just before queueing, so the stamp tells when the notification was
// raised, not when the mail went out.
void SCA_DupAlert::UpdateDateTime()
{
    SCA_GetDateString(m_date, sizeof(m_date));
    SCA_GetTimeString(m_time, sizeof(m_time));
}

// A result of 0 does not mean an untouched buffer: an unsupported type still writes its text. Only
// a null buffer or a size of 0 leaves without writing. Longer text is cut to the size and stays
// terminated.
int SCA_DupAlert::BuildAlertDescription(char* text, SCA_ULONG size) const
{
    if (!text || size == 0)
        return 0;
    if (m_alertType == SCA_DUP_ALERT_EMAIL) {
        std::snprintf(text, size, "Send Error Notification To - %s", m_emailAddress);
        return 1;
    }
    std::snprintf(text, size, "Unsupported action type - " SCA_FMT_L, static_cast<SCA_LONG>(m_alertType));
    return 0;
}

const char* SCA_DupAlert::GetStatusString() const
{
    switch (m_processStatus) {
    case SCA_STATUS_FAILED: return "Error";
    case SCA_STATUS_COMPLETED: return "Ready";
    case SCA_STATUS_IDLE: return "Pending";
    case SCA_STATUS_RUNNING: return "Running";
    // Reached when Deserialize has loaded a state that is none of the four.
    default: return "INV";
    }
}

const char* SCA_DupAlert::GetIconName() const
{
    switch (m_processStatus) {
    case SCA_STATUS_FAILED: return ":/images/error_16px.png";
    case SCA_STATUS_COMPLETED: return ":/images/ready_16px.png";
    case SCA_STATUS_IDLE: return ":/images/idle_16px.png";
    case SCA_STATUS_RUNNING: return ":/images/gar_16px.png";
    default: return ":/images/errors_16px.png";
    }
}

int SCA_DupAlert::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // The chain stops at the first field that cannot be added, and the fields before it stay in
    // the object, so on 0 the caller holds a partial record.
    return obj->AddField("AlertId", m_alertId) && obj->AddField("AlertType", m_alertType) &&
                   obj->AddField("ProcessStatus", m_processStatus) && obj->AddField("EmailAddress", m_emailAddress) &&
                   obj->AddField("EmailSubject", m_emailSubject) && m_emailOptions.Serialize(obj, "EmailOptions") &&
                   obj->AddField("CommandName", m_commandName) && obj->AddField("Date", m_date) &&
                   obj->AddField("Time", m_time)
               ? 1
               : 0;
}

int SCA_DupAlert::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    obj->GetField("AlertId", &m_alertId);
    obj->GetField("AlertType", &m_alertType);
    obj->GetField("ProcessStatus", &m_processStatus);
    if (obj->IsFieldExists("EmailAddress"))
        obj->GetField("EmailAddress", m_emailAddress, sizeof(m_emailAddress));
    if (obj->IsFieldExists("EmailSubject"))
        obj->GetField("EmailSubject", m_emailSubject, sizeof(m_emailSubject));
    SCA_ConfigObj* options = nullptr;
    // The child is looked up only to learn whether it exists; the options then read it themselves
    // from the parent object by the same key.
    if (obj->GetField("EmailOptions", &options) && options)
        m_emailOptions.Deserialize(obj, "EmailOptions");
    if (obj->IsFieldExists("CommandName"))
        obj->GetField("CommandName", m_commandName, sizeof(m_commandName));
    if (obj->IsFieldExists("Date"))
        obj->GetField("Date", m_date, sizeof(m_date));
    if (obj->IsFieldExists("Time"))
        obj->GetField("Time", m_time, sizeof(m_time));
    // Missing fields are no error, so the result is 1 for any object that is not null.
    return 1;
}
