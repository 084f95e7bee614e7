// Bodies of notification mails as lines of a string list: the HTML page
// frame shared by every HTML mail, and a summary (the text fields of a
// configuration object) in plain text or as an HTML table.
//
// Every title, caption, name and value written into HTML goes through the
// HTML escaping, so a command named "<script>" shows as text.
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;
class SCA_StringList;

// Format code of a plain-text body; any other code means HTML.
constexpr SCA_ULONG SCA_MAIL_FORMAT_TEXT = 1;

// The page's head up to the opening "<center>" (20 lines), with the title.
int SCA_AddHtmlHeader(SCA_StringList* body, const char* title);
// "</center>", "</body>", "</html>".
int SCA_AddHtmlTailer(SCA_StringList* body);

// The title, an empty line and one "name: value" line per field.
int SCA_ExportSummaryText(SCA_ConfigObj* summary, const char* title, SCA_StringList* body);
// The caption and the summary table, without the page frame.
int SCA_AddSummaryTable(SCA_ConfigObj* summary, const char* title, SCA_StringList* body);
// A whole HTML page holding the caption and the summary table.
int SCA_ExportSummaryHtml(SCA_ConfigObj* summary, const char* title, SCA_StringList* body);
// Text for format 1, HTML for any other.
int SCA_ExportSummary(SCA_ConfigObj* summary, const char* title, SCA_ULONG format, SCA_StringList* body);
