// The maintenance and information pages: restart, the message console (its
// log saved or cleared through links that carry the session's token), help,
// about and the vendor information.
#include "SCA_DupWebSrv.h"
#include "SCA_WebSettingsPage.h"

#include "SCA_DebugLog.h"
#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SCA_ServerRequests.h"
#include "SCA_System.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Answers requests for seven pages by wrapping each request in a SCA_WebSettingsPage and writing
// HTML through its SCA_HttpPage. A page that shows something gathers its data, opens the frame,
// writes the body and hands back the result of Close; if the frame cannot be opened it returns 0.
// A page that acts does its work on the server and then redirects or shows a message. The handlers
// do not compare tokens themselves: they put the token into the forms and links they write, and
// the page table states which methods and token a request needs. Restart and OEM info therefore
// differ by method, a get showing the form and a post acting.
constexpr std::size_t kNameFieldMax = SCA_WEB_NAME_FIELD_MAX;
// Messages the console shows at most (the log keeps no more).
constexpr SCA_ULONG kConsoleMessages = SCA_PELIMOR_DEBUG_MESSAGES;
// The answer SetOemInfo gives to a post that holds the same field more than once.
constexpr const char* kRefusedForm = SCA_WEB_REFUSED_FORM;

// 1 for an address the about page may link to.
bool IsWebAddress(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
}

// The program's compile date as "Mon D YYYY" (the compiler pads the day).
std::string BuildDate()
{
    // Three letters and the closing zero, which is what "%3s" writes at most.
    char month[4] = {};
    int day = 0, year = 0;
    // __DATE__ is fixed when this source file is compiled, so the page shows the date of this
    // file's build. "%d" skips any run of blanks, so a day padded as " 5" is read as 5 and printed
    // without the extra blank. If the three parts cannot be read, the raw text is returned.
    if (std::sscanf(__DATE__, "%3s %d %d", month, &day, &year) != 3)
        return __DATE__;
    char text[32];
    std::snprintf(text, sizeof(text), "%s %d %d", month, day, year);
    return text;
}

// The text without the '/' at its ends.
std::string TrimSlashes(const char* text)
{
    // A std::string must not be built from a null pointer, so null becomes empty text.
    std::string out = text ? text : "";
    std::size_t first = out.find_first_not_of('/');
    // Empty text and text of slashes alone end here, before the positions are used for the
    // substring.
    if (first == std::string::npos)
        return {};
    std::size_t last = out.find_last_not_of('/');
    // For "/a/b/" first is 1 and last is 3, so three characters are taken, "a/b"; slashes inside
    // the text stay.
    return out.substr(first, last - first + 1);
}

// The product's web site as the product configuration names it.
std::string ProductSite(SPP_Config* config)
{
    // The scheme is added here, so the configured name has to be a host without one. Trimming its
    // end lets Help append "/" and a path without doubling the slash.
    return "https://" + TrimSlashes(config->GetWebServerName());
}

} // namespace

// --- Restart.

