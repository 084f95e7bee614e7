// The server's e-mail notification thread. The task manager embeds it,
// starts it just before its own thread and stops it with its own stop.
//
// A notification becomes an alert: it is listed in the alert list and put in
// a queue of 64; the thread takes one alert at a time and sends it over its
// own SMTP connection with the server's e-mail settings. The caller never
// waits: a full queue refuses at once, and the mail is sent later. A failed
// mail is not retried. Finished alerts stay listed until the list holds
// more than GetMaxAlert of them; after each alert the thread then removes
// the oldest finished ones. The thread sleeps on the queue: the stop wakes
// it with a semaphore unit of no alert.
//
// Locks: the queue's own mutex around the queue; the alert list's mutex
// around the list's changes, its counters and the alerts' states; the
// configuration lock (SetConfigLock) while the user's e-mail settings are
// read, since an agent may change them meanwhile.
#pragma once

#include "SCA_DupAlertList.h"
#include "SCA_FastDataQueue.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <memory>

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_EmailOptions;
class SCA_ProcessLog;
class SCA_StringList;
class SCA_VirtualMutex;
class SPP_Config;

// Alerts that may wait in the queue.
constexpr SCA_ULONG SCA_DUP_ALERT_QUEUE_SIZE = 64;

class SCA_DupActionsCtrl : public SCA_ThreadObj {
public:
    SCA_DupActionsCtrl(SPP_Config* config, SCA_DupConfigUser* user);
    ~SCA_DupActionsCtrl() override;

    SCA_DupActionsCtrl(const SCA_DupActionsCtrl&) = delete;
    SCA_DupActionsCtrl& operator=(const SCA_DupActionsCtrl&) = delete;

    // State 11 and the thread started; 0 (reported) when already running or
    // the thread cannot start (state 0).
    int StartProcess();
    // Stops the thread; a mail being sent is given up. The state stays. 1.
    int StopAll();
    // Drops every queued alert, then deletes every alert. 1.
    int ClearAll();
    int ResetCounters()
    {
        m_executedAlerts = 0;
        return 1;
    }
    SCA_ULONG ThreadFunc() override;

    // Hands the error mail of a finished task to the thread. The body follows
    // the options: flag 2 the process log's errors (with the summary when
    // flag 1 is set too), else flag 1 the summary alone, else empty. 1 when
    // the alert was queued.
    int SendErrorNotification(const char* commandName, SCA_ProcessLog* log, const char* address, const char* subject,
                              const char* text, const char* statusText, SCA_EmailOptions* options);
    // Hands a mail with the given body lines to the thread. 1 when queued, or
    // when e-mail is switched off (nothing is sent then).
    int SendNotification(const char* address, const char* subject, SCA_EmailOptions* options, SCA_StringList* body);

    // The summary as body lines: text for format 1, else an HTML page.
    static int ExportSummary(SCA_ConfigObj* summary, const char* title, SCA_ULONG format, SCA_StringList* body);
    static int ExportSummaryText(SCA_ConfigObj* summary, const char* title, SCA_StringList* body);
    static int ExportSummaryHtml(SCA_ConfigObj* summary, const char* title, SCA_StringList* body);
    static int AddHtmlHeader(SCA_StringList* body, const char* title);
    static int AddHtmlTailer(SCA_StringList* body);

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v); }
    SCA_ULONG GetExecutedAlerts() const { return m_executedAlerts.load(); }
    void SetExecutedAlerts(SCA_ULONG v) { m_executedAlerts.store(v); }
    SCA_ULONG GetMaxAlert() const { return m_maxAlert.load(); }
    void SetMaxAlert(SCA_ULONG v) { m_maxAlert.store(v); }
    int GetEnableDebugReports() const { return m_enableDebugReports; }
    void SetEnableDebugReports(int v) { m_enableDebugReports = v; }
    SCA_DupAlertList* GetAlertList() { return &m_alertList; }
    SCA_ULONG GetAlertCount() const { return m_alertList.GetAlertCount(); }
    SCA_ULONG GetSubmittedAlerts() const { return m_alertList.GetSubmittedAlerts(); }
    SCA_ULONG GetCompletedAlerts() const { return m_alertList.GetCompletedAlerts(); }

    // The lock the user's settings change under; null: none. Set before
    // StartProcess.
    void SetConfigLock(SCA_VirtualMutex* lock) { m_configLock = lock; }

    // Time limits of each alert's SMTP connection and of each answer the
    // server owes, in milliseconds (defaults 20 s and 60 s).
    void SetSmtpTimeouts(SCA_ULONG connectMs, SCA_ULONG answerMs)
    {
        m_connectMs = connectMs;
        m_answerMs = answerMs;
    }

protected:
    int DoSendNotification(SCA_DupAlert* alert);

private:
    // Lists and queues the alert; on failure it is deleted. 1 or 0.
    int QueueAlert(std::unique_ptr<SCA_DupAlert> alert, const char* overflowText);
    void HandleAlert(SCA_DupAlert* alert);

    // The product configuration the controller was made with; alerts read
    // only the user configuration.
    [[maybe_unused]] SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_VirtualMutex* m_configLock = nullptr;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_executedAlerts{0};
    std::atomic<SCA_ULONG> m_maxAlert{10};
    int m_enableDebugReports = 1;
    SCA_DupAlertList m_alertList;
    SCA_FastDataQueue<SCA_DupAlert*> m_queue{SCA_DUP_ALERT_QUEUE_SIZE};
    // Set by StopAll: a mail being sent gives up at once.
    std::atomic<int> m_cancel{0};
    SCA_ULONG m_connectMs = 20000;
    SCA_ULONG m_answerMs = 60000;
};
