// The category panel of the results window: the mode combo, the
// classification runs, the category list and its context menu.
#include "SCA_DupResultsDlg.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SPP_ReportFormat.h"

#include "SCA_DupBarDelegate.h"
#include "SCA_DupCategoryItem.h"
#include "SCA_DupClsView.h"
#include "SCA_DupIconDelegate.h"
#include "SCA_GuiText.h"
#include "SCA_Pixmap.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_SearchRulesSetDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// One entry of the mode combo. The code is the value that counts: it travels as the item's data,
// goes to the classifier as the mode and is what the special cases here (103, 113) test.
struct ModeEntry {
    const char* text;
    const char* icon;
    SCA_ULONG code;
};

// The order here is the order in the combo and is independent of the codes, so entries can be
// moved freely. The first one is the mode a new window starts with, since Qt makes the first item
// added to an empty combo the current one.
const ModeEntry kModes[] = {
    {"Categorize By Extension", ":/images/filter_all_16px.png", 100},
    {"Categorize By File Size", ":/images/size_16px.png", 102},
    {"Categorize By Creation Time", ":/images/time_16px.png", 104},
    {"Categorize By Modification Time", ":/images/time_16px.png", 105},
    {"Categorize By Last Access Time", ":/images/time_16px.png", 106},
    {"Categorize By Creation Date", ":/images/date_16px.png", 107},
    {"Categorize By Modification Date", ":/images/date_16px.png", 108},
    {"Categorize By Last Access Date", ":/images/date_16px.png", 109},
    {"Categorize By Creation Year", ":/images/year_16px.png", 117},
    {"Categorize By Modification Year", ":/images/year_16px.png", 118},
    {"Categorize By Last Access Year", ":/images/year_16px.png", 119},
    {"Categorize By Creation Hour", ":/images/time_16px.png", 121},
    {"Categorize By Modification Hour", ":/images/time_16px.png", 122},
    {"Categorize By Last Access Hour", ":/images/time_16px.png", 123},
    {"Categorize By Top Directory", ":/images/folder_16px.png", 116},
    {"Categorize By File Attributes", ":/images/attr_16px.png", 115},
    {"Categorize By Custom Rules", ":/images/profile_16px.png", 113},
    {"Categorize By User Name", ":/images/user_16px.png", 103},
    {"Categorize By File Type", ":/images/plugin_16px.png", 101},
};

// The icon for the category rows of a finished run, looked up by mode code. It repeats the icons
// of kModes, so a mode added there needs a case here too unless the plugin icon suits it; mode 101
// gets its icon through the default.
const char* ModeIcon(SCA_ULONG mode)
{
    switch (mode) {
    case 100: return ":/images/filter_all_16px.png";
    case 102: return ":/images/size_16px.png";
    case 103: return ":/images/user_16px.png";
    case 104:
    case 105:
    case 106:
    case 121:
    case 122:
    case 123: return ":/images/time_16px.png";
    case 107:
    case 108:
    case 109: return ":/images/date_16px.png";
    case 113: return ":/images/profile_16px.png";
    case 115: return ":/images/attr_16px.png";
    case 116: return ":/images/folder_16px.png";
    case 117:
    case 118:
    case 119: return ":/images/year_16px.png";
    default: return ":/images/plugin_16px.png";
    }
}

// Rows that ask the platform for a file-type icon; the rest show the
// mode's icon, so thousands of extensions list quickly.
constexpr SCA_ULONG kTypeIconRows = 100;

// qsort order for an array of record pointers, largest disk space first: with 10 and 30 it returns
// 1, which puts 30 ahead. The values are compared, not subtracted, because a 64-bit difference
// does not fit the int result. Equal sizes return 0, and qsort promises no order among those.
int CompareBySpace(const void* a, const void* b)
{
    SCA_UINT64 x = (*static_cast<tagSCA_CLS_CATEGORY* const*>(a))->diskSpace;
    SCA_UINT64 y = (*static_cast<tagSCA_CLS_CATEGORY* const*>(b))->diskSpace;
    return x < y ? 1 : (x > y ? -1 : 0);
}

// A sunken line for the category bar. Both are added with stretch 1, so they share the spare width
// and keep the status label between them.
QFrame* BarLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(18);
    return line;
}

} // namespace

