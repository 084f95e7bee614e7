/*
 * Paints a pie or bar chart, with its frame and legend, from the display list held by m_data. Both
 * entry methods work out how many rows fit, have InitDisplayList prepare the list, and then draw
 * frame, plot and legend from that one list. Plot and legend pick colours by an entry's place in
 * the list, which is what matches a bar or slice to its legend row. Positions are fixed pixel
 * distances from the edges: 30 for the header, 20 for the footer and 310 for the legend column.
 */
#include "SCA_DupChartPainter.h"

#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_Report.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The three tables run in parallel: place i of each belongs to the same entry. The colour methods
// take i modulo 8, so all three need eight colours, and entry 9 looks like entry 1.
const char* const kBorder[8] = {"#40B020", "#6070C0", "#F84830", "#20A0F0", "#F0A020", "#18B7AE", "#F060F0", "#E27950"};
const char* const kLight[8] = {"#D0F0B0", "#D0E0F8", "#F8D0C0", "#B8F8F8", "#F8F8B8", "#AAFFFA", "#F8D0F8", "#FEE4D9"};
const char* const kDark[8] = {"#206000", "#203060", "#D81010", "#2080D0", "#D08020", "#119189", "#D020D0", "#9B340C"};

QPen EntryPen(SCA_ULONG i, int other)
{
    QPen pen(SCA_DupChartPainter::BorderColor(i, other), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

void SetFont(QPainter* painter, QFont::Weight weight, int points)
{
    QFont font = painter->font();
    font.setWeight(weight);
    font.setPointSize(points);
    painter->setFont(font);
}

} // namespace

int SCA_DupChartPainter::IsOther(const char* label)
{
    return label && std::strstr(label, "Other") ? 1 : 0;
}

QColor SCA_DupChartPainter::BorderColor(SCA_ULONG i, int other)
{
    return other ? QColor("#808080") : QColor(kBorder[i % 8]);
}

QColor SCA_DupChartPainter::LightColor(SCA_ULONG i, int other)
{
    return other ? QColor("#E8E8E8") : QColor(kLight[i % 8]);
}

QColor SCA_DupChartPainter::DarkColor(SCA_ULONG i, int other)
{
    return other ? QColor("#404040") : QColor(kDark[i % 8]);
}

int SCA_DupChartPainter::LightnessFactor(SCA_ULONG i)
{
    // The running index decides, so entries 8, 10 and 13 take 130 although
    // their colours repeat those of 0, 2 and 5.
    if (i == 0 || i == 5)
        return 120;
    if (i == 2)
        return 124;
    return 130;
}

QColor SCA_DupChartPainter::MiddleColor(SCA_ULONG i, int other)
{
    QColor base = other ? QColor("#909090") : QColor(kBorder[i % 8]);
    return base.lighter(LightnessFactor(i));
}

int SCA_DupChartPainter::DrawPieChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background)
{
    // The 90 is the header's 30, the footer's 20 and a margin of 20 above and below the plot. A
    // height of 453 leaves 363, room for 13 rows. The height has to be at least 90 and the width
    // at least 350, or the subtractions here and below fall under zero.
    SCA_ULONG rows = (height - 90) / 26;
    if (!m_data->InitDisplayList(rows))
        return 0;
    // The frame comes after InitDisplayList because it reads whether the list is empty to choose
    // between the legend's divider and the no-data text.
    if (!DrawChartFrame(painter, width, height, 30, 20, background))
        return 0;
    if (m_data->GetDisplay().empty())
        return 1;
    // The 350 is the 310-pixel legend column and a margin of 20 on either side of the plot.
    int pie = DrawPie(painter, 10, 30, width - 350, height - 90);
    int legend = DrawLegend(painter, width, height, 10, 30);
    return pie && legend ? 1 : 0;
}

int SCA_DupChartPainter::DrawBarsChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background)
{
    SCA_ULONG rows = (height - 90) / 26;
    // Sixteen pixels allow a bar of 8 and a gap of 8. A width of 510 leaves 160, so 10 bars, even
    // where the height would hold 13 legend rows.
    SCA_ULONG across = (width - 350) / 16;
    if (across < rows)
        rows = across;
    if (!m_data->InitDisplayList(rows))
        return 0;
    if (!DrawChartFrame(painter, width, height, 30, 20, background))
        return 0;
    if (m_data->GetDisplay().empty())
        return 1;
    int bars = DrawBars(painter, 10, 30, width - 350, height - 90);
    int legend = DrawLegend(painter, width, height, 10, 30);
    return bars && legend ? 1 : 0;
}

