// One notification of the server: an e-mail to send, with its state as the
// notification thread moves it from pending to sent or failed.
#pragma once

#include "SCA_EmailOptions.h"
#include "SCA_Object.h"
#include "SCA_StringList.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

// Alert types.
constexpr SCA_ULONG SCA_DUP_ALERT_EMAIL = 0;

class SCA_DupAlert : public SCA_Object {
public:
    SCA_DupAlert() { m_status = 1; }
    ~SCA_DupAlert() override = default;

    // Date and time to now.
    void UpdateDateTime();
    // Empties the body.
    void ClearAll() { m_body.Clear(); }
    // "Send Error Notification To - <recipient>" for an e-mail, 1; any other
    // type "Unsupported action type - <type>", 0.
    int BuildAlertDescription(char* text, SCA_ULONG size) const;

    // "AlertId", "AlertType", "ProcessStatus", "EmailAddress",
    // "EmailSubject", "EmailOptions" (a child), "CommandName", "Date",
    // "Time"; the body is not written. Deserialize keeps a field whose key
    // is missing.
    int Serialize(SCA_ConfigObj* obj);
    int Deserialize(SCA_ConfigObj* obj);

    // "Error", "Ready", "Pending", "Running" or "INV", with its icon.
    const char* GetStatusString() const;
    const char* GetIconName() const;

    SCA_ULONG GetAlertId() const { return m_alertId; }
    void SetAlertId(SCA_ULONG v) { m_alertId = v; }
    SCA_ULONG GetAlertType() const { return m_alertType; }
    void SetAlertType(SCA_ULONG v) { m_alertType = v; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus; }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus = v; }
    const char* GetEmailAddress() const { return m_emailAddress; }
    void SetEmailAddress(const char* text);
    const char* GetEmailSubject() const { return m_emailSubject; }
    void SetEmailSubject(const char* text);
    const char* GetCommandName() const { return m_commandName; }
    void SetCommandName(const char* text);
    const char* GetDate() const { return m_date; }
    void SetDate(const char* text);
    const char* GetTime() const { return m_time; }
    void SetTime(const char* text);
    SCA_EmailOptions* GetEmailOptions() { return &m_emailOptions; }
    SCA_StringList* GetBody() { return &m_body; }

private:
    SCA_DupAlert(const SCA_DupAlert&) = delete;
    SCA_DupAlert& operator=(const SCA_DupAlert&) = delete;

    SCA_ULONG m_alertId = SCA_NONE;
    SCA_ULONG m_alertType = SCA_NONE;
    SCA_ULONG m_processStatus = SCA_STATUS_IDLE;
    char m_emailAddress[SCA_NAME_SIZE] = {};
    char m_emailSubject[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_emailOptions;
    char m_commandName[SCA_NAME_SIZE] = {};
    char m_date[64] = {};
    char m_time[64] = {};
    SCA_StringList m_body;
};
