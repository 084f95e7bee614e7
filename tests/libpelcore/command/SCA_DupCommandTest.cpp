/*
 * Checks how SCA_DupCommand keeps its settings: constructor defaults, key order of the stored
 * tree, save and load, cloning, action ids, inputs, performance modes, proposed names and the
 * reset at scan start. Tests build a command for the fixture's m_user and change it through
 * setters; the storage tests pass it through Serialize into an SCA_ConfigObj and read it back with
 * Deserialize in a second command. Comparing stored trees covers many fields at once, and single
 * getters then pin the values a tree comparison alone could miss. The performance and naming tests
 * run one body over a table of cases.
 */
#include "DupConfigFixture.h"

#include "SCA_DupCommand.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleText.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

using pelmr_test::DupConfigFixture;
using pelmr_test::ReportCatcher;

namespace {

// m_longPath has a default initializer, so it is ready before a test body calls MakeFullCommand,
// which uses it as report file and as action value. Its length is 9 + 1500 + 8 = 1517 characters.
class DupCommandTest : public DupConfigFixture {
protected:
    // A command with every field off its default, inputs, excluded
    // directories, a search rule and two actions (one with a select rule).
    std::unique_ptr<SCA_DupCommand> MakeFullCommand()
    {
        auto c = std::make_unique<SCA_DupCommand>(m_user.get());
        c->SetId(42);
        c->SetName("Full & <Command>");
        c->SetShortcut("Ctrl+K");
        c->SetMaxDupFileSet(11);
        c->SetMaxDisplaySet(12);
        c->SetSignatureType(7);
        c->SetSignatureMode(3);
        c->SetSigThreshold(14);
        c->SetLastReportId(15);
        c->SetTotalFiles(16);
        // Both space totals need more than 32 bits. Cut to 32 bits, 0x1234567890 would come back
        // as 0x34567890, and the load test would notice.
        c->SetTotalSpace(0x1234567890ull);
        c->SetDupFiles(17);
        c->SetDiskSpace(0x9876543210ull);
        c->SetLastSearchDate("2024-01-02");
        c->SetLastSearchTime("03:04:05");
        c->SetShowUsers(1);
        c->SetReportHistory(18);
        c->SetReportTitle("Title 'x'");
        c->SetHostName("host-a");
        c->SetSaveReport(1);
        c->SetSaveReportFormat(2);
        c->SetSaveReportMode(5);
        c->SetSaveReportFile(m_longPath.c_str());
        c->SetSendReport(1);
        c->SetSendReportFormat(9);
        c->SetSendReportMode(1);
        c->SetSendReportAddress("ops@example.org");
        c->GetSendReportOptions()->SetSubject("Weekly");
        // The mode has to be set before the file delay, because SetPerfMode overwrites both
        // delays. Mode 2 gives 50 and 20; the next line then raises the file delay to 77 and
        // leaves the block delay at 20, a pair that no mode produces.
        c->SetPerfMode(2);
        c->SetFileDelay(77);
        c->SetDirScanThreads(4);
        c->SetDirScanMode(1);
        c->SetStreamCount(6);
        c->SetActionsMode(1);
        c->AddInputDir("/data/a");
        c->AddInput(SCA_DUP_INPUT_FILE, "/data/b.txt");
        c->GetExcludeDirs()->AddField("/data/a/cache", "", 0);
        SCA_SearchRuleFactory factory(m_user.get(), 1);
        SCA_SearchRule* rule = nullptr;
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns a pointer. A failed step is recorded, but the
        // function carries on.
        EXPECT_TRUE(c->GetSearchRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
        SCA_DupAction* a = nullptr;
        EXPECT_TRUE(c->AddAction(&a));
        a->SetActionType(SCA_DUP_ACTION_MOVE);
        a->SetActionValue(m_longPath.c_str());
        // The same pointer is reused: from here on it refers to the second action, so the move
        // settings above stay with the first. The two actions get the ids 0 and 1.
        EXPECT_TRUE(c->AddAction(&a));
        a->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
        a->SetOriginalLocation("/keep");
        a->SetSelectMode(1);
        EXPECT_TRUE(a->GetSelectRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
        return c;
    }

    // Longer than the 260 bytes of the short text fields.
    std::string m_longPath = "/reports/" + std::string(1500, 'r') + "/out.pdf";
};

TEST_F(DupCommandTest, NewCommandHasTheDefaults)
{
    SCA_DupCommand c(m_user.get());
    EXPECT_EQ(c.GetStatus(), 1u);
    EXPECT_EQ(c.GetMaxDupFileSet(), 10000u);
    EXPECT_EQ(c.GetMaxDisplaySet(), 10000u);
    EXPECT_EQ(c.GetSignatureType(), 0u);
    EXPECT_EQ(c.GetSigThreshold(), 100u);
    EXPECT_EQ(c.GetLastTaskId(), SCA_NONE);
    EXPECT_EQ(c.GetLastReportId(), SCA_NONE);
    // The history limit is taken from the user object, not from a constant, so the expected value
    // is read from there as well.
    EXPECT_EQ(c.GetReportHistory(), m_user->GetMaxReportFiles());
    EXPECT_STREQ(c.GetReportTitle(), "Duplicate Files Report");
    EXPECT_STREQ(c.GetHostName(), "AUTO-SELECT");
    EXPECT_EQ(c.GetSaveReportFormat(), 6u);
    EXPECT_EQ(c.GetSendReportFormat(), 6u);
    EXPECT_EQ(c.GetStreamCount(), 2u);
    EXPECT_EQ(c.GetDirScanThreads(), 1u);
    // The options object has a format of its own, 9, which is independent of the command's send
    // format 6 checked above.
    EXPECT_EQ(c.GetSendReportOptions()->GetFormat(), 9u);
    // 615 is 512 + 64 + 32 + 4 + 2 + 1, so bit 6 is set and bit 3 is clear, in line with the two
    // IsFormatSupported answers expected below.
    EXPECT_EQ(c.GetSendReportOptions()->GetSupportedFormats(), 615u);
    EXPECT_EQ(c.GetSendReportOptions()->GetSupportedFlags(), 64u);
    EXPECT_TRUE(c.GetSendReportOptions()->IsFormatSupported(6));
    EXPECT_FALSE(c.GetSendReportOptions()->IsFormatSupported(3));
    EXPECT_EQ(Names(c.GetExcludeDirs()), (std::vector<std::string>{"/proc", "/sys", "/dev", "/run"}));
}

TEST_F(DupCommandTest, StoredFormHasTheKeysInOrder)
{
    SCA_DupCommand c(m_user.get());
    SCA_ConfigObj obj("Command");
    ASSERT_TRUE(c.Serialize(&obj));
    // The vectors are compared element by element, so an added, lost or moved key fails the test.
    // SendReport is listed twice because the tree holds two fields of that name; removing one as a
    // duplicate would change the stored form.
    EXPECT_EQ(Names(&obj), (std::vector<std::string>{"Id",
                                                     "Name",
                                                     "Shortcut",
                                                     "DeleteCommandAfterFinish",
                                                     "SearchRules",
                                                     "ExcludeDirs",
                                                     "MaxDupFileSet",
                                                     "MaxDisplaySet",
                                                     "SignatureType",
                                                     "SignatureMode",
                                                     "SigThreshold",
                                                     "DirScanThreads",
                                                     "DirScanMode",
                                                     "StreamCount",
                                                     "PerfMode",
                                                     "FileDelay",
                                                     "BlockDelay",
                                                     "ShowUsers",
                                                     "ReportTitle",
                                                     "HostName",
                                                     "ActionsMode",
                                                     "ReportHistory",
                                                     "LastReportId",
                                                     "LastSearchDate",
                                                     "LastSearchTime",
                                                     "TotalFiles",
                                                     "TotalSpace",
                                                     "DupFiles",
                                                     "DupSpace",
                                                     "SaveReport",
                                                     "SaveReportFormat",
                                                     "SaveReportMode",
                                                     "SaveReportFile",
                                                     "SendReport",
                                                     "SendReportFormat",
                                                     "SendReportMode",
                                                     "SendReportAddress",
                                                     "SendReport",
                                                     "Inputs",
                                                     "ActionList"}));
    // A command without actions still writes an ActionList, with no children, so code that looks
    // the list up finds it.
    SCA_ConfigObj* list = nullptr;
    ASSERT_TRUE(obj.GetField("ActionList", &list));
    EXPECT_EQ(list->GetFieldCount(), 0u);
}

// Saves, loads and saves again, then compares the two trees. A key that Deserialize ignores falls
// back to its default and makes the trees differ.
TEST_F(DupCommandTest, EveryFieldSurvivesSaveAndLoad)
{
    auto c = MakeFullCommand();
    SCA_ConfigObj first("Command");
    ASSERT_TRUE(c->Serialize(&first));
    SCA_DupCommand back(m_user.get());
    ASSERT_TRUE(back.Deserialize(&first));
    SCA_ConfigObj second("Command");
    ASSERT_TRUE(back.Serialize(&second));
    EXPECT_TRUE(first.IsEqualTree(&second));

    // A field that Serialize never wrote would be absent from both trees and leave them equal, so
    // chosen values are also compared with what MakeFullCommand set.
    EXPECT_EQ(back.GetId(), 42u);
    EXPECT_STREQ(back.GetName(), "Full & <Command>");
    EXPECT_EQ(back.GetTotalSpace(), 0x1234567890ull);
    EXPECT_EQ(back.GetDiskSpace(), 0x9876543210ull);
    EXPECT_EQ(back.GetFileDelay(), 77u); // delays come from their keys, not from the mode
    EXPECT_EQ(back.GetBlockDelay(), 20u);
    EXPECT_STREQ(back.GetSaveReportFile(), m_longPath.c_str());
    EXPECT_STREQ(back.GetSendReportOptions()->GetSubject(), "Weekly");
    EXPECT_EQ(back.GetInputs()->Count(), 2u);
    EXPECT_EQ(back.GetSearchRules()->GetRuleCount(), 1u);
    // The count is asserted, not just expected, because the lines below dereference actions that
    // must exist.
    ASSERT_EQ(back.GetActionList()->Count(), 2u);
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(back.GetAction(0, &a));
    EXPECT_STREQ(a->GetActionValue(), m_longPath.c_str());
    ASSERT_TRUE(back.GetAction(1, &a));
    EXPECT_EQ(a->GetSelectRules()->GetRuleCount(), 1u);
    // The next action id is one past the largest read.
    ASSERT_TRUE(back.AddAction(&a));
    EXPECT_EQ(a->GetActionId(), 2u);
}

TEST_F(DupCommandTest, CloneAndSetContentCopyEverything)
{
    auto c = MakeFullCommand();
    // Clone hands back a raw pointer that the caller must delete; the unique_ptr takes over that
    // duty at once.
    std::unique_ptr<SCA_DupCommand> copy(c->Clone());
    ASSERT_TRUE(copy);
    // Equality is judged on the stored form, so it covers the fields that Serialize writes,
    // including the nested rules, inputs and actions.
    SCA_ConfigObj a("Command"), b("Command");
    ASSERT_TRUE(c->Serialize(&a));
    ASSERT_TRUE(copy->Serialize(&b));
    EXPECT_TRUE(a.IsEqualTree(&b));
}

TEST_F(DupCommandTest, MissingKeysKeepTheConstructorDefaults)
{
    SCA_DupCommand source(m_user.get());
    // The values differ from the defaults, so the result shows where each came from. Stream count
    // 9 and threshold 9 lose their keys and must read as 2 and 100, while the set limit 5 keeps
    // its key and must arrive as 5.
    source.SetStreamCount(9);
    source.SetSigThreshold(9);
    source.SetMaxDupFileSet(5);
    SCA_ConfigObj obj("Command");
    ASSERT_TRUE(source.Serialize(&obj));
    ASSERT_TRUE(obj.DeleteField("StreamCount"));
    ASSERT_TRUE(obj.DeleteField("SigThreshold"));
    ASSERT_TRUE(obj.DeleteField("ActionList"));
    SCA_DupCommand c(m_user.get());
    ASSERT_TRUE(c.Deserialize(&obj));
    EXPECT_EQ(c.GetStreamCount(), 2u);
    EXPECT_EQ(c.GetSigThreshold(), 100u);
    EXPECT_EQ(c.GetMaxDupFileSet(), 5u);
    EXPECT_EQ(c.GetActionList()->Count(), 0u);
}

TEST_F(DupCommandTest, ActionIdsContinueAfterTheLargestReadAndRepeatedIdsAreRenumbered)
{
    SCA_DupCommand source(m_user.get());
    SCA_ConfigObj obj("Command");
    ASSERT_TRUE(source.Serialize(&obj));
    SCA_ConfigObj* list = nullptr;
    ASSERT_TRUE(obj.GetField("ActionList", &list));
    // Ids 3, 7, 3 are stored in that order. On loading, the second 3 is already taken and becomes
    // 8, one past the largest id, and the next new action gets 9. The list order stays as stored.
    for (SCA_ULONG id : {3u, 7u, 3u}) {
        SCA_DupAction a(m_user.get());
        a.SetActionId(id);
        // All three children share the name "x" and are still read as three actions, so loading
        // does not depend on distinct child names.
        SCA_ConfigObj* child = list->AddConfigObj("x");
        ASSERT_TRUE(a.Serialize(child));
    }
    SCA_DupCommand c(m_user.get());
    ASSERT_TRUE(c.Deserialize(&obj));
    std::vector<SCA_ULONG> ids;
    for (auto& item : *c.GetActionList())
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<SCA_ULONG>{3, 7, 8}));
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.AddAction(&a));
    EXPECT_EQ(a->GetActionId(), 9u);
}

