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

} // namespace pelmr_test
