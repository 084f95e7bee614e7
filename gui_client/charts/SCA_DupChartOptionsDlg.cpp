/*
 * Shows one history chart's title and footer in two stored-text edits and writes them back to it
 * on request.
 */
#include "SCA_DupChartOptionsDlg.h"

#include "SCA_ChartOptionsDlg.h"
#include "SCA_DupHistoryChart.h"
#include "SCA_StoredTextEdit.h"

SCA_DupChartOptionsDlg::SCA_DupChartOptionsDlg(QWidget* parent) : QDialog(parent)
{
    SCA_BuildChartOptionsWindow(this, SCA_NAME_SIZE, SCA_PATH_SIZE, &m_header, &m_footer, &m_ok);
}

int SCA_DupChartOptionsDlg::FillDialog(SCA_DupHistoryChart* chart)
{
    m_header->SetStored(chart->GetTitle());
    m_footer->SetStored(chart->GetFooter());
    return 1;
}

int SCA_DupChartOptionsDlg::UpdateChartData(SCA_DupHistoryChart* chart)
{
    char title[SCA_NAME_SIZE];
    char footer[SCA_PATH_SIZE];
    // Both texts are read before either is set, so a footer that fails leaves no new title behind.
    if (!m_header->GetStored(title, sizeof(title)) || !m_footer->GetStored(footer, sizeof(footer)))
        return 0;
    chart->SetTitle(title);
    chart->SetFooter(footer);
    return 1;
}
