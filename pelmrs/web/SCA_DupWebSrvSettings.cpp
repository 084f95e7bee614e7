// The settings and maintenance pages (server options, ports, login, mail
// server, report database, backup, restore, restart) and the tool pages
// (message console, help, about, vendor information).
//
// What these pages guard:
//   - Every change is checked whole before any of it is stored, is stored
//     under the configuration lock and saved at once, as the agents save
//     theirs; ports, the reports directory and the options still take effect
//     at the next restart. A refused value changes nothing and is never cut
//     to fit: a port above 65535, a text longer than its field, a directory
//     that does not exist are answered with a message.
//   - Secrets never reach a page, a log line or a download: forms show the
//     placeholder "********" where one is stored, and posting it back (or
//     an empty field) keeps the stored one; backups hold the placeholder,
//     and a restore keeps the server's own secret wherever the file holds it.
//   - A restore is checked whole before anything changes: the upload goes to
//     a private temporary file (removed after), is read, its file and
//     product type checked, and read into a configuration of its own; only
//     then are the tasks stopped and the configuration replaced and saved.
//     A failure at any step leaves commands, settings and file as they were.
//   - The acting links (backup, test, save and clear the log) carry the
//     session's token like the forms.
#include "SCA_DupWebSrv.h"
#include "SCA_WebFormPage.h"

#include "SCA_ConfigSaver.h"
#include "SCA_DebugLog.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_File.h"
#include "SCA_Format.h"
#include "SCA_PelimorAgent.h"
#include "SCA_Report.h"
#include "SCA_ServerRequests.h"
#include "SCA_SqlInterface.h"
#include "SCA_Sync.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SCA_UserConfigFile.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <openssl/crypto.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Longest text each stored field takes (its buffer less the end byte).
constexpr std::size_t kNameFieldMax = SCA_NAME_SIZE - 1;
constexpr std::size_t kPathFieldMax = SCA_PATH_SIZE - 1;
// Report limits of the server options.
constexpr SCA_ULONG kMaxReportsLimit = 1000000;
constexpr SCA_ULONG kDefaultReportsKept = 100;
// Size of the database driver's error text.
constexpr SCA_ULONG kOdbcErrorSize = 4096;
// Messages the console shows at most (the log keeps no more).
constexpr SCA_ULONG kConsoleMessages = SCA_PELIMOR_DEBUG_MESSAGES;
constexpr char kRefusedForm[] = "The form holds a field more than once.";

// The form fields of a request, read one way: a field sent twice is refused
// as a whole, never read as its first or its last copy.
class FormFields {
public:
    explicit FormFields(SCA_ConfigObj* obj)
        : m_obj(obj)
    {
    }

    // 1 present (value in *value), 0 absent, -1 repeated.
    int Get(const char* name, std::string* value) const
    {
        SCA_ULONG n = 0;
        for (SCA_ULONG i = 0; m_obj && i < m_obj->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            if (m_obj->GetFieldByIndex(i, &f) && f && std::strcmp(f->GetName(), name) == 0)
                ++n;
        }
        if (n == 0)
            return 0;
        if (n > 1)
            return -1;
        const char* text = m_obj->GetFieldText(name);
        *value = text ? text : "";
        return 1;
    }

    // Check boxes are on only for "on" (what a browser sends for a box
    // without a value); absent or anything else is off. -1 repeated.
    int CheckBox(const char* name) const
    {
        std::string v;
        int got = Get(name, &v);
        if (got < 0)
            return -1;
        return got == 1 && v == "on" ? 1 : 0;
    }

    // Every field name once at most.
    bool HasRepeats() const
    {
        for (SCA_ULONG i = 0; m_obj && i < m_obj->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            std::string v;
            if (m_obj->GetFieldByIndex(i, &f) && f && Get(f->GetName(), &v) < 0)
                return true;
        }
        return false;
    }

private:
    SCA_ConfigObj* m_obj;
};

// A decimal number of at most 10 digits and not above max. 1 or 0.
int ParseNumber(const std::string& text, SCA_UINT64 max, SCA_UINT64* out)
{
    if (text.empty() || text.size() > 10)
        return 0;
    SCA_UINT64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + static_cast<SCA_UINT64>(c - '0');
    }
    if (v > max)
        return 0;
    *out = v;
    return 1;
}

// 1 for an address the about page may link to.
bool IsWebAddress(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
}

// The program's compile date as "Mon D YYYY" (the compiler pads the day).
std::string BuildDate()
{
    char month[4] = {};
    int day = 0, year = 0;
    if (std::sscanf(__DATE__, "%3s %d %d", month, &day, &year) != 3)
        return __DATE__;
    char text[32];
    std::snprintf(text, sizeof(text), "%s %d %d", month, day, year);
    return text;
}

// Replaces every copy of secret in text by the placeholder.
void HideSecret(std::string* text, const std::string& secret)
{
    if (secret.empty())
        return;
    // Only the password itself: a match inside a longer word ("pe" in
    // "specified") is the driver's text, not the password.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    std::size_t at = 0;
    while ((at = text->find(secret, at)) != std::string::npos) {
        std::size_t end = at + secret.size();
        bool joinedBefore = at > 0 && word((*text)[at - 1]) && word(secret.front());
        bool joinedAfter = end < text->size() && word((*text)[end]) && word(secret.back());
        if (joinedBefore || joinedAfter) {
            ++at;
            continue;
        }
        text->replace(at, secret.size(), SPP_SECRET_PLACEHOLDER_TEXT);
        at += std::strlen(SPP_SECRET_PLACEHOLDER_TEXT);
    }
}

// The text without the '/' at its ends.
std::string TrimSlashes(const char* text)
{
    std::string out = text ? text : "";
    std::size_t first = out.find_first_not_of('/');
    if (first == std::string::npos)
        return {};
    std::size_t last = out.find_last_not_of('/');
    return out.substr(first, last - first + 1);
}

// The product's web site as the product configuration names it.
std::string ProductSite(SPP_Config* config)
{
    return "https://" + TrimSlashes(config->GetWebServerName());
}

// Removes a file at the end of a scope.
struct FileRemover {
    std::string path;
    ~FileRemover()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

// What the settings and tool pages add to the pages' helper.
struct ToolPages : SCA_WebFormPage {
    using SCA_WebFormPage::SCA_WebFormPage;

    // The posted form, read strictly (FormFields).
    FormFields Fields() { return FormFields(web->request->GetPostData()); }

    // The page's footer; 1.
    int Close()
    {
        Footer();
        return 1;
    }

    // The form and dialog table of a settings form: the program's own
    // markup, given as literals.
    void DialogOpen(const SCA_HtmlText& form, const SCA_HtmlText& table, const char* caption)
    {
        Page()->AddHtml(form);
        TokenField();
        Page()->AddHtml(table);
        Page()->AddString("<tr><th>%s</th></tr>", caption);
        Page()->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                          "class='dialog_data'>",
                          '%');
    }

