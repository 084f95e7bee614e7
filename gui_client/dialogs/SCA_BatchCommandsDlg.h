// "Batch Duplicate Files Search Commands": the server's batch search
// commands, their creation, editing and deletion, and the progress dialog of
// one of them. Every change goes to the server at once; the list is rebuilt
// from the server's index after each.
#pragma once

#include "SCA_Object.h"
#include "SCA_ServerListView.h"
#include "SCA_Types.h"

#include <QDialog>

#include <functional>

class QMenu;
class SCA_ClientCall;
class SCA_ClientSession;
class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_PelimorInterface;
class SCA_StatusLabel;
class SPP_Config;

class SCA_CommandsView : public SCA_ServerListView {
public:
    using SCA_ServerListView::SCA_ServerListView;
};

class SCA_BatchCommandsDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_BatchCommandsDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_ClientSession* session);

    int UpdateCommandsView();
    // The rows and banner from a batch commands index.
    int ShowIndex(SCA_ConfigObj* index);
    // The text of a process status code.
    static const char* GetStatusText(SCA_ULONG status);

    SCA_StatusLabel* GetBanner() const { return m_banner; }
    SCA_CommandsView* GetList() const { return m_list; }
    QMenu* BuildContextMenu();

public slots:
    void ItemClicked(QTreeWidgetItem* item, int column);
    void AddCommand();
    void EditCommand();
    void DeleteCommand();
    void DeleteAllCommands();

private:
    int Call(const std::function<int()>& call);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ClientSession* m_session;
    SCA_PelimorInterface* m_client;
    SCA_ClientCall* m_call;
    SCA_StatusLabel* m_banner;
    SCA_CommandsView* m_list;
};
