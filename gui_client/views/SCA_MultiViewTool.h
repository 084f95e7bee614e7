// The body of a side-bar panel: turns the status objects of each poll into a
// small display. A body holds one display widget in a layout without
// margins.
#pragma once

#include "SCA_Object.h"

#include <QWidget>

class QVBoxLayout;
class SCA_ConfigObj;
class SCA_MultiView;
class SCA_SideBar;

class SCA_MultiViewTool : public QWidget, public SCA_Object {
    Q_OBJECT
public:
    explicit SCA_MultiViewTool(SCA_MultiView* view);

    virtual int Refresh() = 0;
    virtual int SetDisconnected() = 0;
    virtual int SaveConfig(SCA_ConfigObj* child);
    virtual int LoadConfig(SCA_ConfigObj* child);
    virtual int UpdateStatus(SCA_ConfigObj* serverStatus);
    virtual int UpdateMonitors(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus);

    SCA_MultiView* GetView() const { return m_view; }
    // The side bar of the panel: the session and the client configuration.
    SCA_SideBar* GetSideBar() const;

protected:
    void SetDisplay(QWidget* display);

    SCA_MultiView* m_view;
    QVBoxLayout* m_layout;
};

// Reads of status fields: a missing field counts as 0.
SCA_ULONG SCA_StatusU32(SCA_ConfigObj* obj, const char* name);
SCA_UINT64 SCA_StatusU64(SCA_ConfigObj* obj, const char* name);
double SCA_StatusDouble(SCA_ConfigObj* obj, const char* name);