// The pointer sits in column 0 under Qt::UserRole and leads to a record in the classifier's hash,
// not to a copy. It may be used only until the classifier is cleared, so it must not be kept
// across ResetCls or ClassifyDupSets. A null item gives null.
tagSCA_CLS_CATEGORY* SCA_DupResultsDlg::CategoryOf(QTreeWidgetItem* item)
{
    return item ? static_cast<tagSCA_CLS_CATEGORY*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Builds the bar between the set tree and the category list and adds it to the splitter, which
// must exist by then. The widgets start in the same idle state that ResetCls restores later.
int SCA_DupResultsDlg::CreateClsPanel()
{
    m_clsBar = new QFrame(m_splitter);
    m_clsBar->setFixedHeight(24);
    auto* row = new QHBoxLayout(m_clsBar);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_modeCombo = new QComboBox(m_clsBar);
    m_modeCombo->setFixedHeight(22);
    m_modeCombo->setMaxVisibleItems(20);
    for (const ModeEntry& m : kModes)
        m_modeCombo->addItem(ResourceIcon(m.icon), m.text, QVariant::fromValue<quint32>(m.code));
    // At least 200 pixels, and wide enough for the longest mode whole.
    m_modeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A size hint of 180 gives 200, one of 260 gives 260. The hint is taken after the items were
    // added, because it depends on their texts.
    m_modeCombo->setFixedWidth(std::max(200, m_modeCombo->sizeHint().width()));
    row->addWidget(m_modeCombo, 0);
    row->addSpacing(10);
    row->addWidget(BarLine(m_clsBar), 1);
    row->addSpacing(10);

    m_clsStatus = new SCA_StatusLabel(m_clsBar);
    m_clsStatus->setFixedHeight(20);
    m_clsStatus->setFixedWidth(220);
    m_clsStatus->SetFontSize(11);
    m_clsStatus->SetBoldFont(0);
    m_clsStatus->SetStatusString(0, "File Categories");
    m_clsStatus->GetTextLabel()->setAlignment(Qt::AlignCenter);
    row->addWidget(m_clsStatus, 0);
    row->addSpacing(10);
    row->addWidget(BarLine(m_clsBar), 1);
    row->addSpacing(10);

    m_progressBar = new QProgressBar(m_clsBar);
    m_progressBar->setFixedHeight(18);
    m_progressBar->setFixedWidth(120);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(true);
    SetProgressStyle(0);
    row->addWidget(m_progressBar, 0);
    row->addSpacing(4);

    m_clearFilterButton = new QToolButton(m_clsBar);
    m_clearFilterButton->setAutoRaise(true);
    m_clearFilterButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_clearFilterButton->setIconSize(QSize(16, 16));
    m_clearFilterButton->setIcon(ResourceIcon(":/images/clear_16px.png"));
    m_clearFilterButton->setToolTip("Clear File Filter");
    m_clearFilterButton->setEnabled(false);
    connect(m_clearFilterButton, &QToolButton::clicked, this, &SCA_DupResultsDlg::ClsClearFilters);
    row->addWidget(m_clearFilterButton, 0);
    row->addSpacing(3);
    m_splitter->addWidget(m_clsBar);

    // Connected last on purpose: adding the first item already changes the current index, and
    // ClsModeChanged would then run ResetCls on widgets that have not been created yet.
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this, &SCA_DupResultsDlg::ClsModeChanged);
    return 1;
}

