// Login, logout, the session check and the form tokens of the web pages.
//
// A login makes a new random session in the controller's table
// (SCA_WebSessionTable) and hands its id to the browser only in the cookie
// "sid" (HttpOnly, SameSite=Strict, Path=/, Secure over HTTPS). The id is
// never written into a page, a URL or the log. A failed login is answered at
// once; the next try from that address group, and for that account, waits
// longer each time (SCA_LoginThrottle, shared with the control port, which
// states the bounds); a try during its wait is refused unchecked with the
// seconds left. Failed and refused tries are logged with the name and the
// peer (never the password) through the server's repeated-line counter: the
// first at once, the rest counted.
#include "SCA_DupWebSrv.h"

#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_HttpDecode.h"
#include "SCA_LoginThrottle.h"
#include "SCA_LogonUser.h"
#include "SCA_NetPeer.h"
#include "SCA_PelimorService.h"
#include "SCA_Report.h"
#include "SCA_SameSecret.h"
#include "SCA_SppUserList.h"
#include "SCA_Sync.h"
#include "SCA_WebSessionTable.h"
#include "SCA_WipeGuard.h"
#include "SPP_Config.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The kind of the counted log lines of refused logins.
constexpr char kFailedLoginKind[] = "SCA_DupWebSrv::Login: failed web logins";
// The one page that may carry a body larger than a form.
constexpr std::string_view kUploadPage = "/restore_configuration";
// Longest user name and password the login reads.
constexpr std::size_t kLoginFieldMax = 260;

// How many entries of the name the object holds.
SCA_ULONG CountFields(SCA_ConfigObj* obj, const char* name)
{
    SCA_ULONG n = 0;
    for (SCA_ULONG i = 0; obj && i < obj->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (obj->GetFieldByIndex(i, &f) && f && std::strcmp(f->GetName(), name) == 0)
            ++n;
    }
    return n;
}

std::string SessionCookie(const char* id, int secure)
{
    std::string value =
        std::string(SCA_DUP_WEB_SESSION_COOKIE) + "=" + (id ? id : "") + "; HttpOnly; SameSite=Strict; Path=/";
    if (!id || !*id)
        value += "; Max-Age=0";
    if (secure)
        value += "; Secure";
    return value;
}

} // namespace

int SCA_DupWebSrv::MayCarryLargeBody(SCA_HttpRequest* head)
{
    std::string_view url = head->GetUrl();
    if (url.substr(0, url.find('?')) != kUploadPage)
        return 0;
    std::string id;
    if (SCA_HttpFindCookie(head->GetCookieHeader(), SCA_DUP_WEB_SESSION_COOKIE, &id) != 1 || id.empty() ||
        id.size() > SCA_HTTP_TEXT_SIZE || !IsValidSession(nullptr, id.c_str()))
        return 0;
    return EnsurePrivateFilesDir();
}

bool SCA_DupWebSrv::IsValidSession(tagSCA_HTTP_WEB_DATA*, const char* id)
{
    return id && *id && m_sessions->Check(id) == 1;
}

int SCA_DupWebSrv::BuildPostToken(tagSCA_HTTP_WEB_DATA* web, char* buffer, SCA_ULONG size, const char* scope)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    if (!web->sessionValid || !web->sessionId[0])
        return 0;
    return m_sessions->BuildToken(web->sessionId, scope, buffer, size);
}

namespace {

int CheckTokenIn(SCA_DupWebSrv* srv, SCA_WebSessionTable* sessions, tagSCA_HTTP_WEB_DATA* web, SCA_ConfigObj* fields,
                 const char* scope)
{
    std::string token;
    SCA_ULONG count = CountFields(fields, "token");
    if (count == 0 || !fields->GetField("token", &token) || token.empty()) {
        srv->AddErrorMessage(&web->reply->page, 200, 1, "Cannot access the security token.");
        return 0;
    }
    if (count > 1 || !web->sessionValid || !sessions->CheckToken(web->sessionId, scope, token.c_str())) {
        srv->AddErrorMessage(&web->reply->page, 200, 1, "The security token is invalid.");
        return 0;
    }
    return 1;
}

} // namespace