    void DialogClose()
    {
        Page()->AddString("</table></td></tr>");
        Page()->AddString("</table>");
    }

    void SaveCancel()
    {
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input type=submit value='Save'>");
        Page()->AddString("<input type='button' value='Cancel' data-back>");
        Page()->AddString("</div>");
        Page()->AddString("</form>");
    }

    // Saves the user configuration (the lock held by the caller). 1, or 0
    // after the error page.
    int SaveUser()
    {
        if (srv->GetSaver()->SaveHeld())
            return 1;
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot save product configuration file.");
        Error("Cannot save product configuration file.");
        return 0;
    }

    // A text field of at most max bytes: 1 with the value, 0 absent, -1
    // after the error page (repeated or too long).
    int Text(const FormFields& form, const char* name, std::size_t max, const char* tooLong, std::string* value)
    {
        int got = form.Get(name, value);
        if (got < 0) {
            Error(kRefusedForm);
            return -1;
        }
        if (got == 1 && value->size() > max) {
            Error(tooLong);
            return -1;
        }
        return got;
    }

    // Stops every task through a request record of this request's own. 1,
    // or 0 after the error page.
    int StopAllTasks()
    {
        if (!srv->GetService()->StopAllTasks(srv->GetDebugLevel(), SCA_DupWebWaiter(srv))) {
            Error("Cannot Stop Running Tasks");
            return 0;
        }
        return 1;
    }

    // The "Test ..." question page that follows a saved mail or database
    // setup.
    int AskTest(const char* title, const char* action, const char* updated, const char* question)
    {
        if (!OpenFramed(title))
            return 0;
        Page()->AddHtml(SCA_HtmlText::Format("<form method='POST' action='%s'>", action));
        TokenField();
        Page()->AddString("<div class='info_message' style='margin-top: 160px; margin-bottom: 20px; "
                          "font-weight: normal;'>");
        Page()->AddString("<p>%s</p>", updated);
        Page()->AddString("<p>%s</p>", question);
        Page()->AddString("</div>");
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input type=submit value='Yes'>");
        Page()->AddString("<input type='button' value='No' data-location='settings'>");
        Page()->AddString("</div>");
        Page()->AddString("</form>");
        return Close();
    }

    // The answer of a connection test: the message and the Close button.
    int TestResult(bool ok, const char* success, const char* failure, const std::string& detail)
    {
        if (!OpenFramed("Settings"))
            return 0;
        if (ok)
            srv->AddInfoMessage(Page(), 20, 0, "%s", success);
        else if (detail.empty())
            srv->AddErrorMessage(Page(), 20, 0, "%s", failure);
        else
            srv->AddErrorMessage(Page(), 20, 0, "%s<br>%s", failure, detail.c_str());
        Page()->AddString("<div class='toolbar'>");
        Page()->AddString("<input style='margin-top: 20px;' type='button' value='Close' data-location='settings'>");
        Page()->AddString("</div>");
        return Close();
    }
};

} // namespace

// --- Settings menu.

int SCA_DupWebSrv::ShowSettings(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.OpenFramed("Settings"))
        return 0;
    SCA_HttpPage* page = p.Page();
    const char* product = m_productConfig->GetProductName();
    page->AddString("<div class='caption' style='margin-top: 100px;'>%s Settings</div>", product);
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='settings'>");
    page->AddString("<tr><td><ul class='settings'>");
    std::string about = std::string("About ") + product;
    struct Entry {
        const char* title;
        const char* page;
        const char* icon;
        const char* suffix;
    };
    const Entry entries[] = {
        {"Schedule Periodic Jobs", "periodic_jobs", "periodic_jobs_16px.png", "?ref=settings"},
        {"Advanced Server Options", "server_options", "console_16px.png", ""},
        {"View Message Console", "message_console", "messages_16px.png", ""},
        {about.c_str(), "about", "pelimor_16px.png", ""},
        {"----------------------", "", "", ""},
        {"Configure Server Login", "setup_login", "login_16px.png", ""},
        {"Configure Server Ports", "setup_ports", "ports_16px.png", ""},
        {"Configure E-Mail Server", "setup_smtp", "email_16px.png", ""},
        {"Configure SQL Database", "setup_odbc", "database_16px.png", ""},
    };
    for (const Entry& e : entries) {
        if (e.title[0] == '-') {
            page->AddString("</ul></td><td><ul class='settings'>");
            continue;
        }
        page->AddString("<li><img align=top src='resources/%s'><a href='%s%s'>%s</a></li>",
                        e.icon[0] ? e.icon : "pelimor_16px.png", e.page, e.suffix, e.title);
    }
    page->AddString("</ul></td></tr>");
    page->AddString("</table>");
    std::string token = p.Token();
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Backup' data-location='backup_configuration?token=%s'>",
                    token.c_str());
    page->AddString("<input type='button' value='Restore' data-location='restore_configuration'>");
    page->AddString("<input type='button' value='Close' data-location='status'>");
    page->AddString("</div>");
    return p.Close();
}

// --- Backup and restore.

int SCA_DupWebSrv::BackupConfiguration(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.CheckActionToken())
        return 1;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[SCA_HTTP_TEXT_SIZE] = {};
    std::snprintf(name, sizeof(name), "%s_backup_%.4d%.2d%.2d.bkx", m_productConfig->GetReportFilePrefix(),
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::string dir = GetPrivateFilesDir();
    std::string path = dir + "/" + name;
    std::string link = std::string("resources/") + name;

    // Secrets as the placeholder, as an export to a client writes them: the
    // file leaves the server.
    SCA_ConfigObj obj("UserConfig");
    int serialized = 0;
    {
        SCA_MutexLock lock(m_configLock);
        serialized = m_userConfig->Serialize(&obj, SPP_SECRET_PLACEHOLDER);
    }
    if (!serialized)
        return p.Error("Cannot backup product configuration");
    SCA_ULONG error = 0;
    if (dir.empty() || !EnsurePrivateFilesDir()
        || !obj.Save(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &error, 0600))
        return p.Error("Cannot save backup configuration file");
    AddMessage(p.Page(), 200, "info_message", "settings", "Download Backup File: <a href='%s'>%s</a>", link.c_str(),
               name);
    return 1;
}

