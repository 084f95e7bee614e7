// The server's web interface: the page table and the request dispatcher
// over the HTTP core (SCA_HttpServer).
//
// The controller creates it, registers its pages (InitWebCommands), starts it
// (StartProcess) and deletes it to stop the web interface. For each request
// the dispatcher splits the URL, serves files itself ("resources",
// "favicon.ico", "reports") and otherwise calls the page whose name is the
// first path segment (lower-cased), after checking the session where the
// page needs one and the rights the page table names for it (a missing
// right answers 403 "Permission to '<right>' has been denied." and nothing
// of the page runs).
//
// Sessions: the session id travels only in the cookie SCA_DUP_WEB_SESSION_COOKIE
// (never in a URL; a "sid" query parameter is ignored). For a page or file
// that needs a session the dispatcher reads that cookie and asks
// IsValidSession, which the session table answers (SCA_DupWebSrvSession.cpp);
// no cookie answers "Session ID is missing.", a refused one "Session ID is
// invalid.", and nothing of the page runs. Pages that do not need a session
// may ask the same with CheckRequestSession.
//
// Messages: a page that answers with a message alone (an error, a note, a link
// to a file) is shown inside the page frame (FrameMessage), with a button one
// step back in the browser's history (with no history: the page that sent the
// request, else the status page) or, without a session, a link to "/login". A
// message that ends a form post, and a whole page that answers one, is kept
// for the session and the post is answered with a redirect to
// "message?id=N": every post of a session is answered with a redirect, so
// that Back and Reload never post the form again.
//
// Files (one path segment after the route; a name that is empty, starts with
// '.', or holds '/', '\', '%' or a control character is refused; opened with
// openat and O_NOFOLLOW, regular files only, streamed from disk):
//   - "resources/<name>" and "favicon.ico": the shipped files, public;
//     looked up in the product configuration's HttpdDir when it names
//     another directory than the installed one (an override), then in
//     "httpd" beside the program (a build tree links its source files
//     there), then in the installed directory; except names ending ".txt"
//     or ".bkx", which are files the pages generate for download (backups,
//     logs, error lists): those live in the private directory
//     GetPrivateFilesDir() (0700, files 0600) and need a session;
//   - "reports/<name>": a report file of the reports directory that the
//     local store's index lists, or a file the pages wrote there for
//     download; needs a session with the right to read reports. The message
//     log among the generated files needs the right of its page.
//
// Files owned by the page builders: the page table (SCA_DupWebSrvPages.cpp),
// the page frame (SCA_DupWebSrvFrame.cpp) and the session check
// (SCA_DupWebSrvSession.cpp).
#pragma once

#include "SCA_HttpServer.h"
#include "SCA_List.h"
#include "SCA_PelimorOperation.h"
#include "SCA_ServerParts.h"
#include "SCA_WebReportLocks.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class SCA_DupConfigUser;
class SCA_DupTaskManager;
class SCA_DupReportManager;
class SCA_DupReportViewTable;
class SCA_DebugLog;
class SCA_LoginThrottle;
class SCA_WebSessionTable;
class SCA_DupTask;
class SCA_DupReport;
class SCA_ConfigObj;
class SCA_SearchRuleList;
class SCA_WebTask;
class SCA_WebTaskReport;
class SCA_DupCommand;

// The cookie that carries the session id.
constexpr char SCA_DUP_WEB_SESSION_COOKIE[] = "sid";

class SCA_DupWebSrv;
// A page handler: 1 when the reply holds the answer, 0 for none (404).
typedef int (SCA_DupWebSrv::*SCA_DupWebHandler)(tagSCA_HTTP_WEB_DATA* web);

// The most control-port operations one page names, and an unused slot.
constexpr std::size_t SCA_DUP_WEB_PAGE_OPS = 2;
constexpr SCA_ULONG SCA_DUP_WEB_NO_OP = SCA_PELIMOR_OP_COUNT;

