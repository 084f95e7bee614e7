// The drawing state of one PDF layout: the cairo context, the fonts, the page
// frame (header, footer, margins) and the position where the next element
// goes. Used only while SCA_PdfDocument::Save runs.
#pragma once

#include "SCA_Types.h"

#include <cairo.h>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

class SCA_PdfDocument;

class SCA_PdfCanvas {
public:
    // Fonts of the layout: body text, its bold form, table and chart
    // titles, and the small texts of headers, footers and chart axes.
    enum Font { BODY = 0, BOLD, CAPTION, SMALL, SMALL_BOLD, FONT_COUNT };
    enum Align { LEFT = 0, CENTER, RIGHT };

    // A4 portrait, in points.
    static constexpr double PAGE_WIDTH = 595.276;
    static constexpr double PAGE_HEIGHT = 841.890;
    static constexpr double MARGIN = 36.0;

    SCA_PdfCanvas(cairo_t* cr, PangoContext* context, SCA_PdfDocument* document);
    ~SCA_PdfCanvas();
    SCA_PdfCanvas(const SCA_PdfCanvas&) = delete;
    SCA_PdfCanvas& operator=(const SCA_PdfCanvas&) = delete;

    // The context for drawing of one's own, after the texts drawn so far.
    cairo_t* Cairo()
    {
        FlushTexts();
        return m_cr;
    }

    double Left() const { return MARGIN; }
    double Right() const { return PAGE_WIDTH - MARGIN; }
    double Width() const { return Right() - Left(); }
    double Top() const { return m_top; }
    double Bottom() const { return m_bottom; }
    double Y() const { return m_y; }
    void SetY(double y) { m_y = y; }
    void Advance(double height) { m_y += height; }
    // Room left on the page below the current position.
    double Remaining() const { return m_bottom - m_y; }
    // 1 when nothing has been drawn on the current page yet.
    int IsPageEmpty() const { return m_y <= m_top; }
    SCA_ULONG GetPageCount() const { return m_pages; }

    // Starts the first page.
    int Begin();
    // Ends the current page and starts the next; 0 when a stop was asked.
    int NewPage();
    // Starts a new page unless height fits below the current position (or
    // the page is still empty, where nothing more can be gained).
    int EnsureRoom(double height);
    // Height of an element's title line (0 for no title).
    double TitleHeight(const std::string& title);
    // Starts an element: its top margin (unless the page is still empty), a
    // new page unless the title and bodyHeight points fit, then the title.
    // 0 when a stop was asked.
    int StartBlock(const std::string& title, double marginTop, double bodyHeight);
    // 0 once the document's stop check has asked for a stop.
    int CheckStop();
    int IsStopped() const { return m_stopped; }

    // Text of one line in a font, in points.
    double TextWidth(Font font, const std::string& text);
    double LineHeight(Font font);

    // Draws one line of text into the box, vertically centred and clipped to
    // it. A text wider than the box is shortened in the middle; a path keeps
    // its file name whole where it fits.
    void DrawText(Font font, const std::string& text, double x, double y, double width, double height,
                  Align align = LEFT, SCA_ULONG rgb = 0x202020);

    // 1 when DrawText would draw text whole in the box with its ink at
    // least margin points below the box's top and above its bottom.
    int IsTextClearOfEdges(Font font, const std::string& text, double y, double width, double height, double margin);

    void SetColor(SCA_ULONG rgb);
    void FillRect(double x, double y, double width, double height, SCA_ULONG rgb);
    void StrokeRect(double x, double y, double width, double height, SCA_ULONG rgb, double lineWidth = 0.5);
    void Line(double x1, double y1, double x2, double y2, SCA_ULONG rgb, double lineWidth = 0.5);
    // Lines of one colour and width as one shape: where they neither overlap
    // nor touch, the page looks as after one Line each, and the document
    // holds one drawing for them all. (Rectangles filled as one shape are
    // not: a rasteriser may place their edges a shade differently.)
    struct Segment {
        double x1, y1, x2, y2;
    };
    void Lines(const std::vector<Segment>& segments, SCA_ULONG rgb, double lineWidth = 0.5);

private:
    void DrawPageFrame();
    PangoLayout* LayoutFor(Font font, const std::string& text);
    // The laid-out line of text in font, kept for the next cell of the same
    // text; never changed after it is made, so it measures and draws as is.
    PangoLayout* Measured(Font font, const std::string& text);
    void DropMeasured();
    void ShowLayout(PangoLayout* layout, double x, double y, double height);
    // Adds a laid-out text at (x, y), its top left, to the texts drawn
    // together; 0 (nothing added) for a text the plain glyph run does not
    // draw as Pango's renderer would.
    int QueueText(PangoLayout* layout, double x, double y, SCA_ULONG rgb);
    // Draws the queued texts as one drawing.
    void FlushTexts();

    cairo_t* m_cr;
    PangoContext* m_context;
    SCA_PdfDocument* m_document;
    PangoLayout* m_layouts[FONT_COUNT] = {};
    double m_lineHeights[FONT_COUNT] = {};
    // Tables repeat their texts (counts, sizes, dates, page headers): laying
    // a text out costs more than drawing it, so each is laid out once.
    std::unordered_map<std::string, PangoLayout*> m_measured[FONT_COUNT];
    std::size_t m_measuredCount = 0;
    // Layouts of dropped texts, reused for the next texts rather than made
    // and freed for each.
    std::vector<PangoLayout*> m_spare[FONT_COUNT];
    // Texts in one font and colour drawn one after another, queued to be
    // drawn as one: a drawing each costs more than its glyphs.
    std::vector<cairo_glyph_t> m_queuedGlyphs;
    std::vector<cairo_text_cluster_t> m_queuedClusters;
    std::string m_queuedText;
    cairo_scaled_font_t* m_queuedFont = nullptr;
    SCA_ULONG m_queuedRgb = 0;
    double m_top = 0;
    double m_bottom = 0;
    double m_y = 0;
    SCA_ULONG m_pages = 0;
    int m_stopped = 0;
};
