// "Duplicate Files": the results window of one finished duplicate report.
// Its sets stream into a tree a batch at a time, its files are counted per
// category of a classification mode below it, and chosen categories filter
// the tree. Selection, removal actions, the set window, charts, saving and
// exports are reached from its toolbar and menus.
//
// Everything runs on the GUI thread but two workers the window owns: the
// display feeder, which puts the sets to show into a queue, and the
// classifier. A 100 ms timer takes at most 500 sets per tick off the queue
// and follows the classifier, whose end of a run is also posted to the
// window so its categories show without waiting for a tick. Neither worker
// ever reads the report while the window changes it: both are stopped first.
#pragma once

// The core's headers come before Qt's: they use "slots" as a name.
#include "SCA_DupClassifier.h"
#include "SCA_DupDisplay.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"

#include "SCA_PixmapFactory.h"
#include "SCA_ThreadHandoff.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHash>
#include <QIcon>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QContextMenuEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimerEvent;
class QToolButton;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_DupActionProc;
class SCA_DupBarDelegate;
class SCA_DupClsView;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupSet;
class SCA_DupView;
class SCA_SqlManager;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;
class SPP_MainWindow;
struct tagSCA_CLS_CATEGORY;

class SCA_DupResultsDlg : public QDialog {
    Q_OBJECT
public:
    // Rows per tick, the tick and the bar pictures.
    static constexpr SCA_ULONG MAX_ROWS_PER_TICK = 500;
    static constexpr int TICK_MS = 100;

    // customRules may be null (a client without the server's custom rules):
    // the window then keeps an empty set of its own, edited for its life.
    // The rules are not read here, so a window may be built while they and
    // its report are still coming: built with a null report, it is given
    // the report through SetReport once both have come.
    SCA_DupResultsDlg(QWidget* parent, SPP_MainWindow* mainWindow, SPP_Config* config, SCA_DupConfigUser* user,
                      SCA_ConfigObj* params, SCA_SearchRuleSet* customRules, SCA_DupReport* report);
    ~SCA_DupResultsDlg() override;

    // The report of a window built without it, before UpdateDialog.
    void SetReport(SCA_DupReport* report);

    // Buttons, the first feed, the first classification and the timer; 1,
    // or 0 when the timer cannot be started (the window is then not run).
    int UpdateDialog();
    void SetDeleteReport(int flag) { m_deleteReport = flag; }
    // The configuration that keeps the program's own settings across its
    // runs (the save dialog's last format and type); the report's user
    // configuration when none is given.
    void SetSettingsUser(SPP_ConfigUser* settings) { m_settingsUser = settings; }
    int UpdateStatusBar();
    QToolButton* AddToolBarButton(const char* caption, const char* icon, unsigned long minWidth);
    int AddToolBarSeparator();
    int StopDisplay();
    int ResetAll();
    // The report check, then the file properties dialog; 1 when shown.
    int FileProperties(const char* path);

    // The set tree.
    int CreateDupView();
    int ResetDisplay();
    int UpdateDupView(unsigned long maxSets);
    int ContextMenuEvent(QContextMenuEvent* event);

    // The category panel.
    int CreateClsPanel();
    int CreateClsView();
    int ResetCls();
    int ClassifyDupSets();
    int ClsUpdateProgress();
    int ClsUpdateCompleted();
    int ClsUpdateView();
    int LoadUserNames();
    int ContextMenuEventCls(QContextMenuEvent* event);

    // Category filters.
    int KeyPressEventCls(QKeyEvent* event);
    int ClsFilterSelectCategories();
    int ClsFilterUnselectCategories();
    // The builders: one rule per selected category into the rules being
    // built and, with a target, one named rule list per category. 1 or 0.
    int ClsBuildFilterExtension(SCA_SearchRuleSet* target);
    int ClsBuildFilterPlugin(SCA_SearchRuleSet* target);
    int ClsBuildFilterSize(SCA_SearchRuleSet* target);
    int ClsBuildFilterUser(SCA_SearchRuleSet* target);
    int ClsBuildFilterTime(SCA_SearchRuleSet* target);
    int ClsBuildFilterDate(SCA_SearchRuleSet* target);
    int ClsBuildFilterYear(SCA_SearchRuleSet* target);
    int ClsBuildFilterHour(SCA_SearchRuleSet* target);
    int ClsBuildFilterDirectory(SCA_SearchRuleSet* target);
    int ClsBuildFilterAttributes(SCA_SearchRuleSet* target);
    int ClsBuildFilterRules(SCA_SearchRuleSet* target);

