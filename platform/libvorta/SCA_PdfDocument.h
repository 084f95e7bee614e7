// A PDF document being written: its fonts, current page, page count and the
// header and footer texts and header background of every page.
//
// The document only records what its tables, frames and charts hand it; the
// pages are laid out and drawn (cairo, Pango, fontconfig) when Save runs,
// and nothing reaches the disk before. Save writes a temporary file beside
// the target and renames it over the target only when the whole document
// was written, so a failed or stopped save leaves an existing file as it was.
//
// Pages are A4 portrait; every width and height is in points (1/72 inch).
// Texts are UTF-8; ill-formed bytes show as U+FFFD and control characters
// are dropped. Every operation returns 1 on success and 0 on failure.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SCA_PdfPage;
class SCA_PdfElement;

class SCA_PdfDocument : public SCA_Object {
public:
    // Font handle of the PDF writer.
    typedef void* FontHandle;

    // Init modes: plain page headers, or headers on a coloured band.
    static constexpr SCA_ULONG MODE_PLAIN = 0;
    static constexpr SCA_ULONG MODE_HEADER_BAND = 1;

    SCA_PdfDocument();
    ~SCA_PdfDocument() override;
    SCA_PdfDocument(const SCA_PdfDocument&) = delete;
    SCA_PdfDocument& operator=(const SCA_PdfDocument&) = delete;

    // Sets the document's metadata and resolves the two font names through
    // fontconfig (a name may carry a size, "Tahoma 9"); an empty or unknown
    // name falls back to DejaVu Sans. Mode MODE_HEADER_BAND draws the page
    // headers on a coloured band.
    int Init(SCA_ULONG mode, const char* title, const char* author, const char* keywords, const char* defaultFont,
             const char* captionFont);
    // Makes the next element start on a new page (nothing when the current
    // page is still empty at that point).
    int AddPage();
    // Lays out every closed element and writes the document to path.
    int Save(const char* path);

    // A check that stops a running Save when it returns nonzero; asked at
    // every page. Empty for none.
    void SetStopCheck(std::function<int()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    int IsStopRequested() const { return m_stopRequested && m_stopRequested() ? 1 : 0; }

    // Hands a finished element to the document, which then owns it. Used by
    // the tables, frames and charts when they are closed.
    int AddElement(std::unique_ptr<SCA_PdfElement> element);
    SCA_ULONG GetElementCount() const { return static_cast<SCA_ULONG>(m_elements.size()); }

    int IsInitialized() const { return m_initialized; }
    SCA_ULONG GetMode() const { return m_mode; }
    const char* GetTitle() const { return m_title.c_str(); }
    const char* GetAuthor() const { return m_author.c_str(); }
    const char* GetKeywords() const { return m_keywords.c_str(); }
    // The font families fontconfig chose for the two fonts of Init.
    const char* GetDefaultFontFamily() const { return m_defaultFamily.c_str(); }
    const char* GetCaptionFontFamily() const { return m_captionFamily.c_str(); }

    FontHandle GetDefaultFont() const { return m_defaultFont; }
    FontHandle GetCaptionFont() const { return m_captionFont; }
    FontHandle GetHeaderFont() const { return m_headerFont; }
    SCA_RECORD_VALUE(SCA_PdfPage*, CurrentPage, m_currentPage)
    SCA_RECORD_VALUE(SCA_ULONG, TotalPageCount, m_totalPageCount)
    void ShowHeaderBackground(int show) { m_showHeaderBackground = show; }
    int IsHeaderBackgroundShown() const { return m_showHeaderBackground; }
    // Header background colour, each part 0 to 1.
    void SetHeaderBackground(float red, float green, float blue)
    {
        m_headerRed = red;
        m_headerGreen = green;
        m_headerBlue = blue;
    }
    void GetHeaderBackground(float* red, float* green, float* blue) const
    {
        *red = m_headerRed;
        *green = m_headerGreen;
        *blue = m_headerBlue;
    }
    SCA_RECORD_TEXT(HeaderLeft, m_headerLeft)
    SCA_RECORD_TEXT(HeaderRight, m_headerRight)
    SCA_RECORD_TEXT(FooterLeft, m_footerLeft)
    SCA_RECORD_TEXT(FooterRight, m_footerRight)

protected:
    FontHandle m_defaultFont = nullptr;
    FontHandle m_captionFont = nullptr;
    FontHandle m_headerFont = nullptr;

private:
    void FreeFonts();
    int Layout(int fd, const std::string& path);

    SCA_PdfPage* m_currentPage = nullptr;
    SCA_ULONG m_totalPageCount = 0;
    int m_showHeaderBackground = 0;
    float m_headerRed = 0;
    float m_headerGreen = 0;
    float m_headerBlue = 0;
    char m_headerLeft[SCA_NAME_SIZE] = {};
    char m_headerRight[SCA_NAME_SIZE] = {};
    char m_footerLeft[SCA_NAME_SIZE] = {};
    char m_footerRight[SCA_NAME_SIZE] = {};

    int m_initialized = 0;
    SCA_ULONG m_mode = MODE_PLAIN;
    std::string m_title;
    std::string m_author;
    std::string m_keywords;
    std::string m_defaultFamily;
    std::string m_captionFamily;
    std::function<int()> m_stopRequested;
    std::vector<std::unique_ptr<SCA_PdfElement>> m_elements;
};
