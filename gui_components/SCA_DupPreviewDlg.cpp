#include "SCA_DupPreviewDlg.h"

#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SCA_ShellExecute.h"
#include "SPP_PathHash.h"

#include "SCA_DupActionView.h"
#include "SCA_FilePropDlg.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kListStyle =
    "QTreeView { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

// Icons of the operation column by action type; 0 stands for a type
// outside 1 to 6.
const char* const kOperationIcons[7] = {
    ":/images/errors_16px.png",    ":/images/link_16px.png",      ":/images/file_delete_16px.png",
    ":/images/file_move_16px.png", ":/images/gzip_file_16px.png", ":/images/gzip_move_16px.png",
    ":/images/hard_link_16px.png",
};

// A directory of the table and a name joined whole, however long.
std::string JoinPath(SPP_PathHash* paths, SCA_ULONG id, const char* name)
{
    const char* dir = paths ? paths->GetPath(id) : nullptr;
    std::string path = dir ? dir : "";
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name ? name : "";
    return path;
}

QString OperationText(SPP_PathHash* paths, const tagSCA_DUP_ACTION* action)
{
    const char* value = action->actionValue ? action->actionValue : "";
    switch (action->actionType) {
    case 1: return "Shortcut To: " + SCA_ToQString(JoinPath(paths, action->orgPathId, action->orgName).c_str());
    case 2: return "Delete Duplicate";
    case 3: return "Move To: " + SCA_ToQString(value);
    case 4: return "Compress Duplicate";
    case 5: return "Compress and Move To: " + SCA_ToQString(value);
    case 6: return "Hard Link To: " + SCA_ToQString(JoinPath(paths, action->orgPathId, action->orgName).c_str());
    default: return QString("Invalid action type - %1").arg(static_cast<long>(static_cast<SCA_LONG>(action->actionType)));
    }
}

} // namespace

SCA_DupPreviewDlg::SCA_DupPreviewDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                     SCA_ConfigObj* settings, SPP_PathHash* paths, tagSCA_DUP_ACTION_LIST* actions)
    : QDialog(parent)
    , m_config(config)
    , m_user(user)
    , m_settings(settings)
    , m_paths(paths)
    , m_actions(actions)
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
    m_selectButton->setIcon(QIcon(":/images/show_more_16px.png"));
    m_selectButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_selectButton);
    connect(menu->addAction(QIcon(":/images/ok_16px.png"), "Select All Actions"), &QAction::triggered, this,
            &SCA_DupPreviewDlg::SelectAllActions);
    connect(menu->addAction("Unselect All Actions"), &QAction::triggered, this,
            &SCA_DupPreviewDlg::UnselectAllActions);
    menu->addSeparator();
    connect(menu->addAction(QIcon(":/images/file_delete_16px.png"), "Select All Delete Actions"),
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
    m_executeButton->setIcon(QIcon(":/images/play_16px.png"));
    connect(m_executeButton, &QToolButton::clicked, this, &SCA_DupPreviewDlg::ExecuteActions);
    m_buttonLayout.addWidget(m_executeButton);

    m_closeButton = new QToolButton(this);
    m_closeButton->setText("Close");
    m_closeButton->setMinimumWidth(60);
    m_closeButton->setFixedHeight(24);
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    m_buttonLayout.addWidget(m_closeButton);
    m_mainLayout.addLayout(&m_buttonLayout);

    resize(680, 340);
    setMinimumSize(680, 340);
}

SCA_DupPreviewDlg::~SCA_DupPreviewDlg()
{
    // The rows point into the processor's list: they go before it can.
    if (m_actionView)
        m_actionView->clear();
}

