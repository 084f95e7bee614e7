/*
 * Routes HTTP requests for the product's web console to page handlers, and serves resource and
 * report files from disk. HandleRequest splits the URL, sends the fixed file routes to their own
 * senders and looks up other names in the table filled by AddWebCommand. A session page then
 * passes the cookie check, the rights check, the method check and, where the page asks for it, a
 * token check before its handler runs. File senders do their own session and rights checks, accept
 * a single name, and hand an open descriptor to the reply. Lists shared between requests are
 * guarded by mutexes, and user data is read through the service's Read.
 */
#include "SCA_DupWebSrv.h"

#include "SCA_ConfigSaver.h"
#include "SCA_DupCommand.h"

#include "SCA_DataRoot.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_Escape.h"
#include "SCA_HttpDecode.h"
#include "SCA_PelimorService.h"
#include "SCA_Report.h"
#include "SCA_SppUserList.h"
#include "SCA_Sync.h"
#include "SCA_WebRefusedControls.h"
#include "SCA_WebSessionTable.h"
#include "SPP_Config.h"
#include "SPP_UserPermission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

constexpr char kPrivateDirName[] = "webfiles";
// Names of missing shipped files logged; past it a missing file is not
// logged again (a client asking for many made-up names fills no log).
constexpr std::size_t kMaxMissingReported = 64;

