#include "SCA_DupChartOptionsDlg.h"

#include "SCA_ChartOptionsDlg.h"
#include "SCA_DupHistoryChart.h"
#include "SCA_GuiText.h"
#include "SCA_Utf8Validator.h"

#include <QLineEdit>

SCA_DupChartOptionsDlg::SCA_DupChartOptionsDlg(QWidget* parent) : QDialog(parent)
{
    SCA_BuildChartOptionsWindow(this, SCA_NAME_SIZE, SCA_PATH_SIZE, &m_header, &m_footer, &m_ok);
}

int SCA_DupChartOptionsDlg::FillDialog(SCA_DupHistoryChart* chart)
{
    SCA_Utf8Validator::ShowStored(m_header, SCA_ToQString(chart->GetTitle()));
    SCA_Utf8Validator::ShowStored(m_footer, SCA_ToQString(chart->GetFooter()));
    return 1;
}

int SCA_DupChartOptionsDlg::UpdateChartData(SCA_DupHistoryChart* chart)
{
    char title[SCA_NAME_SIZE];
    char footer[SCA_PATH_SIZE];
    if (!SCA_FromQString(m_header->text(), title, sizeof(title)) ||
        !SCA_FromQString(m_footer->text(), footer, sizeof(footer)))
        return 0;
    chart->SetTitle(title);
    chart->SetFooter(footer);
    return 1;
}
