/*
 * Lays out labelled values in rows and columns inside a shaded, outlined box. Rows and column
 * stretches are gathered in the frame until Close puts them into a record for the document; from
 * then on the frame accepts no new rows or stretches. Ownership of the rows passes in that step,
 * so one side alone deletes them. Drawing measures all rows first, because the box is painted
 * beneath the texts and its height must be known by then.
 */
#include "SCA_PdfStatusFrame.h"

#include "SCA_PdfCanvas.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfElement.h"
#include "SCA_PdfStatusField.h"
#include "SCA_Utf8.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kFramePadding = 8.0;
constexpr double kFieldGap = 10.0;

} // namespace

// What a frame records for the layout: its rows, which it owns.
class SCA_PdfStatusFrameData : public SCA_PdfElement {
public:
    std::string title;
    double labelWidth = 0;
    double marginTop = 0;
    double marginBottom = 0;
    std::vector<double> stretch;
    std::vector<SCA_PdfStatusRow*> rows;

    ~SCA_PdfStatusFrameData() override
    {
        for (SCA_PdfStatusRow* row : rows)
            delete row;
    }

    int Draw(SCA_PdfCanvas& canvas) override;
};

int SCA_PdfStatusFrameData::Draw(SCA_PdfCanvas& canvas)
{
    std::size_t columns = 0;
    for (SCA_PdfStatusRow* row : rows)
        columns = std::max<std::size_t>(columns, row->GetFieldCount());
    const double lineHeight = std::ceil(canvas.LineHeight(SCA_PdfCanvas::BODY) + 7);
    // Must add up just as the row loop below advances, or the texts would leave the box. Two rows
    // of 20 points without padding give 2 * 8 + 40 = 56.
    double body = 2 * kFramePadding;
    for (SCA_PdfStatusRow* row : rows)
        body += std::max<double>(lineHeight, row->GetHeight()) + row->GetPaddingTop() + row->GetPaddingBottom();

    if (!canvas.StartBlock(title, marginTop, body))
        return 0;
    const double inner = canvas.Width() - 2 * kFramePadding;
    std::vector<double> widths(columns, 0);
    double weights = 0;
    // Columns beyond the stretch list weigh 1. With stretches 1 and 3, an inner width of 400 is
    // split into 100 and 300.
    for (std::size_t c = 0; c < columns; ++c)
        weights += c < stretch.size() ? stretch[c] : 1.0;
    for (std::size_t c = 0; c < columns; ++c)
        widths[c] = inner * (c < stretch.size() ? stretch[c] : 1.0) / weights;
    std::vector<double> labels(columns, 0);
    for (std::size_t c = 0; c < columns; ++c) {
        double widest = labelWidth;
        if (widest <= 0) {
            for (SCA_PdfStatusRow* row : rows) {
                SCA_PdfStatusField* field = nullptr;
                // A row may have fewer fields than the widest one; it then has no say in this
                // column's label width.
                if (row->GetFields()->GetItemByPos(static_cast<SCA_ULONG>(c), &field) && field)
                    widest = std::max(widest, canvas.TextWidth(SCA_PdfCanvas::BOLD, field->GetLabel()) + 6);
            }
        }
        // Half the column at most, so a long label leaves room for its value.
        labels[c] = std::min(widest, widths[c] / 2);
    }

    const double top = canvas.Y();
    canvas.FillRect(canvas.Left(), top, canvas.Width(), body, 0xF4F6F9);
    canvas.StrokeRect(canvas.Left(), top, canvas.Width(), body, 0x8090A0, 0.75);
    double y = top + kFramePadding;
    for (SCA_PdfStatusRow* row : rows) {
        y += row->GetPaddingTop();
        const double height = std::max<double>(lineHeight, row->GetHeight());
        double x = canvas.Left() + kFramePadding;
        std::size_t c = 0;
        for (SCA_ListItem<SCA_PdfStatusField*>& item : *row->GetFields()) {
            const SCA_PdfStatusField* field = item.element;
            canvas.DrawText(SCA_PdfCanvas::BOLD, field->GetLabel(), x, y, labels[c], height, SCA_PdfCanvas::LEFT,
                            0x305070);
            canvas.DrawText(SCA_PdfCanvas::BODY, field->GetValue(), x + labels[c], y, widths[c] - labels[c] - kFieldGap,
                            height);
            x += widths[c];
            ++c;
        }
        y += height + row->GetPaddingBottom();
    }
    canvas.SetY(top + body);
    canvas.Advance(marginBottom);
    return 1;
}

SCA_PdfStatusFrame::SCA_PdfStatusFrame()
{
    m_status = 1;
    // Closed from the start, so that Close returns before it would use the null document.
    m_closed = 1;
}

SCA_PdfStatusFrame::SCA_PdfStatusFrame(SCA_PdfDocument* document, const char* title, SCA_ULONG labelWidth)
    : m_document(document), m_title(SCA_Utf8ForDrawing(title ? title : "")), m_labelWidth(labelWidth)
{
    m_marginTop = 8;
    m_marginBottom = 14;
    m_closed = document ? 0 : 1;
    m_status = 1;
}

SCA_PdfStatusFrame::~SCA_PdfStatusFrame()
{
    DeleteRows();
}

void SCA_PdfStatusFrame::DeleteRows()
{
    for (SCA_ListItem<SCA_PdfStatusRow*>& item : m_rows)
        delete item.element;
    m_rows.Clear();
}

int SCA_PdfStatusFrame::SetColumnStretch(SCA_ULONG column, double stretch)
{
    // Written as a negation so that NaN is refused too. The bound on column limits how far the
    // list can grow.
    if (m_closed || column > 64 || !(stretch > 0) || !std::isfinite(stretch))
        return 0;
    try {
        // Skipped columns get the default: setting column 2 first gives 1, 1 and the new stretch.
        if (m_stretch.size() <= column)
            m_stretch.resize(column + 1, 1.0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_stretch[column] = stretch;
    return 1;
}

SCA_PdfStatusRow* SCA_PdfStatusFrame::AddRow()
{
    if (m_closed)
        return nullptr;
    SCA_PdfStatusRow* row = new (std::nothrow) SCA_PdfStatusRow;
    if (!row)
        return nullptr;
    if (!m_rows.AddItemToTail(row)) {
        delete row;
        return nullptr;
    }
    // Counted after the append, so ids start at 1.
    row->SetRowId(m_rows.Count());
    return row;
}

int SCA_PdfStatusFrame::Close()
{
    if (m_closed)
        return 0;
    std::unique_ptr<SCA_PdfStatusFrameData> data(new (std::nothrow) SCA_PdfStatusFrameData);
    if (!data)
        return 0;
    data->title = m_title;
    data->labelWidth = m_labelWidth;
    data->marginTop = m_marginTop;
    data->marginBottom = m_marginBottom;
    data->stretch = m_stretch;
    try {
        // Reserved before any row is copied: a push_back that threw later would leave rows in both
        // lists, and both owners would delete them.
        data->rows.reserve(m_rows.Count());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (SCA_ListItem<SCA_PdfStatusRow*>& item : m_rows)
        data->rows.push_back(item.element);
    // The rows now belong to the recorded frame.
    m_rows.Clear();
    // Set before the hand-over, so the frame stays closed whatever AddElement returns.
    m_closed = 1;
    return m_document->AddElement(std::move(data));
}