int SCA_DupChartPainter::DrawChartFrame(QPainter* painter, SCA_ULONG width, SCA_ULONG height, SCA_ULONG header,
                                        SCA_ULONG footer, const QColor& background)
{
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    const int top = static_cast<int>(header);
    const int bottom = static_cast<int>(footer);
    const int hasData = !m_data->GetDisplay().empty();

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(0, 0, W, H), QBrush(background, Qt::SolidPattern));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor("#A0A0A0"));
    painter->drawRect(QRect(0, 0, W - 1, H - 1));
    painter->drawLine(0, top, W - 1, top);
    if (hasData)
        painter->drawLine(W - 310, top, W - 310, H - 1);

    QLinearGradient band(0, 0, W - 2, 0);
    band.setColorAt(0.0, QColor("#D4E8F8"));
    band.setColorAt(0.4, QColor("#CBE0F0"));
    band.setColorAt(0.6, QColor("#CBE0F0"));
    band.setColorAt(1.0, QColor("#D4E8F8"));
    painter->fillRect(QRect(QPoint(1, 1), QPoint(W - 2, top - 1)), band);

    SetFont(painter, QFont::Bold, 10);
    painter->setPen(QColor("#203060"));
    QString title = SCA_ToShownQString(m_data->GetTitle());
    unsigned titleWidth = static_cast<unsigned>(painter->fontMetrics().horizontalAdvance(title));
    painter->drawText(static_cast<int>(width / 2 - titleWidth / 2), 20, title);

    painter->setPen(QColor("#A0A0A0"));
    painter->drawLine(0, H - bottom - 1, W - 1, H - bottom - 1);
    // Painted after the divider, so it covers the divider's lower end; with a height of 400 it
    // fills rows 380 to 398.
    painter->fillRect(QRect(QPoint(1, H - bottom), QPoint(W - 2, H - 2)), QColor("#EEF0F2"));
    SetFont(painter, QFont::Normal, 8);
    painter->setPen(QColor("#304050"));
    painter->drawText(6, H - 7, SCA_ToShownQString(m_data->GetFooter()));

    if (!hasData) {
        SetFont(painter, QFont::Bold, 8);
        painter->setPen(QColor("#606060"));
        QString text = QStringLiteral("NO DATA TO DISPLAY");
        unsigned w = static_cast<unsigned>(painter->fontMetrics().horizontalAdvance(text));
        painter->drawText(static_cast<int>(width / 2 - w / 2), static_cast<int>(height / 2), text);
    }
    return 1;
}

int SCA_DupChartPainter::DrawBars(QPainter* painter, SCA_ULONG, SCA_ULONG, SCA_ULONG plotWidth, SCA_ULONG plotHeight)
{
    const std::span<const tagSCA_CHART_VALUE> list = m_data->GetDisplay();
    SCA_ULONG n = static_cast<SCA_ULONG>(list.size());
    if (n == 0)
        return 1;
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int x0 = 20;
    const int y0 = 50;
    // Ten bars in a plot of 450: (450 + 4 - 72) / 10 is 38.2, cut to 38. With nine gaps of 8 they
    // take 452, so the row may pass the plot's width by up to 4.
    const double barWidth =
        std::trunc((static_cast<double>(plotWidth) + 4 - static_cast<double>(n - 1) * 8) / static_cast<double>(n));
    const int bw = static_cast<int>(barWidth);
    // Heights are relative to the largest share, not to 100 percent. With a largest of 40, a 10
    // percent bar in a plot 363 high gets 363 - 90.75, cut to an offset of 272, and is 91 high.
    double largest = 0;
    for (const tagSCA_CHART_VALUE& entry : list)
        if (entry.percentage > largest)
            largest = entry.percentage;

    int x = x0;
    SCA_ULONG i = 0;
    for (const tagSCA_CHART_VALUE* entry = list.data(); entry != list.data() + list.size(); ++entry, ++i) {
        int other = IsOther(entry->label);
        // With every percentage 0 the bars keep their least height.
        double share = largest > 0 ? entry->percentage / largest : 0.0;
        double offsetValue = std::trunc(static_cast<double>(plotHeight) - share * static_cast<double>(plotHeight));
        SCA_ULONG offset = offsetValue <= 0 ? 0 : static_cast<SCA_ULONG>(offsetValue);
        // Leaves a bar at least 3 pixels, so a tiny share stays visible; the plot has to be at
        // least 3 high.
        if (offset > plotHeight - 3)
            offset = plotHeight - 3;
        QRect bar(QPoint(x, y0 + static_cast<int>(offset)), QPoint(x + bw - 1, y0 + static_cast<int>(plotHeight) - 1));
        QLinearGradient fill(x, y0, x + bw, y0);
        fill.setColorAt(0.0, LightColor(i, other));
        fill.setColorAt(0.5, MiddleColor(i, other));
        fill.setColorAt(1.0, LightColor(i, other));
        painter->setPen(EntryPen(i, other));
        painter->setBrush(fill);
        painter->drawRects(&bar, 1);
        x += bw + 8;
    }
    painter->setBrush(Qt::NoBrush);
    return 1;
}