int SCA_DupWebSrv::RestoreConfiguration(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (p.IsGet()) {
        if (!p.OpenFramed("Restore Product Configuration"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' action='restore_configuration' "
                                           "enctype='multipart/form-data'>"),
                     SCA_HtmlText::Literal(
                         "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog' style='width: 420px;'>"),
                     "Restore Product Configuration");
        p.Page()->AddString("<tr><td>Backup File:</td><td><input type='file' name='backup_file'></td></tr>");
        p.DialogClose();
        p.Page()->AddString("<div class='toolbar'>");
        p.Page()->AddString("<input type=submit value='Restore'>");
        p.Page()->AddString("<input type='button' value='Cancel' data-back>");
        p.Page()->AddString("</div>");
        p.Page()->AddString("</form>");
        return p.Close();
    }
    if (!p.IsPost())
        return 1;

    // The one file part, named "backup_file" and holding data.
    SCA_HttpPart* file = nullptr;
    SCA_ULONG files = 0;
    for (SCA_ULONG i = 0; i < web->request->GetPartCount(); ++i) {
        SCA_HttpPart* part = web->request->GetPart(i);
        if (part && part->IsFile()) {
            ++files;
            file = part;
        }
    }
    if (files != 1 || std::strcmp(file->GetContentName(), "backup_file") != 0 || file->GetDataLength() == 0)
        return p.Error("Cannot access backup file data.");

    // A private temporary file, removed when the page ends.
    std::string dir = GetPrivateFilesDir();
    char temp[SCA_PATH_SIZE] = {};
    SCA_ULONG error = 0;
    if (dir.empty() || !EnsurePrivateFilesDir()
        || !SCA_CreateTempFile(dir.c_str(), ".restore-", temp, sizeof(temp), &error, ".bkx"))
        return p.Error("Cannot create restore file.");
    FileRemover remover{temp};
    {
        SCA_File out;
        SCA_ULONG written = 0;
        if (!out.Open(temp, SCA_FILE_MODE_WRITE_EXISTING, &error)
            || !out.Write(file->GetData(), file->GetDataLength(), &written, &error) || written != file->GetDataLength()
            || !out.Flush())
            return p.Error("Cannot save restore file.");
    }
    // The upload's bytes are not needed any more.
    std::string uploadName = file->GetContentFileName();
    file->SetData("", 0);

    SCA_ConfigObj obj("UserConfig");
    SCA_ULONG fileType = 0;
    SCA_ULONG fileVersion = 0;
    if (!SCA_ReadUserConfigFile(temp, &obj, &fileType, &fileVersion)) {
        AddErrorMessage(p.Page(), 200, 1, "Error loading configuration file - %s", uploadName.c_str());
        return 1;
    }
    SCA_ULONG productType = 0;
    if (fileType != SCA_DUP_CONFIG_FILE_TYPE || !obj.GetField("ProductType", &productType)
        || productType != m_productConfig->GetProductType())
        return p.Error("The specified configuration file is invalid.");

    // Checked whole first: a backup that does not read in full changes
    // nothing of the server's, and the answer says why.
    std::string reason;
    if (!SCA_DupConfigUser::CheckBackup(m_productConfig, &obj, fileVersion, &reason)) {
        AddErrorMessage(p.Page(), 200, 1, "Cannot restore product configuration: %s.", reason.c_str());
        return 1;
    }
    if (!CheckRestoreRights(web, &obj))
        return 1;
    const std::vector<std::string> withoutSecret = SCA_DupConfigUser::EntriesWithoutSecret(&obj);
    if (!p.StopAllTasks())
        return 1;
    std::string aside;

    {
        SCA_MutexLock lock(m_configLock);
        // What the put-back needs, and the server's secrets in clear. The
        // commands are the bulk of a configuration and a backup carries
        // their secrets sealed, not as the placeholder: unless the file's
        // commands hold a kept secret, the server's commands are only held
        // aside in memory, not written into the tree.
        SCA_ConfigObj* incomingCommands = nullptr;
        obj.GetField("CommandList", &incomingCommands);
        SCA_ULONG parts = SCA_PelimorAgent::HasKeptSecrets(incomingCommands)
                              ? SCA_DUP_CFG_ALL
                              : SCA_DUP_CFG_ALL & ~SCA_DUP_CFG_COMMANDS;
        SCA_ConfigObj stored("UserConfig");
        if (!m_userConfig->Serialize(&stored, SPP_SECRET_CLEAR, parts))
            return p.Error("Cannot restore product configuration.");
        // The file holds secrets as the placeholder: the server's own stay.
        SCA_PelimorAgent::KeepSecretsOf(&obj, &stored);
        // The configuration it replaces is kept aside first, as a reset
        // keeps a damaged one: numbered copies, none replaced.
        const char* current = m_userConfig->GetConfigFileName();
        if (current[0] && access(current, F_OK) == 0 && !SCA_ConfigObj::KeepAside(current, 0, &aside))
            return p.Error("Cannot keep a copy of the current configuration; nothing is restored.");
        SCA_DupCommandList previous(m_userConfig);
        if (!(parts & SCA_DUP_CFG_COMMANDS))
            previous.SwapCommands(m_userConfig->GetCommandList());
        m_userConfig->ClearListsAbsentFrom(&obj, SCA_DUP_CFG_ALL);
        int applied = m_userConfig->Deserialize(m_productConfig, &obj, SCA_DUP_CFG_ALL);
        obj.Clear();
        SCA_ConfigSaver* saver = m_saver;
        if (!applied || !saver->SaveHeld()) {
            // Back to what was there, in memory and on disk.
            m_userConfig->ClearListsAbsentFrom(&stored, parts);
            m_userConfig->Deserialize(m_productConfig, &stored, parts);
            if (!(parts & SCA_DUP_CFG_COMMANDS))
                m_userConfig->GetCommandList()->SwapCommands(&previous);
            stored.Clear();
            saver->SaveHeld();
            return p.Error(applied ? "Cannot save product configuration file."
                                   : "Cannot restore product configuration.");
        }
        stored.Clear();
    }
    SCA_REPORT(SCA_LEVEL_INFO, "Product configuration restored from a backup file; the replaced one is kept as %s",
               aside.empty() ? "(none)" : aside.c_str());
    if (withoutSecret.empty()) {
        p.Page()->RedirectTo("restart_server");
        return 1;
    }
    // A password sealed with another server's key does not open here: the
    // user is told which entries need theirs set again.
    std::string names;
    for (const std::string& n : withoutSecret)
        names += (names.empty() ? "" : ", ") + n;
    SCA_REPORT(SCA_LEVEL_WARNING, "Restored without their password: %s", names.c_str());
    AddMessage(p.Page(), 200, "info_message", "restart_server",
               "Product configuration restored. Restored without their password (set it again): %s.",
               names.c_str());
    return 1;
}

