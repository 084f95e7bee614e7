#include "SCA_PelimorCtrl.h"

#include "SCA_Console.h"
#include "SCA_DataRoot.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_DupWebSrv.h"
#include "SCA_Escape.h"
#include "SCA_NetIdentity.h"
#include "SCA_NetLimits.h"
#include "SCA_NetShareList.h"
#include "SCA_Owner.h"
#include "SCA_Path.h"
#include "SCA_PelimorFact.h"
#include "SCA_PelimorServer.h"
#include "SCA_Report.h"
#include "SCA_TempDir.h"
#include "SPP_Product.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <syslog.h>

namespace {

constexpr int kEsc = 27;
constexpr SCA_ULONG kLoopWaitMs = 100;
constexpr SCA_ULONG kRestartPauseMs = 1000;
// After this long a stop that waits for a report being saved says so.
constexpr SCA_ULONG kFinisherReportMs = 5000;

} // namespace

SCA_PelimorCtrl::SCA_PelimorCtrl()
{
    m_status = 1;
}

SCA_PelimorCtrl::~SCA_PelimorCtrl()
{
    // Run has stopped the parts; this covers a controller that never ran.
    StopSpaceMonitors();
    Unlock("SCA_PelimorCtrl");
    StopServer();
    m_updateManager.StopAll();
    m_taskManager.ClearAll();
}

int SCA_PelimorCtrl::ParseCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    SCA_Field* current = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (arg[0] == '-') {
            const char* name = arg + 1;
            SCA_Field* field = nullptr;
            // A value option given twice would join its values into a third
            // (two -conf_name words, a configuration no one named): refused.
            // The -console flag says the same however often it is given.
            if (m_params.GetFieldByName(name, &field) && std::strcmp(name, "console") != 0) {
                m_parseError = "SCA_PelimorCtrl::ParseCommandLine: -" + SCA_ShownText(name) + " is given twice";
                SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
                return 0;
            }
            if (!m_params.GetFieldByName(name, &field)) {
                m_params.AddField(name, "", 1);
                if (!m_params.GetFieldByName(name, &field)) {
                    m_parseError = "Internal error 1123.";
                    std::printf("Internal error 1123.\n");
                    return 0;
                }
            }
            current = field;
            continue;
        }
        if (!current) {
            m_parseError = std::string("SCA_PelimorCtrl::ParseCommandLine: \"") + arg + "\" comes before any option";
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
            return 0;
        }
        const char* old = m_params.GetFieldText(current->GetName());
        std::string value = old && old[0] ? std::string(old) + " " + arg : std::string(arg);
        // A cut value would name another file or host: refused whole.
        if (value.size() > SCA_PELIMOR_PARAM_MAX) {
            m_parseError = std::string("SCA_PelimorCtrl::ParseCommandLine: the value of -") + current->GetName() +
                           " is longer than " + std::to_string(SCA_PELIMOR_PARAM_MAX) + " bytes";
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
            return 0;
        }
        if (!m_params.SetField(current->GetName(), value.c_str())) {
            m_parseError = "Internal error 1123.";
            std::printf("Internal error 1123.\n");
            return 0;
        }
    }
    return 1;
}

