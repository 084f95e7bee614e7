// One panel of the side bar: a header with the kind's icon, title and menu,
// and below it the body that shows the kind.
#pragma once

#include "SCA_Types.h"

#include <QWidget>

class QVBoxLayout;
class SCA_ConfigObj;
class SCA_MultiViewHeader;
class SCA_MultiViewTool;
class SCA_SideBar;

class SCA_MultiView : public QWidget {
    Q_OBJECT
public:
    SCA_MultiView(QWidget* parent, SCA_SideBar* sideBar, SCA_ULONG kind);

    // The title and icon of a kind; "INV View Mode" and the fallback icon
    // for a kind outside 0 to 7.
    static const char* GetViewTitle(SCA_ULONG kind);
    static const char* GetViewIcon(SCA_ULONG kind);

    int SetViewMode(SCA_ULONG kind, SCA_ConfigObj* saved);
    int SaveConfig(SCA_ConfigObj* child);
    virtual int UpdateStatus(SCA_ConfigObj* serverStatus);
    virtual int UpdateMonitors(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus);
    int SetDisconnected();

    SCA_ULONG GetId() const { return m_id; }
    void SetId(SCA_ULONG id) { m_id = id; }
    SCA_ULONG GetViewMode() const { return m_kind; }
    SCA_MultiViewHeader* GetHeader() const { return m_header; }
    SCA_MultiViewTool* GetBody() const { return m_body; }
    SCA_SideBar* GetSideBar() const { return m_sideBar; }

private:
    SCA_SideBar* m_sideBar;
    SCA_ULONG m_id = 0;
    SCA_ULONG m_kind;
    QVBoxLayout* m_layout;
    SCA_MultiViewHeader* m_header;
    SCA_MultiViewTool* m_body = nullptr;
};
