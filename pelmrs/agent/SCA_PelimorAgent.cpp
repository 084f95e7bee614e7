#include "SCA_PelimorAgent.h"
#include "SCA_PelimorAgentLists.h"

#include "SCA_BackupSecrets.h"
#include "SCA_BatchCommandList.h"
#include "SCA_ConfigSaver.h"
#include "SCA_DebugLog.h"
#include "SCA_Directory.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportViewTable.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_KeptSecrets.h"
#include "SCA_LoginThrottle.h"
#include "SCA_LogonUser.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"
#include "SCA_Owner.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PelimorServer.h"
#include "SCA_PeriodicJob.h"
#include "SCA_RepeatedReport.h"
#include "SCA_Report.h"
#include "SCA_SameSecret.h"
#include "SCA_SearchRule.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_ServerRequests.h"
#include "SCA_Sync.h"
#include "SCA_System.h"
#include "SCA_UserConfigParts.h"
#include "SCA_WipeGuard.h"
#include "SPP_Config.h"
#include "SPP_PortClash.h"
#include "SPP_Product.h"
#include "SPP_UserPermission.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// How long a client's web start waits for the controller's loop.
constexpr SCA_ULONG kWebStartWaitMs = 10000;

// The kind of the counted log lines of failed and refused logins.
constexpr char kFailedLoginKind[] = "SCA_PelimorAgent::LoginEx2: failed logins";

// 1 when every enabled periodic job that the incoming configuration adds or
// changes can be scheduled; else 0, with the job's name and the reason reported. A
// job stored as it was is not judged again here: the scheduler reports it.
int JobsCanBeScheduled(SCA_ConfigObj* incoming, SCA_ConfigObj* stored)
{
    SCA_Field* now = SCA_UserConfigParts::EntryOf(incoming, "PeriodicJobs");
    if (!now || !now->IsConfigObj())
        return 1;
    SCA_Field* before = SCA_UserConfigParts::EntryOf(stored, "PeriodicJobs");
    auto* jobs = static_cast<SCA_ConfigObj*>(now);
    for (SCA_Field* f = jobs->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_Field* old = before && before->IsConfigObj()
                             ? SCA_UserConfigParts::EntryOf(static_cast<SCA_ConfigObj*>(before), f->GetName())
                             : nullptr;
        if (old && SCA_UserConfigParts::SameEntry(old, f))
            continue;
        SCA_PeriodicJob job;
        std::string reason;
        if (!job.Deserialize(static_cast<SCA_ConfigObj*>(f)) || !job.IsEnabled() || job.CheckSchedule(&reason))
            continue;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: periodic job %s cannot be scheduled: %s",
                   SCA_ShownName(job.GetJobName()).c_str(), reason.c_str());
        return 0;
    }
    return 1;
}

} // namespace

SCA_PelimorAgent::SCA_PelimorAgent(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                                   SCA_DebugLog* debugLog, SCA_Event* stopEvent, SCA_PelimorServer* server,
                                   SCA_NetServerAgent* connection, const SCA_ServerParts& parts)
    : m_config(config), m_userConfig(userConfig), m_params(params), m_debugLog(debugLog), m_stopEvent(stopEvent),
      m_server(server), m_connection(connection), m_configLock(parts.configLock), m_reportManager(parts.reportManager),
      m_viewTable(parts.reportViews), m_requests(parts.requests), m_service(parts.service),
      m_taskManager(parts.taskManager), m_batchCommands(parts.batchCommands),
      m_commandList(userConfig ? userConfig->GetCommandList() : nullptr), m_loginThrottle(parts.loginThrottle),
      m_loginReports(parts.loginReports)
{
    if (!m_config || !m_userConfig || !m_connection || !m_commandList || !m_configLock || !m_reportManager ||
        !m_viewTable || !m_requests || !m_service || !m_taskManager || !m_batchCommands || !m_loginThrottle)
        return;
    m_status = 1;
}

SCA_PelimorAgent::~SCA_PelimorAgent()
{
    for (SCA_ULONG id : m_reportViews)
        m_viewTable->DeleteReportView(id);
    if (!m_userName.empty() && !m_hostName.empty())
        LogInfo("%s@%s - Disconnected", SCA_ShownName(m_userName).c_str(), SCA_ShownName(m_hostName).c_str());
}

void SCA_PelimorAgent::LogInfo(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SCA_REPORT(SCA_LEVEL_INFO, "%s", text);
}

int SCA_PelimorAgent::NotBuilt(const char* operation)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: this operation is not available on this server", operation);
    return 0;
}

// --- Rights. The protocol server asks CheckPermission with the bits of the
// operation's row before it calls the operation.

int SCA_PelimorAgent::CheckPermission(SCA_ULONG bits)
{
    if (m_allRights)
        return 1;
    int found = 0;
    SCA_ULONG mask = 0;
    if (m_clientUserId != SCA_NONE) {
        SCA_MutexLock lock(m_configLock);
        SCA_SppUser* user = nullptr;
        if (m_userConfig->GetUserList()->GetUser(m_clientUserId, &user) && user) {
            found = 1;
            mask = user->GetPermissions();
        }
    }
    if (found && (mask & bits))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "Permission to '%s' has been denied.", SPP_GetUserPermissionName(bits));
    if (found)
        SCA_REPORT(SCA_LEVEL_ERROR, "The client user has not enough permissions to perform the requested operation.");
    else
        SCA_REPORT(SCA_LEVEL_ERROR, "The client user ID is invalid");
    return 0;
}

