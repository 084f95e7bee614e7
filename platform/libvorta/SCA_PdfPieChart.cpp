/*
 * Draws a pie with its legend as one block of a PDF page. The chart gathers values in a record as
 * they are added; Close copies the margins, value label and legend limit into that record and
 * moves it to the document, after which nothing can be added. When drawn, the record first reduces
 * its values to a list of slices, then measures the block and paints disc and legend from that
 * same list, so that colours and shares agree between the two.
 */
#include "SCA_PdfPieChart.h"

#include "SCA_Format.h"
#include "SCA_PdfCanvas.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfElement.h"
#include "SCA_PdfLibs.h"
#include "SCA_Utf8.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double kRadius = 75.0;
// The disc spans 10 to 160 points from the left edge, so a legend starting at 2 * 75 + 40 = 190
// leaves 30 points between them.
constexpr double kLegendLeft = 2 * kRadius + 40.0;
constexpr SCA_ULONG kPalette[] = {0x4E79A7, 0xF28E2B, 0xE15759, 0x76B7B2, 0x59A14F, 0xEDC948,
                                  0xB07AA1, 0xFF9DA7, 0x9C755F, 0xBAB0AC, 0x1F77B4, 0x8C564B};
// Must not be 0: Draw reads 0 as a request for a palette colour.
constexpr SCA_ULONG kOthersColor = 0xA0A0A0;

struct Slice {
    std::string label;
    double value;
    SCA_ULONG rgb;
};

} // namespace

class SCA_PdfPieChartData : public SCA_PdfElement {
public:
    std::string title;
    std::string valueLabel;
    SCA_ULONG kind = 0;
    double marginTop = 0;
    double marginBottom = 0;
    SCA_ULONG maxItems = SCA_PdfPieChart::DEFAULT_LEGEND_ITEMS;
    std::vector<Slice> values;

    int Draw(SCA_PdfCanvas& canvas) override;

private:
    std::vector<Slice> Slices() const;
    std::string ValueText(double value) const;
};

std::string SCA_PdfPieChartData::ValueText(double value) const
{
    char buffer[64];
    const SCA_UINT64 whole = value >= 1.8e19 ? ~SCA_UINT64(0) : static_cast<SCA_UINT64>(std::llround(value));
    // Sizes and counts print the rounded whole number; other kinds keep two decimals, so 2.5
    // becomes "2.50".
    if (kind == SCA_PdfPieChart::KIND_SIZE)
        SCA_FormatSize(whole, buffer, sizeof(buffer));
    else if (kind == SCA_PdfPieChart::KIND_COUNT)
        SCA_FormatCount(whole, buffer, sizeof(buffer));
    else
        std::snprintf(buffer, sizeof(buffer), "%.2f", value);
    return buffer;
}

// The slices to draw: the positive values in their order; beyond the legend
// limit the largest keep their slice and the others become one.
std::vector<Slice> SCA_PdfPieChartData::Slices() const
{
    std::vector<Slice> positive;
    // NaN fails the first test and infinity the second; an infinite value would make the total
    // infinite and the shares meaningless.
    for (const Slice& s : values)
        if (s.value > 0 && std::isfinite(s.value))
            positive.push_back(s);
    // At least 2, since folding needs one slice to keep and one for the others.
    const std::size_t limit = std::max<SCA_ULONG>(maxItems, 2);
    if (positive.size() <= limit)
        return positive;
    std::vector<std::size_t> order(positive.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so that of equal values the one added first is kept.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return positive[a].value > positive[b].value; });
    std::vector<char> keep(positive.size(), 0);
    // Only limit - 1 slices are kept, leaving a place for the folded one. With a limit of 3 and
    // the values 5, 1, 4, 2, the slices 5 and 4 stay, while 1 and 2 become "Others (2)" with the
    // value 3.
    for (std::size_t i = 0; i + 1 < limit; ++i)
        keep[order[i]] = 1;
    std::vector<Slice> result;
    double others = 0;
    std::size_t folded = 0;
    // Walks the original order rather than the sorted one, so kept slices stay in the order they
    // were added and the folded one comes last.
    for (std::size_t i = 0; i < positive.size(); ++i) {
        if (keep[i]) {
            result.push_back(positive[i]);
        } else {
            others += positive[i].value;
            ++folded;
        }
    }
    char label[64];
    std::snprintf(label, sizeof(label), "Others (%zu)", folded);
    result.push_back(Slice{label, others, kOthersColor});
    return result;
}

