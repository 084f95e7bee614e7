// The settings pages: the settings menu, server options, ports, login, mail
// server and report database.
//
// What these pages guard:
//   - Every change is checked whole before any of it is stored, is stored
//     under the configuration lock and saved at once through the server's
//     service, as the agents save theirs (a change whose save fails is put
//     back); ports, the reports directory and the options still take effect
//     at the next restart. A refused value changes nothing and is never cut
//     to fit: a port above 65535, a text longer than its field, a directory
//     that does not exist are answered with a message.
//   - Secrets never reach a page, a log line or a download: forms show the
//     placeholder "********" where one is stored, and posting it back (or
//     an empty field) keeps the stored one while the server or data source
//     it belongs to stays the same; for another the password is given again.
//   - The acting links (the connection tests) carry the session's token
//     like the forms.
#include "SCA_DupWebSrv.h"
#include "SCA_WebSettingsPage.h"

#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_KeptSecrets.h"
#include "SCA_Report.h"
#include "SCA_SameSecret.h"
#include "SCA_SqlInterface.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_PortClash.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Longest text each stored field takes (its buffer less the end byte).
constexpr std::size_t kNameFieldMax = SCA_WEB_NAME_FIELD_MAX;
constexpr std::size_t kPathFieldMax = SCA_PATH_SIZE - 1;
// The maxlength of the fields that show them (sca_web::FieldMaxLength).
constexpr unsigned kNameFieldLength = sca_web::FieldMaxLength(kNameFieldMax);
constexpr unsigned kPathFieldLength = sca_web::FieldMaxLength(kPathFieldMax);
// A password, and the server's own user name, are posted as typed, never in
// the shown form: their fields take the bytes the server stores, and no
// typed character is fewer bytes than the browser counts it.
constexpr unsigned kPasswordFieldLength = kNameFieldMax;
// Report limits of the server options.
constexpr SCA_ULONG kMaxReportsLimit = 1000000;
// Stored for either report limit when the form posts 0, so a zero never reaches the configuration
// as a limit.
constexpr SCA_ULONG kDefaultReportsKept = 100;
// Size of the database driver's error text.
constexpr SCA_ULONG kOdbcErrorSize = 4096;
// The answer of the POST handlers here to a form that carries a field more than once; they give it
// before they read a value, so no handler has to choose between two.
constexpr const char* kRefusedForm = SCA_WEB_REFUSED_FORM;

// A decimal number of at most 10 digits and not above max. 1 or 0.
int ParseNumber(const std::string& text, SCA_UINT64 max, SCA_UINT64* out)
{
    // Ten digits are enough for 4294967295, the largest bound the callers pass, and keep the sum
    // at 9999999999 or less, so the 64-bit value cannot wrap. Leading zeros count too:
    // "00000000025" has 11 characters and is refused.
    if (text.empty() || text.size() > 10)
        return 0;
    SCA_UINT64 v = 0;
    for (char c : text) {
        // Signs, spaces and points are refused along with letters, so "+25" and " 25" are no
        // numbers here.
        if (c < '0' || c > '9')
            return 0;
        // "465" runs through 4 and 46 to 465.
        v = v * 10 + static_cast<SCA_UINT64>(c - '0');
    }
    // The bound can wait until the whole number is read because the length check rules out a wrap.
    // The output is written only on success; on a refusal the caller's variable keeps its value.
    if (v > max)
        return 0;
    *out = v;
    return 1;
}

