// A widget that shows one chart through SCA_ChartPainter.
#pragma once

#include "SCA_ChartPainter.h"

#include <QWidget>

class SCA_ChartView : public QWidget {
    Q_OBJECT
public:
    SCA_ChartView(QWidget* parent, SCA_ChartData* chart, SCA_ChartPainter::Style style);
    void SetChart(SCA_ChartData* chart, SCA_ChartPainter::Style style);
    SCA_ChartData* GetChart() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Not owned: the view never deletes it, so the chart must outlive the view or be replaced
    // through SetChart before it goes.
    SCA_ChartData* m_chart;
    SCA_ChartPainter::Style m_style;
};
