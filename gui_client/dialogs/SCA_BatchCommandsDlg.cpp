/*
 * Lists the batch search commands held by the server and lets the user add, edit, delete and open
 * them. Requests to the server go through Call, and a result of 0 leads to a refusal box naming
 * what failed. The list is a picture of the last index fetched: UpdateCommandsView gets a new one,
 * ShowIndex turns it into rows, and successful changes end in another fetch instead of patching
 * rows. Between fetches a row is tied to its command by the raw name bytes stored in it, so
 * handlers copy those names before anything can rebuild the list.
 */
#include "SCA_BatchCommandsDlg.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandDlg.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_ClientSession.h"
#include "SCA_ConfigObj.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupConfigUser.h"
#include "SCA_EntryDlg.h"
#include "SCA_Escape.h"
#include "SCA_GuiText.h"
#include "SCA_PelimorInterface.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_ThemeIcon.h"

#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

using namespace sca_server_dlg;

namespace {

void Inform(QWidget* parent, const char* text)
{
    QMessageBox box(QMessageBox::Information, "Message", text, QMessageBox::Ok, parent);
    // Plain text keeps Qt from reading the message as rich text should it contain markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString Text(SCA_ConfigObj* obj, const char* name)
{
    // Zeroed first, so a field that GetField does not fill reads as an empty cell.
    char text[SCA_NAME_SIZE] = {};
    obj->GetField(name, text, sizeof(text));
    return SCA_ToQString(text);
}

// A row keeps its batch command's name as its own bytes beside the shown
// form a person reads: every operation names the command by them.
constexpr int kNameRole = Qt::UserRole + 1;

QByteArray NameOf(QTreeWidgetItem* row)
{
    return row->data(1, kNameRole).toByteArray();
}

// For messages only. The shown form may differ from the raw bytes, so it must not be sent to the
// server as a name.
std::string Shown(const QByteArray& name)
{
    return SCA_ShownName(name.constData());
}

} // namespace

// Without a session both the interface and the call helper are null. The dialog still opens; the
// handlers that need the server return early, and UpdateCommandsView reports a refusal.
SCA_BatchCommandsDlg::SCA_BatchCommandsDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user,
                                           SCA_ClientSession* session)
    : QDialog(parent), m_config(config), m_user(user), m_session(session),
      m_client(session ? session->GetInterface() : nullptr), m_call(session ? session->GetCallHelper() : nullptr)
{
    setModal(true);
    setSizeGripEnabled(true);
    setWindowTitle("Batch Duplicate Files Search Commands");
    auto* layout = new QVBoxLayout(this);
    m_banner = MakeBanner(this, 7, "No Batch Search Commands Configured");
    layout->addWidget(m_banner);
    m_list = new SCA_CommandsView(this, [this](const QPoint& pos) {
        // The menu is built anew for each request and deleted when exec returns; otherwise each
        // one would stay with the dialog, its parent, until the dialog closed.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        menu->exec(pos);
    });
    SetupColumns(m_list,
                 QStringList() << ""
                               << "Batch Search Command"
                               << "Servers"
                               << "Shares"
                               << "Commands"
                               << "Status",
                 {22, 200, 60, 60, 68, 60});
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_BatchCommandsDlg::ItemClicked);
    layout->addWidget(m_list, 1);
    ListButtons buttons = AddListButtons(layout, this, "Close");
    connect(buttons.add, &QToolButton::clicked, this, &SCA_BatchCommandsDlg::AddCommand);
    connect(buttons.edit, &QToolButton::clicked, this, &SCA_BatchCommandsDlg::EditCommand);
    connect(buttons.del, &QToolButton::clicked, this, &SCA_BatchCommandsDlg::DeleteCommand);
    connect(buttons.close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    setMinimumSize(560, 280);
    resize(560, 280);
}

// The one way from this dialog to the server: it pairs the request with the session's call helper.
// The request returns 0 for failure, and its results come back through variables captured by
// reference.
int SCA_BatchCommandsDlg::Call(const std::function<int()>& call)
{
    return Run(m_call, call);
}

const char* SCA_BatchCommandsDlg::GetStatusText(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED: return "Failed";
    case SCA_STATUS_COMPLETED: return "Completed";
    case SCA_STATUS_IDLE: return "Idle";
    case SCA_STATUS_RUNNING: return "Running";
    case SCA_STATUS_PENDING: return "Pending";
    case SCA_STATUS_CANCELED: return "Canceled";
    case SCA_STATUS_COMPLETED_ERRORS: return "Completed With Errors";
    case SCA_STATUS_ABORTED: return "Aborted";
    // Any value outside the cases above, which may include the SCA_NONE that ShowIndex starts from
    // when a command has no status field.
    default: return "INV";
    }
}

