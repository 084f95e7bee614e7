// The reports dialog: the server's report index as a filtered list, a filter
// bar above it and a bar of buttons below, from which reports are opened in
// the results window or in a second client process, summarised, exported,
// imported, archived, deleted, searched and analysed.
//
// Server calls of the GUI thread go through a call helper (the main window's
// when it opens the dialog, the dialog's own otherwise), so the window keeps
// repainting while a request runs; long transfers run in the report loader
// behind a progress dialog.
#pragma once

#include "SCA_ClientCall.h"
#include "SCA_ClientRulesWriteBack.h"
#include "SCA_DupReportIndex.h"
#include "SCA_Object.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QContextMenuEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class SCA_ConfigObj;
class SCA_DupAnalysis;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportLoader;
class SCA_DupReportsDlg;
class SCA_SearchRuleList;
class SCA_PelimorInterface;
class SPP_Config;

// Longest filter value: characters in the edit, and bytes of its UTF-8 form
// (a longer value is refused, never cut).
constexpr int SCA_REPORTS_FILTER_MAX_CHARS = 130;
constexpr SCA_ULONG SCA_REPORTS_FILTER_MAX_BYTES = 259;
// Longest password the detached viewer reads from its pipe, in bytes.
constexpr SCA_ULONG SCA_REPORTS_MAX_PASSWORD = 259;

class SCA_DupReportsView : public QTreeWidget {
    Q_OBJECT
public:
    SCA_DupReportsView(QWidget* parent, SCA_DupReportsDlg* dialog);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupReportsDlg* m_dialog;
};

class SCA_DupReportsDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    using CallRunner = std::function<int(const std::function<int()>&)>;

    SCA_DupReportsDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_DupConfigUser* clientUser,
                      SCA_ConfigObj* params, const char* configName, SCA_PelimorInterface* server,
                      const char* serverHostName);
    ~SCA_DupReportsDlg() override;

    // Server calls go through runner from now on (the main window hands in
    // its own helper).
    void SetCallRunner(CallRunner runner) { m_runner = std::move(runner); }
    // The server the dialog shows, which a report opened detached connects
    // to; without it, the connection the client remembers.
    void SetConnection(const char* host, SCA_ULONG port, const char* user, const char* password);

    int FillDialog();
    int UpdateReportsView();
    void CreateReportsView();
    void ContextMenuEvent(QContextMenuEvent* event);
    // Builds the context menu; the caller owns it.
    QMenu* BuildContextMenu();
    void FillExportMenu(QMenu* menu);
    // The analyses' menus: the disk-usage charts, and the filters of the
    // per-host and per-share charts.
    void FillChartsMenu(QMenu* menu);
    void FillFilterMenu(QMenu* menu);
    void AddFilterAction(QMenu* menu, SCA_ULONG kind);

    // Downloads a report behind a progress dialog with Cancel; a failure is
    // told over this dialog. 1 when the report came.
    int LoadReport(SCA_ULONG reportId, SCA_DupReport* report);
    int OpenReportDetached(int screen);
    // The detached viewer's argument list, password excluded: the program,
    // the report, the configuration name, the remembered server and user,
    // "-password_fd" with fd, and the screen unless it is -1.
    std::vector<std::string> BuildDetachedArgs(const char* program, SCA_ULONG reportId, int passwordFd,
                                               int screen) const;
    int SaveSummaryReport(SCA_ULONG format);
    int ExportReports(SCA_ULONG format);
    // Runs a started loader behind the progress dialog: 1 done, 0 cancelled
    // (already said), -1 failed; the error code of a failure in *error.
    int RunLoader(SCA_DupReportLoader* loader, SCA_ULONG* error);
    // What closes the message of a failed run: " (ERR:<code>)" with the
    // loader's code, " - <reason>" with the first error the run reported;
    // a reason without a code leaves out "(ERR:0)", which would read as no
    // error at all.
    static std::string LoaderFailure(SCA_DupReportLoader* loader, SCA_ULONG error);
    // Asks "Are you sure you want to <action> <count> <kind> report(s)?"
    // (no question when action is null), runs the loader operation that
    // start begins behind the progress dialog, and lists the reports again
    // after it ends done or cancelled; a failure is reported under
    // operation as "Cannot start <verb> operation" or "Cannot <verb>
    // reports" with LoaderFailure; after, when given, reads the loader once it ended,
    // whatever the outcome. 1 when it ran to its end or was cancelled.
    // named, when given and short (kNamedInQuestion reports at most), is
    // what the question names, one report a line: its command and moment.
    int ConfirmAndRunLoader(const char* action, const char* kind, SCA_ULONG count, const char* status,
                            const char* operation, const char* verb,
                            const std::function<int(SCA_DupReportLoader*)>& start,
                            const std::function<void(SCA_DupReportLoader*)>& after = nullptr,
                            SCA_List<SCA_DupReportInfo*>* named = nullptr);
    static constexpr SCA_ULONG kNamedInQuestion = 10;

    // The bytes the value edit's text stands for (it holds the shown form
    // of names, read by its exact reverse) when they fit the filter bounds;
    // 0 else.
    int GetFilterValue(char* buffer, SCA_ULONG size) const;
    SCA_DupReportIndex* GetReportIndex() { return &m_index; }
    SCA_DupReportsView* GetReportsView() const { return m_view; }
    QComboBox* GetFieldCombo() const { return m_fieldCombo; }
    QComboBox* GetOperatorCombo() const { return m_operatorCombo; }
    QLineEdit* GetValueEdit() const { return m_valueEdit; }
    QToolButton* GetSelectButton() const { return m_selectButton; }
    QToolButton* GetResetButton() const { return m_resetButton; }
    QToolButton* GetButton(const char* text) const;
    QLabel* GetReportsLabel() const { return m_reportsLabel; }
    QLabel* GetDisplayedLabel() const { return m_displayedLabel; }
    QWidget* GetParentWindow() const { return m_parentWindow; }
    // The number of screens the context menu offers; 0 asks Qt.
    void SetScreenCountForTest(int count) { m_screenCountOverride = count; }

