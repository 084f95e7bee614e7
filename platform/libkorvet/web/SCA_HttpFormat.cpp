/*
 * Expands printf-style formats while sending text and character arguments through an HTML, XML or
 * URL escaper. SCA_HttpFormatV walks the format: literal runs are copied, ReadDirective parses
 * each conversion, and AppendConversion takes the argument, handing numbers to AppendOne and
 * strings to AppendText. The helpers share one argument list through a pointer, so each must take
 * exactly the arguments its conversion names, in format order, or all later ones are misread. The
 * other formatters are wrappers that pick the escaper and the target string.
 */
#include "SCA_HttpFormat.h"

#include "SCA_Escape.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Length of the longest prefix of text[0, limit) that ends on a UTF-8
// character boundary.
std::size_t CutOnBoundary(const char* text, std::size_t limit)
{
    // When the text is at least limit bytes long, text[limit] is read below, so the text must be
    // terminated or longer than limit.
    std::size_t n = strnlen(text, limit);
    if (n < limit)
        return n;
    // UTF-8 continuation bytes have the form 10xxxxxx; while the first byte left out is one, the
    // cut would split a character. For "a" followed by C3 A9 and a limit of 2, text[2] is A9, so n
    // drops to 1 and the whole character goes.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void AppendEscaped(std::string& out, SCA_HttpEscape escape, std::string_view value)
{
    switch (escape) {
    case SCA_HttpEscape::Html:
        // Pages, and the feeds they show, show names: the invisible
        // direction marks are shown as escapes.
        SCA_AppendHtmlShown(out, value);
        break;
    case SCA_HttpEscape::Xml: SCA_AppendXmlShown(out, value); break;
    case SCA_HttpEscape::Url: out += SCA_UrlEncode(value); break;
    }
}

// Formats one number or character conversion with the system's printf.
template <class T>
void AppendOne(std::string& out, const std::string& directive, T value)
{
    char buffer[128];
    // snprintf returns the full length it needed even when the buffer was too small, which is how
    // the second pass knows its size.
    int n = std::snprintf(buffer, sizeof(buffer), directive.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof(buffer)) {
        out.append(buffer, static_cast<std::size_t>(n));
        return;
    }
    // Reached when 128 bytes are too few: "%0200d" gives n = 200, so 201 bytes are allocated, the
    // extra one for the terminator, and 200 are appended.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// One conversion of a format: its printf directive as written (with a '*'
// width or precision replaced by the number taken), its length letters and
// its conversion letter (0 at the end of the format).
struct Directive {
    std::string text = "%";
    std::string length;
    // -1 means not given. For the precision, 0 has its own meaning: "%.0s" cuts the text to
    // nothing.
    int width = -1;
    int precision = -1;
    char conv = 0;
};

// Reads the conversion after a '%' from p, taking '*' widths and precisions
// from the arguments; gives the position after it.
const char* ReadDirective(const char* p, va_list* ap, Directive* d)
{
    // The test of *p comes first because strchr also finds the terminating zero, and the loop
    // would then run past the end of the format.
    while (*p && std::strchr("-+ #0", *p))
        d->text += *p++;
    if (*p == '*') {
        d->width = va_arg(*ap, int);
        d->text += std::to_string(d->width);
        ++p;
    } else {
        // The cap keeps the next step within int: 1000000 * 10 + 9 is 10000009.
        while (*p >= '0' && *p <= '9') {
            d->width = (d->width < 0 ? 0 : d->width) * 10 + (*p - '0');
            if (d->width > 1000000)
                d->width = 1000000;
            d->text += *p++;
        }
    }
    if (*p == '.') {
        d->text += *p++;
        if (*p == '*') {
            d->precision = va_arg(*ap, int);
            d->text += std::to_string(d->precision < 0 ? 0 : d->precision);
            ++p;
        } else {
            // A dot without digits is a precision of 0, as in printf, so "%.s" writes no text.
            d->precision = 0;
            while (*p >= '0' && *p <= '9') {
                d->precision = d->precision * 10 + (*p - '0');
                d->text += *p++;
                if (d->precision > 1000000)
                    d->precision = 1000000;
            }
        }
    }
    while (*p && std::strchr("hlLqjzt", *p))
        d->length += *p++;
    // At the end of the format p stays on the terminator, so the caller's loop can still see it,
    // and the zero letter makes AppendConversion refuse the call.
    d->conv = *p ? *p++ : 0;
    // The length letters go back into the directive so that snprintf reads the value at the size
    // AppendConversion took it with. "%-*ld" with a width of 8 becomes "%-8ld".
    d->text += d->length;
    d->text += d->conv;
    return p;
}

// A "%s" conversion: the text cut to the precision on a character boundary,
// escaped, padded to the width. 0 for a null text or a length letter.
int AppendText(std::string& out, SCA_HttpEscape escape, const Directive& d, va_list* ap)
{
    if (!d.length.empty())
        return 0;
    const char* value = va_arg(*ap, const char*);
    if (!value)
        return 0;
    // Cutting comes before escaping, so the cut can't fall inside an escape sequence. With "%-6s"
    // and "a&b", n is 3 and the padding is 3 spaces after the escaped text, however long that text
    // has become.
    std::size_t n = d.precision >= 0 ? CutOnBoundary(value, static_cast<std::size_t>(d.precision)) : std::strlen(value);
    std::string escaped;
    AppendEscaped(escaped, escape, std::string_view(value, n));
    bool left = d.text.find('-') != std::string::npos;
    // Padding counts the value's bytes before escaping, as printf would.
    std::size_t pad = d.width > 0 && static_cast<std::size_t>(d.width) > n ? d.width - n : 0;
    if (d.width < 0)
        left = true;
    if (!left)
        out.append(pad, ' ');
    out += escaped;
    if (left)
        out.append(pad, ' ');
    return 1;
}

// Appends one conversion, taking its argument; 0 for a conversion or length
// that is refused (%n, %p and anything unknown among them).
int AppendConversion(std::string& out, SCA_HttpEscape escape, const Directive& d, va_list* ap)
{
    const std::string& length = d.length;
    const std::string& directive = d.text;
    // The type given to va_arg must match what the caller passed after promotion, which is why the
    // h and hh forms take an int and a plain float conversion takes a double. A refused conversion
    // takes no argument here.
    switch (d.conv) {
    case 'd':
    case 'i':
        if (length.empty() || length == "h" || length == "hh")
            AppendOne(out, directive, va_arg(*ap, int));
        else if (length == "l")
            AppendOne(out, directive, va_arg(*ap, long));
        else if (length == "ll" || length == "q" || length == "j")
            AppendOne(out, directive, va_arg(*ap, long long));
        else if (length == "z" || length == "t")
            AppendOne(out, directive, va_arg(*ap, std::ptrdiff_t));
        else
            return 0;
        return 1;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        if (length.empty() || length == "h" || length == "hh")
            AppendOne(out, directive, va_arg(*ap, unsigned));
        else if (length == "l")
            AppendOne(out, directive, va_arg(*ap, unsigned long));
        else if (length == "ll" || length == "q" || length == "j")
            AppendOne(out, directive, va_arg(*ap, unsigned long long));
        else if (length == "z" || length == "t")
            AppendOne(out, directive, va_arg(*ap, std::size_t));
        else
            return 0;
        return 1;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // The letter l changes nothing for floating conversions in printf; only L selects long
        // double.
        if (length == "L")
            AppendOne(out, directive, va_arg(*ap, long double));
        else if (length.empty() || length == "l")
            AppendOne(out, directive, va_arg(*ap, double));
        else
            return 0;
        return 1;
    case 'c': {
        if (!length.empty())
            return 0;
        // A char arrives promoted to int. Its byte goes through the same escaper as a string, so a
        // single '<' is treated as a value too.
        char c = static_cast<char>(va_arg(*ap, int));
        AppendEscaped(out, escape, std::string_view(&c, 1));
        return 1;
    }
    case 's': return AppendText(out, escape, d, ap);
    default: return 0;
    }
}

} // namespace

int SCA_HttpFormatV(std::string& result, SCA_HttpEscape escape, const char* format, va_list args)
{
    if (!format)
        return 0;
    // Text is collected here and joined to result only at the end, so a refusal halfway leaves
    // result as it was.
    std::string out;
    va_list ap;
    // The copy is a real va_list whose address can be passed on. Where va_list is an array type,
    // the parameter args has decayed to a pointer and &args would have the wrong type.
    va_copy(ap, args);
    int ok = 1;
    for (const char* p = format; *p && ok;) {
        if (*p != '%') {
            // Copies everything up to the next '%' in one step, or the rest of the format when
            // there is none.
            const char* next = std::strchr(p, '%');
            std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Directive d;
        p = ReadDirective(p, &ap, &d);
        // A refusal ends the loop: the size of the refused argument is unknown, so nothing after
        // it could be read correctly.
        ok = AppendConversion(out, escape, d, &ap);
    }
    va_end(ap);
    if (!ok)
        return 0;
    result += out;
    return 1;
}

int SCA_HttpFormat(std::string& out, SCA_HttpEscape escape, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = SCA_HttpFormatV(out, escape, format, args);
    va_end(args);
    return ok;
}

std::string SCA_HttpFormatXml(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    // The result needs no check, since a refused format leaves out empty.
    SCA_HttpFormatV(out, SCA_HttpEscape::Xml, format, args);
    va_end(args);
    return out;
}

std::string SCA_HttpFormatUrl(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    SCA_HttpFormatV(out, SCA_HttpEscape::Url, format, args);
    va_end(args);
    return out;
}

std::string SCA_UrlEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15 as an index. A byte of
    // 0xE9 becomes "%E9" and a space "%20"; the result can grow to three times the input.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

SCA_HtmlText SCA_HtmlText::Format(const char* format, ...)
{
    SCA_HtmlText t;
    va_list args;
    va_start(args, format);
    SCA_HttpFormatV(t.m_html, SCA_HttpEscape::Html, format, args);
    va_end(args);
    return t;
}

int SCA_HtmlText::FormatV(SCA_HtmlText* out, const char* format, va_list args)
{
    // A null out gives 0 before the list is touched. Otherwise the new markup is added after what
    // out already holds.
    return out && SCA_HttpFormatV(out->m_html, SCA_HttpEscape::Html, format, args);
}
