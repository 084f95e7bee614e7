// Start-up of the main window: the command line, the configuration, the
// single instance, the first show, the 500 ms timer and the deferred connect.
#include "SCA_ClnCommandLine.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_PelimorCln.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SingleInstance.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int SCA_PelimorCln::ParseParams(int argc, char** argv)
{
    int parsed = ParseCommandLine(GetParams(), argc, argv, "SCA_PelimorClnInit");
    // The main window never keeps a password it was given.
    SCA_ClnForgetPassword(GetParams());
    return parsed < 0 ? 0 : 1;
}

int SCA_PelimorCln::Run(QApplication* app, int argc, char** argv)
{
    if (!ParseParams(argc, argv))
        return 0;
    if (!InitConfiguration() || !StartWindow(app))
        return 0;
    QApplication::exec();
    return 1;
}

int SCA_PelimorCln::InitConfiguration()
{
    std::strcpy(m_configName, "pelmr");
    if (const char* name = SCA_ClnParam(GetParams(), "conf_name")) {
        // A name that does not fit is refused, never cut.
        if (std::strlen(name) > SCA_CLN_MAX_CONF_NAME || !*name) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorClnInit: The configuration name is empty or longer than %u bytes.",
                       static_cast<unsigned>(SCA_CLN_MAX_CONF_NAME));
            return 0;
        }
        std::strcpy(m_configName, name);
    }
    // Passwords sealed with a key that is not here would be read empty and
    // written empty by the first save: the client does not start on them.
    std::string keyProblem;
    if (!SCA_DupSealedSecrets::CheckDataRoot(&keyProblem)) {
        SCA_Prompt::Critical(this, "Error", keyProblem.c_str());
        return 0;
    }
    SCA_ULONG error = 0;
    if (!m_clientConfig.Init(m_configName, &error) || !m_clientConfig.LoadConfig(&error)) {
        SCA_Prompt::Critical(this, "Error", "Unable to load product configuration.");
        return 0;
    }
    if (HandOverToRunningInstance())
        return 0;
    setWindowTitle("Pelimor Client");
    if (!m_clientUser.Init(&m_clientConfig, "_client")) {
        SCA_Prompt::Critical(this, "Error", "Unable to load user configuration file.");
        return 0;
    }
    struct stat st {};
    bool exists = stat(m_clientUser.GetConfigFileName(), &st) == 0;
    if (m_clientUser.LoadConfig(&m_clientConfig, &error)) {
        m_clientChanges.Remember(&m_clientUser);
        SetDebugReports(m_clientUser.GetDebugLevel() != 0);
        m_loaded = 1;
        return 1;
    }
    // A first start has no profile yet: the defaults are written without a
    // warning; only a profile that was there and could not be read is
    // reported as corrupted.
    if (exists)
        SCA_Prompt::Warning(this, "Warning",
                            "User configuration file is corrupted.\nReseting the current user profile to the "
                            "default configuration.");
    if (m_clientUser.Init(&m_clientConfig, "_client") && m_clientUser.InitDefConfig(&m_clientConfig) &&
        m_clientUser.SaveConfig(&error)) {
        m_clientChanges.Remember(&m_clientUser);
        m_loaded = 1;
        return 1;
    }
    SCA_Prompt::Critical(this, "Error", "Unable to reset user configuration file.");
    return 0;
}

int SCA_PelimorCln::HandOverToRunningInstance()
{
    if (!m_singleInstance) {
        m_singleInstance = new SCA_SingleInstance(this, m_configName);
        connect(m_singleInstance, &SCA_SingleInstance::RestoreRequested, this, [this] { RestoreWindow(); });
    }
    return m_singleInstance->HandOver();
}

int SCA_PelimorCln::RestoreWindow()
{
    if (m_previousState & Qt::WindowMaximized)
        showMaximized();
    else
        showNormal();
    activateWindow();
    return 1;
}

void SCA_PelimorCln::changeEvent(QEvent* event)
{
    SPP_MainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_previousState = static_cast<QWindowStateChangeEvent*>(event)->oldState();
}

int SCA_PelimorCln::StartWindow(QApplication* app)
{
    BuildLayout();
    if (const char* update = SCA_ClnParam(GetParams(), "update")) {
        // A regular file only, never through a link: lstat sees the link
        // itself, and unlink removes a name, never what it points to.
        struct stat st {};
        if (*update && lstat(update, &st) == 0 && S_ISREG(st.st_mode))
            unlink(update);
    }
    InitLayout(m_clientUser.GetLayoutId());
    int maximized = 0;
    SetupGeometry(app, &maximized);
    if (m_clientUser.GetAdvancedOptions()->IsFieldExists("Start Minimized") &&
        m_clientUser.GetAdvancedOption("Start Minimized") != 0)
        showMinimized();
    if (maximized)
        showMaximized();
    else
        show();
    m_timerId = startTimer(500);
    if (m_timerId == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot start update timer");
        m_timerId = -1;
        return 0;
    }
    SetStarted(1);
    QTimer::singleShot(100, this, &SCA_PelimorCln::DefaultConnect);
    SCA_REPORT(SCA_LEVEL_INFO, "Pelimor Client v%s Started ...", SCA_PELMRC_VERSION);
    return 1;
}
