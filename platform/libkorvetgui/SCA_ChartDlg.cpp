/*
 * Collects charts and shows each in a tab of its own. The constructor fixes the drawing style; the
 * caller then adds charts with AddChart and calls FillDialog, which creates the views. Charts
 * added after that get no tab until FillDialog runs again.
 */
#include "SCA_ChartDlg.h"

#include "SCA_ChartData.h"

#include "SCA_ChartView.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"

#include <QTabWidget>
#include <QVBoxLayout>

SCA_ChartDlg::SCA_ChartDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*)
    : QDialog(parent), m_style(SCA_ChartPainter::STYLE_PIE)
{
    Build();
}

SCA_ChartDlg::SCA_ChartDlg(QWidget* parent, SCA_ChartPainter::Style style) : QDialog(parent), m_style(style)
{
    Build();
}

void SCA_ChartDlg::Build()
{
    setWindowTitle("Charts");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    resize(720, 460);
}

// The second title is accepted but not used.
int SCA_ChartDlg::AddChart(const char* title, const char*, const char* date, const char* time, const char* host,
                           const char* chartTitle, SCA_CatReport* categories, const char* modeDescription,
                           SCA_ULONG mode, SCA_ULONG valueKind, const char* valueName)
{
    if (!m_charts.AddChart(mode, title, date, time, host, chartTitle, categories, modeDescription, valueKind,
                           valueName))
        return 0;
    // Bars of years and hours are a range in time: every one of them is a
    // bar, in its place, the empty ones too.
    const bool timeRange = (mode >= 117 && mode <= 119) || (mode >= 121 && mode <= 123);
    // AddChart on the list succeeded, so its tail is the chart just added. Mode 120 lies between
    // the two ranges and keeps the usual display.
    SCA_ListItem<SCA_ChartData*>* added = m_charts.GetTail();
    if (m_style == SCA_ChartPainter::STYLE_BARS && timeRange && added && added->element &&
        !added->element->InitDisplayInLabelOrder())
        return 0;
    return 1;
}

int SCA_ChartDlg::FillDialog()
{
    m_tabs->clear();
    if (m_charts.Count() == 0)
        return 0;
    // The views are child widgets, deleted by the base class destructor after the member m_charts
    // is destroyed, so a view's destructor must not read its chart.
    for (SCA_ListItem<SCA_ChartData*>& item : m_charts)
        m_tabs->addTab(new SCA_ChartView(m_tabs, item.element, m_style), SCA_ThemeIcon(":/images/chart_16px.png"),
                       SCA_ToQString(item.element->GetValueName()));
    if (m_charts.GetHead())
        setWindowTitle(SCA_ToShownQString(m_charts.GetHead()->element->GetName()));
    return 1;
}
