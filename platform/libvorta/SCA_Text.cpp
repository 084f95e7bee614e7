/*
 * Handles UTF-8 text one decoded character at a time, for case conversion, comparison, reversal
 * and shortening, and also formats and parses. Case work runs through SCA_CharToUpper and
 * SCA_CharToLower, which use a locale opened once and drop mappings that would change the byte
 * length; this lets ConvertInPlace overwrite the text where it stands. Copied, shortened and
 * formatted results reach the caller's buffer through SCA_StrnCpy and so share its rules for
 * cutting and terminating.
 */
#include "SCA_Text.h"

#include "SCA_Utf8.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>
#include <wctype.h>

namespace {

// The case tables of C.UTF-8 cover all of Unicode whatever locale the program
// runs in; the process locale is often plain "C", whose wide tables know ASCII
// only.
locale_t CaseLocale()
{
    // Opened on first use and kept for the life of the process; newlocale does not alter the
    // process's own locale. Null means none of the names exists, and callers then use the fallback
    // functions.
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (l)
                return l;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return loc;
}

char32_t FallbackUpper(char32_t c)
{
    // In Latin-1 the two cases lie 0x20 apart: 0xE9 becomes 0xC9. 0xF7 is the division sign, not a
    // letter, and 0xFF is left out because its capital, U+0178, lies outside Latin-1.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    return c;
}

char32_t FallbackLower(char32_t c)
{
    // The reverse range, without 0xD7, the multiplication sign.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    return c;
}

// Keeps the byte length: a mapping that would change it is not applied.
char32_t SameLength(char32_t from, char32_t to)
{
    // The dotless i, U+0131, takes two bytes but its capital "I" one, so it stays as it is.
    return SCA_Utf8Length(from) == SCA_Utf8Length(to) ? to : from;
}

template <typename Map>
void ConvertInPlace(char* text, std::size_t len, Map map)
{
    std::size_t pos = 0;
    std::string encoded;
    while (pos < len) {
        char32_t cp;
        bool valid;
        const std::size_t n = SCA_Utf8Decode(std::string_view(text + pos, len - pos), &cp, &valid);
        if (valid) {
            const char32_t mapped = map(cp);
            if (mapped != cp) {
                encoded.clear();
                SCA_Utf8Append(encoded, mapped);
                // Checked again on the encoded bytes, so whatever map returns, the write covers
                // exactly the character just read.
                if (encoded.size() == n)
                    std::memcpy(text + pos, encoded.data(), n);
            }
        }
        pos += n;
    }
}

template <typename Map>
std::string Convert(std::string_view text, Map map)
{
    std::string out(text);
    ConvertInPlace(out.data(), out.size(), map);
    return out;
}

// Final sigma U+03C2 goes up to U+03A3 and down to U+03C3, the ordinary small sigma.
char32_t FoldCase(char32_t c)
{
    // Upper then lower, so that variants such as the final sigma compare equal
    // to the ordinary letter.
    return SCA_CharToLower(SCA_CharToUpper(c));
}

} // namespace

char32_t SCA_CharToUpper(char32_t c)
{
    // ASCII is answered without the locale, and its mappings keep the length at one byte.
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (locale_t l = CaseLocale())
        return SameLength(c, static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l)));
    return SameLength(c, FallbackUpper(c));
}

char32_t SCA_CharToLower(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (locale_t l = CaseLocale())
        return SameLength(c, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l)));
    return SameLength(c, FallbackLower(c));
}

int SCA_StrnCpy(char* dst, const char* src, SCA_ULONG size)
{
    if (!dst || size == 0)
        return 0;
    std::string_view s = src ? std::string_view(src) : std::string_view();
    // One byte is set aside for the terminator. With size 4, "ab" followed by a two-byte letter
    // leaves 3 bytes, which would split the letter, so only "ab" is kept and the result is 0.
    const std::size_t keep = SCA_Utf8CutLength(s, size - 1);
    // With nothing to keep, s.data() may be null, which memmove must not be given.
    if (keep)
        std::memmove(dst, s.data(), keep);
    dst[keep] = '\0';
    return keep == s.size() ? 1 : 0;
}

void SCA_StrToUpper(char* text)
{
    if (text)
        ConvertInPlace(text, std::strlen(text), SCA_CharToUpper);
}

void SCA_StrToLower(char* text)
{
    if (text)
        ConvertInPlace(text, std::strlen(text), SCA_CharToLower);
}

int SCA_StrCopyToUpper(char* dst, const char* src, SCA_ULONG size)
{
    // Converting after the copy is sound because the case change keeps the length: what fitted
    // still fits, and the result of the copy still holds.
    const int whole = SCA_StrnCpy(dst, src, size);
    if (dst && size)
        SCA_StrToUpper(dst);
    return whole;
}

int SCA_StrCopyToLower(char* dst, const char* src, SCA_ULONG size)
{
    const int whole = SCA_StrnCpy(dst, src, size);
    if (dst && size)
        SCA_StrToLower(dst);
    return whole;
}