// The form of the mail server settings, filled from the user configuration.
int ShowSmtpForm(SCA_WebSettingsPage& p)
{
    SCA_HttpPage* page = p.Page();
    SCA_DupConfigUser* user = p.User();
    int enabled = 0, login = 0, secure = 0;
    SCA_ULONG mode = 0;
    unsigned port = 0;
    std::string server, account, address;
    bool hasPassword = false;
    // Everything the form shows is copied in one Read, so the fields belong together, and the page
    // is then built from the copies without touching the configuration again.
    p.Read([&] {
        enabled = user->GetEnableEmail();
        login = user->GetEmailLogin();
        secure = user->GetEmailSecureConnect();
        mode = user->GetEmailConnectMode();
        port = user->GetEmailServerPort();
        server = user->GetEmailServer();
        account = user->GetEmailAccount();
        address = user->GetEmailAddress();
        // Only whether a password is stored leaves the callback, never the password: the page
        // needs no more to choose between the placeholder and an empty field.
        hasPassword = user->GetEmailPassword()[0] != 0;
        return 1;
    });
    if (!p.OpenFramed("Setup SMTP E-Mail Server"))
        return 0;
    p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' autocomplete='off' action='setup_smtp'>"),
                 SCA_HtmlText::Literal(
                     "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog' style='width: 568px;'>"),
                 "Setup SMTP E-Mail Server");
    page->AddString("<tr><td><input type='checkbox' class='cenable' name='smtp_enable'%s>Enable SMTP Server:</td>",
                    enabled ? " checked" : "");
    page->AddString("<td><input type='text' style='width: 160px' name='smtp_server' maxlength=%u value='%s'>",
                    kNameFieldLength, sca_web::FieldText(server).c_str());
    page->AddString("<span style='display: inline-block; width: 80px; text-align: right;'>Port:</span>");
    // Five characters hold the largest port, 65535.
    page->AddString("<input type='text' style='width: 100px' name='smtp_port' maxlength=5 value='%u'>", port);
    page->AddString("</td></tr>");
    page->AddString("<tr><td><input type='checkbox' class='cenable' name='smtp_login'%s>E-Mail User Name:</td>",
                    login ? " checked" : "");
    page->AddString("<td><input style='width: 160px;' type='text' name='smtp_user' maxlength=%u value='%s'>",
                    kNameFieldLength, sca_web::FieldText(account).c_str());
    page->AddString("<span style='display: inline-block; width: 80px; text-align: right;'>Password:</span>");
    // A form saved without touching this field posts the placeholder back, and SetupSmtp takes
    // that as the wish to keep the stored password.
    page->AddString("<input style='width: 100px;' type='password' name='smtp_password' maxlength=%u "
                    "value='%s'></td></tr>",
                    kPasswordFieldLength, hasPassword ? SPP_SECRET_PLACEHOLDER_TEXT : "");
    page->AddString("<tr><td><input type='checkbox' class='cenable' name='smtp_secure_connect'%s>Use Secure "
                    "Connect:</td>",
                    secure ? " checked" : "");
    page->AddString("<td><select style='width: 356px;' name='smtp_connect_mode'>");
    // The position of a text is the stored mode number, so the order must not change. A fourth
    // mode needs a larger loop bound here and a larger maximum than 2 where SetupSmtp parses
    // smtp_connect_mode.
    const char* modes[] = {"If Available, Use Secure TLS Connection", "Use Secure TLS Connection",
                           "Use Secure SSL Connection"};
    // A stored mode outside 0 to 2 marks no option; the browser then shows the first one, and
    // saving the form posts 0.
    for (unsigned i = 0; i < 3; ++i)
        page->AddString("<option value='%u'%s>%s</option>", i, mode == i ? " selected" : "", modes[i]);
    page->AddString("</select></td></tr>");
    page->AddString("<tr><td>Source E-Mail Address:</td>");
    page->AddString("<td><input style='width: 351px;' type='text' maxlength=%u name='smtp_email_address' "
                    "value='%s'></td></tr>",
                    kNameFieldLength, sca_web::FieldText(address).c_str());
    p.DialogClose();
    p.SaveCancel();
    return p.Close();
}

} // namespace

// --- Settings menu.

int SCA_DupWebSrv::ShowSettings(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    if (!p.OpenFramed("Settings"))
        return 0;
    SCA_HttpPage* page = p.Page();
    const std::string product = SCA_ShownName(m_productConfig->GetProductName());
    page->AddString("<div class='caption' style='margin-top: 100px;'>%s Settings</div>", product.c_str());
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='settings'>");
    page->AddString("<tr><td><ul class='settings'>");
    // The table below keeps a pointer into this string, so it has to live, unchanged, until the
    // loop over the entries is done.
    std::string about = "About " + product;
    struct Entry {
        const char* title;
        const char* page;
        const char* icon;
        const char* suffix;
    };
    // The entries are drawn in this order in two columns. The one whose title starts with a dash
    // is not a link but the place where the second column begins, so no real title may start with
    // a dash.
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
        // Ends the first list and its table cell and opens the next ones, which the tags after the
        // loop close. With the table as it stands, four links fall on each side.
        if (e.title[0] == '-') {
            page->AddString("</ul></td><td><ul class='settings'>");
            continue;
        }
        page->AddString("<li><img align=top src='resources/%s'><a href='%s%s'>%s</a></li>",
                        e.icon[0] ? e.icon : "pelimor_16px.png", e.page, e.suffix, e.title);
    }
    page->AddString("</ul></td></tr>");
    page->AddString("</table>");
    // Backup is started by a link and not by a posted form, so its token travels in the address,
    // where CheckLinkToken looks for one. The Restore and Close buttons only open pages and carry
    // none.
    std::string token = p.Token();
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Backup' data-location='backup_configuration?token=%s'>",
                    token.c_str());
    page->AddString("<input type='button' value='Restore' data-location='restore_configuration'>");
    page->AddString("<input type='button' value='Close' data-location='status'>");
    page->AddString("</div>");
    return p.Close();
}

