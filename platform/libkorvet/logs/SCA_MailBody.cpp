/*
 * Builds mail bodies line by line in a string list the caller owns. SCA_ExportSummary picks the
 * form; the HTML form is the page header, the summary table and the tailer, called in that order
 * so that the tags opened by one are closed by another. A failed append stops the work with 0, and
 * the lines added before it stay in the list, so a caller must not send a body after a failure.
 */
#include "SCA_MailBody.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_StringList.h"

#include <string>

namespace {

// A null text gives an empty string, so a missing title or value leaves an empty element and the
// page is still built.
std::string Html(const char* text)
{
    std::string out;
    SCA_AppendHtmlString(out, text ? text : "");
    return out;
}

int Add(SCA_StringList* body, const std::string& line)
{
    return body->AddString(line.c_str()) ? 1 : 0;
}

} // namespace

int SCA_AddHtmlHeader(SCA_StringList* body, const char* title)
{
    if (!body)
        return 0;
    // These lines are fixed markup and go out unescaped. They follow the title because they also
    // close the head and open the body.
    static const char* const kStyle[] = {
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">",
        "<style type=\"text/css\"><!--",
        "body { margin: 0; padding: 0; background-color: #FFFFFF; font-family: verdana, arial; font-size: 0.75em; }",
        "td { font-size: 12px; }",
        "th { font-size: 12px; }",
        "a { color: #305070; font-weight: bold;}",
        "div.caption { width: 800px; font-size: 1.1em; font-weight: bold; margin-top: 30px; margin-bottom: 10px;}",
        "table.summary { width: 360px; border: 1px solid #b0c0d0; background: #f0f0f0; margin-bottom: 10px;}",
        "table.summary td { padding: 2px 20px; text-align: left;}",
        "tr.fr td { padding-top:\t8px; }",
        "tr.lr td { padding-bottom: 8px; }",
        "tr.flr td { padding-top: 8px; padding-bottom: 8px; }",
        "--></style>",
        "</head>",
        "<body>",
        "<center>",
    };
    if (!Add(body, "<!DOCTYPE html>") || !Add(body, "<html>") || !Add(body, "<head>") ||
        !Add(body, "<title>" + Html(title) + "</title>"))
        return 0;
    for (const char* line : kStyle)
        if (!Add(body, line))
            return 0;
    return 1;
}

int SCA_AddHtmlTailer(SCA_StringList* body)
{
    return body && Add(body, "</center>") && Add(body, "</body>") && Add(body, "</html>") ? 1 : 0;
}

int SCA_ExportSummaryText(SCA_ConfigObj* summary, const char* title, SCA_StringList* body)
{
    if (!summary || !body)
        return 0;
    if (!Add(body, title ? title : "") || !Add(body, ""))
        return 0;
    for (SCA_Field* f = summary->GetHead(); f; f = f->GetNext()) {
        // Nested objects have no single value to show, so they are left out here and in the table.
        if (f->IsConfigObj())
            continue;
        const char* value = f->GetValue();
        // A field without a value keeps its line: "Name: " with nothing after it.
        if (!Add(body, std::string(f->GetName()) + ": " + (value ? value : "")))
            return 0;
    }
    return 1;
}

int SCA_AddSummaryTable(SCA_ConfigObj* summary, const char* title, SCA_StringList* body)
{
    if (!summary || !body)
        return 0;
    if (!Add(body, "<div class='caption'>" + Html(title) + "</div>") ||
        !Add(body, "<table class='summary' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>"))
        return 0;
    // The last row is looked up beforehand because it gets its own style. Only text fields count:
    // if a nested object ends the list, the row before it is still the last.
    SCA_Field* last = nullptr;
    for (SCA_Field* f = summary->GetHead(); f; f = f->GetNext())
        if (!f->IsConfigObj())
            last = f;
    bool first = true;
    for (SCA_Field* f = summary->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj())
            continue;
        // A summary of one field gets the first row's style.
        const char* style = first ? " style='padding-top: 10px;'" : f == last ? " style='padding-bottom: 10px;'" : "";
        first = false;
        const char* value = f->GetValue();
        if (!Add(body, std::string("<tr><td") + style + ">" + Html(f->GetName()) + "</td><td" + style + ">" +
                           Html(value) + "</td></tr>"))
            return 0;
    }
    return Add(body, "</table>");
}

int SCA_ExportSummaryHtml(SCA_ConfigObj* summary, const char* title, SCA_StringList* body)
{
    if (!summary || !body)
        return 0;
    // The && chain fixes the order of the parts and stops at the first that fails.
    return SCA_AddHtmlHeader(body, title) && SCA_AddSummaryTable(summary, title, body) && SCA_AddHtmlTailer(body) ? 1
                                                                                                                  : 0;
}

// Both forms take the same arguments and return 1 or 0, so the caller need not know which was
// used.
int SCA_ExportSummary(SCA_ConfigObj* summary, const char* title, SCA_ULONG format, SCA_StringList* body)
{
    return format == SCA_MAIL_FORMAT_TEXT ? SCA_ExportSummaryText(summary, title, body)
                                          : SCA_ExportSummaryHtml(summary, title, body);
}
