/*
 * Paints the history chart in fixed pixel offsets on the QPainter it is given. DrawChart lays down
 * the frame first and the line chart over it; with no chart or no reports, the frame alone is the
 * picture. DrawLineChart turns the chart's values into points, then draws scale, filled area,
 * curve and legend in that order, so later parts cover earlier ones. The two steps share the
 * painter, whose font carries over from one to the other, and the 190-pixel legend width that both
 * of them hard-code.
 */
#include "SCA_DupHistoryPainter.h"

#include "SCA_DupHistoryChart.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_Report.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The colour goes in as a brush because the QPen constructor that also takes cap and join styles
// asks for one.
QPen LinePen(const char* colour, int width, Qt::PenStyle style)
{
    return QPen(QBrush(QColor(colour), Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// Starts from the painter's current font, so the family stays the one the caller's painter came
// with.
void SetFont(QPainter* painter, QFont::Weight weight, int points)
{
    QFont font = painter->font();
    font.setWeight(weight);
    font.setPointSize(points);
    painter->setFont(font);
}

int TextWidth(QPainter* painter, const QString& text)
{
    return painter->fontMetrics().horizontalAdvance(text);
}

} // namespace

void SCA_DupHistoryPainter::FormatValue(SCA_ULONG mode, SCA_UINT64 value, char* buffer, SCA_ULONG size)
{
    if (mode == 0)
        SCA_FormatSize(value, buffer, size);
    else
        SCA_FormatCount(value, buffer, size, " Files");
}

int SCA_DupHistoryPainter::DrawChart(SCA_DupHistoryChart* chart, SCA_ULONG mode, QPainter* painter, SCA_ULONG width,
                                     SCA_ULONG height, const QColor& background)
{
    if (!chart)
        return DrawChartFrame(nullptr, painter, width, height, 30, 20, background);
    // The 30 and 20 pixels of header and footer must fit the offsets in DrawLineChart, which does
    // not receive them: its scale text stands at y 44 and its plot ends at H - 40. Change one and
    // the other has to follow.
    DrawChartFrame(chart, painter, width, height, 30, 20, background);
    // The frame has already written its no-data text, so an empty report list counts as success.
    if (chart->GetReports()->Count() == 0)
        return 1;
    return DrawLineChart(chart, mode, painter, width, height);
}

int SCA_DupHistoryPainter::DrawChartFrame(SCA_DupHistoryChart* chart, QPainter* painter, SCA_ULONG width,
                                          SCA_ULONG height, SCA_ULONG header, SCA_ULONG footer,
                                          const QColor& background)
{
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    const int top = static_cast<int>(header);
    const int bottom = static_cast<int>(footer);
    const bool hasData = chart && chart->GetReports()->Count() != 0;

    painter->setRenderHint(QPainter::Antialiasing, false);
    if (hasData) {
        // Both corners of a QRect built from two points are inside it, so the white plot ends at x
        // = W - 191 and the legend panel starts on the very next pixel.
        painter->fillRect(QRect(QPoint(0, 0), QPoint(W - 191, H - 1)), Qt::white);
        painter->fillRect(QRect(QPoint(W - 190, 0), QPoint(W - 1, H - 1)), background);
    } else {
        painter->fillRect(QRect(0, 0, W, H), background);
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor("#A0A0A0"));
    // drawRect strokes one pixel beyond the given width and height, hence W - 1 and H - 1 to keep
    // the right and bottom edges inside the picture.
    painter->drawRect(QRect(0, 0, W - 1, H - 1));
    painter->drawLine(0, top, W - 1, top);
    if (hasData)
        painter->drawLine(W - 190, top, W - 190, H - 1);

    QLinearGradient band(0, 0, W - 2, 0);
    band.setColorAt(0.0, QColor("#D4E8F8"));
    band.setColorAt(0.4, QColor("#CBE0F0"));
    band.setColorAt(0.6, QColor("#CBE0F0"));
    band.setColorAt(1.0, QColor("#D4E8F8"));
    painter->fillRect(QRect(QPoint(1, 1), QPoint(W - 2, top - 1)), band);

    SetFont(painter, QFont::Bold, 10);
    painter->setPen(QColor("#203060"));
    QString title = chart ? SCA_ToShownQString(chart->GetTitle()) : QString();
    unsigned titleWidth = static_cast<unsigned>(TextWidth(painter, title));
    // Centres by halves: a chart 800 wide and a title 101 wide start the text at 400 - 50 = 350.
    // The 20 is the text's baseline, not its top.
    painter->drawText(static_cast<int>(width / 2 - titleWidth / 2), 20, title);

    painter->setPen(QColor("#A0A0A0"));
    painter->drawLine(0, H - bottom - 1, W - 1, H - bottom - 1);
    painter->fillRect(QRect(QPoint(1, H - bottom), QPoint(W - 2, H - 2)), QColor("#EEF0F2"));
    SetFont(painter, QFont::Normal, 8);
    painter->setPen(QColor("#304050"));
    painter->drawText(6, H - 7, chart ? SCA_ToShownQString(chart->GetFooter()) : QString());

    if (!hasData) {
        SetFont(painter, QFont::Bold, 8);
        painter->setPen(QColor("#606060"));
        QString text = QStringLiteral("NO DATA TO DISPLAY");
        unsigned w = static_cast<unsigned>(TextWidth(painter, text));
        painter->drawText(static_cast<int>(width / 2 - w / 2), static_cast<int>(height / 2), text);
    }
    return 1;
}

int SCA_DupHistoryPainter::DrawLineChart(SCA_DupHistoryChart* chart, SCA_ULONG mode, QPainter* painter, SCA_ULONG width,
                                         SCA_ULONG height)
{
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    SCA_List<SCA_UINT64> values;
    // Everything below needs at least one value: points.front(), the head and tail of the list,
    // and the division by n. On 0 the frame painted before stays as it is.
    if (!chart->BuildValueList(mode, &values) || values.Count() == 0)
        return 0;

    // min starts at the largest 64-bit value so that the first value replaces it.
    SCA_UINT64 max = 0, min = ~SCA_UINT64{0}, sum = 0;
    for (auto& item : values) {
        SCA_UINT64 v = item.element;
        max = v > max ? v : max;
        min = v < min ? v : min;
        sum += v;
    }
    const SCA_ULONG n = values.Count();

    std::vector<QPointF> points;
    points.reserve(n);
    const double plotHeight = static_cast<double>(height) - 90.0;
    // One report alone stands at the left edge; a largest value of 0 puts
    // every point on the base line.
    const double step = n > 1 ? (static_cast<double>(width) - 230.0) / static_cast<double>(n - 1) : 0.0;
    SCA_ULONG i = 0;
    for (auto& entry : values) {
        // Heights are shares of the largest value, so the scale starts at 0 and not at the
        // smallest value. With height 390 the plot is 300 high: the maximum lands on y = 50, half
        // of it on 200, and 0 on 350, which is the base line H - 40. Across, a width of 830 with 4
        // reports gives a step of 200 and x = 20, 220, 420, 620, the last being W - 210.
        double share = max ? static_cast<double>(entry.element) / static_cast<double>(max) : 0.0;
        points.emplace_back(20.0 + static_cast<double>(i) * step, 50.0 + plotHeight - share * plotHeight);
        ++i;
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(LinePen("#C0C8D8", 1, Qt::SolidLine));
    painter->drawLine(20, H - 40, 20, H - 36);
    painter->drawLine(W - 210, H - 40, W - 210, H - 36);
    painter->drawLine(16, H - 40, W - 206, H - 40);
    painter->drawLine(20, 49, W - 210, 49);
    // The solid side lines reach only from the top of the scale down to the first and last points;
    // below them the dotted outline of the area closes the sides.
    painter->drawLine(points.front(), QPointF(20, 49));
    painter->drawLine(points.back(), QPointF(W - 210, 49));

    painter->setPen(QColor("#808080"));
    char maxText[SCA_NAME_SIZE] = {};
    FormatValue(mode, max, maxText, sizeof(maxText));
    QString maxString = QString::fromUtf8(maxText);
    painter->drawText(7, H - 36, QStringLiteral("0"));
    painter->drawText(W - 200, H - 36, QStringLiteral("0"));
    painter->drawText(20, 44, maxString);
    painter->drawText(W - 210 - TextWidth(painter, maxString) + 2, 44, maxString);
    // The reports must not be empty here, which DrawChart has checked. The legend pairs these two
    // reports with the first and last values, so the value list has to follow the order of the
    // reports.
    SCA_DupReportInfo* first = chart->GetReports()->GetHead()->element;
    SCA_DupReportInfo* last = chart->GetReports()->GetTail()->element;
    char stamp[SCA_NAME_SIZE] = {};
    std::snprintf(stamp, sizeof(stamp), "%s %s", first->GetDate(), first->GetTime());
    painter->drawText(24, H - 27, QString::fromUtf8(stamp));
    std::snprintf(stamp, sizeof(stamp), "%s %s", last->GetDate(), last->GetTime());
    QString lastStamp = QString::fromUtf8(stamp);
    painter->drawText(W - 210 - TextWidth(painter, lastStamp) - 2, H - 27, lastStamp);

    // A closed shape: along the points, down to the base line at the right, back to x = 20 and up
    // to the first point. With a single report it collapses to a vertical line.
    QPainterPath area(points.front());
    for (std::size_t k = 1; k < points.size(); ++k)
        area.lineTo(points[k]);
    area.lineTo(points.back().x(), H - 40);
    area.lineTo(20, H - 40);
    area.lineTo(points.front());
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(LinePen("#C0C8D8", 1, Qt::DotLine));
    painter->setBrush(QColor("#E0E8F0"));
    painter->drawPath(area);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(LinePen("#4060A0", 2, Qt::SolidLine));
    painter->setBrush(QColor("#4060A0"));
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Angles are in sixteenths of a degree, so 5760 is a full turn and the chord becomes a
        // filled dot, 4 pixels wide, around the point.
        painter->drawChord(QRect(static_cast<int>(points[k].x() - 2), static_cast<int>(points[k].y() - 2), 4, 4), 0,
                           5760);
        if (k + 1 < points.size())
            painter->drawLine(points[k], points[k + 1]);
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(LinePen("#808080", 1, Qt::SolidLine));
    painter->setRenderHint(QPainter::Antialiasing, false);

    struct Row {
        const char* label;
        QString value;
    };
    auto valueText = [mode](SCA_UINT64 v) {
        char text[SCA_NAME_SIZE] = {};
        FormatValue(mode, v, text, sizeof(text));
        return QString::fromUtf8(text);
    };
    // An empty label marks a continuation or spacer row, and the weight chosen below depends on
    // it. The average is an integer division, so values 10, 20 and 25 give 55 / 3 = 18.
    const Row rows[12] = {
        {"Last Value:", valueText(values.GetTail()->element)},
        {"", QString::fromUtf8(last->GetDate())},
        {"", QString::fromUtf8(last->GetTime())},
        {"", QString()},
        {"First Value:", valueText(values.GetHead()->element)},
        {"", QString::fromUtf8(first->GetDate())},
        {"", QString::fromUtf8(first->GetTime())},
        {"", QString()},
        {"Max Value:", valueText(max)},
        {"Min Value:", valueText(min)},
        {"", QString()},
        {"Average:", valueText(sum / n)},
    };
    // Reached through DrawChart, this is the 8-point normal font that the footer was written in.
    const QFont base = painter->font();
    // The values start after the widest label, whatever the font.
    int labelWidth = 0;
    for (const Row& row : rows)
        labelWidth = std::max(labelWidth, TextWidth(painter, QString::fromUtf8(row.label)));
    // W - 110 is the usual column, and wider labels push it right. At W = 800 it is 690, but
    // labels 70 wide with a 4-pixel space give 630 + 74 = 704.
    const int valueX = std::max(W - 110, W - 170 + labelWidth + TextWidth(painter, QStringLiteral(" ")));
    for (int k = 0; k < 12; ++k) {
        // The twelfth row stands at 56 + 14 * 11 = 210, so a lower picture cuts the legend off.
        const int baseline = 56 + 14 * k;
        painter->setFont(base);
        painter->drawText(W - 170, baseline, QString::fromUtf8(rows[k].label));
        QFont valueFont = base;
        valueFont.setWeight(rows[k].label[0] ? QFont::Bold : QFont::Normal);
        painter->setFont(valueFont);
        painter->drawText(valueX, baseline, rows[k].value);
    }
    return 1;
}
