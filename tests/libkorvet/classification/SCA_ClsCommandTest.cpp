// The classification command: its name tables, performance presets,
// privilege test, inputs and stored form, beside the other commands of the
// same family.
#include "SCA_ClsCommand.h"
#include "SCA_ConfigObj.h"
#include "SCA_CopyCommand.h"
#include "SCA_DelCommand.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleSize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// One command runs through all modes, so each name must follow the latest mode and not an earlier
// one.
TEST(ClsCommandTest, ProcessModeNames)
{
    // The last two rows lie outside the known modes 0 to 9, one just past the end and one at the
    // largest 32-bit value. Both must give "INV" instead of reading beyond a name table.
    struct {
        SCA_ULONG mode;
        const char* name;
    } table[] = {{0, "CLASSIFY"},      {1, "LINK"},     {2, "COPY"},   {3, "MOVE"},
                 {4, "MOVE-AND-LINK"}, {5, "EXECUTE"},  {6, "DELETE"}, {7, "ZIP"},
                 {8, "ZIP-COPY"},      {9, "ZIP-MOVE"}, {10, "INV"},   {0xFFFFFFFFu, "INV"}};
    SCA_ClsCommand command;
    for (auto& row : table) {
        command.SetProcessMode(row.mode);
        EXPECT_STREQ(command.GetProcessModeName(), row.name) << row.mode;
    }
}

// Only the bits 0x2, 0x8 and 0x20 call for administrator rights, together 0x2A. The table tries
// bits singly, then every bit except those three, which needs none, and then just the three.
TEST(ClsCommandTest, AdminPrivilegesFollowTheCopyMetadata)
{
    struct {
        SCA_ULONG bits;
        int required;
    } table[] = {{0, 0},
                 {0x1, 0},
                 {0x2, 1},
                 {0x4, 0},
                 {0x8, 1},
                 {0x10, 0},
                 {0x20, 1},
                 {0x40, 0},
                 {0x80, 0},
                 {0x400, 0},
                 {0x1 | 0x4 | 0x10 | 0x40 | 0x80 | 0x400, 0},
                 {0xFFFFFFFFu & ~0x2Au, 0},
                 {0x2A, 1}};
    SCA_ClsCommand command;
    for (auto& row : table) {
        command.GetCopyCommand()->SetCopyMetaData(row.bits);
        // The bits were set on the inner copy command; reading them from the outer command shows
        // that both use the same value.
        EXPECT_EQ(command.GetCopyMetaData(), row.bits);
        EXPECT_EQ(command.AreAdminPrivilegesRequired(), row.required) << std::hex << row.bits;
    }
}

// The performance presets of the three command classes: only a medium
// classification differs.
TEST(ClsCommandTest, PerfModeDelaysPerCommandClass)
{
    // Mode 1 is the row that separates the classes: its file delay is 1 for a classification and 5
    // for the other two. Modes without a name of their own set both delays to 0.
    struct {
        SCA_ULONG mode;
        SCA_ULONG clsFile, clsBlock, otherFile, otherBlock;
        const char* name;
    } table[] = {{0, 0, 0, 0, 0, "FULL"},
                 {1, 1, 1, 5, 1, "MEDIUM"},
                 {2, 50, 20, 50, 20, "LOW"},
                 {7, 0, 0, 0, 0, "INV"},
                 {0xFFFFFFFFu, 0, 0, 0, 0, "INV"}};
    for (auto& row : table) {
        SCA_ClsCommand cls;
        SCA_DelCommand del;
        SCA_CopyCommand copy;
        // Delays left from an earlier mode must be replaced, not kept.
        cls.SetFileDelay(99);
        cls.SetBlockDelay(99);
        del.SetFileDelay(99);
        del.SetBlockDelay(99);
        // The mode is set through base pointers, so the classification must still get its own
        // delays when the caller knows only SPP_Command.
        SPP_Command* commands[] = {&cls, &del, &copy};
        for (SPP_Command* c : commands)
            c->SetPerfMode(row.mode);
        // Even an unknown mode such as 7 is stored as given; it is not replaced by a known one.
        EXPECT_EQ(cls.GetPerfMode(), row.mode);
        EXPECT_EQ(cls.GetFileDelay(), row.clsFile) << row.mode;
        EXPECT_EQ(cls.GetBlockDelay(), row.clsBlock) << row.mode;
        // The casts give both pointers one type, which a braced list in a range loop needs.
        for (SPP_Command* c : {static_cast<SPP_Command*>(&del), static_cast<SPP_Command*>(&copy)}) {
            EXPECT_EQ(c->GetPerfMode(), row.mode);
            EXPECT_EQ(c->GetFileDelay(), row.otherFile) << row.mode;
            EXPECT_EQ(c->GetBlockDelay(), row.otherBlock) << row.mode;
        }
        EXPECT_STREQ(SPP_Command::GetPerfModeName(row.mode), row.name);
    }
}