// The directory of the running program, or "" when /proc does not say.
std::string ProgramDir()
{
    // readlink writes no terminating zero, so the text is built from the returned length. With the
    // program at /opt/x/bin/prog the result is /opt/x/bin.
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    std::string text(path, static_cast<std::size_t>(n));
    std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

// Closes a descriptor at the end of a scope.
struct FdCloser {
    // Owned by this struct, and a negative value means there is nothing to close. Don't copy an
    // instance: both copies would close the same descriptor.
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

SCA_DupWebSrv::SCA_DupWebSrv(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                             const SCA_ServerParts& parts, SCA_WebSessionTable* sessions)
    : SCA_HttpServer(config), m_productConfig(config), m_userConfig(user), m_taskManager(parts.taskManager),
      m_reportManager(parts.reportManager), m_reportViews(parts.reportViews), m_params(params), m_saver(parts.saver),
      m_service(parts.service), m_debugLog(parts.debugLog), m_requests(parts.requests), m_sessions(sessions),
      m_loginThrottle(parts.loginThrottle)
{
    // Without a login throttle the setup stops here, so the hooks, the upload directory and the
    // status of 1 below are not set.
    if (!m_loginThrottle)
        return;
    // The status pages show the command list from a copy while a save reads it.
    m_saver->SetReadingHooks(SCA_DupWebKeepStatusCopy, SCA_DupWebDropStatusCopy);
    // An upload is written as it arrives beside the other private files.
    SetUploadDirectory(GetPrivateFilesDir());
    // Every browser's connections make notes (a handshake it restarted, a
    // close without notice): they are for debugging, not the console.
    SetConnectionNotes(user->GetDebugLevel() != 0);
    // OpenShippedFile tries this directory second. It stays unset when the program's path is
    // unknown, and the search then skips it.
    std::string programDir = ProgramDir();
    if (!programDir.empty())
        m_besideProgramDir = programDir + "/httpd";
    m_status = 1;
}

SCA_DupWebSrv::~SCA_DupWebSrv()
{
    // No handler may run on a half-destroyed server, and no web task may
    // outlive it.
    StopAll();
    DestroyWebTasks();
}

// Adds a page to the table and returns 1, or reports the reason and returns 0. The table takes no
// lock here or in FindWebCommand, so registration belongs before requests are handled.
int SCA_DupWebSrv::AddWebCommand(const tagSCA_DUP_WEB_CMD& page)
{
    const char* name = page.name;
    if (!name || !*name || std::strlen(name) > SCA_HTTP_TEXT_SIZE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc command - %s", name ? name : "");
        return 0;
    }
    if (FindWebCommand(name)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: Duplicate command name - %s", name);
        return 0;
    }
    // A page open to anyone names no operation; a session page names what
    // it needs.
    bool open = page.access == SCA_PELIMOR_ANYONE;
    bool names = page.access != 0 && !open;
    for (SCA_ULONG op : page.ops) {
        if (op == SCA_DUP_WEB_NO_OP)
            continue;
        names = true;
        if (op > SCA_DUP_WEB_NO_OP || open)
            names = false;
    }
    // A session page must name at least one operation or an access value of its own; with access 0
    // and nothing but SCA_DUP_WEB_NO_OP in ops it is turned away. A page without a session must
    // say SCA_PELIMOR_ANYONE outright, so forgetting needsSession does not quietly open a page.
    if (page.needsSession ? !names : !open) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: the page names no valid access - %s", name);
        return 0;
    }
    m_pages.push_back(page);
    return 1;
}

// The match is exact. HandleRequest and IsRefusedUrl lower-case the name first, so a page
// registered with a capital letter would not be found by them. The result points into the table
// and is not the caller's to free.
const tagSCA_DUP_WEB_CMD* SCA_DupWebSrv::FindWebCommand(const char* name) const
{
    for (const auto& cmd : m_pages)
        if (std::strcmp(cmd.name, name) == 0)
            return &cmd;
    return nullptr;
}

// Frames the finished page itself and returns the result of that, so a caller returns this value
// directly. The text goes in as an argument to "%s", which keeps a percent sign in it from being
// read as a format.
int SCA_DupWebSrv::ErrorPage(tagSCA_HTTP_WEB_DATA* web, unsigned status, const char* text)
{
    web->reply->replyKind = SCA_HTTP_REPLY_PAGE;
    web->reply->statusCode = status;
    AddErrorMessage(&web->reply->page, 200, 1, "%s", text);
    return FrameMessage(web, 1);
}

// Returns 1 for a live session, 0 when there is no cookie or an empty one, and -1 for a cookie
// that can't be used. Callers need the difference to answer "missing" or "invalid". Only a result
// of 1 sets sessionValid and sessionId, which GetSessionRights relies on.
int SCA_DupWebSrv::CheckRequestSession(tagSCA_HTTP_WEB_DATA* web)
{
    std::string id;
    int found = web->request->GetCookie(SCA_DUP_WEB_SESSION_COOKIE, &id);
    if (found == 0 || (found == 1 && id.empty()))
        return 0;
    if (found < 0 || id.size() > SCA_HTTP_TEXT_SIZE || !IsValidSession(web, id.c_str()))
        return -1;
    web->sessionValid = 1;
    // Copies the terminating zero too. The size check above allows exactly SCA_HTTP_TEXT_SIZE
    // characters, so sessionId needs room for one byte more than that.
    std::memcpy(web->sessionId, id.c_str(), id.size() + 1);
    MarkPeerKnown(web->request->GetPeerAddress());
    return 1;
}

// Call CheckRequestSession first: until sessionValid is set this gives no rights. The session is
// checked again here to learn its owner. An owner flagged allRights needs no entry in the user
// list, while one without a user id, or whose user is gone from the list, gets 0.
SCA_ULONG SCA_DupWebSrv::GetSessionRights(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSessionUser owner;
    if (!web->sessionValid || !m_sessions->Check(web->sessionId, &owner))
        return 0;
    if (owner.allRights)
        return SCA_PERM_ALL_BITS;
    if (owner.userId == SCA_NONE)
        return 0;
    return m_service->Read([&]() -> int {
        SCA_SppUser* user = nullptr;
        if (!m_userConfig->GetUserList()->GetUser(owner.userId, &user) || !user)
            return 0;
        return static_cast<int>(user->GetPermissions() & SCA_PERM_ALL_BITS);
    });
}

// Every operation the page names must pass, and then the page's own access bits. On a refusal,
// denied holds one missing permission bit for the message, or 0 when the page's definition itself
// is the reason.
int SCA_DupWebSrv::IsPageAllowed(const tagSCA_DUP_WEB_CMD& page, SCA_ULONG rights, SCA_ULONG* denied)
{
    *denied = 0;
    bool named = page.access != 0;
    for (SCA_ULONG op : page.ops) {
        if (op == SCA_DUP_WEB_NO_OP)
            continue;
        // Values above the marker are refused before they can be used as an index into the
        // operation table.
        if (op > SCA_DUP_WEB_NO_OP)
            return 0;
        named = true;
        const SCA_PelimorOperation& row = SCA_PelimorOperation::GetTable()[op];
        if (!SCA_PelimorOperation::IsKnownAccess(row.access))
            return 0;
        // As the protocol server asks: one of the operation's bits.
        SCA_ULONG need = row.Rights();
        // One shared bit is enough: rights 0101 against a need of 0110 share 0100 and pass. When
        // none is shared, need & (~need + 1) keeps the lowest set bit, so 0110 is reported as
        // 0010.
        if (need && !(rights & need)) {
            *denied = need & (~need + 1);
            return 0;
        }
    }
    if (!named)
        return 0;
    // Reached once the operations have passed. Access 0 means the page relies on its operations
    // alone, and the two special values ask for no permission bits, so they must be handled before
    // the bit tests below.
    if (page.access == SCA_PELIMOR_ANYONE || page.access == SCA_PELIMOR_ANY_USER || page.access == 0)
        return 1;
    if (page.access & ~SCA_PERM_ALL_BITS)
        return 0;
    // Unlike an operation, the page's own access needs all its bits: rights 0101 against access
    // 0110 leave 0010 missing, and the page is refused.
    SCA_ULONG missing = page.access & ~rights;
    if (missing) {
        *denied = missing & (~missing + 1);
        return 0;
    }
    return 1;
}

// Tells the text filter which links and controls to take out. It returns nonzero only for a
// registered session page that the rights refuse; foreign addresses, open pages and unknown names
// give 0 and are left alone. For example, "/View_Report?id=3" is looked up as "view_report".
int SCA_DupWebSrv::IsRefusedUrl(std::string_view url, SCA_ULONG rights) const
{
    // Only this server's own pages: "page?query", "/page", "reports/name".
    if (url.find(':') != std::string_view::npos || url.rfind("//", 0) == 0)
        return 0;
    while (!url.empty() && url.front() == '/')
        url.remove_prefix(1);
    std::string name(url.substr(0, url.find_first_of("?/#")));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The report files are served under the rights of the results view.
    if (name == "reports")
        name = "view_report";
    const tagSCA_DUP_WEB_CMD* page = FindWebCommand(name.c_str());
    SCA_ULONG denied = 0;
    return page && page->needsSession && !IsPageAllowed(*page, rights, &denied);
}

int SCA_DupWebSrv::DeniedPage(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG denied)
{
    std::string what = denied ? SPP_GetUserPermissionName(denied) : "this page";
    std::string user;
    if (web->sessionValid)
        m_sessions->Check(web->sessionId, &user);
    // A refusal of what a user asked, not a fault of the server.
    SCA_REPORT(SCA_LEVEL_WARNING, "SCA_DupWebSrv: permission to '%s' has been denied to %s", what.c_str(),
               SCA_ShownText(user).c_str());
    return ErrorPage(web, 403, ("Permission to '" + what + "' has been denied.").c_str());
}

// Sends the refusal page itself when it returns 0, so the caller must return 1 at once and add
// nothing to the reply. A page name missing from the table is refused as well. The session must
// have been checked before, or the rights count as 0.
int SCA_DupWebSrv::CheckPageRights(tagSCA_HTTP_WEB_DATA* web, const char* pageName)
{
    const tagSCA_DUP_WEB_CMD* page = FindWebCommand(pageName);
    SCA_ULONG denied = 0;
    if (page && IsPageAllowed(*page, GetSessionRights(web), &denied))
        return 1;
    DeniedPage(web, denied);
    return 0;
}

int SCA_DupWebSrv::HandleRequest(SCA_HttpRequest* request, tagSCA_HTTP_REPLY* reply)
{
    SCA_ConfigObj urlParams("UrlParams");
    tagSCA_HTTP_WEB_DATA web;
    web.request = request;
    web.reply = reply;
    web.urlParams = &urlParams;

    std::string_view url = request->GetUrl();
    if (url.size() > SCA_HTTP_URL_MAX)
        return 0;
    reply->replyKind = SCA_HTTP_REPLY_PAGE;
    std::string title = SCA_ShownName(m_productConfig->GetProductName()) + " @ " + SCA_ShownName(m_hostName);
    reply->page.SetTitle(title.c_str());
    reply->page.AddCssFile(m_styleSheet, "all");

    // Matches the bare slash only. "/?a=1" goes on to the general parsing, where no segment is
    // left, and is answered with 400.
    if (url == "/") {
        // A browser with a live session goes on to its own status page; the
        // public one names nothing.
        if (CheckRequestSession(&web) == 1) {
            reply->page.RedirectTo("status");
            return 1;
        }
        const tagSCA_DUP_WEB_CMD* status = FindWebCommand("status");
        return status && status->handler ? FrameMessage(&web, (this->*(status->handler))(&web)) : 0;
    }

    std::size_t q = url.find('?');
    std::string_view path = url.substr(0, q);
    if (path.empty())
        return ErrorPage(&web, 400, "Invalid HTTP Request");
    if (q != std::string_view::npos)
        SCA_HttpDecodeQuery(url.substr(q + 1), &urlParams);
    // The session travels only in its cookie: an id in the URL would end up
    // in histories, logs and Referer headers.
    while (urlParams.IsFieldExists("sid"))
        urlParams.DeleteField("sid");

    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // The first segment picks the route and the remainder keeps its slash and its case:
    // "/Reports/report_000012.bkr" gives "reports" and "/report_000012.bkr". Only the segment is
    // lower-cased, since file names on disk are case-sensitive.
    std::size_t slash = path.find('/');
    std::string segment(path.substr(0, slash));
    std::string rest(slash == std::string_view::npos ? std::string_view() : path.substr(slash));
    if (segment.empty())
        return ErrorPage(&web, 400, "Invalid HTTP Request");
    for (char& c : segment)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');

    // These fixed routes come before the page table, so a page registered under one of their names
    // would not be reached. They also skip the checks below, which is why the senders check
    // sessions and rights themselves.
    if (segment == "resources")
        return SendResourceFile(&web, rest.c_str());
    if (segment == "favicon.ico")
        return rest.empty() ? SendResourceFile(&web, "/favicon.ico")
                            : ErrorPage(&web, 404, "Invalid HTTP Resource Name");
    if (segment == "reports")
        return SendReportFile(&web, rest.c_str());

    const tagSCA_DUP_WEB_CMD* cmd = FindWebCommand(segment.c_str());
    if (!cmd)
        return 0;
    if (cmd->needsSession) {
        int session = CheckRequestSession(&web);
        if (session == 0)
            return ErrorPage(&web, 403, "Session ID is missing.");
        if (session < 0)
            return ErrorPage(&web, 403, "Session ID is invalid.");
        // The rights are read now, not at the login: a user changed or
        // deleted meanwhile has what the user list says.
        SCA_ULONG rights = GetSessionRights(&web);
        // Whatever the answer, it offers nothing the rights refuse.
        reply->page.SetTextFilter([this, rights](std::string* html) {
            SCA_WebRefuseControls(html, [this, rights](std::string_view to) { return IsRefusedUrl(to, rights); });
        });
        // The filter is already installed at this point, so the refusal page is covered by it too.
        // It holds its own copy of the rights and does not depend on this block's variable.
        SCA_ULONG denied = 0;
        if (!IsPageAllowed(*cmd, rights, &denied))
            return DeniedPage(&web, denied);
    }
    int post = request->GetMethod() == SCA_HTTP_METHOD_POST;
    // A method other than GET or POST becomes 0, which matches no page's mask, so HEAD for
    // instance is answered with 405.
    SCA_ULONG method = post ? SCA_DUP_WEB_POST : request->GetMethod() == SCA_HTTP_METHOD_GET ? SCA_DUP_WEB_GET : 0;
    if (!(cmd->methods & method)) {
        // Answered in place, not sent on as a post's message: the refusal
        // keeps its status.
        reply->statusCode = 405;
        AddErrorMessage(&reply->page, 200, 1, "Method Not Allowed");
        return FrameMessage(&web, 1);
    }
    // SCA_DUP_WEB_TOKEN_ON_POST lets a GET through without a token, while SCA_DUP_WEB_TOKEN_ALWAYS
    // also checks links. This has to stay ahead of the handler call, so that a failed check ends
    // the request before the handler changes anything.
    if (cmd->token == SCA_DUP_WEB_TOKEN_ALWAYS || (cmd->token == SCA_DUP_WEB_TOKEN_ON_POST && post)) {
        int valid = post ? CheckPostToken(&web, cmd->tokenScope) : CheckLinkToken(&web, cmd->tokenScope);
        if (!valid)
            return FrameMessage(&web, 1);
    }
    return cmd->handler ? KeepPostedPage(&web, FrameMessage(&web, (this->*(cmd->handler))(&web))) : 0;
}

// Accepts a single path component only. The leading dot rules out ".", ".." and hidden files, the
// separators keep the name inside its directory, and a percent sign is refused so that no escaped
// form gets through.
int SCA_DupWebSrv::IsServableName(const char* name)
{
    if (!name || !*name || name[0] == '.' || std::strlen(name) > 255)
        return 0;
    for (const char* p = name; *p; ++p) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // test against 0x20 would refuse every non-ASCII name.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c == '%' || c < 0x20 || c == 0x7F)
            return 0;
    }
    return 1;
}