TEST_F(DupCommandTest, DeleteActionOfAnUnknownIdIsReported)
{
    SCA_DupCommand c(m_user.get());
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.AddAction(&a));
    // The catcher is created after the setup and before the failing call, so the message it finds
    // belongs to DeleteAction.
    ReportCatcher reports;
    EXPECT_FALSE(c.DeleteAction(5));
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "Invalid action id - 5"));
    // The refused delete must leave the existing action, whose id is 0, in the list. Deleting id 0
    // then empties the list, and GetAction has to report failure instead of handing out a pointer.
    EXPECT_EQ(c.GetActionList()->Count(), 1u);
    EXPECT_TRUE(c.DeleteAction(0));
    EXPECT_EQ(c.GetActionList()->Count(), 0u);
    EXPECT_FALSE(c.GetAction(0, &a));
}

TEST_F(DupCommandTest, AddInputDirSkipsAKnownDirectoryButAddInputDoesNot)
{
    SCA_DupCommand c(m_user.get());
    EXPECT_TRUE(c.AddInputDir("/data"));
    // Adding a known directory counts as success although nothing is added, so callers cannot use
    // the result to detect a duplicate.
    EXPECT_TRUE(c.AddInputDir("/data"));
    EXPECT_EQ(c.GetInputs()->Count(), 1u);
    EXPECT_TRUE(c.AddInput(SCA_DUP_INPUT_DIR, "/data"));
    EXPECT_EQ(c.GetInputs()->Count(), 2u);

    SCA_List<SCA_ULONG> dirs;
    dirs.AddItemToTail(0u, "/x");
    dirs.AddItemToTail(0u, "/y");
    dirs.AddItemToTail(0u, "/x");
    // SetInputDirs replaces the earlier inputs and drops the repeated "/x": three items become
    // two. The count was 2 before the call too, so it is the name at the head that proves the
    // replacement.
    ASSERT_TRUE(c.SetInputDirs(&dirs));
    EXPECT_EQ(c.GetInputs()->Count(), 2u);
    EXPECT_STREQ(c.GetInputs()->GetHead()->name, "/x");
}

