// The server connection: connect and log in, read what the client keeps of
// the server, reset everything when the connection is lost, the connection
// check every server action uses, and the product-update check.
#include "SCA_ClientConnectDlg.h"
#include "SCA_ClientLogView.h"
#include "SCA_DupCheckProductUpdate.h"
#include "SCA_DupCmdView.h"
#include "SCA_Escape.h"
#include "SCA_GuiText.h"
#include "SCA_NetErrors.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PelimorOperation.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SideBar.h"
#include "SCA_ThemeIcon.h"
#include "SCA_WipeGuard.h"
#include "SPP_Product.h"
#include "SPP_UpdateManager.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstring>

namespace {

// Wipes a copy of a password when it leaves scope.
struct Secret {
    char text[SCA_NAME_SIZE] = {};
    ~Secret() { SCA_Wipe(text); }
};

void CopyText(char* target, const char* text)
{
    std::snprintf(target, SCA_NAME_SIZE, "%s", text ? text : "");
}

SCA_ULONG AbsVersion(const char* version)
{
    unsigned a = 0, b = 0, c = 0;
    std::sscanf(version, "%u.%u.%u", &a, &b, &c);
    return a * 1000000u + b * 1000u + c;
}

} // namespace

void SCA_PelimorCln::DefaultConnect()
{
    // A call in flight or a dialog that holds the lock: the connect comes
    // when they have ended.
    if (IsBusy() || m_connectDlgOpen) {
        QTimer::singleShot(100, this, &SCA_PelimorCln::DefaultConnect);
        return;
    }
    char host[SCA_NAME_SIZE], user[SCA_NAME_SIZE];
    Secret password;
    CopyText(host, m_clientUser.GetConnectHostName());
    CopyText(user, m_clientUser.GetConnectUserName());
    CopyText(password.text, m_clientUser.GetConnectPassword());
    SCA_USHORT port = m_clientUser.GetConnectControlPort();
    if (ConnectAndLogin(host, port, user, password.text, 0, 100))
        PollServerStatus();
    else
        Disconnect();
}

void SCA_PelimorCln::ConnectToServer()
{
    if (IsBusy())
        return;
    char host[SCA_NAME_SIZE], user[SCA_NAME_SIZE];
    Secret password;
    CopyText(host, m_clientUser.GetConnectHostName());
    CopyText(user, m_clientUser.GetConnectUserName());
    CopyText(password.text, m_clientUser.GetConnectPassword());
    SCA_USHORT port = m_clientUser.GetConnectControlPort();
    m_connectDlgOpen = 1;
    int accepted = 0;
    int read = 0;
    {
        SCA_ClientConnectDlg dialog(this, "Connect to Pelimor Server", ":/images/connect_48px.png", host, port, user,
                                    password.text);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            read = dialog.GetData(host, sizeof(host), &port, user, sizeof(user), password.text, sizeof(password.text));
    }
    m_connectDlgOpen = 0;
    if (!accepted || !read)
        return;
    if (ConnectAndLogin(host, port, user, password.text, 1, 1000)) {
        m_clientUser.SetConnectHostName(host);
        m_clientUser.SetConnectControlPort(port);
        m_clientUser.SetConnectUserName(user);
        m_clientUser.SetConnectPassword(password.text);
        PollServerStatus();
    } else {
        Disconnect();
    }
}

