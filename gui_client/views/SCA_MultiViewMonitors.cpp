/*
 * Lists the server's disk space monitors and sends the user's changes to the server. Polls enter
 * through UpdateMonitors, which compares the server's list id with the last one seen and either
 * rebuilds the rows or refreshes them in place. Each row carries its monitor id, and the slots use
 * it to name the monitor in session calls. Changes are not applied to the rows locally; setting
 * the remembered id to SCA_NONE is how other methods ask for a rebuild at the next poll.
 */
#include "SCA_MultiViewMonitors.h"

#include "SCA_ClientSession.h"
#include "SCA_ConfigObj.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_MonitorsViewWidget.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_SideBar.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonChartDlg.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonitorsDlg.h"
#include "SCA_ThemeIcon.h"

#include <QHeaderView>

#include <cstdio>
#include <cstring>

SCA_MultiViewMonitors::SCA_MultiViewMonitors(SCA_MultiView* view) : SCA_MultiViewTool(view)
{
    m_list = new SCA_MonitorsViewWidget(this, this);
    m_list->setStyleSheet(
        "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
        "1, stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }");
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Rows must keep the order the server sends, since the move commands change exactly that
    // order.
    m_list->setSortingEnabled(false);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->header()->setSectionsMovable(false);
    m_list->setColumnCount(4);
    // A monitor's size is not the file system's size the server's disk
    // list shows (kMonitorUsableTip): the column says which figure it is.
    m_list->setHeaderLabels(QStringList() << ""
                                          << "Disk"
                                          << "Usable"
                                          << "Free");
    m_list->headerItem()->setToolTip(2, kMonitorUsableTip);
    m_list->setColumnWidth(0, 24);
    m_list->setColumnWidth(1, 64);
    m_list->setColumnWidth(2, 72);
    // The last column of a tree view stretches by default, so 20 is only its starting width.
    m_list->setColumnWidth(3, 20);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_MultiViewMonitors::MonitorClicked);
    SetDisplay(m_list);
}

// With 4 remembered, a poll carrying 4 updates the rows in place and one carrying 5 rebuilds them.
// A rebuild drops the selection, so it is kept for real list changes and forced resets.
int SCA_MultiViewMonitors::UpdateMonitors(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus)
{
    SCA_ULONG id = SCA_StatusU32(serverStatus, "MonitorsStatusId");
    if (id != m_lastStatusId)
        FillList(monitorsStatus);
    else
        UpdateList(monitorsStatus);
    m_lastStatusId = id;
    return 1;
}

// A null status leaves the list empty.
void SCA_MultiViewMonitors::FillList(SCA_ConfigObj* monitorsStatus)
{
    m_list->clear();
    for (SCA_Field* f = monitorsStatus ? monitorsStatus->GetHead() : nullptr; f; f = f->GetNext()) {
        // Plain fields may sit among the monitors; this test is also what makes the cast below
        // valid.
        if (!f->IsConfigObj())
            continue;
        auto* m = static_cast<SCA_ConfigObj*>(f);
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(1, SCA_ToShownQString(m->GetFieldText("Path")));
        UpdateRow(row, m, 1);
        // Column 0's user data holds the monitor id, which UpdateList and the slots read back.
        // Column 1's user data holds the report status, so the two don't collide.
        row->setData(0, Qt::UserRole, static_cast<quint32>(SCA_StatusU32(m, "Id")));
    }
}

// Neither adds nor removes rows: a row whose monitor is not found keeps its old texts. Null leaves
// the whole list as it is.
void SCA_MultiViewMonitors::UpdateList(SCA_ConfigObj* monitorsStatus)
{
    if (!monitorsStatus)
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        char name[16];
        // Monitors are looked up by their decimal id as name, so id 12 is found as "12". The
        // largest 32-bit id has ten digits and fits the buffer.
        std::snprintf(name, sizeof(name), "%u", row->data(0, Qt::UserRole).toUInt());
        SCA_ConfigObj* m = nullptr;
        if (monitorsStatus->FindConfigObj(name, &m) && m)
            UpdateRow(row, m, 0);
    }
}