    // The origin warning before acting on a report of another host or day;
    // 1 to go ahead.
    int CheckReportValid();
    int InitChartsMenu(QMenu* menu);
    // Gives the target sets an action (-1: none, and no file marked); a set
    // without a marked file gets its newer files marked. 1.
    int SetAction(SCA_ULONG actionType, const char* value);
    // After a removal run: takes out the sets the run finished and those
    // with marked files but nothing to do, recounts, refreshes the status
    // bar. 1.
    int RemoveSelectedItems();
    // The sets the selection and action operations apply to: the
    // highlighted rows in tree order, or every row when none is.
    std::vector<SCA_DupSet*> GetTargetSets() const;
    int AddChartsAction(QMenu* menu, const char* icon, const char* text, unsigned long code);

    // What tests, the gallery and the other windows read.
    SCA_DupReport* GetReport() const { return m_report; }
    SCA_DupView* GetDupView() const { return m_dupView; }
    SCA_DupClsView* GetClsView() const { return m_clsView; }
    QComboBox* GetModeCombo() const { return m_modeCombo; }
    SCA_StatusLabel* GetClsStatus() const { return m_clsStatus; }
    QProgressBar* GetProgressBar() const { return m_progressBar; }
    QToolButton* GetClearFilterButton() const { return m_clearFilterButton; }
    QToolButton* GetButton(const char* caption) const;
    QLabel* GetDuplicatesLabel() const { return m_duplicatesLabel; }
    QLabel* GetSelectedLabel() const { return m_selectedLabel; }
    QSplitter* GetSplitter() const { return m_splitter; }
    SCA_DupDisplay* GetDisplay() { return &m_display; }
    SCA_DupClassifier* GetClassifier() { return &m_classifier; }
    SCA_SearchRuleList* GetFilterRules() const { return m_filterRules; }
    SCA_SearchRuleSet* GetCustomRules() const { return m_customRules; }
    int IsFilterActive() const { return m_filterActive; }
    int IsDisplayRunning() const { return m_displayRunning; }
    SCA_ULONG GetShownSets() const { return m_shownSets; }
    // The code of the mode chosen in the combo.
    SCA_ULONG GetSelectedMode() const;
    // The category record of a list row, the set of a tree row.
    static tagSCA_CLS_CATEGORY* CategoryOf(QTreeWidgetItem* item);
    static SCA_DupSet* SetOf(QTreeWidgetItem* item);
    // The bar picture a tree or list row shows in its last column.
    QPixmap GetBarPixmap(QTreeWidgetItem* item) const;
    // The icon of a picture file, read once in the process and shared by
    // every results window and its menus (GUI thread only).
    static QIcon ResourceIcon(const char* path);

public slots:
    void ClsModeChanged(int index);
    void ClsClearFilters();
    void ClsItemClicked(QTreeWidgetItem* item, int column);
    void ClsEditFilters();
    void ClsSetFilters();
    void ClsCopyToClipboard();
    void ClsExportToDatabase();
    void ClsExportCategoriesPdf();
    void ClsExportCategoriesCsv();
    void ClsExportCategoriesText();
    void ClsExportCategoriesHtml();
    void ClsExportCategoriesXml();
    void ClsExportCategoriesExcel();
    void ClsExportCategoriesJson();
    void ChartsMenuTriggered(QAction* action);
    void SetClicked(QTreeWidgetItem* item, int column);
    void OpenSet();
    void SelectOldestDuplicates();
    void SelectNewestDuplicates();
    void UnselectAllDuplicates();
    void ClearAllActions();
    void ReplaceWithShortcuts();
    void ReplaceWithHardLinks();
    void MoveDuplicatesTo();
    void CompressDuplicates();
    void CompressAndMoveTo();
    void DeleteDuplicates();
    void PreviewActions();
    void SearchFiles();
    void ViewSlides();
    void CopyToClipboard();
    void ExportToDatabase();
    void BatchExportReports();
    void SaveReport();
    void ViewReportInfo();

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Saving: the report file, the report database, the category document.
    int DoSaveReport(const char* path, unsigned long format, unsigned long type, unsigned long maxSets, int compress);
    int DoSaveToDatabase(unsigned long maxSets);
    int ExportFileCategories(unsigned long format);
    // The table exports' common steps: connect, ask for a plain table name,
    // make the table when missing. 1 with the name, or 0 (said to the user).
    int OpenExportTable(SCA_SqlManager* manager, int categories, std::string* table);
    // 1 when the category panel's classification has finished with files.
    int IsClsFinished();

private:
    typedef int (SCA_DupResultsDlg::*Builder)(SCA_SearchRuleSet* target);
    // The builder of a mode's categories; null for a mode without one.
    static Builder BuilderOf(SCA_ULONG mode);
    // The common frame of the builders: every selected row's category
    // record, in list order, through the shared mapping of the mode.
    int BuildCategoryRules(SCA_ULONG mode, SCA_SearchRuleSet* target);
    // The feed's waiting sets, read under the queue's lock.
    SCA_ULONG WaitingSets();
    // With a filter on, waits until the feed has marked the whole report,
    // taking its sets into the tree as the timer does: saves and charts
    // read the marks of every set.
    void FinishFilterMarks();
    // The classifier's progress while it runs, its categories once it has
    // ended: on every tick, and at once when its thread posts the end of a
    // run. A notice of a run since stopped or replaced finds the status
    // idle or running and does no more than a tick would.
    void FollowClassifier();
    void SetProgressStyle(int busy);
    // The selection colours of the set tree and the category list.
    static const char* TreeStyle();
    // A menu button of the toolbar: its entries call the named slots.
    QMenu* AddMenu(QToolButton* button);
    const QIcon& ActionIcon(SCA_ULONG actionType);
    // What HoldWorkers stopped: the feed before it drained, a classifier
    // run before it ended.
    struct HeldWorkers {
        int feeding;
        int classifying;
    };
    // Stops the feed and the classifier before the report's sets change.
    HeldWorkers HoldWorkers();
    // Runs an operation on each target set with both workers held, then
    // recounts and rebuilds the tree; an interrupted classification starts
    // again.
    template <typename Operation>
    void ChangeTargetSets(Operation operation);
    // Icons and original of one set row after its set changed.
    void RefreshSetRow(QTreeWidgetItem* row, SCA_DupSet* set);

