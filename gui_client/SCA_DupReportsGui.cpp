/*
 * Runs the client without its main window: it takes the password, loads the client profile, logs
 * in to the server and then shows either the reports dialog or one downloaded report in a local
 * event loop. Run fixes that order, because the connection falls back on profile values and both
 * windows need the server's configuration. Failures are mostly reported through the platform's
 * error callback, which the constructor installs and the destructor removes, and end up as message
 * boxes over the current top window. Passwords are held in member buffers that are wiped once they
 * are no longer needed.
 */
#include "SCA_DupReportsGui.h"

#include "SCA_ClnCommandLine.h"
#include "SCA_ClsModuleList.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupClnApplication.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_Prompt.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_ThemeIcon.h"
#include "SCA_WipeGuard.h"
#include "SPP_Product.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes the array by reference, so the size is checked at compile time. Longer text is cut and
// still terminated, and null becomes an empty string. Callers for which a cut value would be wrong
// compare the length first.
void CopyText(char (&target)[SCA_NAME_SIZE], const char* text)
{
    std::snprintf(target, sizeof(target), "%s", text ? text : "");
}

// A parameter read as a decimal number; 0 when absent or not a number.
int NumberParam(SCA_ConfigObj* params, const char* name, unsigned long* value)
{
    // The value is written only on success, so a caller's own default survives a refusal.
    const char* text = SCA_ClnParam(params, name);
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    // The whole text must be digits to its end: "12x" stops at the x and is refused, and a number
    // too large sets errno. strtoul would accept "-1" and wrap it to a huge value, hence the test
    // for the leading minus.
    if (errno || !end || *end || *text == '-')
        return 0;
    *value = v;
    return 1;
}

} // namespace

// Members are built in the order of their declaration, so each configuration exists before the
// user object that gets its address. The user objects take the params argument and not m_params,
// which is declared after them and is not set yet at that point.
SCA_DupReportsGui::SCA_DupReportsGui(SCA_DupClnApplication* app, SCA_ConfigObj* params)
    : m_serverConfig(SPP_PRODUCT_SERVER), m_serverUser(&m_serverConfig, params), m_clientConfig(SPP_PRODUCT_SERVER),
      m_clientUser(&m_clientConfig, params), m_params(params), m_app(app)
{
    CopyText(m_configName, "pelmr");
    SCA_SetErrorCallback(&SCA_DupReportsGui::ErrorCallback, this);
    SCA_RefusalBox::SetReportsAreBoxes(1);
}

// The callback goes first, so that a report made while disconnecting or saving no longer reaches
// an object that is being destroyed. The profile is saved only if LoadConfig got to its end; after
// an earlier failure there is nothing valid to write.
SCA_DupReportsGui::~SCA_DupReportsGui()
{
    SCA_RefusalBox::SetReportsAreBoxes(0);
    SCA_SetErrorCallback(nullptr, nullptr);
    Disconnect();
    // The main window or another viewer may have saved the profile since it
    // was read.
    if (m_clientUserLoaded)
        m_clientChanges.Save(&m_clientUser, &m_clientConfig, m_params);
    SCA_Wipe(m_password);
    SCA_Wipe(m_connectPassword);
}

int SCA_DupReportsGui::ReadPasswordLine(int fd, char* buffer, SCA_ULONG size)
{
    // Room is needed for the longest password and its terminating zero.
    if (!buffer || size < SCA_REPORTS_MAX_PASSWORD + 1)
        return 0;
    buffer[0] = 0;
    // The standard descriptors are the terminal's, never a password pipe.
    if (fd < 3)
        return 0;
    SCA_ULONG length = 0;
    int ok = 0;
    for (;;) {
        char c = 0;
        ssize_t got = read(fd, &c, 1);
        // A signal that interrupts the read is no failure; the same byte is asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A read error leaves ok at 0. A pipe closed without sending anything counts as an
            // empty line and succeeds.
            ok = got == 0; // end of the pipe ends the line
            break;
        }
        if (c == '\n') {
            ok = 1;
            break;
        }
        // Tested before the byte is stored: the 259th byte still fits, and a 260th that is not a
        // newline leaves the loop with ok at 0.
        if (length >= SCA_REPORTS_MAX_PASSWORD)
            break;
        buffer[length++] = c;
    }
    close(fd);
    // What was read before the failure is part of a password, so the whole buffer is wiped and not
    // just emptied.
    if (!ok) {
        SCA_Wipe(buffer, size);
        buffer[0] = 0;
        return 0;
    }
    buffer[length] = 0;
    return 1;
}

