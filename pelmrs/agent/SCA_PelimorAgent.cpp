#include "SCA_PelimorAgent.h"
#include "SCA_PelimorAgentLists.h"

#include "SCA_BatchCommandList.h"
#include "SCA_DebugLog.h"
#include "SCA_Directory.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportViewTable.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_LogonUser.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"
#include "SCA_Owner.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PelimorServer.h"
#include "SCA_PeriodicJob.h"
#include "SCA_Report.h"
#include "SCA_SameSecret.h"
#include "SCA_ServerRequests.h"
#include "SCA_SmtpClient.h"
#include "SCA_Sync.h"
#include "SCA_System.h"
#include "SCA_WipeGuard.h"
#include "SPP_Config.h"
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

// A failed login's answer waits kFirstLoginDelayMs, twice as long after
// each further failure on the same connection, at most kMaxLoginDelayMs:
// a guesser gets a few tries a second at first and one in a few seconds
// soon after, while a user who mistyped once hardly notices.
constexpr SCA_ULONG kFirstLoginDelayMs = 200;
constexpr SCA_ULONG kMaxLoginDelayMs = 3200;

// A check of an SMTP server never holds the connection longer than this.
constexpr SCA_ULONG kSmtpConnectMs = 10000;
constexpr SCA_ULONG kSmtpAnswerMs = 10000;

const char* const kSecretFields[] = {"Password",        "EmailPassword",   "ServerPassword",
                                     "DefaultPassword", "ConnectPassword", "OdbcPassword"};

bool IsSecretField(const char* name)
{
    for (const char* s : kSecretFields)
        if (std::strcmp(s, name) == 0)
            return true;
    return false;
}

// Copies into the incoming tree the stored secret (from the stored tree, in
// clear, at the same place) for every secret the client sent back as the
// placeholder or empty; children are matched by name.
void KeepStoredSecrets(SCA_ConfigObj* incoming, SCA_ConfigObj* stored)
{
    if (!incoming || !stored)
        return;
    for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
        if (f->GetType() == SCA_FIELD_TYPE_OBJECT) {
            SCA_ConfigObj* other = nullptr;
            if (stored->GetField(f->GetName(), &other))
                KeepStoredSecrets(static_cast<SCA_ConfigObj*>(f), other);
            continue;
        }
        if (!IsSecretField(f->GetName()))
            continue;
        const char* text = incoming->GetFieldText(f->GetName());
        if (!text || !SCA_PelimorAgent::IsSecretKept(text))
            continue;
        const char* kept = stored->GetFieldText(f->GetName());
        if (kept)
            incoming->SetField(f->GetName(), kept);
    }
}

// Every entry of that name goes, not just the first.
void DeleteEveryField(SCA_ConfigObj* obj, const char* name)
{
    while (obj->DeleteField(name)) {}
}

bool SameEntry(SCA_Field* a, SCA_Field* b)
{
    if (!a || !b)
        return !a && !b;
    if (a->IsConfigObj() || b->IsConfigObj())
        return a->IsConfigObj() && b->IsConfigObj() &&
               static_cast<SCA_ConfigObj*>(a)->IsEqualTree(static_cast<SCA_ConfigObj*>(b));
    return a->GetValueLength() == b->GetValueLength() &&
           (a->GetValueLength() == 0 || std::memcmp(a->GetValue(), b->GetValue(), a->GetValueLength()) == 0);
}

SCA_Field* EntryOf(SCA_ConfigObj* obj, const char* name)
{
    SCA_Field* f = nullptr;
    return obj->GetFieldByName(name, &f) ? f : nullptr;
}

