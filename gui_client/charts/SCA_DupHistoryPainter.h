// The picture of one history chart: a frame with a title band, a footer band
// and a legend panel, and a line chart of the chart's duplicate disk space
// (mode 0) or duplicate file count (mode 1) over its reports. The same
// routine paints the screen's pixmap, the clipboard's copy and the printed
// page.
#pragma once

#include "SCA_Types.h"

#include <QColor>

class QPainter;
class SCA_DupHistoryChart;

class SCA_DupHistoryPainter {
public:
    // Paints chart (or the empty frame when chart is null); 1, or 0 when the
    // line chart could not be built.
    static int DrawChart(SCA_DupHistoryChart* chart, SCA_ULONG mode, QPainter* painter, SCA_ULONG width,
                         SCA_ULONG height, const QColor& background);
    static int DrawChartFrame(SCA_DupHistoryChart* chart, QPainter* painter, SCA_ULONG width, SCA_ULONG height,
                              SCA_ULONG header, SCA_ULONG footer, const QColor& background);
    static int DrawLineChart(SCA_DupHistoryChart* chart, SCA_ULONG mode, QPainter* painter, SCA_ULONG width,
                             SCA_ULONG height);
    // The value text of the legend and the scale: a size in mode 0, a count
    // of files otherwise.
    static void FormatValue(SCA_ULONG mode, SCA_UINT64 value, char* buffer, SCA_ULONG size);
};