// Sets up the category list with its header hidden and sorting off, so rows stay in the order
// ClsUpdateView adds them. Columns 0 and 4 are painted by delegates that fetch the category record
// at paint time.
int SCA_DupResultsDlg::CreateClsView()
{
    m_clsView = new SCA_DupClsView(m_splitter, this);
    m_clsView->setStyleSheet(TreeStyle());
    m_clsView->setRootIsDecorated(false);
    m_clsView->setUniformRowHeights(true);
    m_clsView->setSortingEnabled(false);
    m_clsView->setItemsExpandable(false);
    m_clsView->setAllColumnsShowFocus(true);
    m_clsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_clsView->setIconSize(QSize(16, 16));
    m_clsView->setColumnCount(5);
    m_clsView->setHeaderLabels({"", "Category", "Files", "Space", "Space (%)"});
    const int widths[5] = {22, 280, 80, 80, 80};
    for (int c = 0; c < 5; ++c)
        m_clsView->setColumnWidth(c, widths[c]);
    m_clsView->header()->setSectionsMovable(false);
    m_clsView->header()->hide();
    // The bar is the category's share of m_clsTotalSpace: 50 of a total of 200 fills a quarter.
    // The record is read from column 0 of the same row, the one column that carries it; a row
    // without a record returns false and leaves both values unset.
    m_clsBars = new SCA_DupBarDelegate(m_clsView, SCA_DupBarDelegate::PercentText,
                                       [this](const QModelIndex& index, SCA_UINT64* value, SCA_UINT64* total) {
                                           auto* cat = static_cast<tagSCA_CLS_CATEGORY*>(
                                               index.siblingAtColumn(0).data(Qt::UserRole).value<void*>());
                                           if (!cat)
                                               return false;
                                           *value = cat->diskSpace;
                                           *total = m_clsTotalSpace;
                                           return true;
                                       });
    m_clsView->setItemDelegateForColumn(4, m_clsBars);
    // A MIME lookup by name costs milliseconds for an extension it does not
    // know: the first rows ask for their file-type icon only when painted.
    m_clsView->setItemDelegateForColumn(
        0, new SCA_DupIconDelegate(m_clsView, [this](const QModelIndex& index) {
            auto* cat = static_cast<tagSCA_CLS_CATEGORY*>(index.data(Qt::UserRole).value<void*>());
            // Rows 0 to 99 may ask for a file-type icon, and only when their category has a sample
            // path to ask with.
            if (!cat || index.row() >= static_cast<int>(kTypeIconRows) || !cat->samplePath || !*cat->samplePath)
                return QIcon();
            // The cache is keyed by the record's address. It has to be emptied whenever the
            // records are, or a new record at a reused address would show an old icon.
            auto found = m_typeIcons.constFind(cat);
            if (found != m_typeIcons.constEnd())
                return *found;
            SCA_Pixmap typeIcon;
            QIcon icon;
            if (m_pixmapFactory.CreateFileTypeIconSmall(cat->samplePath, &typeIcon) && !typeIcon.GetPixmap().isNull())
                icon = QIcon(typeIcon.GetPixmap());
            // A null icon is stored as well, so a failed lookup is not repeated at each repaint.
            m_typeIcons.insert(cat, icon);
            return icon;
        }));
    m_splitter->addWidget(m_clsView);
    connect(m_clsView, &QTreeWidget::itemDoubleClicked, this, &SCA_DupResultsDlg::ClsItemClicked);
    return 1;
}

// Starts the panel over for the mode now in the combo: reset, load the owners if the mode needs
// them, rebuild a filtered tree, classify. The index is ignored and the mode read from the combo,
// so ClsEditFilters can call this directly to run the same mode again.
void SCA_DupResultsDlg::ClsModeChanged(int)
{
    SCA_ULONG mode = GetSelectedMode();
    // Saved first because ResetCls clears the flag.
    int wasFiltered = m_filterActive;
    ResetCls();
    // Mode 103 groups by user name, which needs the owners in the report; a report that already
    // shows users skips the load. The classifier is no obstacle here, as ResetCls has just stopped
    // it.
    if (mode == 103 && m_report && !m_report->GetShowUsers()) {
        // The loader writes the owners into the report: the feed stops
        // reading it meanwhile and starts again afterwards.
        int feeding = m_displayRunning;
        if (feeding) {
            m_display.StopProcess(0);
            m_displayRunning = 0;
        }
        int loaded = LoadUserNames();
        if (feeding && !wasFiltered)
            ResetDisplay();
        if (!loaded)
            return;
    }
    // ResetCls dropped the filter but the tree still shows the filtered sets, so it is fed again
    // to match.
    if (wasFiltered) {
        ResetDisplay();
        UpdateStatusBar();
    }
    // With no report or no sets there is nothing to count, and the panel stays in its reset state.
    if (m_report && m_report->GetDupSetCount() > 0)
        ClassifyDupSets();
}

// Returns the panel to idle and switches the category filter off. It does not touch the set tree:
// a caller that may have had a filter on must call ResetDisplay afterwards, as ClsModeChanged and
// PreviewActions do.
int SCA_DupResultsDlg::ResetCls()
{
    SCA_ULONG mode = GetSelectedMode();
    // Tests for anything but idle rather than for running, so a run that has ended but was not yet
    // collected by ClsUpdateCompleted is stopped too.
    if (m_classifier.GetProcessStatus() != SCA_STATUS_IDLE)
        m_classifier.StopProcess();
    // The rows and the icon cache hold pointers to the classifier's records, so both are emptied
    // before ClearAll drops those records.
    m_clsView->clear();
    m_typeIcons.clear();
    m_classifier.ClearAll();
    m_clsTotalSpace = 0;
    m_clsStatus->SetBoldFont(0);
    m_clsStatus->SetStatusString(0, "File Categories");
    m_progressBar->setValue(0);
    SetProgressStyle(0);
    m_filterActive = 0;
    m_clearFilterButton->setEnabled(false);
    // ClassifyDupSets does not do this itself, so edited custom rules must pass through here
    // before the next run; ClsEditFilters gets here by way of ClsModeChanged.
    if (mode == 113)
        m_classifier.InitCustomRules();
    return 1;
}

