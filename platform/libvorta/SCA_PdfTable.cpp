/*
 * Records a table cell by cell and later draws it over as many pages as its rows need. A state
 * enforces the order of the building calls: open the header, add columns, close it, then open,
 * fill and close rows, and finally close the table. Cells lie in one flat list, which works
 * because a closed row has exactly one cell per column. Drawing fixes the column widths once, then
 * for each page draws the header, the rows that fit and the grid around them.
 */
#include "SCA_PdfTable.h"

#include "SCA_PdfCanvas.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfElement.h"
#include "SCA_Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr double kCellPadding = 4.0;
constexpr double kMinFlexibleWidth = 60.0;
constexpr double kProgressHeight = 9.0;
// Room between a cell's text and its row's edges that lets the rows' bands
// and lines be drawn before the texts: more than a pixel at 36 dpi.
constexpr double kTextClearance = 2.0;
constexpr SCA_ULONG kBandColor = 0xF3F6FA;
constexpr SCA_ULONG kRowLineColor = 0xD8E0E8;
constexpr double kRowLineWidth = 0.4;

struct Column {
    // In points; 0 marks a flexible column, which shares the room the others leave.
    double width;
    std::string caption;
};

struct Cell {
    std::string text;
    float progress; // below 0 for a text cell
    float barWidth;
};

} // namespace

// What a table records for the layout.
class SCA_PdfTableData : public SCA_PdfElement {
public:
    std::string title;
    int showTitle = 0;
    double headerHeight = 18;
    double marginTop = 0;
    double marginBottom = 0;
    std::vector<Column> columns;
    std::vector<Cell> cells; // row after row, one cell per column
    std::size_t rowCells = 0; // cells of the open row

    int Draw(SCA_PdfCanvas& canvas) override;

private:
    std::vector<double> Widths(double room) const;
    void DrawHeader(SCA_PdfCanvas& canvas, const std::vector<double>& widths, double height);
    void DrawGrid(SCA_PdfCanvas& canvas, const std::vector<double>& widths, double top, double bottom);
    void DrawRows(SCA_PdfCanvas& canvas, const std::vector<double>& widths, double rowHeight, std::size_t first,
                  std::size_t end);
};

// Fits the columns into room points. Without flexible columns, fixed ones that are too wide shrink
// in proportion: 400 and 600 in a room of 500 become 200 and 300. Flexible columns share what the
// fixed ones leave, provided each gets at least 60 points.
std::vector<double> SCA_PdfTableData::Widths(double room) const
{
    double fixed = 0;
    std::size_t flexible = 0;
    for (const Column& c : columns) {
        if (c.width > 0)
            fixed += c.width;
        else
            ++flexible;
    }
    double scale = 1.0;
    double flexWidth = 0;
    if (flexible == 0) {
        if (fixed > room)
            scale = room / fixed;
    } else if (room - fixed >= flexible * kMinFlexibleWidth) {
        flexWidth = (room - fixed) / flexible;
    } else {
        // Too little is left: the flexible columns get 60 points each, or less so that together
        // they take at most half the room, and the fixed ones are scaled into the rest. With room
        // 500, fixed 475 and two flexible columns, those get 60 each and the scale is 380 / 475 =
        // 0.8.
        flexWidth = std::min(kMinFlexibleWidth, room / flexible / 2);
        scale = fixed > 0 ? (room - flexible * flexWidth) / fixed : 1.0;
    }
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (const Column& c : columns)
        widths.push_back(c.width > 0 ? c.width * scale : flexWidth);
    return widths;
}

void SCA_PdfTableData::DrawHeader(SCA_PdfCanvas& canvas, const std::vector<double>& widths, double height)
{
    double x = canvas.Left();
    double total = 0;
    for (double w : widths)
        total += w;
    canvas.FillRect(x, canvas.Y(), total, height, 0xD8E4F0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        canvas.DrawText(SCA_PdfCanvas::BOLD, columns[i].caption, x + kCellPadding, canvas.Y(),
                        widths[i] - 2 * kCellPadding, height, SCA_PdfCanvas::LEFT, 0x204060);
        x += widths[i];
    }
    canvas.Advance(height);
}

// Called after the rows of a page, so that the borders lie over the bands.
void SCA_PdfTableData::DrawGrid(SCA_PdfCanvas& canvas, const std::vector<double>& widths, double top, double bottom)
{
    double total = 0;
    for (double w : widths)
        total += w;
    double x = canvas.Left();
    for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
        x += widths[i];
        canvas.Line(x, top, x, bottom, 0xC0CCD8);
    }
    canvas.StrokeRect(canvas.Left(), top, total, bottom - top, 0x8090A0, 0.75);
}

