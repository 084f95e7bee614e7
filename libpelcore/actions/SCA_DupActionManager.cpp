/*
 * Decides which files of a duplicate report are to be acted on, without touching the files
 * themselves. AnalyzeDuplicates prepares the command's actions, then offers each set to them in
 * list order until one fits. An action fits when MatchOriginal finds a file to keep and the set's
 * files pass the select rules in MatchFile. ApplyActionToSet then writes the original, the
 * selection and the action into the set, where the action processor picks them up.
 */
#include "SCA_DupActionManager.h"

#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_FileInformation.h"
#include "SCA_FileTask.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SPP_PathHash.h"

#include <string>

namespace {

// Only the letters a to z are folded, so the bytes of multi-byte characters have to be equal in
// both modes.
int EqualAscii(char a, char b, int caseless)
{
    if (!caseless)
        return a == b;
    if (a >= 'a' && a <= 'z')
        a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z')
        b = static_cast<char>(b - 'a' + 'A');
    return a == b;
}

// The path lies at or below the location: the location is a prefix that
// ends at a component boundary, so "/data" takes "/data/x" but not
// "/data2/x".
int IsUnderLocation(const std::string& path, const std::string& location, int caseless)
{
    // An empty location would otherwise be a prefix of every path.
    if (location.empty() || path.size() < location.size())
        return 0;
    for (std::size_t i = 0; i < location.size(); ++i)
        if (!EqualAscii(path[i], location[i], caseless))
            return 0;
    // The three cases are the location itself, a location ending in a slash (such as "/", which
    // takes "/data"), and a slash right after the prefix. The index in the last one is in range
    // because equal lengths were answered first.
    return path.size() == location.size() || location.back() == '/' || path[location.size()] == '/';
}

} // namespace

SCA_DupActionManager::SCA_DupActionManager(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings)
    : m_config(config), m_configUser(configUser), m_settings(settings)
{
    m_status = 1;
}

SCA_DupActionManager::~SCA_DupActionManager() = default;

int SCA_DupActionManager::AnalyzeDuplicates(SCA_DupCommand* command, SCA_DupReport* report)
{
    if (!command || !report)
        return 0;
    SCA_List<SCA_DupAction*>* actions = command->GetActionList();
    if (report->GetSetList()->Count() == 0 || actions->Count() == 0)
        return 1;
    // The actions are all prepared before the first set is changed, so a failing Init leaves the
    // report as it was.
    for (SCA_ListItem<SCA_DupAction*>& item : *actions)
        if (!item.element || !item.element->Init(m_config, m_settings))
            return 0;

    SPP_PathHash* paths = report->GetPathHash();
    for (SCA_DupReport::SetItem& sit : *report->GetSetList()) {
        SCA_DupSet* set = sit.element;
        // Drops the selection of an earlier pass; a set that no action fits ends with nothing
        // selected.
        set->UnselectAll();
        for (SCA_ListItem<SCA_DupAction*>& item : *actions) {
            SCA_DupFile* original = nullptr;
            // The order of the command's actions is their priority: later ones are not tried once
            // one has fitted.
            if (ActionMatchSet(paths, item.element, set, &original)) {
                ApplyActionToSet(item.element, set, original);
                break;
            }
        }
    }
    return 1;
}

int SCA_DupActionManager::ActionMatchSet(SPP_PathHash* paths, SCA_DupAction* action, SCA_DupSet* set,
                                         SCA_DupFile** original)
{
    // Runs before the rules, so in the oldest and newest modes the set's files are left sorted
    // even when the rules then turn the action down.
    if (!MatchOriginal(paths, action, set, original))
        return 0;
    if (action->GetSelectRules()->GetRuleCount() == 0)
        return 1;
    // With mode 0 each file must match, with mode 1 one match is enough; the original is tested
    // like the others. If only the second of three files matches, mode 0 gives up at the first
    // file and mode 1 accepts at the second.
    SCA_ULONG mode = action->GetSelectMode();
    for (SCA_DupFileItem& entry : *set->GetFileList()) {
        int match = MatchFile(paths, action, entry.element);
        if (mode == 0 && !match)
            return 0;
        if (mode == 1 && match)
            return 1;
    }
    return mode == 1 ? 0 : 1;
}

