// The drawing libraries of the PDF documents (cairo, Pango, fontconfig and
// GObject's reference count), loaded by the first document initialised:
// with the libraries under them they take some 4 MB of every process that
// loads them, while most runs write no PDF. They stay loaded for the
// process. The drawing code calls them through SCA_Pdf().
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

// Every function of those libraries that the drawing code calls.
#define SCA_PDF_FUNCTIONS(X)                                                                                           \
    X(FcConfigSubstitute)                                                                                              \
    X(FcDefaultSubstitute)                                                                                             \
    X(FcFontMatch)                                                                                                     \
    X(FcInit)                                                                                                          \
    X(FcPatternAddString)                                                                                              \
    X(FcPatternCreate)                                                                                                 \
    X(FcPatternDestroy)                                                                                                \
    X(FcPatternGetString)                                                                                              \
    X(cairo_arc)                                                                                                       \
    X(cairo_clip)                                                                                                      \
    X(cairo_close_path)                                                                                                \
    X(cairo_create)                                                                                                    \
    X(cairo_destroy)                                                                                                   \
    X(cairo_fill)                                                                                                      \
    X(cairo_fill_preserve)                                                                                             \
    X(cairo_font_options_create)                                                                                       \
    X(cairo_font_options_destroy)                                                                                      \
    X(cairo_font_options_set_hint_metrics)                                                                             \
    X(cairo_font_options_set_hint_style)                                                                               \
    X(cairo_get_current_point)                                                                                         \
    X(cairo_line_to)                                                                                                   \
    X(cairo_move_to)                                                                                                   \
    X(cairo_pdf_surface_create_for_stream)                                                                             \
    X(cairo_pdf_surface_set_metadata)                                                                                  \
    X(cairo_rectangle)                                                                                                 \
    X(cairo_restore)                                                                                                   \
    X(cairo_save)                                                                                                      \
    X(cairo_scaled_font_destroy)                                                                                       \
    X(cairo_scaled_font_reference)                                                                                     \
    X(cairo_set_line_join)                                                                                             \
    X(cairo_set_line_width)                                                                                            \
    X(cairo_set_scaled_font)                                                                                           \
    X(cairo_set_source_rgb)                                                                                            \
    X(cairo_show_page)                                                                                                 \
    X(cairo_show_text_glyphs)                                                                                          \
    X(cairo_status)                                                                                                    \
    X(cairo_status_to_string)                                                                                          \
    X(cairo_stroke)                                                                                                    \
    X(cairo_surface_destroy)                                                                                           \
    X(cairo_surface_finish)                                                                                            \
    X(cairo_surface_status)                                                                                            \
    X(g_object_unref)                                                                                                  \
    X(pango_cairo_context_set_font_options)                                                                            \
    X(pango_cairo_font_get_scaled_font)                                                                                \
    X(pango_cairo_font_map_new)                                                                                        \
    X(pango_cairo_show_layout)                                                                                         \
    X(pango_cairo_update_context)                                                                                      \
    X(pango_context_get_metrics)                                                                                       \
    X(pango_font_description_copy)                                                                                     \
    X(pango_font_description_free)                                                                                     \
    X(pango_font_description_from_string)                                                                              \
    X(pango_font_description_get_family)                                                                               \
    X(pango_font_description_get_set_fields)                                                                           \
    X(pango_font_description_get_size)                                                                                 \
    X(pango_font_description_new)                                                                                      \
    X(pango_font_description_set_absolute_size)                                                                        \
    X(pango_font_description_set_family)                                                                               \
    X(pango_font_description_set_weight)                                                                               \
    X(pango_font_map_create_context)                                                                                   \
    X(pango_font_metrics_get_ascent)                                                                                   \
    X(pango_font_metrics_get_descent)                                                                                  \
    X(pango_font_metrics_unref)                                                                                        \
    X(pango_glyph_item_iter_init_start)                                                                                \
    X(pango_glyph_item_iter_next_cluster)                                                                              \
    X(pango_layout_get_baseline)                                                                                       \
    X(pango_layout_get_extents)                                                                                        \
    X(pango_layout_get_font_description)                                                                               \
    X(pango_layout_get_line_count)                                                                                     \
    X(pango_layout_get_line_readonly)                                                                                  \
    X(pango_layout_get_size)                                                                                           \
    X(pango_layout_get_text)                                                                                           \
    X(pango_layout_new)                                                                                                \
    X(pango_layout_set_ellipsize)                                                                                      \
    X(pango_layout_set_font_description)                                                                               \
    X(pango_layout_set_single_paragraph_mode)                                                                          \
    X(pango_layout_set_text)                                                                                           \
    X(pango_layout_set_width)

// The table of entry points, generated from SCA_PDF_FUNCTIONS. The same list drives the symbol
// lookup in the loader, so a new library call in the drawing code needs just one more X line: it
// gives both the typed member and the binding. The name in that line must be the exact exported
// symbol, because the loader turns it into the string it searches for. A single name that cannot
// be found makes the whole table unavailable, not just that member.
struct SCA_PdfLibs {
// For X(cairo_save) this expands to a member named cairo_save with the type "pointer to the
// function cairo_save", taken from the library's own header, so arguments are checked as in a
// direct call. decltype does not evaluate its operand, so naming the function here creates no
// link-time dependency on the library. The leading :: selects the global function instead of the
// member of the same name being declared.
#define SCA_PDF_POINTER(name) decltype(&::name) name = nullptr;
    // Expands the list inside the struct, one pointer per function in the order of the list. All
    // start as null until the loader binds them.
    SCA_PDF_FUNCTIONS(SCA_PDF_POINTER)
#undef SCA_PDF_POINTER
};

// Loads the libraries on the first call; null when one of them or one of
// their functions is missing (every later call answers the same).
const SCA_PdfLibs* SCA_LoadPdfLibs();

// The loaded libraries: only where SCA_LoadPdfLibs has given them, that is
// for a document whose Init succeeded.
inline const SCA_PdfLibs& SCA_Pdf()
{
    // There is no test for null here: after a failed load this would dereference a null pointer.
    // Init therefore returns before its first use when loading fails, Save refuses to start Layout
    // on a document without a successful Init, and FreeFonts uses the table only for fonts that
    // exist. New code that can run before Init needs its own check of SCA_LoadPdfLibs. The call
    // may be repeated freely, as it only returns the table already built.
    return *SCA_LoadPdfLibs();
}
