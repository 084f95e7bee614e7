// File names that read as other names or as nothing unless shown escaped,
// with the one form every window, page, summary and message must show them
// in: a backslash doubled, each byte that is not UTF-8 as "\xNN", control
// characters, direction marks and every other invisible character as
// escapes, noncharacters as "\ufffe" (above the first plane "\U0001fffe").
// The forms are written out here by hand, not taken from the code that
// makes them, so that a test of a window or page checks that code.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmr_test {

struct HostileName {
    const char* label; // a test-name-safe label
    std::string bytes; // the name on disk
    std::string shown; // how a person must see it
};

// Two of them (the Latin-1 pair) differ in one byte and must not read alike;
// the last is 255 bytes, the longest name a Linux file system takes.
inline const std::vector<HostileName>& HostileNames()
{
    static const std::vector<HostileName> kNames = {
        {"RightToLeftMark",
         "invoice\xe2\x80\xae"
         "fdp.exe",
         "invoice\\u202efdp.exe"},
        {"Noncharacter",
         "non\xef\xbf\xbe"
         "char.txt",
         "non\\ufffechar.txt"},
        {"Latin1E9", "caf\xe9.txt", "caf\\xe9.txt"},
        {"Latin1E8", "caf\xe8.txt", "caf\\xe8.txt"},
        {"Tab", "tab\tin.txt", "tab\\tin.txt"},
        {"LineFeed", "line\nfeed.txt", "line\\nfeed.txt"},
        {"Escape", "esc\x1b[31mred.txt", "esc\\x1b[31mred.txt"},
        {"C1Control", "next\xc2\x85line.txt", "next\\u0085line.txt"},
        {"Backslash", "back\\slash.txt", "back\\\\slash.txt"},
        {"ZeroWidthSpace",
         "zero\xe2\x80\x8b"
         "width.txt",
         "zero\\u200bwidth.txt"},
        {"PlaneOneNoncharacter",
         "non\xf0\x9f\xbf\xbe"
         "one.txt",
         "non\\U0001fffeone.txt"},
        {"ByteOrderMark",
         "bom\xef\xbb\xbf"
         "mark.txt",
         "bom\\ufeffmark.txt"},
        {"Longest", std::string(251, 'n') + ".txt", std::string(251, 'n') + ".txt"},
    };
    return kNames;
}

// True when text holds any of the names' raw forms that a person could not
// tell apart from another name (everything but the plain longest name).
inline bool HoldsRawHostileName(std::string_view text)
{
    for (const HostileName& n : HostileNames())
        if (n.bytes != n.shown && text.find(n.bytes) != std::string_view::npos)
            return true;
    return false;
}

// What a text shows raw that a person could not tell apart or would not
// see, whatever name it came from (a name cut short, upper-cased or joined
// to others): a byte that is not UTF-8, an escape or C1 control, or one of
// the invisible characters and noncharacters of the names above (a byte
// order mark that opens the text is its header). Empty when there is none,
// else the first one, described.
inline std::string RawHostileChar(std::string_view text)
{
    static const std::vector<std::pair<std::string, const char*>> kChars = {
        {"\x1b", "ESC"},
        {"\xe2\x80\xae", "U+202E"},
        {"\xe2\x80\x8b", "U+200B"},
        {"\xef\xbb\xbf", "U+FEFF"},
        {"\xef\xbf\xbe", "U+FFFE"},
        {"\xf0\x9f\xbf\xbe", "U+1FFFE"},
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!valid)
            return "the byte \\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                   std::string(1, "0123456789abcdef"[c & 15]) + " at " + std::to_string(i);
        if (len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return "a C1 control at " + std::to_string(i);
        for (const auto& [bytes, what] : kChars)
            if (text.compare(i, bytes.size(), bytes) == 0 && !(i == 0 && what == std::string_view("U+FEFF")))
                return std::string(what) + " at " + std::to_string(i);
        i += len;
    }
    return std::string();
}

} // namespace pelmr_test
