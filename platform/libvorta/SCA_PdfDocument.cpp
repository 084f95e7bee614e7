/*
 * Records PDF elements in memory and turns them into a file on demand. Init must succeed first: it
 * loads the drawing libraries, prepares three Pango fonts and sets the flag that Save tests.
 * Elements are then appended to one list in call order. Save opens a temporary file and passes its
 * descriptor to Layout, which draws the list through a canvas onto a cairo PDF surface; cairo
 * hands the bytes back through WriteToFd. The elements stay in the list afterwards, so a second
 * Save lays them out again together with those added since.
 */
#include "SCA_PdfDocument.h"

#include "SCA_PdfCanvas.h"
#include "SCA_PdfElement.h"
#include "SCA_PdfLibs.h"
#include "SCA_Report.h"
#include "SCA_TempDir.h"
#include "SCA_Utf8.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <unistd.h>

namespace {

// Serves twice: as the family to ask for when a name yields none, and as the last entry of the
// family lists MakeFont builds.
constexpr const char* kFallbackFamily = "DejaVu Sans";
// Sizes in points. The body and caption sizes apply only when the font name carries no size from 4
// to 24; the header size is fixed.
constexpr double kBodySize = 8.0;
constexpr double kCaptionSize = 11.0;
constexpr double kHeaderSize = 7.5;

// A page break the caller asked for.
class PageBreak : public SCA_PdfElement {
public:
    // An empty page counts as success without a new page, so a break at the very start, or a
    // second break in a row, adds no blank sheet.
    int Draw(SCA_PdfCanvas& canvas) override { return canvas.IsPageEmpty() ? 1 : canvas.NewPage(); }
};

// The family fontconfig picks for a requested one. Fontconfig always answers
// with some installed font (its aliases map "Arial" to a metric twin when one
// is installed); without any answer DejaVu Sans is asked for by name.
std::string ResolveFamily(const std::string& requested)
{
    // The order of the calls matters: FcFontMatch expects a pattern that has been through both
    // substitutions, the configured aliases first and the defaults for unset properties after
    // them. A null configuration means the current one.
    std::string result;
    FcPattern* pattern = SCA_Pdf().FcPatternCreate();
    if (pattern) {
        SCA_Pdf().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(requested.c_str()));
        SCA_Pdf().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        SCA_Pdf().FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        FcPattern* match = SCA_Pdf().FcFontMatch(nullptr, pattern, &res);
        if (match) {
            // The string belongs to the matched pattern, so it is copied into result before that
            // pattern is destroyed.
            FcChar8* family = nullptr;
            if (SCA_Pdf().FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
                result = reinterpret_cast<const char*>(family);
            SCA_Pdf().FcPatternDestroy(match);
        }
        SCA_Pdf().FcPatternDestroy(pattern);
    }
    return result.empty() ? std::string(kFallbackFamily) : result;
}

// A Pango font description for a configured font name ("Tahoma",
// "Arial 10"): the resolved family with DejaVu Sans behind it for glyphs the
// family lacks, and the name's size or the given default.
PangoFontDescription* MakeFont(const char* name, double defaultSize, bool bold, std::string* family)
{
    // Only the family and the size of the parsed name are carried over. A style word such as
    // "Bold" in the name has no effect, because the weight comes from the bold argument.
    std::string clean = SCA_Utf8ForDrawing(name ? name : "");
    PangoFontDescription* parsed = SCA_Pdf().pango_font_description_from_string(clean.c_str());
    // This pointer belongs to the parsed description, which therefore may be freed only after
    // ResolveFamily has used the name.
    const char* requested = SCA_Pdf().pango_font_description_get_family(parsed);
    *family = ResolveFamily(requested && *requested ? requested : kFallbackFamily);
    double size = defaultSize;
    // Pango keeps sizes multiplied by PANGO_SCALE (1024): "Arial 10" gives 10240 / 1024 = 10 and
    // is accepted, while "Arial 30" gives 30, lies outside 4 to 24 and leaves the default size in
    // place.
    if (SCA_Pdf().pango_font_description_get_set_fields(parsed) & PANGO_FONT_MASK_SIZE) {
        double given = SCA_Pdf().pango_font_description_get_size(parsed) / double(PANGO_SCALE);
        if (given >= 4.0 && given <= 24.0)
            size = given;
    }
    SCA_Pdf().pango_font_description_free(parsed);

    PangoFontDescription* desc = SCA_Pdf().pango_font_description_new();
    std::string families = *family == kFallbackFamily ? *family : *family + "," + kFallbackFamily;
    SCA_Pdf().pango_font_description_set_family(desc, families.c_str());
    // An absolute size is counted in device units, which are points on a PDF surface, so no screen
    // resolution enters the text size.
    SCA_Pdf().pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    SCA_Pdf().pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return desc;
}

// Carries the target descriptor into cairo's write callback and the errno back out. Cairo's own
// status says only that writing failed; error keeps the reason for the message.
struct StreamSink {
    int fd;
    int error;
};

// Cairo calls this with each piece of the PDF. The loop is needed because write may take only part
// of a piece or be interrupted by a signal: of 1000 bytes with 600 taken, the next round starts
// 600 further on with 400 left. A real error is stored in the sink, and the returned status puts
// the surface into its error state.
cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length)
{
    StreamSink* sink = static_cast<StreamSink*>(closure);
    while (length > 0) {
        ssize_t n = ::write(sink->fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sink->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

SCA_PdfDocument::SCA_PdfDocument()
{
    m_status = 1;
}

SCA_PdfDocument::~SCA_PdfDocument()
{
    FreeFonts();
}

// Handles that are still null are skipped without touching SCA_Pdf(), so destroying a document
// that never had a successful Init neither loads the libraries nor dereferences a missing table.
// Setting each handle to null lets Init and the destructor both call this without freeing a font
// twice.
void SCA_PdfDocument::FreeFonts()
{
    for (FontHandle* handle : {&m_defaultFont, &m_captionFont, &m_headerFont}) {
        if (*handle)
            SCA_Pdf().pango_font_description_free(static_cast<PangoFontDescription*>(*handle));
        *handle = nullptr;
    }
}

// The libraries are loaded before anything else because FreeFonts and MakeFont call through them.
// Both checks come before the first change, so a repeated Init that fails there leaves the earlier
// fonts and texts in place. Null texts are taken as empty.
int SCA_PdfDocument::Init(SCA_ULONG mode, const char* title, const char* author, const char* keywords,
                          const char* defaultFont, const char* captionFont)
{
    if (!SCA_LoadPdfLibs()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Init: cannot load cairo, Pango and fontconfig");
        return 0;
    }
    if (!SCA_Pdf().FcInit()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Init: cannot initialise fontconfig");
        return 0;
    }
    FreeFonts();
    m_mode = mode;
    m_title = SCA_Utf8ForDrawing(title ? title : "");
    m_author = SCA_Utf8ForDrawing(author ? author : "");
    m_keywords = SCA_Utf8ForDrawing(keywords ? keywords : "");
    std::string headerFamily;
    m_defaultFont = MakeFont(defaultFont, kBodySize, false, &m_defaultFamily);
    // Without a caption font the default font's name is used, including its size: with "Arial 10"
    // the captions are 10 points bold, not kCaptionSize.
    m_captionFont =
        MakeFont(captionFont && *captionFont ? captionFont : defaultFont, kCaptionSize, true, &m_captionFamily);
    m_headerFont = MakeFont(defaultFont, kHeaderSize, false, &headerFamily);
    // Overrides a size taken from the default font's name, so "Arial 10" still gives page headers
    // of 7.5 points.
    SCA_Pdf().pango_font_description_set_absolute_size(static_cast<PangoFontDescription*>(m_headerFont),
                                                       kHeaderSize * PANGO_SCALE);
    // The band's standard colour is set only when no background is shown yet; one switched on by
    // the caller before Init keeps its own colour.
    if (mode == MODE_HEADER_BAND && !m_showHeaderBackground) {
        m_showHeaderBackground = 1;
        SetHeaderBackground(0.88f, 0.92f, 0.96f);
    }
    m_initialized = 1;
    return 1;
}

int SCA_PdfDocument::AddPage()
{
    return AddElement(std::make_unique<PageBreak>());
}

// Takes ownership in either case: when the list cannot grow, the element is destroyed on return
// and the caller no longer has it.
int SCA_PdfDocument::AddElement(std::unique_ptr<SCA_PdfElement> element)
{
    if (!element)
        return 0;
    try {
        m_elements.push_back(std::move(element));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Each failure after the temporary file is created and before the commit removes that file again.
// The target is touched only by the commit at the end, after the descriptor was closed without
// error.
int SCA_PdfDocument::Save(const char* path)
{
    if (!path || !*path) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: no file name given");
        return 0;
    }
    if (!m_initialized) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: document is not initialised - %s", path);
        return 0;
    }
    std::string temp;
    SCA_ULONG error = 0;
    if (!SCA_CreateTempBeside(path, ".pdf-", &temp, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot create %s - %s", path, std::strerror(int(error)));
        return 0;
    }
    // No O_CREAT is needed, as SCA_CreateTempBeside has already made the file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because unlink may change errno before the message is built.
        error = static_cast<SCA_ULONG>(errno);
        ::unlink(temp.c_str());
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot create %s - %s", path, std::strerror(int(error)));
        return 0;
    }
    int written = Layout(fd, path);
    // The descriptor is closed whatever Layout returned. A failing close can be the first sign of
    // a write that did not reach the disk, so it turns success into failure; after a failed Layout
    // it is not reported again.
    if (::close(fd) != 0 && written) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot write %s - %s", path, std::strerror(errno));
        written = 0;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return 0;
    }
    if (!SCA_CommitTempFile(temp, path, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot write %s - %s", path, std::strerror(int(error)));
        return 0;
    }
    return 1;
}

// Draws all elements to fd and reports the first cause of a failure. Cairo returns objects in an
// error state instead of null, so the creating calls are not tested one by one; their errors show
// up in the statuses read at the end. The cleanup runs on every outcome before a result is chosen.
int SCA_PdfDocument::Layout(int fd, const std::string& path)
{
    // Must outlive the surface, since cairo may still write through it while the surface is being
    // finished.
    StreamSink sink{fd, 0};
    cairo_surface_t* surface = SCA_Pdf().cairo_pdf_surface_create_for_stream(
        WriteToFd, &sink, SCA_PdfCanvas::PAGE_WIDTH, SCA_PdfCanvas::PAGE_HEIGHT);
    SCA_Pdf().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, m_title.c_str());
    SCA_Pdf().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, m_author.c_str());
    SCA_Pdf().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, m_keywords.c_str());
    SCA_Pdf().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, m_author.c_str());
    cairo_t* cr = SCA_Pdf().cairo_create(surface);

    // A font map of its own keeps a save independent of other threads'
    // layouts; fontconfig's configuration behind it is shared and cached.
    PangoFontMap* fontMap = SCA_Pdf().pango_cairo_font_map_new();
    PangoContext* context = SCA_Pdf().pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = SCA_Pdf().cairo_font_options_create();
    // Metrics unhinted: text widths then do not depend on a screen grid.
    SCA_Pdf().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    SCA_Pdf().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    SCA_Pdf().pango_cairo_context_set_font_options(context, options);
    SCA_Pdf().cairo_font_options_destroy(options);
    SCA_Pdf().pango_cairo_update_context(cr, context);

    int ok = 1;
    int stopped = 0;
    {
        // The canvas borrows the context and the Pango context, so the inner block ends its life
        // before they are released. The loop stops at the first element that returns 0, and the
        // page count is stored for stopped or failed layouts too.
        SCA_PdfCanvas canvas(cr, context, this);
        ok = canvas.Begin();
        for (std::size_t i = 0; ok && i < m_elements.size(); ++i)
            ok = m_elements[i]->Draw(canvas);
        stopped = canvas.IsStopped();
        m_totalPageCount = canvas.GetPageCount();
    }
    // Emits the page that was still being drawn when the elements ran out.
    SCA_Pdf().cairo_show_page(cr);
    // A context that met an error (a text cairo refuses, no memory) draws
    // nothing more from there on, and still finishes a valid document: the
    // pages after the error would be missing without a word.
    const cairo_status_t drawn = SCA_Pdf().cairo_status(cr);
    // The context's status has to be read before this call, the surface's only after the finish
    // below, which writes out the rest of the document and can itself fail.
    SCA_Pdf().cairo_destroy(cr);
    SCA_Pdf().cairo_surface_finish(surface);
    cairo_status_t status = SCA_Pdf().cairo_surface_status(surface);
    SCA_Pdf().cairo_surface_destroy(surface);
    SCA_Pdf().g_object_unref(context);
    SCA_Pdf().g_object_unref(fontMap);

    // Tested first because a stop may also have made a Draw return 0; it is then reported as a
    // warning and not as a layout error.
    if (stopped) {
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_PdfDocument::Save: stopped - %s", path.c_str());
        return 0;
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot lay out the document - %s", path.c_str());
        return 0;
    }
    // A failed write can put the context into an error state as well. When the sink holds an
    // errno, this branch is skipped so that the next one reports the system's reason.
    if (!sink.error && drawn != CAIRO_STATUS_SUCCESS) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot draw %s - %s", path.c_str(),
                   SCA_Pdf().cairo_status_to_string(drawn));
        return 0;
    }
    if (sink.error || status != CAIRO_STATUS_SUCCESS) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PdfDocument::Save: cannot write %s - %s", path.c_str(),
                   sink.error ? std::strerror(sink.error) : SCA_Pdf().cairo_status_to_string(status));
        return 0;
    }
    return 1;
}
