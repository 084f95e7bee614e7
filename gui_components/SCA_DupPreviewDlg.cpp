/*
 * Shows the planned removal actions of a duplicate search and lets the user choose which of them
 * to run. The dialog works directly on the caller's action list: a tick is the state field of an
 * action, and the model and view only present it. UpdateDialog must run after construction to
 * count the list and load it into the model. From then on every tick goes through SetActionTicked,
 * which keeps the selected count and size in step, and UpdateStatus shows them. Nothing is removed
 * here; an accepted dialog tells the caller to go ahead.
 */
#include "SCA_DupPreviewDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SCA_ShellExecute.h"

#include "SCA_DupActionModel.h"
#include "SCA_DupActionView.h"
#include "SCA_FilePropDlg.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace dup_preview_dlg {

const char* const kListStyle =
    "QTreeView { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

} // namespace dup_preview_dlg

// The path table and the action list are kept as pointers, not copied, so both must outlive the
// dialog.
SCA_DupPreviewDlg::SCA_DupPreviewDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                                     SPP_PathHash* paths, tagSCA_DUP_ACTION_LIST* actions)
    : QDialog(parent), m_config(config), m_user(user), m_settings(settings), m_paths(paths), m_actions(actions)
{
    setWindowTitle("Duplicate Files Removal Actions");
    setSizeGripEnabled(true);
    setLayout(&m_mainLayout);

    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(3, "Select Actions and Press 'Execute'");
    m_mainLayout.addWidget(m_status, 1);

    CreateDupView();

    m_separator = new QFrame(this);
    m_separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_separator->setFixedHeight(14);
    m_mainLayout.addWidget(m_separator, 0);

    m_selectButton = new QToolButton(this);
    m_selectButton->setText("Select");
    m_selectButton->setMinimumWidth(64);
    m_selectButton->setFixedHeight(24);
    m_selectButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_selectButton->setIconSize(QSize(16, 16));
    m_selectButton->setIcon(SCA_ThemeIcon(":/images/show_more_16px.png"));
    // A press opens the menu at once; the button has no click action of its own.
    m_selectButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_selectButton);
    connect(menu->addAction(SCA_ThemeIcon(":/images/ok_16px.png"), "Select All Actions"), &QAction::triggered, this,
            &SCA_DupPreviewDlg::SelectAllActions);
    connect(menu->addAction("Unselect All Actions"), &QAction::triggered, this, &SCA_DupPreviewDlg::UnselectAllActions);
    menu->addSeparator();
    connect(menu->addAction(SCA_ThemeIcon(":/images/file_delete_16px.png"), "Select All Delete Actions"),
            &QAction::triggered, this, &SCA_DupPreviewDlg::SelectAllDeleteActions);
    connect(menu->addAction("Unselect All Delete Actions"), &QAction::triggered, this,
            &SCA_DupPreviewDlg::UnselectAllDeleteActions);
    m_selectButton->setMenu(menu);
    m_buttonLayout.addWidget(m_selectButton);
    m_buttonLayout.addStretch();

    m_executeButton = new QToolButton(this);
    m_executeButton->setText("Execute");
    m_executeButton->setMinimumWidth(74);
    m_executeButton->setFixedHeight(24);
    m_executeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_executeButton->setIconSize(QSize(16, 16));
    m_executeButton->setIcon(SCA_ThemeIcon(":/images/play_16px.png"));
    connect(m_executeButton, &QToolButton::clicked, this, &SCA_DupPreviewDlg::ExecuteActions);
    m_buttonLayout.addWidget(m_executeButton);

    m_closeButton = new QToolButton(this);
    m_closeButton->setText("Close");
    m_closeButton->setMinimumWidth(60);
    m_closeButton->setFixedHeight(24);
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    // No button is given to the key filter here, not even Execute.
    new SCA_DefaultKeyFilter(this, nullptr);
    m_buttonLayout.addWidget(m_closeButton);
    m_mainLayout.addLayout(&m_buttonLayout);

    resize(680, 340);
    setMinimumSize(680, 340);
}

