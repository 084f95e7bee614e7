/*
 * Fixes the chart dialog's style to bars through the base class's protected constructor. The
 * config arguments go unused, and AddChart drops its last argument and forwards the rest, so
 * charts are stored in the base class.
 */
#include "SCA_BarsChartDlg.h"

SCA_BarsChartDlg::SCA_BarsChartDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*)
    : SCA_ChartDlg(parent, SCA_ChartPainter::STYLE_BARS)
{
}

int SCA_BarsChartDlg::AddChart(const char* title, const char* subtitle, const char* date, const char* time,
                               const char* host, const char* chartTitle, SCA_CatReport* categories,
                               const char* modeDescription, SCA_ULONG mode, SCA_ULONG valueKind, const char* valueName,
                               int)
{
    return SCA_ChartDlg::AddChart(title, subtitle, date, time, host, chartTitle, categories, modeDescription, mode,
                                  valueKind, valueName);
}