std::string SCA_DupWebSrv::GetPrivateFilesDir()
{
    std::string root = SCA_GetDataRootPath();
    return root.empty() ? std::string() : root + "/" + kPrivateDirName;
}

int SCA_DupWebSrv::EnsurePrivateFilesDir()
{
    std::string dir = GetPrivateFilesDir();
    if (dir.empty())
        return 0;
    // An existing entry is accepted here and examined next. lstat does not follow a symbolic link,
    // so a link in the directory's place fails the type test even if it leads to a directory.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: cannot create %s: %s", dir.c_str(), std::strerror(errno));
        return 0;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: %s is not a directory", dir.c_str());
        return 0;
    }
    // Covers a directory that existed with a wider mode, and a umask that took bits away from
    // mkdir's. The mask 07777 includes the set-id and sticky bits, so these are cleared too.
    if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: cannot make %s private: %s", dir.c_str(), std::strerror(errno));
        return 0;
    }
    return 1;
}

// The name must have passed IsServableName, because O_NOFOLLOW guards only the last path
// component. Returns 0 without touching the reply when the file can't be opened or is not a
// regular file.
int SCA_DupWebSrv::OpenServedFile(tagSCA_HTTP_WEB_DATA* web, const char* dir, const char* name)
{
    FdCloser dirFd{open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dirFd.fd < 0)
        return 0;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check
    // then refuses it.
    int fd = openat(dirFd.fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat st {};
    // Tests the opened descriptor rather than the path, so the file that was checked is the file
    // that gets sent, even if the name is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    web->reply->replyKind = SCA_HTTP_REPLY_FILE;
    // The descriptor now belongs to the reply and must not be closed here. filePath may be cut
    // short by its buffer, which does not affect the file already opened.
    web->reply->SetFile(fd);
    std::snprintf(web->reply->filePath, sizeof(web->reply->filePath), "%s/%s", dir, name);
    return 1;
}

int SCA_DupWebSrv::SendResourceFile(tagSCA_HTTP_WEB_DATA* web, const char* rest)
{
    // One name right after the route: "/name".
    const char* name = rest && rest[0] == '/' ? rest + 1 : "";
    if (!IsServableName(name))
        return ErrorPage(web, 404, "Invalid HTTP Resource Name");
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1]) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unknown HTTP resource file - %s", SCA_ShownText(name).c_str());
        return 0;
    }
    const char* ext = dot + 1;
    // The extension alone decides where the file may come from: these two are looked for only in
    // the private directory and need a session, while other files come from the shipped
    // directories and need none.
    bool generated = strcasecmp(ext, "txt") == 0 || strcasecmp(ext, "bkx") == 0;
    std::string dir;
    if (generated) {
        int session = CheckRequestSession(web);
        if (session == 0)
            return ErrorPage(web, 403, "Session ID is missing.");
        if (session < 0)
            return ErrorPage(web, 403, "Session ID is invalid.");
        // A generated file needs the rights of the page that writes it.
        std::string log = std::string(m_productConfig->GetReportFilePrefix()) + "_message_log.txt";
        if (log == name && !CheckPageRights(web, "save_message_log"))
            return 1;
        dir = GetPrivateFilesDir();
    }
    if (generated ? dir.empty() || !OpenServedFile(web, dir.c_str(), name) : !OpenShippedFile(web, name))
        return ErrorPage(web, 404, "Resource does not exist");
    if (generated) {
        web->reply->data.SetContentType("application/octet-stream");
        std::string shown(name);
        // A quote in the name would end the quoted filename in the header early, so a"b.txt is
        // offered as a_b.txt.
        for (char& c : shown)
            if (c == '"')
                c = '_';
        web->reply->data.SetContentDisposition(("attachment; filename=\"" + shown + "\"").c_str());
        web->reply->AddHeader("Cache-Control", "no-store");
    } else {
        web->reply->data.SetContentType(SCA_HttpContentType(name));
    }
    return 1;
}

