// The frame of every page: the header row (product and version, the menu of
// a logged-in page, the server time), the content division and its end.
//
// Every page also loads the one shared script, resources/pelimor.js, which
// gives buttons and the body their behaviour from data attributes: the pages'
// Content-Security-Policy allows no inline handler. Menu links carry no
// session id (the session travels in its cookie); the logout link carries
// the session's token, since it ends the session.
#include "SCA_DupWebSrv.h"

#include "SCA_DebugLog.h"
#include "SCA_Escape.h"
#include "SCA_HttpRequest.h"
#include "SCA_TimeFormat.h"
#include "SPP_Config.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Kept messages and pages of form posts: each session's newest
// kMaxKeptPerSession, and kMaxKeptMessages and kMaxKeptPageBytes for all
// sessions together; a page larger than kMaxKeptPageBytes alone is answered
// in place.
constexpr std::size_t kMaxKeptPerSession = 8;
constexpr std::size_t kMaxKeptMessages = 64;
constexpr std::size_t kMaxKeptPageBytes = 16u << 20;
// A way back longer than this is not taken from the Referer.
constexpr std::size_t kMaxBackLength = 2048;

// Where "Back" leads when the browser has no history to go back in (the
// button goes one step back otherwise; pages send no Referer to anyone, so
// one is seldom there): the page of this server that sent the request (the
// path and query of its Referer), else the status page, or "/login"
// without a session.
std::string BackLink(tagSCA_HTTP_WEB_DATA* web)
{
    std::string fallback = web->sessionValid ? "/status" : "/login";
    std::string referer = web->request->GetReferer();
    std::string host = web->request->GetHost();
    if (host.empty())
        return fallback;
    for (const char* scheme : {"https://", "http://"}) {
        std::string origin = std::string(scheme) + host + "/";
        if (referer.compare(0, origin.size(), origin) != 0)
            continue;
        std::string back = referer.substr(origin.size() - 1);
        if (back.size() > kMaxBackLength)
            return fallback;
        for (unsigned char c : back)
            if (c < 0x21 || c == 0x7F || c == '\\' || c == '\'' || c == '"')
                return fallback;
        // A page that needs a session leads nowhere without one.
        return web->sessionValid ? back : fallback;
    }
    return fallback;
}

// A message box whose own markup already leads somewhere (AddMessage's
// button, a link to a file) needs no button of the frame.
bool HasButton(const SCA_HtmlText& html)
{
    return html.Str().find("class='button'") != std::string::npos;
}

} // namespace

int SCA_DupWebSrv::AddPageHeader(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    page->AddScript("resources/pelimor.js", "text/javascript");
    char now[SCA_HTTP_TEXT_SIZE] = {};
    if (!SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":"))
        now[0] = 0;
    if (!page->AddString("<div id='header'><table border=0 padding=0 cellpadding=0 cellspacing=0 width='100%c'><tr>",
                         '%'))
        return 0;
    // A long product name is cut in the bar, whole in its title, so that
    // the bar keeps to the window.
    const std::string product = SCA_ShownName(m_productConfig->GetProductName()) + " v" + SPP_PRODUCT_VERSION;
    if (!page->AddString("<td width=%u align=left><span class='product_name' title='%s'>%s</span></td>", 220u,
                         product.c_str(), product.c_str()))
        return 0;
    if (web->sessionValid && web->sessionId[0]) {
        char token[SCA_HTTP_TEXT_SIZE] = {};
        BuildPostToken(web, token, sizeof(token), nullptr);
        page->AddString("<td align=center><div class='header_menu'>");
        page->AddString("<a href='status'>Home</a> -");
        page->AddString("<a href='settings'>Settings</a> -");
        SCA_ULONG errors = m_debugLog->GetErrorCount();
        if (errors)
            page->AddString("<a class='menu_errors' href='message_console'>" SCA_FMT_UL " Error%s</a> -", errors,
                            errors == 1 ? "" : "s");
        page->AddString("<a href='help'>Help</a> -");
        page->AddString("<a href='about'>About</a> -");
        page->AddString("<a href='logout?token=%s'>Logout</a>", token);
        page->AddString("</div></td>");
    } else {
        page->AddString("<td></td>");
    }
    if (!page->AddString("<td width=%u align=right id='stime'>%s</td>", 220u, now))
        return 0;
    if (!page->AddString("</tr></table></div>"))
        return 0;
    return page->AddString("<div id='content'>") ? 1 : 0;
}

int SCA_DupWebSrv::AddPageFooter(tagSCA_HTTP_WEB_DATA* web)
{
    web->reply->page.AddString("</div>");
    return 1;
}

