/*
 * Sends e-mail notifications from a thread of its own, so whoever raises one does not wait for an
 * SMTP server. Both send functions build an alert, fill its body and pass it to QueueAlert, which
 * lists it and queues the bare pointer; ThreadFunc takes it out and HandleAlert carries it through
 * DoSendNotification to a finished state. The list owns the alert, while the queue and the thread
 * only borrow it, so an alert may be deleted only once it is finished, or after the thread has
 * stopped and the queue is drained. The process status is the gate: notifications are refused
 * unless it says running.
 */
#include "SCA_DupActionsCtrl.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_MailBody.h"
#include "SCA_Owner.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_SmtpClient.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"
#include "SCA_TimeFormat.h"
#include "SCA_WipeGuard.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {

// Holds the configuration lock when there is one.
class ConfigGuard {
public:
    // A null lock is allowed and makes the guard do nothing, so callers need no branch of their
    // own. The guard does not own the lock, which must outlive it.
    explicit ConfigGuard(SCA_VirtualMutex* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->Lock(SCA_INFINITE);
    }
    ~ConfigGuard()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    // A copy would unlock a second time in its destructor, so copying is ruled out.
    ConfigGuard(const ConfigGuard&) = delete;
    ConfigGuard& operator=(const ConfigGuard&) = delete;

private:
    SCA_VirtualMutex* m_lock;
};

} // namespace

// Content flags of the e-mail options.
constexpr SCA_ULONG kFlagSummary = 1;
// With both flags set (value 3) the error report is the body and the summary is handed to it; with
// this flag alone the report goes without a summary.
constexpr SCA_ULONG kFlagErrorReport = 2;

SCA_DupActionsCtrl::SCA_DupActionsCtrl(SPP_Config* config, SCA_DupConfigUser* user) : m_config(config), m_user(user)
{
    m_status = 1;
}

// The order matters: the thread uses alert pointers without holding the list's mutex while it
// sends, so it must have stopped before ClearAll deletes the alerts.
SCA_DupActionsCtrl::~SCA_DupActionsCtrl()
{
    StopAll();
    ClearAll();
}

int SCA_DupActionsCtrl::StartProcess()
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupActionsCtrl::StartProcess: already running");
        return 0;
    }
    // Set before the thread starts, because the send functions test this status and ThreadFunc
    // overwrites it with completed when it ends. Setting it afterwards could hide that a thread
    // has already finished.
    m_processStatus = SCA_STATUS_RUNNING;
    // StopAll leaves the flag at 1. Without this reset a restarted thread would hand an already
    // cancelled flag to its SMTP client.
    m_cancel = 0;
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupActionsCtrl::StartProcess: Cannot start process thread (ERR:" SCA_FMT_UL ")", error);
        m_processStatus = SCA_STATUS_FAILED;
        return 0;
    }
    return 1;
}

int SCA_DupActionsCtrl::StopAll()
{
    if (IsRunning()) {
        // The cancel flag reaches a mail in progress, the event ends ThreadFunc's loop, and the
        // semaphore wakes a sleeping queue wait. The event is set before the semaphore is
        // released, so the woken thread finds the stop request when it tests its loop condition.
        m_cancel = 1;
        GetStopEvent()->Set();
        // A unit without an alert wakes the thread's wait and takes no place
        // in the queue.
        if (m_queue.GetSemaphore())
            m_queue.GetSemaphore()->Release();
        Unlock("SCA_DupActionsCtrl");
    }
    return 1;
}

int SCA_DupActionsCtrl::ClearAll()
{
    // Queued alerts are still listed: the list deletes them.
    SCA_DupAlert* alert = nullptr;
    // A timeout of 0 takes what is there without waiting. The queue is drained before the list
    // deletes the alerts, otherwise it would keep pointers to freed memory.
    while (m_queue.Get(&alert, 0)) {}
    m_alertList.ClearAll();
    return 1;
}

// ---------------------------------------------------------------------------
// Handing over.