// Draws the rows from first up to but not including end, all on the current page, and leaves Y
// below the last of them, where the caller ends the grid.
void SCA_PdfTableData::DrawRows(SCA_PdfCanvas& canvas, const std::vector<double>& widths, double rowHeight,
                                std::size_t first, std::size_t end)
{
    const double left = canvas.Left();
    double total = 0;
    for (double w : widths)
        total += w;
    // When the texts keep clear of their rows' edges, nothing a cell draws
    // meets the band or line of another row: then the bands and lines of
    // all the rows go first (the lines as one shape) and the page looks the
    // same. Drawn row by row between the texts, each row's texts began a
    // text object of their own and each line was a drawing of its own.
    bool banded = true;
    double y = canvas.Y();
    // One text too close to its row's edges switches all these rows to the row by row order.
    // Progress cells are not tested; their bar is centred in the row.
    for (std::size_t r = first; r < end && banded; ++r, y += rowHeight)
        for (std::size_t c = 0; c < columns.size() && banded; ++c) {
            const Cell& cell = cells[r * columns.size() + c];
            if (cell.progress < 0 &&
                !canvas.IsTextClearOfEdges(SCA_PdfCanvas::BODY, cell.text, y, widths[c] - 2 * kCellPadding, rowHeight,
                                           kTextClearance))
                banded = false;
        }
    if (banded) {
        std::vector<SCA_PdfCanvas::Segment> lines;
        lines.reserve(end - first);
        y = canvas.Y();
        // r counts rows of the whole table, so the alternation of bands carries on across a page
        // break instead of starting afresh.
        for (std::size_t r = first; r < end; ++r, y += rowHeight) {
            if (r % 2)
                canvas.FillRect(left, y, total, rowHeight, kBandColor);
            lines.push_back({left, y, left + total, y});
        }
        canvas.Lines(lines, kRowLineColor, kRowLineWidth);
    }
    for (std::size_t r = first; r < end; ++r) {
        y = canvas.Y();
        if (!banded) {
            if (r % 2)
                canvas.FillRect(left, y, total, rowHeight, kBandColor);
            canvas.Line(left, y, left + total, y, kRowLineColor, kRowLineWidth);
        }
        double x = left;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Cell& cell = cells[r * columns.size() + c];
            const double inner = widths[c] - 2 * kCellPadding;
            if (cell.progress < 0) {
                canvas.DrawText(SCA_PdfCanvas::BODY, cell.text, x + kCellPadding, y, inner, rowHeight);
            } else if (inner > 0) {
                // A bar is never wider than its cell's inner width. At 75 percent, an 80 point bar
                // is filled for 60.
                const double barWidth = std::min<double>(cell.barWidth, inner);
                const double barTop = y + (rowHeight - kProgressHeight) / 2;
                canvas.FillRect(x + kCellPadding, barTop, barWidth, kProgressHeight, 0xFFFFFF);
                canvas.FillRect(x + kCellPadding, barTop, barWidth * cell.progress / 100.0, kProgressHeight, 0x8FB0D8);
                canvas.StrokeRect(x + kCellPadding, barTop, barWidth, kProgressHeight, 0x6080A8, 0.5);
            }
            x += widths[c];
        }
        canvas.Advance(rowHeight);
    }
}

int SCA_PdfTableData::Draw(SCA_PdfCanvas& canvas)
{
    const std::vector<double> widths = Widths(canvas.Width());
    const std::size_t rows = columns.empty() ? 0 : cells.size() / columns.size();
    const double rowHeight = std::ceil(canvas.LineHeight(SCA_PdfCanvas::BODY) + 6);
    const double header = std::max(headerHeight, std::ceil(canvas.LineHeight(SCA_PdfCanvas::BOLD) + 4));

    // Asks for the header and at most one row, as the remaining rows can go on to further pages.
    if (!canvas.StartBlock(showTitle ? title : std::string(), marginTop, header + (rows ? rowHeight : 0)))
        return 0;
    double segmentTop = canvas.Y();
    DrawHeader(canvas, widths, header);
    std::size_t r = 0;
    while (r < rows) {
        // The grid of the finished part has to be drawn before NewPage, while its page is still
        // the current one; the header is then repeated on the new page.
        if (canvas.Y() + rowHeight > canvas.Bottom()) {
            DrawGrid(canvas, widths, segmentTop, canvas.Y());
            if (!canvas.NewPage())
                return 0;
            segmentTop = canvas.Y();
            DrawHeader(canvas, widths, header);
        }
        // Row r goes on this page even without room (a page holds at least
        // one); so do the rows after it that fit.
        std::size_t end = r + 1;
        // y is the top of the row that end names. With Y at 700, Bottom at 765 and rows of 20,
        // rows r to r + 2 end at 720, 740 and 760 and the next would end at 780, so three are
        // drawn.
        for (double y = canvas.Y() + rowHeight; end < rows && y + rowHeight <= canvas.Bottom(); y += rowHeight)
            ++end;
        DrawRows(canvas, widths, rowHeight, r, end);
        r = end;
    }
    DrawGrid(canvas, widths, segmentTop, canvas.Y());
    canvas.Advance(marginBottom);
    return 1;
}