// --- Server options, ports and login.

int SCA_DupWebSrv::ServerOptions(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    // A GET draws the form and a POST stores it; for any other method the handler returns 1 and
    // leaves both the reply and the configuration alone. The other form handlers below divide
    // their work the same way.
    if (p.IsGet()) {
        std::string dir;
        SCA_ULONG maxFiles = 0, maxDb = 0;
        std::vector<std::pair<std::string, bool>> options;
        p.Read([&] {
            dir = m_userConfig->GetReportsDirectory();
            maxFiles = m_userConfig->GetMaxReportFiles();
            maxDb = m_userConfig->GetMaxReportsInDatabase();
            SCA_ConfigObj* adv = m_userConfig->GetAdvancedOptions();
            // The options are not known by name here: whatever fields the advanced options object
            // holds become checkboxes, in the object's order. That order ties a checkbox to its
            // option when the form comes back, so it has to stay the same between showing and
            // saving.
            for (SCA_ULONG i = 0; i < adv->GetFieldCount(); ++i) {
                SCA_Field* f = nullptr;
                if (!adv->GetFieldByIndex(i, &f) || !f)
                    continue;
                const char* v = adv->GetFieldText(f->GetName());
                // An option is on when its text starts with a number other than 0. "1" and "2"
                // show a checked box; "0", an empty text, a word such as "yes" or a missing value
                // show an empty one.
                options.emplace_back(f->GetName(), v && std::strtoul(v, nullptr, 10) != 0);
            }
            return 1;
        });
        if (!p.OpenFramed("Advanced Server Options"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' action='server_options'>"),
                     SCA_HtmlText::Literal(
                         "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog server_options'>"),
                     "Advanced Server Options");
        // The reports folder is the data directory's own: the server sets it
        // at every start, so the page shows it and offers no change.
        page->AddString("<tr><td>Report Files Directory:</td>");
        // A browser still posts a readonly field, unlike a disabled one, so the folder comes back
        // with each save and the POST branch has to accept it unchanged.
        page->AddString("<td><input type='text' class='options_entry' name='reports_dir' maxlength=%u value='%s' "
                        "readonly title='The server keeps its reports in the reports folder of its data "
                        "directory.'></td></tr>",
                        kPathFieldLength, sca_web::FieldText(dir).c_str());
        page->AddString("<tr><td>Keep Last Report Files:</td>");
        // Ten characters, the same as the longest number ParseNumber takes.
        page->AddString("<td><input type='text' class='options_entry' name='max_report_files' maxlength=10 "
                        "value='" SCA_FMT_UL "'></td></tr>",
                        maxFiles);
        page->AddString("<tr><td>Keep Last Database Reports:</td>");
        page->AddString("<td><input type='text' class='options_entry' name='max_database_reports' maxlength=10 "
                        "value='" SCA_FMT_UL "'></td></tr>",
                        maxDb);
        p.DialogClose();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='advanced_options'>");
        // The row number goes into both the name and the value of the checkbox: the fourth option
        // is sent as advanced_option_3 with the value 3, and the POST branch checks both.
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
    SCA_WebFormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);

    // Everything is checked before anything is stored.
    std::string dir;
    // The result has three cases: below 0 the text was refused and the message already given, so
    // the handler just returns; 0 means the form has no such field; 1 means the text is in the
    // output.
    int haveDir =
        p.StoredText(form, "reports_dir", kPathFieldMax, "The report files directory name is too long.", &dir);
    if (haveDir < 0)
        return 1;
    // A form without the folder, or with an empty one, passes and leaves the stored folder as it
    // is. This check never leads to a store: the folder is not among the settings changed below.
    if (haveDir == 1 && !dir.empty()) {
        // The folder posted as the page showed it changes nothing; another
        // would be lost at the restart the page leads to.
        std::string current;
        p.Read([&] {
            current = m_userConfig->GetReportsDirectory();
            return 1;
        });
        if (dir != current)
            return p.Error("The report files directory cannot be changed: the server keeps its reports in the "
                           "reports folder of its data directory.");
    }
    // The present flag separates a limit the form leaves out, which keeps its stored value, from
    // one posted as 0, which takes the default.
    struct Limit {
        const char* name;
        const char* refused;
        int present = 0;
        SCA_ULONG value = 0;
    };
    Limit limits[] = {{"max_report_files", "Invalid number of report files to keep."},
                      {"max_database_reports", "Invalid number of database reports to keep."}};
    // Both limits are parsed before the change begins, so a bad second number also keeps the first
    // from being stored.
    for (Limit& l : limits) {
        std::string text;
        if (form.Get(l.name, &text) != 1)
            continue;
        SCA_UINT64 v = 0;
        // The bound is the largest 32-bit number: 4294967295 goes on to the next step, while
        // 4294967296 is refused with the message of its field.
        if (!ParseNumber(text, 0xFFFFFFFFull, &v))
            return p.Error(l.refused);
        l.present = 1;
        // 0 becomes 100, 250 stays 250 and 2000000 becomes 1000000. The cast comes last, when the
        // value is known to be no more than the limit.
        l.value = v == 0 ? kDefaultReportsKept : v > kMaxReportsLimit ? kMaxReportsLimit : static_cast<SCA_ULONG>(v);
    }

    // The list names the settings the callback writes, and the two must be kept in step when one
    // is added. The callback returns 1 to have its changes saved; the handlers below return 0 from
    // theirs to refuse.
    int saved = p.ChangeSettings({"MaxReportFiles", "MaxReportsInDatabase", "AdvancedOptions"}, [&] {
        if (limits[0].present)
            m_userConfig->SetMaxReportFiles(limits[0].value);
        if (limits[1].present)
            m_userConfig->SetMaxReportsInDatabase(limits[1].value);
        SCA_ConfigObj* adv = m_userConfig->GetAdvancedOptions();
        SCA_ULONG count = adv->GetFieldCount();
        // The number counted here is the one the form put into the checkbox names, so the fields
        // are walked in the same order as for the page.
        for (SCA_ULONG i = 0; i < count; ++i) {
            SCA_Field* f = nullptr;
            if (!adv->GetFieldByIndex(i, &f) || !f)
                continue;
            // The name is copied because SetField changes the object that the field belongs to,
            // and the text should not depend on that field during the call.
            std::string name = f->GetName();
            char field[64];
            std::snprintf(field, sizeof(field), "advanced_option_" SCA_FMT_UL, i);
            std::string posted;
            // The form sends the option's number; "on" is a box without a value.
            bool on = form.Get(field, &posted) == 1 && (posted == std::to_string(i) || posted == "on");
            // A browser sends nothing for an empty checkbox, so a missing field means off, and a
            // POST that holds none of the boxes turns every option off. The value is written as
            // "1" or "0", which the page reads back as a number.
            adv->SetField(name.c_str(), on ? "1" : "0");
        }
        return 1;
    });
    if (!saved)
        return 1;
    page->RedirectTo("restart_server");
    return 1;
}

// Shows or stores the control port and the web port. A POST first turns each posted text into a
// port, with 0 replaced by the product's own default, and then checks the two against each other
// inside the change, so either both are stored or neither is.
int SCA_DupWebSrv::SetupPorts(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        unsigned control = 0, webPort = 0;
        p.Read([&] {
            control = m_userConfig->GetServerControlPort();
            webPort = m_userConfig->GetWebAccessPort();
            return 1;
        });
        if (!p.OpenFramed("Setup Server Ports"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' action='setup_ports'>"),
                     SCA_HtmlText::Literal("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>"),
                     "Setup Server Ports");
        page->AddString("<tr><td>Server Control Port:</td>");
        // One character more than 65535 needs: a port typed with a digit too many, such as 655350,
        // arrives whole and is refused, where a shorter field would have dropped the last digit
        // and made it a valid port.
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
    SCA_WebFormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    // The fallback is the port of the product configuration, used when the form posts 0. A port
    // that is not present keeps the stored value instead, so leaving a field out and posting 0 are
    // different requests.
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
        // The default is put in before the clash check, so that check sees the port that would
        // really be stored. If the product's web port is 8080, say, a control port of 8080 with a
        // web port of 0 counts as a clash.
        port.value = v == 0 ? port.fallback : static_cast<SCA_USHORT>(v);
    }
    // The pair as it would be, a port the form leaves out kept: one port for
    // both is refused, as the control connection refuses it.
    int clash = 0;
    // The comparison has to be made in here, where a port left out of the form is read from the
    // configuration: checked earlier, the stored port could change between the check and the
    // store.
    int saved = p.ChangeSettings({"ServerControlPort", "WebAccessPort"}, [&] {
        SCA_USHORT control = ports[0].present ? ports[0].value : m_userConfig->GetServerControlPort();
        SCA_USHORT webPort = ports[1].present ? ports[1].value : m_userConfig->GetWebAccessPort();
        if (SPP_IsPortClash(control, webPort)) {
            clash = 1;
            return 0;
        }
        // Both ports are written even when the form held only one; the other then gets back the
        // value it was just read with.
        m_userConfig->SetServerControlPort(control);
        m_userConfig->SetWebAccessPort(webPort);
        return 1;
    });
    // The flag is asked before the result of the change, because a result of 0 does not tell a
    // clash from a failed save, and only the clash gets its message here.
    if (clash)
        return p.Error(SPP_PORT_CLASH_TEXT);
    if (!saved)
        return 1;
    page->RedirectTo("restart_server");
    return 1;
}

// Replaces the server's own user name and password. All three fields must be typed anew, as the
// form shows nothing of the stored login and has no placeholder for it. The order of a POST
// matters: check, save, end the old sessions with RenewAllSessions, and only then redirect.
int SCA_DupWebSrv::SetupLogin(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        if (!p.OpenFramed("Setup User Name and Password"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' autocomplete='off' action='setup_login'>"),
                     SCA_HtmlText::Literal("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>"),
                     "Setup User Name and Password");
        page->AddString("<tr><td>User Name:</td><td><input type='text' class='entry' name='username' maxlength=%u>"
                        "</td></tr>",
                        kPasswordFieldLength);
        page->AddString("<tr><td>Password:</td><td><input type='password' class='entry' name='password' "
                        "maxlength=%u></td></tr>",
                        kPasswordFieldLength);
        page->AddString("<tr><td>Confirm Password:</td><td><input type='password' class='entry' name='cpassword' "
                        "maxlength=%u></td></tr>",
                        kPasswordFieldLength);
        p.DialogClose();
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    SCA_WebFormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    std::string user, password, confirm;
    // The guards are declared right after the strings so that every return below, refusals
    // included, wipes both texts. Being declared later, they are also destroyed earlier, while the
    // strings still exist.
    SCA_WipeGuard wipePassword(password);
    SCA_WipeGuard wipeConfirm(confirm);
    // Name and password are taken with plain Get and not with StoredText: Login compares the texts
    // as they are posted to it, so a text altered on its way into the configuration would no
    // longer match.
    if (form.Get("username", &user) != 1 || user.empty())
        return p.Error("User name is missing.");
    if (form.Get("password", &password) != 1 || password.empty())
        return p.Error("Password is missing.");
    if (form.Get("cpassword", &confirm) != 1 || confirm.empty())
        return p.Error("Password confirmation is missing.");
    // The size is in bytes, so a name with letters outside ASCII reaches the bound with fewer
    // characters. Too long a text is refused because a shortened password would lock its owner
    // out.
    if (user.size() > kNameFieldMax)
        return p.Error("The user name is too long.");
    if (password.size() > kNameFieldMax)
        return p.Error("The password is too long.");
    if (!SCA_SameSecret(password, confirm))
        return p.Error("The specified passwords do not match.");
    // Name and password change in one step, so that no login can meet the new name with the old
    // password.
    int saved = p.ChangeSettings({"ServerUserName", "ServerPassword"}, [&] {
        m_userConfig->SetServerUserName(user.c_str());
        m_userConfig->SetServerPassword(password.c_str());
        return 1;
    });
    // After a failed save the old login still holds, so the sessions must not be touched. After a
    // good one they have to end; if no new session can be made then, the new login stays stored
    // and this browser must log in again.
    if (!saved)
        return 1;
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
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet())
        return ShowSmtpForm(p);
    if (!p.IsPost())
        return 1;
    // From here on each text has a has-flag beside it: 1 when the form held the field, 0 when it
    // did not. Inside the change a flag of 0 leaves the stored value in place, so a form that
    // omits fields changes only what it sends, apart from the checkboxes, which are stored either
    // way.
    SCA_WebFormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);

    // Checked whole first, in the form's order.
    int enable = form.CheckBox("smtp_enable");
    std::string server, portText, user, password, modeText, address;
    SCA_WipeGuard wipePassword(password);
    int hasServer = p.StoredText(form, "smtp_server", kNameFieldMax, "The SMTP server host name is too long.", &server);
    if (hasServer < 0)
        return 1;
    // Left out and empty are different: a host name that is not posted keeps the stored one, while
    // an empty one is an error. The port, user name and address follow the same rule.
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
    int hasUser = p.StoredText(form, "smtp_user", kNameFieldMax, "The SMTP user name is too long.", &user);
    if (hasUser < 0)
        return 1;
    if (hasUser == 1 && user.empty())
        return p.Error("The SMTP user name is missing.");
    // Read with Text, unlike the fields around it, because a password is posted as typed and not
    // in the form in which the page shows stored texts.
    int hasPassword = p.Text(form, "smtp_password", kNameFieldMax, "The SMTP user password is too long.", &password);
    if (hasPassword < 0)
        return 1;
    bool keepPassword = hasPassword == 1 && SCA_PelimorService::IsSecretKept(password.c_str());
    // Keeping needs something to keep: the placeholder or an empty field is refused when no
    // password is stored. A form without the field at all passes here, since keepPassword is then
    // false.
    if (keepPassword && !p.Read([&] { return m_userConfig->GetEmailPassword()[0] != 0; }))
        return p.Error("The SMTP user password is missing.");
    int secure = form.CheckBox("smtp_secure_connect");
    int hasMode = form.Get("smtp_connect_mode", &modeText);
    SCA_UINT64 mode = 0;
    // The maximum of 2 is the last of the three modes ShowSmtpForm offers.
    if (hasMode == 1 && !ParseNumber(modeText, 2, &mode))
        return p.Error("The SMTP connect mode is invalid.");
    int hasAddress =
        p.StoredText(form, "smtp_email_address", kNameFieldMax, "The source E-Mail address is too long.", &address);
    if (hasAddress < 0)
        return 1;
    if (hasAddress == 1 && address.empty())
        return p.Error("The source E-Mail address is missing.");

    int saved = p.ChangeSettings(SCA_PelimorService::kMailSettings, [&] {
        // The stored password stays only with the server it was given for.
        std::string resolved;
        SCA_WipeGuard wipeResolved(resolved);
        // This must run before the setters: it weighs the new server, port, user name and
        // connection against the stored ones, which the setters would overwrite. A value the form
        // leaves out is passed as stored and so counts as unchanged. Posting the placeholder with
        // port 587 while 25 is stored, for example, is refused, as the password belongs to the old
        // connection.
        if (!SCA_KeptSecrets::MailPassword(
                m_userConfig, hasServer == 1 ? server.c_str() : m_userConfig->GetEmailServer(),
                hasPort == 1 ? port : m_userConfig->GetEmailServerPort(),
                hasUser == 1 ? user.c_str() : m_userConfig->GetEmailAccount(),
                hasMode == 1 ? static_cast<SCA_ULONG>(mode) : m_userConfig->GetEmailConnectMode(), secure == 1,
                login == 1, hasPassword == 1 ? password.c_str() : nullptr, &resolved)) {
            // The message is given from inside the callback, so after the change the handler only
            // has to return. No setter has run yet, and the configuration is as it was.
            p.Error("The stored SMTP user password is kept only for the same server, port, user name and "
                    "connection: give the password again.");
            return 0;
        }
        m_userConfig->SetEnableEmail(enable == 1 ? 1 : 0);
        if (hasServer == 1)
            m_userConfig->SetEmailServer(server.c_str());
        if (hasPort == 1)
            m_userConfig->SetEmailServerPort(port);
        m_userConfig->SetEmailLogin(login == 1 ? 1 : 0);
        if (hasUser == 1)
            m_userConfig->SetEmailAccount(user.c_str());
        // Set without asking a has-flag: the resolved text is the password to store in each case,
        // be it the one just posted or the one kept.
        m_userConfig->SetEmailPassword(resolved.c_str());
        m_userConfig->SetEmailSecureConnect(secure == 1 ? 1 : 0);
        if (hasMode == 1)
            m_userConfig->SetEmailConnectMode(static_cast<SCA_ULONG>(mode));
        if (hasAddress == 1)
            m_userConfig->SetEmailAddress(address.c_str());
        return 1;
    });
    if (!saved)
        return 1;
    // A test is offered only for an enabled server, as TestSmtp would merely answer that it is
    // disabled.
    if (enable != 1) {
        page->RedirectTo("settings");
        return 1;
    }
    return p.AskTest("Test E-Mail Server", "test_smtp", "SMTP Server Configuration Updated",
                     "Would you like to test the SMTP server now?");
}

