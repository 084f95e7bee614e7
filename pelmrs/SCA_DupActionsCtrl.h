// The server's e-mail notification thread. The task manager embeds it,
// starts it just before its own thread and stops it with its own stop.
//
// What is here so far: the process state and the hand-over of an error
// notification, which is refused (0, reported) while mail is not sent.
#pragma once

#include "SCA_ThreadObj.h"

#include <atomic>

class SCA_DupConfigUser;
class SCA_EmailOptions;
class SCA_ProcessLog;
class SCA_StringList;
class SPP_Config;

class SCA_DupActionsCtrl : public SCA_ThreadObj {
public:
    SCA_DupActionsCtrl(SPP_Config* config, SCA_DupConfigUser* user);
    ~SCA_DupActionsCtrl() override;

    // State 11; 1.
    int StartProcess();
    // State 10; 1.
    int StopAll();

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v); }

    // Hands an error notification to the thread; the caller never waits for
    // the mail. 1 when it was accepted.
    int SendErrorNotification(const char* commandName, SCA_ProcessLog* log, const char* address, const char* subject,
                              const char* text, const char* statusText, SCA_EmailOptions* options);

    // Hands a notification mail (the disk-space monitors' mail) to the
    // thread; options null: the user configuration's. The caller never waits
    // for the mail. 1 when it was accepted.
    int SendNotification(const char* address, const char* subject, SCA_EmailOptions* options, SCA_StringList* lines);

private:
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
};
