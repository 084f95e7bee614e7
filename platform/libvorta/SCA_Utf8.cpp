/*
 * Decodes, encodes, checks and cleans UTF-8, with one strict decoder under every function that
 * walks a text. The walkers call it at the current position and move on by the length it returns,
 * which is at least 1 while bytes remain, so their loops end on bad input too. The display, print
 * and drawing forms share one cleaning loop and differ in whether controls are dropped and which
 * characters become escapes. No state is kept between calls.
 */
#include "SCA_Utf8.h"

#include "SCA_Escape.h"

#include <cstdio>

std::size_t SCA_Utf8Decode(std::string_view text, char32_t* codePoint, bool* valid)
{
    if (text.empty()) {
        *codePoint = 0;
        *valid = false;
        return 0;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        *codePoint = b0;
        *valid = true;
        return 1;
    }

    // The second byte has a narrower range after some lead bytes: that is what
    // excludes overlong forms, surrogates and code points above U+10FFFF.
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    // Bytes 0x80 to 0xC1 and 0xF5 upward never start a well-formed character; they reach the last
    // branch and are consumed singly.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        *codePoint = 0xFFFD;
        *valid = false;
        return 1;
    }

    std::size_t i = 1;
    // Each continuation byte adds six bits: E2 82 AC starts with cp 0x02, becomes 0x82, then
    // 0x20AC.
    for (; i <= need; ++i) {
        if (i >= n)
            break;
        const unsigned char b = s[i];
        const unsigned char l = i == 1 ? lo : 0x80;
        const unsigned char h = i == 1 ? hi : 0xBF;
        if (b < l || b > h)
            break;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Here i counts the lead and the continuation bytes accepted, not the byte that failed. E2 82
    // 41 returns 2, so the 41 is decoded next as a letter of its own.
    if (i <= need) {
        *codePoint = 0xFFFD;
        *valid = false;
        return i;
    }
    *codePoint = cp;
    *valid = true;
    return need + 1;
}

std::size_t SCA_Utf8Length(char32_t cp)
{
    if (cp < 0x80)
        return 1;
    if (cp < 0x800)
        return 2;
    if (cp < 0x10000)
        return 3;
    if (cp <= 0x10FFFF)
        return 4;
    // Three is the size of U+FFFD, which SCA_Utf8Append writes in place of such a value;
    // surrogates get the same answer from the test above.
    return 3;
}

void SCA_Utf8Append(std::string& out, char32_t cp)
{
    // Must come before the size tests, so that the replacement takes the three-byte branch.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int SCA_IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        char32_t cp;
        bool valid;
        const std::size_t len = SCA_Utf8Decode(text, &cp, &valid);
        if (!valid)
            return 0;
        text.remove_prefix(len);
    }
    return 1;
}

int SCA_IsNoncharacter(char32_t cp)
{
    // The mask drops the plane and the lowest bit, so 0x1FFFF gives 0xFFFE and matches; the upper
    // bound is needed because values past the last plane would match as well.
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || ((cp & 0xFFFE) == 0xFFFE && cp <= 0x10FFFF) ? 1 : 0;
}

int SCA_IsXmlNoncharacter(char32_t cp)
{
    return cp == 0xFFFE || cp == 0xFFFF ? 1 : 0;
}

void SCA_AppendCharEscape(std::string& out, char32_t cp)
{
    // The longest escape takes 11 bytes: backslash, U, eight digits and the terminating zero.
    char text[16];
    if (cp <= 0xFFFF)
        std::snprintf(text, sizeof(text), "\\u%04x", static_cast<unsigned>(cp));
    else
        std::snprintf(text, sizeof(text), "\\U%08x", static_cast<unsigned>(cp));
    out += text;
}

namespace {

// Replaces ill-formed sequences with U+FFFD, leaves out C0, DEL and C1
// control characters when dropControls is set, and writes the characters
// escaped answers 1 for as escapes.
std::string CleanUtf8(std::string_view text, bool dropControls, int (*escaped)(char32_t) = nullptr)
{
    // The escape test comes before the control test, so a control character that escaped accepts
    // is written as an escape even when dropControls is set.
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp;
        bool valid;
        const std::size_t len = SCA_Utf8Decode(text, &cp, &valid);
        if (!valid)
            out.append(SCA_UTF8_REPLACEMENT);
        else if (escaped && escaped(cp))
            SCA_AppendCharEscape(out, cp);
        else if (!dropControls || (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)))
            out.append(text.substr(0, len));
        text.remove_prefix(len);
    }
    return out;
}

} // namespace

std::string SCA_Utf8ForDisplay(std::string_view text)
{
    return CleanUtf8(text, false);
}

std::string SCA_Utf8ForPrint(std::string_view text, int (*escaped)(char32_t))
{
    return CleanUtf8(text, true, escaped);
}

std::string SCA_Utf8ForDrawing(std::string_view text)
{
    // Cleaning runs first, so SCA_ShownText receives well-formed text without controls.
    return SCA_ShownText(CleanUtf8(text, true, SCA_IsNoncharacter));
}

std::size_t SCA_Utf8CutLength(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    std::size_t used = 0;
    while (used < text.size()) {
        char32_t cp;
        bool valid;
        const std::size_t len = SCA_Utf8Decode(text.substr(used), &cp, &valid);
        // Stops before a character that would pass the limit: "a" followed by a three-byte
        // character, cut at 3, gives 1.
        if (used + len > maxBytes)
            break;
        used += len;
    }
    return used;
}

std::size_t SCA_Utf8CharCount(std::string_view text)
{
    std::size_t count = 0;
    while (!text.empty()) {
        char32_t cp;
        bool valid;
        text.remove_prefix(SCA_Utf8Decode(text, &cp, &valid));
        ++count;
    }
    return count;
}
