// Where two configuration trees differ, for the tests that check that an
// editor changed one field and nothing else: the path of every field whose
// value differs ("Command/ReportTitle"), of every field only one tree
// holds, and of every object whose entries differ in number or order of
// names. Two values are the same when their bytes are, or when the caller's
// test says so (two sealings of one password).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Field.h"

#include <functional>
#include <string>
#include <vector>

namespace pelmr_test {

using SameValue = std::function<bool(const std::string&, const std::string&)>;

inline void DiffTrees(SCA_ConfigObj* a, SCA_ConfigObj* b, const std::string& path, std::vector<std::string>* out,
                      const SameValue& same = {})
{
    SCA_Field* fa = a ? a->GetHead() : nullptr;
    SCA_Field* fb = b ? b->GetHead() : nullptr;
    for (; fa || fb; fa = fa ? fa->GetNext() : nullptr, fb = fb ? fb->GetNext() : nullptr) {
        const std::string name = fa ? fa->GetName() : fb->GetName();
        const std::string at = path.empty() ? name : path + "/" + name;
        if (!fa || !fb || std::string(fa->GetName()) != fb->GetName() || fa->IsConfigObj() != fb->IsConfigObj()) {
            out->push_back(at);
            continue;
        }
        if (fa->IsConfigObj()) {
            DiffTrees(static_cast<SCA_ConfigObj*>(fa), static_cast<SCA_ConfigObj*>(fb), at, out, same);
            continue;
        }
        const std::string va(fa->GetValue() ? fa->GetValue() : "", fa->GetValueLength());
        const std::string vb(fb->GetValue() ? fb->GetValue() : "", fb->GetValueLength());
        if (va != vb && !(same && same(va, vb)))
            out->push_back(at);
    }
}

inline std::vector<std::string> DiffTrees(SCA_ConfigObj* a, SCA_ConfigObj* b, const SameValue& same = {})
{
    std::vector<std::string> out;
    DiffTrees(a, b, "", &out, same);
    return out;
}

} // namespace pelmr_test
