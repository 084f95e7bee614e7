/*
 * Turns the shares selected in the base window into duplicate searches, by two routes. The single
 * search, the saved command and the per-share batch collect the selection as a list of numbers and
 * pass it to a handler set from outside. The custom batch collects the share objects themselves,
 * lets the picker choose commands, and has BuildBatchCommand group the shares by host. Collecting
 * comes first on both routes, and an action stops there when GetSelectedShares returns 0. The
 * handlers may be unset, in which case nothing is handed over.
 */
#include "SCA_DupSharesDlg.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchHost.h"
#include "SCA_ClientSession.h"
#include "SCA_DupConfigUser.h"
#include "SCA_NetEnumShare.h"
#include "SCA_Report.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_ShareBatch.h"
#include "SCA_ThemeIcon.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

namespace {

// The server's commands with check boxes and the report mode, in the
// platform's command selector.
int PickCommands(QWidget* parent, SCA_List<SCA_ULONG>* commands, SCA_List<SCA_ULONG>* picked, SCA_ULONG* mode)
{
    // A failed FillDialog and a cancelled dialog both return 0 and leave picked and mode
    // untouched, so a caller may read them only after a 1.
    SCA_SelectCommandDlg dlg(parent, commands, "Select One or More Search Commands", "Start");
    dlg.setWindowIcon(SCA_ThemeIcon(":/images/play_16px.png"));
    dlg.AddOption("Save Individual Report For Each Network Share");
    if (!dlg.FillDialog(nullptr) || dlg.exec() != QDialog::Accepted)
        return 0;
    dlg.GetSelected(picked);
    *mode = 1;
    return 1;
}

} // namespace

SCA_DupSharesDlg::SCA_DupSharesDlg(QWidget* parent, SCA_ClientSession* session, SPP_Config* config,
                                   SCA_DupConfigUser* user, SCA_NetEnumManager* manager)
    : SCA_SharesDlg(parent, config, user, manager, ":/images/pelmr_16px.png", "Duplicates ...",
                    "Search Duplicate Files ..."),
      m_session(session), m_config(config), m_user(user), m_client(session ? session->GetInterface() : nullptr),
      m_picker(PickCommands)
{
    // The session may be null, and m_client is then null too. PickCommands is only the starting
    // picker: SetCommandPicker replaces it.
    QToolButton* batch = AddControlButton(":/images/play_16px.png", "Batch ...", 1);
    connect(batch, &QToolButton::clicked, this, &SCA_DupSharesDlg::BatchSearch);
}

int SCA_DupSharesDlg::SharesAction()
{
    // The 1 is returned even when no share was selected or no search handler is set, so it doesn't
    // tell the caller that a search began.
    SearchDuplicates();
    return 1;
}

void SCA_DupSharesDlg::HandInputs(const InputsHandler& handler)
{
    // Adapts GetSelectedShares to the 1 or 0 that SCA_HandInputs expects. The list lives inside
    // SCA_HandInputs, so a handler must copy what it needs before it returns.
    SCA_HandInputs([this](SCA_List<SCA_ULONG>* inputs) { return GetSelectedShares(inputs) ? 1 : 0; }, handler);
}

void SCA_DupSharesDlg::SearchDuplicates()
{
    HandInputs(m_search);
}
void SCA_DupSharesDlg::AddCommand()
{
    HandInputs(m_addCommand);
}

void SCA_DupSharesDlg::BatchSearch()
{
    // Doesn't go through HandInputs because this action also closes the window. With nothing
    // selected the window stays open; otherwise it is accepted even if no batch handler is set.
    SCA_List<SCA_ULONG> inputs;
    if (!GetSelectedShares(&inputs))
        return;
    // The handler runs before accept and gets a pointer to a local list, which is gone once this
    // method returns.
    if (m_batch)
        m_batch(&inputs);
    accept();
}

