/*
 * Cuts text into tokens or parts. The SCA_GetToken functions differ only in their separator test
 * and share TakeToken, which keeps its place in the caller's pos between calls; SCA_SplitText
 * instead returns all parts at once and can keep empty ones.
 */
#include "SCA_Token.h"

#include "SCA_Utf8.h"

#include <cstring>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename IsSeparator>
int TakeToken(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size, IsSeparator isSeparator)
{
    if (token && size)
        token[0] = '\0';
    if (!text)
        return 0;
    const std::size_t len = std::strlen(text);
    std::size_t at = pos ? *pos : 0;
    if (at >= len)
        return 0;
    // Skipping a whole run of separators means an empty token is never returned: "a,,b" split at
    // commas gives "a", then "b".
    while (at < len && isSeparator(text[at]))
        ++at;
    if (at >= len) {
        if (pos)
            *pos = static_cast<SCA_ULONG>(at);
        return 0;
    }
    std::size_t end = at;
    while (end < len && !isSeparator(text[end]))
        ++end;
    if (token && size) {
        std::string_view word(text + at, end - at);
        // One byte is reserved for the terminator. A shortened token still returns 1.
        const std::size_t keep = SCA_Utf8CutLength(word, size - 1);
        std::memcpy(token, word.data(), keep);
        token[keep] = '\0';
    }
    if (pos)
        *pos = static_cast<SCA_ULONG>(end);
    return 1;
}

} // namespace

int SCA_GetToken1(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size)
{
    return TakeToken(text, pos, token, size, IsBlank);
}

int SCA_GetToken2(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size, char separator)
{
    return TakeToken(text, pos, token, size, [separator](char c) { return c == separator; });
}

int SCA_GetToken3(const char* text, SCA_ULONG* pos, char* token, SCA_ULONG size)
{
    return TakeToken(text, pos, token, size, [](char c) { return c == ';' || c == ',' || IsBlank(c); });
}

SCA_ULONG SCA_SkipBlanks(const char* text, SCA_ULONG* pos)
{
    if (!text || !pos)
        return 0;
    const std::size_t len = std::strlen(text);
    // Line breaks end the run here, unlike in IsBlank.
    while (*pos < len && (text[*pos] == ' ' || text[*pos] == '\t'))
        ++*pos;
    return *pos;
}

// The result is a view into the caller's text, so it is valid only as long as that text.
std::string_view SCA_TrimText(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> SCA_SplitText(std::string_view text, char separator, int keepEmpty, int trim)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        std::string_view part = text.substr(0, at);
        if (trim)
            part = SCA_TrimText(part);
        // Tested after trimming, so a part of blanks alone counts as empty when trim is set.
        if (keepEmpty || !part.empty())
            parts.emplace_back(part);
        // Checked after adding the part, so the text behind the last separator is included; with
        // keepEmpty, "a," gives "a" and "".
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts;
}
