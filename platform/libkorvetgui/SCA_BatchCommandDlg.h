// Edits a batch search command: the servers with the shares of each to
// search, the search commands to run on them (picked with
// SCA_SelectCommandDlg from the server's commands) and the process mode
// (0 one task per command and server, 1 one task per command, server and
// share).
//
// A server is listed once: adding a name already listed selects that row.
// UpdateCommand writes the edited hosts, shares, commands and mode into the
// batch command.
#pragma once

#include "SCA_List.h"
#include "SCA_Types.h"

#include <QDialog>

#include <string>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class SCA_BatchCommand;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_BatchCommandDlg : public QDialog {
    Q_OBJECT
public:
    // commands: the server's search commands (element id, item name name).
    SCA_BatchCommandDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_List<SCA_ULONG>* commands,
                        SCA_BatchCommand* batch, const char* title, const char* icon);

    // Copies the batch command into the controls. 1, or 0 without a batch
    // command or a command list.
    int FillDialog();
    // Writes the controls into the batch command. 1, or 0 when no server or
    // no search command is chosen.
    int UpdateCommand();

    // Adds a server row, or finds the one of that name, as typed (its shown
    // form read back, SCA_FromShownQString). Null for an empty name.
    QTreeWidgetItem* AddServer(const QString& name);
    // Adds a share under a server row unless it is there already, as typed.
    QTreeWidgetItem* AddShare(QTreeWidgetItem* server, const QString& share);

    QTreeWidget* GetServerList() const { return m_servers; }
    QTreeWidget* GetCommandView() const { return m_commandView; }
    QComboBox* GetProcessMode() const { return m_mode; }
    SCA_List<SCA_ULONG>* GetChosenCommands() { return &m_chosen; }

public slots:
    void accept() override;
    void AddServerClicked();
    void AddShareClicked();
    void RemoveClicked();
    void SelectCommands();

private:
    void FillCommandView();
    // The rows of a stored name: the shown form as their text, the bytes
    // under the user role, which UpdateCommand writes back.
    QTreeWidgetItem* AddServerRow(const std::string& name);
    QTreeWidgetItem* AddShareRow(QTreeWidgetItem* server, const std::string& share);

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_List<SCA_ULONG>* m_commands;
    SCA_BatchCommand* m_batch;
    SCA_List<SCA_ULONG> m_chosen;
    QTreeWidget* m_servers;
    QTreeWidget* m_commandView;
    QComboBox* m_mode;
};
