/*
 * Paints one chart into a rectangle of any painter: title on top, footer at the bottom, and
 * between them a pie with a legend or a block of horizontal bars. Draw takes the entries from the
 * chart's display list, building it first when it is empty, and uses their sum for the
 * percentages. EntryColor ties a colour to an entry's position, which is how a legend row matches
 * its slice.
 */
#include "SCA_ChartPainter.h"

#include "SCA_ChartData.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"

#include <QFontMetrics>
#include <QPainter>

#include <vector>

namespace {

const char* kPalette[] = {"#3a78c2", "#e0902a", "#4aa35a", "#c8453c", "#8a5cb8", "#2aa0a8",
                          "#d0b030", "#7a8a9a", "#c06090", "#5a8a3a", "#a0a8b0"};

} // namespace

// Wraps round after the 11 colours: entry 11 has the colour of entry 0 again.
QColor SCA_ChartPainter::EntryColor(SCA_ULONG index)
{
    return QColor(kPalette[index % (sizeof(kPalette) / sizeof(kPalette[0]))]);
}

QString SCA_ChartPainter::ValueText(const SCA_ChartData* chart, SCA_UINT64 value)
{
    char text[64];
    // Chart mode 0 holds sizes; other modes, and a null chart, are written as plain counts.
    if (chart && chart->GetChartMode() == 0)
        SCA_FormatSize(value, text, sizeof(text));
    else
        SCA_FormatCount(value, text, sizeof(text));
    return SCA_ToQString(text);
}

