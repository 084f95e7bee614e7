/*
 * Lets the user edit a batch command on a working copy. FillDialog loads the batch into the server
 * tree, m_chosen and the mode box; the button slots change only these, and UpdateCommand writes
 * them back. Names typed by the user and names from the batch meet in AddServerRow and
 * AddShareRow, which keep the stored bytes beside the shown text, so a name whose shown form
 * differs from its bytes is written back unchanged.
 */
#include "SCA_BatchCommandDlg.h"

#include "SCA_BatchCommand.h"
#include "SCA_DialogButtons.h"
#include "SCA_EntryDlg.h"
#include "SCA_GuiText.h"
#include "SCA_NetEnum.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void Inform(QWidget* parent, const char* text)
{
    QMessageBox box(QMessageBox::Information, "Message", text, QMessageBox::Ok, parent);
    box.exec();
}

QTreeWidget* MakeList(QWidget* parent, const char* header)
{
    auto* list = new QTreeWidget(parent);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setColumnCount(1);
    list->setHeaderLabels(QStringList() << header);
    list->header()->setSectionsMovable(false);
    list->setIconSize(QSize(16, 16));
    return list;
}

// The text of an entry dialog's one entry as typed (AddServer and AddShare
// read it back); empty when cancelled. The entry holds what the batch keeps
// (bytes, with the end mark): a longer text is refused on Ok.
QString AskName(QWidget* parent, const char* title, const char* label, std::size_t room)
{
    SCA_EntryDlg dlg(parent, title, 1);
    // The room includes the terminator, so the entry may hold one byte less.
    dlg.AddEntry(label, "", static_cast<SCA_ULONG>(room - 1));
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.GetEdit(0)->text().trimmed();
}

} // namespace

SCA_BatchCommandDlg::SCA_BatchCommandDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                         SCA_List<SCA_ULONG>* commands, SCA_BatchCommand* batch, const char* title,
                                         const char* icon)
    : QDialog(parent), m_config(config), m_user(user), m_commands(commands), m_batch(batch)
{
    setWindowTitle(SCA_ToQString(title));
    if (icon)
        setWindowIcon(SCA_ThemeIcon(QString::fromUtf8(icon)));
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;

    m_servers = MakeList(this, "Servers and Shares");
    grid->addWidget(m_servers, 0, 0);
    auto* serverButtons = new QVBoxLayout;
    SCA_ToolButton* addServer = SCA_DialogButtons::MakeButton(this, "Add Server ...", ":/images/plus_16px.png");
    SCA_ToolButton* addShare = SCA_DialogButtons::MakeButton(this, "Add Share ...", ":/images/add_blue_16px.png");
    SCA_ToolButton* remove = SCA_DialogButtons::MakeButton(this, "Remove", ":/images/close_16px.png");
    for (SCA_ToolButton* b : {addServer, addShare, remove}) {
        b->setMinimumWidth(110);
        serverButtons->addWidget(b);
    }
    serverButtons->addStretch(1);
    grid->addLayout(serverButtons, 0, 1);
    connect(addServer, &QToolButton::clicked, this, &SCA_BatchCommandDlg::AddServerClicked);
    connect(addShare, &QToolButton::clicked, this, &SCA_BatchCommandDlg::AddShareClicked);
    connect(remove, &QToolButton::clicked, this, &SCA_BatchCommandDlg::RemoveClicked);

    m_commandView = MakeList(this, "Duplicate Files Search Commands");
    // Commands have no child rows, so the view needs no expand marks.
    m_commandView->setRootIsDecorated(false);
    grid->addWidget(m_commandView, 1, 0);
    auto* commandButtons = new QVBoxLayout;
    SCA_ToolButton* select = SCA_DialogButtons::MakeButton(this, "Select ...", ":/images/options_16px.png");
    select->setMinimumWidth(110);
    commandButtons->addWidget(select);
    commandButtons->addStretch(1);
    grid->addLayout(commandButtons, 1, 1);
    connect(select, &QToolButton::clicked, this, &SCA_BatchCommandDlg::SelectCommands);
    connect(m_commandView, &QTreeWidget::itemDoubleClicked, this, &SCA_BatchCommandDlg::SelectCommands);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);
    layout->addLayout(grid, 1);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel("Tasks:", this));
    m_mode = new QComboBox(this);
    // The item data is the process mode itself, kept as quint32: FillDialog looks it up with
    // findData and UpdateCommand reads it back, so all three places must use the same type.
    m_mode->addItem("One Task Per Server", QVariant::fromValue<quint32>(0));
    m_mode->addItem("One Task Per Share", QVariant::fromValue<quint32>(1));
    modeRow->addWidget(m_mode);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);
    SCA_DialogButtons::Add(this, layout, "Save", "Cancel");
    resize(520, 400);
}

