// The shares a network scan found, with this system's actions: one search
// over the chosen shares, one search command per share (a batch), a saved
// command over them, or a batch search with commands the user picks.
#pragma once

#include "SCA_DupNetDlg.h"
#include "SCA_SharesDlg.h"

class SCA_BatchCommand;

class SCA_DupSharesDlg : public SCA_SharesDlg {
    Q_OBJECT
public:
    // Inputs for the search, the per-share batch and the saved command.
    using InputsHandler = SCA_InputsHandler;

    SCA_DupSharesDlg(QWidget* parent, SCA_ClientSession* session, SPP_Config* config, SCA_DupConfigUser* user,
                     SCA_NetEnumManager* manager);

    int SharesAction() override;
    void ShowContextMenu(QContextMenuEvent* event) override;

    void SetSearchHandler(InputsHandler handler) { m_search = std::move(handler); }
    void SetBatchHandler(InputsHandler handler) { m_batch = std::move(handler); }
    void SetAddCommandHandler(InputsHandler handler) { m_addCommand = std::move(handler); }
    void SetCommandPicker(SCA_DupNetDlg::CommandPicker picker) { m_picker = std::move(picker); }
    void SetBatchFollower(SCA_DupNetDlg::BatchFollower follower) { m_follower = std::move(follower); }
    // The batch of the selected shares, each host once, in share order.
    int BuildBatchCommand(SCA_List<SCA_NetEnumShare*>* shares, SCA_List<SCA_ULONG>* commands, const char* name,
                          SCA_BatchCommand* batch);

public slots:
    void SearchDuplicates();
    void BatchSearch();
    void CustomBatch();
    void AddCommand();

private:
    void HandInputs(const InputsHandler& handler);

    SCA_ClientSession* m_session;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_PelimorInterface* m_client;
    InputsHandler m_search;
    InputsHandler m_batch;
    InputsHandler m_addCommand;
    SCA_DupNetDlg::CommandPicker m_picker;
    SCA_DupNetDlg::BatchFollower m_follower;
};
