// The frame every page is built in: the header opens the content division,
// the footer closes it.
#include "SCA_DupWebSrv.h"

int SCA_DupWebSrv::AddPageHeader(tagSCA_HTTP_WEB_DATA* web)
{
    return web && web->reply->page.AddString("<div id='content'>");
}

int SCA_DupWebSrv::AddPageFooter(tagSCA_HTTP_WEB_DATA* web)
{
    if (web)
        web->reply->page.AddString("</div>");
    return 1;
}