// Sizes and tooltip are written at every call, the icon only when the report status changed or
// force is set.
void SCA_MultiViewMonitors::UpdateRow(QTreeWidgetItem* row, SCA_ConfigObj* m, int force)
{
    // These starting values stand when GetField writes nothing.
    SCA_ULONG status = SCA_STATUS_IDLE, repStatus = 7;
    m->GetField("Status", &status);
    m->GetField("RepStatus", &repStatus);
    // Sizes are shown only for a completed monitor; in other states dashes replace them, so old
    // figures don't linger.
    if (status == SCA_STATUS_COMPLETED) {
        char total[64] = {}, free[64] = {};
        SCA_FormatSize(SCA_StatusU64(m, "Total"), total, sizeof(total));
        SCA_FormatSize(SCA_StatusU64(m, "Free"), free, sizeof(free));
        row->setText(2, total);
        row->setText(3, free);
    } else {
        row->setText(2, "--");
        row->setText(3, "--");
    }
    const char* repString = m->GetFieldText("RepString");
    row->setToolTip(1, SCA_ToQString(repString));
    // The isValid test tells a status never stored from a stored 0: an empty variant also converts
    // to 0, and without the test a first status of 0 would be skipped with no icon set.
    if (!force && row->data(1, Qt::UserRole).isValid() && row->data(1, Qt::UserRole).toUInt() == repStatus)
        return;
    row->setIcon(0, SCA_ThemeIcon(SCA_SpaceMonitorsDlg::GetReportStatusIcon(repStatus)));
    row->setData(1, Qt::UserRole, static_cast<quint32>(repStatus));
}

int SCA_MultiViewMonitors::ClearView()
{
    m_list->clear();
    // Without this reset, a reconnect that brings the same list id would only update rows in
    // place, and the emptied list would stay empty.
    m_lastStatusId = SCA_NONE;
    return 1;
}

SCA_ULONG SCA_MultiViewMonitors::SelectedMonitor() const
{
    QTreeWidgetItem* row = m_list->currentItem();
    // Qt can keep a current item that is not selected; such a row must not be the target of an
    // edit, move or delete.
    if (!row || !row->isSelected())
        return SCA_NONE;
    return row->data(0, Qt::UserRole).toUInt();
}

// Common path of the move and delete slots: checks the connection, then picks the client method by
// name. Returns 0 when there is no session or no connection, else the result of the call.
int SCA_MultiViewMonitors::MonitorCall(const char* operation, SCA_ULONG id)
{
    SCA_SideBar* bar = GetSideBar();
    SCA_ClientSession* session = bar ? bar->GetSession() : nullptr;
    if (!session || !session->CheckConnected(this, 1))
        return 0;
    SCA_PelimorInterface* client = session->GetInterface();
    return session->Call([&] {
        if (std::strcmp(operation, "MoveSpaceMonitorUp") == 0)
            return client->MoveSpaceMonitorUp(id);
        if (std::strcmp(operation, "MoveSpaceMonitorDown") == 0)
            return client->MoveSpaceMonitorDown(id);
        if (std::strcmp(operation, "DeleteSpaceMonitor") == 0)
            return client->DeleteSpaceMonitor(id);
        // The last return serves DeleteAllSpaceMonitors, which takes no id. A new operation needs
        // its own comparison above this line.
        return client->DeleteAllSpaceMonitors();
    });
}

// None of the editing slots refreshes the list: the next poll brings the
// change, as it does for every other client.
void SCA_MultiViewMonitors::AddMonitor()
{
    SCA_SideBar* bar = GetSideBar();
    SCA_ClientSession* session = bar ? bar->GetSession() : nullptr;
    if (!session || !session->CheckConnected(this, 1))
        return;
    SCA_SpaceMon monitor;
    SCA_SpaceMonDlg dlg(this, bar->GetClientConfig());
    // The dialog is given the monitor's address, and UpdateMonitor takes no argument, so monitor
    // is declared before the dialog and outlives it.
    dlg.FillDialog(&monitor);
    // Cancelling, or an UpdateMonitor that returns 0, ends here with nothing sent.
    if (dlg.exec() != QDialog::Accepted || !dlg.UpdateMonitor())
        return;
    SCA_PelimorInterface* client = session->GetInterface();
    session->Call([&] { return client->AddSpaceMonitor(&monitor); });
}

