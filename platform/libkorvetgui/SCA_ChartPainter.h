// Draws one chart with QPainter: a pie or horizontal bars, the title, a
// legend with each entry's value and share, and the footer. A chart whose
// values total 0 shows "no data" instead of slices.
#pragma once

#include "SCA_Types.h"

#include <QColor>
#include <QRect>

class QPainter;
class SCA_ChartData;

class SCA_ChartPainter {
public:
    enum Style { STYLE_PIE = 0, STYLE_BARS = 1 };
    // Entries shown before the rest is gathered into "Other".
    static constexpr SCA_ULONG MAX_ENTRIES = 10;

    // Builds the chart's display list when it has none, then draws it into
    // rect.
    static void Draw(QPainter& painter, const QRect& rect, SCA_ChartData* chart, Style style);
    static QColor EntryColor(SCA_ULONG index);
    // The entry's value as text: a size for disk space charts (mode 0),
    // else a count.
    static QString ValueText(const SCA_ChartData* chart, SCA_UINT64 value);
};