int SCA_DupWebSrv::RestartServer(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    if (p.IsGet()) {
        if (!p.OpenFramed("Restart"))
            return 0;
        page->AddString("<form method='POST' action='restart_server'>");
        // The table row of restart_server asks for a token on the post, and this form is what
        // sends that post.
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
    // The get has been answered above, so a method other than post leaves here without requesting
    // a restart.
    if (!p.IsPost())
        return 1;
    // The redirect is written after this call, so the page relies on RequestRestart coming back
    // instead of restarting in place.
    m_requests->RequestRestart();
    page->RedirectTo("settings");
    return 1;
}

// --- Message console.

int SCA_DupWebSrv::MessageConsole(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    // One snapshot, taken under the log's lock.
    SCA_ConfigObj snapshot("DebugLog");
    m_debugLog->Serialize(&snapshot, kConsoleMessages, SCA_NONE);
    // These pointers lead into the snapshot's own field list and own nothing. The snapshot has to
    // stay alive and unchanged until the last row is written.
    std::vector<SCA_ConfigObj*> messages;
    // The type is tested before the cast, so a plain field that happens to be named "Message" is
    // passed over.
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
        // The list runs the other way from the page: with three messages the rows take the indexes
        // 2, 1 and 0. An empty log never enters the loop, so the subtraction cannot wrap.
        SCA_ConfigObj* m = messages[messages.size() - 1 - n];
        SCA_ULONG level = 0;
        m->GetField("Level", &level);
        const char* date = m->GetFieldText("Date");
        const char* time = m->GetFieldText("Time");
        const char* text = m->GetFieldText("Text");
        // The first row is tested before the last, so a single message gets "fr". Three messages
        // give "fr", "mr" and "lr".
        const char* rowClass = n == 0 ? "fr" : n + 1 == messages.size() ? "lr" : "mr";
        const char* icon = level == SCA_LEVEL_INFO      ? "resources/ready_16px.png"
                           : level == SCA_LEVEL_WARNING ? "resources/warning_16px.png"
                           : level == SCA_LEVEL_ERROR   ? "resources/error_16px.png"
                                                        : "resources/idle_16px.png";
        // The headings stand in a table of their own, so the first message row repeats their
        // widths 28, 100 and 80 to keep the columns in line. A change to one set has to be made in
        // the other.
        bool first = n == 0;
        page->AddString("<tr class='%s'><td style='text-align: center;'%s><img align=top src='%s'></td><td%s>%s</td>"
                        "<td%s>%s</td><td>%s</td></tr>",
                        rowClass, first ? " width=28" : "", icon, first ? " width=100" : "", date ? date : "",
                        first ? " width=80" : "", time ? time : "", text ? text : "");
    }
    page->AddString("</table>");
    page->AddString("</div>");
    // Save and Clear are reached by address and not by a form, and their table rows ask for a
    // token on a get too, so it goes into the query. The local string keeps the text valid for
    // both buttons.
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
    // Get and post are treated alike; the method is not looked at.
    SCA_WebSettingsPage p{this, web};
    char name[SCA_HTTP_TEXT_SIZE] = {};
    // The name depends on the configured prefix alone, so saving again under the same prefix
    // writes to the same path.
    std::snprintf(name, sizeof(name), "%s_message_log.txt", m_productConfig->GetReportFilePrefix());
    std::string dir = GetPrivateFilesDir();
    std::string path = dir + "/" + name;
    // The order matters. With an empty directory the path would be "/" and the name, at the root
    // of the file system, so that case stops before anything is written. The directory is then
    // ensured before the log is saved into it.
    if (dir.empty() || !EnsurePrivateFilesDir() || !m_debugLog->SaveTextReport(path.c_str()))
        return p.Error("Cannot save message log file.");
    // The visitor gets an address under "resources/", not the directory on the server where the
    // file was written.
    std::string link = std::string("resources/") + name;
    AddMessage(p.Page(), 200, "info_message", "message_console", "Download the message log file: <a href='%s'>%s</a>",
               link.c_str(), name);
    return 1;
}

int SCA_DupWebSrv::ClearMessageLog(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    m_debugLog->Clear();
    // Reported after the clear, so that clearing the log cannot wipe the record of itself.
    SCA_REPORT(SCA_LEVEL_INFO, "Clear server message log");
    p.Page()->RedirectTo("status");
    return 1;
}

// --- Help, about and vendor information.