// A given password_fd decides alone: if it cannot be read, the start fails and a typed password is
// not tried instead. With neither parameter the result is 1 and m_havePassword stays 0, which
// makes Connect use the profile's password.
int SCA_DupReportsGui::TakePassword()
{
    int ok = 1;
    unsigned long fd = 0;
    if (SCA_ClnParam(m_params, "password_fd")) {
        // The upper bound is checked before the cast, so a huge number cannot turn into some other
        // descriptor.
        if (!NumberParam(m_params, "password_fd", &fd) || fd > 65535 ||
            !ReadPasswordLine(static_cast<int>(fd), m_password, sizeof(m_password))) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsGui::Run: Cannot read the password from -password_fd");
            ok = 0;
        } else {
            m_havePassword = 1;
        }
    } else if (const char* typed = SCA_ClnParam(m_params, "password")) {
        // CopyText would cut a longer password without a word, and the login would then fail for
        // no visible reason.
        if (std::strlen(typed) > SCA_REPORTS_MAX_PASSWORD) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsGui::Run: The password is longer than %u bytes.",
                       static_cast<unsigned>(SCA_REPORTS_MAX_PASSWORD));
            ok = 0;
        } else {
            CopyText(m_password, typed);
            m_havePassword = 1;
        }
    }
    // No copy stays in the parameters, which are handed to every window.
    SCA_ClnForgetPassword(m_params);
    return ok;
}

int SCA_DupReportsGui::Run()
{
    // Comes before everything else, so that the parameters no longer hold the password when other
    // objects start to use them.
    if (!TakePassword())
        return 0;
    if (!LoadConfig() || !Connect())
        return 0;
    // The presence of the field is enough, whatever its value, and it wins over "vdr" when both
    // are given.
    if (m_params && m_params->IsFieldExists("reports_mode"))
        return ShowReportsDialog();
    unsigned long id = 0;
    if (NumberParam(m_params, "vdr", &id))
        return DoProcessViewReport(static_cast<SCA_ULONG>(id));
    return 1;
}