int SCA_DupWebSrv::OpenShippedFile(tagSCA_HTTP_WEB_DATA* web, const char* name)
{
    std::string configured = m_productConfig->GetHttpdDir();
    // A configured directory equal to the install one does not count as an override. Its slot
    // stays empty, so the directory beside the program is still tried before the installed files.
    const bool overridden = !configured.empty() && configured != PELMR_HTTPD_INSTALL_DIR;
    const std::string dirs[] = {overridden ? configured : std::string(), m_besideProgramDir, PELMR_HTTPD_INSTALL_DIR};
    for (const std::string& dir : dirs)
        if (!dir.empty() && OpenServedFile(web, dir.c_str(), name))
            return 1;
    std::lock_guard<std::mutex> guard(m_missingLock);
    // Each missing name is reported once; when the list is full, further names still fail but are
    // no longer logged.
    if (m_missingReported.size() < kMaxMissingReported &&
        std::find(m_missingReported.begin(), m_missingReported.end(), name) == m_missingReported.end()) {
        m_missingReported.emplace_back(name);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv: web file %s is in none of %s, %s, %s", SCA_ShownText(name).c_str(),
                   SCA_ShownText(dirs[0].empty() ? "-" : dirs[0].c_str()).c_str(),
                   SCA_ShownText(m_besideProgramDir.empty() ? "-" : m_besideProgramDir.c_str()).c_str(),
                   PELMR_HTTPD_INSTALL_DIR);
    }
    return 0;
}