int SCA_PelimorCln::ConnectAndLogin(const char* host, SCA_USHORT port, const char* userName, const char* password,
                                    int interactive, SCA_ULONG connectTimeoutMs)
{
    m_serverHostName[0] = 0;
    if (m_session.GetInterface())
        Disconnect();
    SCA_PelimorInterface* client = m_session.Open();
    SCA_ULONG error = 0;
    if (!Call([&] { return client->Connect(host, port, connectTimeoutMs, &error); })) {
        if (interactive)
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot connect to Pelimor Server @ %s:%ld", SCA_ShownName(host).c_str(),
                       static_cast<long>(port));
        // A changed certificate was reported by the connection with both
        // fingerprints; trying it again every 3 s would only repeat that.
        if (error == SCA_NET_ERR_CERT_CHANGED)
            m_autoReconnect = 0;
        Disconnect();
        return 0;
    }
    SCA_ULONG loginStatus = 0, userId = 0, permissions = 0;
    int logged = Call([&] { return client->Login(userName, password, &loginStatus, &userId, &permissions); });
    if (!logged || loginStatus != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot login to Pelimor Server @ %s as %s", SCA_ShownName(host).c_str(),
                   SCA_ShownName(userName).c_str());
        // Refused unchecked for the failed logins just before: the password
        // may well be right.
        if (SCA_ULONG wait = client->GetLoginWait())
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_PelimorLogin::WaitText(wait).c_str());
        m_autoReconnect = 0;
        Disconnect();
        return 0;
    }
    m_clientUserId = userId;
    m_permissions = permissions;
    char version[SCA_NAME_SIZE] = {}, serverHost[SCA_NAME_SIZE] = {};
    SCA_ULONG productType = 0;
    if (!Call([&] { return client->GetServerInfo(&productType, version, serverHost); })) {
        ReportRefusal("Cannot get server info");
        m_autoReconnect = 0;
        Disconnect();
        return 0;
    }
    m_serverProductType = productType;
    CopyText(m_serverVersion, version);
    CopyText(m_serverHostName, serverHost);
    char serviceHost[SCA_NAME_SIZE] = {}, serviceUser[SCA_NAME_SIZE] = {};
    if (!Call([&] { return client->GetServiceInfo(serviceHost, serviceUser); })) {
        ReportRefusal("Cannot get Pelimor server info from - %s", SCA_ShownName(host).c_str());
        m_autoReconnect = 0;
        Disconnect();
        return 0;
    }
    // The service-account test is the literal name of the system account.
    m_localSystemAccount = std::strcmp(serviceUser, "SYSTEM") == 0 ? 1 : 0;
    if (!LoadServerConfig()) {
        m_autoReconnect = 0;
        Disconnect();
        return 0;
    }
    CopyText(m_serverProductName, SPP_GetProductName(m_serverProductType));
    m_connectionIcon->setPixmap(SCA_ThemeIcon(":/images/ready_16px.png").pixmap(16, 16));
    m_connectionText->setText(
        QString("Connected To: %1@%2").arg(SCA_ToShownQString(userName), SCA_ToShownQString(host)));
    m_session.SetLastDebugMessageId(SCA_NONE);
    m_logView->ClearDebugLog();
    auto* checker = new SPP_UpdateManager(&m_serverConfig, &m_serverUser, GetParams());
    if (checker->GetStatus() == 0) {
        delete checker;
    } else {
        GetUpdate()->SetVersion(SCA_PELMRC_VERSION);
        checker->CheckUpdates();
        m_updateChecker = checker;
    }
    // The statistics are reset for a user who may change the server's
    // settings only: the server refuses any other, with two red lines in the
    // log pane at every login.
    if (m_permissions & SCA_PERM_SERVER)
        Call([&] { return client->ResetTasksStatistics(); });
    m_autoReconnect = 1;
    return 1;
}

int SCA_PelimorCln::Disconnect()
{
    // Calls are made only from this thread through the call helper, and
    // while one is in flight no timer or deferred connect gets here: the
    // connection is never deleted under a call.
    // A connection the user's Cancel ended is not tried again by itself:
    // the user connects again when the server is worth the wait.
    if (m_session.WasStoppedByUser())
        m_autoReconnect = 0;
    m_session.Close();
    if (m_updateChecker) {
        m_updateChecker->StopAll();
        delete m_updateChecker;
        m_updateChecker = nullptr;
    }
    if (m_connectionIcon) {
        m_connectionIcon->setPixmap(SCA_ThemeIcon(":/images/idle_16px.png").pixmap(16, 16));
        m_connectionText->setText("Press the 'Connect' button to connect to Pelimor Server");
    }
    if (m_sideBar)
        m_sideBar->SetDisconnected();
    if (m_cornerStack)
        m_cornerStack->hide();
    if (m_commandView)
        m_commandView->clear();
    if (m_logView)
        m_logView->ClearDebugLog();
    m_clientUserId = SCA_NONE;
    m_permissions = 0;
    m_serverHostName[0] = 0;
    m_session.SetCommandsStatusId(SCA_NONE);
    return 1;
}

int SCA_PelimorCln::CheckConnected(int showMessage)
{
    return m_session.CheckConnected(this, showMessage);
}

int SCA_PelimorCln::LoadServerConfig()
{
    if (!m_session.GetInterface())
        return 0;
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!Call([&] { return client->GetProductConfig(&m_serverConfig); })) {
        ReportRefusal("SCA_PelimorCln::LoadServerConfig: Cannot load server product configuration");
        return 0;
    }
    if (!Call([&] { return client->GetUserConfig(&m_serverConfig, &m_serverUser); })) {
        ReportRefusal("SCA_PelimorCln::LoadServerConfig: Cannot load server user configuration");
        return 0;
    }
    return 1;
}

void SCA_PelimorCln::CompleteUpdateCheck()
{
    if (!m_updateChecker || m_updateChecker->GetProcessStatus() == SCA_STATUS_RUNNING)
        return;
    if (m_updateChecker->GetProcessStatus() == SCA_STATUS_COMPLETED &&
        AbsVersion(SCA_PELMRC_VERSION) < GetUpdate()->GetAbsVersion() && GetUpdate()->GetAbsVersion() != 0) {
        m_cornerStack->setCurrentWidget(m_updateButton);
        m_cornerStack->show();
    }
    m_updateChecker->StopAll();
    delete m_updateChecker;
    m_updateChecker = nullptr;
    SCA_DupCheckProductUpdate(this, &m_serverConfig, &m_serverUser, GetUpdate(), m_session.GetInterface());
}

int SCA_PelimorCln::WarnLocalSystemAccount()
{
    SCA_Prompt::Warning(this, "Warning",
                        "Pelimor Server is currently running under a local system account,\n"
                        "which does not have permissions to access network shares.\n\n"
                        "In order to enable Pelimor Server to access network shares,\n"
                        "open the system services control panel and setup the Pelimor\n"
                        "service to run under a user account with required permissions.\n");
    return 1;
}