int SCA_DupSharesDlg::BuildBatchCommand(SCA_List<SCA_NetEnumShare*>* shares, SCA_List<SCA_ULONG>* commands,
                                        const char* name, SCA_BatchCommand* batch)
{
    // The commands go in first, so a failure here returns before a host is added. A 0 from any
    // step leaves the batch partly filled and without its name, and the caller should not use it.
    if (!SCA_AddBatchCommands(batch, 1, commands,
                              "SCA_DupSharesDlg::CustomBatch: Cannot add search command to the batch command"))
        return 0;
    for (auto& item : *shares) {
        SCA_NetEnumShare* share = item.element;
        // The host of "//host/share": the shares of one host go under one
        // batch host, so the batch counts hosts.
        std::string host = share->GetName();
        // Takes the host out of the share name with either kind of slash. For "//nas/docs" start
        // is 2, the rest is "nas/docs", and the cut at index 3 leaves "nas". A name without a
        // further slash is kept whole, and a name made only of slashes gives an empty host.
        std::size_t start = host.find_first_not_of("/\\");
        host = start == std::string::npos ? std::string() : host.substr(start);
        host = host.substr(0, host.find_first_of("/\\"));
        SCA_BatchHost* batchHost = nullptr;
        // Looks the host up before adding it, so "//nas/docs" and "//nas/music" both land under
        // the one "nas" entry. AddHost runs only when the lookup fails, and the batch fails only
        // when both do.
        if (!batch->GetHost(host.c_str(), &batchHost) && !batch->AddHost(host.c_str(), &batchHost)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSharesDlg::CustomBatch: cannot host to the batch command - %s",
                       host.c_str());
            return 0;
        }
        // The full share name is added, not just the part after the host.
        if (share->IsSelected() && !batchHost->AddShare(share->GetName())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSharesDlg::CustomBatch: cannot add share to the batch command - %s",
                       share->GetName());
            return 0;
        }
    }
    batch->SetCommandName(name);
    return 1;
}

void SCA_DupSharesDlg::CustomBatch()
{
    // Holds pointers to share objects, unlike the number lists of the other actions, because
    // BuildBatchCommand needs each share's name and selected state.
    SCA_List<SCA_NetEnumShare*> shares;
    if (!GetSelectedShares(&shares))
        return;
    SCA_ShareBatchTexts texts{
        .noCommandList = "SCA_DupSharesDlg::CustomBatch: cannot get command info list",
        .noCommands = "Pre-configure one or more search commands and try again.",
        .title = "Batch Search",
        .cannotAddBatch = "SCA_DupSharesDlg::CustomBatch: Cannot add batch search command",
        .cannotStartBatch = "SCA_DupSharesDlg::CustomBatch: Cannot start batch search command",
    };
    // A report per share, whatever mode the picker answers.
    SCA_RunShareBatch(this, m_session, m_client, m_config, m_user, m_picker, m_follower, 1, texts,
                      [&](SCA_List<SCA_ULONG>* picked, SCA_ULONG, const char* name, SCA_BatchCommand* batch) {
                          // The picker's mode arrives as the unnamed argument and is dropped; the
                          // fixed 1 passed above is used instead. The shares are captured by
                          // reference, so this callback must not outlive CustomBatch.
                          return BuildBatchCommand(&shares, picked, name, batch);
                      });
}

void SCA_DupSharesDlg::ShowContextMenu(QContextMenuEvent* event)
{
    // The menu can live on the stack because exec blocks until it closes, and the chosen action
    // has been triggered by then.
    QMenu menu(this);
    menu.addAction(SCA_ThemeIcon(":/images/pelmr_16px.png"), "Search Duplicate Files ...", this,
                   &SCA_DupSharesDlg::SearchDuplicates);
    menu.addAction(SCA_ThemeIcon(":/images/play_16px.png"), "Batch Search ...", this, &SCA_DupSharesDlg::BatchSearch);
    menu.addAction("Custom Batch ...", this, &SCA_DupSharesDlg::CustomBatch);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/plus_16px.png"), "Add Search Command ...", this,
                   &SCA_DupSharesDlg::AddCommand);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/folder_16px.png"), "Open Network Share ...", this,
                   &SCA_SharesDlg::OpenShare);
    menu.addAction(SCA_ThemeIcon(":/images/save_16px.png"), "Export Selected Shares ...", this,
                   &SCA_SharesDlg::ExportShareList);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/profile_16px.png"), "View Network Search Log ...", this,
                   &SCA_SharesDlg::ViewNetworkSearchLog);
    menu.exec(event->globalPos());
}