tagSCA_DUP_ACTION* SCA_DupPreviewDlg::ActionOf(QTreeWidgetItem* item)
{
    return item ? static_cast<tagSCA_DUP_ACTION*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

std::string SCA_DupPreviewDlg::DuplicatePath(const tagSCA_DUP_ACTION* action) const
{
    return action ? JoinPath(m_paths, action->pathId, action->name) : std::string();
}

int SCA_DupPreviewDlg::CreateDupView()
{
    m_actionView = new SCA_DupActionView(this, this);
    m_actionView->setStyleSheet(kListStyle);
    m_actionView->setRootIsDecorated(false);
    m_actionView->setUniformRowHeights(true);
    m_actionView->setSortingEnabled(false);
    m_actionView->setItemsExpandable(false);
    m_actionView->setAllColumnsShowFocus(true);
    m_actionView->setIconSize(QSize(16, 16));
    m_actionView->setColumnCount(4);
    m_actionView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const int widths[4] = {24, 340, 24, 100};
    for (int c = 0; c < 4; ++c)
        m_actionView->setColumnWidth(c, widths[c]);
    m_actionView->setHeaderLabels({"", "Duplicate File", "", "Operation"});
    m_actionView->header()->setSectionsMovable(false);
    connect(m_actionView, &QTreeWidget::itemClicked, this, &SCA_DupPreviewDlg::ActionClicked);
    connect(m_actionView, &QTreeWidget::itemDoubleClicked, this, &SCA_DupPreviewDlg::ActionDoubleClicked);
    m_mainLayout.addWidget(m_actionView, 1);
    return 1;
}

int SCA_DupPreviewDlg::UpdateDialog()
{
    UpdateDupView();
    return 1;
}

int SCA_DupPreviewDlg::UpdateDupView()
{
    // Rows are made whole (every text at once) and handed to the list in
    // one insertion with painting off: the list then does its bookkeeping
    // once, not per row.
    const bool updates = m_actionView->updatesEnabled();
    m_actionView->setUpdatesEnabled(false);
    m_actionView->clear();
    m_selectedFiles = 0;
    m_selectedSpace = 0;
    m_totalFiles = 0;
    m_totalSpace = 0;
    QList<QTreeWidgetItem*> rows;
    if (m_actions)
        rows.reserve(static_cast<qsizetype>(m_actions->count));
    // The texts of the operations without a path, shared by their rows.
    QString fixedTexts[8];
    for (tagSCA_DUP_ACTION* action = m_actions ? m_actions->head : nullptr; action; action = action->next) {
        SCA_ULONG type = action->actionType >= 1 && action->actionType <= 6 ? action->actionType : 0;
        QString operation;
        if (type == 2 || type == 4) {
            if (fixedTexts[type].isEmpty())
                fixedTexts[type] = OperationText(m_paths, action);
            operation = fixedTexts[type];
        } else {
            operation = OperationText(m_paths, action);
        }
        auto* row = new QTreeWidgetItem(
            QStringList{QString(), SCA_ToQString(DuplicatePath(action).c_str()), QString(), operation});
        if (action->state == 1) {
            row->setCheckState(0, Qt::Checked);
            ++m_selectedFiles;
            m_selectedSpace += action->fileSize;
        } else {
            row->setCheckState(0, Qt::Unchecked);
        }
        ++m_totalFiles;
        m_totalSpace += action->fileSize;
        if (m_icons[type].isNull())
            m_icons[type] = QIcon(kOperationIcons[type]);
        row->setIcon(2, m_icons[type]);
        row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(action)));
        rows.push_back(row);
    }
    m_actionView->addTopLevelItems(rows);
    m_actionView->setUpdatesEnabled(updates);
    UpdateStatus(1);
    return 1;
}

int SCA_DupPreviewDlg::UpdateStatus(int updateButtons)
{
    if (m_selectedFiles) {
        char size[260];
        SCA_FormatSize(m_selectedSpace, size, sizeof(size));
        m_status->SetStatusStringEx(4, "%ld Duplicate%s, %s - Selected For Removal",
                                    static_cast<long>(m_selectedFiles), m_selectedFiles < 2 ? "" : "s", size);
    } else {
        m_status->SetStatusString(3, "No Duplicates Selected For Removal");
    }
    if (updateButtons)
        m_executeButton->setEnabled(m_selectedFiles != 0);
    return 1;
}

void SCA_DupPreviewDlg::SetRowTicked(QTreeWidgetItem* row, tagSCA_DUP_ACTION* action, int tick)
{
    if (tick && action->state == 0) {
        action->state = 1;
        ++m_selectedFiles;
        m_selectedSpace += action->fileSize;
    } else if (!tick && action->state == 1) {
        action->state = 0;
        --m_selectedFiles;
        m_selectedSpace -= action->fileSize;
    }
    Qt::CheckState wanted = tick ? Qt::Checked : Qt::Unchecked;
    if (row->checkState(0) != wanted)
        row->setCheckState(0, wanted);
}