void SCA_PelimorAgent::ClearLogin()
{
    m_loggedIn = 0;
    m_allRights = 0;
    m_clientUserId = SCA_NONE;
    m_connection->SetAuthenticated(0);
    m_connection->SetLargeRequests(0);
}

int SCA_PelimorAgent::TakeUserRights(const char* userName, SCA_ULONG* permissions)
{
    SCA_MutexLock lock(m_configLock);
    SCA_SppUser* user = nullptr;
    if (!m_userConfig->GetUserList()->GetUser(userName, &user) || !user)
        return 0;
    m_clientUserId = user->GetUserId();
    *permissions = user->GetPermissions();
    return 1;
}

int SCA_PelimorAgent::IsLoopbackPeer(const char* userName)
{
    if (!m_connection->GetLoopback() || m_connection->GetPeerUid() == SCA_NONE)
        return 0;
    std::string peer = SCA_GetUserName(m_connection->GetPeerUid());
    return !peer.empty() && peer == userName;
}

int SCA_PelimorAgent::LoginEx2(SCA_ConfigObj* LoginData, SCA_ConfigObj** LoginResults)
{
    // Whatever happens below, the earlier login is gone.
    ClearLogin();
    m_userName.clear();
    m_hostName.clear();
    m_credentialsRight = 0;
    if (!LoginData || !LoginResults)
        return 0;
    std::unique_ptr<SCA_ConfigObj> data = OpenLoginData(LoginData);
    if (!data)
        return 0;
    // The waits of the address group and the account, shared with the web
    // login, come first: a try during one is refused without a look at its
    // secret, and answered at once.
    const std::string peer = m_connection->GetPeerAddress();
    if (SCA_ULONG wait = m_loginThrottle->Admit(m_userName, peer)) {
        ReportFailedLogin("login refused for " + SCA_ShownName(m_userName) + "@" + SCA_ShownName(m_hostName) +
                          " from " + SCA_ShownText(peer) + " (too soon after failed logins; next check in " +
                          std::to_string(wait) + " s)");
        return AnswerLogin(LoginGrant{}, LoginResults, wait);
    }
    int answered = TryLogin(data.get(), LoginResults);
    if (m_loggedIn || m_credentialsRight)
        m_loginThrottle->Succeeded(m_userName, peer);
    else
        ReportFailedLogin("login failed for " + SCA_ShownName(m_userName) + "@" + SCA_ShownName(m_hostName) + " from " +
                          SCA_ShownText(peer));
    return answered;
}

void SCA_PelimorAgent::ReportFailedLogin(const std::string& text)
{
    const std::string line = std::string("SCA_PelimorAgent::LoginEx2: ") + text;
    if (m_loginReports)
        m_loginReports->Report(SCA_LEVEL_WARNING, kFailedLoginKind, line);
    else
        SCA_REPORT(SCA_LEVEL_WARNING, "%s", line.c_str());
}

int SCA_PelimorAgent::TryLogin(SCA_ConfigObj* data, SCA_ConfigObj** LoginResults)
{
    SCA_ULONG mode = m_userConfig->GetEnableOsLogon() ? m_userConfig->GetServerLogonMode() : 2;
    LoginGrant grant;
    int decided = 0;
    switch (mode) {
    case 0: decided = LoginByLoopbackPeer(&grant); break;
    case 1: decided = LoginBySystemLogon(data, &grant); break;
    case 2: decided = LoginBySignature(data, &grant); break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: invalid server login mode - %lu",
                   static_cast<unsigned long>(mode));
        return 0;
    }
    return decided && AnswerLogin(grant, LoginResults);
}

std::unique_ptr<SCA_ConfigObj> SCA_PelimorAgent::OpenLoginData(SCA_ConfigObj* LoginData)
{
    // Only a sealed login of the size a client sends is opened: the clone
    // and the opened tree then cost a few KB, whatever the request held.
    SCA_Field* sealed = LoginData->GetHead();
    if (LoginData->GetFieldCount() != 1 || sealed->GetType() == SCA_FIELD_TYPE_OBJECT ||
        sealed->GetValueLength() > SCA_LOGIN_SEALED_MAX) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: the login data is invalid (incorrect format)");
        return nullptr;
    }
    std::unique_ptr<SCA_ConfigObj> data(LoginData->CloneObj());
    char key[96];
    SCA_WipeGuard wipeKey(key);
    int opened = data &&
                 SCA_PelimorLogin::BuildKeyText(m_connection->GetTransport(), SCA_LOGIN_KEY_DATA, key, sizeof(key)) &&
                 data->Decrypt(key, 0, 0);
    std::string repeated, where;
    if (!opened || SCA_PelimorServer::FindRepeatedName(data.get(), &repeated, &where)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: the login data is invalid (incorrect format)");
        return nullptr;
    }
    std::string host, user;
    if (!data->GetField("HostName", &host) || host.empty() || host.size() >= SCA_NAME_SIZE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: the login data is invalid (no host name)");
        return nullptr;
    }
    m_hostName = host;
    if (!data->GetField("UserName", &user) || user.empty() || user.size() >= SCA_NAME_SIZE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: the login data is invalid (no user name)");
        return nullptr;
    }
    m_userName = user;
    return data;
}

