// The server's agent of one control connection: it logs the user in, tells
// the protocol server whether the user holds a right, and reads or changes
// the server's commands, tasks, reports, jobs, monitors and users.
//
// Rights: the protocol server holds every operation to the login gate and to
// the right its table row names before it calls the operation here, so the
// operations do not check them again. The server user that logged in is
// remembered by its id; CheckPermission looks the user up again each time,
// so a user deleted or changed meanwhile loses its rights at once. The
// server's own account (login mode 2, a name the user list does not hold)
// holds every right through an explicit flag, never through a special user
// id. A right guards a change, whichever operation carries it: the user
// configuration sent whole changes only the parts the caller's rights cover
// (SCA_UserConfigParts), the one check that depends on a request's content.
//
// Logins: a failed one makes its connection wait before the answer, longer
// after each failure; the built-in account on its default password is taken
// only from a loopback peer. Names from the client are reported escaped.
//
// Shared state: the agents, the web pages and the task manager's thread all
// reach the user configuration and the batch command list; every change and
// every read of a list the task manager also changes holds the controller's
// configuration lock, briefly. Work on running tasks goes through the task
// manager's command ring; no lock is held while the agent waits for its
// answer.
#pragma once

#include "SCA_DupTaskData.h"
#include "SCA_KeptSecrets.h"
#include "SCA_PelimorService.h"
#include "SCA_PelimorVirtual.h"
#include "SCA_ServerParts.h"

#include <memory>
#include <string>
#include <vector>

class SCA_BatchCommandList;
class SCA_ConfigObj;
class SCA_DebugLog;
class SCA_DupCommand;
class SCA_DupCommandList;
class SCA_DupConfigUser;
class SCA_DupTask;
class SCA_DupTaskManager;
class SCA_Event;
class SCA_NetServerAgent;
class SCA_Mutex;
class SCA_PelimorServer;
class SCA_SppUser;
class SPP_Config;

class SCA_PelimorAgent : public SCA_PelimorVirtual {
public:
    using SCA_Object::GetStatus;

    SCA_PelimorAgent(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params, SCA_DebugLog* debugLog,
                     SCA_Event* stopEvent, SCA_PelimorServer* server, SCA_NetServerAgent* connection,
                     const SCA_ServerParts& parts);
    ~SCA_PelimorAgent() override;

    SCA_PelimorAgent(const SCA_PelimorAgent&) = delete;
    SCA_PelimorAgent& operator=(const SCA_PelimorAgent&) = delete;

    int IsServerSide() override { return 1; }

#define SCA_PELIMOR_AGENT_DECL(...) SCA_PELIMOR_DECLARE(__VA_ARGS__) override;
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_AGENT_DECL)
#undef SCA_PELIMOR_AGENT_DECL

    SCA_ULONG GetAgentId() const
    {
        return m_agentId;
    }
    void SetAgentId(SCA_ULONG id)
    {
        m_agentId = id;
    }
    SCA_ULONG GetClientUserId() const
    {
        return m_clientUserId;
    }
    int IsLoggedIn() const
    {
        return m_loggedIn;
    }
    int HasAllRights() const
    {
        return m_allRights;
    }
    const char* GetHostName() const
    {
        return m_hostName.c_str();
    }
    const char* GetUserName() const
    {
        return m_userName.c_str();
    }

    // Reports the formatted text (at most 4095 bytes) at level 3.
    void LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // 1 when the user holds the bit (any of the bits given), else 0 with two
    // reports.
    int CheckPermission(SCA_ULONG bits) override;
    // The permission bits of the logged-in user (every bit for the server's
    // own account, none for nobody).
    SCA_ULONG CallerRights();
    // 1 unless a stored secret the request still changes the place of
    // (lost, from SCA_KeptSecrets::Resolve) would be sent to the new place
    // and the request does not replace the configuration whole (reported).
    // A secret the new place is not sent, or one of a whole replacement, is
    // left empty with a warning (when report is set).
    int KeepsNoSecretElsewhere(SCA_ConfigObj* incoming, const std::vector<SCA_KeptSecrets::Lost>& lost,
                               int replacesWhole, bool report = true);
    // The parts of SetUserConfig under the configuration lock: incoming
    // checked against the stored configuration (the parts beyond rights
    // taken out, the run-time figures made the server's, the secrets kept)
    // and, with apply, taken and saved in the same hold, or put back whole
    // (the command objects too, with their run states) when it cannot be.
    // Without apply nothing changes and nothing but a refusal is reported,
    // the login mode checked on a trial: the check a whole replacement
    // passes before any task stops (a whole replacement's file is kept
    // aside by the caller, between the two). 1, or 0 (reported).
    int TakeUserConfig(SCA_ConfigObj* incoming, SCA_ULONG flags, SCA_ULONG rights, bool apply);

    // One child per command, named by its id, with the command's status
    // line. 1, or 0 (reported) when a child cannot be added.
    int BuildCommandsStatus(SCA_ConfigObj* parent);
    // The system monitor's figures, while one runs. 1 or 0.
    int AddSystemStatus(SCA_ConfigObj* obj);

