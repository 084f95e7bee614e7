// The client object every program uses to talk to a server: connect
// (SCA_PelimorClient::Connect), Login, then any operation, or a typed wrapper
// that turns a product object into an operation's object argument or an
// object result into the caller's product object.
//
// Failures are reported at level 5 in the wrapper's own words; the transport's
// error code of a failed exchange is GetStatusCode(). Every object a wrapper
// receives is deleted before it returns. Product objects travel with their
// secrets in clear inside the TLS connection (the server answers with
// placeholders and keeps a stored secret when it gets one back).
//
// GetLocalReport and GetCommandReport hold the connection (GetCallLock) for
// their whole work; so does a caller that combines operations with a file
// transfer of its own.
#pragma once

#include "SCA_List.h"
#include "SCA_PelimorClient.h"

class SCA_BatchCommand;
class SCA_BatchTaskList;
class SCA_DebugLog;
class SCA_Directory;
class SCA_DiskVolumeList;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportIndex;
class SCA_DupReportInfo;
class SCA_DupReportView;
class SCA_NetShareList;
class SCA_PeriodicJob;
class SCA_PeriodicJobs;
class SCA_ProcessLog;
class SCA_SearchRuleSet;
class SCA_SpaceMon;
class SCA_SpaceMonList;
class SCA_SppUserList;
class SPP_Config;

class SCA_PelimorInterface : public SCA_PelimorClient {
public:
    using SCA_Object::GetStatus;
    using SCA_PelimorClient::GetStatus;
    // The wrappers below overload operations of the same name.
    using SCA_PelimorClient::GetBatchCommandTasks;
    using SCA_PelimorClient::GetCommandInfoList;
    using SCA_PelimorClient::GetDebugLog;
    using SCA_PelimorClient::GetDirectory;
    using SCA_PelimorClient::GetDiskVolumeList;
    using SCA_PelimorClient::GetNetShareList;
    using SCA_PelimorClient::GetProductConfig;
    using SCA_PelimorClient::GetReportInfoObj;
    using SCA_PelimorClient::GetUserConfig;
    using SCA_PelimorClient::SetNetShareList;
    using SCA_PelimorClient::SetProductConfig;
    using SCA_PelimorClient::SetUserConfig;
    using SCA_PelimorClient::StartBatchCommand;

    SCA_PelimorInterface();
    ~SCA_PelimorInterface() override;

    // Logs in by the server's login mode (from the transport): 0 checks the
    // user with this machine's logon and sends no secret, 1 sends the
    // password, 2 a signature of name, password and connection numbers; the
    // login data and results travel enciphered. 1 when the exchange succeeded
    // and the three results were read (the caller tests loginStatus for 1),
    // else 0. A user name or password over 259 bytes is refused before
    // anything is sent.
    int Login(const char* userName, const char* password, SCA_ULONG* loginStatus, SCA_ULONG* clientUserId,
              SCA_ULONG* permissions);
    // After a Login the server refused unchecked, because failed logins from
    // the caller's address (or for the account) came just before: the
    // seconds it asked the caller to wait. 0 after any other Login, whose
    // password the server checked (or no server answered). At most
    // SCA_LOGIN_RETRY_AFTER_MAX + 1: a longer wait is not believed, and
    // reads as that one ("later", SCA_PelimorLogin::WaitText).
    SCA_ULONG GetLoginWait() const { return m_loginWait; }