// 1 when every enabled periodic job that the incoming configuration adds or
// changes can be scheduled; else 0, with the job's name and the reason reported. A
// job stored as it was is not judged again here: the scheduler reports it.
int JobsCanBeScheduled(SCA_ConfigObj* incoming, SCA_ConfigObj* stored)
{
    SCA_Field* now = EntryOf(incoming, "PeriodicJobs");
    if (!now || !now->IsConfigObj())
        return 1;
    SCA_Field* before = EntryOf(stored, "PeriodicJobs");
    auto* jobs = static_cast<SCA_ConfigObj*>(now);
    for (SCA_Field* f = jobs->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_Field* old =
            before && before->IsConfigObj() ? EntryOf(static_cast<SCA_ConfigObj*>(before), f->GetName()) : nullptr;
        if (old && SameEntry(old, f))
            continue;
        SCA_PeriodicJob job;
        std::string reason;
        if (!job.Deserialize(static_cast<SCA_ConfigObj*>(f)) || !job.IsEnabled() || job.CheckSchedule(&reason))
            continue;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: periodic job %s cannot be scheduled: %s",
                   SCA_ShownText(job.GetJobName()).c_str(), reason.c_str());
        return 0;
    }
    return 1;
}

// The rights that turning the stored list into the incoming one needs, as
// the single operations would ask them: a new item the add right, a changed
// or moved one the edit right, a missing one the delete right. Items are the
// child objects, known by name.
SCA_ULONG ListChangeRights(SCA_Field* stored, SCA_Field* incoming, SCA_ULONG add, SCA_ULONG edit, SCA_ULONG del)
{
    SCA_ConfigObj empty;
    SCA_ConfigObj* from = stored && stored->IsConfigObj() ? static_cast<SCA_ConfigObj*>(stored) : &empty;
    if (!incoming->IsConfigObj())
        return add | edit | del;
    auto* to = static_cast<SCA_ConfigObj*>(incoming);
    SCA_ULONG need = 0;
    std::vector<std::string> kept, keptBefore;
    for (SCA_Field* f = to->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_Field* old = EntryOf(from, f->GetName());
        if (!old || !old->IsConfigObj()) {
            need |= add;
            continue;
        }
        kept.push_back(f->GetName());
        if (!SameEntry(old, f))
            need |= edit;
    }
    for (SCA_Field* f = from->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_Field* now = EntryOf(to, f->GetName());
        if (!now || !now->IsConfigObj())
            need |= del;
        else
            keptBefore.push_back(f->GetName());
    }
    if (kept != keptBefore)
        need |= edit;
    return need;
}

} // namespace

SCA_PelimorAgent::SCA_PelimorAgent(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                                   SCA_DebugLog* debugLog, SCA_Event* stopEvent, SCA_PelimorServer* server,
                                   SCA_NetServerAgent* connection, const SCA_ServerParts& parts)
    : m_config(config), m_userConfig(userConfig), m_params(params), m_debugLog(debugLog), m_stopEvent(stopEvent),
      m_server(server), m_connection(connection), m_configLock(parts.configLock), m_reportManager(parts.reportManager),
      m_viewTable(parts.reportViews), m_requests(parts.requests), m_service(parts.service),
      m_taskManager(parts.taskManager), m_batchCommands(parts.batchCommands),
      m_commandList(userConfig ? userConfig->GetCommandList() : nullptr)
{
    if (!m_config || !m_userConfig || !m_connection || !m_commandList || !m_configLock || !m_reportManager ||
        !m_viewTable || !m_requests || !m_service || !m_taskManager || !m_batchCommands)
        return;
    m_status = 1;
}

