// The left pane of the main window: a vertical stack of panels, each showing
// one aspect of the connected server. Their kinds are kept in the client's
// user configuration as the object "SideBar" among its custom
// configuration objects.
#pragma once

#include "SCA_List.h"
#include "SCA_Types.h"

#include <QSplitter>

class SCA_ConfigObj;
class SCA_MultiView;
class SCA_PelimorCln;

class SCA_SideBar : public QSplitter {
    Q_OBJECT
public:
    SCA_SideBar(QWidget* parent, SCA_PelimorCln* window);
    ~SCA_SideBar() override;

    int LoadConfig();
    int SaveConfig();
    int AddView(SCA_ULONG kind, SCA_ConfigObj* saved, SCA_MultiView** view);
    int AddDefaultViews();
    int UpdateStatus(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus);
    int SetDisconnected();

    SCA_PelimorCln* GetMainWindow() const { return m_window; }
    SCA_List<SCA_MultiView*>* GetViews() { return &m_views; }

private:
    SCA_PelimorCln* m_window;
    SCA_List<SCA_MultiView*> m_views;
};
