/*
 * Shows the charts of a list one at a time, with buttons to step through them. Fill opens the
 * first slide, and each move goes through ShowSlide, which checks the index before it updates
 * chart, position text and buttons together. The chart list belongs to the caller and must outlive
 * the dialog.
 */
#include "SCA_SlidesView.h"

#include "SCA_ChartView.h"
#include "SCA_DialogButtons.h"
#include "SCA_ToolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SCA_SlidesView::SCA_SlidesView(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ChartList* charts)
    : QDialog(parent), m_charts(charts)
{
    setWindowTitle("Slides");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_view = new SCA_ChartView(this, nullptr, SCA_ChartPainter::STYLE_PIE);
    layout->addWidget(m_view, 1);
    auto* row = new QHBoxLayout;
    m_previous = SCA_DialogButtons::MakeButton(this, "Previous", ":/images/arrow_left_16px.png");
    m_next = SCA_DialogButtons::MakeButton(this, "Next", ":/images/arrow_right_16px.png");
    m_position = new QLabel(this);
    // The step may lead outside the list, as ShowSlide refuses such an index.
    connect(m_previous, &QToolButton::clicked, this, [this] { ShowSlide(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { ShowSlide(m_current + 1); });
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_position);
    layout->addLayout(row);
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    resize(760, 500);
}

int SCA_SlidesView::GetSlideCount() const
{
    // A missing list counts as empty, which also keeps ShowSlide from using a null pointer: no
    // index passes its range check.
    return m_charts ? static_cast<int>(m_charts->Count()) : 0;
}

int SCA_SlidesView::Fill()
{
    if (GetSlideCount() == 0)
        return 0;
    return ShowSlide(0);
}

int SCA_SlidesView::ShowSlide(int index)
{
    // A refused index leaves the current slide and the buttons unchanged.
    if (index < 0 || index >= GetSlideCount())
        return 0;
    if (SCA_ChartData* chart = nullptr; m_charts->GetItemByPos(static_cast<SCA_ULONG>(index), &chart)) {
        // Disk space slides as pies, file counts as bars, so the pair of one
        // classification tells apart at a glance.
        m_view->SetChart(chart,
                         chart->GetChartMode() == 0 ? SCA_ChartPainter::STYLE_PIE : SCA_ChartPainter::STYLE_BARS);
    }
    m_current = index;
    m_position->setText(QString("Slide %1 of %2").arg(index + 1).arg(GetSlideCount()));
    // On the last of three slides index is 2: the text reads "Slide 3 of 3", Previous is enabled,
    // and Next is disabled because 3 < 3 is false.
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < GetSlideCount());
    return 1;
}
