/*
 * Lets the user pick one search command from a list and keeps its id and name for the caller.
 * UpdateDialog must fill the rows before SelectCommand can find one to preselect. The Select
 * button and a double click both end in TakeChosenCommand, which stores the choice and closes the
 * dialog. GetData then hands it out, and reports nothing as long as no choice was stored.
 */
#include "SCA_CommandSelectDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupControls.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_Text.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

namespace {

// The command's id, kept on column 0 of its row.
constexpr int kIdRole = Qt::UserRole;
// Column 1 keeps the name's own bytes beside the text a person reads.
constexpr int kNameRole = Qt::UserRole + 1;

} // namespace

SCA_CommandSelectDlg::SCA_CommandSelectDlg(QWidget* parent, SCA_DupConfigUser* user) : QDialog(parent), m_user(user)
{
    m_status = 1;
    setLayout(&m_layout);
    setModal(true);
    setWindowTitle("Duplicate Files Search Commands");
    CreateCommandList();
    m_layout.addWidget(SCA_DupControls::MakeLine(this, 10), 1);
    m_buttons.addStretch(1);
    m_select = SCA_DupControls::MakeTextButton(this, "Select", 60);
    m_select->setFocusPolicy(Qt::NoFocus);
    connect(m_select, &QToolButton::clicked, this, &SCA_CommandSelectDlg::Accept);
    m_buttons.addWidget(m_select);
    m_cancel = SCA_DupControls::MakeTextButton(this, "Cancel", 60);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    m_buttons.addWidget(m_cancel);
    // Cancel starts with the focus, while the Select button takes none.
    m_cancel->setFocus(Qt::OtherFocusReason);
    m_layout.addLayout(&m_buttons, 0);
    new SCA_DefaultKeyFilter(this, m_select);
    setFixedSize(360, 180);
}

SCA_CommandSelectDlg::~SCA_CommandSelectDlg() = default;

int SCA_CommandSelectDlg::CreateCommandList()
{
    m_list = new QTreeWidget(this);
    m_list->setStyleSheet(SCA_DupControls::ListStyleSheet());
    SCA_DupControls::SetupListView(m_list, "Command Name", 22, 200);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_CommandSelectDlg::ItemClicked);
    m_layout.addWidget(m_list, 0);
    return 1;
}

int SCA_CommandSelectDlg::UpdateDialog()
{
    UpdateCommandList();
    return 1;
}

int SCA_CommandSelectDlg::UpdateCommandList()
{
    // The old rows are deleted here, and the selection goes with them. Without a user the list
    // stays empty.
    m_list->clear();
    if (!m_user)
        return 1;
    // One image for every row, decoded once.
    QIcon icon = SCA_ThemeIcon(":/images/pelmr_16px.png");
    // Rows are collected first and added in one call, so the view is not updated for each row.
    QList<QTreeWidgetItem*> items;
    for (SCA_ListItem<SCA_DupCommand*>& it : *m_user->GetCommandList()) {
        if (!it.element)
            continue;
        auto* item = new QTreeWidgetItem;
        item->setIcon(0, icon);
        item->setText(1, SCA_ToShownQString(it.element->GetName()));
        // Lookup and result use these bytes, not the shown text, which may differ from the stored
        // name.
        item->setData(1, kNameRole, QByteArray(it.element->GetName()));
        item->setData(0, kIdRole, QVariant::fromValue<quint32>(it.element->GetId()));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    return 1;
}

// Goes from id to row by way of the name. If ids 3 and 7 are both called "Photos", the table holds
// 3 for that name: asking for 3 selects the first "Photos" row, and asking for 7 selects nothing.
// An id that is not found leaves the selection alone and still returns 1.
int SCA_CommandSelectDlg::SelectCommand(SCA_ULONG id)
{
    if (!m_user)
        return 1;
    // A row stands for the first command of its name; the names are looked
    // up in a table made once rather than by a walk of the list per row.
    QHash<QByteArray, SCA_ULONG> firstIdOfName;
    SCA_DupCommandList* commands = m_user->GetCommandList();
    firstIdOfName.reserve(static_cast<qsizetype>(commands->Count()));
    for (SCA_ListItem<SCA_DupCommand*>& item : *commands) {
        if (!item.element)
            continue;
        QByteArray name(item.element->GetName());
        // Just the first id of a name is kept; a plain insert would overwrite it with the last.
        if (!firstIdOfName.contains(name))
            firstIdOfName.insert(name, item.element->GetId());
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        auto found = firstIdOfName.constFind(item->data(1, kNameRole).toByteArray());
        if (found == firstIdOfName.constEnd() || found.value() != id)
            continue;
        m_list->scrollToItem(item);
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->setFocus(Qt::OtherFocusReason);
        // Rows of the same name match the same id, so the search stops at the topmost one.
        break;
    }
    return 1;
}

bool SCA_CommandSelectDlg::TakeChosenCommand()
{
    QTreeWidgetItem* item = m_list->currentItem();
    // In Qt the current row need not be selected, so both are tested.
    if (!item || !item->isSelected())
        return false;
    SCA_StrnCpy(m_chosenName, item->data(1, kNameRole).toByteArray().constData(), sizeof(m_chosenName));
    m_chosenId = item->data(0, kIdRole).value<quint32>();
    // Called last, so the id and name are in place when the dialog closes.
    QDialog::accept();
    return true;
}

void SCA_CommandSelectDlg::ItemClicked(QTreeWidgetItem*, int)
{
    // The result is ignored: a double click that yields no choice stays silent, while the button
    // shows a message.
    TakeChosenCommand();
}

void SCA_CommandSelectDlg::Accept()
{
    if (!TakeChosenCommand())
        SCA_Prompt::Information(this, "Message", "Select a command");
}

int SCA_CommandSelectDlg::GetData(SCA_ULONG* id, char* name, SCA_ULONG size)
{
    // A stored choice with an empty name also counts as none. Cancel stores nothing, so after a
    // first cancelled run this returns 0.
    if (!m_chosenName[0] || m_chosenId == SCA_NONE)
        return 0;
    // Either output may be null when the caller needs just the other.
    if (id)
        *id = m_chosenId;
    if (name && size)
        SCA_StrnCpy(name, m_chosenName, size);
    return 1;
}