int SCA_DupActionManager::MatchOriginal(SPP_PathHash* paths, SCA_DupAction* action, SCA_DupSet* set,
                                        SCA_DupFile** original)
{
    *original = nullptr;
    SCA_ULONG mode = action->GetOriginalMode();
    if (mode == SCA_DUP_ORIGINAL_OLDEST || mode == SCA_DUP_ORIGINAL_NEWEST) {
        // Sorting by the mode brings the wanted file to the head of the list, which is then taken
        // as the original.
        if (!set->SortFiles(mode))
            return 0;
        SCA_DupFileItem* first = set->GetFileList()->GetHead();
        if (!first)
            return 0;
        *original = first->element;
        return 1;
    }
    if (mode != SCA_DUP_ORIGINAL_LOCATION) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid original selection mode - " SCA_FMT_L, static_cast<SCA_LONG>(mode));
        return 0;
    }

    std::string location = SCA_NormalizePath(action->GetOriginalLocation(), 1);
    // Full names are built below in a buffer of SCA_PATH_SIZE bytes, so a longer location could
    // not be a prefix of one.
    if (location.empty() || location.size() >= SCA_PATH_SIZE)
        return 0;
    // A file in the location written exactly as given is preferred; file
    // names on Linux differ by case, so a match that ignores ASCII case is
    // taken only when no exact one exists.
    for (int caseless = 0; caseless <= 1; ++caseless) {
        for (SCA_DupFileItem& entry : *set->GetFileList()) {
            char full[SCA_PATH_SIZE];
            const char* name = entry.element->GetName() ? entry.element->GetName() : "";
            // A file whose full name cannot be built is passed over, and the others may still
            // serve as the original.
            if (!paths->BuildFullName(entry.element->GetPathId(), name, full, sizeof(full)))
                continue;
            if (IsUnderLocation(SCA_NormalizePath(full, 1), location, caseless)) {
                *original = entry.element;
                return 1;
            }
        }
    }
    return 0;
}

int SCA_DupActionManager::MatchFile(SPP_PathHash* paths, SCA_DupAction* action, SCA_DupFile* file)
{
    const char* name = file->GetName() ? file->GetName() : "";
    const char* dir = paths->GetPath(file->GetPathId());
    char full[SCA_PATH_SIZE];
    if (!dir || !paths->BuildFullName(file->GetPathId(), name, full, sizeof(full)))
        return 0;

    SCA_FileTask task(SCA_TASK_SCAN);
    task.SetFullName(full);
    task.SetFileName(name);
    task.ExtractFileExtension();
    task.SetDirName(dir);
    task.SetSize(file->GetFileSize());
    // The rules need details from the disk, so they are read afresh. A file that cannot be read
    // does not match, which in select mode 0 rules out the action for the whole set.
    if (action->GetFileInfoFlags() != 0) {
        SCA_FileInformation info;
        if (!SCA_GetFileInfo(full, action->GetFileInfoFlags(), &info, nullptr))
            return 0;
        task.SetFileDate(info.CreationTime, info.ModificationTime, info.LastAccessTime);
        task.SetAttributes(info.Attributes);
        task.SetHardLinks(info.LinkCount);
    } else {
        // Rules that ask for nothing from the disk still see the times and
        // attributes the search recorded rather than zeros.
        task.SetFileDate(file->GetCreationDate(), file->GetModificationDate(), file->GetAccessDate());
        task.SetAttributes(file->GetAttributes());
    }
    task.SetStatus(1);
    SCA_ULONG value = 0;
    return action->GetSelectRules()->Evaluate(&task, nullptr, 0, &value) != 0 ? 1 : 0;
}

int SCA_DupActionManager::ApplyActionToSet(SCA_DupAction* action, SCA_DupSet* set, SCA_DupFile* original)
{
    // AnalyzeDuplicates comes here only after ActionMatchSet answered 1, so original is the file
    // MatchOriginal stored. Both the original and the action type must be set: WalkActionRecords
    // in the action processor passes over sets lacking either.
    set->SetOriginalFile(original);
    set->SetOriginalFileId(original->GetFileId());
    set->SelectAll();
    set->SetActionType(action->GetActionType());
    set->SetActionValue(action->GetActionValue());
    return 1;
}