SCA_DupPreviewDlg::~SCA_DupPreviewDlg() = default;

// The action pointer is stored as user data of column 0 only, so an index from another column is
// first moved there. An invalid index gives null, and callers test for it.
tagSCA_DUP_ACTION* SCA_DupPreviewDlg::ActionOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<tagSCA_DUP_ACTION*>(index.siblingAtColumn(0).data(Qt::UserRole).value<void*>())
                           : nullptr;
}

std::string SCA_DupPreviewDlg::DuplicatePath(const tagSCA_DUP_ACTION* action) const
{
    return m_actionModel->DuplicatePath(action);
}

int SCA_DupPreviewDlg::CreateDupView()
{
    // The model gets the paths but no actions yet; those arrive with Reset in UpdateDupView.
    m_actionModel = new SCA_DupActionModel(this, m_paths);
    m_actionView = new SCA_DupActionView(this, this);
    m_actionView->setStyleSheet(dup_preview_dlg::kListStyle);
    m_actionView->setRootIsDecorated(false);
    m_actionView->setUniformRowHeights(true);
    m_actionView->setSortingEnabled(false);
    m_actionView->setItemsExpandable(false);
    m_actionView->setAllColumnsShowFocus(true);
    m_actionView->setIconSize(QSize(16, 16));
    // Highlighting several rows is separate from ticking them: the highlight only chooses the rows
    // that the context menu's select and unselect entries act on.
    m_actionView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The model gives the four columns and their header labels: an empty
    // one over the ticks, "Duplicate File", an empty one over the
    // operation icons, "Operation".
    m_actionView->setModel(m_actionModel);
    const int widths[4] = {24, 340, 24, 100};
    for (int c = 0; c < 4; ++c)
        m_actionView->setColumnWidth(c, widths[c]);
    m_actionView->header()->setSectionsMovable(false);
    // The model does not settle a tick alone; it asks for one, and ActionClicked changes the
    // action and reports the row back.
    connect(m_actionModel, &SCA_DupActionModel::TickRequested, this, &SCA_DupPreviewDlg::ActionClicked);
    connect(m_actionView, &QAbstractItemView::doubleClicked, this, &SCA_DupPreviewDlg::ActionDoubleClicked);
    m_mainLayout.addWidget(m_actionView, 1);
    return 1;
}

int SCA_DupPreviewDlg::UpdateDialog()
{
    UpdateDupView();
    return 1;
}

// Counts from zero by walking the whole list, so it can be called again after the list has
// changed. A null list is treated as empty, which disables Execute. SetActionTicked later adjusts
// these totals step by step and relies on them matching the list.
int SCA_DupPreviewDlg::UpdateDupView()
{
    m_selectedFiles = 0;
    m_selectedSpace = 0;
    m_totalFiles = 0;
    m_totalSpace = 0;
    for (tagSCA_DUP_ACTION* action = m_actions ? m_actions->head : nullptr; action; action = action->next) {
        // Only state 1 counts as selected. An action in a state other than 0 or 1 still adds to
        // the totals and the rows.
        if (action->state == 1) {
            ++m_selectedFiles;
            m_selectedSpace += action->fileSize;
        }
        ++m_totalFiles;
        m_totalSpace += action->fileSize;
    }
    m_actionModel->Reset(m_actions);
    UpdateStatus(1);
    return 1;
}

int SCA_DupPreviewDlg::UpdateStatus(int updateButtons)
{
    if (m_selectedFiles) {
        char size[260];
        SCA_FormatSize(m_selectedSpace, size, sizeof(size));
        // The count is not zero in this branch, so "less than 2" means exactly one: "1 Duplicate",
        // "2 Duplicates".
        m_status->SetStatusStringEx(4, "%ld Duplicate%s, %s - Selected For Removal", static_cast<long>(m_selectedFiles),
                                    m_selectedFiles < 2 ? "" : "s", size);
    } else {
        m_status->SetStatusString(3, "No Duplicates Selected For Removal");
    }
    // Execute can be pressed only while at least one action is ticked.
    if (updateButtons)
        m_executeButton->setEnabled(m_selectedFiles != 0);
    return 1;
}