namespace {

// Holds a row's stored name as bytes. FillCommandView uses the same role number in the other tree
// for command ids, so NameOf is meant for server and share rows only.
constexpr int kNameRole = Qt::UserRole;

QByteArray NameOf(QTreeWidgetItem* row)
{
    return row->data(0, kNameRole).toByteArray();
}

} // namespace

// Converts typed text from its shown form to stored bytes. Names from the batch must skip this
// step and go straight to AddServerRow, as they are stored bytes already.
QTreeWidgetItem* SCA_BatchCommandDlg::AddServer(const QString& name)
{
    return AddServerRow(SCA_FromShownQString(name.trimmed()));
}

QTreeWidgetItem* SCA_BatchCommandDlg::AddShare(QTreeWidgetItem* server, const QString& share)
{
    return AddShareRow(server, SCA_FromShownQString(share.trimmed()));
}

// Compares bytes, so "SRV" and "srv" make two rows. A name already listed returns its existing
// row, which lets callers select it or add shares to it without checking first.
QTreeWidgetItem* SCA_BatchCommandDlg::AddServerRow(const std::string& name)
{
    if (name.empty())
        return nullptr;
    const QByteArray bytes = QByteArray::fromStdString(name);
    for (int i = 0; i < m_servers->topLevelItemCount(); ++i)
        if (NameOf(m_servers->topLevelItem(i)) == bytes)
            return m_servers->topLevelItem(i);
    auto* row = new QTreeWidgetItem(m_servers);
    row->setText(0, SCA_ToShownQString(name.c_str()));
    row->setData(0, kNameRole, bytes);
    row->setIcon(0, SCA_ThemeIcon(":/images/server_16px.png"));
    row->setExpanded(true);
    return row;
}

// Duplicates are looked for under this server only: two servers may each have a share of the same
// name. A null server or an empty share gives null, which FillDialog and AddShareClicked rely on
// to skip such input.
QTreeWidgetItem* SCA_BatchCommandDlg::AddShareRow(QTreeWidgetItem* server, const std::string& share)
{
    if (!server || share.empty())
        return nullptr;
    const QByteArray bytes = QByteArray::fromStdString(share);
    for (int i = 0; i < server->childCount(); ++i)
        if (NameOf(server->child(i)) == bytes)
            return server->child(i);
    auto* row = new QTreeWidgetItem(server);
    row->setText(0, SCA_ToShownQString(share.c_str()));
    row->setData(0, kNameRole, bytes);
    row->setIcon(0, SCA_ThemeIcon(":/images/network_drive_16px.png"));
    server->setExpanded(true);
    return row;
}

// Replaces whatever the controls hold, so a second call drops edits that were not written back.
// m_commands is only read here, to find the current names.
int SCA_BatchCommandDlg::FillDialog()
{
    if (!m_batch || !m_commands)
        return 0;
    m_servers->clear();
    for (auto& item : *m_batch->GetHostList()) {
        QTreeWidgetItem* server = AddServerRow(item.element->GetHostName());
        for (auto& s : *item.element->GetShareList())
            AddShareRow(server, s.name ? s.name : "");
    }
    m_chosen.Clear();
    for (auto& item : *m_batch->GetCommandList()) {
        // The server's current name of the command, else the stored one.
        const char* name = item.name;
        for (auto& c : *m_commands)
            if (c.element == item.element)
                name = c.name;
        // The id is kept even when the command is no longer in m_commands; its stored name is
        // shown then, or "?" when there is none. UpdateCommand later writes the name chosen here
        // into the batch, so a renamed command gets its new name there.
        m_chosen.AddItemToTail(item.element, name && *name ? name : "?", item.element);
    }
    FillCommandView();
    // findData gives -1 for a mode the box does not offer, and the first entry is taken instead.
    int mode = m_mode->findData(QVariant::fromValue<quint32>(m_batch->GetProcessMode()));
    m_mode->setCurrentIndex(mode >= 0 ? mode : 0);
    return 1;
}

// m_chosen is the real selection and the view only shows it. Call this after each change to
// m_chosen, or the two differ.
void SCA_BatchCommandDlg::FillCommandView()
{
    m_commandView->clear();
    for (auto& item : m_chosen) {
        auto* row = new QTreeWidgetItem(m_commandView);
        row->setText(0, SCA_ToShownQString(item.name));
        row->setIcon(0, SCA_ThemeIcon(":/images/pelmr_16px.png"));
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(item.element));
    }
}

