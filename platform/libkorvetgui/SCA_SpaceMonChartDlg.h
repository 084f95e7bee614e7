// Shows one disk-space monitor's last reading: its status, the used and free
// space as numbers and as a bar, and its actions with how often each fired.
//
// A reading of a zero total shows 0 % and an empty bar; so does a monitor
// whose sizes are not valid (status other than 1).
#pragma once

#include "SCA_Types.h"

#include <QDialog>

class QLabel;
class QTreeWidget;
class SCA_SpaceMon;
class SCA_StatusLabel;
class SPP_Config;

class SCA_SpaceMonChartDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SpaceMonChartDlg(QWidget* parent, SPP_Config* config, SCA_SpaceMon* monitor);

    // Fills the window from the monitor. 1, or 0 for a null monitor.
    int FillDialog();

    // The used share of a total in percent, 0 for a zero total.
    static double UsedPercent(SCA_UINT64 total, SCA_UINT64 free);

    SCA_StatusLabel* GetBanner() const { return m_banner; }
    QLabel* GetPathLabel() const { return m_path; }
    QLabel* GetTotalLabel() const { return m_total; }
    QLabel* GetUsedLabel() const { return m_used; }
    QLabel* GetFreeLabel() const { return m_free; }
    QWidget* GetBar() const { return m_bar; }
    QTreeWidget* GetActionList() const { return m_actions; }
    // The used fraction the bar draws (0 to 1).
    double GetBarFraction() const;

private:
    SPP_Config* m_config;
    SCA_SpaceMon* m_monitor;
    SCA_StatusLabel* m_banner;
    QLabel* m_path;
    QLabel* m_total;
    QLabel* m_used;
    QLabel* m_free;
    QWidget* m_bar;
    QTreeWidget* m_actions;
};