int SCA_DupWebSrv::SendReportFile(tagSCA_HTTP_WEB_DATA* web, const char* rest)
{
    int session = CheckRequestSession(web);
    if (session == 0)
        return ErrorPage(web, 403, "Session ID is missing.");
    if (session < 0)
        return ErrorPage(web, 403, "Session ID is invalid.");
    if (!CheckPageRights(web, "view_report"))
        return 1;
    const char* name = rest && rest[0] == '/' ? rest + 1 : "";
    if (!IsServableName(name))
        return ErrorPage(web, 404, "Invalid HTTP Resource Name");
    // Only what the store lists or this server wrote for download: the
    // directory may hold anything else.
    if (!IsServedReportFile(name))
        return ErrorPage(web, 404, "Report file does not exist");
    std::string dir;
    // The directory name is copied out under the service's Read, so the file work below runs on a
    // private copy, outside it.
    m_service->Read([&] {
        dir = m_userConfig->GetReportsDirectory();
        return 1;
    });
    // A listed report goes out as the store serves it: a rewrite its file
    // could not take yet comes from the copy kept beside the reports.
    unsigned long id = 0;
    char tail = 0;
    std::string served;
    // Two conversions are required, so something must follow ".bk": "report_000012.bkr" gives id
    // 12 and tail 'r', while "report_000012.bk" gives only one. The store then decides the
    // directory; the requested name is kept. Names that don't match, such as other files this
    // server wrote, are opened in the reports directory.
    if (std::sscanf(name, "report_%lu.bk%c", &id, &tail) == 2 && id < SCA_NONE &&
        m_reportManager->IsReportExists(0, static_cast<SCA_ULONG>(id))) {
        std::string reason;
        if (!m_reportManager->GetServedReportFile(static_cast<SCA_ULONG>(id), &served, &reason))
            return ErrorPage(web, 500, SCA_ShownText(reason).c_str());
        dir = served.substr(0, served.rfind('/'));
    }
    if (dir.empty() || !OpenServedFile(web, dir.c_str(), name))
        return ErrorPage(web, 404, "Report file does not exist");
    web->reply->data.SetContentType(SCA_HttpContentType(name));
    web->reply->AddHeader("Cache-Control", "no-store");
    return 1;
}