int SCA_DupWebSrv::CheckRestoreRights(tagSCA_HTTP_WEB_DATA* web, SCA_ConfigObj* restored)
{
    // The restore takes the file's lists whole: a list the file lacks is
    // emptied, so it counts as an empty one.
    static const char* const kLists[] = {"CommandList", "PeriodicJobs", "NetShares", "CustomRules", "SpaceMonitors"};
    auto failed = [&]() {
        AddErrorMessage(&web->reply->page, 200, 1, "Cannot restore product configuration.");
        return 0;
    };
    std::unique_ptr<SCA_ConfigObj> incoming(restored->CloneObj());
    if (!incoming)
        return failed();
    for (const char* name : kLists) {
        SCA_ConfigObj* present = nullptr;
        if (!incoming->GetField(name, &present) && !incoming->AddConfigObj(name))
            return failed();
    }
    SCA_ULONG need = 0;
    {
        SCA_MutexLock lock(m_configLock);
        SCA_ConfigObj current("UserConfig");
        if (!m_userConfig->Serialize(&current, SPP_SECRET_CLEAR))
            return failed();
        SCA_PelimorAgent::KeepSecretsOf(incoming.get(), &current);
        need = SCA_PelimorAgent::RightsToChange(incoming.get(), &current, SCA_DUP_CFG_ALL);
        current.Clear();
    }
    incoming->Clear();
    SCA_ULONG missing = need & ~GetSessionRights(web);
    if (missing) {
        DeniedPage(web, missing & (~missing + 1));
        return 0;
    }
    return 1;
}

// --- Server options, ports and login.