public slots:
    void FilterModeChanged(int index);
    void FilterOperatorChanged(int index);
    void FilterReports();
    void SelectFilter();
    void ResetFilter();
    void ItemClicked(QTreeWidgetItem* item, int column);
    void OpenReport();
    void OpenReportDetached();
    void OpenReportDetached(QAction* action);
    void ViewChartExtensions();
    void ViewChartAttributes();
    void ViewChartFileTypes();
    void ViewChartFileSize();
    void ViewChartTopDirs();
    void ViewChartUserNames();
    void ViewChartGroupNames();
    void ViewChartCreationYear();
    void ViewChartModificationYear();
    void ViewChartLastAccessYear();
    void ViewChartCreationHour();
    void ViewChartModificationHour();
    void ViewChartLastAccessHour();
    void ViewCustomChart();
    void ViewSpaceByHostMenuTriggered(QAction* action);
    void ViewSpaceByShareMenuTriggered(QAction* action);
    void AnalyzeHosts();
    void AnalyzeUsers();
    void AnalyzeHistory();
    void SearchFiles();
    void ExportReports(QAction* action);
    void ImportReports();
    void ArchiveOldReports();
    void DeleteOldReports();
    void DeleteAllReports();
    void RefreshView();

private:
    // Runs call through the call runner, logging in again first when the
    // connection is gone; 0 when that login fails (reported).
    int Call(const std::function<int()>& call);
    // Logs in again when the connection is gone, before a loader takes it.
    int KeepLoggedIn();
    // Where and as whom the dialog logs in again.
    SCA_ClientRulesWriteBack::Login ConnectionLogin() const;
    int FetchIndex();
    // 1 when the current row exists and is selected.
    int HasSelectedCurrent() const;
    // The entries of the selected rows (all shown rows when allShown), in
    // list order; 0 after reporting a missing one under context.
    int CollectReports(SCA_List<SCA_DupReportInfo*>* list, bool allShown, const char* context);
    void DefaultFolder(char* buffer, SCA_ULONG size) const;
    int ScreenCount() const;
    // The analyses' requests go through this dialog's call runner.
    SCA_DupAnalysis MakeAnalysis();
    // Mode 0 hosts, 1 users, 2 history over the reports the filter bar
    // names; 1 when the analysis dialog ran.
    int RunAnalysis(SCA_ULONG mode);
    // The disk-usage chart of the selected reports; 1 when it was shown.
    int ViewDiskUsageChart(SCA_ULONG mode, SCA_SearchRuleList* rules, const char* description);
    // The per-host or per-share chart of the action's filter kind.
    int ViewSpaceByFilter(QAction* action, SCA_ULONG mode);

    QWidget* m_parentWindow;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_DupConfigUser* m_clientUser;
    SCA_ConfigObj* m_params;
    SCA_PelimorInterface* m_server;
    char m_configName[SCA_NAME_SIZE] = {};
    // Set by SetConnection.
    bool m_haveConnection = false;
    std::string m_connectHost;
    SCA_ULONG m_connectPort = 0;
    std::string m_connectUser;
    std::string m_connectPassword;
    SCA_DupReportIndex m_index;
    QComboBox* m_fieldCombo = nullptr;
    QComboBox* m_operatorCombo = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QToolButton* m_selectButton = nullptr;
    QToolButton* m_resetButton = nullptr;
    SCA_DupReportsView* m_view = nullptr;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_summaryButton = nullptr;
    QToolButton* m_analyzeButton = nullptr;
    QToolButton* m_importButton = nullptr;
    QToolButton* m_exportButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QLabel* m_reportsLabel = nullptr;
    QLabel* m_displayedLabel = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    SCA_ClientCall m_ownCall;
    CallRunner m_runner;
    // Why the last Call could not log in again; empty when it did or did
    // not need to.
    std::string m_loginFailure;
    int m_screenCountOverride = 0;
};
