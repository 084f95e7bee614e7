// The left pane of the main window: a vertical stack of panels, each showing
// one aspect of the connected server. Their kinds are kept in the client's
// user configuration as the object "SideBar" among its custom
// configuration objects.
#pragma once

#include "SCA_List.h"
#include "SCA_Types.h"

#include <QSplitter>

class SCA_ConfigObj;
class SCA_ClientSession;
class SCA_DupConfigUser;
class SCA_MultiView;
class SPP_Config;

class SCA_SideBar : public QSplitter {
    Q_OBJECT
public:
    // The panels reach the server through session; their kinds are kept in
    // clientUser, and their dialogs read clientConfig.
    SCA_SideBar(QWidget* parent, SCA_ClientSession* session, SPP_Config* clientConfig, SCA_DupConfigUser* clientUser);
    ~SCA_SideBar() override;

    int LoadConfig();
    int SaveConfig();
    int AddView(SCA_ULONG kind, SCA_ConfigObj* saved, SCA_MultiView** view);
    int AddDefaultViews();
    int UpdateStatus(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus);
    int SetDisconnected();

    SCA_ClientSession* GetSession() const { return m_session; }
    SPP_Config* GetClientConfig() const { return m_clientConfig; }
    SCA_List<SCA_MultiView*>* GetViews() { return &m_views; }

signals:
    // A panel asks for the space monitors' dialog.
    void ManageSpaceMonitorsRequested();

private:
    SCA_ClientSession* m_session;
    SPP_Config* m_clientConfig;
    SCA_DupConfigUser* m_clientUser;
    SCA_List<SCA_MultiView*> m_views;
};