int SCA_DupWebSrv::ServerOptions(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        std::string dir;
        SCA_ULONG maxFiles = 0, maxDb = 0;
        std::vector<std::pair<std::string, bool>> options;
        {
            SCA_MutexLock lock(m_configLock);
            dir = m_userConfig->GetReportsDirectory();
            maxFiles = m_userConfig->GetMaxReportFiles();
            maxDb = m_userConfig->GetMaxReportsInDatabase();
            SCA_ConfigObj* adv = m_userConfig->GetAdvancedOptions();
            for (SCA_ULONG i = 0; i < adv->GetFieldCount(); ++i) {
                SCA_Field* f = nullptr;
                if (!adv->GetFieldByIndex(i, &f) || !f)
                    continue;
                const char* v = adv->GetFieldText(f->GetName());
                options.emplace_back(f->GetName(), v && std::strtoul(v, nullptr, 10) != 0);
            }
        }
        if (!p.OpenFramed("Advanced Server Options"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' action='server_options'>"),
                     SCA_HtmlText::Literal(
                         "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog server_options'>"),
                     "Advanced Server Options");
        page->AddString("<tr><td>Report Files Directory:</td>");
        page->AddString("<td><input type='text' class='options_entry' name='reports_dir' maxlength=%u value='%s'></td>"
                        "</tr>",
                        static_cast<unsigned>(kPathFieldMax), dir.c_str());
        page->AddString("<tr><td>Keep Last Report Files:</td>");
        page->AddString("<td><input type='text' class='options_entry' name='max_report_files' maxlength=10 "
                        "value='" SCA_FMT_UL "'></td></tr>",
                        maxFiles);
        page->AddString("<tr><td>Keep Last Database Reports:</td>");
        page->AddString("<td><input type='text' class='options_entry' name='max_database_reports' maxlength=10 "
                        "value='" SCA_FMT_UL "'></td></tr>",
                        maxDb);
        p.DialogClose();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='advanced_options'>");
        for (std::size_t i = 0; i < options.size(); ++i) {
            // The first row (a single one too) and the last carry padding.
            unsigned n = static_cast<unsigned>(i);
            const char* checked = options[i].second ? " checked" : "";
            const char* label = options[i].first.c_str();
            if (i == 0)
                page->AddString("<tr><td width=16 style='padding-top: 10px;'><center><input type='checkbox' "
                                "name='advanced_option_%u' value='%u'%s></center></td><td style='padding-top: 10px;'>"
                                "%s</td></tr>",
                                n, n, checked, label);
            else if (i + 1 == options.size())
                page->AddString("<tr><td width=16 style='padding-bottom: 10px;'><center><input type='checkbox' "
                                "name='advanced_option_%u' value='%u'%s></center></td><td style='padding-bottom: "
                                "10px;'>%s</td></tr>",
                                n, n, checked, label);
            else
                page->AddString("<tr><td width=16><center><input type='checkbox' name='advanced_option_%u' "
                                "value='%u'%s></center></td><td>%s</td></tr>",
                                n, n, checked, label);
        }
        page->AddString("</table>");
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    FormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);

    // Everything is checked before anything is stored.
    std::string dir;
    int haveDir = p.Text(form, "reports_dir", kPathFieldMax, "The report files directory name is too long.", &dir);
    if (haveDir < 0)
        return 1;
    if (haveDir == 1 && !dir.empty()) {
        struct stat st { };
        if (dir.find('\0') != std::string::npos || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return p.Error("The report files directory does not exist.");
    }
    struct Limit {
        const char* name;
        const char* refused;
        int present = 0;
        SCA_ULONG value = 0;
    };
    Limit limits[] = {{"max_report_files", "Invalid number of report files to keep."},
                      {"max_database_reports", "Invalid number of database reports to keep."}};
    for (Limit& l : limits) {
        std::string text;
        if (form.Get(l.name, &text) != 1)
            continue;
        SCA_UINT64 v = 0;
        if (!ParseNumber(text, 0xFFFFFFFFull, &v))
            return p.Error(l.refused);
        l.present = 1;
        l.value = v == 0 ? kDefaultReportsKept : v > kMaxReportsLimit ? kMaxReportsLimit : static_cast<SCA_ULONG>(v);
    }

    SCA_MutexLock lock(m_configLock);
    if (haveDir == 1 && !dir.empty())
        m_userConfig->SetReportsDirectory(dir.c_str());
    if (limits[0].present)
        m_userConfig->SetMaxReportFiles(limits[0].value);
    if (limits[1].present)
        m_userConfig->SetMaxReportsInDatabase(limits[1].value);
    SCA_ConfigObj* adv = m_userConfig->GetAdvancedOptions();
    SCA_ULONG count = adv->GetFieldCount();
    for (SCA_ULONG i = 0; i < count; ++i) {
        SCA_Field* f = nullptr;
        if (!adv->GetFieldByIndex(i, &f) || !f)
            continue;
        std::string name = f->GetName();
        char field[64];
        std::snprintf(field, sizeof(field), "advanced_option_" SCA_FMT_UL, i);
        std::string posted;
        // The form sends the option's number; "on" is a box without a value.
        bool on = form.Get(field, &posted) == 1 && (posted == std::to_string(i) || posted == "on");
        adv->SetField(name.c_str(), on ? "1" : "0");
    }
    if (!p.SaveUser())
        return 1;
    page->RedirectTo("restart_server");
    return 1;
}

int SCA_DupWebSrv::SetupPorts(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        unsigned control = 0, webPort = 0;
        {
            SCA_MutexLock lock(m_configLock);
            control = m_userConfig->GetServerControlPort();
            webPort = m_userConfig->GetWebAccessPort();
        }
        if (!p.OpenFramed("Setup Server Ports"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' action='setup_ports'>"),
                     SCA_HtmlText::Literal("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>"),
                     "Setup Server Ports");
        page->AddString("<tr><td>Server Control Port:</td>");
        page->AddString("<td><input type='text' class='port' name='control_port' maxlength=6 value='%u'></td></tr>",
                        control);
        page->AddString("<tr><td>Web Access Port:</td>");
        page->AddString("<td><input type='text' class='port' name='web_access_port' maxlength=6 value='%u'></td></tr>",
                        webPort);
        p.DialogClose();
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    FormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    struct Port {
        const char* name;
        const char* refused;
        SCA_USHORT fallback;
        int present = 0;
        SCA_USHORT value = 0;
    };
    // A 16-bit store would make 70000 the port 4464: a port is refused above
    // 65535, never cut.
    Port ports[] = {{"control_port", "The server control port must be a number from 0 to 65535.",
                     m_productConfig->GetControlPort()},
                    {"web_access_port", "The web access port must be a number from 0 to 65535.",
                     m_productConfig->GetWebAccessPort()}};
    for (Port& port : ports) {
        std::string text;
        if (form.Get(port.name, &text) != 1)
            continue;
        SCA_UINT64 v = 0;
        if (!ParseNumber(text, 0xFFFF, &v))
            return p.Error(port.refused);
        port.present = 1;
        port.value = v == 0 ? port.fallback : static_cast<SCA_USHORT>(v);
    }
    SCA_MutexLock lock(m_configLock);
    if (ports[0].present)
        m_userConfig->SetServerControlPort(ports[0].value);
    if (ports[1].present)
        m_userConfig->SetWebAccessPort(ports[1].value);
    if (!p.SaveUser())
        return 1;
    page->RedirectTo("restart_server");
    return 1;
}

int SCA_DupWebSrv::SetupLogin(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        if (!p.OpenFramed("Setup User Name and Password"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' autocomplete='off' action='setup_login'>"),
                     SCA_HtmlText::Literal("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>"),
                     "Setup User Name and Password");
        page->AddString("<tr><td>User Name:</td><td><input type='text' class='entry' name='username' maxlength=32>"
                        "</td></tr>");
        page->AddString("<tr><td>Password:</td><td><input type='password' class='entry' name='password' "
                        "maxlength=32></td></tr>");
        page->AddString("<tr><td>Confirm Password:</td><td><input type='password' class='entry' name='cpassword' "
                        "maxlength=32></td></tr>");
        p.DialogClose();
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    FormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    std::string user, password, confirm;
    SCA_WipeGuard wipePassword(password);
    SCA_WipeGuard wipeConfirm(confirm);
    if (form.Get("username", &user) != 1 || user.empty())
        return p.Error("User name is missing.");
    if (form.Get("password", &password) != 1 || password.empty())
        return p.Error("Password is missing.");
    if (form.Get("cpassword", &confirm) != 1 || confirm.empty())
        return p.Error("Password confirmation is missing.");
    if (user.size() > kNameFieldMax)
        return p.Error("The user name is too long.");
    if (password.size() > kNameFieldMax)
        return p.Error("The password is too long.");
    if (password.size() != confirm.size() || CRYPTO_memcmp(password.data(), confirm.data(), password.size()) != 0)
        return p.Error("The specified passwords do not match.");
    {
        SCA_MutexLock lock(m_configLock);
        m_userConfig->SetServerUserName(user.c_str());
        m_userConfig->SetServerPassword(password.c_str());
        if (!p.SaveUser())
            return 1;
    }
    // Sessions opened with the old login end; this browser goes on.
    if (!RenewAllSessions(web, user.c_str()))
        return p.Error("Cannot create a new session.");
    SCA_REPORT(SCA_LEVEL_INFO, "Server login changed");
    page->RedirectTo("settings");
    return 1;
}

// --- Mail server and report database.

int SCA_DupWebSrv::SetupSmtp(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        int enabled = 0, login = 0, secure = 0;
        SCA_ULONG mode = 0;
        unsigned port = 0;
        std::string server, account, address;
        bool hasPassword = false;
        {
            SCA_MutexLock lock(m_configLock);
            enabled = m_userConfig->GetEnableEmail();
            login = m_userConfig->GetEmailLogin();
            secure = m_userConfig->GetEmailSecureConnect();
            mode = m_userConfig->GetEmailConnectMode();
            port = m_userConfig->GetEmailServerPort();
            server = m_userConfig->GetEmailServer();
            account = m_userConfig->GetEmailAccount();
            address = m_userConfig->GetEmailAddress();
            hasPassword = m_userConfig->GetEmailPassword()[0] != 0;
        }
        if (!p.OpenFramed("Setup SMTP E-Mail Server"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' autocomplete='off' action='setup_smtp'>"),
                     SCA_HtmlText::Literal(
                         "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog' style='width: 568px;'>"),
                     "Setup SMTP E-Mail Server");
        page->AddString("<tr><td><input type='checkbox' class='cenable' name='smtp_enable'%s>Enable SMTP Server:</td>",
                        enabled ? " checked" : "");
        page->AddString("<td><input type='text' style='width: 160px' name='smtp_server' maxlength=32 value='%s'>",
                        server.c_str());
        page->AddString("<span style='display: inline-block; width: 80px; text-align: right;'>Port:</span>");
        page->AddString("<input type='text' style='width: 100px' name='smtp_port' maxlength=5 value='%u'>", port);
        page->AddString("</td></tr>");
        page->AddString("<tr><td><input type='checkbox' class='cenable' name='smtp_login'%s>E-Mail User Name:</td>",
                        login ? " checked" : "");
        page->AddString("<td><input style='width: 160px;' type='text' name='smtp_user' maxlength=32 value='%s'>",
                        account.c_str());
        page->AddString("<span style='display: inline-block; width: 80px; text-align: right;'>Password:</span>");
        page->AddString("<input style='width: 100px;' type='password' name='smtp_password' maxlength=32 "
                        "value='%s'></td></tr>",
                        hasPassword ? SPP_SECRET_PLACEHOLDER_TEXT : "");
        page->AddString("<tr><td><input type='checkbox' class='cenable' name='smtp_secure_connect'%s>Use Secure "
                        "Connect:</td>",
                        secure ? " checked" : "");
        page->AddString("<td><select style='width: 356px;' name='smtp_connect_mode'>");
        const char* modes[]
            = {"If Available, Use Secure TLS Connection", "Use Secure TLS Connection", "Use Secure SSL Connection"};
        for (unsigned i = 0; i < 3; ++i)
            page->AddString("<option value='%u'%s>%s</option>", i, mode == i ? " selected" : "", modes[i]);
        page->AddString("</select></td></tr>");
        page->AddString("<tr><td>Source E-Mail Address:</td>");
        page->AddString("<td><input style='width: 351px;' type='text' maxlength=64 name='smtp_email_address' "
                        "value='%s'></td></tr>",
                        address.c_str());
        p.DialogClose();
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    FormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);

    // Checked whole first, in the form's order.
    int enable = form.CheckBox("smtp_enable");
    std::string server, portText, user, password, modeText, address;
    SCA_WipeGuard wipePassword(password);
    int hasServer = p.Text(form, "smtp_server", kNameFieldMax, "The SMTP server host name is too long.", &server);
    if (hasServer < 0)
        return 1;
    if (hasServer == 1 && server.empty())
        return p.Error("The SMTP server host name is missing.");
    int hasPort = form.Get("smtp_port", &portText);
    SCA_USHORT port = 0;
    if (hasPort == 1) {
        if (portText.empty())
            return p.Error("The SMTP server port number is missing.");
        SCA_UINT64 v = 0;
        if (!ParseNumber(portText, 0xFFFFFFFFull, &v))
            return p.Error("The SMTP server port number is invalid.");
        // The port is the number's low 16 bits; none (0) is the mail port.
        port = static_cast<SCA_USHORT>(v & 0xFFFF);
        if (port == 0)
            port = 25;
    }
    int login = form.CheckBox("smtp_login");
    int hasUser = p.Text(form, "smtp_user", kNameFieldMax, "The SMTP user name is too long.", &user);
    if (hasUser < 0)
        return 1;
    if (hasUser == 1 && user.empty())
        return p.Error("The SMTP user name is missing.");
    int hasPassword = p.Text(form, "smtp_password", kNameFieldMax, "The SMTP user password is too long.", &password);
    if (hasPassword < 0)
        return 1;
    bool keepPassword = hasPassword == 1 && SCA_PelimorAgent::IsSecretKept(password.c_str());
    if (keepPassword) {
        SCA_MutexLock lock(m_configLock);
        if (!m_userConfig->GetEmailPassword()[0])
            return p.Error("The SMTP user password is missing.");
    }
    int secure = form.CheckBox("smtp_secure_connect");
    int hasMode = form.Get("smtp_connect_mode", &modeText);
    SCA_UINT64 mode = 0;
    if (hasMode == 1 && !ParseNumber(modeText, 2, &mode))
        return p.Error("The SMTP connect mode is invalid.");
    int hasAddress
        = p.Text(form, "smtp_email_address", kNameFieldMax, "The source E-Mail address is too long.", &address);
    if (hasAddress < 0)
        return 1;
    if (hasAddress == 1 && address.empty())
        return p.Error("The source E-Mail address is missing.");

    {
        SCA_MutexLock lock(m_configLock);
        m_userConfig->SetEnableEmail(enable == 1 ? 1 : 0);
        if (hasServer == 1)
            m_userConfig->SetEmailServer(server.c_str());
        if (hasPort == 1)
            m_userConfig->SetEmailServerPort(port);
        m_userConfig->SetEmailLogin(login == 1 ? 1 : 0);
        if (hasUser == 1)
            m_userConfig->SetEmailAccount(user.c_str());
        if (hasPassword == 1 && !keepPassword)
            m_userConfig->SetEmailPassword(password.c_str());
        m_userConfig->SetEmailSecureConnect(secure == 1 ? 1 : 0);
        if (hasMode == 1)
            m_userConfig->SetEmailConnectMode(static_cast<SCA_ULONG>(mode));
        if (hasAddress == 1)
            m_userConfig->SetEmailAddress(address.c_str());
        if (!p.SaveUser())
            return 1;
    }
    if (enable != 1) {
        page->RedirectTo("settings");
        return 1;
    }
    return p.AskTest("Test E-Mail Server", "test_smtp", "SMTP Server Configuration Updated",
                     "Would you like to test the SMTP server now?");
}

int SCA_DupWebSrv::TestSmtp(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.CheckActionToken())
        return 1;
    int ok = SCA_PelimorAgent::TestSmtpSettings(m_configLock, m_userConfig);
    if (ok < 0)
        return p.Error("The SMTP server is disabled.");
    return p.TestResult(ok == 1, "Successfully connected to the specified SMTP server.",
                        "Unable to connect to the specified SMTP server.", std::string());
}

int SCA_DupWebSrv::SetupOdbc(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        int enabled = 0;
        std::string source, user;
        bool hasPassword = false;
        {
            SCA_MutexLock lock(m_configLock);
            enabled = m_userConfig->GetEnableOdbc();
            source = m_userConfig->GetOdbcDataSource();
            user = m_userConfig->GetOdbcUser();
            hasPassword = m_userConfig->GetOdbcPassword()[0] != 0;
        }
        if (!p.OpenFramed("Setup ODBC Database Interface"))
            return 0;
        page->AddString("<form method='POST' autocomplete='off' action='setup_odbc'>");
        p.TokenField();
        page->AddString("<table style='width: 412px;' border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>");
        page->AddString("<tr><th>Setup ODBC Database Interface</th></tr>");
        page->AddString("<tr><td style='padding-left: 20px; padding-top: 20px; padding-bottom: 4px;'>");
        page->AddString("<input type='checkbox' class='cenable' name='odbc_enable'%s>Use ODBC Interface to Save "
                        "Reports to SQL Database</td></tr>",
                        enabled ? " checked" : "");
        page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                        "class='dialog_data'>",
                        '%');
        page->AddString("<tr><td>ODBC Data Source:</td><td><input type='text' style='width: 218px;' "
                        "name='odbc_data_source' maxlength=128 value='%s'></td></tr>",
                        source.c_str());
        page->AddString("<tr><td>ODBC User Name:</td><td><input type='text' style='width: 218px;' name='odbc_user' "
                        "maxlength=32 value='%s'></td></tr>",
                        user.c_str());
        page->AddString("<tr><td>ODBC Password:</td><td><input type='password' style='width: 218px;' "
                        "name='odbc_password' maxlength=32 value='%s'></td></tr>",
                        hasPassword ? SPP_SECRET_PLACEHOLDER_TEXT : "");
        p.DialogClose();
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    FormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    int enable = form.CheckBox("odbc_enable");
    std::string source, user, password;
    SCA_WipeGuard wipePassword(password);
    int got = p.Text(form, "odbc_data_source", kNameFieldMax, "The ODBC data source name is too long.", &source);
    if (got < 0)
        return 1;
    if (got == 0 || source.empty())
        return p.Error("ODBC Data source is missing.");
    got = p.Text(form, "odbc_user", kNameFieldMax, "The ODBC user name is too long.", &user);
    if (got < 0)
        return 1;
    if (got == 0 || user.empty())
        return p.Error("ODBC User name is missing.");
    got = p.Text(form, "odbc_password", kNameFieldMax, "The ODBC password is too long.", &password);
    if (got < 0)
        return 1;
    bool keepPassword = SCA_PelimorAgent::IsSecretKept(got == 1 ? password.c_str() : nullptr);
    {
        SCA_MutexLock lock(m_configLock);
        if (keepPassword && !m_userConfig->GetOdbcPassword()[0])
            return p.Error("ODBC Password is missing.");
        m_userConfig->SetEnableOdbc(enable == 1 ? 1 : 0);
        m_userConfig->SetOdbcDataSource(source.c_str());
        m_userConfig->SetOdbcUser(user.c_str());
        if (!keepPassword)
            m_userConfig->SetOdbcPassword(password.c_str());
        if (!p.SaveUser())
            return 1;
    }
    if (enable != 1) {
        page->RedirectTo("settings");
        return 1;
    }
    return p.AskTest("Test ODBC Database Interface", "test_odbc", "ODBC Database Interface Configuration Updated",
                     "Would you like to test the ODBC database interface now?");
}

int SCA_DupWebSrv::TestOdbc(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.CheckActionToken())
        return 1;
    std::string source, user, password;
    SCA_WipeGuard wipePassword(password);
    int enabled = 0;
    {
        SCA_MutexLock lock(m_configLock);
        enabled = m_userConfig->GetEnableOdbc();
        source = m_userConfig->GetOdbcDataSource();
        user = m_userConfig->GetOdbcUser();
        password = m_userConfig->GetOdbcPassword();
    }
    if (!enabled)
        return p.Error("The ODBC interface is disabled.");
    std::vector<char> errorText(kOdbcErrorSize + 1, 0);
    bool ok = false;
    {
        SCA_SqlInterface sql;
        ok = sql.Connect(source.c_str(), user.c_str(), password.c_str(), errorText.data(), kOdbcErrorSize) != 0;
        sql.Disconnect();
    }
    std::string detail = errorText.data();
    // A driver may quote its connection string: the password stays out.
    HideSecret(&detail, password);
    return p.TestResult(ok, "Successfully connected to the specified ODBC data source.",
                        "Unable to connect to the specified ODBC data source.", ok ? std::string() : detail);
}

