// The set tree of the results window: the feed that fills it, the tick
// that takes the sets off the feed's queue, and its context menu.
#include "SCA_DupResultsDlg.h"

#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_Format.h"
#include "SCA_Sync.h"
#include "SCA_ThemeIcon.h"
#include "SPP_PathHash.h"

#include "SCA_DupBarDelegate.h"
#include "SCA_DupView.h"
#include "SCA_GuiText.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QTimerEvent>

#include <cstdio>
#include <vector>

namespace {

const char* const kTreeStyle =
    "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

const char* const kBusyStyle =
    "QProgressBar { color: #302010; font-weight: bold; border: 1px solid #AE912D; text-align: center;} "
    "QProgressBar::chunk { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0.0 #F2EBBB, stop: "
    "0.5 #F2DA55, stop: 1.0 #F2EBBB); width: 1px; }";

const char* const kIdleStyle =
    "QProgressBar { color: #101010; font-weight: normal; border: 1px solid #808080; text-align: center;} "
    "QProgressBar::chunk { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0.0 #f8fdff, stop: "
    "0.5 #d8dddf, stop: 0.7 #d8dddf, stop: 1.0 #f8fdff); width: 1px; }";

// Indexed by action type, so the order matters: entry 0 is the fallback and entries 1 to 6 belong
// to the types of the same number.
const char* const kActionIconNames[7] = {
    ":/images/ask_16px.png",       ":/images/link_16px.png",      ":/images/file_delete_16px.png",
    ":/images/file_move_16px.png", ":/images/gzip_file_16px.png", ":/images/gzip_move_16px.png",
    ":/images/hard_link_16px.png",
};

} // namespace

// Gives code outside this file access to the sheet, which has internal linkage here.
const char* SCA_DupResultsDlg::TreeStyle()
{
    return kTreeStyle;
}

// The timer tick calls this again and again while the feed is busy, so most calls find the sheet
// already set.
void SCA_DupResultsDlg::SetProgressStyle(int busy)
{
    // The same sheet again would restyle the bar for nothing.
    const char* style = busy ? kBusyStyle : kIdleStyle;
    if (m_progressBar->styleSheet() != QLatin1String(style))
        m_progressBar->setStyleSheet(style);
}

const QIcon& SCA_DupResultsDlg::ActionIcon(SCA_ULONG actionType)
{
    // Types outside 1 to 6 fall back to entry 0, which also keeps the index inside both arrays:
    // type 4 gives the gzip_file icon, type 9 the ask icon.
    SCA_ULONG index = actionType >= 1 && actionType <= 6 ? actionType : 0;
    // Icons are loaded on first use; a null icon marks an entry that has not been loaded.
    if (m_actionIcons[index].isNull())
        m_actionIcons[index] = ResourceIcon(kActionIconNames[index]);
    return m_actionIcons[index];
}

