// "Duplicate Files History": one history chart of an analysis view at a
// time, drawn as a line chart, picked from a chart list that the input and
// label boxes and the host checks narrow. Works on the client's copy of the
// view; nothing goes back to the server.
#pragma once

#include "SCA_DupChartBaseDlg.h"

#include <QTreeWidget>

class QComboBox;
class QLabel;
class SCA_DupHistoryChart;
class SCA_DupHistoryDlg;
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

class SCA_DupHistoryDlg : public SCA_DupChartBaseDlg {
    Q_OBJECT
public:
    SCA_DupHistoryDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view);

    int FillDialog();
    void UpdateChart();
    // The chart of the chart list's current, selected row, or null.
    SCA_DupHistoryChart* CurrentChart() const;
    int PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background) override;
    void ShowHostsMenu(const QPoint& at);
    // The "Dates" text of a chart.
    static QString DatesText(SCA_DupHistoryChart* chart);

    QTreeWidget* GetChartsList() const { return m_charts; }
    QComboBox* GetInputBox() const { return m_inputs; }
    QComboBox* GetLabelBox() const { return m_labels; }
    QComboBox* GetModeBox() const { return m_mode; }
    // The line under the picture that says which newer reports the drawn
    // chart leaves out and why; hidden when it leaves none out.
    QLabel* GetLeftOutNote() const { return m_leftOut; }

public slots:
    void ChartClicked(QTreeWidgetItem* item, int column);
    void ChartSelected(QTreeWidgetItem* item, int column);
    // The chart list's current row moved (arrow keys, Page Up, a click):
    // the picture follows it, so what is drawn is always the chart that
    // "Edit Chart Options ..." edits.
    void CurrentChartChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ChartOptions();
    void InputChanged(int index);
    void ReportLabelChanged(int index);
    void ChartModeChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void HostsChanged() override { RefreshCharts(); }
    QString PrintName() const override { return QStringLiteral("Disk Space Usage History"); }

private:
    void FillHostsView();
    void FillLabels();
    void FillInputs();
    void FillChartsView();
    void RefreshCharts();
    // The note of the current chart (SCA_DupReportView::HistoryLeftOutNote).
    void UpdateLeftOutNote();

    int m_filled = 0;
    // Set while the chart list is refilled: the refill draws once at its end.
    int m_refreshing = 0;
    SCA_DupHistoryCharts* m_charts = nullptr;
    QComboBox* m_inputs = nullptr;
    QComboBox* m_labels = nullptr;
    QComboBox* m_mode = nullptr;
    QWidget* m_leftOutBox = nullptr;
    QLabel* m_leftOut = nullptr;
};
