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
#include "SCA_PelimorCtrl.h"
#include "SCA_TimeFormat.h"
#include "SPP_Config.h"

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
    if (!page->AddString("<td width=%u align=left>%s v%s</td>", 220u, m_productConfig->GetProductName(),
                         SPP_PRODUCT_VERSION))
        return 0;
    if (web->sessionValid && web->sessionId[0]) {
        char token[SCA_HTTP_TEXT_SIZE] = {};
        BuildPostToken(web, token, sizeof(token), nullptr);
        page->AddString("<td align=center><div class='header_menu'>");
        page->AddString("<a href='status'>Home</a> -");
        page->AddString("<a href='settings'>Settings</a> -");
        SCA_ULONG errors = m_ctrl->GetDebugLog()->GetErrorCount();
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
