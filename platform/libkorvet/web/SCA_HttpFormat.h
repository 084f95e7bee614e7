// Formatting of web output from outside values.
//
// The web pages and feeds are written with printf-style formats whose
// literal text is the program's own markup and whose "%s" arguments are
// values (names, paths, messages) that may come from outside. Every "%s"
// argument is escaped for the output it lands in, so no value can add markup:
//   - HTML (SCA_HttpPage::AddString, SCA_HtmlText::Format): SCA_AppendHtmlShown,
//     safe in text and in quoted attribute values, with the invisible
//     direction marks shown as escapes ("\u202e") so that no name can show
//     reordered;
//   - XML (the feeds, SCA_HttpFormatXml): SCA_AppendXmlShown, the direction
//     marks escaped as in pages, since the pages show the feeds' values;
//   - URL (SCA_HttpPage::RedirectTo, SCA_HttpFormatUrl): percent-encoded as a
//     query value (SCA_UrlEncode).
// Numbers and characters are formatted as printf does. A "%s" precision cuts
// the value before it is escaped, on a character boundary. "%n" and any
// conversion printf does not know refuse the whole call.
//
// A link whose query carries a value is written with the value encoded:
//   page->AddString("<a href='command?name=%s'>%s</a>", SCA_UrlEncode(name).c_str(), name);
// (the encoded text holds no HTML special character, so escaping leaves it).
//
// Markup that the program builds in pieces is carried as SCA_HtmlText, the
// one type that SCA_HttpPage::AddHtml appends unescaped: it can only be made
// from a literal or from an escaping format.
#pragma once

#include "SCA_Types.h"

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

enum class SCA_HttpEscape { Html, Xml, Url };

// Appends the formatted text to out. 1, or 0 (out unchanged) for a refused
// format or a null argument to "%s".
int SCA_HttpFormatV(std::string& out, SCA_HttpEscape escape, const char* format, va_list args);
int SCA_HttpFormat(std::string& out, SCA_HttpEscape escape, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// One line of an XML feed, every "%s" argument XML-escaped ("" when refused).
std::string SCA_HttpFormatXml(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A URL, every "%s" argument encoded as a query value ("" when refused).
std::string SCA_HttpFormatUrl(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Percent-encoding of a query value or path segment: every byte other than
// A-Z a-z 0-9 - . _ ~ as %XX.
std::string SCA_UrlEncode(std::string_view text);

// A piece of HTML that is safe to append as it stands.
class SCA_HtmlText {
public:
    SCA_HtmlText() = default;
    // The program's own markup, given as a literal.
    template <std::size_t N>
    static SCA_HtmlText Literal(const char (&markup)[N])
    {
        SCA_HtmlText t;
        t.m_html.assign(markup, N - 1);
        return t;
    }
    // Markup with every "%s" argument HTML-escaped (empty when refused).
    static SCA_HtmlText Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The same from an argument list: 1, or 0 (out unchanged) when refused.
    static int FormatV(SCA_HtmlText* out, const char* format, va_list args);
    // Appends more markup of the same kind.
    SCA_HtmlText& Append(const SCA_HtmlText& more)
    {
        m_html += more.m_html;
        return *this;
    }
    const std::string& Str() const { return m_html; }
    bool Empty() const { return m_html.empty(); }

private:
    friend class SCA_HttpPage; // hands its own built text back as markup
    std::string m_html;
};