// One performance mode with the delays and the name it must produce. The name also serves to build
// the test case's name.
struct PerfCase {
    SCA_ULONG mode;
    SCA_ULONG fileDelay;
    SCA_ULONG blockDelay;
    const char* name;
};

class DupCommandPerfTest : public DupConfigFixture, public testing::WithParamInterface<PerfCase> {};

TEST_P(DupCommandPerfTest, ModeSetsTheDelays)
{
    const PerfCase& p = GetParam();
    SCA_DupCommand c(m_user.get());
    // Both delays start at 99, a value no mode sets, so the zeros expected for mode 0 must have
    // been written by SetPerfMode.
    c.SetFileDelay(99);
    c.SetBlockDelay(99);
    // The mode is set and read through the base class, so the result must also hold for callers
    // that know only SPP_Command.
    SPP_Command* base = &c;
    base->SetPerfMode(p.mode);
    EXPECT_EQ(base->GetPerfMode(), p.mode);
    EXPECT_EQ(base->GetFileDelay(), p.fileDelay);
    EXPECT_EQ(base->GetBlockDelay(), p.blockDelay);
    EXPECT_STREQ(SCA_DupCommand::GetPerfModeName(p.mode), p.name);
}

// Mode 7 is outside the named modes. It is stored as given, not refused, with both delays at 0 and
// the name "INV".
INSTANTIATE_TEST_SUITE_P(Modes, DupCommandPerfTest,
                         testing::Values(PerfCase{0, 0, 0, "FULL"}, PerfCase{1, 5, 1, "MEDIUM"},
                                         PerfCase{2, 50, 20, "LOW"}, PerfCase{7, 0, 0, "INV"}),
                         [](const auto& info) { return pelmr_test::CaseName(info.param.name); });