// Formats 0 to 6 have names. The others, among them gaps and the largest 32-bit value, must give
// "INV".
TEST(ClsCommandTest, ReportFormatNames)
{
    struct {
        SCA_ULONG format;
        const char* name;
    } table[] = {{0, "HTML"}, {1, "TEXT"}, {2, "CSV"}, {3, "BKR"},  {4, "SQL"},          {5, "XML"},
                 {6, "PDF"},  {7, "INV"},  {9, "INV"}, {14, "INV"}, {0xFFFFFFFFu, "INV"}};
    for (auto& row : table)
        EXPECT_STREQ(SPP_Command::GetReportFormatName(row.format), row.name) << row.format;
}

// Checks that inputs keep the order in which they were added, that each holds its own text, and
// that directories are counted apart from other kinds.
TEST(ClsCommandTest, InputsGoToTheTailWithTheirOwnCopy)
{
    SCA_ClsCommand command;
    // All paths pass through this one buffer, which is overwritten each time and emptied at the
    // end. If the command kept the pointer instead of a copy, all three inputs would read the
    // same.
    char text[32];
    std::strcpy(text, "/data/a");
    EXPECT_EQ(command.AddInputDir(text), 1);
    std::strcpy(text, "/data/b.txt");
    EXPECT_EQ(command.AddInput(1, text), 1);
    std::strcpy(text, "/data/c");
    EXPECT_EQ(command.AddInput(3, text), 1);
    text[0] = 0;
    // A null path is refused with 0 and adds nothing, so the count below stays at 3.
    EXPECT_EQ(command.AddInputDir(nullptr), 0);
    EXPECT_EQ(command.AddInput(1, nullptr), 0);

    // AddInputDir stores kind 0, while AddInput stores the kind it is given.
    struct {
        SCA_ULONG kind;
        const char* path;
    } expected[] = {{0, "/data/a"}, {1, "/data/b.txt"}, {3, "/data/c"}};
    ASSERT_EQ(command.GetInputs()->Count(), 3u);
    SCA_ListItem<SCA_ULONG>* it = command.GetInputs()->GetHead();
    for (auto& row : expected) {
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->element, row.kind);
        EXPECT_STREQ(it->name, row.path);
        EXPECT_EQ(it->id, SCA_NONE);
        it = it->next;
    }

    SCA_DelCommand del;
    del.AddInputDir("/x");
    // Goes straight to the list, past the Add methods, to place a kind other than 0 between two
    // directories.
    del.GetInputs()->AddItemToTail(3u, "/y");
    del.AddInputDir("/z");
    // Starting at 9 shows that the counts are written, not added to: the result must be 2 and 1.
    SCA_ULONG dirs = 9, others = 9;
    EXPECT_EQ(del.GetInputCounts(&dirs, &others), 1);
    EXPECT_EQ(dirs, 2u);
    EXPECT_EQ(others, 1u);
}

// The ids start at SCA_NONE, meaning no task and no report yet, whereas process mode 0 is a real
// mode, "CLASSIFY". A new command has no inputs and needs no administrator rights.
TEST(ClsCommandTest, FreshCommandHoldsNoReportAndNoTask)
{
    SCA_ClsCommand command;
    EXPECT_EQ(command.GetStatus(), 1u);
    EXPECT_EQ(command.GetLastTaskId(), SCA_NONE);
    EXPECT_EQ(command.GetLastReportId(), SCA_NONE);
    EXPECT_EQ(command.GetProcessMode(), 0u);
    EXPECT_STREQ(command.GetProcessModeName(), "CLASSIFY");
    EXPECT_EQ(command.GetInputs()->Count(), 0u);
    EXPECT_STREQ(command.GetSaveReportFile(), "");
    EXPECT_EQ(command.AreAdminPrivilegesRequired(), 0);
}

