/*
 * Collects the values and legend rows of a line chart and later draws them as an axis, a filled
 * area with a line on top and a legend box. The chart object gathers its data in a separate
 * element; Close copies the remaining settings into it and gives it to the document. From then on
 * the chart object holds no data, and its adding calls return 0. Drawing happens when the document
 * is saved, with all sizes worked out from the text widths the canvas measures.
 */
#include "SCA_PdfLineChart.h"

#include "SCA_PdfCanvas.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfElement.h"
#include "SCA_PdfLibs.h"
#include "SCA_Utf8.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Distance in points from the block's top to the X axis; the plot frame starts 4 points below the
// top and is thus 196 high.
constexpr double kPlotHeight = 200.0;
// Number of intervals on the Y axis, which gives one more grid line and label than this.
constexpr int kYSteps = 5;

struct Point {
    double value;
    std::string label;
};

struct LegendField {
    std::string name;
    std::string text;
};

} // namespace

// The part of a chart that outlives the chart object: the document owns it after Close. Lengths
// are in points, widthShare is a fraction of the canvas width, and points keep the order in which
// they were added, spaced evenly along the X axis whatever their labels say.
class SCA_PdfLineChartData : public SCA_PdfElement {
public:
    std::string title;
    std::string suffix;
    double widthShare = 1.0;
    double legendWidth = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double minValue = 0;
    double maxValue = 0;
    std::vector<Point> points;
    std::vector<LegendField> legend;

    int Draw(SCA_PdfCanvas& canvas) override;

private:
    std::string AxisLabel(double value, double step) const;
};

// Chooses as many decimals as the step's size asks for: a step of 0.2 gives ceil(0.70) = 1, a step
// of 0.02 gives ceil(1.70) = 2, at most 6. Steps of 1 and more get none. A number longer than the
// buffer is cut by snprintf, not written past its end.
std::string SCA_PdfLineChartData::AxisLabel(double value, double step) const
{
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    return std::string(buffer) + suffix;
}

