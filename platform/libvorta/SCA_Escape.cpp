/*
 * Writes text in forms fit for CSV, JSON, XML, HTML and display, and reads two escaped name forms
 * back. EscapeText decodes the text character by character, asks a map function for each
 * character's output and hands the pieces to a sink, which either appends to a string or fills a
 * fixed buffer. The Append functions use the string sink; the Format functions use the buffer sink
 * and report whether everything fitted. SCA_ShownName and SCA_AppendByteEscapes walk the bytes
 * themselves, because they must spell out malformed bytes that EscapeText would replace.
 */
#include "SCA_Escape.h"

#include "SCA_Utf8.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

struct StringSink {
    // Runs of characters kept as they are go out in one piece.
    static constexpr bool kBatch = true;
    // The text being escaped must not be a view into this string, since appending may move its
    // storage.
    std::string& out;
    bool Put(std::string_view piece)
    {
        out.append(piece);
        return true;
    }
};

// Writes whole pieces only, so an escape sequence or a character is never cut.
struct BufferSink {
    // One character at a time lets a text that is too long fill the buffer up to the last piece
    // that fits; a batched run would be refused as a whole.
    static constexpr bool kBatch = false;
    char* buffer;
    std::size_t room;
    std::size_t used = 0;
    bool Put(std::string_view piece)
    {
        // used stays at or below room, so the subtraction cannot wrap.
        if (piece.size() > room - used)
            return false;
        std::memcpy(buffer + used, piece.data(), piece.size());
        used += piece.size();
        return true;
    }
};

// Walks the text character by character; map gives the output of one well-
// formed character (the raw bytes are passed for the common case of "as is").
template <typename Sink, typename Map>
bool EscapeText(std::string_view text, Sink& sink, Map map)
{
    // A map may return a view into scratch, so each piece has to reach the sink before the map is
    // called again.
    std::string scratch;
    while (!text.empty()) {
        if constexpr (Sink::kBatch) {
            // ASCII characters that the map keeps as they are (most of any
            // name) need no decoding and go out together.
            std::size_t run = 0;
            // A character counts as kept when the map returns the very view it was given, which
            // the data pointer shows. For "ab&c" in XML, "ab" goes out as one run, '&' starts a
            // run of length 0 and takes the decoding path below, then "c" follows. The map sees
            // '&' twice, so it must not depend on being called once per character.
            while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) {
                const std::string_view raw = text.substr(run, 1);
                const std::string_view piece = map(static_cast<char32_t>(text[run]), raw, scratch);
                if (piece.data() != raw.data() || piece.size() != 1)
                    break;
                ++run;
            }
            if (run) {
                sink.Put(text.substr(0, run));
                text.remove_prefix(run);
                continue;
            }
        }
        char32_t cp;
        bool valid;
        const std::size_t n = SCA_Utf8Decode(text, &cp, &valid);
        const std::string_view piece = valid ? map(cp, text.substr(0, n), scratch) : SCA_UTF8_REPLACEMENT;
        if (!sink.Put(piece))
            return false;
        text.remove_prefix(n);
    }
    return true;
}

std::string_view JsonChar(char32_t cp, std::string_view raw, std::string& scratch)
{
    switch (cp) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    // JSON allows these two separators as they are, but older JavaScript takes them as line ends
    // inside a string literal.
    case 0x2028: return "\\u2028";
    case 0x2029: return "\\u2029";
    default: break;
    }
    if (cp < 0x20) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(cp));
        scratch.assign(hex);
        return scratch;
    }
    return raw;
}

std::string_view XmlChar(char32_t cp, std::string_view raw, std::string&)
{
    switch (cp) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    // Written as references because an XML parser turns a raw tab or line break in an attribute
    // value into a space, and a raw carriage return into a newline.
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    case 0xFFFE:
    case 0xFFFF: return SCA_UTF8_REPLACEMENT;
    default: break;
    }
    // XML 1.0 forbids the remaining control characters even as references, so only a replacement
    // is possible.
    return cp < 0x20 ? SCA_UTF8_REPLACEMENT : raw;
}