int SCA_DupActionsCtrl::QueueAlert(std::unique_ptr<SCA_DupAlert> alert, const char* overflowText)
{
    // The list's mutex spans the append, the queueing and the count, so the
    // thread never finds a queued alert that is not listed, nor completes an
    // alert before it was counted.
    SCA_MutexLock lock(m_alertList.GetMutex());
    // AppendAlert, TakeAlert and AddAlert lock this same mutex again, so it has to be one that its
    // owning thread can re-enter. If the append fails, the unique_ptr still owns the alert and
    // deletes it on return.
    if (!m_alertList.AppendAlert(alert.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: Cannot add Wendrel action object");
        return 0;
    }
    // A refused alert is unlinked again, which leaves the unique_ptr as its sole owner. It was not
    // counted yet, so the counters need no correction.
    if (!m_queue.Put(alert.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", overflowText);
        m_alertList.TakeAlert(alert.get());
        return 0;
    }
    // Listed and queued: the alert list owns it now.
    alert.release();
    m_alertList.AddAlert();
    return 1;
}

// Builds the whole body on the caller's thread, so the log and the options are not needed once
// this returns. Every failure before QueueAlert simply drops the unique_ptr, and nothing has been
// listed by then.
int SCA_DupActionsCtrl::SendErrorNotification(const char* commandName, SCA_ProcessLog* log, const char* address,
                                              const char* subject, const char* text, const char* statusText,
                                              SCA_EmailOptions* options)
{
    if (m_processStatus.load() != SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: actions controller is not active.");
        return 0;
    }
    // Without options no flag is set, so the mail goes out with an empty body.
    SCA_ULONG flags = options ? options->GetFlags() : 0;
    SCA_ULONG format = options ? options->GetFormat() : 0;
    SCA_ConfigObj summary("Summary");
    if (flags & kFlagSummary) {
        char value[SCA_NAME_SIZE];
        SCA_GetDateString(value, sizeof(value));
        summary.AddField("Date", value);
        SCA_GetTimeString(value, sizeof(value));
        summary.AddField("Time", value);
        // A failed host name lookup leaves an empty field; it does not stop the notification.
        if (!SCA_GetHostName(value, sizeof(value)))
            value[0] = 0;
        summary.AddField("Host Name", value);
        summary.AddField("Command", commandName ? commandName : "");
        summary.AddField("Status", statusText ? statusText : "");
        summary.AddField("Error Count", log ? log->GetErrorCount() : SCA_ULONG(0));
    }
    std::unique_ptr<SCA_DupAlert> alert(new (std::nothrow) SCA_DupAlert);
    if (!alert) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: Cannot create Wendrel action object");
        return 0;
    }
    if (flags & kFlagErrorReport) {
        // The error report needs a log: with flag 2 set and no log the call returns 0 and no mail
        // is queued.
        if (!log || !log->ExportReport(text, "File Synchronization Errors", format,
                                       (flags & kFlagSummary) ? &summary : nullptr, alert->GetBody())) {
            return 0;
        }
    } else if (flags & kFlagSummary) {
        if (!ExportSummary(&summary, text, format, alert->GetBody())) {
            return 0;
        }
    }
    alert->SetAlertType(SCA_DUP_ALERT_EMAIL);
    alert->SetCommandName(commandName);
    alert->SetEmailAddress(address);
    alert->SetEmailSubject(subject);
    if (options)
        alert->GetEmailOptions()->SetContent(options);
    alert->UpdateDateTime();
    return QueueAlert(std::move(alert), "SCA_DupAlertsCtrl::SendNotification: Alert queue overflow");
}

int SCA_DupActionsCtrl::SendNotification(const char* address, const char* subject, SCA_EmailOptions* options,
                                         SCA_StringList* body)
{
    if (!m_user)
        return 1;
    {
        // The guard's scope ends before the alert is built, so the configuration lock is never
        // held together with the list's mutex taken in QueueAlert.
        ConfigGuard cfg(m_configLock);
        if (!m_user->GetEnableEmail())
            return 1;
    }
    // Tested after the e-mail switch, so with e-mail off the caller gets 1 even when the thread is
    // not running.
    if (m_processStatus.load() != SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: Wendrel actions controller is not active.");
        return 0;
    }
    std::unique_ptr<SCA_DupAlert> alert(new (std::nothrow) SCA_DupAlert);
    if (!alert) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: Cannot create Wendrel action object");
        return 0;
    }
    alert->SetAlertType(SCA_DUP_ALERT_EMAIL);
    alert->SetEmailAddress(address);
    alert->SetEmailSubject(subject);
    if (options)
        alert->GetEmailOptions()->SetContent(options);
    // The mail is sent after the caller has returned, so the lines go into the alert's own body. A
    // null body is allowed and leaves it empty.
    if (body && !body->Export(alert->GetBody())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: Cannot create export string list");
        return 0;
    }
    alert->UpdateDateTime();
    return QueueAlert(std::move(alert), "SCA_DupAlertsCtrl::SendNotification: Too many actions");
}

// ---------------------------------------------------------------------------
// Bodies.

int SCA_DupActionsCtrl::ExportSummary(SCA_ConfigObj* summary, const char* title, SCA_ULONG format, SCA_StringList* body)
{
    // This function and the four after it only forward and touch no member, so they can be called
    // without a controller.
    return SCA_ExportSummary(summary, title, format, body);
}

int SCA_DupActionsCtrl::ExportSummaryText(SCA_ConfigObj* summary, const char* title, SCA_StringList* body)
{
    return SCA_ExportSummaryText(summary, title, body);
}