int SCA_PelimorCtrl::Configure(int argc, char** argv, int* exitCode)
{
    auto fail = [exitCode](int code) {
        if (exitCode)
            *exitCode = code;
        return 0;
    };
    if (!SCA_GetHostName(m_hostName, sizeof(m_hostName)))
        m_hostName[0] = 0;
    if (!ParseCommandLine(argc, argv)) {
        if (!m_console && !m_params.IsFieldExists("console"))
            LogSystemEvent(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
        return fail(SCA_PELIMOR_EXIT_PARAMS);
    }
    if (m_params.IsFieldExists("console"))
        m_console = 1;
    // Option values are checked before anything starts: a bad one is a bad
    // command line, on which a service manager does not restart the server.
    if (!CheckOptionValues()) {
        if (!m_console)
            LogSystemEvent(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
        return fail(SCA_PELIMOR_EXIT_PARAMS);
    }

    // Passwords sealed with a key that is not here would be read empty and
    // written empty by the first save: the server does not start on them.
    std::string keyProblem;
    if (!SCA_DupSealedSecrets::CheckDataRoot(&keyProblem)) {
        ReportStartFailure(keyProblem.c_str());
        return fail(SCA_PELIMOR_EXIT_SECRET_KEY);
    }
    const char* confName = m_params.IsFieldExists("conf_name") ? m_params.GetFieldText("conf_name") : "pelmr";
    SCA_ULONG error = 0;
    if (!m_config.Init(confName, &error) || !m_config.LoadConfig(&error)) {
        ReportStartFailure("Unable to load product configuration.");
        return fail(SCA_PELIMOR_EXIT_PRODUCT_CONFIG);
    }
    if (!SPP_IsServer(m_config.GetProductType())) {
        ReportStartFailure("Product configuration file is invalid.");
        return fail(SCA_PELIMOR_EXIT_PRODUCT_INVALID);
    }
    if (!m_userConfig.Init(&m_config, nullptr)) {
        ReportStartFailure("Unable to load user configuration file.");
        return fail(SCA_PELIMOR_EXIT_USER_CONFIG);
    }
    SCA_ULONG loadError = SCA_CFG_ERR_NONE;
    if (m_userConfig.LoadConfig(&m_config, &loadError)) {
        EnsureLogsDirectory();
        RemoveLeftoverTempFiles();
        LoadBatchCommands();
        return 1;
    }
    // A missing file is a first start: the defaults are saved without a
    // word. A damaged one is kept aside before the defaults take its place.
    if (loadError != SCA_CFG_ERR_NOT_FOUND)
        SCA_REPORT(SCA_LEVEL_WARNING, "User configuration file is corrupted.\nReseting the current user profile to the "
                                      "default configuration.");
    if (!m_userConfig.Init(&m_config, nullptr) || !m_userConfig.LoadOrCreateConfig(&m_config, &loadError)) {
        ReportStartFailure("Unable to reset user configuration file.");
        return fail(SCA_PELIMOR_EXIT_USER_RESET);
    }
    EnsureLogsDirectory();
    RemoveLeftoverTempFiles();
    LoadBatchCommands();
    return 1;
}

void SCA_PelimorCtrl::RemoveLeftoverTempFiles()
{
    // A save of the configuration, the index or a report that a kill cut
    // short leaves its temporary file beside the target; nothing else would
    // ever take it away.
    SCA_RemoveLeftoverTempFiles(SCA_GetDataRootPath().c_str());
    SCA_RemoveLeftoverTempFiles(m_userConfig.GetReportsDirectory());
    // And beside the copies of rewritten reports the store keeps there.
    SCA_RemoveLeftoverTempFiles((std::string(m_userConfig.GetReportsDirectory()) + "/rewritten").c_str());
}

int SCA_PelimorCtrl::LoadBatchCommands()
{
    // The batch commands of the last run come back; a damaged file has been
    // kept aside by the load and the server starts with none.
    if (m_batchCommands.Load())
        return 1;
    SCA_REPORT(SCA_LEVEL_WARNING, "Batch commands could not be loaded - %s", m_batchCommands.GetFilePath());
    return 0;
}

int SCA_PelimorCtrl::EnsureLogsDirectory()
{
    std::string logs = SCA_GetDataRootPath();
    if (logs.empty())
        return 0;
    logs += "/logs";
    if (mkdir(logs.c_str(), 0700) != 0 && errno != EEXIST) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCtrl::Configure: cannot create %s: %s", logs.c_str(),
                   std::strerror(errno));
        return 0;
    }
    return 1;
}

int SCA_PelimorCtrl::StartProcess()
{
    if (m_processState.load() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCtrl::StartProcess: already running");
        return 0;
    }
    m_processState = SCA_STATUS_RUNNING;
    m_stopRequest = 0;
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCtrl::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        m_processState = SCA_STATUS_FAILED;
        return 0;
    }
    return 1;
}