// Fills every member with a value of its own so that a field stored under
// the wrong key or not at all shows up after the round trip.
void FillCommand(SCA_ClsCommand* c, const std::string& longFile)
{
    c->SetId(31);
    c->SetName("Sort photos");
    c->SetShortcut("Ctrl+P");
    c->SetDeleteCommandAfterFinish(1);
    c->SetProcessMode(4);
    c->SetDirScanThreads(3);
    c->SetDirScanMode(2);
    c->SetSortingMode(5);
    c->SetDscMode(6);
    c->SetReportLevels(7);
    c->SetFilesPerClass(8);
    c->SetStreamCount(9);
    c->SetPerfMode(2);
    // Must come after SetPerfMode, which replaces both delays; mode 2 would set 50 and 20. With
    // the order turned round, 11 and 12 would be lost before anything is stored.
    c->SetFileDelay(11);
    c->SetBlockDelay(12);
    c->SetLastTaskId(13);
    c->SetLastReportId(14);
    c->SetTotalFiles(15);
    // Needs more than 32 bits, so a total cut to 32 bits on the way shows up.
    c->SetTotalSpace(0x1234567890ull);
    c->SetLastStartDate("2024-05-06");
    c->SetLastStartTime("07:08:09");
    c->SetShowUsers(1);
    c->SetSaveReport(1);
    c->SetSaveReportFormat(5);
    c->SetSaveReportMode(2);
    c->SetSaveReportFile(longFile.c_str());
    c->SetSendReport(1);
    c->SetSendReportFormat(6);
    c->SetSendReportMode(1);
    c->SetSendReportAddress("ops@example.org");
    c->GetSendReportOptions()->SetSubject("Classified");
    c->GetSendReportOptions()->SetFormat(9);
    c->SetReportHistory(16);
    c->SetExportLevels(17);
    c->SetExportPerLevel(18);
    c->SetReportTitle("Photo classes");
    c->SetActionValue("/archive/photos");
    c->SetPluginName("Default File Classification Plugin");
    c->SetHostName("nas01");
    // Of these two bits 0x8 is one that calls for administrator rights, which the round trip
    // checks through the derived answer as well.
    c->GetCopyCommand()->SetCopyMetaData(0x8 | 0x80);
    c->GetCopyCommand()->SetDestDir("/archive");
    c->GetCopyCommand()->SetMove(1);
    c->GetDelCommand()->SetWipe(1);
    c->GetDelCommand()->SetWipeMode(3);
    c->AddInputDir("/photos");
    c->AddInput(1, "/photos/one.jpg");
    c->GetExcludeDirs()->AddField("/photos/tmp", "");
}

