// The frame the report pages share: a page opened with the server's header,
// and the post token their forms carry.
#pragma once

#include "SCA_DupWebSrv.h"
#include "SCA_HttpServer.h"

#include <string>

namespace sca_web {

// Opens the page with its title under the server's header; the script is
// added and the body's onload hook set first when given. 1, or 0 when the
// page cannot be opened.
inline int OpenFramed(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, const char* title,
                      const char* script = nullptr, const char* onload = nullptr)
{
    SCA_HttpPage* page = &web->reply->page;
    if (script)
        page->AddScript(script, "text/javascript");
    if (onload)
        page->SetBodyTags((std::string("data-onload='") + onload + "'").c_str());
    if (!page->OpenPage(title))
        return 0;
    srv->AddPageHeader(web);
    return 1;
}

// The post token of the session for the scope (nullptr: the plain one).
inline std::string Token(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, const char* scope = nullptr)
{
    char token[SCA_HTTP_TEXT_SIZE] = {};
    srv->BuildPostToken(web, token, sizeof(token), scope);
    return token;
}

} // namespace sca_web