int SCA_DupWebSrv::Help(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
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
    // A directory of "/docs/" adds "/docs"; an empty one, or "/" alone, adds nothing, which avoids
    // a double slash before the file name.
    if (!webDir.empty())
        base += "/" + webDir;
    page->AddString("<div class='caption' style='margin-top: 100px;'>Pelimor Server Online Help</div>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='help'>");
    page->AddString("<tr>");
    // The arrays reach this lambda as plain pointers, which carry no length, so the caller passes
    // the count worked out from the array itself.
    auto column = [&](const Entry* entries, std::size_t count) {
        page->AddString("<td><ul class='help'>");
        for (std::size_t i = 0; i < count; ++i) {
            std::string link = base + "/" + entries[i].file;
            // The help opens in a new tab; "noopener" keeps that page from reaching back to this
            // window, and "noreferrer" keeps the address of this one from being sent along.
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
    SCA_WebSettingsPage p{this, web};
    std::string vendor, vendorUrl;
    // The texts are copied inside Read, so the rows below do not depend on the configuration's own
    // buffers. Both getters have to return a non-null pointer, since a std::string is assigned
    // from it.
    p.Read([&] {
        vendor = m_productConfig->GetOemVendorName();
        vendorUrl = m_productConfig->GetOemVendorUrl();
        return 1;
    });
    if (!p.OpenFramed("About"))
        return 0;
    SCA_HttpPage* page = p.Page();
    const char* product = m_productConfig->GetProductName();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='about'>");
    page->AddString("<tr><th>About %s</th></tr>", product);
    page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0>");
    page->AddString("<tr class='fr'><td>Product:</td><td>%s v%s</td></tr>", product, SPP_PRODUCT_VERSION);
    // The vendor name decides which row appears: a vendor URL without a name is not shown, and the
    // product's web site takes its place.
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
    // "NA" stands from the start for a failed or zero reading. It is written again when formatting
    // fails, because the buffer may have been touched by then.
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
    SCA_WebSettingsPage p{this, web};
    SCA_HttpPage* page = p.Page();
    // One row ties a form field to its label, its getter and setter in SPP_Config and its error
    // text. The get and the post both walk these rows, so a field's name cannot differ between
    // them.
    struct OemField {
        const char* name;
        const char* label;
        const char* (SPP_Config::*get)() const;
        void (SPP_Config::*set)(const char*);
        const char* tooLong;
    };
    // The post branch holds its values in arrays of four and loops to four, so a row added here
    // needs those numbers changed as well. The get branch follows the number of values read.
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
        // The values are added in table order, so values[i] belongs to kFields[i] when the rows
        // are written.
        p.Read([&] {
            for (const OemField& f : kFields)
                values.emplace_back((m_productConfig->*f.get)());
            return 1;
        });
        if (!p.OpenFramed("Set OEM Info"))
            return 0;
        page->AddString("<form method='POST' action='set_oem_info'>");
        p.TokenField();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>");
        page->AddString("<tr><th>Set OEM Info</th></tr>");
        // The text is a format string, so the percent sign of the width is passed as a character
        // argument.
        page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                        "class='dialog_data'>",
                        '%');
        for (std::size_t i = 0; i < values.size(); ++i) {
            page->AddString("<tr><td>%s</td>", kFields[i].label);
            // The maxlength attribute merely guides the browser. The post checks the length again
            // through StoredText, starting from the same limit.
            page->AddString(
                "<td><input type='text' class='entry' name='%s' maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                kFields[i].name, sca_web::FieldMaxLength(kNameFieldMax), sca_web::FieldText(values[i]).c_str());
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
    SCA_WebFormFields form = p.Fields();
    // Repeats are refused before a field is read, so a name cannot stand for two different values.
    if (form.HasRepeats())
        return p.Error(kRefusedForm);
    std::string values[4];
    int present[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        // A negative result ends the request without writing anything here, so StoredText has to
        // have answered it. A result of 1 marks a value to store; other results leave the setting
        // as it is. The four fields are checked before the first is stored, so a URL that is too
        // long in the last one also keeps the first three from being changed.
        present[i] = p.StoredText(form, kFields[i].name, kNameFieldMax, kFields[i].tooLong, &values[i]);
        if (present[i] < 0)
            return 1;
    }
    // A form posted as it shows changes nothing and writes no file.
    bool changes = false;
    // The texts are compared by content, and one difference is enough. If the vendor URL alone
    // differs, changes becomes true and the step below sets every field marked 1, the equal ones
    // included.
    p.Read([&] {
        for (std::size_t i = 0; i < 4; ++i)
            changes = changes || (present[i] == 1 && values[i] != (m_productConfig->*kFields[i].get)());
        return 1;
    });
    if (!changes) {
        page->RedirectTo("about");
        return 1;
    }
    SCA_ThreadErrors errors;
    // The setters work on the configuration handed to the lambda, not on m_productConfig, so
    // ChangeProductConfig stays in charge of the change and of saving it. A zero result leads to
    // the refusal page instead of the redirect.
    int saved = m_service->ChangeProductConfig(
        [&](SPP_Config* config) {
            for (std::size_t i = 0; i < 4; ++i)
                if (present[i] == 1)
                    (config->*kFields[i].set)(values[i].c_str());
            return 1;
        },
        "Cannot save product configuration file.");
    if (!saved)
        return p.Refused("Cannot save product configuration file.", errors);
    page->RedirectTo("about");
    return 1;
}