// One page of the page table (SCA_DupWebSrvPages.cpp): what the dispatcher
// checks before the handler runs, once, as the protocol server checks its
// operations table.
//   - needsSession: the session cookie must name a live session;
//   - ops: the control-port operations the page does the work of; the
//     caller needs the access of each, as the protocol server asks it (one
//     of an operation's permission bits; none for SCA_PELIMOR_ANYONE and
//     SCA_PELIMOR_ANY_USER);
//   - access: SCA_PELIMOR_ANYONE (a page without a session), SCA_PELIMOR_ANY_USER
//     (any logged-in user), or permission bits the caller needs all of on
//     top of the operations' (what no single operation carries).
//   - methods: the request methods the page accepts (SCA_DUP_WEB_GET,
//     SCA_DUP_WEB_POST); any other is answered 405;
//   - token: when the request must carry the session's form token (in the
//     posted form for a post, in the "token" query parameter for a link):
//     never, on a post (the page shows on a get and changes on a post), or
//     always (a link that changes something, or a page that acts on a get
//     and a post alike); tokenScope is the token's
//     scope (null: the plain session token). A missing or wrong token ends
//     the request with the token message before the handler runs.
// A session page that names neither an operation nor an access is refused
// to everybody.
constexpr SCA_ULONG SCA_DUP_WEB_GET = 1;
constexpr SCA_ULONG SCA_DUP_WEB_POST = 2;
enum : int { SCA_DUP_WEB_TOKEN_NONE = 0, SCA_DUP_WEB_TOKEN_ON_POST = 1, SCA_DUP_WEB_TOKEN_ALWAYS = 2 };

struct tagSCA_DUP_WEB_CMD {
    const char* name = "";
    // Null for a page this build does not serve: answered 404 (after the
    // checks).
    SCA_DupWebHandler handler = nullptr;
    int needsSession = 0;
    SCA_ULONG ops[SCA_DUP_WEB_PAGE_OPS] = {SCA_DUP_WEB_NO_OP, SCA_DUP_WEB_NO_OP};
    SCA_ULONG access = 0;
    SCA_ULONG methods = SCA_DUP_WEB_GET;
    int token = SCA_DUP_WEB_TOKEN_NONE;
    const char* tokenScope = nullptr;
};

class SCA_DupWebSrv : public SCA_HttpServer {
public:
    // The server's parts the pages work with, and the logins, which the
    // controller keeps so that they outlive a restart of the web server.
    SCA_DupWebSrv(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, const SCA_ServerParts& parts,
                  SCA_WebSessionTable* sessions);
    // Stops the server first (no handler runs after it).
    ~SCA_DupWebSrv() override;

    // Reads host and user name and registers the page table in order. 1, or
    // 0 at the first page that cannot be registered (reported).
    int InitWebCommands();
    // The page table, in registration order.
    static const tagSCA_DUP_WEB_CMD* GetPageTable(std::size_t* count);
    // Registers one page (the name must outlive the server); 0 for a name
    // registered before or a session page that names no access (reported).
    int AddWebCommand(const tagSCA_DUP_WEB_CMD& page);
    // The page record of a name, or null.
    const tagSCA_DUP_WEB_CMD* FindWebCommand(const char* name) const;

    int HandleRequest(SCA_HttpRequest* request, tagSCA_HTTP_REPLY* reply) override;
    // Only the restore page ("restore_configuration") with a live session
    // cookie may post a body larger than a form (SCA_DupWebSrvSession.cpp).
    int MayCarryLargeBody(SCA_HttpRequest* head) override;
    // The page frame (SCA_DupWebSrvFrame.cpp).
    int AddPageHeader(tagSCA_HTTP_WEB_DATA* web) override;
    int AddPageFooter(tagSCA_HTTP_WEB_DATA* web) override;
    // Given a handler's result: when the reply is a page holding a message
    // but no frame, puts the frame and a way back around it (see above);
    // a post is answered with a redirect. Returns result.
    int FrameMessage(tagSCA_HTTP_WEB_DATA* web, int result);
    // Given a handler's framed result: a whole page that answers a post of
    // a session is kept for the session as a message is, and the post is
    // answered with a redirect to it, so that Back and Reload never post
    // the form again. Returns result.
    int KeepPostedPage(tagSCA_HTTP_WEB_DATA* web, int result);
    // "message": a message or page kept for the request's session.
    int ShowMessage(tagSCA_HTTP_WEB_DATA* web);