// Inputs are pairs of type and path, in the order they are added; type 0 is counted as a directory
// and type 1 as a file.
struct NameCase {
    std::vector<std::pair<SCA_ULONG, std::string>> inputs;
    const char* expected;
};

class DupCommandNameTest : public DupConfigFixture, public testing::WithParamInterface<NameCase> {};

TEST_P(DupCommandNameTest, ProposesTheName)
{
    SCA_DupCommand c(m_user.get());
    for (const auto& in : GetParam().inputs)
        c.AddInput(in.first, in.second.c_str());
    char name[SCA_NAME_SIZE];
    // GuessCommandName returns true even when it can only offer the general "Search Duplicate
    // Files", as it does for a command without inputs.
    ASSERT_TRUE(c.GuessCommandName(name, sizeof(name)));
    EXPECT_STREQ(name, GetParam().expected);
}

// Two shares of one server give "Search NAS", whether written with slashes or backslashes, while
// shares of two servers are only counted. A disk mixed with a share falls back to the general
// name, but a share beside a plain directory is left out of "Search 1 Directory". The index goes
// into the case names because the general name is expected three times and gtest requires unique
// names.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DupCommandNameTest,
    testing::Values(NameCase{{}, "Search Duplicate Files"}, NameCase{{{0, "/"}, {0, "/proc"}}, "Search 2 Disks"},
                    NameCase{{{0, "/"}}, "Search 1 Disk"},
                    NameCase{{{0, "/srv/data"}, {1, "/a.txt"}, {1, "/b.txt"}}, "Search 1 Directory, 2 Files"},
                    NameCase{{{0, "/srv/a"}, {0, "/srv/b"}}, "Search 2 Directories"},
                    NameCase{{{1, "/a.txt"}}, "Search 1 File"},
                    NameCase{{{0, "//nas/photos"}, {0, "\\\\nas\\music"}}, "Search NAS"},
                    NameCase{{{0, "\\\\nas\\photos"}}, "Search Share \\\\nas\\photos"},
                    NameCase{{{0, "//nas/photos"}, {0, "//vault/music"}}, "Search 2 Shares"},
                    NameCase{{{0, "/"}, {0, "//nas/photos"}}, "Search Duplicate Files"},
                    NameCase{{{0, "//nas/photos"}, {0, "/srv/x"}}, "Search 1 Directory"},
                    NameCase{{{5, "/x"}}, "Search Duplicate Files"}),
    [](const auto& info) { return pelmr_test::CaseName(info.index, info.param.expected); });