int SCA_PelimorCtrl::StopProcess()
{
    if (m_processState.load() == SCA_STATUS_RUNNING || IsRunning())
        Unlock("SCA_PelimorCtrl");
    return 1;
}

SCA_ULONG SCA_PelimorCtrl::ThreadFunc()
{
    int ok = Run();
    m_processState = ok ? SCA_STATUS_COMPLETED : SCA_STATUS_FAILED;
    return ok ? 1 : 0;
}

void SCA_PelimorCtrl::RequestStop()
{
    m_stopRequest.store(1);
}

int SCA_PelimorCtrl::Run()
{
    SCA_ULONG error = 0;
    m_updateManager.CheckUpdates(&error);
    if (!DoStartServer()) {
        StopServer();
        m_updateManager.StopAll();
        return 0;
    }
    for (;;) {
        if (m_factory && m_factory->GetStopEvent()->Wait(kLoopWaitMs) != SCA_WAIT_TIMEOUT)
            break;
        if (SCA_Event* stop = GetStopEvent(); stop && stop->Wait(0) == SCA_WAIT_OK)
            break;
        if (m_stopRequest.load())
            break;
        if (m_console && SCA_KbHit() && SCA_GetChar() == kEsc)
            break;
        if (m_restartRequest.exchange(0)) {
            SCA_REPORT(SCA_LEVEL_WARNING, "------------ SERVER RESTART COMMAND ------------");
            SCA_Sleep(kRestartPauseMs);
            StopServer();
            if (!DoStartServer()) {
                StopServer();
                m_updateManager.StopAll();
                return 0;
            }
        }
        if (m_webStartRequest.exchange(0)) {
            m_webStartResult = StartWebServer();
            ++m_webStartsDone;
        }
        if (m_webStopRequest.exchange(0))
            StopWebServer();
    }
    StopServer();
    m_updateManager.StopAll();
    m_saver.Save();
    return 1;
}