// Starts a run for the current mode and returns without waiting for it; FollowClassifier brings in
// the progress and the categories. Unlike ResetCls it leaves m_filterActive alone, so a recount
// after a selection or action change does not end a filter.
int SCA_DupResultsDlg::ClassifyDupSets()
{
    SCA_ULONG mode = GetSelectedMode();
    if (m_classifier.GetProcessStatus() != SCA_STATUS_IDLE)
        m_classifier.StopProcess();
    m_clsView->clear();
    m_typeIcons.clear();
    m_classifier.ClearAll();
    m_clsTotalSpace = 0;
    m_clsStatus->SetBoldFont(1);
    m_clsStatus->SetStatusString(2, "Updating File Categories ...");
    m_progressBar->setValue(0);
    // The busy style stays until ClsUpdateCompleted or ResetCls takes it back.
    SetProgressStyle(1);
    return m_classifier.Classify(m_report, mode, 0, nullptr);
}

int SCA_DupResultsDlg::ClsUpdateProgress()
{
    m_progressBar->setValue(static_cast<int>(m_classifier.GetProgress()));
    return 1;
}

// Collects an ended run. The classifier is stopped first, which also ends its completed status,
// and only then are its records read into the list.
int SCA_DupResultsDlg::ClsUpdateCompleted()
{
    m_classifier.StopProcess();
    ClsUpdateView();
    m_clsStatus->SetBoldFont(0);
    m_clsStatus->SetStatusString(0, "File Categories");
    // Set outright, because the last progress read on a tick may have been lower.
    m_progressBar->setValue(100);
    SetProgressStyle(0);
    return 1;
}

// Fills the list from the classifier's hash in two passes, one to count the records and one to
// gather their pointers, then sorts them by space and makes one row for each. It must not run
// while the classifier is still adding categories. Returns 0 only when the pointer array cannot be
// allocated.
int SCA_DupResultsDlg::ClsUpdateView()
{
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash = m_classifier.GetCatHash();
    SCA_ULONG count = 0;
    for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b)
        if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b))
            count += bucket->Count();
    m_clsView->clear();
    m_typeIcons.clear();
    m_clsTotalSpace = m_classifier.GetTotalSpace();
    // Uses the mode of the run that produced the records, not the combo's current choice.
    QIcon modeIcon = SCA_ThemeIcon(ModeIcon(m_classifier.GetClsMode()));
    // Leaves before the allocation, since malloc of zero bytes may return null and would be
    // reported as a failure.
    if (count == 0)
        return 1;

    auto* records = static_cast<tagSCA_CLS_CATEGORY**>(std::malloc(sizeof(tagSCA_CLS_CATEGORY*) * count));
    if (!records) {
        SCA_REPORT(5, "Cannot alloc category list");
        return 0;
    }
    SCA_ULONG filled = 0;
    // Buckets may be null and are skipped. The test against count keeps the writes inside the
    // array: buckets of 2 and 3 records give 5 slots, and filling ends at 5.
    for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS && filled < count; ++b)
        if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b))
            for (auto* it = bucket->GetHead(); it && filled < count; it = it->next)
                records[filled++] = it->element;
    std::qsort(records, filled, sizeof(tagSCA_CLS_CATEGORY*), &CompareBySpace);

    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(filled));
    // The first rows' file-type icons replace the mode's one when painted.
    for (SCA_ULONG i = 0; i < filled; ++i)
        rows.append(new SCA_DupCategoryItem(records[i], modeIcon));
    // Frees the array of pointers only; the records remain in the hash, and the rows go on using
    // them.
    std::free(records);
    // Adds the rows in one call, so the view handles one insertion instead of thousands; the view
    // owns them from here on.
    m_clsView->addTopLevelItems(rows);
    return 1;
}