int SCA_PdfPieChartData::Draw(SCA_PdfCanvas& canvas)
{
    const std::vector<Slice> slices = Slices();
    double total = 0;
    for (const Slice& s : slices)
        total += s.value;
    const double line = std::ceil(canvas.LineHeight(SCA_PdfCanvas::BODY) + 5);
    // One line more than there are slices, for the column captions.
    const double legendHeight = (slices.size() + 1) * line;
    const double height = std::max(2 * kRadius + 20, legendHeight + 20);

    if (!canvas.StartBlock(title, marginTop, height))
        return 0;
    const double top = canvas.Y();
    cairo_t* cr = canvas.Cairo();
    const double cx = canvas.Left() + kRadius + 10;
    const double cy = top + std::min(height, 2 * kRadius + 20) / 2;
    if (total <= 0) {
        canvas.SetColor(0xF0F0F0);
        SCA_Pdf().cairo_arc(cr, cx, cy, kRadius, 0, 2 * M_PI);
        SCA_Pdf().cairo_fill_preserve(cr);
        canvas.SetColor(0xA0A0A0);
        SCA_Pdf().cairo_set_line_width(cr, 0.75);
        SCA_Pdf().cairo_stroke(cr);
        canvas.DrawText(SCA_PdfCanvas::BODY, "No data", cx - kRadius, cy - line / 2, 2 * kRadius, line,
                        SCA_PdfCanvas::CENTER, 0x606060);
    } else {
        // Cairo measures angles from the positive x axis towards positive y, which points down
        // here, so the slices start at twelve o'clock and run clockwise. Values 1 and 3 sweep 90
        // and 270 degrees.
        double angle = -M_PI / 2;
        for (std::size_t i = 0; i < slices.size(); ++i) {
            const double sweep = 2 * M_PI * slices[i].value / total;
            canvas.SetColor(slices[i].rgb ? slices[i].rgb : kPalette[i % std::size(kPalette)]);
            SCA_Pdf().cairo_move_to(cr, cx, cy);
            SCA_Pdf().cairo_arc(cr, cx, cy, kRadius, angle, angle + sweep);
            SCA_Pdf().cairo_close_path(cr);
            SCA_Pdf().cairo_fill_preserve(cr);
            canvas.SetColor(0xFFFFFF);
            // A lone slice gets no outline: its wedge would show a white line from the centre to
            // the top.
            SCA_Pdf().cairo_set_line_width(cr, slices.size() > 1 ? 0.6 : 0);
            SCA_Pdf().cairo_stroke(cr);
            angle += sweep;
        }
    }

    // Legend: colour, label, value and share, one line per slice.
    const double left = canvas.Left() + kLegendLeft;
    const double width = canvas.Right() - left;
    const double valueWidth = 80, percentWidth = 60;
    // The label column takes what the colour square with its gap (14), the value and the share
    // leave: 146 points of a legend 300 wide.
    const double labelWidth = width - 14 - valueWidth - percentWidth;
    double y = top;
    canvas.DrawText(SCA_PdfCanvas::BOLD, valueLabel, left + 14 + labelWidth, y, valueWidth, line, SCA_PdfCanvas::RIGHT,
                    0x204060);
    canvas.DrawText(SCA_PdfCanvas::BOLD, "Percent", left + width - percentWidth, y, percentWidth, line,
                    SCA_PdfCanvas::RIGHT, 0x204060);
    canvas.Line(left, y + line, left + width, y + line, 0xC0CCD8);
    y += line;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        canvas.FillRect(left, y + (line - 8) / 2, 8, 8,
                        slices[i].rgb ? slices[i].rgb : kPalette[i % std::size(kPalette)]);
        canvas.DrawText(SCA_PdfCanvas::BODY, slices[i].label, left + 14, y, labelWidth - 6, line);
        canvas.DrawText(SCA_PdfCanvas::BODY, ValueText(slices[i].value), left + 14 + labelWidth, y, valueWidth, line,
                        SCA_PdfCanvas::RIGHT);
        char percent[32];
        SCA_FormatPercent(total > 0 ? slices[i].value / total * 100.0 : 0.0, percent, sizeof(percent));
        canvas.DrawText(SCA_PdfCanvas::BODY, percent, left + width - percentWidth, y, percentWidth, line,
                        SCA_PdfCanvas::RIGHT);
        y += line;
    }
    canvas.SetY(top + height);
    canvas.Advance(marginBottom);
    return 1;
}

SCA_PdfPieChart::SCA_PdfPieChart()
{
    m_status = 1;
}

SCA_PdfPieChart::SCA_PdfPieChart(SCA_PdfDocument* document, const char* title, SCA_ULONG kind, SCA_ULONG marginTop,
                                 SCA_ULONG marginBottom)
    : m_marginTop(marginTop), m_marginBottom(marginBottom), m_maxLegendItems(DEFAULT_LEGEND_ITEMS), m_document(document)
{
    // A failed allocation leaves m_data null, which AddValue and Close answer with 0.
    m_data.reset(new (std::nothrow) SCA_PdfPieChartData);
    if (m_data) {
        m_data->title = SCA_Utf8ForDrawing(title ? title : "");
        m_data->kind = kind;
    }
    SetValueLabel(kind == KIND_SIZE ? "Disk Space" : (kind == KIND_COUNT ? "Files" : "Value"));
    m_status = 1;
}

SCA_PdfPieChart::~SCA_PdfPieChart() = default;

int SCA_PdfPieChart::AddValue(const char* label, double value, SCA_ULONG rgb)
{
    if (!m_document || !m_data)
        return 0;
    try {
        // The top byte is dropped, so a colour given as 0xFF000000 counts as 0 and takes the
        // palette.
        m_data->values.push_back(Slice{SCA_Utf8ForDrawing(label ? label : ""), value, rgb & 0xFFFFFF});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// The margins, label and legend limit are read here, so setting them after this call does not
// change the drawn chart. A limit of 0 means the default of 12, and one above 40 is cut to 40.
int SCA_PdfPieChart::Close()
{
    if (!m_document || !m_data)
        return 0;
    m_data->valueLabel = SCA_Utf8ForDrawing(m_valueLabel);
    m_data->marginTop = m_marginTop;
    m_data->marginBottom = m_marginBottom;
    // A legend longer than this would not fit on one page beside its pie.
    m_data->maxItems = std::min<SCA_ULONG>(m_maxLegendItems ? m_maxLegendItems : DEFAULT_LEGEND_ITEMS, 40);
    return m_document->AddElement(std::move(m_data));
}