namespace {

// A decimal number from first to last digit and no more than most; a sign,
// a blank or anything after the digits is refused.
bool ReadNumber(const char* text, unsigned long most, unsigned long* value)
{
    if (!text || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoul(text, &end, 10);
    return !*end && !errno && *value <= most;
}

// The options of the command line, "-console" included; any other one is a
// bad command line. "-mount_table FILE" shows a mount table of a file in
// place of the machine's own (tests).
const char* const kTakenParams[] = {"console",         "conf_name",    "control_port",
                                    "web_access_port", "idle_timeout", "mount_table"};

} // namespace

int SCA_PelimorCtrl::CheckOptionValues()
{
    SCA_USHORT port = 0;
    if (!ReadPortParam("control_port", &port) || !ReadPortParam("web_access_port", &port) ||
        !ReadIdleTimeoutParam(false))
        return 0;
    for (SCA_Field* f = m_params.GetHead(); f; f = f->GetNext()) {
        const char* name = f->GetName();
        if (std::any_of(std::begin(kTakenParams), std::end(kTakenParams),
                        [name](const char* taken) { return std::strcmp(name, taken) == 0; }))
            continue;
        // A misspelt option would otherwise start a server on its defaults.
        m_parseError = "SCA_PelimorCtrl::Configure: unknown option -" + SCA_ShownText(name) +
                       " (the options are -console, -conf_name, -control_port, -web_access_port, -idle_timeout and "
                       "-mount_table)";
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
        return 0;
    }
    // -console is a flag: a word after it is a value nothing reads (a port
    // or a file meant for an option left out), on which the server would
    // start on its defaults.
    const char* consoleValue = m_params.IsFieldExists("console") ? m_params.GetFieldText("console") : nullptr;
    if (consoleValue && *consoleValue) {
        m_parseError =
            "SCA_PelimorCtrl::Configure: -console takes no value, not \"" + SCA_ShownText(consoleValue) + "\"";
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
        return 0;
    }
    return 1;
}

int SCA_PelimorCtrl::ReadPortParam(const char* name, SCA_USHORT* port)
{
    if (!m_params.IsFieldExists(name))
        return 1;
    const char* text = m_params.GetFieldText(name);
    unsigned long value = 0;
    if (!ReadNumber(text, 0xFFFF, &value)) {
        m_parseError = std::string("SCA_PelimorCtrl::Configure: invalid port -") + name + " " +
                       SCA_ShownText(text ? text : "") + " (a number from 0 to 65535)";
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
        return 0;
    }
    *port = static_cast<SCA_USHORT>(value);
    return 1;
}

int SCA_PelimorCtrl::ReadIdleTimeoutParam(bool apply)
{
    constexpr unsigned long kMostSeconds = 86400;
    if (!m_params.IsFieldExists("idle_timeout"))
        return 1;
    const char* text = m_params.GetFieldText("idle_timeout");
    unsigned long seconds = 0;
    if (!ReadNumber(text, kMostSeconds, &seconds) || seconds == 0) {
        m_parseError = "SCA_PelimorCtrl::Configure: invalid idle time-out -idle_timeout " +
                       SCA_ShownText(text ? text : "") + " (seconds from 1 to 86400)";
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", m_parseError.c_str());
        return 0;
    }
    if (!apply)
        return 1;
    SCA_NetLimits limits = SCA_GetNetLimits();
    limits.idleTimeoutMs = static_cast<SCA_ULONG>(seconds * 1000);
    SCA_SetNetLimits(limits);
    return 1;
}

int SCA_PelimorCtrl::DoStartServer()
{
    SCA_USHORT port = m_userConfig.GetServerControlPort();
    if (!ReadPortParam("control_port", &port))
        return 0;
    // The control server copies the limits when it is made.
    if (!ReadIdleTimeoutParam(true))
        return 0;

    // A system monitor that cannot start leaves the server running without
    // its figures.
    if (StartSystemMonitor())
        SetSystemFiguresSource([this](SCA_SystemFigures* out) { return ReadSystemFigures(out); });

    if (!m_reportManager.Init()) {
        ReportStartFailure("Cannot initialize report manager.");
        return 0;
    }
    if (!m_taskManager.StartProcess()) {
        ReportStartFailure("Cannot start task manager.");
        return 0;
    }
    m_factory.reset(new (std::nothrow) SCA_PelimorFact(&m_config, &m_userConfig, &m_params, &m_debugLog, GetParts()));
    if (!m_factory || !m_factory->GetStatus()) {
        ReportStartFailure("Cannot create server factory");
        return 0;
    }
    SCA_ULONG error = 0;
    m_netServer.reset(new (std::nothrow) SCA_PelimorServer(m_factory.get(), port, &error));
    if (!m_netServer || !m_netServer->GetStatus()) {
        char text[64];
        std::snprintf(text, sizeof(text), "Cannot start server on port - %u", unsigned(port));
        ReportStartFailure(text);
        return 0;
    }
    m_factory->SetServer(m_netServer.get());
    // Port 0 asks for a free port: the line names the one taken.
    m_controlPort = m_netServer->GetPort();
    SCA_REPORT(SCA_LEVEL_INFO, "%s v%s Started on - %s:%u", SCA_ShownName(m_config.GetProductName()).c_str(),
               SPP_PRODUCT_VERSION, SCA_ShownName(m_hostName).c_str(), unsigned(m_controlPort.load()));
    if (m_config.IsDefaultAccountUnchanged() || m_userConfig.IsServerAccountUnchanged())
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_PelimorCtrl::DoStartServer: the server account is still the built-in default (%s), "
                   "accepted only from this machine; change its password",
                   SPP_BUILTIN_USER_NAME);
    StartNetShares();
    StartSpaceMonitors();
    if (m_userConfig.GetEnableWebServer())
        StartWebServer();
    SCA_REPORT(SCA_LEVEL_INFO, "%s Initialization Completed", SCA_ShownName(m_config.GetProductName()).c_str());
    return 1;
}

