// The wizard presets: what each searches for and its icon, and the wizard's
// search: one saved command per preset over the server's local disks.
#include "SCA_ClientUpdateLock.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_DupCommand.h"
#include "SCA_EntryDlg.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleLength.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_SearchRuleUser.h"
#include "SPP_Command.h"

#include <QAction>
#include <QDialog>

#include <cstdio>

namespace {

// What the user sees of a preset. The position in kPresets is the preset's number.
struct Preset {
    const char* description;
    const char* icon;
};

// Row n here and row n of kRules describe the same preset, so both tables must be extended and
// reordered together: 5 is "Created During This Week" here and the creation time rule with 7
// there. The description is also part of the saved command's name, so after a change of wording
// the wizard no longer finds the command it saved before and adds a new one.
const Preset kPresets[] = {
    {"All Duplicate Files on the Computer", "dupset_16px.png"},
    {"Duplicate Images, Graphics and Picture Files", "image_16px.png"},
    {"Duplicate Music, Sound and Audio Files", "sound_16px.png"},
    {"Duplicate Documents, Presentations and Help Files", "file_pdf_16px.png"},
    {"Duplicate Archives, Backup and Disk Image Files", "gzip_file_16px.png"},
    {"Duplicate Files Created During This Week", "date_16px.png"},
    {"Duplicate Files Created During This Month", "date_16px.png"},
    {"Duplicate Files Created During This Year", "date_16px.png"},
    {"Duplicate Files Modified During This Week", "time_16px.png"},
    {"Duplicate Files Modified During This Month", "time_16px.png"},
    {"Duplicate Files Modified During This Year", "time_16px.png"},
    {"Duplicate Files Accessed More Than 1 Year Ago", "year_16px.png"},
    {"Duplicate Files Accessed More Than 3 Years Ago", "year_16px.png"},
    {"Duplicate Files Accessed More Than 5 Years Ago", "year_16px.png"},
    {"Duplicate Files With Long File Names", "top_files_16px.png"},
    {"Large Duplicate Files Created Long Time Ago", "select_16px.png"},
    {"Large Duplicate Files Modified Long Time Ago", "select_16px.png"},
    {"Large Duplicate Files Accessed Long Time Ago", "select_16px.png"},
    {"Duplicate Files Owned By a Specific User", "user_16px.png"},
    {"Duplicate Files Owned By a Specific Group", "user_16px.png"},
    {"Duplicate Files Created Today", "date_16px.png"},
    {"Duplicate Files Modified Today", "time_16px.png"},
    {"Duplicate Files Accessed Today", "year_16px.png"},
};

} // namespace

// A number past the table gets a general text instead of reading beyond the end: 22 is the last
// row, 23 already gives the fallback.
const char* SCA_PelimorCln::GetWizardFilesDescription(SCA_ULONG preset)
{
    return preset < sizeof(kPresets) / sizeof(kPresets[0]) ? kPresets[preset].description
                                                           : "All Types of Duplicate Files";
}

// Has the same bound as GetWizardFilesDescription; the fallback is the icon of preset 0.
const char* SCA_PelimorCln::GetWizardIconName(SCA_ULONG preset)
{
    return preset < sizeof(kPresets) / sizeof(kPresets[0]) ? kPresets[preset].icon : "dupset_16px.png";
}

