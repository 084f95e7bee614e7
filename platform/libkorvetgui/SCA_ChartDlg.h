// Shows the charts of one classification, one tab per chart, as pies
// (SCA_BarsChartDlg: as bars). The dialog owns the charts it is given.
#pragma once

#include "SCA_ChartList.h"
#include "SCA_ChartPainter.h"

#include <QDialog>

class QTabWidget;
class SCA_CatReport;
class SPP_Config;
class SPP_ConfigUser;

class SCA_ChartDlg : public QDialog {
    Q_OBJECT
public:
    SCA_ChartDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user);

    // Adds a chart of the categories: title, second title (may be null),
    // the report's date, time and host for the footer, the chart's title,
    // the categories, the mode's description, the mode, the value kind (0
    // disk space, 1 file count) and what the values count. Drawn as bars,
    // the year and hour modes show every category in time order. 1, or 0
    // when memory is short.
    int AddChart(const char* title, const char* subtitle, const char* date, const char* time, const char* host,
                 const char* chartTitle, SCA_CatReport* categories, const char* modeDescription, SCA_ULONG mode,
                 SCA_ULONG valueKind, const char* valueName);
    // Builds the tabs; 0 when there is no chart.
    int FillDialog();

    SCA_ChartList* GetChartList() { return &m_charts; }
    QTabWidget* GetTabs() const { return m_tabs; }

protected:
    SCA_ChartDlg(QWidget* parent, SCA_ChartPainter::Style style);

private:
    void Build();
    SCA_ChartList m_charts;
    SCA_ChartPainter::Style m_style;
    QTabWidget* m_tabs = nullptr;
};