int SCA_DupWebSrv::CheckPostToken(tagSCA_HTTP_WEB_DATA* web, const char* scope)
{
    return CheckTokenIn(this, m_sessions, web, web->request->GetPostData(), scope);
}

int SCA_DupWebSrv::CheckLinkToken(tagSCA_HTTP_WEB_DATA* web, const char* scope)
{
    return CheckTokenIn(this, m_sessions, web, web->urlParams, scope);
}

int SCA_DupWebSrv::Login(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_HttpRequest* request = web->request;
    if (request->GetMethod() == SCA_HTTP_METHOD_GET) {
        if (!page->OpenPage("Login"))
            return 0;
        AddPageHeader(web);
        page->AddString("<form method='POST' action='login'>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='login'>");
        page->AddString("<tr><th>%s Login</th></tr>", SCA_ShownName(m_productConfig->GetProductName()).c_str());
        page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                        "class='login_data'>",
                        '%');
        page->AddString("<tr><td>User Name:</td><td><input type='text' name='username' maxlength=%zu></td></tr>",
                        kLoginFieldMax);
        page->AddString("<tr><td>Password:</td><td><input type='password' name='password' maxlength=%zu></td></tr>",
                        kLoginFieldMax);
        page->AddString("</table></td></tr>");
        page->AddString("</table>");
        page->AddString("<input type=submit value='Login'>");
        page->AddString("<input type='button' value='Cancel' data-location='/'>");
        page->AddString("</form>");
        AddPageFooter(web);
        return 1;
    }
    if (request->GetMethod() != SCA_HTTP_METHOD_POST)
        return 1;

    SCA_ConfigObj* post = request->GetPostData();
    std::string user, password;
    SCA_WipeGuard wipePassword(password);
    if (CountFields(post, "username") != 1 || !post->GetField("username", &user) || user.empty()) {
        AddErrorMessage(page, 200, 1, "User name is missing.");
        return 1;
    }
    if (CountFields(post, "password") != 1 || !post->GetField("password", &password) || password.empty()) {
        AddErrorMessage(page, 200, 1, "Password is missing.");
        return 1;
    }

    // The address's and the account's waits come first: a try during one
    // is answered at once without looking at the password.
    const std::string peer = request->GetPeerAddress();
    const std::string account = user.substr(0, kLoginFieldMax + 1);
    if (SCA_ULONG wait = m_loginThrottle->Admit(account, peer)) {
        GetRepeatedReport()->Report(SCA_LEVEL_WARNING, kFailedLoginKind,
                                    "SCA_DupWebSrv::Login: login refused for " + SCA_ShownText(user) + " from " +
                                        SCA_ShownText(peer) + " (too soon after failed logins)");
        web->reply->statusCode = 429;
        web->reply->AddHeader("Retry-After", std::to_string(wait).c_str());
        AddErrorMessage(page, 200, 1, "Too many failed logins. Try again in %s %s.", std::to_string(wait).c_str(),
                        wait == 1 ? "second" : "seconds");
        return 1;
    }

    int accepted = 0;
    const char* why = "wrong user name or password";
    SCA_WebSessionUser owner;
    owner.name = user;
    if (user.size() <= kLoginFieldMax && password.size() <= kLoginFieldMax && user.find('\0') == std::string::npos &&
        password.find('\0') == std::string::npos) {
        std::string serverUser, serverPassword;
        SCA_WipeGuard wipeServerPassword(serverPassword);
        int osLogon = 0, listed = 0;
        m_service->Read([&] {
            osLogon = m_userConfig->GetEnableOsLogon();
            serverUser = m_userConfig->GetServerUserName();
            serverPassword = m_userConfig->GetServerPassword();
            SCA_SppUser* entry = nullptr;
            listed = m_userConfig->GetUserList()->GetUser(user.c_str(), &entry) && entry;
            if (listed)
                owner.userId = entry->GetUserId();
            return 1;
        });
        // A system account carries the rights of its server user; the
        // server's own account carries every right.
        owner.allRights = !osLogon;
        if (osLogon) {
            // The system must accept the account and the server must list it.
            SCA_ULONG error = 0;
            if (!listed)
                why = "not a server user";
            else if (!SCA_LogonUser(user.c_str(), password.c_str(), 0, &error))
                why = "refused by the system logon";
            else
                accepted = 1;
        } else {
            int sameUser = SCA_SameSecret(user, serverUser);
            int samePassword = SCA_SameSecret(password, serverPassword);
            if (sameUser && samePassword) {
                // The built-in account on its published password opens only
                // from this machine until the password is changed.
                if (SPP_Config::IsBuiltInAccount(serverUser.c_str(), serverPassword.c_str()) &&
                    !SCA_IsLoopbackAddress(request->GetPeerAddress()))
                    why = "the built-in account with its default password is accepted only from this machine";
                else
                    accepted = 1;
            }
        }
    }
    // The password goes as soon as it was checked; the guard covers the
    // earlier ways out.
    SCA_Wipe(password);

    char id[SCA_WEB_SESSION_ID_SIZE] = {};
    SCA_WipeGuard wipeId(id);
    if (accepted && !m_sessions->Create(owner, id, sizeof(id))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv::Login: cannot make a session");
        accepted = 0;
    }
    if (!accepted) {
        // The admitted try already counts as a failure.
        GetRepeatedReport()->Report(SCA_LEVEL_WARNING, kFailedLoginKind,
                                    "SCA_DupWebSrv::Login: login failed for " + SCA_ShownText(user) + " from " +
                                        SCA_ShownText(peer) + " (" + why + ")");
        AddErrorMessage(page, 200, 1, "The specified user name and/or password is incorrect.");
        return 1;
    }
    m_loginThrottle->Succeeded(account, peer);
    MarkPeerKnown(peer.c_str());
    SCA_REPORT(SCA_LEVEL_INFO, "SCA_DupWebSrv::Login: %s logged in from %s", SCA_ShownText(user).c_str(),
               SCA_ShownText(request->GetPeerAddress()).c_str());
    web->reply->AddHeader("Set-Cookie", SessionCookie(id, request->IsSecure()).c_str());
    page->RedirectTo("status");
    return 1;
}

