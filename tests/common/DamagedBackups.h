// Damaged backups of a user configuration, one per way a backup can be
// damaged and still load as a file: made from a real backup's tree, for the
// tests of every door that replaces a server's whole configuration (the
// web restore, the client's restore, pelimor's import, a "SetUserConfig"
// with every part). Free of any test framework, so the Qt tests share it.
//
// The backup edited must hold at least one search command, one user and
// one periodic job (AddDamageTargets).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_SppUserList.h"
#include "UserConfigLists.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pelmr_test {

struct BackupDamage {
    const char* name;
    // Changes the backup's tree; false when the tree lacks what it changes.
    std::function<bool(SCA_ConfigObj* tree)> edit;
    // The version the damaged file is written with.
    SCA_ULONG fileVersion;
    // Part of the reason every door gives.
    const char* reason;
    // Whether the damage is in the tree itself, so that a configuration
    // sent over the control port can carry it (a file version cannot, and a
    // name the request repeats is refused by the protocol before any
    // configuration is read).
    bool inTree;
};

inline void PrintTo(const BackupDamage& d, std::ostream* os)
{
    *os << d.name;
}

// What every damage changes: a search command, a user and a periodic job,
// with a share, a rule list and a disk-space monitor of the directory
// watched.
inline void AddDamageTargets(SCA_DupConfigUser* user, const char* watched)
{
    SCA_ULONG id = 0;
    user->GetCommandList()->AddCommand("Kept Command", &id);
    SCA_SppUser* carol = nullptr;
    user->GetUserList()->AddUser("carol", "carol-Secret-7", 0, &carol);
    AddOneOfEachList(user, watched);
}

// The first entry of a list of the tree, or null.
inline SCA_ConfigObj* FirstListEntry(SCA_ConfigObj* tree, const char* list)
{
    SCA_ConfigObj* l = nullptr;
    if (!tree->GetField(list, &l) || !l)
        return nullptr;
    for (SCA_Field* f = l->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            return static_cast<SCA_ConfigObj*>(f);
    return nullptr;
}

// Copies the entries of from into to, the first child object made a field
// line of the same name when flatten is set.
inline bool CopyEntries(SCA_ConfigObj* from, SCA_ConfigObj* to, bool flatten)
{
    bool flattened = false;
    for (SCA_Field* f = from->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj() && flatten && !flattened) {
            flattened = true;
            if (!to->AddField(f->GetName(), "1"))
                return false;
        } else if (f->IsConfigObj()) {
            SCA_ConfigObj* copy = to->AddConfigObj(f->GetName());
            if (!copy || !copy->SetContent(static_cast<SCA_ConfigObj*>(f)))
                return false;
        } else if (!to->AddField(f->GetName(), f->GetValue() ? f->GetValue() : "")) {
            return false;
        }
    }
    return !flatten || flattened;
}

// A hand edit (or a damaged marker byte) that turns the first entry of a
// list into one field line, in its place.
inline bool FirstEntryAsFieldLine(SCA_ConfigObj* tree, const char* list)
{
    SCA_ConfigObj* l = nullptr;
    if (!tree->GetField(list, &l) || !l)
        return false;
    SCA_ConfigObj rebuilt(list);
    return CopyEntries(l, &rebuilt, true) && l->SetContent(&rebuilt);
}

// The list itself turned into one field line, in its place.
inline bool ListAsFieldLine(SCA_ConfigObj* tree, const char* list)
{
    SCA_ConfigObj* l = nullptr;
    if (!tree->GetField(list, &l) || !l)
        return false;
    SCA_ConfigObj rebuilt(tree->GetName());
    for (SCA_Field* f = tree->GetHead(); f; f = f->GetNext()) {
        if (f == l) {
            if (!rebuilt.AddField(list, "1"))
                return false;
        } else if (f->IsConfigObj()) {
            SCA_ConfigObj* copy = rebuilt.AddConfigObj(f->GetName());
            if (!copy || !copy->SetContent(static_cast<SCA_ConfigObj*>(f)))
                return false;
        } else if (!rebuilt.AddField(f->GetName(), f->GetValue() ? f->GetValue() : "")) {
            return false;
        }
    }
    return tree->SetContent(&rebuilt);
}

// The first entry of a list copied once more, under its own name, after it.
inline bool RepeatFirstEntry(SCA_ConfigObj* tree, const char* list)
{
    SCA_ConfigObj* entry = FirstListEntry(tree, list);
    SCA_ConfigObj* l = nullptr;
    if (!entry || !tree->GetField(list, &l) || !l)
        return false;
    SCA_ConfigObj* copy = l->AddConfigObj(entry->GetName());
    return copy && copy->SetContent(entry);
}

// The first entry of a list copied once more after it, under another entry
// name (a hand edit that keeps the copy's own name inside).
inline bool CopyFirstEntryAs(SCA_ConfigObj* tree, const char* list, const char* entryName)
{
    SCA_ConfigObj* entry = FirstListEntry(tree, list);
    SCA_ConfigObj* l = nullptr;
    if (!entry || !tree->GetField(list, &l) || !l)
        return false;
    SCA_ConfigObj* copy = l->AddConfigObj(entryName);
    return copy && copy->SetContent(entry);
}

// A field of the first entry of a list given another value.
inline bool SetFirstEntryField(SCA_ConfigObj* tree, const char* list, const char* field, const char* value)
{
    SCA_ConfigObj* entry = FirstListEntry(tree, list);
    return entry && entry->IsFieldExists(field) && entry->SetField(field, value);
}

