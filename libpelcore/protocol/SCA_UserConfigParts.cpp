/*
 * Compares a stored user configuration tree with an incoming one and works out which permission
 * bits the difference costs. A private walk over a fixed table of parts hands each part's needed
 * rights to a callback; one caller ORs them together, one turns the uncovered bits into messages
 * and one strips the refused parts from the incoming tree. Fields the server rewrites while
 * running are skipped in those comparisons, so sending back an older copy of them costs no right.
 * The client-side plan runs the same comparison on clones, after secrets are resolved. No state is
 * kept between calls.
 */
#include "SCA_UserConfigParts.h"

#include "SCA_BackupSecrets.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_KeptSecrets.h"
#include "SCA_PelimorOperation.h"
#include "SCA_Report.h"
#include "SCA_SppUser.h"
#include "SCA_SppUserList.h"
#include "SPP_UserPermission.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every entry of that name goes, not just the first.
void DeleteEveryField(SCA_ConfigObj* obj, const char* name)
{
    // Lookups by name find the first entry, so a second copy left behind would become the one that
    // is found.
    while (obj->DeleteField(name)) {}
}

} // namespace

bool SCA_UserConfigParts::SameEntry(SCA_Field* a, SCA_Field* b)
{
    if (!a || !b)
        return !a && !b;
    // A tree and a plain value differ whatever they hold; the casts are reached only when both
    // sides are trees.
    if (a->IsConfigObj() || b->IsConfigObj())
        return a->IsConfigObj() && b->IsConfigObj() &&
               static_cast<SCA_ConfigObj*>(a)->IsEqualTree(static_cast<SCA_ConfigObj*>(b));
    // Lengths are compared first so that memcmp stays inside both values, and an empty value is
    // equal without its pointer being read.
    return a->GetValueLength() == b->GetValueLength() &&
           (a->GetValueLength() == 0 || std::memcmp(a->GetValue(), b->GetValue(), a->GetValueLength()) == 0);
}

namespace {

bool IsRuntimeField(const SCA_Field* f, const std::vector<std::string>& runtime)
{
    // Only plain fields count as runtime: a child object that happens to bear one of these names
    // is still compared.
    return !f->IsConfigObj() && std::find(runtime.begin(), runtime.end(), f->GetName()) != runtime.end();
}

// Returns f itself when it is kept, so callers pass the head, or the successor of the field they
// have just compared. Null means that nothing kept is left.
SCA_Field* NextKept(SCA_Field* f, const std::vector<std::string>& runtime)
{
    while (f && IsRuntimeField(f, runtime))
        f = f->GetNext();
    return f;
}

// SameEntry, the runtime fields left out at any depth.
bool SameEntryButRuntime(SCA_Field* a, SCA_Field* b, const std::vector<std::string>& runtime)
{
    // Leaving fields out makes sense only between two trees. A missing entry, a plain value or an
    // empty runtime list goes to the exact comparison.
    if (runtime.empty() || !a || !b || !a->IsConfigObj() || !b->IsConfigObj())
        return SCA_UserConfigParts::SameEntry(a, b);
    return SCA_UserConfigParts::SameButRuntime(static_cast<SCA_ConfigObj*>(a), static_cast<SCA_ConfigObj*>(b), runtime);
}

} // namespace

// Walks both trees in step and skips runtime fields on each side independently. With NextStart as
// runtime, {A, NextStart, B} equals {A, B}, but {B, A} differs from {A, B}: the order of the kept
// fields counts. Child objects are compared by recursion with the same list.
bool SCA_UserConfigParts::SameButRuntime(SCA_ConfigObj* a, SCA_ConfigObj* b, const std::vector<std::string>& runtime)
{
    SCA_Field* x = NextKept(a->GetHead(), runtime);
    SCA_Field* y = NextKept(b->GetHead(), runtime);
    for (; x && y; x = NextKept(x->GetNext(), runtime), y = NextKept(y->GetNext(), runtime)) {
        if (std::strcmp(x->GetName(), y->GetName()) != 0 || x->IsConfigObj() != y->IsConfigObj())
            return false;
        if (x->IsConfigObj()) {
            if (!SameButRuntime(static_cast<SCA_ConfigObj*>(x), static_cast<SCA_ConfigObj*>(y), runtime))
                return false;
        } else if (x->GetValueLength() != y->GetValueLength() ||
                   (x->GetValueLength() && std::memcmp(x->GetValue(), y->GetValue(), x->GetValueLength()) != 0)) {
            return false;
        }
    }
    // Both sides must run out together; a kept field left over on one side is a difference.
    return !x && !y;
}

