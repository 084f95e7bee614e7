// The reports-only mode: the client shows the server's reports ("-reports_mode")
// or one report ("-vdr <id>", how a detached report is opened) without the
// main window. It loads the client profile, connects and logs in on its own,
// fetches the server's configuration and runs the one window in its own
// event loop. While it lives every report of the platform becomes a message
// box, shown on the GUI thread whichever thread reported.
//
// The password comes from "-password_fd N" (one line of at most 259 bytes
// read from that inherited descriptor, which is then closed), else from a
// "-password" typed by hand, else from the profile. Whichever it was, no
// "password" field stays in the parameters.
#pragma once

#include "SCA_ClientProfileChanges.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Object.h"
#include "SCA_ThreadHandoff.h"
#include "SPP_Config.h"

#include <QObject>

#include <string>

class QWidget;
class SCA_ConfigObj;
class SCA_DupClnApplication;
class SCA_DupReport;
class SCA_DupReportInfo;
class SCA_PelimorInterface;
class SCA_SearchRuleSet;
struct tagSCA_ERROR_DESCR;

class SCA_DupReportsGui : public SCA_Object {
public:
    SCA_DupReportsGui(SCA_DupClnApplication* app, SCA_ConfigObj* params);
    ~SCA_DupReportsGui() override;

    SCA_DupReportsGui(const SCA_DupReportsGui&) = delete;
    SCA_DupReportsGui& operator=(const SCA_DupReportsGui&) = delete;

    // Runs the mode; 1 when it ran (or had nothing to show), 0 after a
    // failure that has been shown.
    int Run();
    int LoadReport(SCA_DupReportInfo* info, SCA_DupReport* report);
    int DoProcessViewReport(SCA_ULONG reportId);

    // Reads the password line from descriptor fd into buffer (size at least
    // 260): 1, or 0 for a descriptor below 3, a read error, or a line longer
    // than 259 bytes (refused, never cut). The descriptor is closed.
    static int ReadPasswordLine(int fd, char* buffer, SCA_ULONG size);

    QWidget* GetTopWindow() const { return m_topWindow; }
    const char* GetConfigName() const { return m_configName; }
    SCA_DupConfigUser* GetClientUserConfig() { return &m_clientUser; }

private:
    int TakePassword();
    int LoadConfig();
    int Connect();
    int OpenConnection(const char* host, SCA_USHORT port, const char* user, const char* password, SCA_ULONG timeoutMs);
    void Disconnect();
    int LoadServerConfig();
    void PlaceWindow(QWidget* window);
    int ShowReportsDialog();
    int ShowReport(SCA_DupReportInfo* info);
    void ShowMessage(SCA_ULONG level, const QString& text);
    static int ErrorCallback(tagSCA_ERROR_DESCR* descr, void* context);

    SPP_Config m_serverConfig;
    SCA_DupConfigUser m_serverUser;
    SCA_SearchRuleSet* m_customRules = nullptr;
    SPP_Config m_clientConfig;
    SCA_DupConfigUser m_clientUser;
    SCA_ConfigObj* m_params;
    char m_configName[SCA_NAME_SIZE] = {};
    SCA_DupClnApplication* m_app;
    QWidget* m_topWindow = nullptr;
    SCA_PelimorInterface* m_server = nullptr;
    int m_clientUserLoaded = 0;
    SCA_ClientProfileChanges m_clientChanges;
    SCA_ULONG m_loginStatus = SCA_NONE;
    SCA_ULONG m_userId = 0;
    SCA_ULONG m_serverProductType = 0;
    char m_serverVersion[SCA_NAME_SIZE] = {};
    char m_serverHostName[SCA_NAME_SIZE] = {};
    char m_serviceHostName[SCA_NAME_SIZE] = {};
    char m_serviceUserName[SCA_NAME_SIZE] = {};
    char m_password[SCA_NAME_SIZE] = {};
    // The server connected to, handed to the reports dialog for the reports
    // it opens detached.
    std::string m_connectHost;
    SCA_USHORT m_connectPort = 0;
    std::string m_connectUser;
    std::string m_connectPassword;
    int m_havePassword = 0;
    // Takes the reports of other threads to the GUI thread.
    SCA_ThreadHandoff m_receiver;
};
