// "Disk Space Monitors": the server's monitors with their sizes and status,
// kept current once a second, with adding, viewing, editing, enabling,
// disabling and deleting.
//
// A fill rebuilds the rows from the monitor list; the timed update only
// rewrites the rows it finds in the server's status object, so a monitor
// added or removed elsewhere shows after the next fill.
#pragma once

#include "SCA_Object.h"
#include "SCA_ServerListView.h"
#include "SCA_Types.h"

#include <QDialog>

class QMenu;
class SCA_ClientCall;
class SCA_ClientSession;
class SCA_ConfigObj;
class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_PelimorInterface;
class SCA_SpaceMonList;
class SCA_StatusLabel;
class SCA_ToolButton;
class SPP_Config;

// What a monitor's size is: it counts the space as df does, and the
// server's disk list shows the file system's whole size.
inline constexpr const char* kMonitorUsableTip =
    "Usable space: what is used plus what is free to users (as df counts it). The blocks the file system keeps "
    "for the superuser are left out, so it can be less than the size the server's disk list shows.";

class SCA_MonitorsView : public SCA_ServerListView {
public:
    using SCA_ServerListView::SCA_ServerListView;
};

class SCA_SpaceMonitorsDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    // Of the main window's arguments the dialog keeps the parent, the
    // server's product configuration and the session's connection and call
    // helper (no session: no server calls).
    SCA_SpaceMonitorsDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                         const char* configName, SCA_ClientSession* session, const char* hostName);
    ~SCA_SpaceMonitorsDlg() override;

    int FillDialog();
    // The icon of a monitor's report status (1 ready, 4 warning, 5 error, else idle).
    static const char* GetReportStatusIcon(SCA_ULONG status);
    int FillMonitorList();
    int UpdateMonitorList();
    // The rows of a fill, from a monitor list read with run-time data.
    int ShowMonitors(SCA_SpaceMonList* monitors);
    // The rows' update from a MonitorsStatus object.
    int ApplyStatus(SCA_ConfigObj* status);
    void SetBanner(SCA_ULONG errors, SCA_ULONG warnings, SCA_ULONG active);

    SCA_StatusLabel* GetBanner() const { return m_banner; }
    SCA_MonitorsView* GetList() const { return m_list; }
    int GetTimerId() const { return m_timerId; }
    // The list's context menu as it would show now (the caller owns it).
    QMenu* BuildContextMenu();

public slots:
    void ItemDoubleClicked(QTreeWidgetItem* item, int column);
    void AddMonitor();
    void ViewMonitor();
    void EditMonitor();
    void EnableMonitor();
    void DisableMonitor();
    void EnableAllMonitors();
    void DisableAllMonitors();
    void DeleteMonitor();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void EnableSelected(int enable);
    void EnableAll(int enable);
    int Call(const std::function<int()>& call);

    SPP_Config* m_config;
    SCA_PelimorInterface* m_client;
    SCA_ClientCall* m_call;
    SCA_StatusLabel* m_banner;
    SCA_MonitorsView* m_list;
    int m_timerId = -1;
};