int SCA_PelimorAgent::LoginByLoopbackPeer(LoginGrant* grant)
{
    // The client vouches for its own user: believed only from this machine,
    // where the peer's account is known.
    int listed = TakeUserRights(m_userName.c_str(), &grant->permissions);
    if (listed && IsLoopbackPeer(m_userName.c_str())) {
        grant->authenticated = 1;
        return 1;
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "User authentication failed (%s@%s: %s)", SCA_ShownName(m_userName).c_str(),
               SCA_ShownName(m_hostName).c_str(), listed ? "not the account of the local peer" : "not a server user");
    SCA_REPORT(SCA_LEVEL_ERROR, "Please, login with a valid user name and password.");
    return 1;
}

int SCA_PelimorAgent::LoginBySystemLogon(SCA_ConfigObj* data, LoginGrant* grant)
{
    std::string password;
    SCA_WipeGuard wipePassword(password);
    if (!data->GetField("Password", &password) || password.empty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: the login data is invalid (no password)");
        return 0;
    }
    SCA_ULONG error = 0;
    if (!TakeUserRights(m_userName.c_str(), &grant->permissions)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "User authentication failed (%s is not a server user)",
                   SCA_ShownName(m_userName).c_str());
        SCA_REPORT(SCA_LEVEL_ERROR, "Please, login with a valid user name and password.");
    } else if (!SCA_LogonUser(m_userName.c_str(), password.c_str(), 0, &error)) {
        char text[SCA_NAME_SIZE] = {};
        SCA_GetErrorDescr(error, text, sizeof(text));
        SCA_REPORT(SCA_LEVEL_ERROR, "User authentication failed (%s)", text);
        SCA_REPORT(SCA_LEVEL_ERROR, "Please, login with a valid user name and password.");
    } else {
        grant->authenticated = 1;
    }
    return 1;
}

int SCA_PelimorAgent::LoginBySignature(SCA_ConfigObj* data, LoginGrant* grant)
{
    std::string signName, signPassword;
    SCA_WipeGuard wipePassword(signPassword);
    {
        SCA_MutexLock lock(m_configLock);
        SCA_SppUser* listed = nullptr;
        if (m_userConfig->GetUserList()->GetUser(m_userName.c_str(), &listed) && listed) {
            signName = listed->GetUserNameA();
            signPassword = listed->GetPassword();
            m_clientUserId = listed->GetUserId();
            grant->permissions = listed->GetPermissions();
        } else {
            signName = m_userConfig->GetServerUserName();
            signPassword = m_userConfig->GetServerPassword();
            grant->allRights = 1;
            grant->permissions = 0xFFFFFFFF;
        }
    }
    // The built-in account still on its published password is a door anyone
    // knows: it opens only from this machine until it is changed.
    int defaultFromAfar = grant->allRights && !m_connection->GetLoopback() &&
                          SPP_Config::IsBuiltInAccount(signName.c_str(), signPassword.c_str());
    if (defaultFromAfar)
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorAgent::LoginEx2: the built-in account with its default password is accepted only "
                   "from this machine (refused from %s); change its password",
                   SCA_ShownText(m_connection->GetPeerAddress()).c_str());
    SCA_NetTransport* transport = m_connection->GetTransport();
    char expected[SCA_NAME_SIZE] = {};
    SCA_WipeGuard wipeExpected(expected);
    int built =
        !defaultFromAfar && !signName.empty() && !signPassword.empty() &&
        SCA_PelimorLogin::BuildSignature(signName.c_str(), signPassword.c_str(), transport->GetServerStartTime(),
                                         transport->GetServerConnectTime(), expected, sizeof(expected));
    std::string sig;
    SCA_WipeGuard wipeSig(sig);
    if (!data->GetField("AuthSig", &sig) || sig.empty()) {
        m_clientUserId = SCA_NONE;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: the login data is invalid (no signature)");
        return 0;
    }
    // The account signs with its own name: a claimed name that differs
    // cannot match, whatever the signature.
    if (built && SCA_SameSecret(sig, expected) && (!grant->allRights || signName == m_userName)) {
        grant->authenticated = 1;
    } else {
        SCA_REPORT(SCA_LEVEL_ERROR, "User authentication failed.");
        SCA_REPORT(SCA_LEVEL_ERROR, "Please, login with a valid user name and password.");
    }
    return 1;
}

int SCA_PelimorAgent::TakeLoginPlace(const LoginGrant& grant)
{
    if (!m_server)
        return 1;
    // The server's account and those who may manage users are held only to
    // the cap of their account, and find the places kept for them.
    int privileged = grant.allRights || (grant.permissions & SCA_PERM_USERS) ? 1 : 0;
    std::string why;
    if (m_server->AdmitLogin(m_connection, m_userName.c_str(), privileged, &why))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: login of %s@%s from %s refused: %s",
               SCA_ShownName(m_userName).c_str(), SCA_ShownName(m_hostName).c_str(),
               SCA_ShownText(m_connection->GetPeerAddress()).c_str(), why.c_str());
    return 0;
}