// The caller takes over the menu and deletes it; the dialog as parent is only a fallback owner.
QMenu* SCA_BatchCommandsDlg::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Edit Batch Command ...", this,
                    &SCA_BatchCommandsDlg::EditCommand);
    menu->addSeparator();
    menu->addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete Batch Command", this,
                    &SCA_BatchCommandsDlg::DeleteCommand);
    menu->addAction("Delete All Batch Commands", this, &SCA_BatchCommandsDlg::DeleteAllCommands);
    return menu;
}

int SCA_BatchCommandsDlg::UpdateCommandsView()
{
    m_list->clear();
    SCA_ConfigObj* index = nullptr;
    SCA_PelimorInterface* client = m_client;
    // The tests run left to right: no request without a client, and a call that succeeds but
    // leaves no index still counts as a failure. The list was cleared before, so a failure leaves
    // it empty rather than outdated.
    if (!client || !Call([&] { return client->GetBatchCommandsIndex(&index); }) || !index) {
        // Over the dialog once it is open; before, the opener reports it.
        if (isVisible())
            SCA_RefusalBox(this).Show(client, "Cannot get the batch search commands");
        else
            SCA_ReportRefusal(client, "Cannot get the batch search commands");
        return 0;
    }
    ShowIndex(index);
    // The index belongs to this method once fetched. ShowIndex copies what it needs into the rows,
    // so it can go right away.
    delete index;
    return 1;
}

int SCA_BatchCommandsDlg::ShowIndex(SCA_ConfigObj* index)
{
    m_list->clear();
    SCA_ULONG count = 0;
    for (SCA_Field* f = index->GetHead(); f; f = f->GetNext()) {
        // Only nested objects are commands; plain fields of the index are passed over and not
        // counted. The cast below depends on this test.
        if (!f->IsConfigObj())
            continue;
        auto* child = static_cast<SCA_ConfigObj*>(f);
        ++count;
        // Preset so that a missing field gives a known value instead of an uninitialised one.
        SCA_ULONG status = SCA_NONE, id = SCA_NONE;
        child->GetField("ProcessStatus", &status);
        child->GetField("CommandId", &id);
        auto* row = new QTreeWidgetItem(m_list);
        row->setIcon(0, SCA_ThemeIcon(":/images/pelmr_16px.png"));
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(id));
        char name[SCA_NAME_SIZE] = {};
        child->GetField("CommandName", name, sizeof(name));
        row->setText(1, SCA_ToShownQString(name));
        // The raw bytes, copied up to the terminator; NameOf reads them back.
        row->setData(1, kNameRole, QByteArray(name));
        row->setText(2, Text(child, "HostCount"));
        row->setText(3, Text(child, "ShareCount"));
        row->setText(4, Text(child, "CommandCount"));
        row->setText(5, GetStatusText(status));
        // The status has the room the other columns leave; a long name can
        // still shorten it.
        row->setToolTip(5, row->text(5));
    }
    FitColumns(m_list, {1, 2, 3, 4});
    if (count == 0)
        m_banner->SetStatusString(0, "No Batch Search Commands Configured");
    else
        m_banner->SetStatusStringEx(3, "%lu Batch Search Command%s Configured", static_cast<unsigned long>(count),
                                    Plural(count));
    return 1;
}

// Asks for a name, checks it with the server, fetches the search commands to choose from, and only
// then opens the editor. Each step that fails ends the whole action, with nothing stored on the
// server.
void SCA_BatchCommandsDlg::AddCommand()
{
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    SCA_RefusalBox refusal(this);
    SCA_BatchCommand batch;
    SCA_List<SCA_ULONG> commands;
    SCA_EntryDlg entry(this, "Add Batch Search Command", 0);
    // One less than the buffer, which leaves room for the terminating zero.
    entry.AddEntry("Command Name:", "", SCA_NAME_SIZE - 1);
    char name[SCA_NAME_SIZE] = {};
    // Cancelling and leaving the name empty both end quietly, without a message.
    if (entry.exec() != QDialog::Accepted || !entry.GetData(0, name, sizeof(name)) || !*name)
        return;
    SCA_ULONG exists = 0;
    if (!Call([&] { return client->IsBatchCommandExists(name, &exists); })) {
        refusal.Show(client, "Cannot check if batch command exists - %s", SCA_ShownName(name).c_str());
        return;
    }
    // Checked before the editor opens, so that nobody fills it in under a name already taken. The
    // name could still be taken meanwhile; AddBatchCommand then fails and the saver reports it.
    if (exists == 1) {
        Inform(this, "The specified batch command name already in use.");
        return;
    }
    batch.SetCommandName(name);
    if (!Call([&] { return client->GetCommandInfoList(&commands); })) {
        refusal.Show(client, "Cannot get the server's search commands");
        return;
    }
    SCA_BatchCommandDlg dlg(this, m_config, m_user, &commands, &batch, "Add Batch Search Command",
                            ":/images/pelmr_16px.png");
    if (!dlg.FillDialog())
        return;
    // Saved from the editor: a refusal is told over it, and it stays open
    // with what was typed.
    dlg.SetSaver([&] {
        SCA_RefusalBox over(&dlg);
        if (!dlg.UpdateCommand())
            return over.Show(nullptr, "Cannot add batch search command - %s", SCA_ShownName(name).c_str());
        if (Call([&] { return client->AddBatchCommand(name, &batch); }))
            return 1;
        return over.Show(client, "Cannot add batch search command - %s", SCA_ShownName(name).c_str());
    });
    if (dlg.exec() == QDialog::Accepted)
        UpdateCommandsView();
}