    SPP_MainWindow* m_mainWindow;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SPP_ConfigUser* m_settingsUser = nullptr;
    SCA_ConfigObj* m_params;
    // The window's own custom rules when the caller has none; declared
    // before the classifier, which keeps the pointer.
    std::unique_ptr<SCA_SearchRuleSet> m_ownCustomRules;
    SCA_SearchRuleSet* m_customRules;
    SCA_DupReport* m_report;
    int m_deleteReport = 0;
    SCA_DupDisplay m_display;
    SCA_DataQueue<SCA_DupSet*>* m_displayQueue;
    SCA_ULONG m_shownSets = 0;
    int m_displayRunning = 0;
    // Takes the classifier's end notice to the window's thread; declared
    // before the classifier, so it outlasts any notice the classifier sends.
    SCA_ThreadHandoff m_toGui{this};
    SCA_DupClassifier m_classifier;
    int m_reportIsLocalAndCurrent = 0;
    int m_askBeforeActing = 1;
    int m_timerId = 0;
    QBoxLayout m_mainLayout{QBoxLayout::TopToBottom};
    QBoxLayout m_toolBar{QBoxLayout::LeftToRight};
    QSplitter* m_splitter = nullptr;
    SCA_DupView* m_dupView = nullptr;
    SCA_DupClsView* m_clsView = nullptr;
    QFrame* m_clsBar = nullptr;
    QComboBox* m_modeCombo = nullptr;
    SCA_StatusLabel* m_clsStatus = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QToolButton* m_clearFilterButton = nullptr;
    SCA_SearchRuleList* m_filterRules;
    // The rules a filter is built into before the feed is stopped and they
    // replace the feed's own.
    SCA_SearchRuleList m_buildRules;
    int m_filterActive = 0;
    SCA_PixmapFactory m_pixmapFactory;
    QToolButton* m_selectButton = nullptr;
    QToolButton* m_actionsButton = nullptr;
    QToolButton* m_executeButton = nullptr;
    QToolButton* m_chartsButton = nullptr;
    QToolButton* m_slidesButton = nullptr;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QToolButton* m_exportButton = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_duplicatesLabel = nullptr;
    QLabel* m_selectedLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    // The removal run whose outcome RemoveSelectedItems reads; null outside
    // a run.
    SCA_DupActionProc* m_actionProc = nullptr;

    // Pictures shared by every row: the set icons and the action icons.
    QIcon m_setIcon;
    QIcon m_setSelectedIcon;
    QIcon m_actionIcons[7];
    // The bars of the last column, drawn when a row is painted.
    SCA_DupBarDelegate* m_setBars = nullptr;
    SCA_DupBarDelegate* m_clsBars = nullptr;
    // The total the category bars are shares of (the classifier's run).
    SCA_UINT64 m_clsTotalSpace = 0;
    // The file-type icons of the first category rows, asked for when a row
    // is first painted; a null icon where the platform has none.
    QHash<const tagSCA_CLS_CATEGORY*, QIcon> m_typeIcons;
};