// Tests the mail settings as they are stored, not values from the request, so SetupSmtp has to
// save before it offers this page. The service answers below 0 for a disabled server and 1 for
// success; anything else is shown as a failed connection.
int SCA_DupWebSrv::TestSmtp(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    int ok = m_service->TestSmtpSettings();
    if (ok < 0)
        return p.Error("The SMTP server is disabled.");
    return p.TestResult(ok == 1, "Successfully connected to the specified SMTP server.",
                        "Unable to connect to the specified SMTP server.", std::string());
}

// Stores the report database's data source and login. There can be two secrets: the password
// field, and passwords written inside the data source when it is a connection string. Both may
// come back as placeholders, so the real texts are put together only inside the change, where the
// stored ones can be compared and filled in.
int SCA_DupWebSrv::SetupOdbc(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        int enabled = 0;
        std::string source, user;
        bool hasPassword = false;
        p.Read([&] {
            enabled = m_userConfig->GetEnableOdbc();
            source = m_userConfig->GetOdbcDataSource();
            user = m_userConfig->GetOdbcUser();
            hasPassword = m_userConfig->GetOdbcPassword()[0] != 0;
            return 1;
        });
        // A password in the data source is shown as the placeholder, which
        // a save of the form keeps.
        SCA_SqlInterface::HidePasswordValues(&source);
        if (!p.OpenFramed("Setup ODBC Database Interface"))
            return 0;
        // The opening part is written by hand here because this dialog has a row of its own above
        // the fields. So the token field must be added explicitly, and the tags left open have to
        // be the ones DialogClose expects.
        page->AddString("<form method='POST' autocomplete='off' action='setup_odbc'>");
        p.TokenField();
        page->AddString("<table style='width: 412px;' border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>");
        page->AddString("<tr><th>Setup ODBC Database Interface</th></tr>");
        page->AddString("<tr><td class='dialog_option'>");
        page->AddString("<input type='checkbox' class='cenable' name='odbc_enable'%s>Use ODBC Interface to Save "
                        "Reports to SQL Database</td></tr>",
                        enabled ? " checked" : "");
        page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                        "class='dialog_data'>",
                        '%');
        page->AddString("<tr><td>ODBC Data Source:</td><td><input type='text' style='width: 218px;' "
                        "name='odbc_data_source' maxlength=%u value='%s'></td></tr>",
                        kNameFieldLength, sca_web::FieldText(source).c_str());
        page->AddString("<tr><td>ODBC User Name:</td><td><input type='text' style='width: 218px;' name='odbc_user' "
                        "maxlength=%u value='%s'></td></tr>",
                        kNameFieldLength, sca_web::FieldText(user).c_str());
        page->AddString("<tr><td>ODBC Password:</td><td><input type='password' style='width: 218px;' "
                        "name='odbc_password' maxlength=%u value='%s'></td></tr>",
                        kPasswordFieldLength, hasPassword ? SPP_SECRET_PLACEHOLDER_TEXT : "");
        p.DialogClose();
        p.SaveCancel();
        return p.Close();
    }
    if (!p.IsPost())
        return 1;
    SCA_WebFormFields form = p.Fields();
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    int enable = form.CheckBox("odbc_enable");
    std::string source, user, password;
    SCA_WipeGuard wipePassword(password);
    // A data source shows each password it holds as the placeholder, which
    // may be longer than the password: its bound is checked once the stored
    // passwords are back in their places.
    constexpr char kSourceTooLong[] = "The ODBC data source name is too long.";
    // The bound here is the length the form field allows, not the stored size. With a password of
    // 3 characters in the data source, the 8 characters of the placeholder make the posted text 5
    // longer than the stored one, and the stricter bound would refuse a text that fits.
    int got = p.StoredText(form, "odbc_data_source", kNameFieldLength, kSourceTooLong, &source);
    if (got < 0)
        return 1;
    // Unlike on the mail page, a field left out is refused like an empty one, so the setters for
    // the data source and the user name can run without a flag.
    if (got == 0 || source.empty())
        return p.Error("ODBC Data source is missing.");
    got = p.StoredText(form, "odbc_user", kNameFieldMax, "The ODBC user name is too long.", &user);
    if (got < 0)
        return 1;
    if (got == 0 || user.empty())
        return p.Error("ODBC User name is missing.");
    got = p.Text(form, "odbc_password", kNameFieldMax, "The ODBC password is too long.", &password);
    if (got < 0)
        return 1;
    bool keepPassword = SCA_PelimorService::IsSecretKept(got == 1 ? password.c_str() : nullptr);
    // A data source given as a connection string may carry the password.
    const bool sourceHasPassword = !SCA_SqlInterface::FindPasswordValues(source).empty();
    // Worked out before the change, because OdbcSettings gets the data source to rewrite, and once
    // the stored passwords are filled in the placeholders can no longer be found. It serves to
    // choose the right message on a refusal.
    const bool sourceKeepsPassword = SCA_KeptSecrets::HasKeptPassword(source.c_str()) != 0;
    // What the browser posted may hold only placeholders, but after OdbcSettings this string can
    // carry real passwords, so it is wiped as well.
    SCA_WipeGuard wipeSource(source);
    int saved = p.ChangeSettings({"EnableOdbc", "OdbcDataSource", "OdbcUser", "OdbcPassword"}, [&] {
        // A missing password is an error only if it can come from nowhere: not from the field, not
        // from the configuration and not from the data source itself.
        if (keepPassword && !m_userConfig->GetOdbcPassword()[0] && !sourceHasPassword) {
            p.Error("ODBC Password is missing.");
            return 0;
        }
        // The stored passwords stay only with the data source they were
        // given for: the test would send them to the new one.
        std::string resolved;
        SCA_WipeGuard wipeResolved(resolved);
        // Has to come before the setters, since it compares the posted data source with the stored
        // one. It can change the source in place and leaves the password to store in the resolved
        // text.
        if (!SCA_KeptSecrets::OdbcSettings(m_userConfig, &source, got == 1 ? password.c_str() : nullptr, &resolved)) {
            p.Error(sourceKeepsPassword ? "The password in the ODBC data source is kept only for the same data "
                                          "source: give the password again."
                                        : "The stored ODBC password is kept only for the same data source: give the "
                                          "password again.");
            return 0;
        }
        // The real bound of the stored field, checked now that the text has its final length. It
        // still stands before the first setter, so a refusal leaves the old settings whole.
        if (source.size() > kNameFieldMax) {
            p.Error(kSourceTooLong);
            return 0;
        }
        m_userConfig->SetEnableOdbc(enable == 1 ? 1 : 0);
        m_userConfig->SetOdbcDataSource(source.c_str());
        m_userConfig->SetOdbcUser(user.c_str());
        m_userConfig->SetOdbcPassword(resolved.c_str());
        return 1;
    });
    if (!saved)
        return 1;
    if (enable != 1) {
        page->RedirectTo("settings");
        return 1;
    }
    return p.AskTest("Test ODBC Database Interface", "test_odbc", "ODBC Database Interface Configuration Updated",
                     "Would you like to test the ODBC database interface now?");
}