void SCA_BatchCommandDlg::AddServerClicked()
{
    // Empty both on cancel and when only blanks were typed; neither is reported.
    QString name = AskName(this, "Add Server", "Server Name:", SCA_NAME_SIZE);
    if (name.isEmpty())
        return;
    // The server's tasks reach its shares by this name: a text that names
    // no host ("bad host/with slash") would only fail there.
    if (!SCA_IsHostName(SCA_FromShownQString(name.trimmed()).c_str()))
        return Inform(this, "The specified server name is not a host name.\nEnter a host name or an IP address.");
    if (QTreeWidgetItem* row = AddServer(name))
        m_servers->setCurrentItem(row);
}

void SCA_BatchCommandDlg::AddShareClicked()
{
    // The current row may be a share. The tree has two levels, so one step up always reaches the
    // server.
    QTreeWidgetItem* row = m_servers->currentItem();
    if (row && row->parent())
        row = row->parent();
    if (!row) {
        Inform(this, "Select a server to add a share to.");
        return;
    }
    // A cancelled or empty entry passes through as an empty name, for which AddShare returns null,
    // and nothing changes.
    QTreeWidgetItem* share = AddShare(row, AskName(this, "Add Share", "Share Name:", SCA_PATH_SIZE));
    if (share)
        m_servers->setCurrentItem(share);
}

void SCA_BatchCommandDlg::RemoveClicked()
{
    QTreeWidgetItem* row = m_servers->currentItem();
    // A row can be current without being selected; the check keeps a row that is not highlighted
    // from being removed. Deleting the item takes it out of the tree together with its child rows,
    // so removing a server removes its shares.
    if (row && row->isSelected())
        delete row;
}

void SCA_BatchCommandDlg::SelectCommands()
{
    SCA_SelectCommandDlg dlg(this, m_commands, "Select Duplicate Files Search Commands");
    // The dialog starts with the present choice marked through m_chosen. On cancel, m_chosen is
    // not read back and the view needs no refresh.
    if (!dlg.FillDialog(&m_chosen) || dlg.exec() != QDialog::Accepted)
        return;
    dlg.GetSelected(&m_chosen);
    FillCommandView();
}

// Every early return skips QDialog::accept, so the dialog stays open with its contents. The checks
// mirror those at the start of UpdateCommand, which returns 0 without a message, so the user
// learns the reason here.
void SCA_BatchCommandDlg::accept()
{
    if (m_servers->topLevelItemCount() == 0)
        return Inform(this, "Add at least one server.");
    if (m_chosen.Count() == 0)
        return Inform(this, "Select at least one search command.");
    if (m_saver && !m_saver())
        return;
    QDialog::accept();
}

int SCA_BatchCommandDlg::UpdateCommand()
{
    // Leaves the batch untouched on this return. The later returns of 0 come after ClearHosts,
    // when the batch may be partly rewritten, so a caller must not take 0 to mean unchanged.
    if (!m_batch || m_servers->topLevelItemCount() == 0 || m_chosen.Count() == 0)
        return 0;
    m_batch->ClearHosts();
    for (int i = 0; i < m_servers->topLevelItemCount(); ++i) {
        QTreeWidgetItem* server = m_servers->topLevelItem(i);
        const QByteArray name = NameOf(server);
        // The terminator needs a byte too: the longest name accepted has SCA_NAME_SIZE - 1 bytes.
        if (name.size() >= static_cast<qsizetype>(SCA_NAME_SIZE))
            return 0;
        // Each host once: a second row of one name adds its shares to the
        // first host.
        SCA_BatchHost* host = nullptr;
        if (!m_batch->GetHost(name.constData(), &host) && !m_batch->AddHost(name.constData(), &host))
            return 0;
        for (int s = 0; s < server->childCount(); ++s) {
            // A share is a path: it takes what a path may hold.
            const QByteArray share = NameOf(server->child(s));
            if (share.size() >= static_cast<qsizetype>(SCA_PATH_SIZE))
                return 0;
            if (!host->GetShareList()->GetListItem(share.constData()))
                host->AddShare(share.constData());
        }
    }
    // The list is rebuilt from m_chosen in its order, so commands no longer chosen drop out.
    m_batch->GetCommandList()->Clear();
    for (auto& item : m_chosen)
        if (!m_batch->AddCommand(item.element, item.name))
            return 0;
    m_batch->SetProcessMode(m_mode->currentData().value<quint32>());
    return 1;
}