inline const std::vector<BackupDamage>& BackupDamages()
{
    static const std::vector<BackupDamage> damages = {
        {"CommandEntryIsAFieldLine", [](SCA_ConfigObj* t) { return FirstEntryAsFieldLine(t, "CommandList"); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's CommandList holds an entry", true},
        {"UserEntryIsAFieldLine", [](SCA_ConfigObj* t) { return FirstEntryAsFieldLine(t, "UserList"); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's UserList holds an entry", true},
        {"JobEntryIsAFieldLine", [](SCA_ConfigObj* t) { return FirstEntryAsFieldLine(t, "PeriodicJobs"); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's PeriodicJobs holds an entry", true},
        {"JobListIsAFieldLine", [](SCA_ConfigObj* t) { return ListAsFieldLine(t, "PeriodicJobs"); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's PeriodicJobs is not a list", true},
        {"CommandWithoutName", [](SCA_ConfigObj* t) { return SetFirstEntryField(t, "CommandList", "Name", ""); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's search command 1 has no name", true},
        {"UserWithoutName", [](SCA_ConfigObj* t) { return SetFirstEntryField(t, "UserList", "UserName", ""); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's user 1 has no name", true},
        {"JobWithoutName", [](SCA_ConfigObj* t) { return SetFirstEntryField(t, "PeriodicJobs", "JobName", ""); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's periodic job 1 has no name", true},
        {"JobIdNotANumber", [](SCA_ConfigObj* t) { return SetFirstEntryField(t, "PeriodicJobs", "JobId", "x1"); },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's periodic job 1 has the id \"x1\"", true},
        {"TwoCommandsOfOneName",
         [](SCA_ConfigObj* t) {
             // The copy renamed inside, so that only the list's name repeats.
             return RepeatFirstEntry(t, "CommandList") &&
                    SetFirstEntryField(t, "CommandList", "Name", "Kept Command Too");
         },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's CommandList holds two search commands named \"", false},
        {"TwoCommandsOfOneNameUnderTwoEntries",
         [](SCA_ConfigObj* t) {
             // The entries' names differ: only the names the commands are
             // read with repeat.
             return SetFirstEntryField(t, "CommandList", "Name", "Kept Command") &&
                    CopyFirstEntryAs(t, "CommandList", "Kept Command Again");
         },
         SCA_DUP_CONFIG_FILE_VERSION,
         "the backup's CommandList holds two search commands named \"Kept Command\" (entries \"", true},
        {"TwoUsersOfOneId",
         [](SCA_ConfigObj* t) {
             return RepeatFirstEntry(t, "UserList") && SetFirstEntryField(t, "UserList", "UserName", "dave");
         },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's UserList holds two users of the id \"", false},
        {"BothPortsOnOnePort",
         [](SCA_ConfigObj* t) {
             const char* control = t->GetFieldText("ServerControlPort");
             return control && t->SetField("WebAccessPort", control) != 0;
         },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's server control port and web access port are both ", true},
        // A port of 0: the server would listen wherever the system puts it.
        {"WebAccessPortZero", [](SCA_ConfigObj* t) { return t->SetField("WebAccessPort", "0") != 0; },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's web access port is 0", true},
        {"ControlPortZero", [](SCA_ConfigObj* t) { return t->SetField("ServerControlPort", "0") != 0; },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup's server control port is 0", true},
        // A save name the command's run would refuse, ending each run with
        // that error.
        {"CommandSaveNameItsRunRefuses",
         [](SCA_ConfigObj* t) {
             return SetFirstEntryField(t, "CommandList", "Name", "Saving") &&
                    SetFirstEntryField(t, "CommandList", "SaveReport", "1") &&
                    SetFirstEntryField(t, "CommandList", "SaveReportFormat", "6") &&
                    SetFirstEntryField(t, "CommandList", "SaveReportFile", "/srv/auto.v2");
         },
         SCA_DUP_CONFIG_FILE_VERSION,
         "the backup's search command 'Saving': its report cannot be saved to /srv/auto.v2: the name's "
         "extension .v2 is not the .pdf of a PDF report",
         true},
        // A monitor of a relative path, which the server would read from
        // wherever it runs.
        {"MonitorOfARelativePath",
         [](SCA_ConfigObj* t) { return SetFirstEntryField(t, "SpaceMonitors", "Path", "relative/dir"); },
         SCA_DUP_CONFIG_FILE_VERSION,
         "the backup's disk-space monitor 1 watches a path that is not a full path - relative/dir", true},
        {"NewerFileVersion", [](SCA_ConfigObj*) { return true; }, SCA_DUP_CONFIG_FILE_VERSION + 1,
         "the backup file is of version 10, newer than this server reads (9)", false},
        {"NewerProductVersion", [](SCA_ConfigObj* t) { return t->SetField("SavedProductVersion", "99.0.0") != 0; },
         SCA_DUP_CONFIG_FILE_VERSION, "the backup was written by product version 99.0.0, newer than this server", true},
    };
    return damages;
}

// The damages a configuration sent over the control port can carry.
inline std::vector<BackupDamage> BackupDamagesInTree()
{
    std::vector<BackupDamage> out;
    for (const BackupDamage& d : BackupDamages())
        if (d.inTree)
            out.push_back(d);
    return out;
}

// Writes the backup tree, damaged, at path with the damage's file version.
// false when the damage cannot be made or the file cannot be written.
inline bool WriteDamagedBackup(SCA_ConfigObj* backup, const BackupDamage& damage, const std::string& path)
{
    std::unique_ptr<SCA_ConfigObj> tree(backup->CloneObj());
    SCA_ULONG error = 0;
    return tree && damage.edit(tree.get()) &&
           tree->Save(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, damage.fileVersion, &error, 0600);
}

} // namespace pelmr_test