int SCA_DupWebSrv::IsServedReportFile(const char* name)
{
    // "report_" + the id in six or more digits + ".bkr", as the store names
    // its files, for an id its index lists.
    static const std::string kPrefix = "report_", kSuffix = ".bkr";
    std::string text(name);
    if (text.size() > kPrefix.size() + kSuffix.size() && text.compare(0, kPrefix.size(), kPrefix) == 0 &&
        text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
        std::string digits = text.substr(kPrefix.size(), text.size() - kPrefix.size() - kSuffix.size());
        // At most ten digits always fit in unsigned long long, so stoull can't throw for overflow,
        // and the strict size test above guarantees at least one digit.
        if (digits.size() <= 10 && digits.find_first_not_of("0123456789") == std::string::npos) {
            unsigned long long id = std::stoull(digits);
            char expected[64];
            std::snprintf(expected, sizeof(expected), "report_%.6llu.bkr", id);
            // Formatting the id again and comparing allows one spelling per report:
            // "report_000012.bkr" matches, while "report_12.bkr" and "report_0000012.bkr" do not.
            if (id < SCA_NONE && text == expected && m_reportManager->IsReportExists(0, static_cast<SCA_ULONG>(id)))
                return 1;
        }
    }
    std::lock_guard<std::mutex> guard(m_writtenLock);
    for (const std::string& written : m_writtenReportFiles)
        if (written == text)
            return 1;
    return 0;
}

// Makes a file the server has just written available to IsServedReportFile. Only the newest
// kWrittenReportFilesKept entries stay; once a name drops out it is served only if the store's
// index lists it. A name noted twice takes two entries and lasts until the later one is dropped.
void SCA_DupWebSrv::NoteReportFileWritten(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_writtenLock);
    m_writtenReportFiles.push_back(name);
    while (m_writtenReportFiles.size() > kWrittenReportFilesKept)
        m_writtenReportFiles.pop_front();
}