int SCA_PdfLineChartData::Draw(SCA_PdfCanvas& canvas)
{
    const double small = std::ceil(canvas.LineHeight(SCA_PdfCanvas::SMALL) + 3);
    const double line = std::ceil(canvas.LineHeight(SCA_PdfCanvas::BODY) + 5);
    // The taller of plot and legend decides. With small = 13 and line = 17 the plot needs 200 + 13
    // + 10 = 223; twelve legend rows need 214 and fit beside it, thirteen need 231 and set the
    // height.
    const double height = std::max(kPlotHeight + small + 10, legend.size() * line + 10);

    if (!canvas.StartBlock(title, marginTop, height))
        return 0;
    const double top = canvas.Y();
    const double width = canvas.Width() * widthShare;
    // An unset width becomes 140, and the legend never takes more than half the chart. std::clamp
    // requires its upper bound to be no less than 60, so the chart must be at least 120 wide; at
    // the constructor's lowest share of 30 percent that means a canvas of 400 points or more.
    double legendRoom = legend.empty() ? 0 : std::clamp(legendWidth > 0 ? legendWidth : 140.0, 60.0, width / 2);

    // Value range: the caller's, or the data's with a little air.
    double lo = minValue, hi = maxValue;
    // The caller's range counts only if it is finite and the maximum exceeds the minimum; both
    // left at 0 therefore means "from the data". Written as !(hi > lo), the test also catches NaN.
    // Without points the axis runs from 0 to 1, and values that are all 7 give 7 to 8, which keeps
    // the later division by hi - lo away from zero.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
        lo = hi = points.empty() ? 0 : points[0].value;
        for (const Point& p : points) {
            lo = std::min(lo, p.value);
            hi = std::max(hi, p.value);
        }
        if (hi <= lo)
            hi = lo + 1;
    }
    const double step = (hi - lo) / kYSteps;
    // The Y labels have to be measured before anything is placed, since the widest one fixes the
    // plot's left edge.
    double labelWidth = 0;
    for (int i = 0; i <= kYSteps; ++i)
        labelWidth = std::max(labelWidth, canvas.TextWidth(SCA_PdfCanvas::SMALL, AxisLabel(lo + step * i, step)));
    const double plotLeft = canvas.Left() + labelWidth + 6;
    const double plotRight = canvas.Left() + width - legendRoom - (legendRoom > 0 ? 12 : 4);
    const double plotTop = top + 4;
    const double plotBottom = top + kPlotHeight;
    const double plotWidth = plotRight - plotLeft;
    // Too little room is left between labels and legend. The 0 ends the document's layout loop, so
    // the whole save fails, not just this chart.
    if (plotWidth <= 10)
        return 0;

    canvas.FillRect(plotLeft, plotTop, plotWidth, plotBottom - plotTop, 0xFAFBFD);
    for (int i = 0; i <= kYSteps; ++i) {
        const double y = plotBottom - (plotBottom - plotTop) * i / kYSteps;
        canvas.Line(plotLeft, y, plotRight, y, 0xD8E0E8, 0.4);
        canvas.DrawText(SCA_PdfCanvas::SMALL, AxisLabel(lo + step * i, step), canvas.Left(), y - small / 2, labelWidth,
                        small, SCA_PdfCanvas::RIGHT, 0x404040);
    }
    canvas.StrokeRect(plotLeft, plotTop, plotWidth, plotBottom - plotTop, 0x8090A0, 0.75);

    const std::size_t n = points.size();
    // A single point sits in the middle, which also avoids dividing by n - 1 = 0. Five points on a
    // width of 400 lie at 0, 100, 200, 300 and 400 from the left edge.
    auto xOf = [&](std::size_t i) { return n < 2 ? plotLeft + plotWidth / 2 : plotLeft + plotWidth * i / (n - 1); };
    auto yOf = [&](double v) {
        // Values outside a range given by the caller are drawn on the nearest edge: with 0 to 100,
        // a value of 130 lies on the top line and -5 on the axis.
        const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
        return plotBottom - (plotBottom - plotTop) * t;
    };
    // X labels: every k-th one, so that neighbours never touch.
    if (n > 0) {
        double widest = 0;
        for (const Point& p : points)
            widest = std::max(widest, canvas.TextWidth(SCA_PdfCanvas::SMALL, p.label));
        const double slot = widest + 8;
        const double spacing = n < 2 ? plotWidth : plotWidth / (n - 1);
        // With a slot of 48 and points 20 apart this is ceil(2.4) = 3, so points 0, 3, 6 and so on
        // are candidates for a label.
        const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(slot / spacing)));
        double lastRight = -1e9;
        for (std::size_t i = 0; i < n; i += every) {
            const double boxWidth = std::min(slot, plotWidth);
            // Keeps the box inside the plot. boxWidth is limited to plotWidth above, so the
            // clamp's upper bound cannot fall below its lower one.
            const double boxLeft = std::clamp(xOf(i) - boxWidth / 2, plotLeft, plotRight - boxWidth);
            // A label pushed inwards at either end may meet its neighbour.
            if (boxLeft < lastRight)
                continue;
            lastRight = boxLeft + boxWidth;
            canvas.Line(xOf(i), plotBottom, xOf(i), plotBottom + 3, 0x8090A0);
            canvas.DrawText(SCA_PdfCanvas::SMALL, points[i].label, boxLeft, plotBottom + 4, boxWidth, small,
                            SCA_PdfCanvas::CENTER, 0x404040);
        }
    }
    if (n > 0) {
        cairo_t* cr = canvas.Cairo();
        // The clip set below can only be undone by restoring the saved state. Without the restore
        // the legend and whatever follows on the page would be cut to the plot area.
        SCA_Pdf().cairo_save(cr);
        SCA_Pdf().cairo_rectangle(cr, plotLeft, plotTop, plotWidth, plotBottom - plotTop);
        SCA_Pdf().cairo_clip(cr);
        // The area starts and ends on the X axis so that closing the path runs along the axis.
        SCA_Pdf().cairo_move_to(cr, xOf(0), plotBottom);
        for (std::size_t i = 0; i < n; ++i)
            SCA_Pdf().cairo_line_to(cr, xOf(i), yOf(points[i].value));
        SCA_Pdf().cairo_line_to(cr, xOf(n - 1), plotBottom);
        SCA_Pdf().cairo_close_path(cr);
        canvas.SetColor(0xD6E4F2);
        SCA_Pdf().cairo_fill(cr);
        // cairo_fill has cleared the path, so the line is built anew, this time without the two
        // corners on the axis, which must not be stroked. A single point gives no line at all and
        // shows only as the dot drawn below.
        for (std::size_t i = 0; i < n; ++i)
            (i ? SCA_Pdf().cairo_line_to : SCA_Pdf().cairo_move_to)(cr, xOf(i), yOf(points[i].value));
        canvas.SetColor(0x2F6BA8);
        SCA_Pdf().cairo_set_line_width(cr, 1.2);
        SCA_Pdf().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SCA_Pdf().cairo_stroke(cr);
        if (n <= 60) {
            for (std::size_t i = 0; i < n; ++i) {
                // Each dot is filled before the next arc begins: an arc added to an existing path
                // would be joined to it by a straight line.
                SCA_Pdf().cairo_arc(cr, xOf(i), yOf(points[i].value), 1.8, 0, 2 * M_PI);
                SCA_Pdf().cairo_fill(cr);
            }
        }
        SCA_Pdf().cairo_restore(cr);
    }
    if (legendRoom > 0) {
        const double left = canvas.Left() + width - legendRoom;
        const double boxHeight = legend.size() * line + 8;
        canvas.FillRect(left, plotTop, legendRoom, boxHeight, 0xF4F6F9);
        canvas.StrokeRect(left, plotTop, legendRoom, boxHeight, 0x8090A0, 0.75);
        double nameWidth = 0;
        for (const LegendField& f : legend)
            nameWidth = std::max(nameWidth, canvas.TextWidth(SCA_PdfCanvas::BOLD, f.name) + 6);
        // Long names get at most half the box, so that the texts keep room. In a box of 140 with
        // names 40 wide, the names take 46 and the texts 140 - 46 - 10 = 84.
        nameWidth = std::min(nameWidth, legendRoom / 2);
        double y = plotTop + 4;
        for (const LegendField& f : legend) {
            canvas.DrawText(SCA_PdfCanvas::BOLD, f.name, left + 5, y, nameWidth, line, SCA_PdfCanvas::LEFT, 0x305070);
            canvas.DrawText(SCA_PdfCanvas::BODY, f.text, left + 5 + nameWidth, y, legendRoom - nameWidth - 10, line);
            y += line;
        }
    }
    // Moves below the height reserved at the start, whichever of plot and legend was the taller.
    canvas.SetY(top + height);
    canvas.Advance(marginBottom);
    return 1;
}