protected:
    // --- Commands and saves, through the server's service layer (shared
    // with the web pages).
    int FindCommand(SCA_ULONG commandId, SCA_PelimorCommandRef* out);
    // The status of the command's task (its last task id), or 0 when the
    // command has no listed task.
    int GetCommandTaskStatus(const SCA_PelimorCommandRef& cmd, SCA_ULONG* status);
    // MoveCommandUp (up 1) or MoveCommandDown (up 0).
    int MoveCommand(SCA_ULONG commandId, int up);

    // --- The lists the agent edits (periodic jobs, batch commands, disk-space
    // monitors, users), each step under the configuration lock; defined in
    // SCA_PelimorAgentLists.h.
    // The record of that id or name, handed to act, whose answer (1 or 0) is
    // the answer; a miss answers 0, reported as "<miss> - <key>".
    template <class List, class Key, class Act>
    int OnRecord(List* list, Key key, const char* miss, Act act);
    // act's change to the list, saved at once when act answered 1 (the batch
    // command file, or the user configuration): the save's answer, a failed
    // one reported. 0 when act answered 0.
    template <class List, class Act>
    int ChangeList(List* list, Act act);
    // OnRecord, and the change saved as ChangeList saves it.
    template <class List, class Key, class Act>
    int ChangeRecord(List* list, Key key, const char* miss, Act act);

    // --- Work on tasks goes to the task manager through the service's Ask,
    // as this agent (m_agentId).
    // Pause, resume and stop by command or by task: acts only on the given
    // statuses; failure text with the task id on failure.
    int ControlCommandTask(const char* operation, SCA_ULONG commandId, SCA_ULONG code, const SCA_ULONG* acts,
                           SCA_ULONG actCount, const char* failText);
    int ControlTask(const char* operation, SCA_ULONG taskId, SCA_ULONG code, const SCA_ULONG* acts, SCA_ULONG actCount,
                    const char* failText);
    // Sends the code for the task and waits for the answer: 1, or 0 with the
    // task manager's refusal (or the failure text with the task id) reported.
    int AskTaskManager(SCA_ULONG code, SCA_ULONG taskId, const char* failText);

    // --- Login.
    // The opened login data of a try the throttle let through: the
    // server's login mode deciding, the decision answered.
    int TryLogin(SCA_ConfigObj* data, SCA_ConfigObj** LoginResults);
    // A failed or refused login in the log, counted with the others.
    void ReportFailedLogin(const std::string& text);
    // What a login mode decided: whether the user is who it claims and the
    // rights it then holds (m_clientUserId is set beside it).
    struct LoginGrant {
        int authenticated = 0;
        int allRights = 0;
        SCA_ULONG permissions = 0;
    };
    // The login data deciphered with the connection's key and checked: one
    // sealed field of at most SCA_LOGIN_SEALED_MAX bytes, opened to no
    // repeated name, a host and a user name each shorter than SCA_NAME_SIZE
    // (m_hostName and m_userName are set as each is read). Null when refused
    // (reported).
    std::unique_ptr<SCA_ConfigObj> OpenLoginData(SCA_ConfigObj* LoginData);
    // One function per login mode, for the user m_userName. 1 with the
    // decision in *grant (a refusal reported), 0 when the login data lacks
    // the mode's secret (reported; no answer is sent).
    // Mode 0: a listed user that is the account of the loopback peer.
    int LoginByLoopbackPeer(LoginGrant* grant);
    // Mode 1: a listed user whose "Password" the system logon accepts.
    int LoginBySystemLogon(SCA_ConfigObj* data, LoginGrant* grant);
    // Mode 2: an "AuthSig" equal to the signature of the listed user, or of
    // the server's own account (every right).
    int LoginBySignature(SCA_ConfigObj* data, LoginGrant* grant);
    // The enciphered "LoginResults" of the decision; a granted login takes
    // effect here. retryAfter, when not 0, is the wait that refused the try
    // unchecked, told to the client (SCA_LOGIN_RETRY_AFTER). 1, or 0
    // (reported) with no result.
    int AnswerLogin(const LoginGrant& grant, SCA_ConfigObj** LoginResults, SCA_ULONG retryAfter = 0);
    // Asks the server for the granted login's place among the logged-in
    // connections; 0 (reported) when its caps refuse it.
    int TakeLoginPlace(const LoginGrant& grant);
    void ClearLogin();
    // Takes id and mask of the listed user of that name. 1 when listed.
    int TakeUserRights(const char* userName, SCA_ULONG* permissions);
    // 1 when the loopback peer's account is the claimed name.
    int IsLoopbackPeer(const char* userName);

    // An operation this server does not offer yet: reported, 0.
    int NotBuilt(const char* operation);

    // --- Report views belong to the connection that made them: another
    // connection finds none of them, and they go when their connection ends.
    // 1 when this connection made the view of that id (no report).
    int OwnsReportView(SCA_ULONG viewId) const;

    SPP_Config* m_config;
    SCA_DupConfigUser* m_userConfig;
    SCA_ConfigObj* m_params;
    SCA_DebugLog* m_debugLog;
    SCA_Event* m_stopEvent;
    SCA_PelimorServer* m_server;
    SCA_NetServerAgent* m_connection;
    SCA_Mutex* m_configLock;
    SCA_DupReportManager* m_reportManager;
    SCA_DupReportViewTable* m_viewTable;
    SCA_ServerRequests* m_requests;
    SCA_PelimorService* m_service;
    SCA_DupTaskManager* m_taskManager;
    SCA_BatchCommandList* m_batchCommands;
    SCA_DupCommandList* m_commandList;
    SCA_LoginThrottle* m_loginThrottle;
    SCA_RepeatedReport* m_loginReports;

    SCA_ULONG m_agentId = SCA_NONE;
    SCA_ULONG m_clientUserId = SCA_NONE;
    int m_loggedIn = 0;
    // The last login's secret was right, whether or not a place was free
    // for it: a login refused for want of a place is no failed guess.
    int m_credentialsRight = 0;
    int m_allRights = 0;
    std::string m_hostName;
    std::string m_userName;
    // Ids of the report views this connection made and has not deleted.
    std::vector<SCA_ULONG> m_reportViews;
};