int SCA_PelimorCtrl::StopServer()
{
    // The web pages use every other part: the web goes first.
    StopWebServer();
    StopSpaceMonitors();
    m_netServer.reset();
    m_controlPort = 0;
    m_factory.reset();
    m_taskManager.StopAll();
    m_taskManager.SetProcessStatus(SCA_STATUS_IDLE);
    // A finisher that waits on a database or a mail server for the save its
    // command asks for goes no further: the stop waits for one statement at
    // most, and the report is in the store already.
    m_taskManager.AbandonReportOutputs();
    WaitForTaskFinishers();
    m_reportViews.ClearAll();
    m_reportManager.ClearAll();
    StopNetShares();
    SetSystemFiguresSource(nullptr);
    StopSystemMonitor();
    return 1;
}

int SCA_PelimorCtrl::ReadSystemFigures(SCA_SystemFigures* out)
{
    if (m_systemMonitor.GetProcessStatus() != SCA_STATUS_RUNNING)
        return 0;
    std::lock_guard<std::mutex> lk(m_systemMonitor.GetLock());
    const SCA_SystemMonitorReport* r = m_systemMonitor.GetReport();
    out->status = m_systemMonitor.GetStatusCode();
    const double values[12] = {r->GetCpuUsage(),     r->GetMemoryUsage(),      r->GetFreeMemory(),
                               r->GetDiskActivity(), r->GetDiskReadActivity(), r->GetDiskWriteActivity(),
                               r->GetDiskRate(),     r->GetDiskReadRate(),     r->GetDiskWriteRate(),
                               r->GetDiskIops(),     r->GetDiskReadIops(),     r->GetDiskWriteIops()};
    std::copy(std::begin(values), std::end(values), out->values);
    return 1;
}

void SCA_PelimorCtrl::WaitForTaskFinishers()
{
    // A finisher saves its report into the report store and its index: the
    // store is cleared only once no finisher writes to it, or the index file
    // would be saved with that one report.
    auto busy = [this] {
        int n = 0;
        m_taskManager.VisitTasks([&n](const SCA_DupTask* task) {
            if (task->IsFinishing() && !task->IsFinishDone())
                ++n;
        });
        return n;
    };
    for (SCA_ULONG waited = 0; busy(); waited += 10) {
        if (waited == kFinisherReportMs)
            SCA_REPORT(SCA_LEVEL_WARNING, "SCA_PelimorCtrl::StopServer: waiting for a search to save its report");
        SCA_Sleep(10);
    }
}

int SCA_PelimorCtrl::StartWebServer()
{
    SCA_USHORT port = m_userConfig.GetWebAccessPort();
    int portOk = ReadPortParam("web_access_port", &port);
    StopWebServer();
    // Any failure leaves the server running without its web interface.
    auto fail = [port](SCA_DupWebSrv* web) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot start web server on port - %u", unsigned(port));
        delete web;
        return 0;
    };
    if (!portOk)
        return fail(nullptr);
    auto* web = new (std::nothrow) SCA_DupWebSrv(&m_config, &m_userConfig, &m_params, GetParts(), &m_webSessions);
    if (!web || !web->GetStatus() || !web->InitWebCommands())
        return fail(web);
    if (m_userConfig.GetWebUseHttps()) {
        std::string cert, key;
        SCA_ULONG error = 0;
        if (!SCA_NetLoadIdentityPem(SCA_GetDataRootPath(), &cert, &key, &error))
            return fail(web);
        web->SetTlsIdentity(std::move(cert), std::move(key));
    }
    SCA_DupWebSrv::EnsurePrivateFilesDir();
    SCA_ULONG error = 0;
    if (!web->StartProcess(port, &error))
        return fail(web);
    m_webServer = web;
    m_webPort = web->GetPort();
    SCA_REPORT(SCA_LEVEL_INFO, "Web server started on port - %u (%s)", unsigned(m_webPort.load()),
               web->IsTls() ? "HTTPS" : "HTTP");
    return 1;
}