namespace {

// The highest valid preset number, not the count: 22 stands for 23 rows.
constexpr SCA_ULONG kLastPreset = 22;
const char kClassifier[] = "Default File Classification Plugin";

// What a preset asks of its rules: the first rule's type and settings, and
// for the large-file presets the size rule after it.
struct PresetRules {
    // Becomes the report title. In the user and group rows it is a format whose %s takes the name
    // the user enters; the other rows are used as they stand.
    const char* title;
    SCA_ULONG ruleType; // 0: no rule
    // Goes to the first rule whatever its type; the size rule sets its own operator.
    SCA_ULONG op;
    // The value of a time or name length rule. Category, user and group rules do not read it.
    SCA_ULONG amount;
    // Read by time rules only, and to be seen together with amount: the week rows hold 7 with
    // units 0, the "More Than 3 Years Ago" row 3 with units 3.
    SCA_ULONG units;
    const char* category; // category rules
    bool largeFiles; // the size rule follows
};

const PresetRules kRules[] = {
    {"All Files on the Computer", 0, 0, 0, 0, nullptr, false},
    {"Duplicate Images, Graphics and Picture Files", SCA_RULE_CATEGORY, 0, 0, 0, "Images, Pictures and Graphic Files",
     false},
    {"Duplicate Music, Sound and Audio Files", SCA_RULE_CATEGORY, 0, 0, 0, "Music and Audio Files", false},
    {"Duplicate Documents, Presentations and Help Files", SCA_RULE_CATEGORY, 0, 0, 0, "Documents, Books and Help Files",
     false},
    {"Duplicate Archives, Backup and Disk Image Files", SCA_RULE_CATEGORY, 0, 0, 0,
     "Archive, Backup and Disk Image Files", false},
    {"Files Created During This Week", SCA_RULE_CREATION_TIME, 3, 7, 0, nullptr, false},
    {"Files Created During This Month", SCA_RULE_CREATION_TIME, 3, 30, 0, nullptr, false},
    {"Files Created During This Year", SCA_RULE_CREATION_TIME, 3, 365, 0, nullptr, false},
    {"Files Modified During This Week", SCA_RULE_MODIFICATION_TIME, 3, 7, 0, nullptr, false},
    {"Files Modified During This Month", SCA_RULE_MODIFICATION_TIME, 3, 30, 0, nullptr, false},
    {"Files Modified During This Year", SCA_RULE_MODIFICATION_TIME, 3, 365, 0, nullptr, false},
    {"Files Last Accessed More Than 1 Year Ago", SCA_RULE_ACCESS_TIME, 2, 1, 3, nullptr, false},
    {"Files Last Accessed More Than 3 Years Ago", SCA_RULE_ACCESS_TIME, 2, 3, 3, nullptr, false},
    {"Files Last Accessed More Than 5 Years Ago", SCA_RULE_ACCESS_TIME, 2, 5, 3, nullptr, false},
    {"Files With Long File Names", SCA_RULE_NAME_LENGTH, 2, 260, 0, nullptr, false},
    {"Large Duplicate Files Created Long Time Ago", SCA_RULE_CREATION_TIME, 2, 3, 3, nullptr, true},
    {"Large Duplicate Files Modified Long Time Ago", SCA_RULE_MODIFICATION_TIME, 2, 3, 3, nullptr, true},
    {"Large Duplicate Files Accessed Long Time Ago", SCA_RULE_ACCESS_TIME, 2, 3, 3, nullptr, true},
    {"Duplicate Files Owned By User - %s", SCA_RULE_USER_NAME, 0, 0, 0, nullptr, false},
    {"Duplicate Files Owned By Group - %s", SCA_RULE_GROUP_NAME, 0, 0, 0, nullptr, false},
    {"Files Created Today", SCA_RULE_CREATION_TIME, 0, 0, 0, nullptr, false},
    {"Files Modified Today", SCA_RULE_MODIFICATION_TIME, 0, 0, 0, nullptr, false},
    {"Files Last Accessed Today", SCA_RULE_ACCESS_TIME, 14, 0, 0, nullptr, false},
};
// WizardSetupCommand indexes kRules with each number up to kLastPreset, so a missing row must stop
// the build. The check does not cover kPresets, which has to be kept in step by hand.
static_assert(sizeof(kRules) / sizeof(kRules[0]) == kLastPreset + 1);

// The default text serves both the user and the group rule.
const char* AddRuleFailure(SCA_ULONG type)
{
    switch (type) {
    case SCA_RULE_CATEGORY: return "SCA_PelimorCln::WizardSetupCommand: cannot add category rule rule";
    case SCA_RULE_CREATION_TIME: return "SCA_PelimorCln::WizardSetupCommand: cannot add creation time rule";
    case SCA_RULE_MODIFICATION_TIME: return "SCA_PelimorCln::WizardSetupCommand: cannot add modification time rule";
    case SCA_RULE_ACCESS_TIME: return "SCA_PelimorCln::WizardSetupCommand: cannot add last access time rule";
    case SCA_RULE_SIZE: return "SCA_PelimorCln::WizardSetupCommand: cannot add the size rule";
    case SCA_RULE_NAME_LENGTH: return "SCA_PelimorCln::WizardSetupCommand: cannot add file name length rule";
    default: return "SCA_PelimorCln::WizardSetupCommand: cannot add user name rule";
    }
}

// A text from a one-entry form: 1 only when accepted and not empty.
int AskForText(QWidget* parent, const char* title, const char* label, const char* value, char* buffer, SCA_ULONG size)
{
    // Emptied first, so that a cancelled form leaves an empty string and not old contents.
    buffer[0] = 0;
    SCA_EntryDlg dialog(parent, title, 0);
    // One less than the buffer leaves room for the closing zero: 130 characters for the 131 bytes
    // of owner.
    dialog.AddEntry(label, value, size - 1);
    return dialog.exec() == QDialog::Accepted && dialog.GetData(0, buffer, size) && buffer[0];
}

// Paused and pending count as active too: in all three states the wizard leaves the saved command
// as it is.
bool IsActive(SCA_ULONG status)
{
    return status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED || status == SCA_STATUS_PENDING;
}

} // namespace

