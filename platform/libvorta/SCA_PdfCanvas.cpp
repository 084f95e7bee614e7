/*
 * Draws texts, rectangles and lines with cairo and Pango onto pages that carry a header and a
 * footer. Texts that fit their box become glyphs in a queue, and a run of them in one font and
 * colour is drawn at once; shapes and texts that cannot be queued flush it first, which keeps the
 * drawing order. Begin draws the first frame and so comes before other drawing; after it
 * StartBlock and EnsureRoom use a position that moves down the page, and turn the page when an
 * element does not fit. The destructor still draws what is queued, so the cairo context must
 * outlive the canvas.
 */
#include "SCA_PdfCanvas.h"

#include "SCA_PdfDocument.h"
#include "SCA_PdfLibs.h"
#include "SCA_Utf8.h"

#include <cairo.h>
#include <cmath>
#include <new>
#include <pango/pangocairo.h>

namespace {

// Distances in points, with y growing downwards from the top of the page. The footer is placed
// from below: its top is 841.89 - 22 - 16 = 803.89.
constexpr double kHeaderTop = 22.0;
constexpr double kHeaderHeight = 18.0;
constexpr double kFooterHeight = 16.0;
constexpr double kFooterGap = 22.0;
// Laid-out texts kept at most; then all are dropped and kept afresh.
constexpr std::size_t kMeasuredLimit = 4096;

// The colour is 0xRRGGBB, each byte scaled to 0..1: 0x204060 gives about 0.125, 0.251 and 0.376.
void SetRgb(cairo_t* cr, SCA_ULONG rgb)
{
    SCA_Pdf().cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

} // namespace

SCA_PdfCanvas::SCA_PdfCanvas(cairo_t* cr, PangoContext* context, SCA_PdfDocument* document)
    : m_cr(cr), m_context(context), m_document(document)
{
    PangoFontDescription* body = static_cast<PangoFontDescription*>(document->GetDefaultFont());
    PangoFontDescription* caption = static_cast<PangoFontDescription*>(document->GetCaptionFont());
    PangoFontDescription* small = static_cast<PangoFontDescription*>(document->GetHeaderFont());
    // Copies, because two of them are made bold below and the document's own descriptions must
    // stay as they are. The order follows the Font enum, since the array is indexed by it.
    PangoFontDescription* descs[FONT_COUNT] = {
        SCA_Pdf().pango_font_description_copy(body),    SCA_Pdf().pango_font_description_copy(body),
        SCA_Pdf().pango_font_description_copy(caption), SCA_Pdf().pango_font_description_copy(small),
        SCA_Pdf().pango_font_description_copy(small),
    };
    SCA_Pdf().pango_font_description_set_weight(descs[BOLD], PANGO_WEIGHT_BOLD);
    SCA_Pdf().pango_font_description_set_weight(descs[SMALL_BOLD], PANGO_WEIGHT_BOLD);
    for (int i = 0; i < FONT_COUNT; ++i) {
        m_layouts[i] = SCA_Pdf().pango_layout_new(m_context);
        SCA_Pdf().pango_layout_set_font_description(m_layouts[i], descs[i]);
        SCA_Pdf().pango_layout_set_single_paragraph_mode(m_layouts[i], TRUE);
        // The layout took a copy of the description, so this one can go at once.
        SCA_Pdf().pango_font_description_free(descs[i]);
        PangoFontMetrics* metrics = SCA_Pdf().pango_context_get_metrics(
            m_context, SCA_Pdf().pango_layout_get_font_description(m_layouts[i]), nullptr);
        // Ascent plus descent, turned from Pango units into points. The height depends on the font
        // alone, so rows stay equally high whatever their text.
        m_lineHeights[i] =
            (SCA_Pdf().pango_font_metrics_get_ascent(metrics) + SCA_Pdf().pango_font_metrics_get_descent(metrics)) /
            double(PANGO_SCALE);
        SCA_Pdf().pango_font_metrics_unref(metrics);
    }
    // The body runs from 22 + 18 + 16 = 56 down to 841.89 - 22 - 16 - 12 = 791.89.
    m_top = kHeaderTop + kHeaderHeight + 16.0;
    m_bottom = PAGE_HEIGHT - kFooterGap - kFooterHeight - 12.0;
    m_y = m_top;
}

// The queue is drawn while the context is still there. DropMeasured then moves the kept layouts to
// the spare lists, so the loop over those releases them too, each once.
SCA_PdfCanvas::~SCA_PdfCanvas()
{
    FlushTexts();
    DropMeasured();
    for (auto& spare : m_spare)
        for (PangoLayout* layout : spare)
            SCA_Pdf().g_object_unref(layout);
    for (PangoLayout* layout : m_layouts)
        if (layout)
            SCA_Pdf().g_object_unref(layout);
}

// The frame is drawn even when a stop has been asked; only the result tells the caller.
int SCA_PdfCanvas::Begin()
{
    m_pages = 1;
    m_y = m_top;
    DrawPageFrame();
    return CheckStop();
}

int SCA_PdfCanvas::NewPage()
{
    if (!CheckStop())
        return 0;
    // Must come before cairo_show_page, or the queued texts would land on the next page.
    FlushTexts();
    SCA_Pdf().cairo_show_page(m_cr);
    ++m_pages;
    m_y = m_top;
    DrawPageFrame();
    return 1;
}

// An element taller than a whole page is let through on an empty page; otherwise it would turn
// pages without end.
int SCA_PdfCanvas::EnsureRoom(double height)
{
    if (m_y + height <= m_bottom || IsPageEmpty())
        return 1;
    return NewPage();
}

double SCA_PdfCanvas::TitleHeight(const std::string& title)
{
    return title.empty() ? 0 : std::ceil(LineHeight(CAPTION) + 8);
}

// The margin is added before the room is checked, and a page turn discards it by resetting the
// position. With the position at 700, a margin of 12, a title of 20 and a body of 70, 712 + 90 =
// 802 exceeds 791.89, so the title starts at 56 on a new page.
int SCA_PdfCanvas::StartBlock(const std::string& title, double marginTop, double bodyHeight)
{
    const double titleHeight = TitleHeight(title);
    if (!IsPageEmpty())
        Advance(marginTop);
    if (!EnsureRoom(titleHeight + bodyHeight))
        return 0;
    if (titleHeight > 0) {
        // The title's box is 6 points lower than the space it takes, which leaves a gap before the
        // body.
        DrawText(CAPTION, title, Left(), m_y, Width(), titleHeight - 6, LEFT, 0x204060);
        Advance(titleHeight);
    }
    return 1;
}

// A stop is final: once it is seen, the document is not asked again.
int SCA_PdfCanvas::CheckStop()
{
    if (!m_stopped && m_document->IsStopRequested())
        m_stopped = 1;
    return m_stopped ? 0 : 1;
}

// Leaves m_y alone, so a page that holds only its frame still counts as empty.
void SCA_PdfCanvas::DrawPageFrame()
{
    const double width = Width();
    if (m_document->IsHeaderBackgroundShown()) {
        float r, g, b;
        m_document->GetHeaderBackground(&r, &g, &b);
        // Fills without a flush: NewPage has just emptied the queue, and at Begin nothing is
        // queued yet.
        SCA_Pdf().cairo_set_source_rgb(m_cr, r, g, b);
        SCA_Pdf().cairo_rectangle(m_cr, Left(), kHeaderTop, width, kHeaderHeight);
        SCA_Pdf().cairo_fill(m_cr);
    }
    const std::string headerLeft = SCA_Utf8ForDrawing(m_document->GetHeaderLeft());
    const std::string headerRight = SCA_Utf8ForDrawing(m_document->GetHeaderRight());
    const std::string footerLeft = SCA_Utf8ForDrawing(m_document->GetFooterLeft());
    const std::string footerRight = SCA_Utf8ForDrawing(m_document->GetFooterRight());
    // The right text keeps its whole width; the left one gets the rest.
    double rightWidth = std::min(TextWidth(SMALL, headerRight), width / 2);
    // The left box starts 4 points in and is 20 narrower than the rest, so it ends 12 points
    // before the right text begins.
    DrawText(SMALL_BOLD, headerLeft, Left() + 4, kHeaderTop, width - rightWidth - 20, kHeaderHeight, LEFT, 0x204060);
    DrawText(SMALL, headerRight, Right() - rightWidth - 4, kHeaderTop, rightWidth, kHeaderHeight, RIGHT, 0x404040);
    Line(Left(), kHeaderTop + kHeaderHeight, Right(), kHeaderTop + kHeaderHeight, 0x8090A0, 0.75);

    const double footerTop = PAGE_HEIGHT - kFooterGap - kFooterHeight;
    Line(Left(), footerTop, Right(), footerTop, 0x8090A0, 0.75);
    rightWidth = std::min(TextWidth(SMALL, footerRight), width / 2);
    DrawText(SMALL, footerLeft, Left() + 4, footerTop, width - rightWidth - 20, kFooterHeight, LEFT, 0x404040);
    DrawText(SMALL, footerRight, Right() - rightWidth - 4, footerTop, rightWidth, kFooterHeight, RIGHT, 0x404040);
}

// Returns the font's one shared layout, so the result holds only until the next call for the same
// font. Width and shortening are reset because DrawText may have left its own on it.
PangoLayout* SCA_PdfCanvas::LayoutFor(Font font, const std::string& text)
{
    PangoLayout* layout = m_layouts[font];
    SCA_Pdf().pango_layout_set_width(layout, -1);
    SCA_Pdf().pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    SCA_Pdf().pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

// The result must be used before the next call of Measured: that call may drop the kept texts and
// give this same layout another text.
PangoLayout* SCA_PdfCanvas::Measured(Font font, const std::string& text)
{
    auto found = m_measured[font].find(text);
    if (found != m_measured[font].end())
        return found->second;
    // The limit counts the texts of all fonts together.
    if (m_measuredCount >= kMeasuredLimit)
        DropMeasured();
    PangoLayout* layout = nullptr;
    if (!m_spare[font].empty()) {
        // A spare layout already has this font and the single paragraph mode, since the spare
        // lists are kept per font; only its text changes.
        layout = m_spare[font].back();
        m_spare[font].pop_back();
    } else {
        layout = SCA_Pdf().pango_layout_new(m_context);
        SCA_Pdf().pango_layout_set_font_description(layout,
                                                    SCA_Pdf().pango_layout_get_font_description(m_layouts[font]));
        SCA_Pdf().pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    SCA_Pdf().pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    try {
        m_measured[font].emplace(text, layout);
    } catch (const std::bad_alloc&) {
        // Unkept, it still draws this once: the next on the shared layout.
        SCA_Pdf().g_object_unref(layout);
        return LayoutFor(font, text);
    }
    ++m_measuredCount;
    return layout;
}

void SCA_PdfCanvas::DropMeasured()
{
    for (int font = 0; font < FONT_COUNT; ++font) {
        for (auto& kept : m_measured[font]) {
            try {
                m_spare[font].push_back(kept.second);
            } catch (const std::bad_alloc&) {
                // With no memory to keep the layout as a spare, it is released here, so it is not
                // lost when the map is cleared.
                SCA_Pdf().g_object_unref(kept.second);
            }
        }
        m_measured[font].clear();
    }
    m_measuredCount = 0;
}

double SCA_PdfCanvas::TextWidth(Font font, const std::string& text)
{
    if (text.empty())
        return 0;
    int w = 0, h = 0;
    SCA_Pdf().pango_layout_get_size(Measured(font, text), &w, &h);
    return w / double(PANGO_SCALE);
}

double SCA_PdfCanvas::LineHeight(Font font)
{
    return m_lineHeights[font];
}

void SCA_PdfCanvas::ShowLayout(PangoLayout* layout, double x, double y, double height)
{
    int w = 0, h = 0;
    SCA_Pdf().pango_layout_get_size(layout, &w, &h);
    SCA_Pdf().cairo_move_to(m_cr, x, y + (height - h / double(PANGO_SCALE)) / 2);
    SCA_Pdf().pango_cairo_show_layout(m_cr, layout);
}

// A text that fits is queued if it can be, else drawn by Pango at once; one that does not fit is
// shortened. Both direct ways draw between save and restore, so clip and colour do not reach later
// drawing.
void SCA_PdfCanvas::DrawText(Font font, const std::string& text, double x, double y, double width, double height,
                             Align align, SCA_ULONG rgb)
{
    if (text.empty() || width <= 0)
        return;
    // The layout that measured the text draws it when it fits: laying it out
    // again costs as much as the measuring.
    PangoLayout* measured = Measured(font, text);
    int w = 0, h = 0;
    SCA_Pdf().pango_layout_get_size(measured, &w, &h);
    const double full = w / double(PANGO_SCALE);
    if (full <= width) {
        // For a text 60 wide in a box of 100, CENTER starts it 20 points in and RIGHT 40.
        double left = x;
        if (align == CENTER)
            left = x + (width - full) / 2;
        else if (align == RIGHT)
            left = x + width - full;
        const double top = y + (height - h / double(PANGO_SCALE)) / 2;
        // Ink wholly inside the box needs no clip: the page looks the same and
        // the document does without a clip path per cell.
        PangoRectangle ink = {};
        SCA_Pdf().pango_layout_get_extents(measured, &ink, nullptr);
        const double inkLeft = left + ink.x / double(PANGO_SCALE);
        const double inkTop = top + ink.y / double(PANGO_SCALE);
        const bool inside = inkLeft >= x && inkTop >= y && inkLeft + ink.width / double(PANGO_SCALE) <= x + width &&
                            inkTop + ink.height / double(PANGO_SCALE) <= y + height;
        if (inside && QueueText(measured, left, top, rgb))
            return;
        // Texts queued earlier belong below this one, so they are drawn first.
        FlushTexts();
        SCA_Pdf().cairo_save(m_cr);
        if (!inside) {
            SCA_Pdf().cairo_rectangle(m_cr, x, y, width, height);
            SCA_Pdf().cairo_clip(m_cr);
        }
        SetRgb(m_cr, rgb);
        SCA_Pdf().cairo_move_to(m_cr, left, top);
        SCA_Pdf().pango_cairo_show_layout(m_cr, measured);
        SCA_Pdf().cairo_restore(m_cr);
        return;
    }
    // Before the clip is set, as the queued texts lie in other boxes.
    FlushTexts();
    SCA_Pdf().cairo_save(m_cr);
    SCA_Pdf().cairo_rectangle(m_cr, x, y, width, height);
    SCA_Pdf().cairo_clip(m_cr);
    SetRgb(m_cr, rgb);
    // Too wide: shorten in the middle. The tail that tells the row apart
    // stays readable whole and the text before it gives way first: a
    // closing mark in brackets (" [Partial - Search Stopped]"), else a
    // path's file name.
    std::size_t split = std::string::npos;
    if (text.size() > 2 && text.back() == ']')
        split = text.rfind(" [");
    // Also taken when the bracket opens the text, since nothing would be left in front to shorten.
    // "/data/music/song.mp3" splits into "/data/music" and "/song.mp3".
    if (split == std::string::npos || split == 0)
        split = text.find_last_of('/');
    // A text that ends in its only or last '/' has no file name to keep and is shortened as a
    // whole below.
    if (split != std::string::npos && split + 1 < text.size()) {
        const std::string tail = text.substr(split);
        const double tailWidth = TextWidth(font, tail);
        const double room = width - tailWidth;
        // The front part needs room for the ellipsis and two line heights more: with an ellipsis
        // of 8 and a line height of 10, at least 28 points. With less, the whole text is shortened
        // instead.
        if (room >= TextWidth(font, "\xE2\x80\xA6") + 2 * LineHeight(font)) {
            PangoLayout* layout = LayoutFor(font, text.substr(0, split));
            SCA_Pdf().pango_layout_set_width(layout, static_cast<int>(room * PANGO_SCALE));
            SCA_Pdf().pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
            int w = 0, h = 0;
            // The shortened front may come out narrower than its room, so its real width is read
            // to let the tail follow without a gap.
            SCA_Pdf().pango_layout_get_size(layout, &w, &h);
            ShowLayout(layout, x, y, height);
            // The tail is laid out only now because it takes over the same shared layout; doing so
            // earlier would replace the front before it is drawn.
            ShowLayout(LayoutFor(font, tail), x + w / double(PANGO_SCALE), y, height);
            SCA_Pdf().cairo_restore(m_cr);
            return;
        }
    }
    PangoLayout* layout = LayoutFor(font, text);
    SCA_Pdf().pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    SCA_Pdf().pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    ShowLayout(layout, x, y, height);
    SCA_Pdf().cairo_restore(m_cr);
}

int SCA_PdfCanvas::QueueText(PangoLayout* layout, double x, double y, SCA_ULONG rgb)
{
    // Only the plain case: one line of one left-to-right run on the
    // baseline, every glyph a glyph of its font. Its glyphs then go where
    // Pango's renderer puts them, from the same numbers in the same order.
    if (SCA_Pdf().pango_layout_get_line_count(layout) != 1)
        return 0;
    PangoLayoutLine* line = SCA_Pdf().pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs || line->runs->next)
        return 0;
    PangoGlyphItem* run = static_cast<PangoGlyphItem*>(line->runs->data);
    if (!run || !run->item || !run->glyphs || run->y_offset != 0 || run->start_x_offset != 0 ||
        run->end_x_offset != 0 || (run->item->analysis.level & 1) || !run->item->analysis.font)
        return 0;
    const PangoGlyphString* glyphs = run->glyphs;
    if (glyphs->num_glyphs <= 0)
        return 0;
    // An empty glyph is not to be drawn, and an unknown character is shown by Pango as a box that
    // is no glyph of the font.
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        if (glyphs->glyphs[i].glyph == PANGO_GLYPH_EMPTY || (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            return 0;
    cairo_scaled_font_t* font =
        SCA_Pdf().pango_cairo_font_get_scaled_font(reinterpret_cast<PangoCairoFont*>(run->item->analysis.font));
    if (!font)
        return 0;
    // One drawing has one font and one colour. The queued font is still referenced, so comparing
    // the pointers is sound.
    if (!m_queuedGlyphs.empty() && (font != m_queuedFont || rgb != m_queuedRgb))
        FlushTexts();
    const bool first = m_queuedGlyphs.empty();
    // The renderer starts from the current point, which cairo keeps in
    // fixed point: the same rounding here.
    SCA_Pdf().cairo_move_to(m_cr, x, y);
    double baseX = 0, baseY = 0;
    SCA_Pdf().cairo_get_current_point(m_cr, &baseX, &baseY);
    // Glyphs sit on the baseline, while y is the top of the layout.
    baseY += static_cast<double>(SCA_Pdf().pango_layout_get_baseline(layout)) / PANGO_SCALE;
    const char* text = SCA_Pdf().pango_layout_get_text(layout);
    // Remembered so that a failed allocation can take back a half-added text: glyphs, clusters and
    // text bytes must keep describing the same content.
    const std::size_t glyphsBefore = m_queuedGlyphs.size();
    const std::size_t clustersBefore = m_queuedClusters.size();
    const std::size_t textBefore = m_queuedText.size();
    try {
        // Summed in whole Pango units and divided only for each glyph, so rounding does not build
        // up. At 1024 units a point, widths of 6144 and 5120 put the second glyph at 6 points and
        // the third at 11.
        int position = 0;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = glyphs->glyphs[i];
            const double gx = baseX + static_cast<double>(position + g.geometry.x_offset) / PANGO_SCALE;
            const double gy =
                g.geometry.y_offset == 0 ? baseY : baseY + static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
            m_queuedGlyphs.push_back(cairo_glyph_t{g.glyph, gx, gy});
            position += g.geometry.width;
        }
        // Clusters tie bytes of the UTF-8 text to glyphs, which lets a PDF keep its text
        // searchable. A letter of two bytes drawn as one glyph gives {2, 1}.
        PangoGlyphItemIter iter;
        if (SCA_Pdf().pango_glyph_item_iter_init_start(&iter, run, text)) {
            do {
                m_queuedClusters.push_back(
                    cairo_text_cluster_t{iter.end_index - iter.start_index, iter.end_glyph - iter.start_glyph});
            } while (SCA_Pdf().pango_glyph_item_iter_next_cluster(&iter));
        }
        // Only the run's own bytes, because the clusters must add up to exactly the text handed to
        // cairo.
        m_queuedText.append(text + run->item->offset, static_cast<std::size_t>(run->item->length));
    } catch (const std::bad_alloc&) {
        m_queuedGlyphs.resize(glyphsBefore);
        m_queuedClusters.resize(clustersBefore);
        m_queuedText.resize(textBefore);
        return 0;
    }
    if (first) {
        // Held until drawn: the layouts that gave it may be dropped first.
        m_queuedFont = SCA_Pdf().cairo_scaled_font_reference(font);
        m_queuedRgb = rgb;
    }
    return 1;
}

// Empties the queue and gives back the font reference taken for its first text. Save and restore
// keep the queue's font and colour from the drawing that follows.
void SCA_PdfCanvas::FlushTexts()
{
    if (m_queuedGlyphs.empty())
        return;
    SCA_Pdf().cairo_save(m_cr);
    SetRgb(m_cr, m_queuedRgb);
    SCA_Pdf().cairo_set_scaled_font(m_cr, m_queuedFont);
    // The flags are 0, meaning clusters run forwards, which holds because QueueText refuses
    // right-to-left runs.
    SCA_Pdf().cairo_show_text_glyphs(m_cr, m_queuedText.data(), static_cast<int>(m_queuedText.size()),
                                     m_queuedGlyphs.data(), static_cast<int>(m_queuedGlyphs.size()),
                                     m_queuedClusters.data(), static_cast<int>(m_queuedClusters.size()),
                                     static_cast<cairo_text_cluster_flags_t>(0));
    SCA_Pdf().cairo_restore(m_cr);
    SCA_Pdf().cairo_scaled_font_destroy(m_queuedFont);
    m_queuedFont = nullptr;
    m_queuedGlyphs.clear();
    m_queuedClusters.clear();
    m_queuedText.clear();
}

// Answers 0 for a text too wide for the box, as DrawText would shorten it. Only the vertical ink
// is compared: with y 100, height 14 and margin 1 it must lie between 101 and 113.
int SCA_PdfCanvas::IsTextClearOfEdges(Font font, const std::string& text, double y, double width, double height,
                                      double margin)
{
    if (text.empty() || width <= 0)
        return 1;
    PangoLayout* measured = Measured(font, text);
    int w = 0, h = 0;
    SCA_Pdf().pango_layout_get_size(measured, &w, &h);
    if (w / double(PANGO_SCALE) > width)
        return 0;
    // Placed as DrawText places it: centred in the box's height.
    const double top = y + (height - h / double(PANGO_SCALE)) / 2;
    PangoRectangle ink = {};
    SCA_Pdf().pango_layout_get_extents(measured, &ink, nullptr);
    const double inkTop = top + ink.y / double(PANGO_SCALE);
    return inkTop >= y + margin && inkTop + ink.height / double(PANGO_SCALE) <= y + height - margin;
}

// The colour does not outlast a later FillRect, StrokeRect or Line that draws, as these set their
// own and do not restore it.
void SCA_PdfCanvas::SetColor(SCA_ULONG rgb)
{
    FlushTexts();
    SetRgb(m_cr, rgb);
}

void SCA_PdfCanvas::FillRect(double x, double y, double width, double height, SCA_ULONG rgb)
{
    // Flushed first so that a fill covers texts drawn before it and lies under those drawn after
    // it.
    FlushTexts();
    if (width <= 0 || height <= 0)
        return;
    SetRgb(m_cr, rgb);
    SCA_Pdf().cairo_rectangle(m_cr, x, y, width, height);
    SCA_Pdf().cairo_fill(m_cr);
}

void SCA_PdfCanvas::StrokeRect(double x, double y, double width, double height, SCA_ULONG rgb, double lineWidth)
{
    FlushTexts();
    SetRgb(m_cr, rgb);
    SCA_Pdf().cairo_set_line_width(m_cr, lineWidth);
    SCA_Pdf().cairo_rectangle(m_cr, x, y, width, height);
    SCA_Pdf().cairo_stroke(m_cr);
}

void SCA_PdfCanvas::Line(double x1, double y1, double x2, double y2, SCA_ULONG rgb, double lineWidth)
{
    FlushTexts();
    SetRgb(m_cr, rgb);
    SCA_Pdf().cairo_set_line_width(m_cr, lineWidth);
    SCA_Pdf().cairo_move_to(m_cr, x1, y1);
    SCA_Pdf().cairo_line_to(m_cr, x2, y2);
    SCA_Pdf().cairo_stroke(m_cr);
}

void SCA_PdfCanvas::Lines(const std::vector<Segment>& segments, SCA_ULONG rgb, double lineWidth)
{
    // Returns before the flush, so an empty list does not break up a run of queued texts.
    if (segments.empty())
        return;
    FlushTexts();
    SetRgb(m_cr, rgb);
    SCA_Pdf().cairo_set_line_width(m_cr, lineWidth);
    for (const Segment& s : segments) {
        // Each segment starts with its own move, so the single stroke below does not join one to
        // the next.
        SCA_Pdf().cairo_move_to(m_cr, s.x1, s.y1);
        SCA_Pdf().cairo_line_to(m_cr, s.x2, s.y2);
    }
    SCA_Pdf().cairo_stroke(m_cr);
}