// Reads back the pointer that UpdateDupView stored in column 0. The cast cannot check its type, so
// pass rows of the set tree only. A null item or a row without the pointer gives null.
SCA_DupSet* SCA_DupResultsDlg::SetOf(QTreeWidgetItem* item)
{
    return item ? static_cast<SCA_DupSet*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

int SCA_DupResultsDlg::CreateDupView()
{
    m_dupView = new SCA_DupView(m_splitter, this);
    m_dupView->setRootIsDecorated(false);
    m_dupView->setUniformRowHeights(true);
    // Rows keep the order in which the feed delivers them.
    m_dupView->setSortingEnabled(false);
    m_dupView->setItemsExpandable(false);
    m_dupView->setAllColumnsShowFocus(true);
    m_dupView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_dupView->setIconSize(QSize(16, 16));
    m_dupView->header()->setSectionsMovable(false);
    m_dupView->setStyleSheet(kTreeStyle);
    m_dupView->setColumnCount(6);
    // Seven labels raise the column count to seven, so the columns run from 0 to 6.
    m_dupView->setHeaderLabels({"", "Original File", "", "Action", "Duplicates", "File Size", "Disk Space"});
    const int widths[7] = {22, 280, 22, 96, 80, 80, 100};
    for (int c = 0; c < 7; ++c)
        m_dupView->setColumnWidth(c, widths[c]);
    // The delegate asks this callback for its two figures when it needs them, so they come from
    // the live set and report and are not stored in the row.
    m_setBars = new SCA_DupBarDelegate(m_dupView, SCA_DupBarDelegate::SizeText,
                                       [this](const QModelIndex& index, SCA_UINT64* value, SCA_UINT64* total) {
                                           // The index given belongs to the bar's column, while
                                           // the set pointer is kept in column 0 of the same row.
                                           SCA_DupSet* set = static_cast<SCA_DupSet*>(
                                               index.siblingAtColumn(0).data(Qt::UserRole).value<void*>());
                                           if (!set || !m_report)
                                               return false;
                                           *value = set->GetDiskSpace();
                                           *total = m_report->GetDiskSpace();
                                           return true;
                                       });
    // UpdateDupView writes no text into column 6, and GetBarPixmap asks for the bar by the same
    // number; change them together.
    m_dupView->setItemDelegateForColumn(6, m_setBars);
    m_splitter->addWidget(m_dupView);
    connect(m_dupView, &QTreeWidget::itemDoubleClicked, this, &SCA_DupResultsDlg::SetClicked);
    return 1;
}

void SCA_DupResultsDlg::SetClicked(QTreeWidgetItem*, int)
{
    OpenSet();
}

// Falls back to mode 100 while the combo box does not exist.
SCA_ULONG SCA_DupResultsDlg::GetSelectedMode() const
{
    return m_modeCombo ? m_modeCombo->currentData(Qt::UserRole).value<quint32>() : 100;
}

// Starts the tree over. It adds no rows itself: the feed queues sets, and later timer ticks move
// them into the tree. Returns 0 with the tree empty if there is no report or the feed does not
// start.
int SCA_DupResultsDlg::ResetDisplay()
{
    SCA_ULONG mode = GetSelectedMode();
    // The feed is stopped before the rows and the counter are reset, so that it does not go on
    // submitting sets for the old display.
    m_display.StopProcess(0);
    m_dupView->clear();
    m_shownSets = 0;
    if (!m_report || !m_display.StartProcess(m_report, m_filterActive, mode, m_report->GetMaxDisplaySet()))
        return 0;
    // Makes timerEvent start taking sets from the queue and showing progress.
    m_displayRunning = 1;
    UpdateStatusBar();
    return 1;
}

// Counts the queued sets under the queue's mutex, as the feed's thread uses the queue too. The
// result is a snapshot that may be outdated on return. A missing mutex or a failed lock also reads
// as 0.
SCA_ULONG SCA_DupResultsDlg::WaitingSets()
{
    SCA_Mutex* mutex = m_displayQueue->GetMutex();
    if (!mutex || mutex->Lock(SCA_INFINITE) != SCA_WAIT_OK)
        return 0;
    SCA_ULONG count = m_displayQueue->Count();
    mutex->Unlock();
    return count;
}

// Blocks until a filtered feed has ended, doing the timer tick's work itself, because the feed
// would otherwise wait on a full queue that nobody empties. Without a filter it returns at once.
// Sets still queued when the feed ends are left for the next ticks.
void SCA_DupResultsDlg::FinishFilterMarks()
{
    if (!m_filterActive)
        return;
    // The feed ends by itself once its queue is drained below the throttle.
    while (m_display.GetProcessStatus() == SCA_STATUS_RUNNING) {
        if (WaitingSets())
            UpdateDupView(MAX_ROWS_PER_TICK);
        else
            SCA_Sleep(1);
    }
}

void SCA_DupResultsDlg::timerEvent(QTimerEvent* event)
{
    // Other timers of the dialog go to the base class.
    if (event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    if (m_displayRunning) {
        // The row limit keeps a single tick short, so the window stays responsive while a long
        // queue is worked off.
        if (WaitingSets())
            UpdateDupView(MAX_ROWS_PER_TICK);
        // The status is read before the counts. If the feed ends in between, the old status merely
        // costs one more tick; read the other way round, sets submitted last could be missed.
        SCA_ULONG status = m_display.GetProcessStatus();
        SCA_ULONG queued = m_display.GetSubmittedSets();
        // An ended feed still counts as busy until its sets are in the tree: with 250 submitted
        // and 200 shown, the ticks go on.
        bool busy = status == SCA_STATUS_RUNNING || queued != m_shownSets || WaitingSets() > 0;
        if (busy) {
            SCA_ULONG sets = m_report ? m_report->GetDupSetCount() : 0;
            // A filtered feed is measured against all sets, an unfiltered one against the display
            // limit if that is lower. With 5000 sets, a limit of 1000 and 250 examined, the bar
            // shows 25 without a filter and 5 with one.
            SCA_ULONG total = m_filterActive ? sets : std::min(sets, m_report ? m_report->GetMaxDisplaySet() : 0);
            double examined = m_display.GetReadySetCount();
            // The count is held as a double so the division keeps its fraction; a total of 0 gives
            // 0 instead of a division by zero.
            int value = total ? static_cast<int>(examined / total * 100.0) : 0;
            SetProgressStyle(1);
            m_progressBar->setValue(value);
        } else {
            SetProgressStyle(0);
            m_progressBar->setValue(100);
            // Later ticks skip this block until ResetDisplay starts the feed again.
            m_displayRunning = 0;
        }
    }
    // Runs on each tick of this timer, even with the feed idle, since the classifier runs
    // independently of it.
    FollowClassifier();
}

// Polls the classifier. A failed run is finished the same way as a completed one, and
// ClsUpdateCompleted is called again on each tick for as long as the status stays at either value.
void SCA_DupResultsDlg::FollowClassifier()
{
    SCA_ULONG clsStatus = m_classifier.GetProcessStatus();
    if (clsStatus == SCA_STATUS_RUNNING)
        ClsUpdateProgress();
    else if (clsStatus == SCA_STATUS_COMPLETED || clsStatus == SCA_STATUS_FAILED)
        ClsUpdateCompleted();
}

// Moves at most maxSets sets from the queue into the tree. The rows are collected first and
// inserted in one call, which spares the view an update per row.
int SCA_DupResultsDlg::UpdateDupView(unsigned long maxSets)
{
    std::vector<QTreeWidgetItem*> rows;
    rows.reserve(maxSets);
    SPP_PathHash* paths = m_report ? m_report->GetPathHash() : nullptr;
    char path[4096];
    char text[260];
    // Larger than the path buffer, leaving 64 bytes for the wording around a long path.
    char action[sizeof(path) + 64];
    for (unsigned long i = 0; i < maxSets; ++i) {
        SCA_DupSet* set = nullptr;
        // An empty queue ends the batch early; the rows gathered so far are still added below.
        if (!m_displayQueue->Get(&set, 0) || !set)
            break;
        // The 0 is the item's type, not a parent: the row belongs to no tree until
        // addTopLevelItems takes it over.
        auto* row = new QTreeWidgetItem(0);
        row->setIcon(0, set->GetSelectedFileCount() ? m_setSelectedIcon : m_setIcon);
        // The row stores a bare pointer and does not own the set, so the set must outlive the row.
        row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(set)));
        // A set with no original chosen is shown under the first file of its list.
        SCA_DupFile* shown = set->GetOriginalFile();
        if (!shown)
            set->GetFileList()->GetHeadItem(&shown);
        // Emptied for each row, because the call below is skipped without a file or path table and
        // the previous row's path would show again.
        path[0] = '\0';
        if (shown && paths)
            paths->BuildFullName(shown->GetPathId(), shown->GetName(), path, sizeof(path));
        row->setText(1, SCA_ToShownQString(path));
        row->setIcon(2, ActionIcon(set->GetActionType()));
        // The description names the original or the target: shown whole,
        // escaped as every name is.
        action[0] = '\0';
        set->BuildActionTypeDescr(paths, action, sizeof(action));
        row->setText(3, SCA_ToShownQString(action));
        // A destination seldom fits the column: the whole text on hover.
        row->setToolTip(3, row->text(3));
        row->setText(4, QString::number(static_cast<long>(set->GetFileCount())));
        SCA_FormatSize(set->GetFileSize(), text, sizeof(text));
        row->setText(5, SCA_ToQString(text));
        rows.push_back(row);
    }
    if (!rows.empty()) {
        m_dupView->addTopLevelItems(QList<QTreeWidgetItem*>(rows.begin(), rows.end()));
        // Each set taken from the queue became one row, so this counter can be compared with the
        // feed's submitted count to tell when the tree is complete.
        m_shownSets += static_cast<SCA_ULONG>(rows.size());
    }
    return 1;
}