// Every return must be paired with restore, so the caller gets the painter back with its own font,
// pen and brush.
void SCA_ChartPainter::Draw(QPainter& p, const QRect& rect, SCA_ChartData* chart, Style style)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, Qt::white);
    if (!chart) {
        p.restore();
        return;
    }
    QFont base = p.font();
    QFont titleFont = base;
    titleFont.setBold(true);
    titleFont.setPointSizeF(base.pointSizeF() * 1.2);
    QFontMetrics titleMetrics(titleFont);
    QFontMetrics metrics(base);
    int margin = 10;
    QRect area = rect.adjusted(margin, margin, -margin, -margin);
    p.setFont(titleFont);
    p.setPen(QColor("#204060"));
    QRect titleRect(area.left(), area.top(), area.width(), titleMetrics.height());
    p.drawText(titleRect, Qt::AlignCenter,
               titleMetrics.elidedText(SCA_ToShownQString(chart->GetTitle()), Qt::ElideRight, area.width()));
    p.setFont(base);
    QRect footerRect(area.left(), area.bottom() - metrics.height(), area.width(), metrics.height());
    p.setPen(QColor("#708090"));
    p.drawText(footerRect, Qt::AlignCenter,
               metrics.elidedText(SCA_ToShownQString(chart->GetFooter()), Qt::ElideRight, area.width()));
    QRect body(area.left(), titleRect.bottom() + 8, area.width(), footerRect.top() - titleRect.bottom() - 16);

    // A list prepared earlier, such as one in label order, is kept; only an empty one is built
    // here. Drawing can therefore change the chart.
    if (chart->GetDisplay().empty())
        chart->InitDisplayList(MAX_ENTRIES);
    // Sums the displayed entries only, so the percentages relate to what is shown. The pointers
    // collected here need the list to stay as it is until drawing ends.
    SCA_UINT64 total = 0;
    std::vector<const tagSCA_CHART_VALUE*> entries;
    for (const tagSCA_CHART_VALUE& entry : chart->GetDisplay()) {
        entries.push_back(&entry);
        total += entry.value;
    }
    // Also protects the divisions by total further down; both styles rely on it being above zero
    // from here on.
    if (total == 0 || body.height() < 20) {
        p.setPen(QColor("#708090"));
        QFont big = base;
        big.setPointSizeF(base.pointSizeF() * 1.4);
        p.setFont(big);
        p.drawText(body, Qt::AlignCenter, "no data");
        p.restore();
        return;
    }

    // Legend rows: a colour square, the label, the value and the share.
    int rowHeight = metrics.height() + 4;
    auto legendText = [&](const tagSCA_CHART_VALUE* v) {
        char percent[32];
        SCA_FormatPercent(100.0 * static_cast<double>(v->value) / static_cast<double>(total), percent, sizeof(percent));
        return QString("%1  (%2, %3)")
            .arg(SCA_ToShownQString(v->label), ValueText(chart, v->value), SCA_ToQString(percent));
    };

    if (style == STYLE_PIE) {
        // The legend gets 11/20 of the width and the pie the largest square in the rest. A body of
        // 400 by 200 gives a legend of 220 and a side of 164, the smaller of 200 and 400 - 220 -
        // 16.
        int legendWidth = body.width() * 11 / 20;
        int side = qMin(body.height(), body.width() - legendWidth - 16);
        QRect pie(body.left(), body.top() + (body.height() - side) / 2, side, side);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: 1440 is
        // the top, 5760 a full circle, and the negative spans run clockwise.
        int start = 90 * 16;
        SCA_UINT64 done = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            done += entries[i]->value;
            // Each end comes from the running sum, not from adding rounded spans, so rounding
            // leaves no gap and the last slice closes the circle. Values 1, 1 and 2 end at 0,
            // -1440 and -4320.
            int end = 90 * 16 - static_cast<int>(static_cast<double>(done) * 5760.0 / static_cast<double>(total));
            p.setBrush(EntryColor(static_cast<SCA_ULONG>(i)));
            p.setPen(QPen(Qt::white, 1.5));
            p.drawPie(pie, start, end - start);
            start = end;
        }
        int x = pie.right() + 16;
        int width = body.right() - x;
        // Centres the legend beside the pie; one taller than the body starts at its top instead of
        // above it.
        int y = body.top() + qMax(0, (body.height() - static_cast<int>(entries.size()) * rowHeight) / 2);
        for (std::size_t i = 0; i < entries.size(); ++i, y += rowHeight) {
            p.setPen(Qt::NoPen);
            p.setBrush(EntryColor(static_cast<SCA_ULONG>(i)));
            p.drawRect(QRect(x, y + (rowHeight - 10) / 2, 10, 10));
            p.setPen(QColor("#203040"));
            p.drawText(QRect(x + 16, y, width - 16, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(legendText(entries[i]), Qt::ElideMiddle, width - 16));
        }
    } else {
        int n = static_cast<int>(entries.size());
        int labelWidth = qMin(body.width() / 3, 200);
        // Reserves room for a long value text, measured in the font in use, so the longest bar
        // still has its value beside it.
        int valueWidth = metrics.horizontalAdvance("000.00 MB (100.00 %)") + 8;
        int barRoom = body.width() - labelWidth - valueWidth - 12;
        // The bars share the whole height: each gets its slot, thick bars
        // for few entries (up to 48 pixels), and the block is centred, so a
        // short list leaves no empty lower half.
        int slot = body.height() / qMax(1, n);
        // Three bars in a height of 300 have slots of 100: the bar is cut from 70 to 48, the step
        // is 76 and the block 200, so it starts 50 down. Fifty bars have slots of 6: the bar is
        // raised to 8 and the step to 10, and the block of 498 starts at the top and is taller
        // than the body.
        int barHeight = qBound(8, slot * 7 / 10, 48);
        int step = qMax(barHeight + 2, qMin(slot, barHeight + barHeight / 2 + 4));
        int block = n * step - (step - barHeight);
        SCA_UINT64 largest = 0;
        for (const tagSCA_CHART_VALUE* v : entries)
            largest = qMax(largest, v->value);
        int y = body.top() + qMax(0, (body.height() - block) / 2);
        for (int i = 0; i < n; ++i, y += step) {
            const tagSCA_CHART_VALUE* v = entries[static_cast<std::size_t>(i)];
            p.setPen(QColor("#203040"));
            p.drawText(QRect(body.left(), y, labelWidth - 6, barHeight), Qt::AlignRight | Qt::AlignVCenter,
                       metrics.elidedText(SCA_ToShownQString(v->label), Qt::ElideMiddle, labelWidth - 6));
            // Lengths are relative to the largest value, not the total: with room for 300 pixels,
            // half the largest gives 150. Multiplying as double keeps big byte counts from
            // overflowing.
            int w =
                largest ? static_cast<int>(static_cast<double>(v->value) * barRoom / static_cast<double>(largest)) : 0;
            p.setPen(Qt::NoPen);
            p.setBrush(EntryColor(static_cast<SCA_ULONG>(i)));
            // An entry of value 0 still gets a bar one pixel wide, so its place in the row of bars
            // can be seen.
            p.drawRect(QRect(body.left() + labelWidth, y, qMax(w, 1), barHeight));
            char percent[32];
            SCA_FormatPercent(100.0 * static_cast<double>(v->value) / static_cast<double>(total), percent,
                              sizeof(percent));
            p.setPen(QColor("#203040"));
            // The text follows the end of its bar, and its width shrinks as the bar grows, so the
            // right edge stays 6 pixels inside the body for every row.
            p.drawText(
                QRect(body.left() + labelWidth + qMax(w, 1) + 6, y, valueWidth + barRoom - qMax(w, 1), barHeight),
                Qt::AlignLeft | Qt::AlignVCenter,
                QString("%1 (%2)").arg(ValueText(chart, v->value), SCA_ToQString(percent)));
        }
    }
    p.restore();
}