int SCA_PelimorAgent::AnswerLogin(const LoginGrant& grant, SCA_ConfigObj** LoginResults, SCA_ULONG retryAfter)
{
    // A refused user holds nothing: no id, no rights. Nor does one whose
    // account (or address) already holds its connections.
    m_credentialsRight = grant.authenticated;
    const LoginGrant granted = grant.authenticated && TakeLoginPlace(grant) ? grant : LoginGrant{};
    if (!granted.authenticated)
        m_clientUserId = SCA_NONE;
    std::unique_ptr<SCA_ConfigObj> results(new (std::nothrow) SCA_ConfigObj("LoginResults"));
    if (!results) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: cannot create login results object");
        m_clientUserId = SCA_NONE;
        return 0;
    }
    char key[96];
    SCA_WipeGuard wipeKey(key);
    int ok = results->AddField("LoginStatus", static_cast<SCA_ULONG>(granted.authenticated)) &&
             results->AddField("ClientUserId", m_clientUserId) &&
             results->AddField("Permissions", granted.permissions) &&
             (!retryAfter || results->AddField(SCA_LOGIN_RETRY_AFTER, retryAfter)) &&
             SCA_PelimorLogin::BuildKeyText(m_connection->GetTransport(), SCA_LOGIN_KEY_RESULTS, key, sizeof(key)) &&
             results->Encrypt(key, 0, 0);
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: cannot format login results");
        m_clientUserId = SCA_NONE;
        return 0;
    }
    *LoginResults = results.release();
    if (granted.authenticated) {
        m_allRights = granted.allRights;
        // Only a user who may add reports sends requests as large as a
        // whole report; everyone else is held to the smaller frame limit.
        m_connection->SetLargeRequests(granted.allRights || (granted.permissions & SCA_PERM_ADD_REPORTS) ? 1 : 0);
        m_connection->SetAuthenticated(1);
        LogInfo("%s@%s - Connected", SCA_ShownName(m_userName).c_str(), SCA_ShownName(m_hostName).c_str());
        m_loggedIn = 1;
    }
    return 1;
}

// --- Debug log, server and configuration.