int SCA_DupWebSrv::Logout(tagSCA_HTTP_WEB_DATA* web)
{
    if (CheckRequestSession(web) == 1) {
        if (!CheckLinkToken(web, nullptr))
            return 1;
        m_sessions->End(web->sessionId);
        web->sessionValid = 0;
        SCA_Wipe(web->sessionId);
    }
    web->reply->AddHeader("Set-Cookie", SessionCookie(nullptr, web->request->IsSecure()).c_str());
    web->reply->page.RedirectTo("/");
    return 1;
}

int SCA_DupWebSrv::RenewAllSessions(tagSCA_HTTP_WEB_DATA* web, const char* userName)
{
    SCA_WebSessionTable* sessions = m_sessions;
    // The browser goes on as whom it was: the server's own account under its
    // new name, a system account as itself with its own rights.
    SCA_WebSessionUser owner;
    if (!web->sessionValid || !sessions->Check(web->sessionId, &owner))
        owner = SCA_WebSessionUser{};
    if (owner.allRights || owner.name.empty())
        owner.name = userName ? userName : "";
    sessions->EndAll();
    web->sessionValid = 0;
    SCA_Wipe(web->sessionId);
    char id[SCA_WEB_SESSION_ID_SIZE] = {};
    SCA_WipeGuard wipeId(id);
    if (!sessions->Create(owner, id, sizeof(id))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: cannot make a session");
        web->reply->AddHeader("Set-Cookie", SessionCookie(nullptr, web->request->IsSecure()).c_str());
        return 0;
    }
    web->reply->AddHeader("Set-Cookie", SessionCookie(id, web->request->IsSecure()).c_str());
    return 1;
}
