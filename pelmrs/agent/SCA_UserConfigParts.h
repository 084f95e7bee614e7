// The user configuration's parts as two trees of it show them (a stored one
// and one from outside, serialized with secrets in clear): which rights
// turning one into the other needs, part by part as the single operations
// ask them, and the parts a caller's rights do not cover taken out.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Types.h"

#include <string>

class SCA_DupConfigUser;

struct SCA_UserConfigParts {
    // The entry of that name (the first), or null.
    static SCA_Field* EntryOf(SCA_ConfigObj* obj, const char* name);
    // The same value or the same tree; two missing entries are the same.
    static bool SameEntry(SCA_Field* a, SCA_Field* b);
    // The permission bits that turning stored into incoming needs (the parts
    // flags names, as SCA_DupConfigUser::Deserialize reads them; 0 when no
    // guarded part changes).
    static SCA_ULONG RightsToChange(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG flags);
    // Takes out of incoming every part the rights do not cover and that
    // differs from the stored one, as the single operations would refuse
    // it: each refusal is reported ("Permission to '...' has been denied."
    // and the part left unchanged), every copy of the part's fields goes,
    // and the stored part stays.
    static void KeepGuardedParts(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG rights, SCA_ULONG flags);
    // 1 when every search command of incoming that is new, or differs from
    // the stored one of its name, holds only rules that can be used (its
    // own and its actions'); else 0 and, in reason, the first that cannot
    // and why. Commands that do not read are left to the reading.
    static int NewRulesAreUsable(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_DupConfigUser* user,
                                 std::string* reason);
};
