/*
 * Shows the command's removal actions as rows and changes them through an editor dialog. FillTab
 * keeps the command pointer and builds the rows; each row carries a bare pointer to its action, so
 * once a listed action is removed the rows must be rebuilt before they are used again. The
 * buttons, the double click and the context menu all end in slots that find their action through
 * the selected row and then rebuild the list. The command passed to FillTab has to stay alive as
 * long as these slots can run.
 */
#include "SCA_DupCommandTabA.h"

#include "SCA_DialogButtons.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupActionsView.h"
#include "SCA_DupCommand.h"
#include "SCA_DupControls.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>

#include <vector>

namespace {

// Column 0 keeps the action under this role as a void pointer, a type QVariant handles without
// registration.
constexpr int kActionRole = Qt::UserRole;

} // namespace

SCA_DupCommandTabA::SCA_DupCommandTabA(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                       SCA_ConfigObj* settings)
    : SCA_DupCommandTab(parent), m_config(config), m_user(user), m_settings(settings)
{
    m_layout.setContentsMargins(0, 0, 0, 0);
    // The layout is a value member, so it goes with this object's members, before the QWidget base
    // deletes the child widgets.
    setLayout(&m_layout);
    m_view = new SCA_DupActionsView(this, this);
    SCA_DupControls::SetupListView(m_view, "Duplicate Files Removal Actions", 22, 120);
    m_view->setFocus(Qt::OtherFocusReason);
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &SCA_DupCommandTabA::ActionClicked);
    m_layout.addWidget(m_view, 1);

    auto* row = new QHBoxLayout;
    m_add = SCA_DialogButtons::MakeButton(this, "Add", ":/images/add_blue_16px.png");
    m_add->setMinimumWidth(60);
    connect(m_add, &QToolButton::clicked, this, &SCA_DupCommandTabA::AddAction);
    m_edit = SCA_DupControls::MakeTextButton(this, "Edit", 60);
    connect(m_edit, &QToolButton::clicked, this, &SCA_DupCommandTabA::EditAction);
    m_delete = SCA_DupControls::MakeTextButton(this, "Delete", 60);
    connect(m_delete, &QToolButton::clicked, this, &SCA_DupCommandTabA::DeleteAction);
    m_modeLabel = new QLabel("Mode:", this);
    m_modeLabel->setFixedHeight(24);
    m_modeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_mode = new QComboBox(this);
    // The order of the entries matters: FillTab uses the command's actions mode directly as the
    // index, so 0 is "Select Actions" and 1 is "Execute Actions".
    m_mode->addItems({"Select Actions", "Execute Actions"});
    // 116 pixels, or what "Execute Actions" takes in the page's font.
    m_mode->setFixedSize(qMax(116, m_mode->sizeHint().width()), 24);
    row->addWidget(m_add);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    row->addStretch(1);
    row->addWidget(m_modeLabel);
    row->addWidget(m_mode);
    m_layout.addLayout(row);
}

SCA_DupCommandTabA::~SCA_DupCommandTabA() = default;

// A type without its own case gets the general action icon, so its row still shows an image.
const char* SCA_DupCommandTabA::GetActionIcon(SCA_ULONG actionType)
{
    switch (actionType) {
    case SCA_DUP_ACTION_SHORTCUT: return ":/images/link_16px.png";
    case SCA_DUP_ACTION_DELETE: return ":/images/file_delete_16px.png";
    case SCA_DUP_ACTION_MOVE: return ":/images/file_move_16px.png";
    case SCA_DUP_ACTION_COMPRESS: return ":/images/gzip_file_16px.png";
    case SCA_DUP_ACTION_COMPRESS_MOVE: return ":/images/gzip_move_16px.png";
    case SCA_DUP_ACTION_HARD_LINK: return ":/images/hard_link_16px.png";
    default: return ":/images/action_16px.png";
    }
}

SCA_DupAction* SCA_DupCommandTabA::GetItemAction(QTreeWidgetItem* item)
{
    // The cast must name the type FillActionsView stored; a row without the data gives null.
    return item ? static_cast<SCA_DupAction*>(item->data(0, kActionRole).value<void*>()) : nullptr;
}

int SCA_DupCommandTabA::FillTab(SCA_DupCommand* command)
{
    // Kept even when null: the list is then emptied, and the slots stop at their own test or in
    // GetSelectedAction.
    m_command = command;
    if (command)
        m_mode->setCurrentIndex(SCA_DupControls::ToInt(command->GetActionsMode()));
    return FillActionsView();
}

int SCA_DupCommandTabA::UpdateTab(SCA_DupCommand* command)
{
    if (command)
        command->SetActionsMode(SCA_DupControls::GetComboIndex(m_mode));
    return 1;
}