// Returns 1 only when the state really changed, so repeated ticks never count a file twice. With
// files of 300 and 200 bytes ticked, the totals are 2 and 500; unticking the second gives 1 and
// 300, and unticking it again returns 0 and changes nothing. States other than 0 and 1 are left
// alone. The caller has to refresh the row and the status.
int SCA_DupPreviewDlg::SetActionTicked(tagSCA_DUP_ACTION* action, int tick)
{
    if (tick && action->state == 0) {
        action->state = 1;
        ++m_selectedFiles;
        m_selectedSpace += action->fileSize;
        return 1;
    }
    if (!tick && action->state == 1) {
        action->state = 0;
        --m_selectedFiles;
        m_selectedSpace -= action->fileSize;
        return 1;
    }
    return 0;
}

void SCA_DupPreviewDlg::ActionClicked(const QModelIndex& index, int tick)
{
    tagSCA_DUP_ACTION* action = ActionOf(index);
    // Only the first column holds ticks; requests for other columns are dropped.
    if (!action || index.column() != 0)
        return;
    if (SetActionTicked(action, tick))
        m_actionModel->TicksChanged(index.row(), index.row());
    UpdateStatus(1);
}

// The shared worker of the six select and unselect slots. It visits either all rows or the
// highlighted ones, skips actions of another type when onlyType is not SCA_NONE, and refreshes the
// view and status once at the end instead of per row.
void SCA_DupPreviewDlg::TickRows(int tick, bool highlightedOnly, SCA_ULONG onlyType)
{
    // The changed rows are told to the list once, as one span.
    int first = -1;
    int last = -1;
    auto apply = [&](int row) {
        tagSCA_DUP_ACTION* action = m_actionModel->ActionAt(row);
        if (!action || (onlyType != SCA_NONE && action->actionType != onlyType))
            return;
        if (SetActionTicked(action, tick)) {
            // Selection ranges need not come in row order, so both ends are tracked. If rows 9, 2
            // and 5 change, the span is 2 to 9, including unchanged rows between them. With no
            // change both ends stay -1.
            first = first < 0 ? row : std::min(first, row);
            last = std::max(last, row);
        }
    };
    if (highlightedOnly) {
        // A row is highlighted when any of its cells is; a row in two ranges
        // is ticked once, the second tick finding it in line.
        const QItemSelection highlighted = m_actionView->selectionModel()->selection();
        for (const QItemSelectionRange& range : highlighted)
            for (int row = range.top(); row <= range.bottom(); ++row)
                apply(row);
    } else {
        const int rows = m_actionModel->rowCount();
        for (int row = 0; row < rows; ++row)
            apply(row);
    }
    m_actionModel->TicksChanged(first, last);
    UpdateStatus(1);
}

void SCA_DupPreviewDlg::SelectAllActions()
{
    TickRows(1, false, SCA_NONE);
}
void SCA_DupPreviewDlg::UnselectAllActions()
{
    TickRows(0, false, SCA_NONE);
}
void SCA_DupPreviewDlg::SelectAllDeleteActions()
{
    // 2 is the action type of the delete actions; other actions keep their ticks.
    TickRows(1, false, 2);
}
void SCA_DupPreviewDlg::UnselectAllDeleteActions()
{
    TickRows(0, false, 2);
}
void SCA_DupPreviewDlg::SelectActions()
{
    TickRows(1, true, SCA_NONE);
}
void SCA_DupPreviewDlg::UnselectActions()
{
    TickRows(0, true, SCA_NONE);
}