int SCA_DupReportsGui::LoadConfig()
{
    CopyText(m_configName, "pelmr");
    // The detached viewer is started with the opener's configuration name,
    // so that it reads the same profile.
    if (const char* name = SCA_ClnParam(m_params, "conf_name")) {
        // An empty name or one that would not fit is ignored, and the default set above stays.
        if (*name && std::strlen(name) < sizeof(m_configName))
            CopyText(m_configName, name);
    }
    std::string keyProblem;
    if (!SCA_DupSealedSecrets::CheckDataRoot(&keyProblem)) {
        SCA_Prompt::Critical(nullptr, "Error", keyProblem.c_str());
        return 0;
    }
    SCA_ULONG error = 0;
    if (!m_clientConfig.Init(m_configName, &error) || !m_clientConfig.LoadConfig(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot load product configuration file (ERR:" SCA_FMT_UL ")", error);
        return 0;
    }
    if (!m_clientUser.Init(&m_clientConfig, "_client")) {
        SCA_Prompt::Critical(nullptr, "Error", "Unable to load user configuration file.");
        return 0;
    }
    // Looked up before loading, because the load result alone does not tell a missing profile from
    // a damaged one.
    struct stat st {};
    bool exists = stat(m_clientUser.GetConfigFileName(), &st) == 0;
    if (!m_clientUser.LoadConfig(&m_clientConfig, &error)) {
        // A first start has no profile yet and gets the defaults silently.
        if (exists) {
            SCA_REPORT(SCA_LEVEL_WARNING, "User configuration is corrupted.");
            SCA_REPORT(SCA_LEVEL_WARNING, "Reseting the current user profile to the default configuration.");
        }
        // Reset as the same profile: a nameless one would be saved where
        // no later start looks for it.
        if (!m_clientUser.Init(&m_clientConfig, "_client") || !m_clientUser.InitDefConfig(&m_clientConfig) ||
            !m_clientUser.SaveConfig(&error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot reset user configuration.");
            return 0;
        }
    }
    // Reached with either the loaded or the freshly reset profile. The destructor hands the same
    // object to Save, and the flag set next allows that.
    m_clientChanges.Remember(&m_clientUser);
    m_clientUserLoaded = 1;
    return 1;
}

// Host, port, user and password fall back to the profile one by one, so a command line may
// override just one of them. A host or user too long for a name buffer is treated as absent.
int SCA_DupReportsGui::Connect()
{
    const char* host = SCA_ClnParam(m_params, "host");
    if (!host || !*host || std::strlen(host) >= SCA_NAME_SIZE)
        host = m_clientUser.GetConnectHostName();
    unsigned long port = 0;
    // Port 0 and values above 65535 use the profile's port: 70000 would otherwise be cut to 4464
    // by the cast to 16 bits.
    if (!NumberParam(m_params, "port", &port) || port == 0 || port > 65535)
        port = m_clientUser.GetConnectControlPort();
    const char* user = SCA_ClnParam(m_params, "user");
    if (!user || !*user || std::strlen(user) >= SCA_NAME_SIZE)
        user = m_clientUser.GetConnectUserName();
    // An empty password given on the command line counts as none and uses the profile's.
    const char* password = m_havePassword && m_password[0] ? m_password : m_clientUser.GetConnectPassword();
    std::string hostCopy = host ? host : "", userCopy = user ? user : "";
    return OpenConnection(hostCopy.c_str(), static_cast<SCA_USHORT>(port), userCopy.c_str(), password, 1000);
}

int SCA_DupReportsGui::OpenConnection(const char* host, SCA_USHORT port, const char* user, const char* password,
                                      SCA_ULONG timeoutMs)
{
    m_serverHostName[0] = 0;
    // Drops an earlier connection, so one interface object at most is owned at a time.
    Disconnect();
    m_server = new SCA_PelimorInterface();
    SCA_ULONG error = 0;
    int ok = 0;
    if (!m_server->Connect(host, port, timeoutMs, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot connect to Pelimor Server @ %s:%ld", SCA_ShownName(host).c_str(),
                   static_cast<long>(port));
    } else {
        SCA_ULONG permissions = 0;
        // The call succeeding is not enough; the status it returns must be 1 as well.
        if (!m_server->Login(user, password, &m_loginStatus, &m_userId, &permissions) || m_loginStatus != 1) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot login to Pelimor Server @ %s as %s", SCA_ShownName(host).c_str(),
                       SCA_ShownName(user).c_str());
        } else if (!m_server->GetServerInfo(&m_serverProductType, m_serverVersion, m_serverHostName)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get server info");
        } else if (!m_server->GetServiceInfo(m_serviceHostName, m_serviceUserName)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get Pelimor server info from - %s", SCA_ShownName(host).c_str());
        } else if (LoadServerConfig()) {
            ok = 1;
            // What a report opened detached from this window connects to.
            SCA_Wipe(m_connectPassword);
            m_connectHost = host;
            m_connectPort = port;
            m_connectUser = user;
            m_connectPassword = password ? password : "";
        }
    }
    // The password argument may point into this very buffer, so it is wiped only after the login
    // and the copy into m_connectPassword. It is wiped on failure too.
    SCA_Wipe(m_password);
    if (!ok)
        Disconnect();
    return ok;
}