// Loads the file owners into the report behind a modal progress dialog. It returns 1 only for a
// completed load; a load that could not start, was left early or failed gives 0. The caller must
// have stopped the feed and the classifier, as the loader writes to the report they read.
int SCA_DupResultsDlg::LoadUserNames()
{
    SCA_DupReportLoader loader(m_config, m_user, m_params, nullptr);
    loader.SCA_DupJobProgress::SetStatusString("%s", "Scanning Duplicate Files User Names ...");
    if (!loader.LoadUsers(m_report))
        return 0;
    SCA_ProgressDlgEx dialog(this, &loader, 1, 1);
    if (!dialog.StartProcess())
        return 0;
    dialog.exec();
    SCA_ULONG status = loader.GetProcessStatus();
    // The dialog was closed with the load still going. The loader is a local object working on the
    // report, so it is stopped before this method returns and destroys it.
    if (status == SCA_STATUS_RUNNING) {
        loader.StopAll();
        return 0;
    }
    if (status == SCA_STATUS_COMPLETED)
        return 1;
    SCA_REPORT(5, "SCA_DupResultsDlg::LoadUserNames: Cannot load user names (ERR:" SCA_FMT_UL ")",
               loader.GetErrorCode());
    return 0;
}

// Builds the menu afresh at each request, so its entries reflect the state at that moment. Exports
// and filters need a classification that counted at least one file; clearing needs an active
// filter.
int SCA_DupResultsDlg::ContextMenuEventCls(QContextMenuEvent* event)
{
    bool categorized = m_classifier.GetTotalFiles() > 0;
    QMenu menu(this);
    QAction* exportReports = menu.addAction(SCA_ThemeIcon(":/images/folder_16px.png"), "Export Reports ...");
    connect(exportReports, &QAction::triggered, this, &SCA_DupResultsDlg::BatchExportReports);
    exportReports->setEnabled(categorized);
    menu.addSeparator();
    QMenu* exports = menu.addMenu(SCA_ThemeIcon(":/images/save_16px.png"), "Export Categories");
    exports->setEnabled(categorized);
    // Adds an entry bound to a slot and returns it, so that the caller can enable or disable it in
    // the same statement. A null icon gives a text-only entry.
    auto add = [&](QMenu* m, const char* icon, const char* text, void (SCA_DupResultsDlg::*slot)()) {
        QAction* action = icon ? m->addAction(SCA_ThemeIcon(icon), text) : m->addAction(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The formats come from the shared list for categories, so this menu follows that list. The
    // code is copied for the lambda because f is gone once the loop ends, before the menu is even
    // shown.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_CATEGORIES)) {
        const SCA_ULONG code = f->code;
        connect(exports->addAction(SCA_ThemeIcon(f->icon), f->exportText), &QAction::triggered, this,
                [this, code] { ExportFileCategories(code); });
    }
    exports->addSeparator();
    add(exports, ":/images/database_16px.png", "To SQL Database ...", &SCA_DupResultsDlg::ClsExportToDatabase);
    add(exports, nullptr, "Copy To Clipboard", &SCA_DupResultsDlg::ClsCopyToClipboard);
    menu.addSeparator();
    add(&menu, ":/images/filter_all_16px.png", "Apply Selected Filters ...", &SCA_DupResultsDlg::ClsSetFilters)
        ->setEnabled(categorized);
    add(&menu, ":/images/clear_16px.png", "Clear Selected Filters", &SCA_DupResultsDlg::ClsClearFilters)
        ->setEnabled(m_filterActive != 0);
    // Custom rules matter only to mode 113, so editing them is offered there alone.
    if (GetSelectedMode() == 113) {
        menu.addSeparator();
        add(&menu, ":/images/options_16px.png", "Edit Custom Filters ...", &SCA_DupResultsDlg::ClsEditFilters);
    }
    menu.exec(event->globalPos());
    return 1;
}

// Edits the custom rules and classifies again with them. The set is updated only after the dialog
// was accepted; cancelling returns before that and leaves a running classification undisturbed.
void SCA_DupResultsDlg::ClsEditFilters()
{
    SCA_SearchRulesSetDlg dialog(this, m_config, m_user, m_params, "Custom File Filters", "Custom Filter");
    dialog.FillDialog(m_customRules);
    if (dialog.exec() != 1)
        return;
    // The classifier reads the set while it runs: it stops before the set
    // changes (the mode change starts it again).
    if (m_classifier.GetProcessStatus() != SCA_STATUS_IDLE)
        m_classifier.StopProcess();
    dialog.UpdateSet(m_customRules);
    // Called directly because the combo's index has not changed and so sends no signal. A category
    // filter that was on ends here as well, and the tree is rebuilt without it.
    ClsModeChanged(m_modeCombo->currentIndex());
}
