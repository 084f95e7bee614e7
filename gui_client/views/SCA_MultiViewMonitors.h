// Disks and Network Shares: the disk space monitors with their sizes and
// report status; rows are rebuilt when the server's monitor list changes and
// updated in place otherwise.
#pragma once

#include "SCA_MultiViewTool.h"

class QTreeWidgetItem;
class SCA_MonitorsViewWidget;

class SCA_MultiViewMonitors : public SCA_MultiViewTool {
    Q_OBJECT
public:
    explicit SCA_MultiViewMonitors(SCA_MultiView* view);
    int Refresh() override { return 1; }
    int SetDisconnected() override { return ClearView(); }
    int UpdateMonitors(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus) override;
    virtual int ClearView();

    SCA_MonitorsViewWidget* GetList() const { return m_list; }
    SCA_ULONG GetLastStatusId() const { return m_lastStatusId; }

public slots:
    void MonitorClicked(QTreeWidgetItem*, int) { ViewMonitor(); }
    void AddMonitor();
    void ViewMonitor();
    void EditMonitor();
    void MoveMonitorUp();
    void MoveMonitorDown();
    void DeleteMonitor();
    void DeleteAllMonitors();

private:
    void FillList(SCA_ConfigObj* monitorsStatus);
    void UpdateList(SCA_ConfigObj* monitorsStatus);
    void UpdateRow(QTreeWidgetItem* row, SCA_ConfigObj* monitor, int force);
    // The monitor id of the current row when it is selected; SCA_NONE else.
    SCA_ULONG SelectedMonitor() const;
    int MonitorCall(const char* operation, SCA_ULONG id);

    SCA_MonitorsViewWidget* m_list;
    SCA_ULONG m_lastStatusId = SCA_NONE;
};
