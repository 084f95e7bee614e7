// Operations on the server's commands.
#include "SCA_ClientUpdateLock.h"
#include "SCA_DupCmdView.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"

// Finds the command the operations below act on; SCA_NONE stands for no view, no row or no
// selection.
SCA_ULONG SCA_PelimorCln::SelectedCommandId() const
{
    QTreeWidgetItem* row = m_commandView ? m_commandView->currentItem() : nullptr;
    // A tree view can keep a current row after its selection was cleared, so both are required.
    // Otherwise a command that is not highlighted could be started or stopped.
    if (!row || !row->isSelected())
        return SCA_NONE;
    return row->data(0, Qt::UserRole).toUInt();
}

// Shared by both ways of starting: mode 0 is the plain start and mode 1 the parallel one.
int SCA_PelimorCln::StartSelectedCommand(SCA_ULONG startMode)
{
    if (!CheckConnected(1))
        return 0;
    SCA_ULONG id = SelectedCommandId();
    if (id == SCA_NONE)
        return 0;
    // The lambda works with this local pointer, so it keeps to one interface object even if the
    // member changes during the call.
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG taskId = 0;
    int ok = Call([&] { return client->StartCommand(id, startMode, 0, &taskId); });
    // Refreshed after a failure as well, since the command's state on the server may differ from
    // what the list shows.
    RefreshCommandList();
    return ok;
}

void SCA_PelimorCln::StartCommand() { StartSelectedCommand(0); }
void SCA_PelimorCln::StartInParallel() { StartSelectedCommand(1); }

void SCA_PelimorCln::PauseCommand()
{
    SCA_ULONG id = SelectedCommandId();
    // The connection is checked first, so a missing one is handled even when no command is
    // selected.
    if (!CheckConnected(1) || id == SCA_NONE)
        return;
    SCA_PelimorInterface* client = m_interface;
    Call([&] { return client->PauseCommand(id); });
    RefreshCommandList();
}

void SCA_PelimorCln::StopCommand()
{
    SCA_ULONG id = SelectedCommandId();
    if (!CheckConnected(1) || id == SCA_NONE)
        return;
    SCA_PelimorInterface* client = m_interface;
    // The result is not used here; the refreshed list shows what became of the command.
    Call([&] { return client->StopCommand(id); });
    RefreshCommandList();
}

// The command dialogs and the result windows come with their own Parts;
// without a connection each says so.
void SCA_PelimorCln::CommandClicked(QTreeWidgetItem*, int) {}
void SCA_PelimorCln::SearchDuplicates() { CheckConnected(1); }
void SCA_PelimorCln::SearchNetwork() { CheckConnected(1); }
void SCA_PelimorCln::ViewServer() { CheckConnected(1); }
void SCA_PelimorCln::ViewCommandErrors() { CheckConnected(1); }
void SCA_PelimorCln::ViewCommandReport() { CheckConnected(1); }
void SCA_PelimorCln::ViewDatabaseReports() { CheckConnected(1); }
void SCA_PelimorCln::ManageBatchCommands() { CheckConnected(1); }
void SCA_PelimorCln::SchedulePeriodicJobs() { CheckConnected(1); }
void SCA_PelimorCln::ManageSpaceMonitors() { CheckConnected(1); }
void SCA_PelimorCln::ConnectNetworkDrive() { CheckConnected(1); }
void SCA_PelimorCln::ManageNetworkShares() { CheckConnected(1); }
void SCA_PelimorCln::AddCommand() { CheckConnected(1); }
void SCA_PelimorCln::EditCommand() { CheckConnected(1); }
void SCA_PelimorCln::CopyCommand() { CheckConnected(1); }
void SCA_PelimorCln::RenameCommand() { CheckConnected(1); }
void SCA_PelimorCln::ExportCommand() { CheckConnected(1); }
void SCA_PelimorCln::ImportCommand() { CheckConnected(1); }
void SCA_PelimorCln::MoveCommandUp() { CheckConnected(1); }
void SCA_PelimorCln::MoveCommandDown() { CheckConnected(1); }
void SCA_PelimorCln::DeleteCommand() { CheckConnected(1); }