// The vectors are static because a reference is returned: callers hold it while they compare.
const std::vector<std::string>& SCA_UserConfigParts::RuntimeFieldsOf(const char* list)
{
    static const std::vector<std::string> jobs = {"NextStart", "Running"};
    static const std::vector<std::string> shares = {"Status", "TotalDiskSpace", "FreeDiskSpace"};
    static const std::vector<std::string> none;
    if (std::strcmp(list, "CommandList") == 0)
        return SCA_DupCommand::RunStateFields();
    if (std::strcmp(list, "PeriodicJobs") == 0)
        return jobs;
    if (std::strcmp(list, "NetShares") == 0)
        return shares;
    return none;
}

SCA_Field* SCA_UserConfigParts::EntryOf(SCA_ConfigObj* obj, const char* name)
{
    SCA_Field* f = nullptr;
    // f is used only after a successful lookup, so a failed one yields null.
    return obj->GetFieldByName(name, &f) ? f : nullptr;
}

namespace {

// The rights that turning the stored list into the incoming one needs, as
// the single operations would ask them: a new item the add right, a changed
// or moved one the edit right, a missing one the delete right. Items are the
// child objects, known by name; their runtime fields are no change.
SCA_ULONG ListChangeRights(SCA_Field* stored, SCA_Field* incoming, SCA_ULONG add, SCA_ULONG edit, SCA_ULONG del,
                           const std::vector<std::string>& runtime)
{
    // Stands in for a stored list that is missing or not an object, so that each incoming item
    // then counts as new.
    SCA_ConfigObj empty;
    SCA_ConfigObj* from = stored && stored->IsConfigObj() ? static_cast<SCA_ConfigObj*>(stored) : &empty;
    // A plain value in place of the list cannot be matched item by item, so it asks for all three
    // rights.
    if (!incoming->IsConfigObj())
        return add | edit | del;
    auto* to = static_cast<SCA_ConfigObj*>(incoming);
    SCA_ULONG need = 0;
    std::vector<std::string> kept, keptBefore;
    for (SCA_Field* f = to->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_Field* old = SCA_UserConfigParts::EntryOf(from, f->GetName());
        // A stored plain value of the same name is not an item, so the incoming object is an
        // addition.
        if (!old || !old->IsConfigObj()) {
            need |= add;
            continue;
        }
        kept.push_back(f->GetName());
        if (!SameEntryButRuntime(old, f, runtime))
            need |= edit;
    }
    // The second pass runs over the stored list: it finds the removed items and notes the
    // surviving ones in their stored order.
    for (SCA_Field* f = from->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        SCA_Field* now = SCA_UserConfigParts::EntryOf(to, f->GetName());
        if (!now || !now->IsConfigObj())
            need |= del;
        else
            keptBefore.push_back(f->GetName());
    }
    // kept holds the common names in incoming order, keptBefore in stored order. Stored A, B, C
    // and incoming C, A give (C, A) against (A, C): the edit right for the move, besides the
    // delete right for B. A repeated name shows up here too: stored A and incoming A, A give one
    // name against two.
    if (kept != keptBefore)
        need |= edit;
    return need;
}

// Calls fn(what, names, need) for each part of the user configuration that
// a single operation changes under its own right, with the rights that
// turning the stored part into the incoming one needs (0 when unchanged).
template <class Fn>
void ForEachGuardedPart(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG flags, Fn fn)
{
    static const char* const kUsers[] = {"UserList", nullptr};
    static const char* const kAccount[] = {"ServerUserName", "ServerPassword", nullptr};
    static const char* const kLoginMode[] = {"EnableOsLogon", "ServerLogonMode", nullptr};
    static const char* const kMail[] = {"EnableEmail",   "EmailServer",  "EmailServerPort",  "EmailAccount",
                                        "EmailPassword", "EmailAddress", "EmailConnectMode", "EmailSecureConnect",
                                        "EmailLogin",    nullptr};
    static const char* const kMonitors[] = {"SpaceMonitors", nullptr};
    static const char* const kShares[] = {"NetShares", nullptr};
    static const char* const kRules[] = {"CustomRules", nullptr};
    static const char* const kCommands[] = {"CommandList", nullptr};
    static const char* const kJobs[] = {"PeriodicJobs", nullptr};
    struct Part {
        const char* what;
        const char* const* names;
        // The rights to add, change and remove items of a list; a part that
        // is not a list has one right, given three times.
        SCA_ULONG add, edit, del;
        bool isList;
    };
    // Only the rows marked as lists are compared item by item. The others are compared as whole
    // fields and cost the one right given in their row.
    static const Part parts[] = {
        {"the user list", kUsers, SCA_PERM_USERS, SCA_PERM_USERS, SCA_PERM_USERS, false},
        {"the server account", kAccount, SCA_PERM_USERS, SCA_PERM_USERS, SCA_PERM_USERS, false},
        {"the login mode", kLoginMode, SCA_PERM_USERS, SCA_PERM_USERS, SCA_PERM_USERS, false},
        {"the e-mail server", kMail, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the disk-space monitors", kMonitors, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the network shares", kShares, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the custom rules", kRules, SCA_PERM_SERVER, SCA_PERM_SERVER, SCA_PERM_SERVER, false},
        {"the command list", kCommands, SCA_PERM_ADD_COMMAND, SCA_PERM_EDIT_COMMAND, SCA_PERM_DELETE_COMMAND, true},
        {"the periodic jobs", kJobs, SCA_PERM_ADD_JOB, SCA_PERM_EDIT_JOB, SCA_PERM_DELETE_JOBS, true},
    };
    for (const Part& part : parts) {
        // The address of the names array identifies the row. These two parts are guarded only when
        // flags say that they will be read from the incoming tree.
        if (part.names == kCommands && !(flags & SCA_DUP_CFG_COMMANDS))
            continue;
        if (part.names == kMonitors && !(flags & SCA_DUP_CFG_SPACE_MONITORS))
            continue;
        SCA_ULONG need = 0;
        for (const char* const* name = part.names; *name; ++name) {
            SCA_Field* now = SCA_UserConfigParts::EntryOf(incoming, *name);
            // A field that is not sent asks for no right, since the stored one stays in place.
            if (!now)
                continue;
            SCA_Field* before = SCA_UserConfigParts::EntryOf(stored, *name);
            const std::vector<std::string>& runtime = SCA_UserConfigParts::RuntimeFieldsOf(*name);
            // Lists are judged item by item. Elsewhere one differing field is enough to need the
            // part's right, except an empty object sent where nothing was stored, which changes
            // nothing.
            if (part.isList)
                need |= ListChangeRights(before, now, part.add, part.edit, part.del, runtime);
            else if (!SameEntryButRuntime(before, now, runtime) &&
                     !(before == nullptr && now->IsConfigObj() &&
                       static_cast<SCA_ConfigObj*>(now)->GetFieldCount() == 0))
                need |= part.add;
        }
        // Called with need 0 for unchanged parts as well, so a callback has to test the bits
        // itself.
        fn(part.what, part.names, need);
    }
}

} // namespace

SCA_ULONG SCA_UserConfigParts::RightsToChange(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG flags)
{
    SCA_ULONG need = 0;
    // The union over the parts: a new command together with a changed mail server gives
    // SCA_PERM_ADD_COMMAND | SCA_PERM_SERVER.
    ForEachGuardedPart(incoming, stored, flags, [&](const char*, const char* const*, SCA_ULONG part) { need |= part; });
    return need;
}

std::vector<std::string> SCA_UserConfigParts::DeniedParts(SCA_ConfigObj* incoming, SCA_ConfigObj* stored,
                                                          SCA_ULONG rights, SCA_ULONG flags)
{
    std::vector<std::string> denied;
    ForEachGuardedPart(incoming, stored, flags, [&](const char* what, const char* const*, SCA_ULONG need) {
        SCA_ULONG missing = need & ~rights;
        // Visits the bits from the lowest up and ends when the shift drops the top bit and leaves
        // 0. A part gets one entry per missing right, so it can be listed more than once.
        for (SCA_ULONG bit = 1; bit; bit <<= 1)
            if (missing & bit)
                denied.push_back(std::string(what) + " (Permission to '" + SPP_GetUserPermissionName(bit) +
                                 "' has been denied.)");
    });
    return denied;
}

int SCA_UserConfigParts::LeavesAWayIn(SCA_DupConfigUser* user, const std::function<bool(const char*)>& isAccount)
{
    if (!user->GetEnableOsLogon() || user->GetServerLogonMode() == 2)
        return 1;
    // Both rights must be held by the same user; one of them alone does not count.
    constexpr SCA_ULONG kUndoRights = SCA_PERM_USERS | SCA_PERM_CONFIG;
    for (auto& item : *user->GetUserList()) {
        SCA_SppUser* u = item.element;
        if (u && (u->GetPermissions() & kUndoRights) == kUndoRights && u->GetUserNameA()[0] &&
            (!isAccount || isAccount(u->GetUserNameA())))
            return 1;
    }
    return 0;
}

const char* SCA_UserConfigParts::LockedOutReason()
{
    return "with the system logon on, no login could change it back: no listed user who may manage users and "
           "the configuration is an account of the server's system that a password may log on, and the server's "
           "own account does not log in that way";
}

SCA_UserConfigParts::WholeReplace SCA_UserConfigParts::PlanWholeReplace(SCA_ConfigObj* backup, SCA_ConfigObj* sent,
                                                                        SCA_ConfigObj* served, SCA_ULONG rights)
{
    WholeReplace plan;
    // Against the server's placeholders: where the server keeps a secret
    // the placeholder stays, where it keeps none (or keeps it for another
    // place) the secret is lost.
    std::unique_ptr<SCA_ConfigObj> file(backup->CloneObj());
    std::vector<SCA_KeptSecrets::Lost> lost;
    if (file)
        SCA_KeptSecrets::Resolve(file.get(), served, &lost);
    for (const SCA_KeptSecrets::Lost& l : lost)
        plan.withoutSecret.push_back(l.Label());
    // A second clone, because the steps below rewrite the tree and sent must stay as it is. The
    // order matters: sealed passwords are marked as kept first, then resolved against the served
    // tree, and only then compared, so that an untouched secret does not look like a change.
    std::unique_ptr<SCA_ConfigObj> out(sent->CloneObj());
    if (out) {
        // A password sealed with a key the client lacks goes to the server
        // as it is: only the server can tell whether it changes anything.
        SCA_BackupSecrets::SealedAsKept(out.get());
        SCA_KeptSecrets::Resolve(out.get(), served, nullptr);
        plan.denied = DeniedParts(out.get(), served, rights, SCA_DUP_CFG_ALL);
    }
    return plan;
}

void SCA_UserConfigParts::KeepGuardedParts(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_ULONG rights,
                                           SCA_ULONG flags, bool report)
{
    // The walk has finished with a part's fields when it calls back and looks up the next part
    // afresh, so deleting them here does not disturb it.
    ForEachGuardedPart(incoming, stored, flags, [&](const char* what, const char* const* names, SCA_ULONG need) {
        SCA_ULONG missing = need & ~rights;
        // One uncovered bit takes out the whole part: with only the add right, a command list
        // holding a new and an edited command is dropped entirely, the new command included.
        if (!missing)
            return;
        for (SCA_ULONG bit = 1; report && bit; bit <<= 1)
            if (missing & bit)
                SCA_REPORT(SCA_LEVEL_ERROR, "Permission to '%s' has been denied.", SPP_GetUserPermissionName(bit));
        if (report)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetUserConfig: %s is left unchanged", what);
        // Every copy goes: what is not sent stays as stored.
        for (const char* const* name = names; *name; ++name)
            DeleteEveryField(incoming, *name);
    });
}

int SCA_UserConfigParts::NewCommandsAreUsable(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, SCA_DupConfigUser* user,
                                              std::string* reason)
{
    SCA_Field* list = EntryOf(incoming, "CommandList");
    if (!list || !list->IsConfigObj())
        return 1;
    SCA_Field* before = EntryOf(stored, "CommandList");
    SCA_ConfigObj empty;
    auto* from = before && before->IsConfigObj() ? static_cast<SCA_ConfigObj*>(before) : &empty;
    for (SCA_Field* f = static_cast<SCA_ConfigObj*>(list)->GetHead(); f; f = f->GetNext()) {
        // Unchanged commands are not checked again, so one that is already stored cannot block the
        // saving of others. The comparison is the exact one: a differing run state also leads to a
        // check.
        if (!f->IsConfigObj() || SameEntry(EntryOf(from, f->GetName()), f))
            continue;
        SCA_DupCommand command(user);
        // The first command that reads but fails its check ends the loop, with reason filled by
        // CheckSettings.
        if (command.Deserialize(static_cast<SCA_ConfigObj*>(f)) && !command.CheckSettings(reason))
            return 0;
    }
    return 1;
}