// Serves both trees: the bar is in column 6 of the set tree and in column 4 of the category tree.
// An item that is null or in no tree gives an empty pixmap.
QPixmap SCA_DupResultsDlg::GetBarPixmap(QTreeWidgetItem* item) const
{
    if (!item)
        return QPixmap();
    QTreeWidget* tree = item->treeWidget();
    if (tree == m_dupView)
        return m_setBars->GetBar(m_dupView->indexFromItem(item, 6));
    // Finds top-level rows only: for a child row indexOfTopLevelItem returns -1, and the index is
    // invalid.
    if (tree && m_clsBars)
        return m_clsBars->GetBar(tree->model()->index(tree->indexOfTopLevelItem(item), 4));
    return QPixmap();
}

int SCA_DupResultsDlg::ContextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* current = m_dupView->currentItem();
    // The current row can be unselected, for example after a Ctrl+click on it; no menu opens then,
    // and 0 is returned.
    if (!current || !current->isSelected())
        return 0;
    QMenu menu(this);
    // The actions belong to the menu, which lives on the stack, so they and their connections are
    // gone when this method returns.
    auto add = [&](const char* icon, const char* text, void (SCA_DupResultsDlg::*slot)()) {
        QAction* action = icon ? menu.addAction(SCA_ThemeIcon(icon), text) : menu.addAction(text);
        connect(action, &QAction::triggered, this, slot);
    };
    add(":/images/dupset_16px.png", "Open Duplicate Files Set ...", &SCA_DupResultsDlg::OpenSet);
    menu.addSeparator();
    add(":/images/database_16px.png", "Export Duplicate Files to SQL Database ...",
        &SCA_DupResultsDlg::ExportToDatabase);
    add(nullptr, "Copy Duplicate Files to Clipboard", &SCA_DupResultsDlg::CopyToClipboard);
    menu.addSeparator();
    add(":/images/link_16px.png", "Replace Duplicate Files With Shortcuts", &SCA_DupResultsDlg::ReplaceWithShortcuts);
    add(":/images/hard_link_16px.png", "Replace Duplicate Files With Hard Links",
        &SCA_DupResultsDlg::ReplaceWithHardLinks);
    add(":/images/file_move_16px.png", "Move Duplicate Files to Directory ...", &SCA_DupResultsDlg::MoveDuplicatesTo);
    menu.addSeparator();
    add(":/images/gzip_file_16px.png", "Compress Duplicate Files", &SCA_DupResultsDlg::CompressDuplicates);
    add(":/images/gzip_move_16px.png", "Compress and Move to Directory ...", &SCA_DupResultsDlg::CompressAndMoveTo);
    menu.addSeparator();
    add(":/images/file_delete_16px.png", "Delete All Duplicate Files", &SCA_DupResultsDlg::DeleteDuplicates);
    menu.addSeparator();
    add(nullptr, "Select Newest Files as Duplicates", &SCA_DupResultsDlg::SelectNewestDuplicates);
    add(nullptr, "Select Oldest Files as Duplicates", &SCA_DupResultsDlg::SelectOldestDuplicates);
    menu.addSeparator();
    add(nullptr, "Unselect All Duplicates", &SCA_DupResultsDlg::UnselectAllDuplicates);
    add(nullptr, "Clear All Actions", &SCA_DupResultsDlg::ClearAllActions);
    // Blocks until the menu closes, so a chosen command has already run by the time this method
    // returns 1.
    menu.exec(event->globalPos());
    return 1;
}