int SCA_PelimorAgent::GetDebugLog(SCA_ULONG LastMessageId, SCA_ULONG Count, SCA_ULONG* LogSessionId,
                                  SCA_ConfigObj** DebugLogObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("DebugLog"));
    if (!obj) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create debug log object");
        return 0;
    }
    if (!m_debugLog || !m_debugLog->Serialize(obj.get(), Count, LastMessageId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot serialize debug log.");
        return 0;
    }
    *LogSessionId = m_debugLog->GetSessionId();
    *DebugLogObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::ClearDebugLog()
{
    // The counters go with the messages: a footer never counts what the
    // log no longer holds.
    if (m_debugLog)
        m_debugLog->Clear();
    LogInfo("Clear Debug Log");
    return 1;
}

int SCA_PelimorAgent::GetStatus(SCA_ULONG* Status)
{
    *Status = 1;
    return 1;
}

int SCA_PelimorAgent::GetServerInfo(SCA_ULONG* ServerProductType, char* ServerVersion, char* ServerHostName)
{
    *ServerProductType = m_config->GetProductType();
    std::snprintf(ServerVersion, SCA_NAME_SIZE, "%s", SPP_PRODUCT_VERSION);
    if (!SCA_GetHostName(ServerHostName, SCA_NAME_SIZE))
        ServerHostName[0] = 0;
    return 1;
}

int SCA_PelimorAgent::GetServerInfoEx(SCA_ULONG* ServerProductType, char* ServerVersion, char* ServerHostName,
                                      SCA_ULONG* EnableOsLogon, SCA_ULONG* ServerLogonMode)
{
    if (!GetServerInfo(ServerProductType, ServerVersion, ServerHostName))
        return 0;
    *EnableOsLogon = m_userConfig->GetEnableOsLogon() ? 1 : 0;
    *ServerLogonMode = m_userConfig->GetServerLogonMode();
    return 1;
}

int SCA_PelimorAgent::GetServerCounters(SCA_ULONG* TotalErrors, SCA_ULONG* TotalFiles, SCA_UINT64* TotalSpace)
{
    return m_taskManager->GetTaskCounters(TotalErrors, TotalFiles, TotalSpace);
}

int SCA_PelimorAgent::GetServiceInfo(char* ServiceHostName, char* ServiceUserName)
{
    if (!SCA_GetHostName(ServiceHostName, SCA_NAME_SIZE))
        ServiceHostName[0] = 0;
    if (!SCA_GetUserName(ServiceUserName, SCA_NAME_SIZE))
        ServiceUserName[0] = 0;
    return 1;
}

int SCA_PelimorAgent::ResetTasksStatistics()
{
    SCA_ULONG files = 0;
    SCA_UINT64 space = 0;
    return m_service->Change(
        [&] {
            files = m_userConfig->GetTotalFiles();
            space = m_userConfig->GetTotalSpace();
            m_userConfig->SetTotalFiles(0);
            m_userConfig->SetTotalSpace(0);
            return 1;
        },
        "Unable to save configuration.",
        // What tasks counted since the reset stays counted.
        [&] {
            m_userConfig->SetTotalFiles(files + m_userConfig->GetTotalFiles());
            m_userConfig->SetTotalSpace(space + m_userConfig->GetTotalSpace());
            return true;
        });
}

int SCA_PelimorAgent::GetProductConfig(SCA_ConfigObj** Config)
{
    return sca_agent::AnswerObj("ProductConfig", Config, "Cannot create config object", [&](SCA_ConfigObj* obj) {
        SCA_MutexLock lock(m_configLock);
        return m_config->Serialize(obj, SPP_SECRET_PLACEHOLDER);
    });
}

int SCA_PelimorAgent::SetProductConfig(SCA_ConfigObj* Config)
{
    std::unique_ptr<SCA_ConfigObj> incoming(Config ? Config->CloneObj() : nullptr);
    SCA_MutexLock lock(m_configLock);
    SCA_ConfigObj stored("ProductConfig");
    if (!incoming || !m_config->Serialize(&stored, SPP_SECRET_CLEAR)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
        return 0;
    }
    SCA_KeptSecrets::Resolve(incoming.get(), &stored, nullptr);
    if (!m_config->Deserialize(incoming.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
        return 0;
    }
    SCA_ULONG error = 0;
    if (!m_config->SaveConfig(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to save product configuration.");
        // Refused, so not kept either: a later save would write it.
        m_config->Deserialize(&stored);
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_PelimorService::kTakenBack);
        return 0;
    }
    LogInfo("Product Configuration File Saved");
    return 1;
}

int SCA_PelimorAgent::GetUserConfig(SCA_ConfigObj** Config)
{
    return sca_agent::AnswerObj("UserConfig", Config, "Cannot create config object", [&](SCA_ConfigObj* obj) {
        SCA_MutexLock lock(m_configLock);
        return m_userConfig->Serialize(obj, SPP_SECRET_PLACEHOLDER);
    });
}

int SCA_PelimorAgent::SetUserConfig(SCA_ConfigObj* Config, SCA_ULONG Flags)
{
    std::unique_ptr<SCA_ConfigObj> incoming(Config ? Config->CloneObj() : nullptr);
    if (!incoming) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
        return 0;
    }
    // A client sends the passwords a file holds sealed as they are (a copy
    // of user.conf): those this server's key opens are compared and taken in
    // clear; one it does not open arrives empty.
    const std::vector<std::string> unopened = SCA_BackupSecrets::OpenSealed(incoming.get());
    if (!unopened.empty())
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_PelimorAgent::SetUserConfig: this server's key does not open the sealed %s: taken empty",
                   SCA_BackupSecrets::Joined(unopened).c_str());
    SCA_ULONG rights = CallerRights();
    // Every part at once is a configuration that takes the place of the
    // whole one (a client's restore of a backup, an import): the file it
    // replaces is kept aside first, as the web restore keeps it. A save of
    // some settings names only its parts.
    const bool replacesWhole = Flags == SCA_DUP_CFG_ALL;
    // A whole configuration is checked as a backup is, whichever client sent
    // it and whatever that client checked itself, before anything changes.
    std::string reason;
    if (replacesWhole &&
        !SCA_DupConfigUser::CheckBackup(m_config, incoming.get(), SCA_DUP_CONFIG_FILE_VERSION, &reason)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorAgent::SetUserConfig: Cannot replace the configuration: %s; nothing is "
                   "changed.",
                   reason.c_str());
        return 0;
    }
    // A whole configuration replaces the commands the tasks run: the server
    // stops them itself, and only once every check has passed, a save can
    // replace the file (one marked immutable or a directory that takes no
    // new file refuses it) and the file it replaces is kept aside (a data
    // root that takes no copy refuses it),
    // so that a configuration it refuses stops nothing. The copy is the file
    // as the replacement began, before the stop writes the stopped runs.
    std::string aside;
    if (replacesWhole) {
        std::unique_ptr<SCA_ConfigObj> trial(incoming->CloneObj());
        if (!trial || !TakeUserConfig(trial.get(), Flags, rights, false))
            return 0;
        {
            // The trial as taken (its secrets resolved, the parts the caller
            // may not change left out) is what the save will write.
            SCA_MutexLock lock(m_configLock);
            SPP_TextsCut cut;
            if (!m_service->CanReplaceConfig(trial.get(), 0, &reason))
                return 0;
            if (!cut.Names().empty()) {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorAgent::SetUserConfig: %s longer than the server holds; nothing is changed.",
                           SCA_ShownText(SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cut.Names()))).c_str());
                return 0;
            }
            if (!m_service->KeepReplacedConfig(&aside))
                return 0;
        }
        trial.reset();
        if (!m_service->StopTasksToReplace(rights, 0, &reason))
            return 0;
    }
    if (!TakeUserConfig(incoming.get(), Flags, rights, true))
        return 0;
    if (replacesWhole)
        SCA_REPORT(SCA_LEVEL_INFO, "Product configuration replaced whole; the replaced one is kept as %s",
                   aside.empty() ? "(none)" : aside.c_str());
    LogInfo("Product Configuration File Saved");
    return 1;
}