// Tries a connection with the stored database settings. They are copied out first and the
// connection is made after the Read has ended, so a slow or silent database does not hold up
// others that need the configuration.
int SCA_DupWebSrv::TestOdbc(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    std::string source, user, password;
    SCA_WipeGuard wipePassword(password);
    // Read passes on what its callback returns, so the enabled flag comes from the same moment as
    // the copied settings.
    int enabled = p.Read([&] {
        source = m_userConfig->GetOdbcDataSource();
        user = m_userConfig->GetOdbcUser();
        password = m_userConfig->GetOdbcPassword();
        return m_userConfig->GetEnableOdbc();
    });
    if (!enabled)
        return p.Error("The ODBC interface is disabled.");
    // One byte more than Connect is told about, and all of them zero: the text has an end even if
    // the driver fills the whole size, and it is empty if nothing is written.
    std::vector<char> errorText(kOdbcErrorSize + 1, 0);
    bool ok = false;
    {
        // The block ends the connection object before the result page is made. Disconnect is
        // called after a failed Connect too.
        SCA_SqlInterface sql;
        ok = sql.Connect(source.c_str(), user.c_str(), password.c_str(), errorText.data(), kOdbcErrorSize) != 0;
        sql.Disconnect();
    }
    // The driver's message as Connect gives it: the password values of a
    // connection text it quotes are hidden there, and nothing else of it is
    // marked, so the page never tells which of its words the password is.
    std::string detail = errorText.data();
    // The driver's text is passed on only for a failure; after a success whatever it may have left
    // in the buffer is dropped.
    return p.TestResult(ok, "Successfully connected to the specified ODBC data source.",
                        "Unable to connect to the specified ODBC data source.", ok ? std::string() : detail);
}