TEST_F(DupCommandTest, InvalidInputTypeIsReported)
{
    SCA_DupCommand c(m_user.get());
    // AddInput stores type 5 without complaint; the type is rejected only when the inputs are
    // analyzed, so the catcher is set up after this line.
    c.AddInput(5, "/x");
    ReportCatcher reports;
    SCA_ConfigObj servers("Servers");
    SCA_ULONG shares = 0, disks = 0, dirs = 0, files = 0;
    EXPECT_FALSE(c.AnalyzeCommandInputs(&servers, &shares, &disks, &dirs, &files));
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_DupCommand::AnalyzeCommandInputs: invalid input type - 5"));
}

TEST_F(DupCommandTest, NetworkLocationsAreFoundInAnyInput)
{
    SCA_DupCommand c(m_user.get());
    c.AddInputDir("/srv");
    EXPECT_FALSE(c.IncludesNetworkLocations());
    // The literal stands for \\nas\share\file.txt. One network path is enough, even as a file
    // input that follows a local directory.
    c.AddInput(SCA_DUP_INPUT_FILE, "\\\\nas\\share\\file.txt");
    EXPECT_TRUE(c.IncludesNetworkLocations());
}

TEST_F(DupCommandTest, ScanStartResetsTheTotalsAndStampsTheDate)
{
    auto c = MakeFullCommand();
    // The full command starts with 16 files and a large disk space, so the zeros below show a real
    // reset and not untouched defaults.
    ASSERT_TRUE(c->UpdateScanTaskData(31));
    EXPECT_EQ(c->GetLastTaskId(), 31u);
    EXPECT_EQ(c->GetTotalFiles(), 0u);
    EXPECT_EQ(c->GetDiskSpace(), 0u);
    // The values depend on the clock, so only their lengths are fixed: 10 as in 2024-01-02 and 8
    // as in 03:04:05.
    EXPECT_EQ(std::strlen(c->GetLastSearchDate()), 10u);
    EXPECT_EQ(std::strlen(c->GetLastSearchTime()), 8u);
}

} // namespace
