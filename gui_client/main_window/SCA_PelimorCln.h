// The client's main window: the one connection to a server, the 500 ms timer
// that polls it, the command view, the server's debug log and the side bar.
//
// The window owns the client session (SCA_ClientSession): every server call
// goes through its call helper, which runs it on a worker thread while this
// thread repaints and takes no user input; while it runs no timer polls or
// reconnects, as under the update lock. Panels and dialogs get the session,
// not the window.
#pragma once

#include "SCA_ClientProfileChanges.h"
#include "SCA_ClientSession.h"
#include "SCA_DupConfigUser.h"
#include "SCA_List.h"
#include "SPP_Config.h"
#include "SPP_MainWindow.h"

#include <QString>

#include <string>

class QAction;
class QApplication;
class QContextMenuEvent;
class QKeyEvent;
class QLabel;
class QSplitter;
class QStackedWidget;
class QStyle;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class SCA_ClientLogView;
class SCA_ClientRulesWriteBack;
class SCA_DupCmdView;
class SCA_DupCommand;
class SCA_DupReport;
class SCA_SearchRuleSet;
class SCA_PelimorInterface;
class SCA_SideBar;
class SCA_SingleInstance;
class SPP_UpdateManager;

// The client's version, shown at start and compared by the update check.
constexpr const char SCA_PELMRC_VERSION[] = "18.4.12";

class SCA_PelimorCln : public SPP_MainWindow {
    Q_OBJECT

public:
    SCA_PelimorCln();
    ~SCA_PelimorCln() override;

    // --- Start-up (SCA_PelimorClnInit.cpp).
    int Run(QApplication* app, int argc, char** argv);
    // Parses the command line into the parameter object. 1, or 0 when a
    // value is refused (too long); the message is reported.
    int ParseParams(int argc, char** argv);
    int InitConfiguration();
    int StartWindow(QApplication* app);
    int RestoreWindow();
    int HandOverToRunningInstance();

    // --- Layout (SCA_PelimorCln.cpp).
    int BuildLayout();
    int InitLayout(SCA_ULONG layoutId);
    int UpdateToolBarButtons();
    int HandleShortcut(QKeyEvent* event);
    void ShowCommandMenu(QContextMenuEvent* event);
    // The portable text of a key press; empty for a modifier key alone.
    static QString KeyText(QKeyEvent* event);

    // --- Connection (SCA_PelimorClnNetwork.cpp).
    int ConnectAndLogin(const char* host, SCA_USHORT port, const char* userName, const char* password, int interactive,
                        SCA_ULONG connectTimeoutMs);
    int Disconnect();
    int CheckConnected(int showMessage);
    // Loads the server's configuration with each secret it keeps shown as
    // the placeholder and each one it lacks empty; 1 or 0.
    int LoadServerConfig();
    int WarnLocalSystemAccount();
    void CompleteUpdateCheck();

    // --- Polling and the command list (SCA_PelimorClnProc.cpp).
    int PollServerStatus();
    void FillCommandList(SCA_ConfigObj* statusList);
    void UpdateCommandList(SCA_ConfigObj* statusList);
    void SetCommandRow(QTreeWidgetItem* row, SCA_ConfigObj* status, int newRow);
    int ReloadCommandList();
    int RefreshCommandList();
    void ClearCommandSelection();
    int BuildCommandView();
    static const char* GetCommandStatusString(SCA_ULONG status);
    static const char* GetCommandStatusIcon(SCA_ULONG status);

    // --- Configuration (SCA_PelimorClnConfig.cpp).
    int SaveGuiState();

    // --- Wizard presets (SCA_PelimorClnWizard.cpp).
    static const char* GetWizardFilesDescription(SCA_ULONG preset);
    static const char* GetWizardIconName(SCA_ULONG preset);
    // Applies a preset's report title and rules to a command; 1, or 0 when a
    // rule cannot be made or the owner prompt is cancelled.
    int WizardSetupCommand(SCA_ULONG preset, SCA_DupCommand* command);

    // --- Results (SCA_PelimorClnResults.cpp).
    // Fills report with the server's report and rules with its custom
    // rules; 1, or 0 (reported or told). whileLoading runs on the GUI thread
    // while they come.
    int LoadReport(SCA_ULONG reportId, SCA_DupReport* report, SCA_SearchRuleSet* rules,
                   const std::function<void()>& whileLoading);
    // The report in the results window, the custom rules sent back after it
    // closes; 1 when both happened.
    int ViewReport(SCA_ULONG reportId);
    // Sends the custom rules a results window had back to the server,
    // logging in again with the remembered login where the server closed the
    // connection meanwhile; changes that cannot be saved are told. 1 when
    // the server took them.
    int SendCustomRules(SCA_ClientRulesWriteBack* writeBack);

