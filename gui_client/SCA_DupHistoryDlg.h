// "Duplicate Files History": one history chart of an analysis view at a
// time, drawn as a line chart, picked from a chart list that the input and
// label boxes and the host checks narrow. Works on the client's copy of the
// view; nothing goes back to the server.
#pragma once

#include "SCA_Types.h"

#include <QDialog>
#include <QTreeWidget>

class QComboBox;
class QLabel;
class QPrinter;
class SCA_DupHistoryChart;
class SCA_DupHistoryDlg;
class SCA_DupReportView;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupHistoryCharts : public QTreeWidget {
    Q_OBJECT
public:
    explicit SCA_DupHistoryCharts(SCA_DupHistoryDlg* dialog) : m_dialog(dialog) {}

protected:
    // The chart list has no context menu.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupHistoryDlg* m_dialog;
};

class SCA_DupHistoryHosts : public QTreeWidget {
    Q_OBJECT
public:
    explicit SCA_DupHistoryHosts(SCA_DupHistoryDlg* dialog) : m_dialog(dialog) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupHistoryDlg* m_dialog;
};

class SCA_DupHistoryDlg : public QDialog {
    Q_OBJECT
public:
    SCA_DupHistoryDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view);

    int FillDialog();
    void UpdateChart();
    // The chart of the chart list's current, selected row, or null.
    SCA_DupHistoryChart* CurrentChart() const;
    int PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background);
    void PrintOn(QPrinter* printer);
    void ShowHostsMenu(const QPoint& at);
    // The "Dates" text of a chart.
    static QString DatesText(SCA_DupHistoryChart* chart);

    QLabel* GetChartLabel() const { return m_chart; }
    QTreeWidget* GetChartsList() const { return m_charts; }
    QTreeWidget* GetHostsList() const { return m_hosts; }
    QComboBox* GetInputBox() const { return m_inputs; }
    QComboBox* GetLabelBox() const { return m_labels; }
    QComboBox* GetModeBox() const { return m_mode; }

public slots:
    void ChartClicked(QTreeWidgetItem* item, int column);
    void ChartSelected(QTreeWidgetItem* item, int column);
    void HostClicked(QTreeWidgetItem* item, int column);
    void HostSelected(QTreeWidgetItem* item, int column);
    void SelectHosts() { SetHostsSelected(1, 0); }
    void UnselectHosts() { SetHostsSelected(0, 0); }
    void SelectAllHosts() { SetHostsSelected(1, 1); }
    void UnselectAllHosts() { SetHostsSelected(0, 1); }
    void ChartOptions();
    void CopyToClipboard();
    void PrintChart();
    void InputChanged(int index);
    void ReportLabelChanged(int index);
    void ChartModeChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillHostsView();
    void FillLabels();
    void FillInputs();
    void FillChartsView();
    void RefreshCharts();
    void FlipHost(QTreeWidgetItem* item);
    void SetHostsSelected(int value, int all);

    SPP_Config* m_config;
    SCA_DupReportView* m_view;
    int m_filled = 0;
    QLabel* m_chart = nullptr;
    SCA_DupHistoryCharts* m_charts = nullptr;
    SCA_DupHistoryHosts* m_hosts = nullptr;
    QComboBox* m_inputs = nullptr;
    QComboBox* m_labels = nullptr;
    QComboBox* m_mode = nullptr;
};
