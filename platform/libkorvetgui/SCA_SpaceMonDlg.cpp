/*
 * Edits one disk-space monitor through private copies of its actions, so a cancelled dialog leaves
 * the monitor alone. FillDialog loads the settings and copies the actions into m_actions, the
 * buttons change those copies, and UpdateMonitor writes everything back. The rows of the list
 * follow the order of m_actions, which lets a row number serve as a position. accept() checks the
 * path and runs the saver if there is one, but does not call UpdateMonitor itself; the saver or
 * the caller has to.
 */
#include "SCA_SpaceMonDlg.h"

#include "SCA_CheckBox.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonActionDlg.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

SCA_SpaceMonDlg::SCA_SpaceMonDlg(QWidget* parent, SPP_Config* config) : QDialog(parent), m_config(config)
{
    setWindowTitle("Disk Space Monitor");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    m_path = new SCA_StoredTextEdit(this, SCA_NAME_SIZE);
    m_path->setPlaceholderText("/srv/data or //server/share");
    auto* pathLabel = new QLabel("Disk or Share Path:", this);
    pathLabel->setBuddy(m_path);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(m_path, 0, 1, 1, 3);
    m_frequency = new QSpinBox(this);
    // One second up to 86400, a full day. FillDialog clamps to the same bounds as this box and the
    // error limit, so change both places together.
    m_frequency->setRange(1, 86400);
    m_frequency->setSuffix(" s");
    grid->addWidget(new QLabel("Check Every:", this), 1, 0);
    grid->addWidget(m_frequency, 1, 1);
    m_enabled = new SCA_CheckBox("Enable Monitor", this);
    grid->addWidget(m_enabled, 1, 3);
    m_autoDisable = new SCA_CheckBox("Disable After Errors:", this);
    m_maxErrors = new QSpinBox(this);
    m_maxErrors->setRange(1, 100000);
    grid->addWidget(m_autoDisable, 2, 0);
    grid->addWidget(m_maxErrors, 2, 1);
    layout->addLayout(grid);

    auto* box = new QGroupBox("Actions", this);
    auto* boxRow = new QHBoxLayout(box);
    m_actionList = new QTreeWidget(box);
    m_actionList->setRootIsDecorated(false);
    m_actionList->setUniformRowHeights(true);
    m_actionList->setAllColumnsShowFocus(true);
    m_actionList->setColumnCount(2);
    m_actionList->setHeaderLabels(QStringList() << "Condition"
                                                << "Action");
    m_actionList->setColumnWidth(0, 170);
    m_actionList->header()->setSectionsMovable(false);
    connect(m_actionList, &QTreeWidget::itemDoubleClicked, this, &SCA_SpaceMonDlg::ActionClicked);
    boxRow->addWidget(m_actionList, 1);
    auto* buttons = new QVBoxLayout;
    SCA_ToolButton* add = SCA_DialogButtons::MakeButton(box, "Add", ":/images/plus_16px.png");
    SCA_ToolButton* edit = SCA_DialogButtons::MakeButton(box, "Edit", ":/images/options_16px.png");
    SCA_ToolButton* del = SCA_DialogButtons::MakeButton(box, "Delete", ":/images/close_16px.png");
    for (SCA_ToolButton* b : {add, edit, del}) {
        b->setMinimumWidth(68);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    boxRow->addLayout(buttons);
    connect(add, &QToolButton::clicked, this, &SCA_SpaceMonDlg::AddAction);
    connect(edit, &QToolButton::clicked, this, &SCA_SpaceMonDlg::EditAction);
    connect(del, &QToolButton::clicked, this, &SCA_SpaceMonDlg::DeleteAction);
    layout->addWidget(box, 1);
    SCA_DialogButtons::Add(this, layout, "Save", "Cancel");
    resize(540, 340);
}

SCA_SpaceMonDlg::~SCA_SpaceMonDlg()
{
    // The copies belong to this dialog, while the monitor does not and is left alone.
    ClearActions();
}

// The list holds plain pointers, so each action is deleted while the list can still reach it, and
// only then are the entries dropped.
void SCA_SpaceMonDlg::ClearActions()
{
    for (auto& item : m_actions)
        delete item.element;
    m_actions.Clear();
}

// Returns null for a row that does not exist. The sign is tested before the cast, because -1,
// which Qt gives for an unknown row, would become a huge unsigned position. The action stays owned
// by the dialog.
SCA_SpaceMonAction* SCA_SpaceMonDlg::GetAction(int row) const
{
    SCA_SpaceMonAction* action = nullptr;
    return row >= 0 && m_actions.GetItemByPos(static_cast<SCA_ULONG>(row), &action) ? action : nullptr;
}

int SCA_SpaceMonDlg::FillDialog(SCA_SpaceMon* monitor)
{
    if (!monitor)
        return 0;
    m_monitor = monitor;
    m_path->SetStored(monitor->GetPath());
    m_enabled->setChecked(monitor->IsEnabled() != 0);
    // A stored 0 becomes 1 and 100000 becomes 86400. UpdateMonitor writes the adjusted value back,
    // even if the user did not touch the box.
    m_frequency->setValue(static_cast<int>(std::clamp<SCA_ULONG>(monitor->GetFrequency(), 1, 86400)));
    m_autoDisable->setChecked(monitor->GetAutoDisable() != 0);
    m_maxErrors->setValue(static_cast<int>(std::clamp<SCA_ULONG>(monitor->GetMaxErrorCount(), 1, 100000)));
    // Drops the copies of an earlier call, which would otherwise be mixed with those of this
    // monitor.
    ClearActions();
    for (auto& item : *monitor->GetActionList()) {
        auto* copy = new SCA_SpaceMonAction;
        copy->SetContent(item.element);
        // A copy that the list did not take has no other owner, so it is freed here and the rest
        // are still loaded.
        if (!m_actions.AddItemToTail(copy))
            delete copy;
    }
    FillActionList();
    return 1;
}

// Rebuilds all rows from m_actions, which keeps row n on the action at position n. The old row
// items are destroyed, so callers must not use them afterwards and have to set the current row
// again themselves.
void SCA_SpaceMonDlg::FillActionList()
{
    m_actionList->clear();
    for (auto& item : m_actions) {
        auto* row = new QTreeWidgetItem(m_actionList);
        row->setText(0, SCA_SpaceMonActionDlg::DescribeCondition(item.element));
        row->setText(1, SCA_SpaceMonActionDlg::DescribeActions(item.element));
    }
}

void SCA_SpaceMonDlg::AddAction()
{
    auto* action = new SCA_SpaceMonAction;
    // Starting values for a new action: a limit of 10 with mail ticked, so the user mainly has the
    // address left to enter.
    action->SetCondValue(10);
    action->SetSendEmail(1);
    SCA_SpaceMonActionDlg dlg(this, "Add Monitor Action");
    dlg.FillDialog(action);
    // The order of the tests matters: the action is filled only after the dialog was accepted, and
    // joins the list only once it is filled. If any step fails, nobody owns it yet and it is
    // deleted.
    if (dlg.exec() != QDialog::Accepted || !dlg.UpdateAction() || !m_actions.AddItemToTail(action)) {
        delete action;
        return;
    }
    FillActionList();
    // New actions go to the tail, so the last row is the one just added.
    m_actionList->setCurrentItem(m_actionList->topLevelItem(m_actionList->topLevelItemCount() - 1));
}

void SCA_SpaceMonDlg::EditAction()
{
    QTreeWidgetItem* row = m_actionList->currentItem();
    // An item can be current without being selected, so both are needed before acting on it.
    if (!row || !row->isSelected())
        return;
    int index = m_actionList->indexOfTopLevelItem(row);
    SCA_SpaceMonAction* action = GetAction(index);
    if (!action)
        return;
    // The dialog works directly on our copy, which changes only when UpdateAction runs, so a
    // cancel needs no undoing.
    SCA_SpaceMonActionDlg dlg(this, "Edit Monitor Action");
    dlg.FillDialog(action);
    if (dlg.exec() == QDialog::Accepted && dlg.UpdateAction()) {
        FillActionList();
        // The row item from before was destroyed by the refill, so the row is found again by the
        // index saved above. Editing does not move an action.
        m_actionList->setCurrentItem(m_actionList->topLevelItem(index));
    }
}

void SCA_SpaceMonDlg::ActionClicked(QTreeWidgetItem*, int)
{
    EditAction();
}

void SCA_SpaceMonDlg::DeleteAction()
{
    QTreeWidgetItem* row = m_actionList->currentItem();
    if (!row || !row->isSelected())
        return;
    auto* item = m_actions.GetListItemByPos(static_cast<SCA_ULONG>(m_actionList->indexOfTopLevelItem(row)));
    if (!item)
        return;
    // The action is deleted through its entry first, because the entry cannot be used once it is
    // removed from the list.
    delete item->element;
    m_actions.DeleteListItem(item);
    FillActionList();
}

// Refusals come in order, and each leaves the dialog open: a text too long, an empty path, then a
// path that cannot be watched. A path problem also puts the cursor back into the path field.
void SCA_SpaceMonDlg::accept()
{
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    const std::string path = m_path->GetStored(1);
    const char* refusal = nullptr;
    if (path.empty())
        refusal = "Enter the path of the disk or share to monitor.";
    else if (!SCA_SpaceMon::IsWatchablePath(path.c_str()))
        refusal = "Please, specify the disk or share as a full path on the server (/srv/data or //server/share).";
    if (refusal) {
        QMessageBox box(QMessageBox::Information, "Message", refusal, QMessageBox::Ok, this);
        box.exec();
        m_path->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The saver runs last, once the path has passed. A 0 from it keeps the dialog open for another
    // try; without a saver the dialog simply closes.
    if (m_saver && !m_saver())
        return;
    QDialog::accept();
}

int SCA_SpaceMonDlg::UpdateMonitor()
{
    if (!m_monitor)
        return 0;
    char path[SCA_NAME_SIZE];
    // The path is fetched and checked before the first setter, so an empty or unfitting one leaves
    // the monitor unchanged.
    if (!m_path->GetStored(path, sizeof(path), 1) || !*path)
        return 0;
    m_monitor->SetPath(path);
    m_monitor->SetEnabled(m_enabled->isChecked() ? 1 : 0);
    m_monitor->SetFrequency(static_cast<SCA_ULONG>(m_frequency->value()));
    m_monitor->SetAutoDisable(m_autoDisable->isChecked() ? 1 : 0);
    m_monitor->SetMaxErrorCount(static_cast<SCA_ULONG>(m_maxErrors->value()));
    m_monitor->ClearActions();
    for (auto& item : m_actions) {
        // The monitor gets fresh copies rather than ours, so the dialog keeps its own set and can
        // write again after a failed save. A copy the monitor refuses is still ours to delete.
        auto* copy = new SCA_SpaceMonAction;
        copy->SetContent(item.element);
        if (!m_monitor->AddAction(copy)) {
            delete copy;
            return 0;
        }
    }
    return 1;
}