std::string SCA_ToUpper(std::string_view text)
{
    return Convert(text, SCA_CharToUpper);
}

std::string SCA_ToLower(std::string_view text)
{
    return Convert(text, SCA_CharToLower);
}

int SCA_StrCompareNoCase(const char* a, const char* b)
{
    std::string_view x = a ? std::string_view(a) : std::string_view();
    std::string_view y = b ? std::string_view(b) : std::string_view();
    while (!x.empty() && !y.empty()) {
        char32_t cx, cy;
        bool vx, vy;
        const std::size_t nx = SCA_Utf8Decode(x, &cx, &vx);
        const std::size_t ny = SCA_Utf8Decode(y, &cy, &vy);
        // Ill-formed bytes compare by their raw value, after every character.
        const std::uint32_t kx =
            vx ? static_cast<std::uint32_t>(FoldCase(cx)) : 0x110000u + static_cast<unsigned char>(x[0]);
        // Code points end at 0x10FFFF, so a raw byte 0xFF gets the key 0x1100FF and cannot equal a
        // character's key.
        const std::uint32_t ky =
            vy ? static_cast<std::uint32_t>(FoldCase(cy)) : 0x110000u + static_cast<unsigned char>(y[0]);
        if (kx != ky)
            return kx < ky ? -1 : 1;
        // An ill-formed sequence advances by one byte only, because its key covered just the first
        // byte.
        x.remove_prefix(vx ? nx : 1);
        y.remove_prefix(vy ? ny : 1);
    }
    // When one text runs out first it sorts first: "ab" against "ABC" gives -1.
    if (x.empty() && y.empty())
        return 0;
    return x.empty() ? -1 : 1;
}

int SCA_ReverseStringEx(char* text, SCA_ULONG size)
{
    if (!text || size == 0)
        return 1;
    const std::size_t len = strnlen(text, size);
    std::string_view s(text, len);
    std::vector<std::string_view> chars;
    while (!s.empty()) {
        char32_t cp;
        bool valid;
        const std::size_t n = SCA_Utf8Decode(s, &cp, &valid);
        // These views point into text itself, so the reversed form is built in a separate string
        // before anything is overwritten.
        chars.push_back(s.substr(0, n));
        s.remove_prefix(n);
    }
    std::string out;
    out.reserve(len);
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        out.append(*it);
    // The pieces add up to exactly len bytes, so a terminator behind them stays in place.
    std::memcpy(text, out.data(), len);
    return 1;
}

int SCA_BuildShortName(const char* text, SCA_ULONG maxChars, char* buffer, SCA_ULONG size)
{
    std::string_view s = text ? std::string_view(text) : std::string_view();
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < s.size();) {
        // starts[k] is the byte offset of character k, and so also the byte length of the first k
        // characters.
        starts.push_back(pos);
        char32_t cp;
        bool valid;
        pos += SCA_Utf8Decode(s.substr(pos), &cp, &valid);
    }
    if (!buffer || size == 0)
        return 0;
    const std::size_t count = starts.size();
    if (count <= maxChars) {
        SCA_StrnCpy(buffer, text, size);
        return 1;
    }

    std::string shortened;
    // Below 5 there is no room for the dots and a character on both sides. The index is valid,
    // since count is greater than maxChars here.
    if (maxChars < 5) {
        shortened.assign(s.substr(0, maxChars ? starts[maxChars] : 0));
    } else {
        // For 20 characters and a limit of 10, head is 3 and tail is 4, so the end is taken from
        // starts[16] and 3 + 3 + 4 makes 10. An odd character goes to the tail.
        const std::size_t head = (maxChars - 3) / 2;
        const std::size_t tail = maxChars - 3 - head;
        shortened.assign(s.substr(0, starts[head]));
        shortened.append("...");
        shortened.append(s.substr(starts[count - tail]));
    }
    SCA_StrnCpy(buffer, shortened.c_str(), size);
    return 1;
}

int SCA_StrPrintf(char* buffer, SCA_ULONG size, const char* format, ...)
{
    if (!buffer || !size)
        return 0;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy, with its own va_end
    // on both ways out.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        buffer[0] = 0;
        return 0;
    }
    // The whole text is formatted apart from buffer, so an argument that points into buffer is
    // still read intact. The extra byte takes vsnprintf's terminator and is dropped by the resize.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(length));
    return SCA_StrnCpy(buffer, text.c_str(), size);
}

int SCA_ParseULong(const char* text, SCA_ULONG* value)
{
    if (!text || !*text || !value)
        return 0;
    SCA_UINT64 n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        n = n * 10 + static_cast<SCA_UINT64>(*p - '0');
        // Tested after each digit, so n cannot overflow 64 bits however long the text is.
        // 4294967295 is accepted and 4294967296 refused; leading zeros do no harm.
        if (n > 0xFFFFFFFFull)
            return 0;
    }
    *value = static_cast<SCA_ULONG>(n);
    return 1;
}