int SCA_PelimorAgent::TakeUserConfig(SCA_ConfigObj* incoming, SCA_ULONG Flags, SCA_ULONG rights, bool apply)
{
    const bool replacesWhole = Flags == SCA_DUP_CFG_ALL;
    SCA_MutexLock lock(m_configLock);
    SCA_ConfigObj stored("UserConfig");
    if (!m_userConfig->Serialize(&stored, SPP_SECRET_CLEAR)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
        return 0;
    }
    // A client's copy of the run-time figures is older than the server's.
    SCA_PelimorService::KeepRunTimeFigures(m_userConfig, incoming);
    std::vector<SCA_KeptSecrets::Lost> lost;
    SCA_KeptSecrets::Resolve(incoming, &stored, &lost);
    // Checked here, not by the table: which rights this request needs
    // depends on which parts of the configuration it changes.
    SCA_UserConfigParts::KeepGuardedParts(incoming, &stored, rights, Flags, apply);
    // A command's rule that cannot be used would empty its searches, a save
    // name its run refuses would end each run with that error.
    std::string unusable;
    if ((Flags & SCA_DUP_CFG_COMMANDS) &&
        !SCA_UserConfigParts::NewCommandsAreUsable(incoming, &stored, m_userConfig, &unusable)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorAgent::SetUserConfig: Cannot change the commands: %s; nothing is changed.",
                   unusable.c_str());
        return 0;
    }
    // Every operation finds a command by its name: a list holding one name
    // twice is refused, whichever parts carry it.
    if (Flags & SCA_DUP_CFG_COMMANDS) {
        if (std::string twice = SCA_DupConfigUser::CommandsNamedTwice(m_config, incoming); !twice.empty()) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorAgent::SetUserConfig: Cannot change the commands: the %s; nothing is changed.",
                       twice.c_str());
            return 0;
        }
    }
    if (!KeepsNoSecretElsewhere(incoming, lost, replacesWhole, apply))
        return 0;
    if (!JobsCanBeScheduled(incoming, &stored))
        return 0;
    if (!apply) {
        if (!m_service->WouldLockOut(incoming))
            return 1;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: %s; nothing is changed.",
                   SCA_UserConfigParts::LockedOutReason());
        return 0;
    }
    // Taken and saved in one hold of the lock, as a restore is: when the
    // configuration cannot be read or saved, or would leave no login that
    // could change the login mode back, what was there is put back, in
    // memory and on disk, before anyone sees the refused one. The commands
    // it replaces are held aside whole, so that they come back with their
    // run states.
    const bool takesCommands = (Flags & SCA_DUP_CFG_COMMANDS) && incoming->IsFieldExists("CommandList");
    // A command's own texts (its report title, its host) are read into
    // rooms that cut them: each is refused whole here, naming the command
    // and the field, as a command saved alone is.
    SCA_ConfigObj* sentCommands = nullptr;
    if (takesCommands && incoming->GetField("CommandList", &sentCommands) && sentCommands)
        for (SCA_Field* f = sentCommands->GetHead(); f; f = f->GetNext()) {
            std::string tooLong;
            if (!f->IsConfigObj() || SCA_DupCommand::TextsFit(static_cast<SCA_ConfigObj*>(f), &tooLong))
                continue;
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: command %s: %s; nothing is changed.",
                       SCA_ShownName(f->GetName()).c_str(), tooLong.c_str());
            return 0;
        }
    SCA_DupCommandList previous(m_userConfig);
    if (takesCommands)
        previous.SwapCommands(m_userConfig->GetCommandList());
    const int wayIn = SCA_PelimorService::HasAWayIn(m_userConfig);
    const SCA_USHORT controlBefore = m_userConfig->GetServerControlPort();
    const SCA_USHORT webBefore = m_userConfig->GetWebAccessPort();
    // A text longer than the room the server keeps it in is refused whole,
    // never cut: a door reading a file names its own cuts before it sends.
    std::vector<std::string> cutNames;
    int done = 0;
    {
        SPP_TextsCut cut;
        done = m_userConfig->Deserialize(m_config, incoming, Flags);
        cutNames = cut.Names();
    }
    const int cutShort = done && !cutNames.empty();
    const int locksOut = done && wayIn && !SCA_PelimorService::HasAWayIn(m_userConfig);
    // A change of the ports is checked as every door checks it, whichever
    // parts the request replaces: one port for both, the web interface could
    // not start; a port set to 0, the server would listen wherever the
    // system puts it.
    const SCA_USHORT control = m_userConfig->GetServerControlPort();
    const SCA_USHORT web = m_userConfig->GetWebAccessPort();
    const SPP_ServerPorts portsBefore{controlBefore, webBefore};
    const SPP_PORTS_FAULT portsFault = done ? SPP_CheckServerPorts({control, web}, &portsBefore) : SPP_PORTS_TAKEN;
    const int portsRefused = portsFault != SPP_PORTS_TAKEN;
    if (done && !locksOut && !portsRefused && takesCommands)
        SCA_PelimorService::KeepLastTasks(m_userConfig->GetCommandList(), &previous);
    SCA_ConfigSaver* saver = m_service->GetSaver();
    if (!done || cutShort || locksOut || portsRefused || !saver->SaveHeld()) {
        if (cutShort)
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorAgent::SetUserConfig: %s longer than the server holds; nothing is changed.",
                       SCA_ShownText(SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cutNames))).c_str());
        else if (locksOut)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: %s; nothing is changed.",
                       SCA_UserConfigParts::LockedOutReason());
        else if (portsFault == SPP_PORTS_CLASH)
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorAgent::SetUserConfig: the server control port and the web access port would "
                       "both be %u; nothing is changed.",
                       unsigned(control));
        else if (portsRefused)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: %s Nothing is changed.",
                       SPP_ServerPortsText(portsFault));
        else
            SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                       done ? "Unable to save configuration." : "Cannot deserialize configuration object");
        m_userConfig->ClearListsAbsentFrom(&stored, Flags);
        m_userConfig->Deserialize(m_config, &stored, Flags & ~SCA_DUP_CFG_COMMANDS);
        if (takesCommands)
            m_userConfig->GetCommandList()->SwapCommands(&previous);
        stored.Clear();
        saver->SaveHeld();
        if (!cutShort && !locksOut && !portsRefused)
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_PelimorService::kTakenBack);
        return 0;
    }
    stored.Clear();
    return 1;
}