int SCA_DupChartPainter::DrawPie(QPainter* painter, SCA_ULONG, SCA_ULONG, SCA_ULONG plotWidth, SCA_ULONG plotHeight)
{
    const std::span<const tagSCA_CHART_VALUE> list = m_data->GetDisplay();
    const SCA_ULONG D = plotWidth < plotHeight ? plotWidth : plotHeight;
    const SCA_ULONG R = D / 2;
    const int L = static_cast<int>(20 + (plotWidth - D) / 2);
    const int T = static_cast<int>(50 + (plotHeight - D) / 2);
    const QPointF centre(L + static_cast<int>(R), T + static_cast<int>(R));
    // The gaps are in sixteenths of a degree, as drawPie takes them, and are cut from both ends of
    // a slice. Smaller pies get wider ones, since the same angle covers fewer pixels there. The
    // minimum share grows along: at 1.5 percent a slice spans 86, and 34 remain after two inner
    // gaps of 26.
    int outerGap = 8, innerGap = 16;
    double minimum = 1.0;
    if (D < 300) {
        outerGap = 12;
        innerGap = 36;
        minimum = 2.0;
    } else if (D < 500) {
        outerGap = 10;
        innerGap = 26;
        minimum = 1.5;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    if (list.size() == 1) {
        outerGap = 0;
        innerGap = 0;
    } else {
        NormalizeValueList(minimum);
    }

    const int d = static_cast<int>(D);
    // The first pass paints the dark slices, the second lays lighter ones, 3 pixels smaller on
    // each side, over them, which leaves a dark rim. Both sum the same spans, so the slices line
    // up.
    for (int pass = 0; pass < 2; ++pass) {
        int start = 0;
        SCA_ULONG i = 0;
        for (const tagSCA_CHART_VALUE* entry = list.data(); entry != list.data() + list.size(); ++entry, ++i) {
            int other = IsOther(entry->label);
            // A full circle is 360 * 16 = 5760, so 25 percent gives 1440. The fraction is cut, so
            // rounding cannot push the sum past the full circle.
            int span = static_cast<int>(std::trunc((entry->adjustment + entry->percentage) / 100.0 * 5760.0));
            QRadialGradient fill(centre, static_cast<double>(R), centre);
            if (pass == 0) {
                fill.setColorAt(0.0, DarkColor(i, other));
                fill.setColorAt(1.0, BorderColor(i, other));
                painter->setBrush(fill);
                painter->drawPie(QRect(L, T, d, d), start + outerGap, span - 2 * outerGap);
            } else {
                fill.setColorAt(0.0, other ? QColor("#909090") : BorderColor(i, 0));
                fill.setColorAt(1.0, LightColor(i, other));
                painter->setBrush(fill);
                painter->drawPie(QRect(L + 3, T + 3, d - 6, d - 6), start + innerGap, span - 2 * innerGap);
            }
            start += span;
        }
    }
    painter->setBrush(Qt::NoBrush);
    return 1;
}

int SCA_DupChartPainter::DrawLegend(QPainter* painter, SCA_ULONG width, SCA_ULONG, SCA_ULONG, SCA_ULONG)
{
    const int W = static_cast<int>(width);
    SetFont(painter, QFont::Normal, 8);
    painter->setRenderHint(QPainter::Antialiasing, false);
    const std::span<const tagSCA_CHART_VALUE> list = m_data->GetDisplay();
    // The legend's columns follow the widest value and share of the list, so
    // that no text runs into the next; the name takes what is left.
    const QFontMetrics metrics = painter->fontMetrics();
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    int valueWidth = 0;
    int percentWidth = 0;
    for (const tagSCA_CHART_VALUE& entry : list) {
        char text[SCA_NAME_SIZE] = {};
        // Mode 0 shows sizes, any other mode file counts. The drawing loop has to format alike, or
        // the measured columns would not fit.
        if (m_data->GetChartMode() == 0)
            SCA_FormatSize(entry.value, text, sizeof(text));
        else
            SCA_FormatFileCount(entry.value, text, sizeof(text));
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(QString::fromUtf8(text)));
        SCA_FormatPercent(entry.percentage, text, sizeof(text));
        percentWidth =
            std::max(percentWidth, metrics.horizontalAdvance(QStringLiteral("-  ") + QString::fromUtf8(text)));
    }
    const int valueX = W - 266;
    const int percentX = valueX + valueWidth + gap;
    const int nameX = percentX + percentWidth + gap;
    // With W 800, a gap of 6, values 50 wide and shares 40 wide, the columns start at 534, 590 and
    // 636, and 160 pixels remain for the name. Very wide columns give 0, not a negative room.
    const int nameRoom = std::max(0, W - 4 - nameX);
    for (SCA_ULONG k = 0; k < list.size(); ++k) {
        const tagSCA_CHART_VALUE* entry = &list[k];
        int other = IsOther(entry->label);
        // Rows are 25 apart, one less than the 26 used to count them: row 2 has its swatch at 102
        // to 115 and its baseline at 114.
        const int top = 52 + 25 * static_cast<int>(k);
        const int baseline = 64 + 25 * static_cast<int>(k);
        QLinearGradient fill(W - 290, top, W - 290, top + 14);
        fill.setColorAt(0.0, LightColor(k, other));
        fill.setColorAt(0.5, MiddleColor(k, other));
        fill.setColorAt(1.0, LightColor(k, other));
        painter->setPen(EntryPen(k, other));
        painter->setBrush(fill);
        QRect swatch(QPoint(W - 290, top), QPoint(W - 277, top + 13));
        painter->drawRects(&swatch, 1);
        painter->setBrush(Qt::NoBrush);

        char value[SCA_NAME_SIZE] = {};
        if (m_data->GetChartMode() == 0)
            SCA_FormatSize(entry->value, value, sizeof(value));
        else
            SCA_FormatFileCount(entry->value, value, sizeof(value));
        char percent[SCA_NAME_SIZE] = {};
        SCA_FormatPercent(entry->percentage, percent, sizeof(percent));
        char name[SCA_NAME_SIZE] = {};
        SCA_BuildShortName(entry->label, 24, name, sizeof(name));
        painter->setPen(Qt::black);
        painter->drawText(valueX, baseline, QString::fromUtf8(value));
        painter->drawText(percentX, baseline, QStringLiteral("-  ") + QString::fromUtf8(percent));
        painter->drawText(
            nameX, baseline,
            metrics.elidedText(QStringLiteral("-  ") + SCA_ToShownQString(name), Qt::ElideRight, nameRoom));
    }
    return 1;
}