std::string_view HtmlChar(char32_t cp, std::string_view raw, std::string& scratch)
{
    // A page may not hold a noncharacter, DEL or a C1 control, not even as
    // a reference: a strict reader refuses the whole page.
    if (SCA_IsNoncharacter(cp) || (cp >= 0x7F && cp <= 0x9F)) {
        // The escape is appended, so what an earlier character left in scratch has to go first.
        scratch.clear();
        SCA_AppendCharEscape(scratch, cp);
        return scratch;
    }
    switch (cp) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    case '\t':
    case '\n':
    case '\r': return raw;
    default: break;
    }
    return cp < 0x20 ? SCA_UTF8_REPLACEMENT : raw;
}

// A character as shown to a person: controls, C1 controls and the
// invisible direction marks as escapes, everything else as it is.
std::string_view ShownChar(char32_t cp, std::string_view raw, std::string& scratch)
{
    // A backslash passes unchanged, so the output cannot be turned back without doubt;
    // SCA_ShownName doubles backslashes itself before it comes here.
    switch (cp) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    default: break;
    }
    if (cp < 0x20 || cp == 0x7F) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned>(cp));
        scratch.assign(esc);
        return scratch;
    }
    if ((cp >= 0x80 && cp <= 0x9F) || SCA_IsHiddenFormatChar(cp)) {
        scratch.clear();
        SCA_AppendCharEscape(scratch, cp);
        return scratch;
    }
    return raw;
}

// Doubling is right only inside a quoted field, which holds because CsvNeedsQuotes answers true
// for a text with a quotation mark.
std::string_view CsvChar(char32_t cp, std::string_view raw, std::string&)
{
    return cp == '"' ? std::string_view("\"\"") : raw;
}

bool CsvNeedsQuotes(std::string_view text)
{
    if (text.empty())
        return false;
    // Outer spaces are quoted since some readers trim them; semicolon and tab count below because
    // some readers separate fields with them.
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    return text.find_first_of("\",;\t\r\n") != std::string_view::npos;
}

// "Free Space" becomes "free_space". Only ASCII letters change, so UTF-8 sequences stay whole.
// Different names can give the same key, as "A b" and "a_b" do.
std::string JsonKeyForm(std::string_view text)
{
    std::string key(text);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == ' ')
            c = '_';
    }
    return key;
}

template <typename Map>
int FormatInto(const char* text, char* buffer, SCA_ULONG size, Map map)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the terminator. "a&b" as XML into 6 bytes has room for 5: 'a' uses 1,
    // "&amp;" needs 5 of the 4 left, so the buffer holds "a" and the result is 0.
    BufferSink sink{buffer, size - 1};
    const bool whole = EscapeText(text ? std::string_view(text) : std::string_view(), sink, map);
    buffer[sink.used] = '\0';
    return whole ? 1 : 0;
}

} // namespace

void SCA_AppendCsvField(std::string& out, std::string_view text)
{
    StringSink sink{out};
    const bool quoted = CsvNeedsQuotes(text);
    if (quoted)
        out.push_back('"');
    EscapeText(text, sink, CsvChar);
    if (quoted)
        out.push_back('"');
}

void SCA_AppendCsvText(std::string& out, std::string_view text)
{
    // Spreadsheets take a cell that starts with one of these as a formula; the apostrophe makes it
    // text. "-5" becomes "'-5" too, so numbers belong in SCA_AppendCsvField.
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
        std::string guarded = "'";
        guarded.append(text);
        SCA_AppendCsvField(out, guarded);
        return;
    }
    SCA_AppendCsvField(out, text);
}

void SCA_AppendJsonValue(std::string& out, std::string_view text)
{
    StringSink sink{out};
    EscapeText(text, sink, JsonChar);
}

void SCA_AppendJsonName(std::string& out, std::string_view text)
{
    SCA_AppendJsonValue(out, JsonKeyForm(text));
}

void SCA_AppendXmlString(std::string& out, std::string_view text)
{
    StringSink sink{out};
    EscapeText(text, sink, XmlChar);
}

void SCA_AppendHtmlString(std::string& out, std::string_view text)
{
    StringSink sink{out};
    EscapeText(text, sink, HtmlChar);
}

int SCA_FormatCsvName(const char* text, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    const std::string_view value = text ? std::string_view(text) : std::string_view();
    if (!CsvNeedsQuotes(value))
        return FormatInto(text, buffer, size, CsvChar);
    // Two quotation marks and the terminator need 3 bytes; without this test size - 3 would wrap
    // to a huge room.
    if (size < 3) {
        buffer[0] = '\0';
        return 0;
    }
    // Room for the opening and the closing quotation mark is set aside first.
    buffer[0] = '"';
    BufferSink sink{buffer + 1, size - 3};
    const bool whole = EscapeText(value, sink, CsvChar);
    // The closing mark is written even when the value was cut, so the field stays well formed.
    // "a,b" needs 6 bytes; with 5 the buffer holds "a," in quotation marks and the result is 0.
    buffer[1 + sink.used] = '"';
    buffer[2 + sink.used] = '\0';
    return whole ? 1 : 0;
}