int SCA_PelimorCtrl::StopWebServer()
{
    if (!m_webServer)
        return 1;
    delete m_webServer;
    m_webServer = nullptr;
    m_webPort = 0;
    SCA_REPORT(SCA_LEVEL_INFO, "Web server stopped");
    return 1;
}

int SCA_PelimorCtrl::RequestWebStartAndWait(SCA_ULONG timeoutMs)
{
    unsigned before = m_webStartsDone.load();
    m_webStartRequest.store(1);
    for (SCA_ULONG waited = 0; waited < timeoutMs; waited += 10) {
        if (m_webStartsDone.load() != before)
            return m_webStartResult.load();
        SCA_Sleep(10);
    }
    return 0;
}

bool SCA_PelimorCtrl::IsAccountName(const std::string& name)
{
    SCA_MutexLock lock(&m_configLock);
    return name == m_userConfig.GetServerUserName() || m_userConfig.GetUserList()->IsUserExists(name.c_str());
}

SCA_ServerParts SCA_PelimorCtrl::GetParts()
{
    SCA_ServerParts parts;
    parts.configLock = &m_configLock;
    parts.service = &m_service;
    parts.saver = &m_saver;
    parts.taskManager = &m_taskManager;
    parts.reportManager = &m_reportManager;
    parts.reportViews = &m_reportViews;
    parts.batchCommands = &m_batchCommands;
    parts.debugLog = &m_debugLog;
    parts.requests = this;
    parts.loginThrottle = &m_loginThrottle;
    parts.loginReports = &m_loginReports;
    return parts;
}

void SCA_PelimorCtrl::SetSystemFiguresSource(std::function<int(SCA_SystemFigures*)> source)
{
    std::lock_guard<std::mutex> lk(m_systemLock);
    m_systemFigures = std::move(source);
}

int SCA_PelimorCtrl::GetSystemFigures(SCA_SystemFigures* out)
{
    std::lock_guard<std::mutex> lk(m_systemLock);
    return m_systemFigures && out && m_systemFigures(out);
}

void SCA_PelimorCtrl::ReportStartFailure(const char* text)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", text);
    if (!m_console)
        LogSystemEvent(SCA_LEVEL_ERROR, "%s", text);
}

int SCA_PelimorCtrl::LogSystemEvent(SCA_ULONG level, const char* format, ...)
{
    char text[272];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SCA_ULONG productType = m_config.GetProductType();
    SCA_SystemLog(level, "%s: event " SCA_FMT_UL ": %s", SPP_GetProductName(productType), productType * 200 + 2, text);
    return 1;
}

// --- Monitoring parts

int SCA_PelimorCtrl::StartSystemMonitor()
{
    char disk[SCA_PATH_SIZE] = "/";
    SCA_GetSystemDisk(disk, sizeof(disk));
    SCA_ULONG err = 0;
    if (!m_systemMonitor.StartProcess(0, disk, &err)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_PelimorCtrl::DoStartServer: cannot start the system monitor (ERR:" SCA_FMT_UL ")", err);
        return 0;
    }
    return 1;
}

int SCA_PelimorCtrl::StartNetShares()
{
    SCA_NetShareList* shares = m_userConfig.GetNetShares();
    shares->SetSharesStatus(SCA_STATUS_IDLE);
    if (shares->GetAutoConnectShareCount() > 0)
        m_netShareCtrl.ConnectNetworkShares(shares, 0);
    return 1;
}

int SCA_PelimorCtrl::StartSpaceMonitors()
{
    return m_spaceMonCtrl.StartProcess(1, 1, 1);
}

int SCA_PelimorCtrl::StopSpaceMonitors()
{
    return m_spaceMonCtrl.StopAll();
}

int SCA_PelimorCtrl::StopNetShares()
{
    return m_netShareCtrl.StopAll();
}

int SCA_PelimorCtrl::StopSystemMonitor()
{
    return m_systemMonitor.StopAll();
}
