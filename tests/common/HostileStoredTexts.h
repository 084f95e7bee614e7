// The stored texts an editor meets in a configuration, each with the one
// form a field shows it in: every hostile name of the table, and the
// system's own markers, which are no more than text to an editor (the
// sealed-value prefix, the kept-password placeholder, an escape written out
// as six characters). Written out by hand, as the names are.
#pragma once

#include "HostileNames.h"

#include <string>
#include <vector>

namespace pelmr_test {

inline const std::vector<HostileName>& HostileStoredTexts()
{
    static const std::vector<HostileName> kTexts = [] {
        std::vector<HostileName> texts = HostileNames();
        texts.push_back({"SealedPrefix", "PMS1:AAAAbm90IHNlYWxlZA==", "PMS1:AAAAbm90IHNlYWxlZA=="});
        texts.push_back({"KeptPasswordPlaceholder", "********", "********"});
        texts.push_back({"EscapeWrittenOut", "caf\\xe9", "caf\\\\xe9"});
        return texts;
    }();
    return kTexts;
}

// The stored text of that label.
inline const HostileName& HostileStoredText(const std::string& label)
{
    for (const HostileName& t : HostileStoredTexts())
        if (label == t.label)
            return t;
    return HostileStoredTexts().front();
}

} // namespace pelmr_test