int SCA_FormatJsonValue(const char* text, char* buffer, SCA_ULONG size)
{
    return FormatInto(text, buffer, size, JsonChar);
}

int SCA_FormatJsonName(const char* text, char* buffer, SCA_ULONG size)
{
    const std::string key = JsonKeyForm(text ? std::string_view(text) : std::string_view());
    return FormatInto(key.c_str(), buffer, size, JsonChar);
}

int SCA_FormatXmlString(const char* text, char* buffer, SCA_ULONG size)
{
    return FormatInto(text, buffer, size, XmlChar);
}

int SCA_FormatHtmlString(const char* text, char* buffer, SCA_ULONG size)
{
    return FormatInto(text, buffer, size, HtmlChar);
}

std::string SCA_ShownText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    StringSink sink{out};
    EscapeText(text, sink, ShownChar);
    return out;
}

void SCA_AppendHtmlShown(std::string& out, std::string_view text)
{
    StringSink sink{out};
    // Hidden characters are tested first because HtmlChar would pass most of them through unseen.
    EscapeText(text, sink, [](char32_t cp, std::string_view raw, std::string& scratch) {
        return SCA_IsHiddenFormatChar(cp) ? ShownChar(cp, raw, scratch) : HtmlChar(cp, raw, scratch);
    });
}

void SCA_AppendXmlShown(std::string& out, std::string_view text)
{
    StringSink sink{out};
    EscapeText(text, sink, [](char32_t cp, std::string_view raw, std::string& scratch) {
        return SCA_IsHiddenFormatChar(cp) ? ShownChar(cp, raw, scratch) : XmlChar(cp, raw, scratch);
    });
}

// Makes a name visible without losing bytes, so that SCA_ReadShownName can restore it. Doubling
// the backslash keeps a name with a backslash and an 'n' apart from one with a newline. A
// malformed byte such as 0xFF becomes \xff.
std::string SCA_ShownName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    std::string scratch;
    char esc[12];
    std::size_t pos = 0;
    while (pos < name.size()) {
        if (name[pos] == '\\') {
            out += "\\\\";
            ++pos;
            continue;
        }
        char32_t cp = 0;
        bool valid = false;
        std::size_t n = SCA_Utf8Decode(name.substr(pos), &cp, &valid);
        // pos has to advance on each turn, or the loop would not end.
        if (n == 0)
            n = 1;
        if (!valid) {
            for (std::size_t i = 0; i < n; ++i) {
                std::snprintf(esc, sizeof esc, "\\x%02x",
                              static_cast<unsigned>(static_cast<unsigned char>(name[pos + i])));
                out += esc;
            }
        } else if (SCA_IsNoncharacter(cp)) {
            SCA_AppendCharEscape(out, cp);
        } else {
            out += ShownChar(cp, name.substr(pos, n), scratch);
        }
        pos += n;
    }
    return out;
}

void SCA_AppendHtmlShownName(std::string& out, std::string_view name)
{
    SCA_AppendHtmlString(out, SCA_ShownName(name));
}