// Turns a preset into the command's report title and rules. Returns 0 when the user cancels the
// name form or a rule cannot be set up; the caller must then drop the command, which may be half
// filled. Only rule failures are reported, a cancel is silent.
int SCA_PelimorCln::WizardSetupCommand(SCA_ULONG preset, SCA_DupCommand* command)
{
    SCA_SearchRuleFactory factory(&m_clientUser, 1);
    SCA_SearchRuleList* rules = command->GetSearchRules();
    // The command may come from an earlier run and still hold that run's rules; without this each
    // run would add one more.
    rules->ClearAll();
    // A number past the table leaves a command without rules and with the report title it had.
    if (preset > kLastPreset)
        return 1;
    const PresetRules& p = kRules[preset];
    char owner[131] = {};
    if (p.ruleType == SCA_RULE_USER_NAME &&
        !AskForText(this, "Enter User Name", "User Name:", "", owner, sizeof(owner)))
        return 0;
    if (p.ruleType == SCA_RULE_GROUP_NAME &&
        !AskForText(this, "Enter Group Name", "Group Name:", "", owner, sizeof(owner)))
        return 0;
    // Filled only for the user and group presets, as AskForText refuses an empty name. Their %s is
    // thus always replaced: "staff" gives "Duplicate Files Owned By Group - staff". A title longer
    // than the buffer is cut.
    if (owner[0]) {
        char title[SCA_NAME_SIZE];
        std::snprintf(title, sizeof(title), p.title, owner);
        command->SetReportTitle(title);
    } else {
        command->SetReportTitle(p.title);
    }
    // Preset 0 needs no rule: with the list cleared above, it ends with its title alone.
    if (p.ruleType == 0)
        return 1;

    SCA_SearchRule* rule = nullptr;
    if (!rules->AddRule(&factory, p.ruleType, &rule, SCA_NONE, SCA_NONE) || !rule) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", AddRuleFailure(p.ruleType));
        return 0;
    }
    rule->SetOperator(p.op);
    // The casts below are unchecked and rely on the factory making the class that belongs to the
    // rule type. The default takes the rule for a time rule, so a new type that is not one needs
    // its own case before it appears in kRules.
    switch (p.ruleType) {
    case SCA_RULE_CATEGORY: {
        auto* category = static_cast<SCA_SearchRuleCategory*>(rule);
        category->SetPluginName(kClassifier);
        category->SetClassName(p.category);
        category->SetCategoryName(p.category);
        break;
    }
    case SCA_RULE_NAME_LENGTH: static_cast<SCA_SearchRuleLength*>(rule)->SetValue1(p.amount); break;
    case SCA_RULE_USER_NAME:
    case SCA_RULE_GROUP_NAME:
        // The rule keeps owner names in upper case and compares without case.
        if (!static_cast<SCA_SearchRuleUser*>(rule)->SetValue(owner)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", AddRuleFailure(p.ruleType));
            return 0;
        }
        break;
    default: {
        auto* time = static_cast<SCA_SearchRuleTime*>(rule);
        // For preset 12, accessed more than 3 years ago, this sets 3 with units 3, after operator
        // 2 was set above.
        time->SetValue1(p.amount);
        time->SetUnits(p.units);
        break;
    }
    }
    // Presets 15 to 17 get two rules, the time rule from the table and this size rule, whose
    // values are the same for all three and so are not in the table.
    if (p.largeFiles) {
        SCA_SearchRule* sizeRule = nullptr;
        if (!rules->AddRule(&factory, SCA_RULE_SIZE, &sizeRule, SCA_NONE, SCA_NONE) || !sizeRule) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", AddRuleFailure(SCA_RULE_SIZE));
            return 0;
        }
        auto* size = static_cast<SCA_SearchRuleSize*>(sizeRule);
        size->SetOperator(2);
        size->SetUnits(2);
        size->SetLowBound(10);
    }
    return 1;
}