// --- Restart.

int SCA_DupWebSrv::RestartServer(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        if (!p.OpenFramed("Restart"))
            return 0;
        page->AddString("<form method='POST' action='restart_server'>");
        p.TokenField();
        page->AddString("<div class='error_message' style='margin-top: 160px; margin-bottom: 20px; "
                        "font-weight: normal;'>");
        page->AddString("<p><b>Warning</b>: %s should be restarted.</p>", m_productConfig->GetProductName());
        page->AddString("<p>Would you like to restart the server now?</p>");
        page->AddString("</div>");
        page->AddString("<div class='toolbar'>");
        page->AddString("<input type=submit value='Yes'>");
        page->AddString("<input type='button' value='No' data-location='settings'>");
        page->AddString("</div>");
        page->AddString("</form>");
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    m_requests->RequestRestart();
    page->RedirectTo("settings");
    return 1;
}

// --- Message console.

int SCA_DupWebSrv::MessageConsole(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    // One snapshot, taken under the log's lock.
    SCA_ConfigObj snapshot("DebugLog");
    m_debugLog->Serialize(&snapshot, kConsoleMessages, SCA_NONE);
    std::vector<SCA_ConfigObj*> messages;
    for (SCA_Field* f = snapshot.GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj() && std::strcmp(f->GetName(), "Message") == 0)
            messages.push_back(static_cast<SCA_ConfigObj*>(f));

    if (!p.OpenFramed("Message Console"))
        return 0;
    SCA_HttpPage* page = p.Page();
    page->AddString("<div style='margin-top: 100px;' class='caption'>%s Message Console</div>",
                    m_productConfig->GetProductName());
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='messages_header'>");
    page->AddString("<tr><th style='padding: 0px;' width=28></th><th width='100'>Date</th><th width='80'>Time</th>"
                    "<th>Message</th></tr>");
    page->AddString("</table>");
    page->AddString("<div class='messages'>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='messages'>");
    // Newest first.
    for (std::size_t n = 0; n < messages.size(); ++n) {
        SCA_ConfigObj* m = messages[messages.size() - 1 - n];
        SCA_ULONG level = 0;
        m->GetField("Level", &level);
        const char* date = m->GetFieldText("Date");
        const char* time = m->GetFieldText("Time");
        const char* text = m->GetFieldText("Text");
        const char* rowClass = n == 0 ? "fr" : n + 1 == messages.size() ? "lr" : "mr";
        const char* icon = level == SCA_LEVEL_INFO ? "resources/ready_16px.png"
            : level == SCA_LEVEL_WARNING           ? "resources/warning_16px.png"
            : level == SCA_LEVEL_ERROR             ? "resources/error_16px.png"
                                                   : "resources/idle_16px.png";
        bool first = n == 0;
        page->AddString("<tr class='%s'><td style='text-align: center;'%s><img align=top src='%s'></td><td%s>%s</td>"
                        "<td%s>%s</td><td>%s</td></tr>",
                        rowClass, first ? " width=28" : "", icon, first ? " width=100" : "", date ? date : "",
                        first ? " width=80" : "", time ? time : "", text ? text : "");
    }
    page->AddString("</table>");
    page->AddString("</div>");
    std::string token = p.Token();
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Save' data-location='save_message_log?token=%s'>", token.c_str());
    page->AddString("<input type='button' value='Clear' data-location='clear_message_log?token=%s'>", token.c_str());
    page->AddString("<input type='button' value='Close' data-location='status'>");
    page->AddString("</div>");
    return p.Close();
}

