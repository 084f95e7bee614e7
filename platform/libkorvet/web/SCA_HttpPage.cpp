/*
 * Collects the pieces of an HTML page and joins them into a document. Handlers add to one text
 * buffer, m_text, while title, style sheets, scripts and head lines wait in their own members
 * until BuildDocumentHead writes them in order. A redirect is kept apart as a URL whose being
 * non-empty is the flag that makes OpenPage refuse. Escaping happens on entry for the text but at
 * build time for the title and file names, so those are stored raw.
 */
#include "SCA_HttpPage.h"

#include "SCA_Escape.h"

namespace {

// Appends ' name="value"' pairs of a field list through a callback.
template <class F>
void ForEachField(SCA_ConfigObj* obj, F f)
{
    SCA_Field* field = nullptr;
    // Stops at the first index that yields no field. A null value is passed on as "", so the
    // callbacks can test its first character directly.
    for (SCA_ULONG i = 0; obj->GetFieldByIndex(i, &field); ++i)
        f(field->GetName(), field->GetValue() ? field->GetValue() : "");
}

} // namespace

SCA_HttpPage::SCA_HttpPage()
{
    m_status = 1;
}

// Members get their defaults first, then the assignment fills them. A new member therefore has to
// be added to operator= or copies will lack it.
SCA_HttpPage::SCA_HttpPage(const SCA_HttpPage& other) : SCA_Object(other)
{
    *this = other;
}

SCA_HttpPage& SCA_HttpPage::operator=(const SCA_HttpPage& other)
{
    if (this == &other)
        return *this;
    m_status = other.m_status;
    m_title = other.m_title;
    m_bodyTags = other.m_bodyTags;
    // The cast is there because CopyFrom is given a non-const pointer while other is const.
    m_settings.CopyFrom(const_cast<SCA_ConfigObj*>(&other.m_settings));
    m_cssFiles.CopyFrom(const_cast<SCA_ConfigObj*>(&other.m_cssFiles));
    m_scripts.CopyFrom(const_cast<SCA_ConfigObj*>(&other.m_scripts));
    m_headData.CopyFrom(const_cast<SCA_ConfigObj*>(&other.m_headData));
    m_text = other.m_text;
    m_redirect = other.m_redirect;
    // Copying a std::function copies its captures, so captured pointers still refer to the same
    // objects in both pages. The page to write to comes as an argument, not from the captures.
    m_stream = other.m_stream;
    m_filter = other.m_filter;
    return *this;
}

int SCA_HttpPage::AddCssFile(const char* file, const char* media)
{
    return file && m_cssFiles.AddField(file, media ? media : "", 0);
}

int SCA_HttpPage::AddScript(const char* file, const char* type)
{
    return file && m_scripts.AddField(file, type ? type : "", 0);
}

int SCA_HttpPage::AddHeadData(const char* markup)
{
    SCA_Field* field = nullptr;
    // The markup is stored as the field's name, which BuildDocumentHead writes out unescaped.
    return markup && m_headData.AddField(markup, &field, 1, 0);
}

int SCA_HttpPage::OpenPage(const char* title)
{
    if (IsRedirect())
        return 0;
    // A null title keeps the one set earlier, while "" replaces it.
    if (title)
        SetTitle(title);
    return 1;
}

int SCA_HttpPage::AddString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Only arguments are escaped. The format's own text enters the page as it stands, so a value
    // must never be passed as the format.
    int ok = SCA_HttpFormatV(m_text, SCA_HttpEscape::Html, format, args);
    va_end(args);
    return ok;
}

int SCA_HttpPage::AddHtml(const SCA_HtmlText& html)
{
    m_text += html.Str();
    return 1;
}

int SCA_HttpPage::RedirectTo(const char* format, ...)
{
    std::string url;
    va_list args;
    va_start(args, format);
    int ok = SCA_HttpFormatV(url, SCA_HttpEscape::Url, format, args);
    va_end(args);
    // An empty URL is refused because IsRedirect would read it as no redirect. The URL is built in
    // a local, so on failure an earlier redirect stays in place.
    if (!ok || url.empty())
        return 0;
    // Arguments are percent-encoded by now, so a control character can only come from the format's
    // literal text. The unsigned type matters: as signed chars, bytes from 0x80 up would be
    // negative and fail the test.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return 0;
    m_redirect = std::move(url);
    return 1;
}

std::string SCA_HttpPage::BuildDocument()
{
    std::string doc = BuildDocumentHead();
    doc += GetDocumentTail();
    return doc;
}

std::string SCA_HttpPage::BuildDocumentHead()
{
    std::string doc = "<!DOCTYPE html>\n<html><head><meta charset='utf-8'>\n<title>";
    SCA_AppendHtmlShown(doc, m_title);
    doc += "</title>\n";
    ForEachField(&m_cssFiles, [&doc](const char* file, const char* media) {
        doc += "<link rel='stylesheet' type='text/css' href='";
        SCA_AppendHtmlString(doc, file);
        doc += "'";
        // Without a media value the attribute is left out.
        if (*media) {
            doc += " media='";
            SCA_AppendHtmlString(doc, media);
            doc += "'";
        }
        doc += ">\n";
    });
    ForEachField(&m_scripts, [&doc](const char* file, const char* type) {
        doc += "<script src='";
        SCA_AppendHtmlString(doc, file);
        doc += "'";
        if (*type) {
            doc += " type='";
            SCA_AppendHtmlString(doc, type);
            doc += "'";
        }
        doc += "></script>\n";
    });
    ForEachField(&m_headData, [&doc](const char* line, const char*) {
        doc += line;
        doc += "\n";
    });
    doc += "</head>\n<body";
    if (!m_bodyTags.empty()) {
        doc += " ";
        doc += m_bodyTags;
    }
    doc += ">\n";
    // The filter works on a copy, so m_text stays unfiltered and building the document again
    // doesn't filter it twice. It sees the body text only, not the head.
    if (m_filter) {
        std::string text = m_text;
        m_filter(&text);
        doc += text;
    } else {
        doc += m_text;
    }
    return doc;
}