// Finds or adds the preset's command on the server, refreshes its inputs and rules, stores and
// starts it, then follows it and opens its report. Each step needs the one before, so the first
// failure is reported and ends the method.
void SCA_PelimorCln::WizardActionTriggered(QAction* action)
{
    if (!CheckConnected(1) || !action)
        return;
    // Data that is no number converts to 0, which is the preset for all files.
    SCA_ULONG preset = action->data().toUInt();
    char name[SCA_NAME_SIZE];
    // The name is the key by which a later run finds the command again, so one preset keeps one
    // command: number 14 is always "Search Duplicate Files With Long File Names".
    std::snprintf(name, sizeof(name), "Search %s", GetWizardFilesDescription(preset));
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG exists = 0, id = SCA_NONE;
    if (!Call([&] { return client->IsCommandExists(name, &exists, &id); })) {
        ReportRefusal("Cannot get duplicate files search command status - %s", name);
        return;
    }
    // The id comes from IsCommandExists for a command already saved, and from AddCommand for a new
    // one.
    if (!exists && !Call([&] { return client->AddCommand(name, &id); })) {
        ReportRefusal("Cannot add duplicate files search wizard command - %s", name);
        return;
    }
    SCA_ULONG status = 0, taskId = 0;
    if (!Call([&] { return client->GetCommandStatus(id, &status, &taskId); })) {
        ReportRefusal("Cannot get duplicate files search command status - %s", name);
        return;
    }
    // Checked before the command is fetched and changed, so a search under way does not have its
    // settings replaced.
    if (IsActive(status)) {
        SCA_Prompt::Information(this, "Message", "The duplicate files search wizard command is already active.");
        return;
    }
    // The stored command is loaded and changed, not built anew, so settings other than inputs,
    // report title and rules are sent back as they came.
    SCA_DupCommand command(&m_serverUser);
    if (!Call([&] { return client->GetCommand(id, &command); })) {
        ReportRefusal("Cannot get duplicate files search wizard command - %s", name);
        return;
    }
    // The inputs are rebuilt from the server's present volumes on each run: a disk added since
    // then is searched, one that is gone is no longer asked for.
    command.GetInputs()->Clear();
    SCA_DiskVolumeList volumes;
    if (!Call([&] { return client->GetDiskVolumeList(&volumes); })) {
        ReportRefusal("SCA_PelimorCln::WizardActionTriggered: cannot get disk volume list");
        return;
    }
    for (auto& item : volumes) {
        SCA_DiskVolume* volume = item.element;
        if (volume->GetType() != SCA_VOLUME_FIXED)
            continue;
        // Volumes reported with the same path are entered once, so that no disk is given as an
        // input twice.
        if (!SPP_Command::IsInputExists(command.GetInputs(), 0, volume->GetPath()))
            command.AddInput(0, volume->GetPath());
    }
    // Comes before SetCommand, so a cancelled name form leaves the stored settings untouched.
    if (!WizardSetupCommand(preset, &command))
        return;
    if (!Call([&] { return client->SetCommand(id, &command); })) {
        ReportRefusal("Cannot set duplicate files search wizard command - %s", name);
        return;
    }
    // Reloaded before the start, so that a command just added is in the list even if starting it
    // fails.
    ReloadCommandList();
    if (!Call([&] { return client->StartCommand(id, 1, 0, &taskId); })) {
        ReportRefusal("Cannot start duplicate files search command - %s", name);
        return;
    }
    ShowCommandProgress(id, name);
    // Fetched again because the session may have changed while the progress was shown; the null
    // test below must come before the call that uses it.
    client = m_session.GetInterface();
    SCA_ULONG lastTask = 0, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
    if (!client ||
        !Call([&] { return client->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errors); })) {
        ReportRefusal("Cannot get command status for - %s", name);
        return;
    }
    // The report is opened only for a search that has ended and left one. If it is still running
    // when ShowCommandProgress returns, or no report id was given, nothing more happens.
    if ((status == SCA_STATUS_COMPLETED || status == SCA_STATUS_CANCELED || status == SCA_STATUS_COMPLETED_ERRORS) &&
        lastReport != SCA_NONE)
        ViewReport(lastReport);
}