    // The session check of the session table (SCA_DupWebSrvSession.cpp):
    // true when id names a live session. Called on the connections' threads.
    bool IsValidSession(tagSCA_HTTP_WEB_DATA* web, const char* id);
    // Reads the session cookie and checks it: 1 (web->sessionValid and
    // web->sessionId set), 0 no cookie, -1 a refused one.
    int CheckRequestSession(tagSCA_HTTP_WEB_DATA* web);
    // The permission bits of the request's session, looked up now: every
    // bit for the server's own account, its server user's for a system
    // account, 0 without a session or for a user no longer listed.
    SCA_ULONG GetSessionRights(tagSCA_HTTP_WEB_DATA* web);
    // 1 when rights pass the page's checks; otherwise 0 with the first
    // missing permission bit in *denied (0 for a page that names no access).
    static int IsPageAllowed(const tagSCA_DUP_WEB_CMD& page, SCA_ULONG rights, SCA_ULONG* denied);
    // Answers the refusal of a right (403) and reports it; 1.
    int DeniedPage(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG denied);
    // 1 when the request's session passes the checks of the named page;
    // otherwise answers the refusal and 0. For what a page serves under
    // another page's rights (files it wrote).
    int CheckPageRights(tagSCA_HTTP_WEB_DATA* web, const char* pageName);

    // --- Login, logout and form tokens (SCA_DupWebSrvSession.cpp).
    // "login": the form (GET) and its check (POST); a success makes a new
    // session and sets its cookie.
    int Login(tagSCA_HTTP_WEB_DATA* web);
    // "logout": ends the request's session (the link carries its token) and
    // clears the cookie; then the root page.
    int Logout(tagSCA_HTTP_WEB_DATA* web);
    // The token of the request's session and the scope (null: none) into
    // buffer (at least 65 bytes). 1, or 0 without a session.
    int BuildPostToken(tagSCA_HTTP_WEB_DATA* web, char* buffer, SCA_ULONG size, const char* scope);
    // Checks the "token" field of the posted form: 1 when it is the
    // session's token for the scope; otherwise answers "Cannot access the
    // security token." (none) or "The security token is invalid." and 0.
    int CheckPostToken(tagSCA_HTTP_WEB_DATA* web, const char* scope);
    // The same for the "token" parameter of a state-changing link.
    int CheckLinkToken(tagSCA_HTTP_WEB_DATA* web, const char* scope);

    // --- Status page, command and task pages, feeds (SCA_DupWebSrvStatus.cpp).
    struct StatusRecord {
        int active = 0;
        SCA_ULONG taskId = 0xFFFFFFFF;
        SCA_ULONG state = 10;
        SCA_ULONG errors = 0;
        // A search's removal with errors: its task, whose errors page the
        // command's page links to.
        SCA_ULONG removalTaskId = 0xFFFFFFFF;
        SCA_ULONG removalErrors = 0;
        SCA_ULONG totalFiles = 0;
        SCA_UINT64 totalSpace = 0;
        SCA_ULONG dupFiles = 0;
        SCA_UINT64 dupSpace = 0;
        char icon[SCA_HTTP_TEXT_SIZE + 1] = {};
        char statusText[SCA_HTTP_TEXT_SIZE + 1] = {};
    };
    // Fills the record from a task (under the task manager's task lock).
    static int GetTaskStatus(const SCA_DupTask* task, StatusRecord* status);
    // Fills the record for a command: its last task's figures while that
    // task is listed, else "Idle" with its last report's figures.
    int GetCommandStatus(SCA_ULONG lastTaskId, SCA_ULONG lastReportId, StatusRecord* status);
    int ShowStatus(tagSCA_HTTP_WEB_DATA* web);
    int GetCommandsXml(tagSCA_HTTP_WEB_DATA* web);
    int ShowCommandStatus(tagSCA_HTTP_WEB_DATA* web);
    int GetCommandStatusXml(tagSCA_HTTP_WEB_DATA* web);
    int StartCommand(tagSCA_HTTP_WEB_DATA* web);
    int StopCommand(tagSCA_HTTP_WEB_DATA* web);
    int StartAllCommands(tagSCA_HTTP_WEB_DATA* web);
    int StopAllCommands(tagSCA_HTTP_WEB_DATA* web);
    int ShowCommandErrors(tagSCA_HTTP_WEB_DATA* web);
    int SaveCommandErrors(tagSCA_HTTP_WEB_DATA* web);
    int ShowTaskStatus(tagSCA_HTTP_WEB_DATA* web);
    int GetTaskStatusXml(tagSCA_HTTP_WEB_DATA* web);
    int StopTask(tagSCA_HTTP_WEB_DATA* web);
    int ShowTaskErrors(tagSCA_HTTP_WEB_DATA* web);
    int SaveTaskErrors(tagSCA_HTTP_WEB_DATA* web);