void SCA_BatchCommandsDlg::EditCommand()
{
    QTreeWidgetItem* row = SelectedCurrent(m_list);
    if (!row) {
        Inform(this, "Select a batch command to edit.");
        return;
    }
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    SCA_RefusalBox refusal(this);
    // A copy of its own, so the name stays valid while the editor is open, whatever becomes of the
    // row.
    const QByteArray name = NameOf(row);
    SCA_BatchCommand batch;
    if (!Call([&] { return client->GetBatchCommand(name.constData(), &batch); })) {
        refusal.Show(client, "Cannot get batch search command - %s", Shown(name).c_str());
        return;
    }
    SCA_List<SCA_ULONG> commands;
    if (!Call([&] { return client->GetCommandInfoList(&commands); })) {
        refusal.Show(client, "Cannot get the server's search commands");
        return;
    }
    SCA_BatchCommandDlg dlg(this, m_config, m_user, &commands, &batch, "Edit Batch Search Command",
                            ":/images/pelmr_16px.png");
    if (!dlg.FillDialog())
        return;
    // The batch command as the server gave it: one saved unchanged is not
    // sent.
    SCA_ConfigObj fetched("BatchCommand");
    // Must be taken before the editor runs, because UpdateCommand changes batch in place and the
    // fetched state would be lost.
    batch.Serialize(&fetched);
    dlg.SetSaver([&] {
        SCA_RefusalBox over(&dlg);
        if (!dlg.UpdateCommand())
            return over.Show(nullptr, "Cannot update batch search command - %s", Shown(name).c_str());
        SCA_ConfigObj edited("BatchCommand");
        // Equal trees return 1, so the editor closes as if saved. If serializing fails, the
        // comparison is skipped and the command is sent. After a refused save batch already holds
        // the edits, but fetched is still the old state, so pressing save again sends it once
        // more.
        if (batch.Serialize(&edited) && edited.IsEqualTree(&fetched))
            return 1;
        if (Call([&] { return client->SetBatchCommand(name.constData(), &batch); }))
            return 1;
        return over.Show(client, "Cannot update batch search command - %s", Shown(name).c_str());
    });
    if (dlg.exec() == QDialog::Accepted)
        UpdateCommandsView();
}

void SCA_BatchCommandsDlg::DeleteCommand()
{
    // The current row only decides whether anything is deleted at all; the loop below covers all
    // selected rows.
    if (!SelectedCurrent(m_list)) {
        Inform(this, "Select a batch command to delete.");
        return;
    }
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    // The names first: a refresh in between would delete the rows.
    SCA_RefusalBox refusal(this);
    QList<QByteArray> names;
    for (QTreeWidgetItem* row : SelectedRows(m_list))
        names << NameOf(row);
    for (const QByteArray& name : names) {
        // Commands are deleted one by one and the first refusal ends the run. With A, B and C
        // selected and B refused, A is gone and C is untouched.
        if (!Call([&] { return client->DeleteBatchCommand(name.constData()); })) {
            refusal.Show(client, "Cannot delete batch search command - %s", Shown(name).c_str());
            // The ones deleted before leave the list.
            UpdateCommandsView();
            return;
        }
    }
    UpdateCommandsView();
}

// Needs no selection, as the server clears its whole set in one request. On a refusal the rows
// stay as they were.
void SCA_BatchCommandsDlg::DeleteAllCommands()
{
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    SCA_RefusalBox refusal(this);
    if (Call([&] { return client->DeleteAllBatchCommands(); }))
        UpdateCommandsView();
    else
        refusal.Show(client, "Cannot delete batch search commands");
}

void SCA_BatchCommandsDlg::ItemClicked(QTreeWidgetItem*, int)
{
    // Takes the selected current row rather than the item the signal passes, and does nothing
    // without one.
    QTreeWidgetItem* row = SelectedCurrent(m_list);
    if (!row)
        return;
    const QByteArray name = NameOf(row);
    // The dialog gets a pointer into name, which is declared before it and therefore destroyed
    // after it.
    SCA_BatchProcessDlg dlg(this, m_config, m_user, m_session, name.constData());
    if (dlg.FillDialog() == 1) {
        dlg.exec();
        // Refreshes whatever exec returned, since the status shown in the list may have changed
        // while the dialog was open.
        UpdateCommandsView();
    }
}