int SCA_DupCommandTabA::FillActionsView()
{
    // Cleared before the command is tested, so a null command leaves no rows with pointers from an
    // earlier one.
    m_view->clear();
    if (!m_command)
        return 1;
    std::vector<char> text(8192);
    QList<QTreeWidgetItem*> items;
    for (SCA_ListItem<SCA_DupAction*>& it : *m_command->GetActionList()) {
        SCA_DupAction* action = it.element;
        if (!action)
            continue;
        // The buffer is shared by all rows; without this reset, an action that writes no
        // description would show the text of the one before it.
        text[0] = 0;
        action->BuildDescription(text.data(), static_cast<SCA_ULONG>(text.size()));
        auto* item = new QTreeWidgetItem;
        item->setIcon(0, SCA_ThemeIcon(GetActionIcon(action->GetActionType())));
        item->setText(1, SCA_ToShownQString(text.data()));
        // A description wider than the list (a long directory) reads whole
        // in its tool tip.
        item->setToolTip(1, item->text(1));
        item->setData(0, kActionRole, QVariant::fromValue<void*>(action));
        items.append(item);
    }
    // The rows have no owner until this call hands them to the view, which deletes them on the
    // next clear.
    m_view->addTopLevelItems(items);
    return 1;
}

// An id that matches no row leaves the list with nothing selected and without focus.
int SCA_DupCommandTabA::SelectActionItem(SCA_ULONG actionId)
{
    m_view->clearSelection();
    m_view->clearFocus();
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_view->topLevelItem(i);
        SCA_DupAction* action = GetItemAction(item);
        if (action && action->GetActionId() == actionId) {
            // GetSelectedAction wants the row both selected and current, so a second move in a row
            // finds the same action again.
            item->setSelected(true);
            m_view->setCurrentItem(item);
            m_view->scrollToItem(item);
            m_view->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    return 1;
}

SCA_DupAction* SCA_DupCommandTabA::GetSelectedAction()
{
    QTreeWidgetItem* item = m_view->currentItem();
    // A row can stay current after its selection is cleared; acting on it would change an action
    // the user does not see marked.
    if (!m_command || !item || !item->isSelected())
        return nullptr;
    return GetItemAction(item);
}

int SCA_DupCommandTabA::RunEditor(SCA_DupAction* action)
{
    SCA_DupActionDlg dialog(this, m_config, m_user, m_settings, action);
    dialog.FillDialog();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // Reached only after acceptance. On cancel the 0 tells AddAction to take its new action out
    // again.
    dialog.UpdateAction();
    return 1;
}

void SCA_DupCommandTabA::ActionClicked(QTreeWidgetItem*, int)
{
    EditAction();
}

void SCA_DupCommandTabA::AddAction()
{
    SCA_DupAction* action = nullptr;
    // The editor needs an existing action, so one is created in the command first. If the editor
    // is cancelled it is deleted by its id, and the rows need no rebuild because it never had one.
    if (!m_command || !m_command->AddAction(&action) || !action)
        return;
    if (RunEditor(action))
        FillActionsView();
    else
        m_command->DeleteAction(action->GetActionId());
}

void SCA_DupCommandTabA::EditAction()
{
    SCA_DupAction* action = GetSelectedAction();
    if (action && RunEditor(action))
        FillActionsView();
}

void SCA_DupCommandTabA::DeleteAction()
{
    SCA_DupAction* action = GetSelectedAction();
    if (!action)
        return;
    if (SCA_Prompt::Question(this, "Warning", "Are you sure you want to delete the selected action?") !=
        QMessageBox::Yes)
        return;
    // The rebuild drops the row that still points to the removed action; if the command refuses,
    // the rows are still valid and stay.
    if (m_command->DeleteAction(action->GetActionId()))
        FillActionsView();
}

void SCA_DupCommandTabA::MoveAction(bool up)
{
    SCA_DupAction* action = GetSelectedAction();
    if (!action) {
        SCA_Prompt::Information(this, "Message", "Select an action to move");
        return;
    }
    // Taken before the rebuild, which deletes every row and the selection with it; the id is what
    // finds the moved action among the new rows.
    SCA_ULONG id = action->GetActionId();
    if (up)
        m_command->GetActionList()->MoveItemUp(id);
    else
        m_command->GetActionList()->MoveItemDown(id);
    FillActionsView();
    SelectActionItem(id);
}

void SCA_DupCommandTabA::MoveActionUp()
{
    MoveAction(true);
}

void SCA_DupCommandTabA::MoveActionDown()
{
    MoveAction(false);
}

int SCA_DupCommandTabA::ShowContextMenu(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Edit Action ...", this,
                   &SCA_DupCommandTabA::EditAction);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/move_up_16px.png"), "Move Action Up", this,
                   &SCA_DupCommandTabA::MoveActionUp);
    menu.addAction(SCA_ThemeIcon(":/images/move_down_16px.png"), "Move Action Down", this,
                   &SCA_DupCommandTabA::MoveActionDown);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete Action", this, &SCA_DupCommandTabA::DeleteAction);
    // Blocks until the menu closes, so the chosen slot has run before the local menu is destroyed.
    menu.exec(event->globalPos());
    return 1;
}
