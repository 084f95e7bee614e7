// The picture of a per-user or per-host analysis: a pie or bar chart of the
// chart data's display list with a legend, framed by a header with the
// chart title and a footer. One routine per chart type paints the screen's
// pixmap, the clipboard's copy of it and the printer's page, so all three
// look the same at their size.
#pragma once

#include "SCA_ChartData.h"

#include <QColor>

class QPainter;

class SCA_DupChartPainter {
public:
    // source names the dialog whose reports these are ("SCA_DupUsersDlg").
    SCA_DupChartPainter(SCA_ChartData* data, const char* source) : m_data(data), m_source(source) {}

    // A whole picture of width by height pixels; 1, or 0 when the display
    // list or the frame could not be made.
    int DrawPieChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background);
    int DrawBarsChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background);

    int DrawChartFrame(QPainter* painter, SCA_ULONG width, SCA_ULONG height, SCA_ULONG header, SCA_ULONG footer,
                       const QColor& background);
    int DrawPie(QPainter* painter, SCA_ULONG x, SCA_ULONG y, SCA_ULONG plotWidth, SCA_ULONG plotHeight);
    int DrawBars(QPainter* painter, SCA_ULONG x, SCA_ULONG y, SCA_ULONG plotWidth, SCA_ULONG plotHeight);
    int DrawLegend(QPainter* painter, SCA_ULONG width, SCA_ULONG height, SCA_ULONG x, SCA_ULONG y);
    // Widens every slice below minimum percent to it, taking the difference
    // from the largest slice; 0 (reported) when the largest cannot give it.
    int NormalizeValueList(double minimum);

    // Colours of the i-th display entry (running index, not modulo 8).
    static QColor BorderColor(SCA_ULONG i, int other);
    static QColor LightColor(SCA_ULONG i, int other);
    static QColor DarkColor(SCA_ULONG i, int other);
    static QColor MiddleColor(SCA_ULONG i, int other);
    static int LightnessFactor(SCA_ULONG i);
    static int IsOther(const char* label);

private:
    SCA_ChartData* m_data;
    const char* m_source;
};