    // --- Getting product objects.
    int GetProductConfig(SPP_Config* config);
    // The server's user configuration; each password field holds the
    // placeholder where the server keeps one, empty where it has none.
    int GetUserConfig(SPP_Config* config, SCA_DupConfigUser* userConfig);
    int GetCustomRules(SCA_SearchRuleSet* rules);
    int GetDiskVolumeList(SCA_DiskVolumeList* volumes);
    int GetDebugLog(SCA_ULONG lastMessageId, SCA_ULONG count, SCA_ULONG* logSessionId, SCA_DebugLog* log);
    int GetCommand(SCA_ULONG commandId, SCA_DupCommand* command);
    int GetCommandResults(SCA_ULONG commandId, SCA_ConfigObj* results);
    int GetReportIndex(SCA_ULONG reportsMode, SCA_ULONG* reportsStatus, SCA_DupReportIndex* index);
    // The index of the report files with the reports of the server's report
    // database as its database list, for a choice that weighs both stores
    // ("delete old reports"). A server with no report database, or one it
    // cannot read now, gives an empty database list: fewer newer reports are
    // then known, so fewer reports count as old, never more. 1 when the
    // file index came and every later request was answered; 0 when the
    // server left any request without an answer (WasAnswered false).
    int GetReportIndexOfBothStores(SCA_ULONG* reportsStatus, SCA_DupReportIndex* index);
    int GetReportInfoObj(SCA_ULONG reportId, SCA_DupReportInfo* info);
    int GetReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReport* report);
    int GetReportView(SCA_ULONG viewId, SCA_DupReportView* view);
    int GetCommandErrors(SCA_ULONG commandId, SCA_ProcessLog* log);
    int GetPeriodicJobs(SCA_PeriodicJobs* jobs);
    int GetPeriodicJob(SCA_ULONG jobId, SCA_PeriodicJob* job);
    int GetNetShareList(SCA_NetShareList* shares);
    int GetBatchCommand(const char* name, SCA_BatchCommand* command);
    int StartBatchCommand(const char* name, SCA_BatchTaskList* tasks);
    int GetBatchCommandTasks(const char* name, SCA_BatchTaskList* tasks);
    int GetSpaceMonitorList(SCA_SpaceMonList* monitors, int addRuntimeData);
    int GetSpaceMonitor(SCA_ULONG monitorId, int addRuntimeData, SCA_SpaceMon* monitor);
    int GetUserList(SCA_SppUserList* users);

    // --- Sending product objects.
    int SetProductConfig(SPP_Config* config);
    int SetUserConfig(SCA_DupConfigUser* userConfig, SCA_ULONG flags);
    // SetUserConfig with every part for a configuration that takes the
    // place of the server's whole (see SCA_DupConfigUser::SerializeWhole):
    // the server's jobs, shares, rules and monitors become userConfig's,
    // none if it has none.
    int SetWholeUserConfig(SCA_DupConfigUser* userConfig);
    int SetCustomRules(SCA_SearchRuleSet* rules);
    int SetCommand(SCA_ULONG commandId, SCA_DupCommand* command);
    int AddReport(SCA_ULONG reportsMode, SCA_DupReport* report, SCA_ULONG* status, SCA_ULONG* reportId);
    int AddPeriodicJob(const char* name, SCA_PeriodicJob* job);
    int SetPeriodicJob(SCA_ULONG jobId, SCA_PeriodicJob* job);
    int SetNetShareList(SCA_NetShareList* shares);
    int AddBatchCommand(const char* name, SCA_BatchCommand* command);
    int SetBatchCommand(const char* name, SCA_BatchCommand* command);
    int AddSpaceMonitor(SCA_SpaceMon* monitor);
    int SetSpaceMonitor(SCA_ULONG monitorId, SCA_SpaceMon* monitor);

    // --- Directories and reports.
    // 1 with the directory read; 0 with the server's status code in *status
    // (100144 when the answer cannot be read as a directory).
    int GetDirectory(const char* path, const char* filter, SCA_ULONG flags, SCA_ULONG level, SCA_ULONG updateAttributes,
                     SCA_ULONG* status, SCA_Directory* directory);
    // Downloads the server's report file into this process's private
    // temporary directory as "<pid>_<id>.bkx" (created new, never an existing
    // file), loads it into report and deletes the file.
    // When the server cannot put the report in a file now (a full disk) it
    // is read as the server serves it instead. On failure *why (when given)
    // says what happened in the user's words (WhyNoReportFile).
    int GetLocalReport(SCA_ULONG reportId, SCA_DupReport* report, std::string* why = nullptr);
    // After GetReportFileName failed for reportId: 1 when the server
    // answered and still lists the report (it may serve it as an object,
    // GetReport), with its reason in *why; else 0 with what happened in
    // *why: "the server did not answer in N s", the connection lost, or "the
    // server no longer holds this report". A call that got no answer is
    // never followed by another: one wait per request.
    int WhyNoReportFile(SCA_ULONG reportId, std::string* why);
    // What the last call's failure was when no answer came: the time-out
    // (with the seconds waited), a wait the user cancelled, or the lost
    // connection; empty when the server answered.
    std::string NoAnswerText() const;
    // The last saved report of a command, as GetLocalReport.
    int GetCommandReport(SCA_ULONG commandId, SCA_DupReport* report);
    // The server's commands: one item per command, element the id and name
    // the name, in the server's order. The list is emptied first.
    int GetCommandInfoList(SCA_List<SCA_ULONG>* list);
    // *active set when one of the server's commands runs, is paused or
    // waits for its turn (what StopAllTasks would stop). 0 when the
    // commands cannot be read.
    int HasActiveCommand(int* active);

private:
    // --- Login: one function per login mode readies the login data, 1 or 0
    // (reported).
    // Mode 0: the user proves itself to this machine's logon; no secret is
    // sent.
    static int VouchForLocalUser(const char* userName, const char* password);
    // Mode 1: the password itself.
    static int AddPassword(SCA_ConfigObj* loginData, const char* password);
    // Mode 2: the signature of name, password and the connection's numbers.
    static int AddSignature(SCA_ConfigObj* loginData, const char* userName, const char* password,
                            SCA_NetTransport* transport);
    // The exchange every mode shares: the login data enciphered and sent, the
    // results deciphered and read.
    int ExchangeLogin(SCA_ConfigObj* loginData, SCA_ULONG* loginStatus, SCA_ULONG* clientUserId,
                      SCA_ULONG* permissions);

    SCA_ULONG m_loginWait = 0;
};