int SCA_PelimorAgent::KeepsNoSecretElsewhere(SCA_ConfigObj* incoming, const std::vector<SCA_KeptSecrets::Lost>& lost,
                                             int replacesWhole, bool report)
{
    for (const SCA_KeptSecrets::Lost& l : lost) {
        // A part the caller may not change went back to the stored one,
        // its secret with it.
        if (!SCA_UserConfigParts::EntryOf(incoming, l.top.c_str()))
            continue;
        if (l.needed && !replacesWhole) {
            if (l.place)
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorAgent::SetUserConfig: the stored %s is kept only for the same %s; give the "
                           "password again",
                           l.what, l.place);
            else
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorAgent::SetUserConfig: no %s is stored here to keep; give the password again",
                           l.what);
            return 0;
        }
        // A configuration put in place whole (a backup holds the
        // placeholder) takes its own place without the stored secret.
        if (!report)
            continue;
        if (l.place)
            SCA_REPORT(SCA_LEVEL_WARNING, "SCA_PelimorAgent::SetUserConfig: the %s is left empty: its %s changed",
                       l.Label().c_str(), l.place);
        else
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_PelimorAgent::SetUserConfig: the %s is left empty: none is stored here; set it again",
                       l.Label().c_str());
    }
    return 1;
}

SCA_ULONG SCA_PelimorAgent::CallerRights()
{
    if (m_allRights)
        return 0xFFFFFFFF;
    SCA_MutexLock lock(m_configLock);
    SCA_SppUser* user = nullptr;
    if (m_clientUserId != SCA_NONE && m_userConfig->GetUserList()->GetUser(m_clientUserId, &user) && user)
        return user->GetPermissions();
    return 0;
}

int SCA_PelimorAgent::GetCustomRulesObj(SCA_ConfigObj** RuleSetObj)
{
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("RuleSetObj"));
    int ok = 0;
    if (obj) {
        SCA_MutexLock lock(m_configLock);
        ok = m_userConfig->GetCustomRules()->Serialize(obj.get());
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetCustomRulesObj: Cannot create config object");
        return 0;
    }
    *RuleSetObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::SetCustomRulesObj(SCA_ConfigObj* RuleSetObj)
{
    return m_service->ChangePart(
        SCA_PelimorService::PartOf(m_userConfig->GetCustomRules()),
        [&] {
            // A rule name past the room it is kept in is refused, never cut.
            std::string tooLong;
            if (!SCA_SearchRule::NamesFit(RuleSetObj, &tooLong)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetCustomRulesObj: the rules are refused: %s",
                           tooLong.c_str());
                return 0;
            }
            // So is any other text past a rule's room (a pattern, a date):
            // read into a copy first, the rules in place stay untouched.
            {
                SCA_SearchRuleSet probe(m_userConfig);
                SPP_TextsCut cut;
                if (RuleSetObj && probe.Deserialize(RuleSetObj) && !cut.Names().empty()) {
                    SCA_REPORT(
                        SCA_LEVEL_ERROR,
                        "SCA_PelimorAgent::SetCustomRulesObj: the rules are refused: %s longer than a rule holds",
                        SCA_ShownText(SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cut.Names()))).c_str());
                    return 0;
                }
            }
            if (!RuleSetObj || !m_userConfig->GetCustomRules()->Deserialize(RuleSetObj)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetCustomRulesObj: Cannot deserialize custom rules");
                return 0;
            }
            return 1;
        },
        "Unable to save configuration.");
}

