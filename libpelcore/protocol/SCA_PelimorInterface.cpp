/*
 * Turns a server connection's raw calls, which exchange SCA_ConfigObj objects, into calls that
 * read and write product objects such as configurations, reports, jobs and batch commands. Getting
 * calls run through GetProduct and sending calls through SendProduct, so ownership of the
 * exchanged object, the order of steps and the reporting of failures are settled in those two
 * places. Login prepares credentials in the form the server's login mode asks for and passes them
 * to ExchangeLogin, which encrypts the request and decrypts the results. The report calls combine
 * several requests; where they depend on the last reason or status code, they hold the recursive
 * call lock so that no other holder of it gets in between.
 */
#include "SCA_PelimorInterface.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchTaskList.h"
#include "SCA_ConfigObj.h"
#include "SCA_DebugLog.h"
#include "SCA_Directory.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportView.h"
#include "SCA_Escape.h"
#include "SCA_FileActions.h"
#include "SCA_LogonUser.h"
#include "SCA_NetErrors.h"
#include "SCA_NetShareList.h"
#include "SCA_Owner.h"
#include "SCA_Path.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The steps every getting wrapper shares: the call (callFailed reports its
// failure), the conversion of the received object (convertFailed reports
// its failure), the received object deleted either way.
template <class Call, class Convert, class CallFailed, class ConvertFailed>
int GetProduct(Call call, Convert convert, CallFailed callFailed, ConvertFailed convertFailed)
{
    // The call lambdas test the caller's product pointer before they make the request. A null
    // pointer therefore sends nothing and is reported as a failed call, and convert, which runs
    // only after a successful call, can dereference that pointer without a test of its own.
    SCA_ConfigObj* obj = nullptr;
    if (!call(&obj)) {
        callFailed();
        return 0;
    }
    // Ownership is taken before the conversion, so both returns below delete the object. A convert
    // lambda must therefore copy out what it needs and keep no pointer to it.
    std::unique_ptr<SCA_ConfigObj> received(obj);
    if (!convert(obj)) {
        convertFailed();
        return 0;
    }
    return 1;
}

// The steps every sending wrapper shares: the product object serialised into
// a temporary object (serializeFailed reports a failure), the call with it
// (callFailed reports a failure), the temporary object destroyed.
template <class Serialize, class Call, class SerializeFailed, class CallFailed>
int SendProduct(Serialize serialize, Call call, SerializeFailed serializeFailed, CallFailed callFailed)
{
    // The object lives on the stack for the length of this call, so the call lambda may use its
    // address only until it returns. A null product pointer fails in the serialize lambda, which
    // means nothing is sent.
    SCA_ConfigObj obj("Temp");
    if (!serialize(&obj)) {
        serializeFailed();
        return 0;
    }
    if (!call(&obj)) {
        callFailed();
        return 0;
    }
    return 1;
}

// Wraps the report in a lambda, so its arguments are evaluated only if the step really fails. The
// capture is by reference: whatever the message prints must stay alive until GetProduct or
// SendProduct has returned.
#define SCA_ERR(...) [&] { SCA_REPORT(SCA_LEVEL_ERROR, __VA_ARGS__); }
// Stands in for a failure handler where the caller learns of the failure from the return value 0
// alone.
#define SCA_SILENT [] {}
// The messages print with %lu, and a variadic call does not convert its arguments to fit, so the
// width must be made exact here.
#define SCA_UL(v) static_cast<unsigned long>(v)

} // namespace

SCA_PelimorInterface::SCA_PelimorInterface()
{
    m_status = 1;
}

SCA_PelimorInterface::~SCA_PelimorInterface() = default;

// ------------------------------------------------------------------- login

int SCA_PelimorInterface::Login(const char* userName, const char* password, SCA_ULONG* loginStatus,
                                SCA_ULONG* clientUserId, SCA_ULONG* permissions)
{
    // Cleared before the first test, so that an attempt refused early does not leave the wait of
    // an earlier login behind.
    m_loginWait = 0;
    if (!userName || !password || !loginStatus || !clientUserId || !permissions)
        return 0;
    // Text longer than SCA_LOGIN_TEXT_MAX is refused before the lock is taken and before the
    // transport is used. A length equal to the limit is still accepted.
    if (std::strlen(userName) > SCA_LOGIN_TEXT_MAX || std::strlen(password) > SCA_LOGIN_TEXT_MAX) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: the user name or password is too long");
        return 0;
    }
    // Held to the end of the login, because the mode, the server times used for the signature and
    // the key texts are all read from the one transport, and the exchange has to match them.
    // ExchangeLogin runs under this lock and takes none itself.
    std::lock_guard<std::recursive_mutex> lk(GetCallLock());
    SCA_NetTransport* transport = GetNetTransport();

    SCA_ConfigObj loginData("LoginData");
    // Zeroed first, so the field added below is an empty string if no host name is written.
    char host[SCA_NAME_SIZE] = {};
    SCA_GetHostName(host, sizeof(host));
    loginData.AddField("HostName", host, 0);
    loginData.AddField("UserName", userName, 0);

    // The server's mode decides what is done with the password: 0 checks it before anything is
    // sent and adds no field, 1 adds it as a field, 2 adds a signature built from it. Any other
    // value ends the login before anything is sent.
    SCA_ULONG mode = transport->GetServerLoginMode();
    int ready = 0;
    switch (mode) {
    case 0: ready = VouchForLocalUser(userName, password); break;
    case 1: ready = AddPassword(&loginData, password); break;
    case 2: ready = AddSignature(&loginData, userName, password, transport); break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: invaid server login mode - %lu",
                   static_cast<unsigned long>(mode));
        return 0;
    }
    // The exchange runs only if the chosen step succeeded. A result of 1 means that the server
    // answered and all three values were read, not that it accepted the user: the caller must
    // still look at *loginStatus.
    return ready && ExchangeLogin(&loginData, loginStatus, clientUserId, permissions);
}