bool SCA_IsHiddenFormatChar(char32_t cp)
{
    // Sorted, inclusive ranges: the format characters (Cf), the line and
    // paragraph separators, every blank but the space, and the other
    // default-ignorable characters but the variation selectors.
    static constexpr std::pair<char32_t, char32_t> kHidden[] = {
        {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
        {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
        {0x205F, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE00FF}, {0xE01F0, 0xE0FFF},
    };
    if (cp < 0xA0)
        return false;
    for (const auto& [first, last] : kHidden) {
        // Stopping early relies on the sorted table; a range added out of order could be missed.
        if (cp < first)
            return false;
        if (cp <= last)
            return true;
    }
    return false;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of count hex digits at the start of text, or -1.
long HexValue(std::string_view text, std::size_t count)
{
    if (text.size() < count)
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

// Turns back escapes of characters that SCA_ShownName does not show as they are and leaves other
// backslashes as text, so "\q" and "\x41" come out unchanged. In the switch, continue means an
// escape was consumed; break falls through to the end of the loop, which copies the backslash
// alone and reads on after it.
std::string SCA_ReadShownName(std::string_view shown)
{
    std::string out;
    out.reserve(shown.size());
    std::size_t pos = 0;
    while (pos < shown.size()) {
        const char c = shown[pos];
        if (c != '\\' || pos + 1 == shown.size()) {
            out.push_back(c);
            ++pos;
            continue;
        }
        const char kind = shown[pos + 1];
        // The test above ensures a character after the backslash, so pos + 2 is at most the size
        // and substr cannot throw.
        const std::string_view digits = shown.substr(pos + 2);
        switch (kind) {
        case '\\':
            out.push_back('\\');
            pos += 2;
            continue;
        case 'n':
        case 't':
        case 'r':
            out.push_back(kind == 'n' ? '\n' : kind == 't' ? '\t' : '\r');
            pos += 2;
            continue;
        case 'x': {
            // A control character, or a byte of a sequence that is not UTF-8.
            const long byte = HexValue(digits, 2);
            // Zero is refused, as is printable ASCII, which SCA_ShownName does not write in this
            // form.
            if (byte > 0 && (byte < 0x20 || byte >= 0x7F)) {
                out.push_back(static_cast<char>(byte));
                pos += 4;
                continue;
            }
            break;
        }
        case 'u':
        case 'U': {
            const std::size_t count = kind == 'u' ? 4 : 8;
            const long value = HexValue(digits, count);
            const char32_t cp = value < 0 ? 0 : static_cast<char32_t>(value);
            const bool escaped = kind == 'u' ? value >= 0 && value <= 0xFFFF : value > 0xFFFF && value <= 0x10FFFF;
            if (escaped && ((cp >= 0x80 && cp <= 0x9F) || SCA_IsHiddenFormatChar(cp) || SCA_IsNoncharacter(cp))) {
                SCA_Utf8Append(out, cp);
                pos += 2 + count;
                continue;
            }
            break;
        }
        default: break;
        }
        out.push_back(c);
        ++pos;
    }
    return out;
}

// Escapes only what would be lost or ambiguous: backslashes, malformed bytes and, with xmlChars,
// characters that XML 1.0 cannot hold. Valid text, hidden characters included, stays as it is,
// unlike in SCA_ShownName.
void SCA_AppendByteEscapes(std::string& out, std::string_view name, bool xmlChars)
{
    static const char kHex[] = "0123456789abcdef";
    auto hexByte = [&out](unsigned char b) {
        out += "\\x";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    };
    std::size_t pos = 0;
    while (pos < name.size()) {
        unsigned char c = static_cast<unsigned char>(name[pos]);
        if (c == '\\') {
            out += "\\\\";
            ++pos;
            continue;
        }
        if (c >= 0x20 && c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        char32_t cp = 0;
        bool valid = false;
        std::size_t n = SCA_Utf8Decode(name.substr(pos), &cp, &valid);
        if (n == 0)
            n = 1;
        if (!valid) {
            for (std::size_t i = 0; i < n; ++i)
                hexByte(static_cast<unsigned char>(name[pos + i]));
        } else if (xmlChars && cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') {
            hexByte(static_cast<unsigned char>(cp));
        } else if (xmlChars && (cp == 0xFFFE || cp == 0xFFFF)) {
            out += cp == 0xFFFE ? "\\ufffe" : "\\uffff";
        } else {
            out.append(name.substr(pos, n));
        }
        pos += n;
    }
}

std::string SCA_ReadByteEscapes(std::string_view text)
{
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        char c = text[pos];
        // Pairs are taken first, so a doubled backslash followed by "xff" gives the text \xff and
        // not the byte 0xFF.
        if (c == '\\' && pos + 1 < text.size() && text[pos + 1] == '\\') {
            out.push_back('\\');
            ++pos;
            continue;
        }
        if (c == '\\' && pos + 3 < text.size() && text[pos + 1] == 'x') {
            int high = hexValue(text[pos + 2]);
            int low = hexValue(text[pos + 3]);
            // Malformed UTF-8 bytes are 0x80 or above, so the first digit must be at least 8:
            // "\xe9" gives 14 * 16 + 9 = 233, while "\x01" stays as four characters. The test also
            // drops the -1 of a non-digit.
            if (high >= 8 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                pos += 3;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}