SCA_PdfLineChart::SCA_PdfLineChart()
{
    m_status = 1;
}

// A width of 0 or above 100 percent means full width, and 1 to 29 are raised to 30; 50 gives a
// share of 0.5. If the data cannot be allocated, m_data stays null and the adding calls and Close
// return 0. The margins set here are defaults that are read only in Close.
SCA_PdfLineChart::SCA_PdfLineChart(SCA_PdfDocument* document, const char* title, SCA_ULONG widthPercent)
    : m_marginTop(8), m_marginBottom(16), m_document(document)
{
    m_data.reset(new (std::nothrow) SCA_PdfLineChartData);
    if (m_data) {
        m_data->title = SCA_Utf8ForDrawing(title ? title : "");
        m_data->widthShare = (widthPercent == 0 || widthPercent > 100) ? 1.0 : std::max(widthPercent, 30u) / 100.0;
    }
    m_status = 1;
}

// Defined here because destroying m_data needs the complete SCA_PdfLineChartData type, which
// exists only in this source file.
SCA_PdfLineChart::~SCA_PdfLineChart() = default;

int SCA_PdfLineChart::AddLegendField(const char* name, const char* text)
{
    if (!m_document || !m_data)
        return 0;
    try {
        m_data->legend.push_back(
            LegendField{SCA_Utf8ForDrawing(name ? name : ""), SCA_Utf8ForDrawing(text ? text : "")});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int SCA_PdfLineChart::AddValue(double value, const char* label)
{
    // Infinite and NaN values are refused, because a single one would spoil the range computed
    // from the data and the coordinates derived from it.
    if (!m_document || !m_data || !std::isfinite(value))
        return 0;
    try {
        m_data->points.push_back(Point{value, SCA_Utf8ForDrawing(label ? label : "")});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Settings are copied at this moment, so changing them afterwards has no effect on the drawing.
// The move leaves m_data null: a second Close returns 0 and cannot add the chart twice. A chart
// that is never closed does not appear in the document. If the document cannot take the element,
// the recorded data is lost and closing again does not help.
int SCA_PdfLineChart::Close()
{
    if (!m_document || !m_data)
        return 0;
    m_data->suffix = SCA_Utf8ForDrawing(m_yLabelsSuffix);
    m_data->legendWidth = m_legendWidth;
    m_data->marginTop = m_marginTop;
    m_data->marginBottom = m_marginBottom;
    m_data->minValue = m_minValue;
    m_data->maxValue = m_maxValue;
    return m_document->AddElement(std::move(m_data));
}