// The step for mode 0. The password goes to SCA_LogonUser and is never added to the login data, so
// the server receives just the host and user names.
int SCA_PelimorInterface::VouchForLocalUser(const char* userName, const char* password)
{
    SCA_ULONG error = 0;
    if (SCA_LogonUser(userName, password, 0, &error))
        return 1;
    char text[SCA_NAME_SIZE];
    SCA_GetErrorDescr(error, text, sizeof(text));
    SCA_REPORT(SCA_LEVEL_ERROR, "User authentication error (%s)", text);
    return 0;
}

// The step for mode 1. The password goes in as given; ExchangeLogin encrypts the whole object
// before LoginEx2 gets it.
int SCA_PelimorInterface::AddPassword(SCA_ConfigObj* loginData, const char* password)
{
    loginData->AddField("Password", password, 0);
    return 1;
}

// The step for mode 2. The password itself is not added; the server gets a signature built from
// the name, the password and the start and connect times that the transport holds for the server.
int SCA_PelimorInterface::AddSignature(SCA_ConfigObj* loginData, const char* userName, const char* password,
                                       SCA_NetTransport* transport)
{
    char sig[SCA_NAME_SIZE];
    // Declared right after the buffer, so on both returns the guard is destroyed while the buffer
    // still exists.
    SCA_WipeGuard wipeSig(sig);
    if (!SCA_PelimorLogin::BuildSignature(userName, password, transport->GetServerStartTime(),
                                          transport->GetServerConnectTime(), sig, sizeof(sig))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: login data error");
        return 0;
    }
    loginData->AddField("AuthSig", sig, 0);
    return 1;
}