// May be called repeatedly, since deleting null does nothing; the destructor relies on that after
// a failed connection.
void SCA_DupReportsGui::Disconnect()
{
    delete m_server;
    m_server = nullptr;
    m_loginStatus = SCA_NONE;
    m_userId = 0;
}

int SCA_DupReportsGui::LoadServerConfig()
{
    if (!m_server)
        return 0;
    if (!m_server->GetProductConfig(&m_serverConfig)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get server product configuration");
        return 0;
    }
    // Needs the product configuration fetched just before, which is passed in with it.
    if (!m_server->GetUserConfig(&m_serverConfig, &m_serverUser)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get server user configuration");
        return 0;
    }
    // The plug-in list is the client's own, so it is carried over into the server user's
    // configuration, which the windows are given. The configuration object serves only as the
    // carrier between the two lists.
    SCA_ConfigObj plugins("Plugins");
    if (!m_clientUser.GetPluginList()->Serialize(&plugins)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot serialize client GUI plug-in list");
        return 0;
    }
    if (!m_serverUser.GetPluginList()->Deserialize(&plugins)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot load client GUI plug-in list");
        return 0;
    }
    return 1;
}

void SCA_DupReportsGui::PlaceWindow(QWidget* window)
{
    window->setWindowIcon(SCA_ThemeIcon(":/images/pelmr_16px.png"));
    unsigned long screen = 0;
    QList<QScreen*> screens = QGuiApplication::screens();
    // A screen beyond the last one is ignored: the system places the window.
    if (!NumberParam(m_params, "screen", &screen) || screens.isEmpty() ||
        screen > static_cast<unsigned long>(screens.size() - 1))
        return;
    QRect area = screens[static_cast<int>(screen)]->availableGeometry();
    QSize size = window->size();
    // Centred only if the window is smaller both ways: an 800 wide window in an area 1920 wide
    // starting at 0 goes to 960 - 400 = 560. A larger one starts at the top left corner, so that
    // its title bar stays on the screen.
    if (size.width() < area.width() && size.height() < area.height())
        window->move(area.left() + area.width() / 2 - size.width() / 2,
                     area.top() + area.height() / 2 - size.height() / 2);
    else
        window->move(area.topLeft());
}

int SCA_DupReportsGui::ShowReportsDialog()
{
    auto* dialog = new SCA_DupReportsDlg(nullptr, &m_serverConfig, &m_serverUser, &m_clientUser, m_params, m_configName,
                                         m_server, m_serverHostName);
    dialog->SetConnection(m_connectHost.c_str(), m_connectPort, m_connectUser.c_str(), m_connectPassword.c_str());
    PlaceWindow(dialog);
    // Until the dialog is filled it is not the top window, so messages shown while filling have no
    // parent that might be deleted on failure.
    if (!dialog->FillDialog()) {
        delete dialog;
        return 0;
    }
    m_topWindow = dialog;
    // Closing the dialog ends the loop.
    QObject::connect(dialog, &QDialog::finished, qApp, [] { QApplication::exit(0); });
    // The program's only window: shown without blocking any other.
    dialog->setModal(false);
    dialog->show();
    QApplication::exec();
    // Cleared before the delete, so that a later message does not get a destroyed window as its
    // parent.
    m_topWindow = nullptr;
    delete dialog;
    return 1;
}

int SCA_DupReportsGui::DoProcessViewReport(SCA_ULONG reportId)
{
    SCA_DupReportInfo info;
    if (!m_server || !m_server->GetReportInfoObj(reportId, &info)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsGui::DoProcessViewReport: cannot get report info - " SCA_FMT_UL,
                   reportId);
        return 0;
    }
    return ShowReport(&info);
}