    // --- Report list, details and deletion (SCA_DupWebSrvReports.cpp).
    int ViewReports(tagSCA_HTTP_WEB_DATA* web);
    int ReportDetails(tagSCA_HTTP_WEB_DATA* web);
    int DeleteReport(tagSCA_HTTP_WEB_DATA* web);
    int DeleteReports(tagSCA_HTTP_WEB_DATA* web);
    int ShowDeleteReportsForm(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG reportsMode, int filterActive, SCA_ULONG filterMode,
                              const char* filterValue);

    // --- Results view, category filters and removal actions
    // (SCA_DupWebSrvResults.cpp). The loaded report is read under its
    // shared lock and changed under its exclusive one (GetReportLocks).
    int ViewReport(tagSCA_HTTP_WEB_DATA* web);
    int CommandResults(tagSCA_HTTP_WEB_DATA* web);
    int ViewDupSet(tagSCA_HTTP_WEB_DATA* web);
    int ShowReportResults(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG reportId, SCA_ULONG reportsMode,
                          const std::string& closeUrl);
    // Turns the posted categories ("filters") into the rule list; 1, or 0
    // when none is posted or a rule cannot be built. A category whose rule
    // refuses it (an extension list beyond the rule's bound) gives 0 with
    // the sentence that says so in refusal, when given.
    int BuildFilter(SCA_ULONG mode, SCA_ConfigObj* form, SCA_ConfigObj* checked, SCA_SearchRuleList* rules,
                    std::string* refusal = nullptr);
    static const char* GetCategoryTitle(SCA_ULONG mode);
    int SelectRemovalActions(tagSCA_HTTP_WEB_DATA* web);
    int ClearRemovalActions(tagSCA_HTTP_WEB_DATA* web);
    int SetRemovalAction(tagSCA_HTTP_WEB_DATA* web);
    int SetOriginalFile(tagSCA_HTTP_WEB_DATA* web);
    int ExecuteRemovalActions(tagSCA_HTTP_WEB_DATA* web);
    SCA_WebReportLocks* GetReportLocks() { return &m_reportLocks; }

    // --- Report analyses (SCA_DupWebSrvAnalysis.cpp). A view of the store
    // serves one request at a time; the 16 used last are kept.
    int ShowAnalyzeForm(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG reportsMode, int filterActive, SCA_ULONG filterMode,
                        const char* filterValue);
    int AnalyzeReports(tagSCA_HTTP_WEB_DATA* web);
    // Notes a view as used last; deletes from the store the views beyond
    // the 16 used last.
    void TouchReportView(SCA_ULONG viewId);