// Expects the call lock to be held and loginData to be complete, since it is encrypted here. The
// outputs are written one by one: if "Permissions" is missing, *loginStatus and *clientUserId have
// already been set, so they count only when 1 is returned.
int SCA_PelimorInterface::ExchangeLogin(SCA_ConfigObj* loginData, SCA_ULONG* loginStatus, SCA_ULONG* clientUserId,
                                        SCA_ULONG* permissions)
{
    SCA_NetTransport* transport = GetNetTransport();
    // One buffer serves both directions in turn: first the key text for the request, then the one
    // for the results.
    char key[96];
    SCA_WipeGuard wipeKey(key);
    // Encrypt is reached only when the key text was built. If either step fails, LoginEx2 is not
    // called, so unencrypted login data is never handed to it.
    if (!SCA_PelimorLogin::BuildKeyText(transport, SCA_LOGIN_KEY_DATA, key, sizeof(key)) ||
        !loginData->Encrypt(key, 0, 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: login data error");
        return 0;
    }
    SCA_ConfigObj* received = nullptr;
    int answered = LoginEx2(loginData, &received);
    // Owned before the answer is tested, so an object that came along with a failed call is
    // deleted too.
    std::unique_ptr<SCA_ConfigObj> results(received);
    if (!answered) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: cannot communicate with the server");
        return 0;
    }
    // Overwrites the request's key text with the one for SCA_LOGIN_KEY_RESULTS. This has to stay
    // after LoginEx2 and before the first GetField, as the fields are read from the decrypted
    // object.
    if (!SCA_PelimorLogin::BuildKeyText(transport, SCA_LOGIN_KEY_RESULTS, key, sizeof(key)) ||
        !results->Decrypt(key, 0, 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: login results error");
        return 0;
    }
    if (!results->GetField("LoginStatus", loginStatus)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: cannot get login status");
        return 0;
    }
    if (!results->GetField("ClientUserId", clientUserId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: cannot get client user ID");
        return 0;
    }
    if (!results->GetField("Permissions", permissions)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: cannot get user permissions");
        return 0;
    }
    // Only a server that refused the try unchecked names a wait. One longer
    // than the server's throttle ever asks is not believed: it stands as one
    // past that bound, which WaitText tells as "later".
    SCA_ULONG wait = 0;
    // With a status of 1 the field is not looked at, and when it is absent the wait stays 0. A
    // wait equal to SCA_LOGIN_RETRY_AFTER_MAX is kept as it is; one above it, however large,
    // becomes that maximum plus one.
    if (*loginStatus != 1 && results->GetField(SCA_LOGIN_RETRY_AFTER, &wait))
        m_loginWait = std::min(wait, SCA_LOGIN_RETRY_AFTER_MAX + 1);
    return 1;
}

// --------------------------------------------------- getting product objects

int SCA_PelimorInterface::GetProductConfig(SPP_Config* config)
{
    // The inner call passes an SCA_ConfigObj** and so picks the overload that fetches the raw
    // object, not this method again. The same pairing by argument type is used wherever a wrapper
    // and its raw call share a name.
    return GetProduct([&](SCA_ConfigObj** o) { return config && GetProductConfig(o); },
                      [&](SCA_ConfigObj* o) { return config->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetProductConfig: Error receiving product config object."),
                      SCA_ERR("SCA_PelimorInterface::GetProductConfig: Error deserializing config object."));
}

int SCA_PelimorInterface::GetUserConfig(SPP_Config* config, SCA_DupConfigUser* userConfig)
{
    // The order inside the conversion matters: absent lists are emptied first, then the object is
    // read, and the placeholders are put in last, because reading leaves those secret fields
    // untouched.
    return GetProduct([&](SCA_ConfigObj** o) { return userConfig && GetUserConfig(o); },
                      [&](SCA_ConfigObj* o) {
                          // The server's whole configuration: a list it leaves
                          // out is empty there, and must not keep what an
                          // earlier answer put here (sent back, it would
                          // bring back what the server has since deleted).
                          userConfig->ClearListsAbsentFrom(o, SCA_DUP_CFG_ALL);
                          // A failure here comes after lists may have been emptied, so userConfig
                          // is then neither the old configuration nor the new one and should not
                          // be sent back.
                          if (!userConfig->Deserialize(config, o, SCA_DUP_CFG_ALL))
                              return 0;
                          // A placeholder leaves a secret field as it was:
                          // where the server said it keeps a secret, the
                          // field holds the placeholder, so that every door
                          // that needs it asks for it; sent back unchanged,
                          // it keeps the server's own.
                          auto kept = [o](const char* field) {
                              // Only the exact placeholder text counts. A missing field gives a
                              // null pointer and is treated as not kept, so the secret stays as
                              // Deserialize left it.
                              const char* text = o->GetFieldText(field);
                              return text && std::strcmp(text, SPP_SECRET_PLACEHOLDER_TEXT) == 0;
                          };
                          // Each secret is tested by itself: if the answer has the placeholder in
                          // "EmailPassword" alone, only the e-mail password is replaced and the
                          // other three keep what Deserialize gave them.
                          if (kept("ServerPassword"))
                              userConfig->SetServerPassword(SPP_SECRET_PLACEHOLDER_TEXT);
                          if (kept("ConnectPassword"))
                              userConfig->SetConnectPassword(SPP_SECRET_PLACEHOLDER_TEXT);
                          if (kept("EmailPassword"))
                              userConfig->SetEmailPassword(SPP_SECRET_PLACEHOLDER_TEXT);
                          if (kept("OdbcPassword"))
                              userConfig->SetOdbcPassword(SPP_SECRET_PLACEHOLDER_TEXT);
                          return 1;
                      },
                      SCA_ERR("SCA_PelimorInterface::GetUserConfig: Error receiving config object."),
                      SCA_ERR("SCA_PelimorInterface::GetUserConfig: Error deserializing config object."));
}

int SCA_PelimorInterface::GetCustomRules(SCA_SearchRuleSet* rules)
{
    return GetProduct([&](SCA_ConfigObj** o) { return rules && GetCustomRulesObj(o); },
                      [&](SCA_ConfigObj* o) { return rules->Deserialize(o); },
                      SCA_ERR("SCA_PelimorClient::GetCustomRules: Cannot get custom rules object."),
                      SCA_ERR("SCA_PelimorClient::GetCustomRules: Cannot deserialize custom rules object."));
}

int SCA_PelimorInterface::GetDiskVolumeList(SCA_DiskVolumeList* volumes)
{
    // A failed request is reported, while a list that cannot be read just returns 0, so the log
    // alone does not show every failure of this call.
    return GetProduct([&](SCA_ConfigObj** o) { return volumes && GetDiskVolumeList(o); },
                      [&](SCA_ConfigObj* o) { return volumes->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetDiskVolumeList: Cannot get disk volume list"), SCA_SILENT);
}

int SCA_PelimorInterface::GetDebugLog(SCA_ULONG lastMessageId, SCA_ULONG count, SCA_ULONG* logSessionId,
                                      SCA_DebugLog* log)
{
    // logSessionId is handed to the request and not to the conversion, so it can already be set
    // when the log itself turns out to be unreadable and 0 is returned.
    return GetProduct([&](SCA_ConfigObj** o) { return log && GetDebugLog(lastMessageId, count, logSessionId, o); },
                      [&](SCA_ConfigObj* o) { return log->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetDebugLog: Cannot access remote debug log"), SCA_SILENT);
}

int SCA_PelimorInterface::GetCommand(SCA_ULONG commandId, SCA_DupCommand* command)
{
    return GetProduct([&](SCA_ConfigObj** o) { return command && GetCommandObj(commandId, o); },
                      [&](SCA_ConfigObj* o) { return command->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetCommand: Cannot get command - %lu", SCA_UL(commandId)),
                      SCA_SILENT);
}

int SCA_PelimorInterface::GetCommandResults(SCA_ULONG commandId, SCA_ConfigObj* results)
{
    // The received object is deleted when GetProduct returns, so the contents are copied into the
    // caller's object instead of handing over the pointer.
    return GetProduct(
        [&](SCA_ConfigObj** o) { return results && GetCommandResultsObj(commandId, o); },
        [&](SCA_ConfigObj* o) { return results->CopyFrom(o); },
        SCA_ERR("SCA_PelimorInterface::GetCommandResults: cannot get results for command - %lu", SCA_UL(commandId)),
        SCA_ERR("SCA_PelimorInterface::GetCommandResults: cannot deserialize results for command - %lu",
                SCA_UL(commandId)));
}

int SCA_PelimorInterface::GetReportIndex(SCA_ULONG reportsMode, SCA_ULONG* reportsStatus, SCA_DupReportIndex* index)
{
    return GetProduct([&](SCA_ConfigObj** o) { return index && GetReportIndexObj(reportsMode, reportsStatus, o); },
                      [&](SCA_ConfigObj* o) { return index->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetReportIndex: cannot get report index"),
                      SCA_ERR("SCA_PelimorInterface::GetReportIndex: cannot deserialize report index"));
}

// Reads the file reports (mode 0) first and adds the database's reports (mode 1) if there are any
// to ask for. A result of 1 can therefore mean an index of file reports alone: when the server
// refuses a later request or has no database enabled.
int SCA_PelimorInterface::GetReportIndexOfBothStores(SCA_ULONG* reportsStatus, SCA_DupReportIndex* index)
{
    if (!GetReportIndex(0, reportsStatus, index))
        return 0;
    // A refusal leaves the file reports alone; a request the server did not
    // answer fails the whole call, as the connection is gone and the list
    // would lack the database's reports without saying so.
    // Asked only of a server that keeps a report database: one without
    // answers the database index with an error of its own.
    SCA_ConfigObj* config = nullptr;
    // The raw object is enough here, as a single field is needed. WasAnswered separates a refusal,
    // which keeps the file reports and returns 1, from a lost connection, which returns 0.
    if (!GetUserConfig(&config) || !config)
        return WasAnswered() ? 1 : 0;
    std::unique_ptr<SCA_ConfigObj> user(config);
    SCA_LONG enabled = 0;
    // A missing "EnableOdbc" field counts the same as 0: no database is asked and the file reports
    // stand as the full answer.
    if (!user->GetField("EnableOdbc", &enabled) || !enabled)
        return 1;
    SCA_ConfigObj* sql = nullptr;
    // Kept apart from reportsStatus, so the caller's value still describes the request for the
    // file reports whatever the database answers.
    SCA_ULONG sqlStatus = 0;
    if (!GetReportIndexObj(1, &sqlStatus, &sql) || !sql)
        return WasAnswered() ? 1 : 0;
    std::unique_ptr<SCA_ConfigObj> received(sql);
    // Runs only after the file reports have been read into the same index, to which the database's
    // reports are added.
    index->DeserializeSqlReports(sql);
    return 1;
}

int SCA_PelimorInterface::GetReportInfoObj(SCA_ULONG reportId, SCA_DupReportInfo* info)
{
    return GetProduct(
        [&](SCA_ConfigObj** o) { return info && GetReportInfoObj(reportId, o); },
        [&](SCA_ConfigObj* o) { return info->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::GetReportInfo: cannot get report info - %lu", SCA_UL(reportId)),
        SCA_ERR("SCA_PelimorInterface::GetReport: cannot deserialize report info - %lu", SCA_UL(reportId)));
}

int SCA_PelimorInterface::GetReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReport* report)
{
    // The messages give mode and id together, since an id is looked up within a mode: report 12 of
    // mode 1 appears as "1:12".
    return GetProduct(
        [&](SCA_ConfigObj** o) { return report && GetReportObj(reportsMode, reportId, o); },
        [&](SCA_ConfigObj* o) { return report->Load(o, nullptr); },
        SCA_ERR("SCA_PelimorInterface::GetReport: cannot get report - %lu:%lu", SCA_UL(reportsMode), SCA_UL(reportId)),
        SCA_ERR("SCA_PelimorInterface::GetReport: cannot deserialize report - %lu:%lu", SCA_UL(reportsMode),
                SCA_UL(reportId)));
}

int SCA_PelimorInterface::GetReportView(SCA_ULONG viewId, SCA_DupReportView* view)
{
    return GetProduct(
        [&](SCA_ConfigObj** o) { return view && GetReportViewObj(viewId, o); },
        [&](SCA_ConfigObj* o) { return view->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::GetReportView: cannot get report view - %lu", SCA_UL(viewId)),
        SCA_ERR("SCA_PelimorInterface::GetReportView: cannot deserialize report view - %lu", SCA_UL(viewId)));
}

int SCA_PelimorInterface::GetCommandErrors(SCA_ULONG commandId, SCA_ProcessLog* log)
{
    return GetProduct(
        [&](SCA_ConfigObj** o) { return log && GetCommandErrorsObj(commandId, o); },
        [&](SCA_ConfigObj* o) { return log->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::GetCommandErrors: cannot get error log for command - %lu", SCA_UL(commandId)),
        SCA_ERR("SCA_PelimorInterface::GetCommandErrors: cannot deserialize error log for command - %lu",
                SCA_UL(commandId)));
}

int SCA_PelimorInterface::GetPeriodicJobs(SCA_PeriodicJobs* jobs)
{
    if (!jobs)
        return 0;
    // The jobs are dropped before the request, so a failed call leaves an empty list and not the
    // jobs of an earlier answer. This is also why the null test stands above and is missing from
    // the lambda below.
    jobs->ClearAll();
    return GetProduct([&](SCA_ConfigObj** o) { return GetPeriodicJobsObj(o); },
                      [&](SCA_ConfigObj* o) { return jobs->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetPeriodicJobs: cannot get periodic jobs config object"),
                      SCA_ERR("SCA_PelimorInterface::GetPeriodicJobs: cannot deserialize periodic jobs config object"));
}

int SCA_PelimorInterface::GetPeriodicJob(SCA_ULONG jobId, SCA_PeriodicJob* job)
{
    return GetProduct([&](SCA_ConfigObj** o) { return job && GetPeriodicJobObj(jobId, o); },
                      [&](SCA_ConfigObj* o) { return job->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetPeriodicJob: cannot get periodic job config object"),
                      SCA_ERR("SCA_PelimorInterface::GetPeriodicJob: cannot deserialize periodic job config object"));
}

int SCA_PelimorInterface::GetNetShareList(SCA_NetShareList* shares)
{
    return GetProduct(
        [&](SCA_ConfigObj** o) { return shares && GetNetShareList(o); },
        [&](SCA_ConfigObj* o) { return shares->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::GetNetShareList: cannot get network shares config object"),
        SCA_ERR("SCA_PelimorInterface::GetNetShareList: cannot deserialize network shares config object"));
}

int SCA_PelimorInterface::GetBatchCommand(const char* name, SCA_BatchCommand* command)
{
    return GetProduct([&](SCA_ConfigObj** o) { return command && GetBatchCommandObj(name, o); },
                      [&](SCA_ConfigObj* o) { return command->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetBatchCommand: cannot get batch command config object"),
                      SCA_ERR("SCA_PelimorInterface::GetBatchCommand: cannot deserialize batch command config object"));
}

int SCA_PelimorInterface::StartBatchCommand(const char* name, SCA_BatchTaskList* tasks)
{
    // The name in a report as every message shows one.
    const std::string shownName = SCA_ShownName(name);
    // Points into shownName, which must therefore outlive the GetProduct call, as the report
    // lambdas read the pointer when a step fails. The request itself is made with the name as the
    // caller gave it.
    const char* shown = shownName.c_str();
    return GetProduct(
        [&](SCA_ConfigObj** o) { return tasks && StartBatchCommand(name, o); },
        [&](SCA_ConfigObj* o) { return tasks->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::StartBatchCommand: cannot start batch command - %s", shown),
        SCA_ERR("SCA_PelimorInterface::StartBatchCommand: cannot deserialize batch task list for - %s", shown));
}

int SCA_PelimorInterface::GetBatchCommandTasks(const char* name, SCA_BatchTaskList* tasks)
{
    // The name in a report as every message shows one.
    const std::string shownName = SCA_ShownName(name);
    const char* shown = shownName.c_str();
    return GetProduct(
        [&](SCA_ConfigObj** o) { return tasks && GetBatchCommandTasks(name, o); },
        [&](SCA_ConfigObj* o) { return tasks->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::GetBatchCommandTasks: cannot get tasks for batch command - %s", shown),
        SCA_ERR("SCA_PelimorInterface::GetBatchCommandTasks: cannot deserialize batch command tasks for - %s", shown));
}

int SCA_PelimorInterface::GetSpaceMonitorList(SCA_SpaceMonList* monitors, int addRuntimeData)
{
    // addRuntimeData is used twice, to tell the server what to include and to tell Deserialize
    // what to expect. Both must get the same value, or the reader would not match the object that
    // was sent.
    return GetProduct(
        [&](SCA_ConfigObj** o) {
            return monitors && GetSpaceMonitorListObj(o, static_cast<SCA_ULONG>(addRuntimeData));
        },
        [&](SCA_ConfigObj* o) { return monitors->Deserialize(o, addRuntimeData); },
        SCA_ERR("SCA_PelimorInterface::GetSpaceMonList: cannot get space monitor list"),
        SCA_ERR("SCA_PelimorInterface::GetSpaceMonList: cannot deserialize space mon list"));
}

int SCA_PelimorInterface::GetSpaceMonitor(SCA_ULONG monitorId, int addRuntimeData, SCA_SpaceMon* monitor)
{
    // Unlike the list call, only the request gets addRuntimeData here; the monitor is read without
    // being told whether runtime data was asked for.
    return GetProduct(
        [&](SCA_ConfigObj** o) {
            return monitor && GetSpaceMonitorObj(monitorId, static_cast<SCA_ULONG>(addRuntimeData), o);
        },
        [&](SCA_ConfigObj* o) { return monitor->Deserialize(o); },
        SCA_ERR("SCA_PelimorInterface::GetSpaceMonitor: cannot get space monitor - %lu", SCA_UL(monitorId)),
        SCA_ERR("SCA_PelimorInterface::GetSpaceMonitor: cannot deserialize space monitor - %lu", SCA_UL(monitorId)));
}

int SCA_PelimorInterface::GetUserList(SCA_SppUserList* users)
{
    return GetProduct([&](SCA_ConfigObj** o) { return users && GetUserListObj(o); },
                      [&](SCA_ConfigObj* o) { return users->Deserialize(o); },
                      SCA_ERR("SCA_PelimorInterface::GetUserList: cannot get user list"),
                      SCA_ERR("SCA_PelimorInterface::GetUserList: cannot deserialize user list"));
}

// --------------------------------------------------- sending product objects

int SCA_PelimorInterface::SetProductConfig(SPP_Config* config)
{
    // Inside the second lambda the argument is an SCA_ConfigObj*, which selects the raw sending
    // overload. The first lambda's null test turns a missing configuration into a serialisation
    // failure, reported as such, with nothing sent.
    return SendProduct([&](SCA_ConfigObj* o) { return config && config->Serialize(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return SetProductConfig(o); },
                       SCA_ERR("SCA_PelimorInterface::SetProductConfig: Unable to serialize product configuration."),
                       SCA_ERR("SCA_PelimorInterface::SetProductConfig: Error saving product configuration."));
}

int SCA_PelimorInterface::SetUserConfig(SCA_DupConfigUser* userConfig, SCA_ULONG flags)
{
    // The flags go to the server only. Serialize is not told of them, so the object is built the
    // same way whatever they are.
    return SendProduct([&](SCA_ConfigObj* o) { return userConfig && userConfig->Serialize(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return SetUserConfig(o, flags); },
                       SCA_ERR("SCA_PelimorInterface::SetUserConfig: Unable to serialize configuration."),
                       SCA_ERR("SCA_PelimorInterface::SetUserConfig: Error saving configuration."));
}

int SCA_PelimorInterface::SetWholeUserConfig(SCA_DupConfigUser* userConfig)
{
    // Differs from SetUserConfig in two ways that belong together: SerializeWhole builds the
    // object, and the flags are fixed to SCA_DUP_CFG_ALL. Both methods report under the name
    // SetUserConfig, so a message in the log can come from either.
    return SendProduct([&](SCA_ConfigObj* o) { return userConfig && userConfig->SerializeWhole(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return SetUserConfig(o, SCA_DUP_CFG_ALL); },
                       SCA_ERR("SCA_PelimorInterface::SetUserConfig: Unable to serialize configuration."),
                       SCA_ERR("SCA_PelimorInterface::SetUserConfig: Error saving configuration."));
}

int SCA_PelimorInterface::SetCustomRules(SCA_SearchRuleSet* rules)
{
    return SendProduct([&](SCA_ConfigObj* o) { return rules && rules->Serialize(o); },
                       [&](SCA_ConfigObj* o) { return SetCustomRulesObj(o); },
                       SCA_ERR("SCA_PelimorClient::SetCustomRules: Cannot serialize custom rules."),
                       SCA_ERR("SCA_PelimorClient::SetCustomRules: Cannot set custom rules."));
}

int SCA_PelimorInterface::SetCommand(SCA_ULONG commandId, SCA_DupCommand* command)
{
    return SendProduct([&](SCA_ConfigObj* o) { return command && command->Serialize(o); },
                       [&](SCA_ConfigObj* o) { return SetCommandObj(commandId, o); },
                       SCA_ERR("SCA_PelimorInterface::SetCommand: Cannot serialize command - %lu", SCA_UL(commandId)),
                       SCA_ERR("SCA_PelimorInterface::SetCommand: Cannot update command - %lu", SCA_UL(commandId)));
}

int SCA_PelimorInterface::AddReport(SCA_ULONG reportsMode, SCA_DupReport* report, SCA_ULONG* status,
                                    SCA_ULONG* reportId)
{
    // status and reportId are passed straight to the request. If the report is null or cannot be
    // serialised, the request is not made and neither is written.
    return SendProduct([&](SCA_ConfigObj* o) { return report && report->Save(o, nullptr); },
                       [&](SCA_ConfigObj* o) { return AddReportObj(reportsMode, o, status, reportId); },
                       SCA_ERR("SCA_PelimorInterface::AddReport: cannot serialize report object"),
                       SCA_ERR("SCA_PelimorInterface::AddReport: cannot add report"));
}

int SCA_PelimorInterface::AddPeriodicJob(const char* name, SCA_PeriodicJob* job)
{
    // The name in a report as every message shows one.
    const std::string shownName = SCA_ShownName(name);
    const char* shown = shownName.c_str();
    // The job is registered under the caller's own name, while the shown form serves the messages
    // alone; using it in the request could store a different name.
    return SendProduct([&](SCA_ConfigObj* o) { return job && job->Serialize(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return AddPeriodicJobObj(name, o); },
                       SCA_ERR("SCA_PelimorInterface::AddPeriodicJob: cannot serialize periodic job - %s", shown),
                       SCA_ERR("SCA_PelimorInterface::AddPeriodicJob: cannot add periodic job - %s", shown));
}

int SCA_PelimorInterface::SetPeriodicJob(SCA_ULONG jobId, SCA_PeriodicJob* job)
{
    return SendProduct(
        [&](SCA_ConfigObj* o) { return job && job->Serialize(o, SPP_SECRET_CLEAR); },
        [&](SCA_ConfigObj* o) { return SetPeriodicJobObj(jobId, o); },
        SCA_ERR("SCA_PelimorInterface::SetPeriodicJob: cannot serialize periodic job - %lu", SCA_UL(jobId)),
        SCA_ERR("SCA_PelimorInterface::SetPeriodicJob: cannot set periodic job - %lu", SCA_UL(jobId)));
}

int SCA_PelimorInterface::SetNetShareList(SCA_NetShareList* shares)
{
    return SendProduct([&](SCA_ConfigObj* o) { return shares && shares->Serialize(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return SetNetShareList(o); },
                       SCA_ERR("SCA_PelimorInterface::SetNetShareList: cannot serialize network shares list object"),
                       SCA_ERR("SCA_PelimorInterface::SetNetShareList: cannot set network shares list object"));
}

int SCA_PelimorInterface::AddBatchCommand(const char* name, SCA_BatchCommand* command)
{
    // The name in a report as every message shows one.
    const std::string shownName = SCA_ShownName(name);
    const char* shown = shownName.c_str();
    return SendProduct([&](SCA_ConfigObj* o) { return command && command->Serialize(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return AddBatchCommandObj(name, o); },
                       SCA_ERR("SCA_PelimorInterface::AddBatchCommand: cannot serialize batch command - %s", shown),
                       SCA_ERR("SCA_PelimorInterface::AddBatchCommand: cannot add batch command - %s", shown));
}

int SCA_PelimorInterface::SetBatchCommand(const char* name, SCA_BatchCommand* command)
{
    // The name in a report as every message shows one.
    const std::string shownName = SCA_ShownName(name);
    const char* shown = shownName.c_str();
    return SendProduct([&](SCA_ConfigObj* o) { return command && command->Serialize(o, SPP_SECRET_CLEAR); },
                       [&](SCA_ConfigObj* o) { return SetBatchCommandObj(name, o); },
                       SCA_ERR("SCA_PelimorInterface::SetBatchCommand: cannot serialize batch command - %s", shown),
                       SCA_ERR("SCA_PelimorInterface::SetBatchCommand: cannot set batch command - %s", shown));
}

int SCA_PelimorInterface::AddSpaceMonitor(SCA_SpaceMon* monitor)
{
    return SendProduct([&](SCA_ConfigObj* o) { return monitor && monitor->Serialize(o, 0); },
                       [&](SCA_ConfigObj* o) { return AddSpaceMonitorObj(o); },
                       SCA_ERR("SCA_PelimorInterface::AddSpaceMonitor: cannot serialize space monitor"),
                       SCA_ERR("SCA_PelimorInterface::AddSpaceMonitor: cannot add space monitor"));
}

int SCA_PelimorInterface::SetSpaceMonitor(SCA_ULONG monitorId, SCA_SpaceMon* monitor)
{
    return SendProduct(
        [&](SCA_ConfigObj* o) { return monitor && monitor->Serialize(o, 0); },
        [&](SCA_ConfigObj* o) { return SetSpaceMonitorObj(monitorId, o); },
        SCA_ERR("SCA_PelimorInterface::SetSpaceMonitor: cannot serialize space monitor - %lu", SCA_UL(monitorId)),
        SCA_ERR("SCA_PelimorInterface::SetSpaceMonitor: cannot set space monitor - %lu", SCA_UL(monitorId)));
}

// ------------------------------------------------------ directories, reports

int SCA_PelimorInterface::GetDirectory(const char* path, const char* filter, SCA_ULONG flags, SCA_ULONG level,
                                       SCA_ULONG updateAttributes, SCA_ULONG* status, SCA_Directory* directory)
{
    // Without somewhere to put the status or the result, nothing is requested. In this one case of
    // failure *status says nothing, even if only the directory pointer was null.
    if (!status || !directory)
        return 0;
    // The status is collected locally and copied out on failure alone, so on a return of 1 the
    // caller's *status is as it was before the call.
    SCA_ULONG code = 0;
    SCA_ConfigObj* obj = nullptr;
    int ok = GetDirectory(path, filter, flags, level, updateAttributes, &code, &obj);
    std::unique_ptr<SCA_ConfigObj> received(obj);
    // Success needs both a completed call and the code 1. An answered call with code 5 sets
    // *status to 5 and returns 0; a failed call that gave no code sets it to 0.
    if (!ok || code != 1) {
        *status = code;
        return 0;
    }
    // An object that arrived with code 1 but cannot be read gets a code of its own, so the caller
    // can tell bad data from the code the request returned.
    if (!directory->Deserialize(obj)) {
        *status = SCA_ERROR_OBJECT_DATA;
        return 0;
    }
    return 1;
}

// Describes why the last call got no answer, and is empty when there is nothing of that kind to
// say. Callers use the empty text as the sign that the server did answer, so a new case must not
// return text for a plain refusal.
std::string SCA_PelimorInterface::NoAnswerText() const
{
    // A reason is tested first: where one is present the failure has its own explanation, and the
    // status code must not turn it into a lost connection.
    if (!GetLastReason().empty())
        return std::string();
    // The timeout is divided as a whole number, so 30000 gives "30 s" and 1500 would give "1 s".
    if (GetStatusCode() == SCA_NET_ERR_TIMEOUT)
        return "the server did not answer in " + std::to_string(GetReplyTimeout() / 1000) + " s";
    if (GetStatusCode() == SCA_NET_ERR_STOPPED)
        return "the wait for the server's answer was cancelled";
    // Every other nonzero code ends here, so the two specific codes have to be tested before it.
    if (GetStatusCode() != 0)
        return "the connection to the server was lost";
    return std::string();
}

// Must follow the failed request directly, under the same hold of the call lock, because it starts
// from the status and reason that request left. Returns 1 when the server answered and still lists
// the report, with its reason in *why, and 0 when trying again is pointless, with a text for that.
int SCA_PelimorInterface::WhyNoReportFile(SCA_ULONG reportId, std::string* why)
{
    std::lock_guard<std::recursive_mutex> lk(GetCallLock());
    std::string text = NoAnswerText();
    if (!text.empty()) {
        *why = text;
        return 0;
    }
    // Copied before the next request, which may replace the stored reason with its own.
    const std::string reason = GetLastReason();
    SCA_ConfigObj* info = nullptr;
    int listed = GetReportInfoObj(reportId, &info);
    // Only whether the report is listed matters, so the object is dropped unread. Deleting a null
    // pointer does nothing, so no test is needed.
    delete info;
    if (!listed) {
        // Asked again because this second request can fail in its own way: with no answer that is
        // the text given, and only an answered refusal is read as the report being gone.
        text = NoAnswerText();
        *why = text.empty() ? "the server no longer holds this report" : text;
        return 0;
    }
    *why = reason;
    return 1;
}

// Has the server name a file for the report, downloads it to a temporary file, loads that and
// removes it. If the server cannot give a file but still lists the report, it is fetched as an
// object through GetReport instead.
int SCA_PelimorInterface::GetLocalReport(SCA_ULONG reportId, SCA_DupReport* report, std::string* why)
{
    if (!report)
        return 0;
    // Taken before the first request and kept through the fallback, so the reason WhyNoReportFile
    // reads belongs to GetReportFileName. WhyNoReportFile locks again on the same thread, which
    // works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lk(GetCallLock());
    char serverName[SCA_PATH_SIZE];
    if (!GetReportFileName(reportId, serverName)) {
        // The server holds the report in memory and cannot put it in a file
        // now (a full disk): it is read as the server serves it instead.
        // Only when the server answered and still lists it: a server that
        // did not answer is not waited for twice.
        std::string text;
        if (WhyNoReportFile(reportId, &text)) {
            if (GetReport(0, reportId, report))
                return 1;
            // When the fallback fails too, the text changes only if this time the server did not
            // answer. Otherwise the first reason stays, as it tells why there was no file to begin
            // with.
            if (!NoAnswerText().empty())
                text = NoAnswerText();
        }
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetLocalReport: cannot get report %lu: %s", SCA_UL(reportId),
                   text.c_str());
        // The text is optional and is handed out on this path only. The failures further down go
        // to the log and leave *why as it was.
        if (why)
            *why = text;
        return 0;
    }
    char tempDir[SCA_PATH_SIZE];
    if (!SCA_GetTempDir(tempDir, sizeof(tempDir), 1)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetLocalReport: cannot access temp directory");
        return 0;
    }
    char localName[SCA_PATH_SIZE];
    // The process id keeps processes that share the directory apart: process 4321 fetching report
    // 17 uses "4321_17.bkx". The return value is kept because a name that did not fit would be
    // cut, and the test below refuses it instead of opening the cut name.
    int n = std::snprintf(localName, sizeof(localName), "%s/%lu_%lu.bkx", tempDir, SCA_UL(SCA_GetProcId()),
                          SCA_UL(reportId));
    // The name is claimed new, so that the download never lands on a file or
    // link that was there before.
    int fd = n > 0 && static_cast<std::size_t>(n) < sizeof(localName)
                 ? open(localName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                 : -1;
    // Covers a name that did not fit as well as a failed open, including one where the file
    // already exists. Nothing was created by this call in these cases, so nothing is removed.
    if (fd < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetLocalReport: cannot download report file - %s",
                   serverName);
        return 0;
    }
    // The descriptor was needed only to create the file. The download gets the path instead, so
    // the file must stay in place until then.
    close(fd);
    SCA_ULONG error = 0;
    int ok = GetNetTransport()->DownloadFile(serverName, localName, 1, &error, nullptr);
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetLocalReport: cannot download report file - %s",
                   serverName);
    } else {
        // Picks the Load overload that takes a file name, whereas GetReport uses the one that
        // takes an object.
        ok = report->Load(localName, nullptr, 1, &error);
        if (!ok)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetLocalReport: cannot load report file - %s",
                       localName);
    }
    // Reached after a failed download and a failed load as well as after success, so the file
    // claimed above does not stay behind. It has to come after Load, which still opens the file by
    // its name.
    unlink(localName);
    return ok ? 1 : 0;
}

int SCA_PelimorInterface::GetCommandReport(SCA_ULONG commandId, SCA_DupReport* report)
{
    // Held over both the status request and the fetch of the report it names; GetLocalReport takes
    // it again on the same thread.
    std::lock_guard<std::recursive_mutex> lk(GetCallLock());
    // lastReport starts as SCA_NONE, so if the status call succeeds without setting it, the case
    // counts as having no report and no request is made for report 0.
    SCA_ULONG status = 0, lastTask = 0, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
    if (!GetCommandStatusEx(commandId, &status, &lastTask, &lastReport, &dupFiles, &errors)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetCommandReport: cannot get status for command - %lu",
                   SCA_UL(commandId));
        return 0;
    }
    if (lastReport == SCA_NONE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetCommandReport: there are no reports for command - %lu",
                   SCA_UL(commandId));
        return 0;
    }
    // SCA_NONE has been ruled out by now, so this is an id the server named as the command's last
    // report.
    return GetLocalReport(lastReport, report);
}

// The return value says whether the question could be answered, and *active holds the answer. It
// can already be 1 when a later command's status fails and 0 is returned, so it is to be read only
// after a 1.
int SCA_PelimorInterface::HasActiveCommand(int* active)
{
    *active = 0;
    SCA_List<SCA_ULONG> commands;
    if (!GetCommandInfoList(&commands))
        return 0;
    for (SCA_ListItem<SCA_ULONG>& item : commands) {
        SCA_ULONG status = 0, taskId = SCA_NONE;
        // One status that cannot be read fails the whole call; skipping it could report no active
        // command while that very one is running.
        if (!GetCommandStatus(item.element, &status, &taskId))
            return 0;
        // Paused and pending commands count as active too. The loop goes on after a hit, so with
        // three commands of which the second is running, the third is still asked and can still
        // fail the call.
        if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED || status == SCA_STATUS_PENDING)
            *active = 1;
    }
    return 1;
}

int SCA_PelimorInterface::GetCommandInfoList(SCA_List<SCA_ULONG>* list)
{
    if (!list)
        return 0;
    // Emptied before the request, so a list from an earlier call is never mistaken for the answer
    // when this one fails.
    list->Clear();
    SCA_ConfigObj* obj = nullptr;
    if (!GetCommandInfoList(&obj)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetCommandInfoList: Cannot get command info list");
        return 0;
    }
    std::unique_ptr<SCA_ConfigObj> received(obj);
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        // Plain fields among the children are passed over. This test is also what makes the cast
        // below valid.
        if (!f->IsConfigObj())
            continue;
        auto* child = static_cast<SCA_ConfigObj*>(f);
        // A child without its id or name is no command: it is skipped rather
        // than listed under the values of the child before it.
        SCA_ULONG id = 0;
        const char* name = child->GetFieldText("Name");
        // GetField writes id only for this child, and both values must be there before the item is
        // added.
        if (!child->GetField("Id", &id) || !name)
            continue;
        // A name is taken whole or the call fails; it is never cut.
        if (std::strlen(name) >= SCA_NAME_SIZE || !list->AddItemToTail(id, name)) {
            // Items added so far are dropped, so a failure never leaves a partial list. The
            // longest name accepted has SCA_NAME_SIZE - 1 characters, which leaves room for the
            // terminating zero in a buffer of that size.
            list->Clear();
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetCommandInfoList: Cannot get command info list");
            return 0;
        }
    }
    // An answer with no commands also ends here: the list is empty and the result is 1, which
    // HasActiveCommand relies on to tell "none" from "unknown".
    return 1;
}
