// The network: scanning it for servers and shares, the server's network
// drives, and the browser of the server's file system.
#include "SCA_BatchProcessDlg.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_ConfigObj.h"
#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_DupNetDlg.h"
#include "SCA_DupServerDlg.h"
#include "SCA_DupSharesDlg.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumModeDlg.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_NetShareListDlg.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_System.h"
#include "SCA_WipeGuard.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

namespace {

// The drive dialogs' control callback: connects (0) or disconnects (1) a
// share of the server's list on the server. A failure's cause goes back to
// the dialog, which shows it.
int PelimorClnNetShareCtrl(SCA_NetShareInfo* share, SCA_ULONG code, void* context, std::string* why)
{
    // The context is the interface that ManageNetworkShares hands to the list dialog together with
    // this function.
    auto* client = static_cast<SCA_PelimorInterface*>(context);
    if (!client) {
        *why = "The server control is not set.";
        return 0;
    }
    // Two results are kept apart: ok says whether the call got through to the server, status
    // whether the server did the work. The error code is read only when the call got through and
    // status is not 1.
    SCA_ULONG status = 0, error = 0;
    int ok = 0;
    if (code == 0) {
        // Empty strings stand for a drive letter or login that the share does not use, so values
        // still stored in it from earlier are not sent.
        ok = client->ConnectNetworkDrive(share->GetAssignDriveLetter() ? share->GetDriveLetter() : "",
                                         share->GetShareName(), share->GetUseCustomLogin() ? share->GetUserNameA() : "",
                                         share->GetUseCustomLogin() ? share->GetPassword() : "", &status, &error);
    } else if (code == 1) {
        // A share is disconnected by its drive letter when one is assigned and not empty,
        // otherwise by its share name: one assigned to Z: is named by that letter, one without a
        // letter by its network path.
        const char* resource =
            share->GetAssignDriveLetter() && *share->GetDriveLetter() ? share->GetDriveLetter() : share->GetShareName();
        ok = client->DisconnectNetworkDrive(resource, 1, &status, &error);
    } else {
        *why = "Invalid network share control code.";
        return 0;
    }
    if (!ok) {
        *why = "Cannot communicate with the Pelimor server.";
        return 0;
    }
    if (status == 1)
        return 1;
    if (code == 0) {
        *why = "Cannot connect network share (" + SCA_GetShareErrorText(error) + ").";
        return 0;
    }
    char text[SCA_NAME_SIZE] = {};
    SCA_GetErrorDescr(error, text, sizeof(text));
    *why = std::string("Cannot disconnect network share (") + text + ").";
    return 0;
}

} // namespace

// Runs in stages: options, scan under a progress dialog, then a result dialog working on the
// scan's manager. Leaving either of the first two dialogs ends the method before anything is
// changed on the server, so the command list is not reloaded then.
void SCA_PelimorCln::SearchNetwork()
{
    // Declared outside the inner blocks because the progress and result dialogs all get its
    // address and must be gone before it is.
    SCA_NetEnumManager manager;
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    SCA_ULONG view = 0, mode = 0;
    {
        SCA_NetEnumModeDlg options(this);
        options.FillDialog(view, mode);
        options.FillProfile(&m_clientUser);
        if (options.exec() != QDialog::Accepted)
            return;
        options.GetData(&view, &mode);
        options.SaveProfile(&m_clientUser);
        SCA_ULONG saveError = 0;
        m_clientUser.SaveConfig(&saveError);
    }
    // Login and hosts are read from the profile after SaveProfile has run on it, and set before
    // StartNetworkScan puts workers to use.
    manager.SetLogin(m_clientUser.GetNetScanUserName(), m_clientUser.GetNetScanPassword());
    manager.SetHostNames(m_clientUser.GetNetScanHosts());
    // The server list, with the network's browse list that may wait for a
    // silent master browser, is built on the scan's first worker while the
    // progress dialog runs: the window keeps painting and Cancel works.
    SCA_ULONG workers = std::min<SCA_ULONG>(SCA_GetCpuCount(), SCA_NetEnumManager::MAX_WORKERS);
    // One worker is asked for per processor, up to MAX_WORKERS. Success here says only that the
    // scan began, as the server list is still to be built.
    if (!manager.StartNetworkScan(mode, workers, "Searching Servers and NAS Storage Devices ...")) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::SearchNetwork: cannot init net enum manager.");
        return;
    }
    {
        SCA_NetEnumDlg progress(this, &manager, 0, 1);
        if (!progress.StartProcess()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::SearchNetwork: cannot init progress dialog.");
            return;
        }
        if (progress.exec() != QDialog::Accepted)
            return;
    }
    // Can only be asked after the progress dialog has ended, because the list is built by a worker
    // and its failure is not known when StartNetworkScan returns.
    if (manager.IsListFailed()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::SearchNetwork: cannot enumerate network servers.");
        return;
    }
    manager.StopAll();
    manager.SelectAllServers(1);
    manager.SelectAllShares(1);
    {
        // The block ends the lock and destroys the dialog before ReloadCommandList runs below.
        SCA_ClientUpdateLock lock(&m_session);
        // A nonzero view opens the network dialog, which gets the search handler alone; zero opens
        // the shares dialog, which can also add a command or start a batch.
        if (view) {
            SCA_DupNetDlg dlg(this, &m_session, &m_serverConfig, &m_serverUser, &manager);
            dlg.SetSearchHandler([this](SCA_List<SCA_ULONG>* inputs) { DoSearchDuplicates(inputs); });
            dlg.FillDialog();
            dlg.exec();
        } else {
            SCA_DupSharesDlg dlg(this, &m_session, &m_serverConfig, &m_serverUser, &manager);
            dlg.SetSearchHandler([this](SCA_List<SCA_ULONG>* inputs) { DoSearchDuplicates(inputs); });
            dlg.SetAddCommandHandler([this](SCA_List<SCA_ULONG>* inputs) { DoAddCommand(inputs); });
            dlg.SetBatchHandler([this](SCA_List<SCA_ULONG>* inputs) { BatchSearchShares(inputs); });
            dlg.FillDialog();
            dlg.exec();
        }
    }
    ReloadCommandList();
}