    // --- Web tasks: background report saving (SCA_DupWebSrvWebTasks.cpp).
    int SaveReport(tagSCA_HTTP_WEB_DATA* web);
    int ShowWebTask(tagSCA_HTTP_WEB_DATA* web);
    int GetWebTaskStatus(tagSCA_HTTP_WEB_DATA* web);
    // Prunes finished tasks beyond five (oldest first), then lists a new
    // idle task of the type. 1 with it in *task, or 0.
    int AddWebTask(SCA_ULONG type, SCA_WebTaskReport** task);
    // Calls fn with the listed task of the id under the list's lock; 0 when
    // there is none.
    template <class Fn>
    int VisitWebTask(SCA_ULONG id, Fn fn)
    {
        std::lock_guard<std::mutex> guard(m_webTaskLock);
        SCA_WebTask* task = nullptr;
        if (!m_webTasks.GetItem(id, &task) || !task)
            return 0;
        fn(task);
        return 1;
    }
    SCA_ULONG GetWebTaskCount()
    {
        std::lock_guard<std::mutex> guard(m_webTaskLock);
        return m_webTasks.Count();
    }
    // --- Command editing pages (SCA_DupWebSrvCmds.cpp), removal actions
    // (SCA_DupWebSrvActions.cpp), periodic jobs (SCA_DupWebSrvJobs.cpp),
    // rules (SCA_DupWebSrvRules.cpp) and the ad-hoc search
    // (SCA_DupWebSrvDuplicates.cpp). Every change to the user configuration
    // is made under the controller's configuration lock, never held across
    // a wait for the task manager, and saved at once.
    int AddCommand(tagSCA_HTTP_WEB_DATA* web);
    int EditCommand(tagSCA_HTTP_WEB_DATA* web);
    int EditCommandOptions(tagSCA_HTTP_WEB_DATA* web);
    int CommandAddDir(tagSCA_HTTP_WEB_DATA* web);
    int CommandEditDir(tagSCA_HTTP_WEB_DATA* web);
    int CommandDeleteDir(tagSCA_HTTP_WEB_DATA* web);
    int CommandDeleteDirs(tagSCA_HTTP_WEB_DATA* web);
    int CommandEditExcludeDirs(tagSCA_HTTP_WEB_DATA* web);
    int CommandAddExcludeDir(tagSCA_HTTP_WEB_DATA* web);
    int CommandEditExcludeDir(tagSCA_HTTP_WEB_DATA* web);
    int CommandDeleteExcludeDir(tagSCA_HTTP_WEB_DATA* web);
    int CommandDeleteExcludeDirs(tagSCA_HTTP_WEB_DATA* web);
    int RenameCommand(tagSCA_HTTP_WEB_DATA* web);
    int DeleteCommand(tagSCA_HTTP_WEB_DATA* web);
    int EditCommandActions(tagSCA_HTTP_WEB_DATA* web);
    int AddCommandAction(tagSCA_HTTP_WEB_DATA* web);
    int EditCommandAction(tagSCA_HTTP_WEB_DATA* web);
    int DeleteCommandAction(tagSCA_HTTP_WEB_DATA* web);
    int ShowPeriodicJobs(tagSCA_HTTP_WEB_DATA* web);
    int GetJobsStatusXml(tagSCA_HTTP_WEB_DATA* web);
    int AddJob(tagSCA_HTTP_WEB_DATA* web);
    int EditJob(tagSCA_HTTP_WEB_DATA* web);
    int EnableJob(tagSCA_HTTP_WEB_DATA* web);
    int DisableJob(tagSCA_HTTP_WEB_DATA* web);
    int EnableAllJobs(tagSCA_HTTP_WEB_DATA* web);
    int DisableAllJobs(tagSCA_HTTP_WEB_DATA* web);
    int DeleteJob(tagSCA_HTTP_WEB_DATA* web);
    int DeleteAllJobs(tagSCA_HTTP_WEB_DATA* web);
    int EditCommandRules(tagSCA_HTTP_WEB_DATA* web);
    int AddCommandRule(tagSCA_HTTP_WEB_DATA* web);
    int EditCommandRule(tagSCA_HTTP_WEB_DATA* web);
    int DeleteCommandRule(tagSCA_HTTP_WEB_DATA* web);
    int RuleSelectCategory(tagSCA_HTTP_WEB_DATA* web);
    int RuleSelectAttributes(tagSCA_HTTP_WEB_DATA* web);
    int RuleSelectExifTag(tagSCA_HTTP_WEB_DATA* web);
    int PluginGetCategories(tagSCA_HTTP_WEB_DATA* web);
    int EditActionRules(tagSCA_HTTP_WEB_DATA* web);
    int AddActionRule(tagSCA_HTTP_WEB_DATA* web);
    int EditActionRule(tagSCA_HTTP_WEB_DATA* web);
    int DeleteActionRule(tagSCA_HTTP_WEB_DATA* web);
    int ActionRuleSelectCategory(tagSCA_HTTP_WEB_DATA* web);
    int ActionRuleSelectAttributes(tagSCA_HTTP_WEB_DATA* web);
    int ActionRuleSelectExifTag(tagSCA_HTTP_WEB_DATA* web);
    int SearchDuplicates(tagSCA_HTTP_WEB_DATA* web);
    // The rule copies of the rule pages: per command id at most one clone,
    // and per action one copy of its rules, changed only under the
    // configuration lock (SCA_DupWebSrvRules.cpp). Clearing a command's
    // copy clears its actions' too, and the rules their forms edit.
    SCA_DupCommand* GetTempCommand(SCA_ULONG commandId);
    void SetTempCommand(SCA_ULONG commandId, SCA_DupCommand* copy);
    SCA_SearchRuleList* GetTempActionRules(SCA_ULONG commandId, SCA_ULONG actionId);
    void SetTempActionRules(SCA_ULONG commandId, SCA_ULONG actionId, SCA_SearchRuleList* copy);
    // The rule a rule form edits, the form's own copy of a rule of a copy
    // above, by the tree (command id, and action id or SCA_NONE) and the
    // rule's full id: the top of a chain of lists that hold only it, under
    // the ids of the lists above the rule, so that it has the rule's full
    // id. Null when the form has none.
    SCA_SearchRuleList* GetFormRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId);
    void SetFormRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId,
                     std::unique_ptr<SCA_SearchRuleList> chain);
    // Drops the form rules of a tree.
    void DropFormRules(SCA_ULONG commandId, SCA_ULONG actionId);
    // A rule a form added to a tree's copy stays new until the form's Save
    // takes it: the form's Cancel takes it away again, whichever page (the
    // new rule's, or a picker's way back) showed the form last.
    void SetNewRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId, int isNew);
    int IsNewRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId) const;
    // Drops every copy once the command list was replaced whole (a
    // restore): the ids they were made under may name other commands now.
    void DropReplacedCopies();
    // The generation of the copy of a tree (command id, and action id or
    // SCA_NONE): a number no copy had before, given when the copy is made,
    // that the copy's pages carry, so that a page of a copy made over since
    // (its rules opened again on another page) is told from a page of the
    // copy there is. 0 without a copy.
    SCA_ULONG GetCopyGeneration(SCA_ULONG commandId, SCA_ULONG actionId) const;
    // --- Settings pages (SCA_DupWebSrvSettings.cpp), backup and restore
    // (SCA_DupWebSrvBackup.cpp), maintenance and information pages
    // (SCA_DupWebSrvMaintenance.cpp).
    int ShowSettings(tagSCA_HTTP_WEB_DATA* web);
    int BackupConfiguration(tagSCA_HTTP_WEB_DATA* web);
    int RestoreConfiguration(tagSCA_HTTP_WEB_DATA* web);
    // The restore needs every right the parts it changes carry, as the
    // control port asks them of a configuration sent whole; 1, or 0 with the
    // refusal answered.
    int CheckRestoreRights(tagSCA_HTTP_WEB_DATA* web, SCA_ConfigObj* restored);
    int ServerOptions(tagSCA_HTTP_WEB_DATA* web);
    int SetupPorts(tagSCA_HTTP_WEB_DATA* web);
    int SetupLogin(tagSCA_HTTP_WEB_DATA* web);
    int SetupSmtp(tagSCA_HTTP_WEB_DATA* web);
    int TestSmtp(tagSCA_HTTP_WEB_DATA* web);
    int SetupOdbc(tagSCA_HTTP_WEB_DATA* web);
    int TestOdbc(tagSCA_HTTP_WEB_DATA* web);
    int RestartServer(tagSCA_HTTP_WEB_DATA* web);
    int MessageConsole(tagSCA_HTTP_WEB_DATA* web);
    int SaveMessageLog(tagSCA_HTTP_WEB_DATA* web);
    int ClearMessageLog(tagSCA_HTTP_WEB_DATA* web);
    int Help(tagSCA_HTTP_WEB_DATA* web);
    int About(tagSCA_HTTP_WEB_DATA* web);
    int SetOemInfo(tagSCA_HTTP_WEB_DATA* web);
    // Ends every session and gives this request's browser a new one for the
    // account (its cookie set on the reply); SCA_DupWebSrvSession.cpp. 1,
    // or 0 when no session could be made.
    int RenewAllSessions(tagSCA_HTTP_WEB_DATA* web, const char* userName);

    // The file routes.
    int SendResourceFile(tagSCA_HTTP_WEB_DATA* web, const char* rest);
    int SendReportFile(tagSCA_HTTP_WEB_DATA* web, const char* rest);
    // The directory of generated downloads, "<data root>/webfiles"; made
    // (0700) by EnsurePrivateFilesDir, which the controller calls at start.
    static std::string GetPrivateFilesDir();
    static int EnsurePrivateFilesDir();
    // 1 when the name may be looked up in a served directory (see above).
    static int IsServableName(const char* name);
    // 1 when "reports/<name>" may serve the file: a report file of an id the
    // local store's index lists, or one of the last files the pages wrote
    // into the reports directory for download (saved reports, analyses).
    int IsServedReportFile(const char* name);
    void NoteReportFileWritten(const std::string& name);

    SPP_Config* GetConfig() { return m_productConfig; }
    SCA_DupConfigUser* GetUserConfig() { return m_userConfig; }
    SCA_DupTaskManager* GetTaskManager() { return m_taskManager; }
    SCA_DupReportManager* GetReportManager() { return m_reportManager; }
    SCA_ConfigObj* GetParams() { return m_params; }
    // The operations both doors share: every read and change of the user
    // configuration goes through it, under its lock.
    SCA_PelimorService* GetService() { return m_service; }
    SCA_ULONG GetDebugLevel() const { return m_debugLevel; }
    const char* GetStyleSheet() const { return m_styleSheet; }
    const char* GetWebHostName() const { return m_hostName; }
    const char* GetWebUserName() const { return m_userName; }
    int IsSystemAccount() const { return m_systemAccount; }

