// The list of the Disks and Network Shares panel: one row per disk space
// monitor, with the panel's context menu.
#pragma once

#include <QTreeWidget>

class SCA_MultiViewMonitors;

class SCA_MonitorsViewWidget : public QTreeWidget {
    Q_OBJECT
public:
    SCA_MonitorsViewWidget(QWidget* parent, SCA_MultiViewMonitors* body);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_MultiViewMonitors* m_body;
};