// Raises small shares to the minimum at the expense of the largest one. With a minimum of 1.5,
// shares of 90, 9.5 and 0.5 get adjustments of -1, 0 and 1 and are drawn as 89, 9.5 and 1.5. The
// percentages themselves stay as they are, for the legend prints them.
int SCA_DupChartPainter::NormalizeValueList(double minimum)
{
    const std::span<tagSCA_CHART_VALUE> list = m_data->GetDisplay();
    tagSCA_CHART_VALUE* largest = nullptr;
    for (tagSCA_CHART_VALUE& entry : list) {
        // Clears what an earlier paint of the same list left, so adjustments do not add up.
        entry.adjustment = 0;
        if (!largest || entry.value > largest->value)
            largest = &entry;
    }
    if (!largest)
        return 1;
    SCA_ULONG small = 0;
    for (const tagSCA_CHART_VALUE& entry : list)
        if (entry.percentage < minimum)
            ++small;
    if (small == 0)
        return 1;
    for (tagSCA_CHART_VALUE& entry : list) {
        if (entry.percentage < minimum) {
            double delta = minimum - entry.percentage;
            entry.adjustment = delta;
            largest->adjustment -= delta;
        }
    }
    // The largest slice cannot give away more than its own share: at 3 percent with an adjustment
    // of -4 its span would turn negative, so this reports an error and returns 0.
    double limit = largest->percentage > minimum ? largest->percentage : minimum;
    if (std::fabs(largest->adjustment) > limit) {
        std::string source = std::string(m_source) + ".cpp";
        SCA_GetReportFunction(source.c_str(), __LINE__)(SCA_LEVEL_ERROR,
                                                        "%s::NormalizeValueList: invalid max value delta", m_source);
        return 0;
    }
    return 1;
}