// Also reached by a double click. Works on the current row even when it is not selected, and asks
// only for a session with an interface, where the editing slots call CheckConnected.
void SCA_MultiViewMonitors::ViewMonitor()
{
    QTreeWidgetItem* row = m_list->currentItem();
    SCA_SideBar* bar = GetSideBar();
    SCA_ClientSession* session = bar ? bar->GetSession() : nullptr;
    if (!row || !session || !session->GetInterface())
        return;
    SCA_ULONG id = row->data(0, Qt::UserRole).toUInt();
    SCA_SpaceMon monitor;
    SCA_PelimorInterface* client = session->GetInterface();
    // The monitor is fetched anew because the row holds only texts and the id; if the fetch fails,
    // no chart opens.
    if (!session->Call([&] { return client->GetSpaceMonitor(id, 1, &monitor); }))
        return;
    SCA_SpaceMonChartDlg dlg(this, bar->GetClientConfig(), &monitor);
    if (dlg.FillDialog())
        dlg.exec();
}

// Fetches the monitor, lets the user edit it and sends it back under the same id only if something
// changed.
void SCA_MultiViewMonitors::EditMonitor()
{
    SCA_ULONG id = SelectedMonitor();
    if (id == SCA_NONE)
        return;
    SCA_SideBar* bar = GetSideBar();
    SCA_ClientSession* session = bar ? bar->GetSession() : nullptr;
    if (!session || !session->CheckConnected(this, 1))
        return;
    SCA_SpaceMon monitor;
    SCA_PelimorInterface* client = session->GetInterface();
    if (!session->Call([&] { return client->GetSpaceMonitor(id, 0, &monitor); }))
        return;
    // The monitor as the server gave it: one accepted unchanged is not sent.
    SCA_ConfigObj fetched("SpaceMonitor");
    // Taken before the dialog opens, as the edit goes into the same monitor object and would
    // overwrite the values to compare with.
    monitor.Serialize(&fetched, 0);
    SCA_SpaceMonDlg dlg(this, bar->GetClientConfig());
    dlg.FillDialog(&monitor);
    if (dlg.exec() != QDialog::Accepted || !dlg.UpdateMonitor())
        return;
    SCA_ConfigObj edited("SpaceMonitor");
    // If the edited monitor can't be serialized, no comparison is made and it is sent.
    if (monitor.Serialize(&edited, 0) && edited.IsEqualTree(&fetched))
        return;
    session->Call([&] { return client->SetSpaceMonitor(id, &monitor); });
}

void SCA_MultiViewMonitors::MoveMonitorUp()
{
    SCA_ULONG id = SelectedMonitor();
    // After a successful move the remembered id is dropped, so the next poll rebuilds the rows in
    // the new order; an in-place update never reorders them. A failed move leaves it alone.
    if (id != SCA_NONE && MonitorCall("MoveSpaceMonitorUp", id))
        m_lastStatusId = SCA_NONE;
}

void SCA_MultiViewMonitors::MoveMonitorDown()
{
    SCA_ULONG id = SelectedMonitor();
    if (id != SCA_NONE && MonitorCall("MoveSpaceMonitorDown", id))
        m_lastStatusId = SCA_NONE;
}

// The remembered id is kept, so the row disappears when a poll brings a different list id.
void SCA_MultiViewMonitors::DeleteMonitor()
{
    SCA_ULONG id = SelectedMonitor();
    if (id != SCA_NONE)
        MonitorCall("DeleteSpaceMonitor", id);
}

void SCA_MultiViewMonitors::DeleteAllMonitors()
{
    SCA_SideBar* bar = GetSideBar();
    SCA_ClientSession* session = bar ? bar->GetSession() : nullptr;
    // Checked before the question, so the user isn't asked to confirm something that can't be
    // done. MonitorCall checks again, as the connection may drop while the box is open.
    if (!session || !session->CheckConnected(this, 1))
        return;
    QMessageBox box(QMessageBox::Information, "Message", "Are you sure you want to delete all monitors?",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    // No is the default, so pressing Enter by habit deletes nothing.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        MonitorCall("DeleteAllSpaceMonitors", 0);
}
