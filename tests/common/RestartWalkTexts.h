// The texts the restart walks store through each door before a stop and a
// start of the real server: every hostile name of the name walk, and the
// system's own markers and separators, which are no more than text to the
// doors that take them (the sealed-value prefix, a whole value sealed under
// a key no test data root holds, the kept-password placeholder, escapes
// typed out, a data source's and the configuration format's separators).
#pragma once

#include "HostileNames.h"
#include "SCA_ConfigObj.h"
#include "SCA_SecretBox.h"

#include <string>
#include <utility>
#include <vector>

namespace pelmr_test {

// Label and bytes of each text; empty when the foreign seal cannot be made.
inline std::vector<std::pair<std::string, std::string>> RestartWalkTexts()
{
    static const unsigned char kForeignKey[SCA_SECRET_KEY_SIZE] = {42, 42};
    SCA_SecretBox stranger;
    // A sealed value is random in its bytes; one with no slash stays one
    // name where a walk makes a folder of it, so every run walks the same
    // shape of text.
    std::string sealedElsewhere;
    if (!stranger.SetKey(kForeignKey, sizeof(kForeignKey)))
        return {};
    for (int tries = 0; tries < 256 && (sealedElsewhere.empty() || sealedElsewhere.find('/') != std::string::npos);
         ++tries)
        if (!stranger.Seal("not-a-password", &sealedElsewhere))
            return {};
    if (sealedElsewhere.find('/') != std::string::npos)
        return {};
    std::vector<std::pair<std::string, std::string>> texts;
    for (const HostileName& n : HostileNames())
        texts.emplace_back(n.label, n.bytes);
    for (const auto& [label, text] :
         std::vector<std::pair<std::string, std::string>>{{"SealedPrefix", "PMS1:Photos"},
                                                          {"SealedPrefixAlone", "PMS1:"},
                                                          {"CopyMark", "PMSC:x"},
                                                          {"CopyMarkBeforeSealedPrefix", "PMSC:PMS1:x"},
                                                          {"WholeSealedValue", sealedElsewhere},
                                                          {"Placeholder", "********"},
                                                          {"TypedEscapes", "\\xE9\\\\\\u202e"},
                                                          {"DataSourceSeparators", "a;PWD=b;c=d"},
                                                          {"FileSeparators", "F\\0 =[x]#;\"q\""}})
        texts.emplace_back(label, text);
    return texts;
}

// Holds a field named text, or of the value text, anywhere under obj.
inline bool HoldsText(SCA_ConfigObj* obj, const std::string& text)
{
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj()) {
            if (HoldsText(static_cast<SCA_ConfigObj*>(f), text))
                return true;
            continue;
        }
        const char* v = f->GetValue();
        if (f->GetName() == text || (v && text == v))
            return true;
    }
    return false;
}

} // namespace pelmr_test