// Stores a filled command, reads it into a new one and compares twice: field by field, then as a
// whole by storing the copy again.
TEST(ClsCommandTest, StoredFormRoundTrip)
{
    // The longest file name the save-report buffer takes, read back whole.
    std::string longFile = "/reports/" + std::string(SCA_PATH_SIZE - 1 - 9, 'r');
    SCA_ClsCommand command;
    FillCommand(&command, longFile);
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    // The rule is made through the factory and handed back in rule. The cast below relies on the
    // type asked for here, SCA_RULE_SIZE.
    ASSERT_EQ(command.GetSearchRules()->AddRule(&factory, SCA_RULE_SIZE, &rule, SCA_NONE, SCA_NONE), 1);
    static_cast<SCA_SearchRuleSize*>(rule)->SetLowBound(4096);

    SCA_ConfigObj obj("Command");
    ASSERT_EQ(command.Serialize(&obj), 1);
    // The target starts with default values, so whatever matches below must have come from the
    // stored object.
    auto copy = std::make_unique<SCA_ClsCommand>();
    ASSERT_EQ(copy->Deserialize(&obj), 1);

    EXPECT_EQ(copy->GetId(), 31u);
    EXPECT_STREQ(copy->GetName(), "Sort photos");
    EXPECT_EQ(copy->GetDeleteCommandAfterFinish(), 1);
    EXPECT_EQ(copy->GetProcessMode(), 4u);
    EXPECT_EQ(copy->GetDirScanThreads(), 3u);
    EXPECT_EQ(copy->GetDirScanMode(), 2u);
    EXPECT_EQ(copy->GetSortingMode(), 5u);
    EXPECT_EQ(copy->GetDscMode(), 6u);
    EXPECT_EQ(copy->GetReportLevels(), 7u);
    EXPECT_EQ(copy->GetFilesPerClass(), 8u);
    EXPECT_EQ(copy->GetStreamCount(), 9u);
    EXPECT_EQ(copy->GetPerfMode(), 2u);
    // Stored delays are read as they were, not derived again from the mode.
    EXPECT_EQ(copy->GetFileDelay(), 11u);
    EXPECT_EQ(copy->GetBlockDelay(), 12u);
    EXPECT_EQ(copy->GetLastTaskId(), 13u);
    EXPECT_EQ(copy->GetLastReportId(), 14u);
    EXPECT_EQ(copy->GetTotalFiles(), 15u);
    EXPECT_EQ(copy->GetTotalSpace(), 0x1234567890ull);
    EXPECT_STREQ(copy->GetLastStartDate(), "2024-05-06");
    EXPECT_STREQ(copy->GetLastStartTime(), "07:08:09");
    EXPECT_EQ(copy->GetShowUsers(), 1);
    EXPECT_EQ(copy->GetSaveReport(), 1);
    EXPECT_EQ(copy->GetSaveReportFormat(), 5u);
    EXPECT_EQ(copy->GetSaveReportMode(), 2u);
    EXPECT_EQ(copy->GetSaveReportFile(), longFile);
    EXPECT_EQ(copy->GetSendReport(), 1);
    EXPECT_EQ(copy->GetSendReportFormat(), 6u);
    EXPECT_EQ(copy->GetSendReportMode(), 1u);
    EXPECT_STREQ(copy->GetSendReportAddress(), "ops@example.org");
    EXPECT_STREQ(copy->GetSendReportOptions()->GetSubject(), "Classified");
    EXPECT_EQ(copy->GetSendReportOptions()->GetFormat(), 9u);
    EXPECT_EQ(copy->GetReportHistory(), 16u);
    EXPECT_EQ(copy->GetExportLevels(), 17u);
    EXPECT_EQ(copy->GetExportPerLevel(), 18u);
    EXPECT_STREQ(copy->GetReportTitle(), "Photo classes");
    EXPECT_STREQ(copy->GetActionValue(), "/archive/photos");
    EXPECT_STREQ(copy->GetPluginName(), "Default File Classification Plugin");
    EXPECT_STREQ(copy->GetHostName(), "nas01");
    EXPECT_EQ(copy->GetCopyMetaData(), 0x8u | 0x80u);
    // This is not stored as a field of its own here; it follows from the copy bits just read back,
    // 0x88, which include 0x8.
    EXPECT_EQ(copy->AreAdminPrivilegesRequired(), 1);
    EXPECT_STREQ(copy->GetCopyCommand()->GetDestDir(), "/archive");
    EXPECT_EQ(copy->GetCopyCommand()->IsMove(), 1);
    EXPECT_EQ(copy->GetDelCommand()->GetWipe(), 1);
    EXPECT_EQ(copy->GetDelCommand()->GetWipeMode(), 3u);
    // Only the number of rules is checked at this point; the low bound of 4096 is not read back
    // directly.
    EXPECT_EQ(copy->GetSearchRules()->GetRuleCount(), 1u);
    EXPECT_EQ(copy->GetExcludeDirs()->IsFieldExists("/photos/tmp"), 1);
    ASSERT_EQ(copy->GetInputs()->Count(), 2u);
    // The inputs are looked up by kind and path together, so a path stored under the wrong kind
    // would not be found.
    EXPECT_EQ(SPP_Command::IsInputExists(copy->GetInputs(), 0, "/photos"), 1);
    EXPECT_EQ(SPP_Command::IsInputExists(copy->GetInputs(), 1, "/photos/one.jpg"), 1);

    // Storing the copy again and comparing the two objects reaches fields that have no check
    // above, such as the shortcut.
    SCA_ConfigObj again("Command");
    ASSERT_EQ(copy->Serialize(&again), 1);
    EXPECT_EQ(obj.IsEqual(&again), 1);
}

// Reading from an object without keys must succeed and change nothing. The filled command is
// therefore stored after that read and compared with a reference.
TEST(ClsCommandTest, MissingKeysLeaveValuesAsTheyAre)
{
    std::string file = "/reports/r.html";
    SCA_ClsCommand command;
    FillCommand(&command, file);
    SCA_ConfigObj empty("Command");
    ASSERT_EQ(command.Deserialize(&empty), 1);
    SCA_ConfigObj before("Command");
    ASSERT_EQ(command.Serialize(&before), 1);
    // The reference is filled in the same way but never reads from an object, so any difference
    // must come from the empty read. A field set back to its default would make the two stored
    // forms differ.
    SCA_ClsCommand reference;
    FillCommand(&reference, file);
    SCA_ConfigObj expected("Command");
    ASSERT_EQ(reference.Serialize(&expected), 1);
    EXPECT_EQ(before.IsEqual(&expected), 1);
}

} // namespace