int SCA_DupWebSrv::SaveMessageLog(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.CheckActionToken())
        return 1;
    char name[SCA_HTTP_TEXT_SIZE] = {};
    std::snprintf(name, sizeof(name), "%s_message_log.txt", m_productConfig->GetReportFilePrefix());
    std::string dir = GetPrivateFilesDir();
    std::string path = dir + "/" + name;
    if (dir.empty() || !EnsurePrivateFilesDir() || !m_debugLog->SaveTextReport(path.c_str()))
        return p.Error("Cannot save message log file.");
    std::string link = std::string("resources/") + name;
    AddMessage(p.Page(), 200, "info_message", "message_console", "Download the message log file: <a href='%s'>%s</a>",
               link.c_str(), name);
    return 1;
}

int SCA_DupWebSrv::ClearMessageLog(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.CheckActionToken())
        return 1;
    m_debugLog->Clear();
    SCA_REPORT(SCA_LEVEL_INFO, "Clear server message log");
    p.Page()->RedirectTo("status");
    return 1;
}

// --- Help, about and vendor information.

int SCA_DupWebSrv::Help(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    if (!p.OpenFramed("Online Help"))
        return 0;
    SCA_HttpPage* page = p.Page();
    struct Entry {
        const char* title;
        const char* file;
    };
    static const Entry kColumn1[] = {{"Pelimor Server Overview", "pelimor_server_overview.html"},
                                     {"Duplicate Files Commands", "pelimor_server_commands.html"},
                                     {"Duplicate Files Results", "pelimor_server_results.html"},
                                     {"Duplicate Files Reports", "pelimor_server_reports.html"}};
    static const Entry kColumn2[] = {{"Periodic Search Commands", "pelimor_server_periodic_jobs.html"},
                                     {"Configuring Pelimor Server", "pelimor_server_configuration.html"},
                                     {"Updating Pelimor Server", "pelimor_server_update.html"}};
    std::string base = ProductSite(m_productConfig);
    std::string webDir = TrimSlashes(m_productConfig->GetWebDirectory());
    if (!webDir.empty())
        base += "/" + webDir;
    page->AddString("<div class='caption' style='margin-top: 100px;'>Pelimor Server Online Help</div>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='help'>");
    page->AddString("<tr>");
    auto column = [&](const Entry* entries, std::size_t count) {
        page->AddString("<td><ul class='help'>");
        for (std::size_t i = 0; i < count; ++i) {
            std::string link = base + "/" + entries[i].file;
            page->AddString("<li><img align=top src='resources/bullet_16px.png'><a href='%s' target=\"_blank\" "
                            "rel='noopener noreferrer'>%s</a></li>",
                            link.c_str(), entries[i].title);
        }
        page->AddString("</ul></td>");
    };
    column(kColumn1, sizeof(kColumn1) / sizeof(kColumn1[0]));
    column(kColumn2, sizeof(kColumn2) / sizeof(kColumn2[0]));
    page->AddString("</tr>");
    page->AddString("</table>");
    page->AddString("<input type='button' value='Close' data-back>");
    return p.Close();
}