// Gives the row that the single-file commands work on. With several rows highlighted this is the
// current one, not the whole selection.
QModelIndex SCA_DupPreviewDlg::CurrentHighlighted() const
{
    const QModelIndex current = m_actionView->currentIndex();
    // The current row can lack a highlight, for example after a Ctrl+click has taken it away. Such
    // a row counts as no choice.
    if (!current.isValid() || !m_actionView->selectionModel()->rowIntersectsSelection(current.row(), QModelIndex()))
        return QModelIndex();
    return current.siblingAtColumn(0);
}

int SCA_DupPreviewDlg::ContextMenuEvent(QContextMenuEvent* event)
{
    // No menu is shown without a highlighted current row, so its entries have a row to work on.
    // The return value tells whether the menu was shown.
    if (!CurrentHighlighted().isValid())
        return 0;
    QMenu menu(this);
    connect(menu.addAction("Open With ..."), &QAction::triggered, this, &SCA_DupPreviewDlg::OpenFileWith);
    menu.addSeparator();
    connect(menu.addAction("Select Actions"), &QAction::triggered, this, &SCA_DupPreviewDlg::SelectActions);
    connect(menu.addAction("Unselect Actions"), &QAction::triggered, this, &SCA_DupPreviewDlg::UnselectActions);
    menu.addSeparator();
    connect(menu.addAction("File Properties ..."), &QAction::triggered, this, &SCA_DupPreviewDlg::FileProperties);
    // Blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(event->globalPos());
    return 1;
}

void SCA_DupPreviewDlg::OpenFileWith()
{
    // The path is built from the action's bytes, not read back from the
    // row: a name that is not UTF-8 shows with replacement characters.
    tagSCA_DUP_ACTION* action = ActionOf(CurrentHighlighted());
    if (!action)
        return;
    OpenPath(this, DuplicatePath(action));
}

// Returns 1 when the opener was started. On failure it logs the path and the reason, tells the
// user, and returns 0; the dialog stays open.
int SCA_DupPreviewDlg::OpenPath(QWidget* parent, const std::string& path)
{
    SCA_ULONG error = 0;
    if (SCA_ShellExecute(path, &error))
        return 1;
    // No handler is no failure of the window: the user is told and goes on.
    QString reason = QString::fromLocal8Bit(std::strerror(static_cast<int>(error)));
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupPreviewDlg::OpenPath: cannot start xdg-open for %s (%s)", path.c_str(),
               reason.toLocal8Bit().constData());
    // Both values go into one arg call, which replaces the two markers in a single pass. With
    // chained calls, a file name containing "%2" would have the reason inserted into it.
    SCA_Prompt::Information(
        parent, "Message",
        QString("Unable to open %1:\nxdg-open cannot be started (%2).").arg(SCA_ToQString(path.c_str()), reason));
    return 0;
}

void SCA_DupPreviewDlg::FileProperties()
{
    tagSCA_DUP_ACTION* action = ActionOf(CurrentHighlighted());
    if (!action)
        return;
    SCA_FilePropDlg dialog(this, m_config, m_user, m_settings);
    // The properties are shown only if Init succeeds for the path.
    if (dialog.Init(DuplicatePath(action).c_str(), 0))
        dialog.exec();
}

// The clicked index is not used: FileProperties takes the current row, and does nothing if that
// row is not highlighted.
void SCA_DupPreviewDlg::ActionDoubleClicked(const QModelIndex&)
{
    FileProperties();
}

// Only asks and closes; the caller runs the actions whose state is 1. An answer other than Yes
// keeps the dialog open with its ticks. Ticks are written to the list as they are made, so closing
// the dialog does not restore the earlier ones.
void SCA_DupPreviewDlg::ExecuteActions()
{
    int answer = SCA_Prompt::Question(this, "Warning",
                                      "There will be no way to restore deleted or moved files.\n"
                                      "Are you sure you want to continue?");
    if (answer == QMessageBox::Yes)
        accept();
}
