// The HTML page a handler builds.
//
// A handler opens the page (OpenPage), adds its text with AddString, whose
// "%s" arguments are always HTML-escaped (SCA_HttpFormat.h), and leaves the
// rest to the core, which wraps the text in the document: the title, the
// style sheets and scripts (all escaped as attribute values), the head lines
// and the body attributes. The only text added unescaped is the program's
// own: AddHtml (an SCA_HtmlText), AddHeadData and SetBodyTags, which callers
// give literals or SCA_HtmlText only. Inline script is not allowed by the
// pages' Content-Security-Policy: behaviour goes into script files bound to
// data attributes.
//
// A page too large to hold whole is sent as it is built: SetStream gives a
// function the core calls, after sending the text added so far, until it
// returns 0; the page's text is emptied before each call and what the call
// adds (through AddString, escaped as always) is sent at once. The function
// runs on the connection's thread after the handler has returned, so it
// keeps alive (in its captures) whatever it reads.
//
// RedirectTo turns the answer into a redirect (303 See Other) to a URL of
// this server: the format's text is the program's own and every "%s"
// argument is percent-encoded.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_HttpFormat.h"

#include <functional>
#include <string>

class SCA_HttpPage : public SCA_Object {
public:
    SCA_HttpPage();
    // Deep copies.
    SCA_HttpPage(const SCA_HttpPage& other);
    SCA_HttpPage& operator=(const SCA_HttpPage& other);

    // Plain text; escaped when the document is written.
    const char* GetTitle() const { return m_title.c_str(); }
    void SetTitle(const char* text) { m_title = text ? text : ""; }
    // Attributes of the body element: the program's own markup only.
    const char* GetBodyTags() const { return m_bodyTags.c_str(); }
    void SetBodyTags(const char* markup) { m_bodyTags = markup ? markup : ""; }

    // One field per style sheet (name = file, value = media) and per script
    // (name = file, value = type); head lines without a value.
    SCA_ConfigObj* GetCssFiles() { return &m_cssFiles; }
    int AddCssFile(const char* file, const char* media);
    SCA_ConfigObj* GetScripts() { return &m_scripts; }
    int AddScript(const char* file, const char* type);
    // A line of the program's own markup for the head element.
    int AddHeadData(const char* markup);
    SCA_ConfigObj* GetPageSettings() { return &m_settings; }

    // Starts the page: sets the title when one is given. 1; 0 once the
    // answer has become a redirect.
    int OpenPage(const char* title);
    // Appends the formatted text, every "%s" argument HTML-escaped. 1, or 0
    // when the format is refused (nothing is appended).
    int AddString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends markup the program built (see SCA_HtmlText). 1.
    int AddHtml(const SCA_HtmlText& html);
    // Forgets the text added so far (a whole-page message replaces it).
    void ClearText() { m_text.clear(); }
    // Makes the answer a redirect to the formatted URL, every "%s" argument
    // percent-encoded. 1, or 0 for a refused format or a URL holding a
    // control character.
    int RedirectTo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int IsRedirect() const { return !m_redirect.empty(); }
    const char* GetRedirectUrl() const { return m_redirect.c_str(); }

    // Hands over the text added so far as markup (all of it came through
    // AddString or AddHtml), leaving the page's text empty: a frame can then
    // be put around it.
    SCA_HtmlText TakeHtml()
    {
        SCA_HtmlText html;
        html.m_html.swap(m_text);
        return html;
    }
    // The text added so far.
    const std::string& GetText() const { return m_text; }
    // Hands over the text added so far, leaving the page's text empty.
    std::string TakeText()
    {
        std::string text;
        text.swap(m_text);
        return text;
    }
    SCA_ULONG GetDataLength() const { return static_cast<SCA_ULONG>(m_text.size()); }
    const char* GetDataBuffer() const { return m_text.c_str(); }
    // 1 once the page holds text.
    int IsOpen() const { return GetDataLength() > 0; }

    // The whole document the core sends: doctype, head (charset, escaped
    // title, style sheets, scripts, head lines), body with its attributes
    // and the text.
    std::string BuildDocument();
    // The document in parts, for a streamed page: everything up to the text
    // added so far (included), and the end after the last part.
    std::string BuildDocumentHead();
    static const char* GetDocumentTail() { return "\n</body></html>\n"; }

    // A rewrite of the program's own text that every part of the page goes
    // through as it is sent (the text up to BuildDocumentHead, each streamed
    // part); it sees and returns markup the page built. Copied with the page.
    void SetTextFilter(std::function<void(std::string*)> filter) { m_filter = std::move(filter); }

    // The streamed form (see above).
    void SetStream(std::function<int(SCA_HttpPage*)> more) { m_stream = std::move(more); }
    int IsStream() const { return m_stream ? 1 : 0; }
    // Empties the text and asks the stream function for the next part: its
    // result (0 after the last part, also without a function).
    int NextStreamPart()
    {
        m_text.clear();
        int more = m_stream ? m_stream(this) : 0;
        if (m_filter)
            m_filter(&m_text);
        return more;
    }

private:
    std::string m_title;
    std::string m_bodyTags;
    SCA_ConfigObj m_settings{"PageSettings"};
    SCA_ConfigObj m_cssFiles{"CssFiles"};
    SCA_ConfigObj m_scripts{"Scripts"};
    SCA_ConfigObj m_headData{"HeadData"};
    std::string m_text;
    std::string m_redirect;
    std::function<int(SCA_HttpPage*)> m_stream;
    std::function<void(std::string*)> m_filter;
};