SCA_PelimorAgent::~SCA_PelimorAgent()
{
    for (SCA_ULONG id : m_reportViews)
        m_viewTable->DeleteReportView(id);
    if (!m_userName.empty() && !m_hostName.empty())
        LogInfo("%s@%s - Disconnected", SCA_ShownText(m_userName).c_str(), SCA_ShownText(m_hostName).c_str());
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

int SCA_PelimorAgent::IsSecretKept(const char* value)
{
    return !value || !*value || std::strcmp(value, SPP_SECRET_PLACEHOLDER_TEXT) == 0;
}

void SCA_PelimorAgent::KeepSecretsOf(SCA_ConfigObj* incoming, SCA_ConfigObj* stored)
{
    KeepStoredSecrets(incoming, stored);
}

int SCA_PelimorAgent::HasKeptSecrets(SCA_ConfigObj* incoming)
{
    if (!incoming)
        return 0;
    for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
        if (f->GetType() == SCA_FIELD_TYPE_OBJECT) {
            if (HasKeptSecrets(static_cast<SCA_ConfigObj*>(f)))
                return 1;
            continue;
        }
        const char* text = IsSecretField(f->GetName()) ? incoming->GetFieldText(f->GetName()) : nullptr;
        if (text && IsSecretKept(text))
            return 1;
    }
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
    int answered = TryLogin(LoginData, LoginResults);
    if (m_loggedIn) {
        m_failedLogins = 0;
        return answered;
    }
    // Refused or malformed alike: the connection that tried waits.
    ++m_failedLogins;
    SCA_ULONG shift = m_failedLogins > 5 ? 5 : m_failedLogins - 1;
    SCA_ULONG delay = kFirstLoginDelayMs << shift;
    if (delay > kMaxLoginDelayMs)
        delay = kMaxLoginDelayMs;
    SCA_REPORT(SCA_LEVEL_WARNING,
               "SCA_PelimorAgent::LoginEx2: failed login " SCA_FMT_UL " on the connection from %s (%s@%s); the "
               "answer waits " SCA_FMT_UL " ms",
               m_failedLogins, SCA_ShownText(m_connection->GetPeerAddress()).c_str(), SCA_ShownText(m_userName).c_str(),
               SCA_ShownText(m_hostName).c_str(), delay);
    for (SCA_ULONG waited = 0; waited < delay; waited += 50) {
        if (m_stopEvent && m_stopEvent->IsSet())
            break;
        SCA_Sleep(50);
    }
    return answered;
}

int SCA_PelimorAgent::TryLogin(SCA_ConfigObj* LoginData, SCA_ConfigObj** LoginResults)
{
    // Whatever happens below, the earlier login is gone.
    ClearLogin();
    m_userName.clear();
    m_hostName.clear();
    if (!LoginData || !LoginResults)
        return 0;
    std::unique_ptr<SCA_ConfigObj> data = OpenLoginData(LoginData);
    if (!data)
        return 0;
    SCA_ULONG mode = m_userConfig->GetEnableOsLogon() ? m_userConfig->GetServerLogonMode() : 2;
    LoginGrant grant;
    int decided = 0;
    switch (mode) {
    case 0: decided = LoginByLoopbackPeer(&grant); break;
    case 1: decided = LoginBySystemLogon(data.get(), &grant); break;
    case 2: decided = LoginBySignature(data.get(), &grant); break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::LoginEx2: invalid server login mode - %lu",
                   static_cast<unsigned long>(mode));
        return 0;
    }
    return decided && AnswerLogin(grant, LoginResults);
}

std::unique_ptr<SCA_ConfigObj> SCA_PelimorAgent::OpenLoginData(SCA_ConfigObj* LoginData)
{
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
    SCA_REPORT(SCA_LEVEL_ERROR, "User authentication failed (%s@%s: %s)", SCA_ShownText(m_userName).c_str(),
               SCA_ShownText(m_hostName).c_str(), listed ? "not the account of the local peer" : "not a server user");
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
                   SCA_ShownText(m_userName).c_str());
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

