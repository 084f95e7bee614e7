/*
 * Keeps a chart pointer and a style and paints them through SCA_ChartPainter::Draw over the
 * widget's whole rectangle; SetChart stores new ones and schedules a repaint.
 */
#include "SCA_ChartView.h"

#include <QPainter>

SCA_ChartView::SCA_ChartView(QWidget* parent, SCA_ChartData* chart, SCA_ChartPainter::Style style)
    : QWidget(parent), m_chart(chart), m_style(style)
{
    setMinimumSize(420, 260);
}

void SCA_ChartView::SetChart(SCA_ChartData* chart, SCA_ChartPainter::Style style)
{
    m_chart = chart;
    m_style = style;
    update();
}

void SCA_ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SCA_ChartPainter::Draw(painter, rect(), m_chart, m_style);
}