    // --- Server configuration (SCA_PelimorClnConfig.cpp).
    static void CopyGuiOptions(SCA_DupConfigUser* from, SCA_DupConfigUser* to);

    // Runs one server call through the call helper; its result, or 0 when
    // the helper is busy with another. alongside runs on the GUI thread
    // meanwhile.
    int Call(const std::function<int()>& call, const std::function<void()>& alongside = nullptr)
    {
        return m_session.Call(call, alongside);
    }
    // 1 while the update lock is held or a call is in flight: no poll and no
    // reconnect may start.
    int IsBusy() const { return m_session.IsBusy(); }
    // Reports at error level what the server refused, with the reason it
    // gave for the last call (SCA_WithServerReason, the form every door
    // shows), or that the server did not answer it in time or the
    // connection was lost; call it right after the refused call. 0.
    int ReportRefusal(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- Network shares, drives and the server's disks (SCA_PelimorClnShares.cpp).
    // Connects a network drive on the server after asking for it; 1 when
    // the server connected it.
    int DoConnectNetworkDrive();
    // Follows a started batch search in its progress dialog over parent.
    void ShowBatchProgress(QWidget* parent, const char* name);

    // --- Members the Parts share.
    SCA_ClientSession* GetSession() { return &m_session; }
    SCA_PelimorInterface* GetInterface() const { return m_session.GetInterface(); }
    SPP_Config* GetClientConfig() { return &m_clientConfig; }
    SCA_DupConfigUser* GetClientUserConfig() { return &m_clientUser; }
    SPP_Config* GetServerConfig() { return &m_serverConfig; }
    SCA_DupConfigUser* GetServerUserConfig() { return &m_serverUser; }
    const char* GetConfigName() const { return m_configName; }
    const char* GetServerHostName() const { return m_serverHostName; }
    const char* GetServerVersion() const { return m_serverVersion; }
    const char* GetServerProductName() const { return m_serverProductName; }
    SCA_ULONG GetServerProductType() const { return m_serverProductType; }
    SCA_ULONG GetClientUserId() const { return m_clientUserId; }
    SCA_ULONG GetPermissions() const { return m_permissions; }
    int GetLocalSystemAccount() const { return m_localSystemAccount; }
    int GetAutoReconnect() const { return m_autoReconnect; }
    int GetUpdateLock() const { return m_session.GetUpdateLock(); }
    SCA_ULONG GetCurrentLayout() const { return m_currentLayout; }
    SCA_ULONG GetCommandsStatusId() const { return m_session.GetCommandsStatusId(); }
    SCA_ULONG GetLastDebugMessageId() const { return m_session.GetLastDebugMessageId(); }
    SCA_ULONG GetTickCount() const { return m_tickCount; }
    int GetTimerId() const { return m_timerId; }
    int IsConfigLoaded() const { return m_loaded; }
    SCA_DupCmdView* GetCommandView() const { return m_commandView; }
    SCA_ClientLogView* GetLogView() const { return m_logView; }
    SCA_SideBar* GetSideBar() const { return m_sideBar; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    QLabel* GetConnectionIcon() const { return m_connectionIcon; }
    QLabel* GetConnectionText() const { return m_connectionText; }
    QToolButton* GetUpdateButton() const { return m_updateButton; }
    QMenu* GetWizardMenu() const { return m_wizardMenu; }
    SCA_SingleInstance* GetSingleInstance() const { return m_singleInstance; }

    // --- Command operations (SCA_PelimorClnSavedCommands.cpp, SCA_PelimorClnCommands.cpp).
    // Asks for a name, edits a new command and adds it with the given inputs
    // (element: input type, name: path) or none. 1 when it was added.
    int DoAddCommand(SCA_List<SCA_ULONG>* inputs);
    // Selects, makes current and shows the row of a command.
    bool SelectCommandItem(SCA_ULONG commandId);
    // Starts every selected command (0 queued, 1 in parallel); one started
    // command is followed in its progress window. 1, or 0 on a failure.
    int StartSelectedCommands(SCA_ULONG startMode);
    // The progress window of one command, under the update lock. 1.
    int ShowCommandProgress(SCA_ULONG commandId, const char* name);
    int DoSearchDuplicates(SCA_List<SCA_ULONG>* inputs);
    int DoBatchSearch(const char* sharePath);
    int BatchSearchShares(SCA_List<SCA_ULONG>* shares);

public slots:
    void CommandClicked(QTreeWidgetItem* item, int column);
    void ClearServerDebugLog();
    void DefaultConnect();
    void ConnectToServer();
    void Exit();
    void SearchDuplicates();
    void SearchNetwork();
    void WizardActionTriggered(QAction* action);
    void ViewServer();
    void StartCommand();
    void StartInParallel();
    void PauseCommand();
    void StopCommand();
    void ViewCommandErrors();
    void ViewCommandReport();
    void ViewAllReports();
    void ManageBatchCommands();
    void AddCommand();
    void EditCommand();
    void CopyCommand();
    void RenameCommand();
    void ExportCommand();
    void ImportCommand();
    void MoveCommandUp();
    void MoveCommandDown();
    void DeleteCommand();
    void SwitchLayout();
    void AdvancedOptions();
    void ViewDatabaseReports();
    void SchedulePeriodicJobs();
    void BackupConfiguration();
    void RestoreConfiguration();
    void ConnectNetworkDrive();
    void ManageNetworkShares();
    void AboutServer();
    void CheckServerUpdates();
    void ManageSpaceMonitors();

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    // A restore refused, by this side's checks or by the server's: "Cannot
    // restore the server configuration: <why>" reported and shown in an
    // "Error" box.
    void RestoreRefused(const std::string& why);
    QAction* AddWizardAction(QMenu* menu, SCA_ULONG preset);
    int RunShortcut(SCA_ULONG commandId);
    // The name entry of add (current null), copy and rename, with its checks;
    // 1 with an accepted name in name (SCA_NAME_SIZE bytes).
    int AskCommandName(const char* title, const char* current, char* name);
    void MoveCommand(int up);
    void ForSelectedCommands(int pause);
    int OpenCommandReport(SCA_ULONG commandId);
    int RunSearch(SCA_List<SCA_ULONG>* inputs, const char* prefix);
    // Why the server did not start a command: the error its failed search
    // left ("<what> - <why>"), else its reason for refusing the start; empty
    // when it gave neither. Call it right after the refused start, and show
    // it with SCA_WithReason.
    std::string StartFailure(SCA_ULONG commandId);

    SPP_Config m_clientConfig;
    SCA_DupConfigUser m_clientUser;
    // What m_clientUser was when last read or saved: the window writes only
    // its own changes.
    SCA_ClientProfileChanges m_clientChanges;
    SPP_Config m_serverConfig;
    SCA_DupConfigUser m_serverUser;
    SCA_ClientSession m_session;
    SPP_UpdateManager* m_updateChecker = nullptr;
    SCA_SingleInstance* m_singleInstance = nullptr;

    char m_configName[SCA_NAME_SIZE] = {};
    char m_serverHostName[SCA_NAME_SIZE] = {};
    char m_serverVersion[SCA_NAME_SIZE] = {};
    char m_serverProductName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_serverProductType = 0;
    SCA_ULONG m_clientUserId = 0;
    SCA_ULONG m_permissions = 0;
    int m_localSystemAccount = 0;
    int m_autoReconnect = 1;
    int m_connectDlgOpen = 0;
    int m_loaded = 0;
    int m_timerId = -1;
    SCA_ULONG m_tickCount = 0;
    SCA_ULONG m_currentLayout = 0;
    Qt::WindowStates m_previousState;

    QToolBar* m_toolBar = nullptr;
    // The tool buttons' style (owned by the window).
    QStyle* m_toolButtonStyle = nullptr;
    QSplitter* m_hSplitter = nullptr;
    QSplitter* m_vSplitter = nullptr;
    SCA_SideBar* m_sideBar = nullptr;
    SCA_DupCmdView* m_commandView = nullptr;
    SCA_ClientLogView* m_logView = nullptr;
    QLabel* m_connectionIcon = nullptr;
    QLabel* m_connectionText = nullptr;
    QStackedWidget* m_cornerStack = nullptr;
    QToolButton* m_updateButton = nullptr;
    QMenu* m_wizardMenu = nullptr;
};