SCA_PdfTable::SCA_PdfTable()
{
    m_status = 1;
}

SCA_PdfTable::SCA_PdfTable(SCA_PdfDocument* document, const char* title, int showTitle)
    : m_document(document), m_state(document ? NEW : DETACHED)
{
    m_marginTop = 8;
    m_marginBottom = 14;
    try {
        m_data = std::make_unique<SCA_PdfTableData>();
        m_data->title = SCA_Utf8ForDrawing(title ? title : "");
        m_data->showTitle = showTitle;
        m_data->marginTop = m_marginTop;
        m_data->marginBottom = m_marginBottom;
    } catch (const std::bad_alloc&) {
        // DETACHED makes the later building calls return before they touch m_data, which may be
        // null after a failed allocation.
        m_state = DETACHED;
    }
    m_status = 1;
}

SCA_PdfTable::~SCA_PdfTable() = default;

int SCA_PdfTable::OpenHeader(SCA_ULONG height)
{
    if (m_state != NEW)
        return 0;
    m_data->headerHeight = std::clamp<double>(height, 8.0, 72.0);
    m_state = HEADER;
    return 1;
}

int SCA_PdfTable::AddColumn(SCA_ULONG width, const char* caption)
{
    if (m_state != HEADER)
        return 0;
    try {
        m_data->columns.push_back(Column{static_cast<double>(width), SCA_Utf8ForDrawing(caption ? caption : "")});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int SCA_PdfTable::CloseHeader()
{
    // A table needs a column to reach READY, so Draw has a column count to divide the cells by.
    if (m_state != HEADER || m_data->columns.empty())
        return 0;
    m_state = READY;
    return 1;
}

int SCA_PdfTable::OpenRow()
{
    if (m_state != READY)
        return 0;
    m_data->rowCells = 0;
    m_state = ROW;
    return 1;
}

// A cell beyond the last column is refused, since it would shift all following rows in the flat
// list. The count grows only after the append has succeeded, so a failed call can be repeated.
int SCA_PdfTable::AddCell(std::string text, float progress, float barWidth)
{
    if (m_state != ROW || m_data->rowCells >= m_data->columns.size())
        return 0;
    try {
        m_data->cells.push_back(Cell{std::move(text), progress, barWidth});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    ++m_data->rowCells;
    return 1;
}

int SCA_PdfTable::AddDataText(const char* text)
{
    return AddCell(SCA_Utf8ForDrawing(text ? text : ""), -1.0f, 0.0f);
}

int SCA_PdfTable::AddDataString(const char* format, ...)
{
    if (!format)
        return 0;
    char buffer[SCA_PATH_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf may have cut the text in the middle of a UTF-8 character, so the end is placed
    // anew.
    buffer[SCA_Utf8CutLength(buffer, sizeof(buffer) - 1)] = '\0';
    return AddDataText(buffer);
}

int SCA_PdfTable::AddDataProgress(SCA_ULONG width, double percent)
{
    // std::clamp would pass NaN through, as its comparisons with NaN are false.
    if (std::isnan(percent))
        percent = 0;
    return AddCell(std::string(), static_cast<float>(std::clamp(percent, 0.0, 100.0)), static_cast<float>(width));
}

// When a padding cell cannot be added, the row stays open and a second call goes on from the cells
// already there.
int SCA_PdfTable::CloseRow()
{
    if (m_state != ROW)
        return 0;
    // A short row is padded so every row has one cell per column.
    while (m_data->rowCells < m_data->columns.size())
        if (!AddCell(std::string(), -1.0f, 0.0f))
            return 0;
    m_state = READY;
    return 1;
}

// Refused while a row is open. CLOSED is set before the hand-over, so no later building call uses
// the m_data that was moved away.
int SCA_PdfTable::Close()
{
    if (m_state != READY)
        return 0;
    m_state = CLOSED;
    return m_document->AddElement(std::move(m_data));
}
