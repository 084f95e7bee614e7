// A PDF document being written: its fonts, current page, page count and the
// header and footer texts and header background of every page.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_PdfPage;

class SCA_PdfDocument : public SCA_Object {
public:
    // Font handle of the PDF writer.
    typedef void* FontHandle;

    SCA_PdfDocument() { m_status = 1; }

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
};