int SCA_DupWebSrv::FrameMessage(tagSCA_HTTP_WEB_DATA* web, int result)
{
    tagSCA_HTTP_REPLY* reply = web->reply;
    SCA_HttpPage* page = &reply->page;
    if (!result || reply->replyKind != SCA_HTTP_REPLY_PAGE || reply->feed || page->IsRedirect() || page->IsStream() ||
        page->GetText().empty() || page->GetText().find("<div id='header'>") != std::string::npos)
        return result;
    SCA_HtmlText message = page->TakeHtml();
    std::string back = BackLink(web);
    // A refusal keeps its status (a script or a client reads it); the
    // messages that end a post the page took are sent on to a page of their
    // own, so that Back never posts the form again.
    if (web->request->GetMethod() == SCA_HTTP_METHOD_POST && web->sessionValid && reply->statusCode < 400) {
        KeptMessage kept;
        kept.html = message;
        kept.back = back;
        KeepAndRedirect(web, std::move(kept));
        return result;
    }
    // The page the handler meant to show is gone: its onload hook with it.
    page->SetBodyTags("");
    page->OpenPage(nullptr);
    AddPageHeader(web);
    page->AddHtml(message);
    if (!HasButton(message)) {
        if (web->sessionValid)
            page->AddString("<div class='toolbar way_back'><a href='%s' data-back>Back</a></div>", back.c_str());
        else
            page->AddString("<div class='toolbar way_back'><a href='%s'>Login</a></div>", back.c_str());
    }
    AddPageFooter(web);
    return result;
}

int SCA_DupWebSrv::KeepPostedPage(tagSCA_HTTP_WEB_DATA* web, int result)
{
    tagSCA_HTTP_REPLY* reply = web->reply;
    SCA_HttpPage* page = &reply->page;
    if (!result || web->request->GetMethod() != SCA_HTTP_METHOD_POST || !web->sessionValid ||
        reply->replyKind != SCA_HTTP_REPLY_PAGE || reply->feed || page->IsRedirect() || page->IsStream() ||
        reply->statusCode >= 400 || page->GetText().empty() || page->GetDataLength() > kMaxKeptPageBytes)
        return result;
    KeptMessage kept;
    kept.page = std::make_shared<const SCA_HttpPage>(*page);
    KeepAndRedirect(web, std::move(kept));
    return result;
}

void SCA_DupWebSrv::KeepAndRedirect(tagSCA_HTTP_WEB_DATA* web, KeptMessage kept)
{
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> guard(m_messageLock);
        id = m_nextMessageId++;
        kept.id = id;
        kept.session = web->sessionId;
        if (kept.page)
            m_keptPageBytes += kept.page->GetDataLength();
        m_messages.push_back(std::move(kept));
        TrimKeptMessagesLocked();
    }
    web->reply->statusCode = 200;
    // The answer is the redirect alone: what the page held is kept.
    web->reply->page = SCA_HttpPage();
    web->reply->page.RedirectTo("message?id=%s", std::to_string(id).c_str());
}

void SCA_DupWebSrv::TrimKeptMessagesLocked()
{
    auto drop = [this](std::deque<KeptMessage>::iterator it) {
        if (it->page)
            m_keptPageBytes -= it->page->GetDataLength();
        m_messages.erase(it);
    };
    // The newest message's session keeps its own last few: its older posts
    // give way to its newer ones, not to another session's.
    const std::string session = m_messages.back().session;
    std::size_t own = 0;
    for (const KeptMessage& m : m_messages)
        own += m.session == session;
    for (auto it = m_messages.begin(); own > kMaxKeptPerSession;) {
        if (it->session == session) {
            drop(it);
            --own;
            it = m_messages.begin();
        } else {
            ++it;
        }
    }
    // Over the bound for all: the session that holds the most (messages,
    // or page bytes when those are over) gives its oldest, so no session's
    // posts push out the few another keeps. The message just kept goes last.
    while (m_messages.size() > kMaxKeptMessages || m_keptPageBytes > kMaxKeptPageBytes) {
        const bool bytes = m_keptPageBytes > kMaxKeptPageBytes;
        std::unordered_map<std::string, std::size_t> held;
        for (auto it = m_messages.begin(); it + 1 != m_messages.end(); ++it)
            held[it->session] += bytes ? (it->page ? it->page->GetDataLength() : 0) : 1;
        auto victim = m_messages.end();
        std::size_t most = 0;
        for (auto it = m_messages.begin(); it + 1 != m_messages.end(); ++it)
            if (held[it->session] > most || victim == m_messages.end()) {
                most = held[it->session];
                victim = it;
            }
        if (victim == m_messages.end())
            break;
        drop(victim);
    }
}

int SCA_DupWebSrv::ShowMessage(tagSCA_HTTP_WEB_DATA* web)
{
    const char* id = web->urlParams->GetFieldText("id");
    std::string wanted = id ? id : "";
    SCA_HtmlText html;
    std::string back;
    std::shared_ptr<const SCA_HttpPage> kept;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_messageLock);
        for (const KeptMessage& m : m_messages)
            if (std::to_string(m.id) == wanted && m.session == web->sessionId) {
                html = m.html;
                back = m.back;
                kept = m.page;
                found = true;
            }
    }
    SCA_HttpPage* page = &web->reply->page;
    if (!found) {
        AddInfoMessage(page, 200, 1, "This message is no longer available.");
        return 1;
    }
    if (kept) {
        *page = *kept;
        return 1;
    }
    page->OpenPage(nullptr);
    AddPageHeader(web);
    page->AddHtml(html);
    if (!HasButton(html))
        page->AddString("<div class='toolbar way_back'><a href='%s' data-back>Back</a></div>", back.c_str());
    AddPageFooter(web);
    return 1;
}