void SCA_PelimorCln::ShowBatchProgress(QWidget* parent, const char* name)
{
    SCA_BatchProcessDlg::Follow(parent, &m_serverConfig, &m_serverUser, &m_session, name);
}

void SCA_PelimorCln::ViewServer()
{
    if (!CheckConnected(1))
        return;
    {
        SCA_ClientUpdateLock lock(&m_session);
        SCA_DupServerDlg dlg(this, &m_session, &m_serverConfig, &m_serverUser);
        dlg.SetSearchHandler([this](SCA_List<SCA_ULONG>* inputs) { DoSearchDuplicates(inputs); });
        // The handler passes on the result of DoConnectNetworkDrive, so the dialog can tell a new
        // drive (1) from a cancelled or failed attempt (0).
        dlg.SetConnectDriveHandler([this] { return DoConnectNetworkDrive(); });
        dlg.FillDialog();
        dlg.exec();
    }
    ReloadCommandList();
}

// Returns 1 only when the server reports the drive as connected. Cancel, a failed call and a
// refusal by the server all give 0.
int SCA_PelimorCln::DoConnectNetworkDrive()
{
    if (!CheckConnected(1))
        return 0;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ConfigObj* letters = nullptr;
    if (!Call([&] { return client->GetAvailableDiskLetters(&letters); })) {
        ReportRefusal("Cannot get available disk letters");
        return 0;
    }
    // The list arrives through a raw pointer that this method has to free; the owner covers the
    // early exits too.
    std::unique_ptr<SCA_ConfigObj> owned(letters);
    SCA_ConnectNetworkDriveDlg dlg(this, &m_clientConfig, &m_clientUser);
    dlg.UpdateAvailableDiskLetters(owned.get());
    // The letters are freed before the dialog runs, so UpdateAvailableDiskLetters must not keep
    // the pointer it was given.
    owned.reset();
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    char local[SCA_PATH_SIZE] = {}, remote[SCA_PATH_SIZE] = {}, user[SCA_NAME_SIZE] = {}, password[SCA_NAME_SIZE] = {};
    SCA_ULONG unused1 = 0, unused2 = 0;
    dlg.GetData(local, remote, user, password, &unused1, &unused2);
    SCA_ULONG status = 0, error = 0;
    int ok = Call([&] { return client->ConnectNetworkDrive(local, remote, user, password, &status, &error); });
    // Wiped straight after the call and before its result is looked at, so that each way out below
    // leaves with the buffer cleared.
    SCA_Wipe(password);
    if (!ok) {
        SCA_Prompt::Information(this, "Message", "Cannot communicate with the Pelimor Server.");
        return 0;
    }
    if (status == 1) {
        SCA_Prompt::Information(this, "Message", "Network Drive Successfully Connected");
        return 1;
    }
    SCA_Prompt::Information(this, "Message",
                            QString::asprintf("Unable to connect to the specified network share (%s).",
                                              SCA_GetShareErrorText(error).c_str()));
    return 0;
}

void SCA_PelimorCln::ConnectNetworkDrive()
{
    DoConnectNetworkDrive();
}

// Fetches the share list and the free letters, lets the dialog edit the list in place, and sends
// it back as a whole if it was accepted and differs.
void SCA_PelimorCln::ManageNetworkShares()
{
    if (!CheckConnected(1))
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_NetShareList list;
    if (!Call([&] { return client->GetNetShareList(&list); })) {
        ReportRefusal("SCA_PelimorCln::ManageNetworkShares: cannot get network shares");
        return;
    }
    SCA_ConfigObj* letters = nullptr;
    if (!Call([&] { return client->GetAvailableDiskLetters(&letters); })) {
        ReportRefusal("SCA_PelimorCln::ManageNetworkShares: Cannot get available disk letters");
        return;
    }
    // Unlike in DoConnectNetworkDrive, the letters stay alive until the method ends, as the dialog
    // holds the raw pointer while it runs.
    std::unique_ptr<SCA_ConfigObj> owned(letters);
    SCA_ClientUpdateLock lock(&m_session);
    // The list as the server gave it: one accepted unchanged is not sent.
    SCA_ConfigObj fetched("NetShares");
    list.Serialize(&fetched);
    // The callback goes to the server as soon as the dialog calls it. Rejecting the dialog later
    // drops the edits to the list, but does not undo a drive connected or disconnected meanwhile.
    SCA_NetShareListDlg dlg(this, &m_clientConfig, &m_clientUser, &list, owned.get(), PelimorClnNetShareCtrl, client);
    dlg.FillDialog();
    if (dlg.exec() != QDialog::Accepted)
        return;
    SCA_ConfigObj edited("NetShares");
    // When the edited list cannot be serialized there is nothing to compare, and it is sent as if
    // changed.
    if (list.Serialize(&edited) && edited.IsEqualTree(&fetched))
        return;
    if (!Call([&] { return client->SetNetShareList(&list); }))
        ReportRefusal("SCA_PelimorCln::ManageNetworkShares: cannot update network shares");
}