int SCA_DupWebSrv::About(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    std::string vendor, vendorUrl;
    {
        SCA_MutexLock lock(m_configLock);
        vendor = m_productConfig->GetOemVendorName();
        vendorUrl = m_productConfig->GetOemVendorUrl();
    }
    if (!p.OpenFramed("About"))
        return 0;
    SCA_HttpPage* page = p.Page();
    const char* product = m_productConfig->GetProductName();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='about'>");
    page->AddString("<tr><th>About %s</th></tr>", product);
    page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0>");
    page->AddString("<tr class='fr'><td>Product:</td><td>%s v%s</td></tr>", product, SPP_PRODUCT_VERSION);
    if (!vendor.empty()) {
        // Only a web address becomes a link: a "javascript:" or "data:" one
        // stays text.
        if (IsWebAddress(vendorUrl.c_str()))
            page->AddString(
                "<tr><td>Vendor:</td><td><a class='nf' href='%s' rel='noopener noreferrer'>%s</a></td></tr>",
                vendorUrl.c_str(), vendor.c_str());
        else
            page->AddString("<tr><td>Vendor:</td><td>%s</td></tr>", vendor.c_str());
    } else {
        // The site the help pages lie on: the product configuration's.
        std::string site = ProductSite(m_productConfig);
        page->AddString("<tr><td>Web Site:</td><td><a class='nf' href='%s' rel='noopener noreferrer'>%s</a>"
                        "</td></tr>",
                        site.c_str(), TrimSlashes(m_productConfig->GetWebServerName()).c_str());
    }
    page->AddString("<tr><td>Build Date:</td><td>%s %s</td></tr>", BuildDate().c_str(), __TIME__);
    page->AddString("<tr><td>Build OS:</td><td>%s (%s)</td></tr>", "Linux (64-Bit)", "Release");
    SCA_UINT64 rss = 0;
    char memory[64] = "NA";
    if (SCA_GetMemoryUsage(&rss) && rss && !SCA_FormatSize(rss, memory, sizeof(memory)))
        std::snprintf(memory, sizeof(memory), "NA");
    page->AddString("<tr class='lr'><td>Memory Usage:</td><td>%s</td></tr>", memory);
    page->AddString("</td></tr></table>");
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Set OEM Info' data-location='set_oem_info'>");
    page->AddString("<input type='button' value='Close' data-back>");
    page->AddString("</div>");
    return p.Close();
}

int SCA_DupWebSrv::SetOemInfo(tagSCA_HTTP_WEB_DATA* web)
{
    ToolPages p{this, web};
    SCA_HttpPage* page = p.Page();
    struct OemField {
        const char* name;
        const char* label;
        const char* (SPP_Config::*get)() const;
        void (SPP_Config::*set)(const char*);
        const char* tooLong;
    };
    static const OemField kFields[] = {
        {"oem_vendor_name", "OEM Vendor Name:", &SPP_Config::GetOemVendorName, &SPP_Config::SetOemVendorName,
         "The OEM vendor name is too long."},
        {"oem_vendor_url", "OEM Vendor URL:", &SPP_Config::GetOemVendorUrl, &SPP_Config::SetOemVendorUrl,
         "The OEM vendor URL is too long."},
        {"oem_product_name", "OEM Product Name:", &SPP_Config::GetOemProductName, &SPP_Config::SetOemProductName,
         "The OEM product name is too long."},
        {"oem_product_url", "OEM Product URL:", &SPP_Config::GetOemProductUrl, &SPP_Config::SetOemProductUrl,
         "The OEM product URL is too long."},
    };
    if (p.IsGet()) {
        std::vector<std::string> values;
        {
            SCA_MutexLock lock(m_configLock);
            for (const OemField& f : kFields)
                values.emplace_back((m_productConfig->*f.get)());
        }
        if (!p.OpenFramed("Set OEM Info"))
            return 0;
        page->AddString("<form method='POST' action='set_oem_info'>");
        p.TokenField();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>");
        page->AddString("<tr><th>Set OEM Info</th></tr>");
        page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                        "class='dialog_data'>",
                        '%');
        for (std::size_t i = 0; i < values.size(); ++i) {
            page->AddString("<tr><td>%s</td>", kFields[i].label);
            page->AddString("<td><input type='text' class='entry' name='%s' maxlength=%u value='%s'></td></tr>",
                            kFields[i].name, 130u, values[i].c_str());
        }
        p.DialogClose();
        page->AddString("<div class='toolbar'>");
        page->AddString("<input type=submit value='Save'>");
        page->AddString("<input type='button' value='Cancel' data-back>");
        page->AddString("</div>");
        page->AddString("</form>");
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    FormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    std::string values[4];
    int present[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        present[i] = p.Text(form, kFields[i].name, kNameFieldMax, kFields[i].tooLong, &values[i]);
        if (present[i] < 0)
            return 1;
    }
    SCA_MutexLock lock(m_configLock);
    for (std::size_t i = 0; i < 4; ++i)
        if (present[i] == 1)
            (m_productConfig->*kFields[i].set)(values[i].c_str());
    SCA_ULONG error = 0;
    if (!m_productConfig->SaveConfig(&error))
        return p.Error("Cannot save product configuration file.");
    page->RedirectTo("about");
    return 1;
}