int SCA_PelimorAgent::SetupSmtpServer(const char* ServerName, const char* UserName, const char* Password,
                                      const char* SourceAddress, SCA_ULONG Port, SCA_ULONG ConnectMode,
                                      SCA_ULONG SecureConnect, SCA_ULONG DoLogin, SCA_ULONG DoVerify, SCA_ULONG* Status)
{
    if (Port > 0xFFFF) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetupSmtpServer: invalid port - %lu",
                   static_cast<unsigned long>(Port));
        return 0;
    }
    // The placeholder or an empty password keeps the stored one, for the
    // stored server only: a check must not hand it to another.
    std::string password;
    SCA_WipeGuard wipePassword(password);
    int kept = 0;
    {
        SCA_MutexLock lock(m_configLock);
        kept = SCA_KeptSecrets::MailPassword(m_userConfig, ServerName, Port, UserName, ConnectMode,
                                             SecureConnect ? 1 : 0, DoLogin ? 1 : 0, Password, &password);
    }
    if (!kept) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorAgent::SetupSmtpServer: the stored e-mail password is kept only for the same server, "
                   "port, account and connection; give the password again");
        *Status = 0;
        return 1;
    }
    if (DoVerify && !SCA_PelimorService::TrySmtpServer(ServerName, Port, UserName, password.c_str(), DoLogin ? 1 : 0,
                                                       SecureConnect ? 1 : 0, ConnectMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot connect to the specified SMTP server.");
        *Status = 0;
        return 1;
    }
    int saved = m_service->ChangePart(
        SCA_PelimorService::SettingsOf(m_userConfig, SCA_PelimorService::kMailSettings),
        [&] {
            m_userConfig->SetEmailServer(ServerName);
            m_userConfig->SetEmailServerPort(static_cast<SCA_USHORT>(Port));
            m_userConfig->SetEmailAccount(UserName);
            m_userConfig->SetEmailPassword(password.c_str());
            m_userConfig->SetEmailAddress(SourceAddress);
            m_userConfig->SetEmailConnectMode(ConnectMode);
            m_userConfig->SetEmailSecureConnect(SecureConnect ? 1 : 0);
            m_userConfig->SetEmailLogin(DoLogin ? 1 : 0);
            m_userConfig->SetEnableEmail(1);
            return 1;
        },
        "Unable to save configuration.");
    if (!saved)
        return 0;
    LogInfo("SMTP server configuration updated");
    *Status = 1;
    return 1;
}

int SCA_PelimorAgent::TestSmtpServer(SCA_ULONG* Status)
{
    int ok = m_service->TestSmtpSettings();
    if (ok < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "E-Mail Notifications are disabled");
        *Status = 0;
        return 1;
    }
    if (!ok)
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot connect to the specified SMTP server.");
    *Status = ok ? 1 : 0;
    return 1;
}

int SCA_PelimorAgent::StopServer()
{
    if (m_stopEvent)
        m_stopEvent->Set();
    return 1;
}

int SCA_PelimorAgent::RestartServer()
{
    m_requests->RequestRestart();
    return 1;
}

int SCA_PelimorAgent::Suspend()
{
    LogInfo("%s Suspended", SPP_GetProductName(m_config->GetProductType()));
    return 1;
}

int SCA_PelimorAgent::StartWebServer()
{
    // The controller's loop starts it; the client is answered its result.
    return m_requests->RequestWebStartAndWait(kWebStartWaitMs);
}

int SCA_PelimorAgent::StopWebServer()
{
    m_requests->RequestWebStop();
    return 1;
}

int SCA_PelimorAgent::GetDiskVolumeList(SCA_ConfigObj** DiskListObj)
{
    SCA_DiskVolumeList volumes;
    SCA_ULONG error = 0;
    // "-mount_table" lets a test server show a fixture table instead of the
    // machine's own mounts.
    const char* table = "/proc/self/mountinfo";
    if (m_params && m_params->IsFieldExists("mount_table") && m_params->GetFieldText("mount_table"))
        table = m_params->GetFieldText("mount_table");
    if (!volumes.Update(&error, table))
        return 0;
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("DiskList"));
    if (!obj) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorAgent::GetDiskVolumeList: cannot create disk volume list config object");
        return 0;
    }
    if (!volumes.Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetDiskVolumeList: cannot serialize disk volume list");
        return 0;
    }
    *DiskListObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::GetDirectory(const char* Path, const char* Filter, SCA_ULONG Flags, SCA_ULONG Level,
                                   SCA_ULONG UpdateAttributes, SCA_ULONG* StatusCode, SCA_ConfigObj** DirectoryObj)
{
    *StatusCode = 10;
    std::unique_ptr<SCA_ConfigObj> obj(new (std::nothrow) SCA_ConfigObj("Directory"));
    if (!obj) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetDirectory: cannot create directory config object");
        *StatusCode = 100137;
        return 0;
    }
    SCA_Directory dir;
    SCA_ULONG error = 0;
    if (!dir.Parse(Path, Filter, Flags, Level, UpdateAttributes, &error)) {
        *StatusCode = error;
        *DirectoryObj = obj.release();
        return 1;
    }
    if (!dir.Serialize(obj.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetDirectory: cannot serialize directory object");
        *StatusCode = 100144;
        return 0;
    }
    *StatusCode = 1;
    *DirectoryObj = obj.release();
    return 1;
}