int SCA_PelimorAgent::AnswerLogin(const LoginGrant& grant, SCA_ConfigObj** LoginResults)
{
    // A refused user holds nothing: no id, no rights.
    const LoginGrant granted = grant.authenticated ? grant : LoginGrant{};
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
        LogInfo("%s@%s - Connected", SCA_ShownText(m_userName).c_str(), SCA_ShownText(m_hostName).c_str());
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
    return m_service->Change(
        [&] {
            m_userConfig->SetTotalFiles(0);
            m_userConfig->SetTotalSpace(0);
            return 1;
        },
        "Unable to save configuration.");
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
    KeepStoredSecrets(incoming.get(), &stored);
    if (!m_config->Deserialize(incoming.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
        return 0;
    }
    SCA_ULONG error = 0;
    if (!m_config->SaveConfig(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to save product configuration.");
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
    SCA_ULONG rights = CallerRights();
    // Every part at once is a configuration that takes the place of the
    // whole one (a client's restore of a backup, an import): the file it
    // replaces is kept aside first, as the web restore keeps it. A save of
    // some settings names only its parts.
    const bool replacesWhole = Flags == SCA_DUP_CFG_ALL;
    std::string aside;
    int ok = m_service->Change(
        [&] {
            SCA_ConfigObj stored("UserConfig");
            if (!m_userConfig->Serialize(&stored, SPP_SECRET_CLEAR)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
                return 0;
            }
            KeepStoredSecrets(incoming.get(), &stored);
            // Checked here, not by the table: which rights this request
            // needs depends on which parts of the configuration it changes.
            KeepGuardedParts(incoming.get(), &stored, rights, Flags);
            if (!JobsCanBeScheduled(incoming.get(), &stored))
                return 0;
            if (replacesWhole && !m_service->KeepReplacedConfig(&aside))
                return 0;
            int done = m_userConfig->Deserialize(m_config, incoming.get(), Flags);
            stored.Clear();
            if (!done) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize configuration object");
                return 0;
            }
            return 1;
        },
        "Unable to save configuration.");
    if (!ok)
        return 0;
    if (replacesWhole)
        SCA_REPORT(SCA_LEVEL_INFO, "Product configuration replaced whole; the replaced one is kept as %s",
                   aside.empty() ? "(none)" : aside.c_str());
    LogInfo("Product Configuration File Saved");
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

namespace {

// Calls fn(what, names, need) for each part of the user configuration that
// a single operation changes under its own right, with the rights that
// turning the stored part into the incoming one needs (0 when unchanged).
template <class Fn>
void ForEachGuardedPart(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG flags, Fn fn)
{
    static const char* const kUsers[] = {"UserList", nullptr};
    static const char* const kAccount[] = {"ServerUserName", "ServerPassword", nullptr};
    static const char* const kLoginMode[] = {"EnableOsLogon", "ServerLogonMode", nullptr};
    static const char* const kMail[] = {"EnableEmail",   "EmailServer",  "EmailServerPort",  "EmailAccount",
                                        "EmailPassword", "EmailAddress", "EmailConnectMode", "EmailSecureConnect",
                                        "EmailLogin",    nullptr};
    static const char* const kStatistics[] = {"TotalTasks", "TotalFiles", "TotalSpace", nullptr};
    static const char* const kMonitors[] = {"SpaceMonitors", nullptr};
    static const char* const kShares[] = {"NetShares", nullptr};
    static const char* const kRules[] = {"CustomRules", nullptr};
    static const char* const kCommands[] = {"CommandList", nullptr};
    static const char* const kJobs[] = {"PeriodicJobs", nullptr};
    struct Part {
        const char* what;
        const char* const* names;
        // The rights to add, change and remove items of a list; a part that
        // is not a list has one right, given three times.
        SCA_ULONG add, edit, del;
        bool isList;
    };
    static const Part parts[] = {
        {"the user list", kUsers, SCA_PERM_USERS, SCA_PERM_USERS, SCA_PERM_USERS, false},
        {"the server account", kAccount, SCA_PERM_USERS, SCA_PERM_USERS, SCA_PERM_USERS, false},
        {"the login mode", kLoginMode, SCA_PERM_USERS, SCA_PERM_USERS, SCA_PERM_USERS, false},
        {"the e-mail server", kMail, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the task statistics", kStatistics, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the disk-space monitors", kMonitors, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the network shares", kShares, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the custom rules", kRules, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the command list", kCommands, SCA_PERM_ADD_COMMAND, SCA_PERM_EDIT_COMMAND, SCA_PERM_DELETE_COMMAND, true},
        {"the periodic jobs", kJobs, SCA_PERM_ADD_JOB, SCA_PERM_EDIT_JOB, SCA_PERM_DELETE_JOBS, true},
    };
    for (const Part& part : parts) {
        if (part.names == kCommands && !(flags & SCA_DUP_CFG_COMMANDS))
            continue;
        if (part.names == kMonitors && !(flags & SCA_DUP_CFG_SPACE_MONITORS))
            continue;
        SCA_ULONG need = 0;
        for (const char* const* name = part.names; *name; ++name) {
            SCA_Field* now = EntryOf(incoming, *name);
            if (!now)
                continue;
            SCA_Field* before = EntryOf(stored, *name);
            if (part.isList)
                need |= ListChangeRights(before, now, part.add, part.edit, part.del);
            else if (!SameEntry(before, now) && !(before == nullptr && now->IsConfigObj() &&
                                                  static_cast<SCA_ConfigObj*>(now)->GetFieldCount() == 0))
                need |= part.add;
        }
        fn(part.what, part.names, need);
    }
}

} // namespace

SCA_ULONG SCA_PelimorAgent::RightsToChange(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG flags)
{
    SCA_ULONG need = 0;
    ForEachGuardedPart(incoming, stored, flags, [&](const char*, const char* const*, SCA_ULONG part) { need |= part; });
    return need;
}

void SCA_PelimorAgent::KeepGuardedParts(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG rights,
                                        SCA_ULONG flags)
{
    ForEachGuardedPart(incoming, stored, flags, [&](const char* what, const char* const* names, SCA_ULONG need) {
        SCA_ULONG missing = need & ~rights;
        if (!missing)
            return;
        for (SCA_ULONG bit = 1; bit; bit <<= 1)
            if (missing & bit)
                SCA_REPORT(SCA_LEVEL_ERROR, "Permission to '%s' has been denied.", SPP_GetUserPermissionName(bit));
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: %s is left unchanged", what);
        // Every copy goes: what is not sent stays as stored.
        for (const char* const* name = names; *name; ++name)
            DeleteEveryField(incoming, *name);
    });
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
    return m_service->Change(
        [&] {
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
    // The placeholder or an empty password keeps the stored one.
    std::string password;
    SCA_WipeGuard wipePassword(password);
    {
        SCA_MutexLock lock(m_configLock);
        password = IsSecretKept(Password) ? m_userConfig->GetEmailPassword() : Password;
    }
    if (DoVerify) {
        SCA_SmtpClient client;
        client.SetTimeouts(kSmtpConnectMs, kSmtpAnswerMs);
        int ok = client.Connect(ServerName, Port, UserName, password.c_str(), DoLogin ? 1 : 0, SecureConnect ? 1 : 0,
                                ConnectMode);
        if (!ok) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot connect to the specified SMTP server.");
            *Status = 0;
            return 1;
        }
    }
    int saved = m_service->Change(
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

int SCA_PelimorAgent::TestSmtpSettings(SCA_Mutex* configLock, SCA_DupConfigUser* userConfig)
{
    std::string server, account, password;
    SCA_WipeGuard wipePassword(password);
    SCA_ULONG port = 0, mode = 0;
    int login = 0, secure = 0, enabled = 0;
    {
        SCA_MutexLock lock(configLock);
        enabled = userConfig->GetEnableEmail();
        server = userConfig->GetEmailServer();
        account = userConfig->GetEmailAccount();
        password = userConfig->GetEmailPassword();
        port = userConfig->GetEmailServerPort();
        mode = userConfig->GetEmailConnectMode();
        login = userConfig->GetEmailLogin();
        secure = userConfig->GetEmailSecureConnect();
    }
    if (!enabled)
        return -1;
    SCA_SmtpClient client;
    client.SetTimeouts(kSmtpConnectMs, kSmtpAnswerMs);
    int ok = client.Connect(server.c_str(), port, account.c_str(), password.c_str(), login, secure, mode);
    client.Disconnect();
    return ok ? 1 : 0;
}

int SCA_PelimorAgent::TestSmtpServer(SCA_ULONG* Status)
{
    int ok = TestSmtpSettings(m_configLock, m_userConfig);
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
