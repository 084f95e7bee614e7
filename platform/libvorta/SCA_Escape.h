// Escaping of values written into CSV, JSON, XML and HTML output.
//
// Every form replaces ill-formed UTF-8 with U+FFFD, so its output is valid
// UTF-8 whatever bytes a file name holds. Each format has a form that appends
// to a std::string and one that writes into a caller's buffer of size bytes;
// the buffer form stops before the first escaped character that does not fit
// (it never cuts an escape sequence or a character), always terminates, and
// returns 1 when the whole value fitted, 0 when it was cut.
//
// - CSV (RFC 4180): a field holding a quotation mark, a comma, a semicolon, a
//   tab, a line end or a leading or trailing blank is enclosed in quotation
//   marks with inner ones doubled; either usual delimiter is therefore safe.
//   A cut quoted field keeps its closing quotation mark. A cell of text
//   (SCA_AppendCsvText) also starts with "'" when it would start with '=',
//   '+', '-' or '@', which a spreadsheet takes for a formula.
// - JSON string contents: \" \\ \n \r \t, other control characters as \u00XX,
//   U+2028 and U+2029 as \u2028 and \u2029. Member names take the key form
//   first: A-Z in lower case and blanks as '_' ("Total Dirs" -> "total_dirs").
// - XML character data and attribute values: &amp; &lt; &gt; &quot; &apos;;
//   tab, line feed and carriage return as character references (so they
//   survive attribute normalisation); other control characters and U+FFFE,
//   U+FFFF, which XML 1.0 forbids, become U+FFFD. "]]>" cannot survive as
//   such since '>' is always escaped.
// - HTML text and quoted attribute values: &amp; &lt; &gt; &quot; &#39;;
//   C0 control characters other than tab, line feed and carriage return
//   become U+FFFD; DEL, the C1 controls and the noncharacters, which a page
//   may not hold, are written as escapes ("\u007f", "\u0085", "\ufffe",
//   "\U0010ffff").
// - Shown text (logs, the console): ill-formed UTF-8 as U+FFFD, control
//   characters as escapes ("\n", "\t", "\r", "\x1b", C1 controls as
//   "\u0085"), so that a name from outside can neither forge a line nor move
//   the cursor. The invisible characters (SCA_IsHiddenFormatChar: direction
//   marks, zero-width and other format characters, separators and odd
//   blanks) are escaped the same way ("\u202e", "\U000e0001"): they would
//   show "evil\u202etxt.exe" as "evilexe.txt", or two names alike.
// - Shown HTML and XML (the web pages and the feeds they show): the HTML or
//   XML form, with those direction marks escaped as in shown text. Exports
//   and files keep the true characters.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <string_view>

void SCA_AppendCsvField(std::string& out, std::string_view text);
// Every CSV cell of text that is not a file's path goes through this guard:
// the field form, with "'" before a value that starts with a formula sign.
void SCA_AppendCsvText(std::string& out, std::string_view text);
void SCA_AppendJsonValue(std::string& out, std::string_view text);
void SCA_AppendJsonName(std::string& out, std::string_view text);
void SCA_AppendXmlString(std::string& out, std::string_view text);
void SCA_AppendHtmlString(std::string& out, std::string_view text);
std::string SCA_ShownText(std::string_view text);
// The same for a C text; null shows as nothing.
inline std::string SCA_ShownText(const char* text)
{
    return SCA_ShownText(std::string_view(text ? text : ""));
}
void SCA_AppendHtmlShown(std::string& out, std::string_view text);
void SCA_AppendXmlShown(std::string& out, std::string_view text);
// A name (of a file, a path, a command, a job) for a person to read, one way
// at every window, page, summary and message, so that no two names read
// alike: the exports' escape (a backslash doubled, each byte of an
// ill-formed sequence as "\xNN"), with the control characters and the
// direction marks as in shown text and the noncharacters as "\ufffe".
std::string SCA_ShownName(std::string_view name);
inline std::string SCA_ShownName(const char* name)
{
    return SCA_ShownName(std::string_view(name ? name : ""));
}
// The bytes a shown name stands for: the exact reverse of SCA_ShownName, so
// that a field showing a stored name and posted back unchanged stores the
// same bytes. "\\" is one backslash; "\n", "\t", "\r" and "\xNN" (a control
// character, or NN from 80 to ff) that byte; "\uXXXX" and "\UXXXXXXXX" the
// character, where it is one the shown form escapes (a C1 control, an
// invisible character, a noncharacter). Every other backslash stands for
// itself, so a name typed without escapes reads as typed.
std::string SCA_ReadShownName(std::string_view shown);
// That form escaped for an HTML page.
void SCA_AppendHtmlShownName(std::string& out, std::string_view name);
// The characters a person cannot see, which every shown form escapes: the
// direction marks and every other format character, the line and paragraph
// separators, the blanks other than the space (no-break, zero-width and the
// rest), the soft hyphen, the fillers and tags. Two names that differ only in
// these would otherwise read alike, or one would show reordered. The
// variation selectors stay: they pick how the character before them is drawn.
bool SCA_IsHiddenFormatChar(char32_t cp);

int SCA_FormatCsvName(const char* text, char* buffer, SCA_ULONG size);

// A name in a form that carries only UTF-8 text and still leads back to its
// bytes (the JSON, CSV and XML exports, the report database): a backslash
// doubled, each byte of an ill-formed sequence as "\xNN" (a byte from 80 to
// ff), every other character as it is. With xmlChars, also the characters
// an XML document cannot hold: controls other than tab, newline and carriage
// return as "\xNN", U+FFFE and U+FFFF as "\ufffe" and "\uffff".
void SCA_AppendByteEscapes(std::string& out, std::string_view name, bool xmlChars = false);
// The bytes that form (without xmlChars) leads back to: "\\" a backslash,
// "\xNN" with NN from 80 to ff that byte. Every other backslash stands for
// itself, so no text read back this way holds a byte the form never writes
// as an escape (a zero byte, a '/').
std::string SCA_ReadByteEscapes(std::string_view text);
int SCA_FormatJsonValue(const char* text, char* buffer, SCA_ULONG size);
int SCA_FormatJsonName(const char* text, char* buffer, SCA_ULONG size);
int SCA_FormatXmlString(const char* text, char* buffer, SCA_ULONG size);
int SCA_FormatHtmlString(const char* text, char* buffer, SCA_ULONG size);