private:
    // 1 for a URL of this server's pages (as a page writes it) that the
    // rights do not open.
    int IsRefusedUrl(std::string_view url, SCA_ULONG rights) const;
    // Answers a whole-page error; 1.
    int ErrorPage(tagSCA_HTTP_WEB_DATA* web, unsigned status, const char* text);
    // Unlists and destroys every web task (each joins its thread).
    void DestroyWebTasks();
    // Opens name in the directory for a file answer; 1 with the reply set,
    // 0 when it does not exist or is not a regular file.
    int OpenServedFile(tagSCA_HTTP_WEB_DATA* web, const char* dir, const char* name);
    // Opens a shipped file from the first directory of the lookup order
    // (see above) that holds it; 1, or 0 when none does (logged once per
    // name).
    int OpenShippedFile(tagSCA_HTTP_WEB_DATA* web, const char* name);

    SPP_Config* m_productConfig;
    SCA_DupConfigUser* m_userConfig;
    SCA_DupTaskManager* m_taskManager;
    SCA_DupReportManager* m_reportManager;
    SCA_DupReportViewTable* m_reportViews;
    SCA_ConfigObj* m_params;
    SCA_ConfigSaver* m_saver;
    SCA_PelimorService* m_service;
    SCA_DebugLog* m_debugLog;
    SCA_ServerRequests* m_requests;
    SCA_WebSessionTable* m_sessions;
    SCA_ULONG m_debugLevel = 0;
    std::vector<tagSCA_DUP_WEB_CMD> m_pages;
    char m_styleSheet[SCA_HTTP_TEXT_SIZE + 1] = "resources/pelimor.css";
    char m_hostName[SCA_HTTP_TEXT_SIZE + 1] = {};
    char m_userName[SCA_HTTP_TEXT_SIZE + 1] = {};
    int m_systemAccount = 0;
    SCA_WebReportLocks m_reportLocks;
    SCA_LoginThrottle* m_loginThrottle;
    std::mutex m_viewLock; // guards m_viewIds
    // The analysis views of the store this server made, used last at the back.
    std::vector<SCA_ULONG> m_viewIds;
    std::mutex m_webTaskLock; // guards m_webTasks
    SCA_List<SCA_WebTask*> m_webTasks;
    std::map<SCA_ULONG, std::unique_ptr<SCA_DupCommand>> m_tempCommands;
    std::map<std::pair<SCA_ULONG, SCA_ULONG>, std::unique_ptr<SCA_SearchRuleList>> m_tempActionRules;
    std::map<std::tuple<SCA_ULONG, SCA_ULONG, std::string>, std::unique_ptr<SCA_SearchRuleList>> m_formRules;
    std::set<std::tuple<SCA_ULONG, SCA_ULONG, std::string>> m_newRules;
    std::map<std::pair<SCA_ULONG, SCA_ULONG>, SCA_ULONG> m_copyGenerations;
    SCA_ULONG m_nextCopyGeneration = 1;
    // The command list's replace count when the copies above were checked.
    SCA_ULONG m_copiesReplaceCount = 0;
    static constexpr std::size_t kWrittenReportFilesKept = 256;
    std::mutex m_writtenLock; // guards m_writtenReportFiles
    // The names of files the pages wrote into the reports directory, newest
    // at the back.
    std::deque<std::string> m_writtenReportFiles;
    // "httpd" beside the program ("" when the program's path is unknown).
    std::string m_besideProgramDir;
    // Messages that ended a form post and whole pages that answered one,
    // kept for the page the post is sent on to: each session's newest few,
    // and at most kMaxKeptMessages and pages of kMaxKeptPageBytes together
    // (SCA_DupWebSrvFrame.cpp).
    struct KeptMessage {
        std::uint64_t id = 0;
        std::string session;
        SCA_HtmlText html;
        std::string back;
        // The whole page; null for a message, which is framed anew.
        std::shared_ptr<const SCA_HttpPage> page;
    };
    // Keeps the message or page for the request's session and answers the
    // request with a redirect to it.
    void KeepAndRedirect(tagSCA_HTTP_WEB_DATA* web, KeptMessage kept);
    // Drops kept messages past the bounds, after one was added at the end.
    // Called with m_messageLock held.
    void TrimKeptMessagesLocked();
    std::mutex m_messageLock; // guards m_messages, m_keptPageBytes and m_nextMessageId
    std::deque<KeptMessage> m_messages;
    std::size_t m_keptPageBytes = 0;
    std::uint64_t m_nextMessageId = 1;
    std::mutex m_missingLock; // guards m_missingReported
    // Shipped files found nowhere and logged; bounded by kMaxMissingReported.
    std::vector<std::string> m_missingReported;
};

// A save of the user configuration holds the configuration lock while it
// reads the configuration (some milliseconds for a thousand commands) and
// changes nothing meanwhile. Called under the lock just after the save has
// taken it and just before it lets go, these keep a copy of what the status
// pages show of the command list; a page that finds the lock held by such a
// reading shows the copy, which is the list as it is until the lock is let
// go, instead of waiting behind the reading.
void SCA_DupWebKeepStatusCopy(SCA_DupConfigUser* user);
void SCA_DupWebDropStatusCopy();
