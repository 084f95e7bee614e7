// The chart dialog drawing bars, for classifications whose categories have
// an order of their own (sizes, years).
#pragma once

#include "SCA_ChartDlg.h"

class SCA_BarsChartDlg : public SCA_ChartDlg {
    Q_OBJECT
public:
    SCA_BarsChartDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user);

    // As SCA_ChartDlg::AddChart; the last argument is accepted for the
    // callers that pass it (1) and changes nothing.
    int AddChart(const char* title, const char* subtitle, const char* date, const char* time, const char* host,
                 const char* chartTitle, SCA_CatReport* categories, const char* modeDescription, SCA_ULONG mode,
                 SCA_ULONG valueKind, const char* valueName, int barsFlag);
    using SCA_ChartDlg::AddChart;
};
