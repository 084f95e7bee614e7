// The user configuration's parts as two trees of it show them (a stored one
// and one from outside, serialized with secrets in clear): which rights
// turning one into the other needs, part by part as the single operations
// ask them, and the parts a caller's rights do not cover taken out.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Types.h"

#include <functional>
#include <string>
#include <vector>

class SCA_DupConfigUser;

struct SCA_UserConfigParts {
    // The entry of that name (the first), or null.
    static SCA_Field* EntryOf(SCA_ConfigObj* obj, const char* name);
    // The same value or the same tree; two missing entries are the same.
    static bool SameEntry(SCA_Field* a, SCA_Field* b);
    // The two trees are the same but for the named fields at any depth.
    static bool SameButRuntime(SCA_ConfigObj* a, SCA_ConfigObj* b, const std::vector<std::string>& runtime);
    // The fields the server changes as it runs in the entries of a list of
    // the user configuration ("CommandList": a command's last run;
    // "PeriodicJobs": a job's next start; "NetShares": a share's state and
    // space); empty for any other. A change of them alone is no change of
    // the list.
    static const std::vector<std::string>& RuntimeFieldsOf(const char* list);
    // The permission bits that turning stored into incoming needs (the parts
    // flags names, as SCA_DupConfigUser::Deserialize reads them; 0 when no
    // guarded part changes).
    static SCA_ULONG RightsToChange(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG flags);
    // Takes out of incoming every part the rights do not cover and that
    // differs from the stored one, as the single operations would refuse
    // it: each refusal is reported when report is set ("Permission to '...'
    // has been denied." and the part left unchanged), every copy of the
    // part's fields goes, and the stored part stays.
    static void KeepGuardedParts(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG rights, SCA_ULONG flags,
                                 bool report = true);
    // The parts the rights do not cover that turning stored into incoming
    // changes, each as "<part> (Permission to '<right>' has been
    // denied.)"; empty when the rights cover the change. What the server
    // changes as it runs (the task counters, RuntimeFieldsOf) is no change:
    // the server keeps its own figures whatever it is sent.
    static std::vector<std::string> DeniedParts(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG rights,
                                                SCA_ULONG flags);
    // 1 when every search command of incoming that is new, or differs from
    // the stored one of its name, may be stored (SCA_DupCommand::
    // CheckSettings: rules that can be used, its own and its actions', and a
    // save name its run takes); else 0 and, in reason, the first that may
    // not and why. Commands that do not read are left to the reading.
    static int NewCommandsAreUsable(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_DupConfigUser* user,
                                    std::string* reason);

    // 1 while some login can still change the login mode back: the system
    // logon is off, or its mode still takes the server's own account by its
    // password (2), or a listed user who may manage users and the
    // configuration is an account the system knows (isAccount; every name
    // counts when it is not given). A change that takes the last such login
    // away locks every door, the server's account included.
    static int LeavesAWayIn(SCA_DupConfigUser* user, const std::function<bool(const char*)>& isAccount = {});
    // The reason LeavesAWayIn refuses, for messages.
    static const char* LockedOutReason();

    // What a client can tell before it sends a whole configuration (a
    // restore, an import) in place of a server's, and the user hears what
    // it leaves out. Whether the server takes it (a login left that could
    // change the login mode back, the searches it would stop) is the
    // server's to say: it checks before it stops anything.
    struct WholeReplace {
        // The parts the caller's rights do not cover (DeniedParts): the
        // server would leave them as they are.
        std::vector<std::string> denied;
        // The secrets that arrive empty, to be set again
        // (SCA_KeptSecrets::Lost::Label).
        std::vector<std::string> withoutSecret;
    };
    // backup: the configuration as the file holds it (secrets as the
    // placeholder); sent: as the client sends it (SerializeWhole, secrets in
    // clear); served: the server's as it sends it (GetUserConfig); rights:
    // the caller's. The trees stay as they are.
    static WholeReplace PlanWholeReplace(SCA_ConfigObj* backup, SCA_ConfigObj* sent, SCA_ConfigObj* served,
                                         SCA_ULONG rights);
};