int SCA_DupActionsCtrl::ExportSummaryHtml(SCA_ConfigObj* summary, const char* title, SCA_StringList* body)
{
    return SCA_ExportSummaryHtml(summary, title, body);
}

int SCA_DupActionsCtrl::AddHtmlHeader(SCA_StringList* body, const char* title)
{
    return SCA_AddHtmlHeader(body, title);
}

int SCA_DupActionsCtrl::AddHtmlTailer(SCA_StringList* body)
{
    return SCA_AddHtmlTailer(body);
}

// ---------------------------------------------------------------------------
// The thread.

SCA_ULONG SCA_DupActionsCtrl::ThreadFunc()
{
    while (!IsStopRequested()) {
        // Asleep until an alert or the stop comes.
        SCA_DupAlert* alert = nullptr;
        // The wait can also end without an alert, when StopAll releases the semaphore; the null
        // test then skips the handling and the loop condition sees the stop.
        if (m_queue.Get(&alert, SCA_INFINITE) && alert)
            HandleAlert(alert);
        // The count includes pending alerts, but only finished ones can go. With a limit of 10, 12
        // alerts listed and one of them finished, one is deleted, the next call finds none, and
        // the loop ends at 11.
        while (m_alertList.GetAlertCount() > m_maxAlert.load() && m_alertList.DeleteFirstCompleted()) {}
    }
    m_processStatus = SCA_STATUS_COMPLETED;
    return 0;
}

void SCA_DupActionsCtrl::HandleAlert(SCA_DupAlert* alert)
{
    {
        // The mutex is held only for the state change and not during the send, so callers can
        // queue further alerts while a mail is under way.
        SCA_MutexLock lock(m_alertList.GetMutex());
        alert->SetProcessStatus(SCA_STATUS_RUNNING);
    }
    int ok = 0;
    if (alert->GetAlertType() == SCA_DUP_ALERT_EMAIL)
        ok = DoSendNotification(alert);
    else
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::ThreadFunc: unsupported alert type - " SCA_FMT_L,
                   static_cast<SCA_LONG>(alert->GetAlertType()));
    // The body is released while the alert is still marked running. Once it is marked finished,
    // another thread may delete it, so nothing after the next block touches the alert.
    alert->ClearAll();
    {
        SCA_MutexLock lock(m_alertList.GetMutex());
        alert->SetProcessStatus(ok ? SCA_STATUS_COMPLETED : SCA_STATUS_FAILED);
        m_alertList.AlertCompleted(ok);
    }
    ++m_executedAlerts;
}

int SCA_DupActionsCtrl::DoSendNotification(SCA_DupAlert* alert)
{
    SCA_SmtpClient client;
    client.SetTimeouts(m_connectMs, m_answerMs);
    client.SetCancelFlag(&m_cancel);
    // The settings are copied first: the connection may take long, and the
    // lock is not held while it does.
    std::string server, account, password, from;
    SCA_ULONG port = 0, connectMode = 0;
    int login = 0, secure = 0;
    {
        // The settings are read in one locked block, so server, account and password belong
        // together even if the configuration changes meanwhile.
        ConfigGuard cfg(m_configLock);
        server = m_user->GetEmailServer();
        port = m_user->GetEmailServerPort();
        account = m_user->GetEmailAccount();
        password = m_user->GetEmailPassword();
        login = m_user->GetEmailLogin();
        secure = m_user->GetEmailSecureConnect();
        connectMode = m_user->GetEmailConnectMode();
        from = m_user->GetEmailAddress();
    }
    int connected = client.Connect(server.c_str(), port, account.c_str(), password.c_str(), login, secure, connectMode);
    // Wiped straight after its only use and before the result is tested, so the success and the
    // failure path both pass here.
    SCA_Wipe(password);
    if (!connected) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to connect to the specified SMTP server.");
        SCA_REPORT(SCA_LEVEL_ERROR, "Please, open the options dialog and verify e-mail account settings.");
        // The client's reason names the server and the step, never the password.
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::DoSendNotification: %s", client.GetErrorText());
        return 0;
    }
    // The format comes from the alert's own options, the same ones that SendErrorNotification used
    // to build the body, so body and declared format agree.
    if (!client.SendMessage(from.c_str(), alert->GetEmailAddress(), alert->GetEmailSubject(), alert->GetBody(),
                            static_cast<int>(alert->GetEmailOptions()->GetFormat()), nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to send e-mail notification to - %s",
                   SCA_ShownName(alert->GetEmailAddress()).c_str());
        SCA_REPORT(SCA_LEVEL_ERROR, "Please, open the options dialog and verify e-mail account settings.");
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::DoSendNotification: %s", client.GetErrorText());
        return 0;
    }
    return 1;
}