int SCA_DupReportsGui::LoadReport(SCA_DupReportInfo* info, SCA_DupReport* report)
{
    SCA_ULONG id = info->GetReportId();
    // Every download runs in the loader's thread behind a progress dialog
    // with Cancel: a server that stopped answering costs one wait the user
    // can end, and one message says what happened.
    SCA_DupReportLoader loader(&m_serverConfig, &m_serverUser, m_params, m_server);
    loader.SetStatusString("%s", "Loading File Search Report ...");
    if (!loader.DownloadReport(id, report)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsGui::LoadReport: Cannot start download operation");
        return 0;
    }
    {
        // The inner block destroys the progress dialog before the outcome is read and any message
        // is shown.
        SCA_ProgressDlgEx progress(nullptr, &loader, 1, 1);
        if (!progress.StartProcess())
            return 0;
        progress.exec();
    }
    SCA_ULONG status = loader.GetProcessStatus();
    // Still running after the dialog has closed means that the user cancelled. The loader is
    // stopped before returning, since the caller then destroys the report it was filling.
    if (status == SCA_STATUS_RUNNING) {
        loader.StopAll();
        SCA_Prompt::Information(nullptr, "Message", "Operation Canceled");
        return 0;
    }
    if (status != SCA_STATUS_COMPLETED) {
        const std::string& reason = loader.GetFailureReason();
        if (reason.empty())
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot open report " SCA_FMT_UL " (ERR:" SCA_FMT_UL ")", id,
                       loader.GetErrorCode());
        else
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot open report " SCA_FMT_UL ": %s", id, reason.c_str());
        return 0;
    }
    return 1;
}

int SCA_DupReportsGui::ShowReport(SCA_DupReportInfo* info)
{
    // The window is given the address of this local object, so it has to be deleted before the
    // function returns.
    SCA_DupReport report(&m_serverConfig, &m_serverUser, m_params);
    if (!LoadReport(info, &report))
        return 0;
    auto* window =
        new SCA_DupResultsDlg(nullptr, nullptr, &m_serverConfig, &m_serverUser, m_params, m_customRules, &report);
    window->SetSettingsUser(&m_clientUser);
    PlaceWindow(window);
    window->UpdateDialog();
    m_topWindow = window;
    QObject::connect(window, &QDialog::finished, qApp, [] { QApplication::exit(0); });
    window->show();
    QApplication::exec();
    m_topWindow = nullptr;
    delete window;
    return 1;
}

void SCA_DupReportsGui::ShowMessage(SCA_ULONG level, const QString& text)
{
    switch (level) {
    case SCA_LEVEL_INFO: SCA_Prompt::Information(m_topWindow, "Message", text); break;
    case SCA_LEVEL_WARNING: SCA_Prompt::Warning(m_topWindow, "Warning", text); break;
    // Errors and any level without a case of its own are shown as critical.
    default: SCA_Prompt::Critical(m_topWindow, "Error", text); break;
    }
}

int SCA_DupReportsGui::ErrorCallback(tagSCA_ERROR_DESCR* descr, void* context)
{
    auto* self = static_cast<SCA_DupReportsGui*>(context);
    if (!self || !descr || !descr->text)
        return 0;
    SCA_ULONG level = descr->level;
    // Debug reports are not the user's business.
    if (level < SCA_LEVEL_INFO)
        return 1;
    // QString holds its own copy of the text, so a posted message does not depend on the
    // descriptor any more.
    QString text = QString::fromUtf8(descr->text);
    // Widgets may be used only on the GUI thread. A report made there is shown at once, and the
    // reporting code waits until the box is closed; one from another thread is queued and its code
    // goes on.
    if (QThread::currentThread() == self->m_receiver.thread()) {
        self->ShowMessage(level, text);
        return 1;
    }
    // A worker's report is shown by the GUI thread; it is dropped if the
    // mode has ended meanwhile (the receiver is gone with it).
    self->m_receiver.Post([self, level, text] { self->ShowMessage(level, text); });
    return 1;
}