void SCA_DupPreviewDlg::ActionClicked(QTreeWidgetItem* item, int column)
{
    // The list has toggled the box already: the action follows it.
    tagSCA_DUP_ACTION* action = ActionOf(item);
    if (!action || column != 0)
        return;
    SetRowTicked(item, action, item->checkState(0) == Qt::Checked ? 1 : 0);
    UpdateStatus(1);
}

void SCA_DupPreviewDlg::TickRows(int tick, bool highlightedOnly, SCA_ULONG onlyType)
{
    QTreeWidgetItemIterator::IteratorFlags flags =
        highlightedOnly ? QTreeWidgetItemIterator::Selected : QTreeWidgetItemIterator::All;
    // The list would look up each changed row's position to announce it, a
    // search of the whole list per row: the changes go unannounced and the
    // list is repainted once after.
    QAbstractItemModel* model = m_actionView->model();
    const bool blocked = model->blockSignals(true);
    for (QTreeWidgetItemIterator it(m_actionView, flags); *it; ++it) {
        tagSCA_DUP_ACTION* action = ActionOf(*it);
        if (!action || (onlyType != SCA_NONE && action->actionType != onlyType))
            continue;
        SetRowTicked(*it, action, tick);
    }
    model->blockSignals(blocked);
    m_actionView->viewport()->update();
    UpdateStatus(1);
}

void SCA_DupPreviewDlg::SelectAllActions() { TickRows(1, false, SCA_NONE); }
void SCA_DupPreviewDlg::UnselectAllActions() { TickRows(0, false, SCA_NONE); }
void SCA_DupPreviewDlg::SelectAllDeleteActions() { TickRows(1, false, 2); }
void SCA_DupPreviewDlg::UnselectAllDeleteActions() { TickRows(0, false, 2); }
void SCA_DupPreviewDlg::SelectActions() { TickRows(1, true, SCA_NONE); }
void SCA_DupPreviewDlg::UnselectActions() { TickRows(0, true, SCA_NONE); }

QTreeWidgetItem* SCA_DupPreviewDlg::CurrentHighlighted() const
{
    QTreeWidgetItem* current = m_actionView->currentItem();
    return current && current->isSelected() ? current : nullptr;
}

int SCA_DupPreviewDlg::ContextMenuEvent(QContextMenuEvent* event)
{
    if (!CurrentHighlighted())
        return 0;
    QMenu menu(this);
    connect(menu.addAction("Open With ..."), &QAction::triggered, this, &SCA_DupPreviewDlg::OpenFileWith);
    menu.addSeparator();
    connect(menu.addAction("Select Actions"), &QAction::triggered, this, &SCA_DupPreviewDlg::SelectActions);
    connect(menu.addAction("Unselect Actions"), &QAction::triggered, this, &SCA_DupPreviewDlg::UnselectActions);
    menu.addSeparator();
    connect(menu.addAction("File Properties ..."), &QAction::triggered, this, &SCA_DupPreviewDlg::FileProperties);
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

int SCA_DupPreviewDlg::OpenPath(QWidget* parent, const std::string& path)
{
    SCA_ULONG error = 0;
    if (SCA_ShellExecute(path, &error))
        return 1;
    // No handler is no failure of the window: the user is told and goes on.
    QString reason = QString::fromLocal8Bit(std::strerror(static_cast<int>(error)));
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupPreviewDlg::OpenPath: cannot start xdg-open for %s (%s)", path.c_str(),
               reason.toLocal8Bit().constData());
    SCA_Prompt::Information(parent, "Message",
                            QString("Unable to open %1:\nxdg-open cannot be started (%2).")
                                .arg(SCA_ToQString(path.c_str()), reason));
    return 0;
}

void SCA_DupPreviewDlg::FileProperties()
{
    tagSCA_DUP_ACTION* action = ActionOf(CurrentHighlighted());
    if (!action)
        return;
    SCA_FilePropDlg dialog(this, m_config, m_user, m_settings);
    if (dialog.Init(DuplicatePath(action).c_str(), 0))
        dialog.exec();
}

void SCA_DupPreviewDlg::ActionDoubleClicked(QTreeWidgetItem*, int)
{
    FileProperties();
}

void SCA_DupPreviewDlg::ExecuteActions()
{
    int answer = SCA_Prompt::Question(this, "Warning",
                                      "There will be no way to restore deleted or moved files.\n"
                                      "Are you sure you want to continue?");
    if (answer == QMessageBox::Yes)
        accept();
}
