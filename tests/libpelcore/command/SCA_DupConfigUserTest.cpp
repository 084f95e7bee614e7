/*
 * Tests how a user's configuration reaches its file and comes back, and how it is rebuilt from a
 * tree. Most tests fill the fixture's object, save it or write a tree or damaged text at its path,
 * then load that into a second object and compare the trees, so the result has really passed
 * through the disk. Failed loads are judged by the .bad copies and the caught reports. The later
 * tests split a save in two: ReadForSave takes a numbered snapshot, WriteReading puts it on disk,
 * and a kept reading reuses the records of unmarked commands, so its file is compared with a full
 * one.
 */
#include "DamagedBackups.h"
#include "DupConfigFixture.h"

#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SecretBox.h"
#include "SCA_UserConfigFile.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using pelmr_test::DupConfigFixture;
using pelmr_test::ReportCatcher;

namespace {

namespace fs = std::filesystem;

// Base of the suites here: the path of the configuration file, a filler for the optional lists,
// and a tree form in which two configurations can be compared.
class DupConfigUserTest : public DupConfigFixture {
protected:
    // Asked of the object at each call, so the path follows a later SetConfigFileName on m_user.
    std::string ConfigPath() const { return m_user->GetConfigFileName(); }

    // Fills every optional part, so each child is written.
    void FillEverything(SCA_DupConfigUser* u)
    {
        // The calls need an id to write to, but the value is not used; the lists themselves are
        // what the tests look at.
        SCA_ULONG id = 0;
        ASSERT_TRUE(u->GetCommandList()->AddCommand("Photos", &id));
        ASSERT_TRUE(u->GetSoundList()->Init(m_product.get()));
        SCA_PeriodicJob* job = nullptr;
        ASSERT_TRUE(u->GetPeriodicJobs()->AddJobA("Nightly", &job));
        SCA_NetShareInfo* share = nullptr;
        ASSERT_TRUE(u->GetNetShares()->AddShare("//nas/photos", &share));
        SCA_SearchRuleList rules(u);
        ASSERT_TRUE(u->GetCustomRules()->AddRuleList("Pictures", &rules));
        SCA_ConfigObj monitor("Monitor");
        ASSERT_TRUE(u->GetSpaceMonitors()->AddMonitorA(&monitor));
        // One plain field is enough: the tests that fill the configuration expect CustomConfigs to
        // be written once it holds something.
        u->GetCustomConfigs()->AddField("Layout", "wide");
    }

    // The configuration as a client would see it (secrets as placeholders).
    static std::unique_ptr<SCA_ConfigObj> WireForm(SCA_DupConfigUser* u)
    {
        auto obj = std::make_unique<SCA_ConfigObj>("UserConfig");
        // EXPECT instead of ASSERT, because ASSERT needs a function returning void; after a
        // failure the tree still goes back to the caller as far as it was filled.
        EXPECT_TRUE(u->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER));
        return obj;
    }
};

// The same helpers with the product type switched to desktop, whose defaults differ from the
// server's: 16 advanced options instead of 13, and one ready-made command.
class DesktopConfigTest : public DupConfigUserTest {
protected:
    SCA_ULONG ProductType() const override { return SPP_PRODUCT_DESKTOP; }
};

TEST_F(DupConfigUserTest, SaveWithoutAFilePathWritesNothing)
{
    // Built without the Init call that the tests loading from disk make first, so the save has no
    // file to go to and must still report success.
    SCA_DupConfigUser u(m_product.get(), nullptr);
    // Starts at 99 so that the check for 0 shows SaveConfig itself set the value.
    SCA_ULONG err = 99;
    EXPECT_TRUE(u.SaveConfig(&err));
    EXPECT_EQ(err, 0u);
    EXPECT_TRUE(fs::is_empty(Home()) || !fs::exists(Home() / "user.conf"));
}

TEST_F(DupConfigUserTest, EmptyConfigurationHasOnlyTheBaseKeysAndAnEmptyCommandList)
{
    SCA_ConfigObj base("DupConf"), full("DupConf");
    // The qualified name calls the base class's Serialize without virtual dispatch. Its keys
    // become the expected start of the full tree, so a key added to the base class needs no change
    // here.
    ASSERT_TRUE(m_user->SPP_ConfigUser::Serialize(&base, SPP_SECRET_PLACEHOLDER));
    ASSERT_TRUE(m_user->Serialize(&full, SPP_SECRET_PLACEHOLDER));
    std::vector<std::string> expected = Names(&base);
    expected.push_back("CommandList");
    EXPECT_EQ(Names(&full), expected);
    // CommandList is written even when it holds nothing, unlike the other six children, which an
    // empty configuration leaves out.
    SCA_ConfigObj* list = nullptr;
    ASSERT_TRUE(full.GetField("CommandList", &list));
    EXPECT_EQ(list->GetFieldCount(), 0u);
}

TEST_F(DupConfigUserTest, ChildrenFollowTheBaseKeysInTheirOrder)
{
    FillEverything(m_user.get());
    auto obj = WireForm(m_user.get());
    std::vector<std::string> names = Names(obj.get());
    // Guards the iterator arithmetic below: with fewer than seven names, end() - 7 would point
    // before the vector's start.
    ASSERT_GE(names.size(), 7u);
    // Compares just the last seven names, the children FillEverything makes appear, so the number
    // of base keys in front of them does not matter.
    EXPECT_EQ(std::vector<std::string>(names.end() - 7, names.end()),
              (std::vector<std::string>{"CommandList", "SoundList", "PeriodicJobs", "NetShares", "CustomRules",
                                        "SpaceMonitors", "CustomConfigs"}));
}

TEST_F(DupConfigUserTest, FirstUseCreatesTheFileWithDefaultsAndLoadingGivesItBack)
{
    // Makes sure the file seen after the load was made by the load and not left there by the
    // fixture.
    ASSERT_FALSE(fs::exists(ConfigPath()));
    SCA_ULONG err = 0;
    ASSERT_TRUE(m_user->LoadOrCreateConfig(m_product.get(), &err));
    ASSERT_TRUE(fs::exists(ConfigPath()));
    struct stat st {};
    ASSERT_EQ(stat(ConfigPath().c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A bare tree load shows the file as written, with the type and version from its header,
    // without a configuration object interpreting it.
    SCA_ConfigObj raw("DupConf");
    ASSERT_TRUE(raw.Load(ConfigPath().c_str(), &err));
    EXPECT_EQ(raw.GetFileType(), SCA_DUP_CONFIG_FILE_TYPE);
    EXPECT_EQ(raw.GetFileVersion(), SCA_DUP_CONFIG_FILE_VERSION);
    EXPECT_EQ(m_user->GetShortcutKey(12), std::string("Ctrl+E")); // server defaults
    EXPECT_EQ(m_user->GetAdvancedOptions()->GetFieldCount(), 13u);
    EXPECT_EQ(std::string(m_user->GetReportsDirectory()), std::string(m_product->GetRootDir()) + "/reports");

    // Filled after the defaults are in place, so the second save carries both defaults and changed
    // values through the file.
    FillEverything(m_user.get());
    m_user->SetServerPassword("s3cret-pass");
    m_user->GetRules()->SetRuleLogic(0);
    SCA_SearchRuleFactory factory(m_user.get(), 1);
    SCA_SearchRule* rule = nullptr;
    ASSERT_TRUE(m_user->GetRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
    ASSERT_TRUE(m_user->SaveConfig(&err));
    // Searches the raw bytes, since a loaded object would show the password in clear whether or
    // not the file hides it.
    EXPECT_EQ(ReadFile(ConfigPath()).find("s3cret-pass"), std::string::npos);

    // After Init this second object uses the same file as m_user, so its load reads what was just
    // saved and nothing comes over in memory.
    SCA_DupConfigUser back(m_product.get(), nullptr);
    ASSERT_TRUE(back.Init(m_product.get(), nullptr));
    ASSERT_TRUE(back.LoadConfig(m_product.get(), &err));
    auto a = WireForm(m_user.get()), b = WireForm(&back);
    EXPECT_TRUE(a->IsEqualTree(b.get()));
    // Checked on its own because the wire form shows a placeholder for secrets: two trees with
    // different passwords would still compare equal.
    EXPECT_STREQ(back.GetServerPassword(), "s3cret-pass");
    EXPECT_EQ(back.GetRules()->GetRuleCount(), 1u);
    EXPECT_EQ(back.GetRules()->GetRuleLogic(), 0u);
    EXPECT_EQ(back.GetCommandCount(), 1u);
}

TEST_F(DupConfigUserTest, DamagedFileIsKeptAsideAndReplacedByDefaults)
{
    // Both damaged texts of this test share the header line and differ in the body, which is how
    // the two copies are told apart at the end.
    WriteFile("home/user.conf", "PELMR-CONFIG 1 1011 9\nthis is not a tree");
    // Ties the literal path above to the one the object uses; if they differed, the load would
    // meet no file and simply create one.
    ASSERT_EQ(ConfigPath(), (Home() / "user.conf").string());
    // Declared ahead of the load so that it is in place when the error is reported.
    ReportCatcher reports;
    SCA_ULONG err = 0;
    ASSERT_TRUE(m_user->LoadOrCreateConfig(m_product.get(), &err));
    EXPECT_TRUE(fs::exists(ConfigPath() + ".bad"));
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "kept as"));
    // A fresh object loads the file to show that the replacement is readable, which m_user's own
    // success would not prove.
    SCA_DupConfigUser back(m_product.get(), nullptr);
    ASSERT_TRUE(back.Init(m_product.get(), nullptr));
    EXPECT_TRUE(back.LoadConfig(m_product.get(), &err));

    // A second damaged file is kept beside the first.
    WriteFile("home/user.conf", "PELMR-CONFIG 1 1011 9\nanother damaged tree");
    // The first load put a good file in place and the write above spoiled it again. As .bad is
    // taken, the new copy has to go to .bad.1 and leave the earlier one alone.
    ASSERT_TRUE(m_user->LoadOrCreateConfig(m_product.get(), &err));
    EXPECT_EQ(ReadFile(ConfigPath() + ".bad"), "PELMR-CONFIG 1 1011 9\nthis is not a tree");
    EXPECT_EQ(ReadFile(ConfigPath() + ".bad.1"), "PELMR-CONFIG 1 1011 9\nanother damaged tree");
}

TEST_F(DupConfigUserTest, ConfigurationThatCannotBeReadIsKeptAside)
{
    // Well-formed, but its sound list cannot be read.
    SCA_ConfigObj obj("DupConf");
    ASSERT_TRUE(m_user->Serialize(&obj));
    // An empty configuration writes no SoundList of its own, so this is the tree's one sound list,
    // and its single entry has a name that is not an id.
    obj.AddConfigObj("SoundList")->AddConfigObj("not-an-id");
    SCA_ULONG err = 0;
    ASSERT_TRUE(obj.Save(ConfigPath().c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &err));
    // Kept for a byte comparison, since the file at this path is replaced further down.
    std::string before = ReadFile(ConfigPath());
    ReportCatcher reports;
    // LoadConfig hands the failure to its caller, whereas LoadOrCreateConfig succeeds on the same
    // content with the old bytes kept under .bad.
    EXPECT_FALSE(m_user->LoadConfig(m_product.get(), &err));
    ASSERT_TRUE(m_user->LoadOrCreateConfig(m_product.get(), &err));
    EXPECT_EQ(ReadFile(ConfigPath() + ".bad"), before);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize sound list"));
}

// A configuration file of three saved commands, loaded in several states:
// whatever the load drops or writes again, the file as it was stays on disk
// beside it and the user's readable commands stay.
struct SavedCommandsCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and made of letters
    // and digits.
    const char* name;
    bool damageSecond; // the second command holds a rule type no factory makes
    const char* productVersion; // "SavedProductVersion" of the file
    // Written to the file's header; a value other than the current version makes the load save the
    // file again.
    SCA_ULONG fileVersion;
    // Names expected in the list after the load, in the order of the file.
    std::vector<std::string> loaded;
    // Whether the load must leave a .bad copy: yes if a command was dropped or if the file was
    // saved again because of its version.
    bool keptAside;
};

class DupConfigSavedCommandsTest : public DupConfigUserTest, public testing::WithParamInterface<SavedCommandsCase> {};

TEST_P(DupConfigSavedCommandsTest, NoCommandIsLostWithoutACopyAndAMessage)
{
    const SavedCommandsCase& c = GetParam();
    // Used only to build the tree. It never touches the disk, so it needs no Init.
    SCA_DupConfigUser source(m_product.get(), nullptr);
    SCA_ULONG id = 0;
    for (const char* name : {"One", "Two", "Three"})
        ASSERT_TRUE(source.GetCommandList()->AddCommand(name, &id));
    SCA_ConfigObj obj("DupConf");
    ASSERT_TRUE(source.Serialize(&obj));
    // Set after Serialize, which would otherwise leave its own value in the tree that gets saved.
    ASSERT_TRUE(obj.SetField("SavedProductVersion", c.productVersion));
    if (c.damageSecond) {
        // The pointers GetField hands out lead into the tree itself, so the rule added to Two ends
        // up in the file that Save writes.
        SCA_ConfigObj* list = nullptr;
        SCA_ConfigObj* two = nullptr;
        ASSERT_TRUE(obj.GetField("CommandList", &list));
        ASSERT_TRUE(list->GetField("Two", &two));
        SCA_ConfigObj* rules = nullptr;
        ASSERT_TRUE(two->GetField("SearchRules", &rules));
        rules->AddConfigObj("Rule")->AddField("RuleType", SCA_ULONG(9999));
    }
    SCA_ULONG err = 0;
    ASSERT_TRUE(obj.Save(ConfigPath().c_str(), SCA_DUP_CONFIG_FILE_TYPE, c.fileVersion, &err));
    // Taken before the load, because in four of the five cases the load changes the file at this
    // path.
    const std::string before = ReadFile(ConfigPath());

    ReportCatcher reports;
    // Succeeds even in the damaged cases: one unreadable command is skipped and reported, while an
    // unreadable sound list makes the whole load fail.
    ASSERT_TRUE(m_user->LoadConfig(m_product.get(), &err));
    std::vector<std::string> names;
    for (auto& item : *m_user->GetCommandList())
        names.push_back(item.element->GetName());
    EXPECT_EQ(names, c.loaded);
    if (c.damageSecond) {
        // The message has to name the command, so the user can tell which one to look for in the
        // copy.
        EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "Cannot read search command Two; it is skipped"));
    }
    // Only the Current case leaves here: nothing was dropped and nothing rewritten, so a copy
    // would be needless.
    if (!c.keptAside) {
        EXPECT_FALSE(fs::exists(ConfigPath() + ".bad"));
        return;
    }
    EXPECT_EQ(ReadFile(ConfigPath() + ".bad"), before);
    EXPECT_FALSE(fs::exists(ConfigPath() + ".bad.1")); // one copy per load
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "is kept as " + ConfigPath() + ".bad"));

    // A later save of any setting leaves the copy as it is.
    m_user->SetMaxReportFiles(7);
    ASSERT_TRUE(m_user->SaveConfig(&err));
    EXPECT_EQ(ReadFile(ConfigPath() + ".bad"), before);
    SCA_DupConfigUser back(m_product.get(), nullptr);
    ASSERT_TRUE(back.Init(m_product.get(), nullptr));
    ASSERT_TRUE(back.LoadConfig(m_product.get(), &err));
    // With Two dropped, the file now holds two commands; the damaged one lives on in the copy
    // alone.
    EXPECT_EQ(back.GetCommandCount(), c.loaded.size());
}

const std::vector<std::string> kAllThree = {"One", "Two", "Three"};
const std::vector<std::string> kWithoutTwo = {"One", "Three"};

// The first case is the control, the next three give one reason each for a copy, and the last
// combines a dropped command with foreign versions. That last one shows that several reasons in
// one load still lead to a single .bad file.
INSTANTIATE_TEST_SUITE_P(
    States, DupConfigSavedCommandsTest,
    testing::Values(
        SavedCommandsCase{"Current", false, SPP_PRODUCT_VERSION, SCA_DUP_CONFIG_FILE_VERSION, kAllThree, false},
        SavedCommandsCase{"DamagedCommand", true, SPP_PRODUCT_VERSION, SCA_DUP_CONFIG_FILE_VERSION, kWithoutTwo, true},
        SavedCommandsCase{"OtherProductVersion", false, "17.0.1", SCA_DUP_CONFIG_FILE_VERSION, kAllThree, true},
        SavedCommandsCase{"OtherFileVersion", false, SPP_PRODUCT_VERSION, 8, kAllThree, true},
        SavedCommandsCase{"DamagedCommandOfAnotherVersion", true, "17.0.1", 8, kWithoutTwo, true}),
    [](const testing::TestParamInfo<SavedCommandsCase>& info) { return std::string(info.param.name); });

// --- The check of a backup before it replaces the whole configuration.

class DupConfigBackupCheckTest : public DupConfigUserTest {
protected:
    // A backup of a configuration holding every list, as a backup file
    // holds it (secrets as placeholders), read back from its file.
    void MakeBackup(SCA_ConfigObj* backup)
    {
        // A failed ASSERT in this helper returns from the helper alone, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        FillEverything(m_user.get());
        // The monitor from FillEverything was built from an empty tree, so it gets an existing
        // directory as its path before the tree is taken.
        for (auto& item : *m_user->GetSpaceMonitors())
            item.element->SetPath(Root().c_str());
        SCA_SppUser* user = nullptr;
        ASSERT_TRUE(m_user->GetUserList()->AddUser("carol", "carol-Secret-1", 0, &user));
        SCA_ConfigObj tree("UserConfig");
        ASSERT_TRUE(m_user->Serialize(&tree, SPP_SECRET_PLACEHOLDER));
        SCA_ULONG error = 0;
        ASSERT_TRUE(
            tree.Save(Path("backup.bkx").c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &error, 0600));
        SCA_ULONG type = 0;
        // Fills the caller's tree from the file and not from the tree above, so the check sees
        // what a reader of a backup gets.
        ASSERT_TRUE(SCA_ReadUserConfigFile(Path("backup.bkx").c_str(), backup, &type));
    }
};

TEST_F(DupConfigBackupCheckTest, SoundBackupAndWholeConfigurationPass)
{
    SCA_ConfigObj backup("UserConfig");
    ASSERT_NO_FATAL_FAILURE(MakeBackup(&backup));
    std::string reason;
    EXPECT_TRUE(SCA_DupConfigUser::CheckBackup(m_product.get(), &backup, SCA_DUP_CONFIG_FILE_VERSION, &reason))
        << reason;
    // What a client sends to replace a server's configuration: every list
    // named, the empty ones too, and the secrets in clear.
    SCA_DupConfigUser empty(m_product.get(), nullptr);
    // m_user is still filled by MakeBackup, so the loop covers a full configuration and one with
    // nothing in its lists.
    for (SCA_DupConfigUser* u : {m_user.get(), &empty}) {
        SCA_ConfigObj whole("UserConfig");
        ASSERT_TRUE(u->SerializeWhole(&whole, SPP_SECRET_CLEAR));
        EXPECT_TRUE(SCA_DupConfigUser::CheckBackup(m_product.get(), &whole, SCA_DUP_CONFIG_FILE_VERSION, &reason))
            << reason;
    }
}

// Runs once for each entry of BackupDamages(). An entry supplies the test's name, the damage to
// apply and the text the refusal must contain.
class DupConfigDamagedBackupTest : public DupConfigBackupCheckTest,
                                   public testing::WithParamInterface<pelmr_test::BackupDamage> {};

TEST_P(DupConfigDamagedBackupTest, IsRefusedWithTheListAndEntryNamed)
{
    // Bound by reference to the suite's parameter, which outlives the test body.
    const pelmr_test::BackupDamage& damage = GetParam();
    SCA_ConfigObj backup("UserConfig");
    ASSERT_NO_FATAL_FAILURE(MakeBackup(&backup));
    // Works on a sound backup made just before, so the damage is the one thing wrong with the
    // file.
    ASSERT_TRUE(pelmr_test::WriteDamagedBackup(&backup, damage, Path("damaged.bkx").string()));
    SCA_ConfigObj damaged("UserConfig");
    SCA_ULONG type = 0, version = 0;
    // The damaged file must still be readable as a tree, so that the refusal comes from
    // CheckBackup and not from the reader. The version is the one found in the file, so a damage
    // that alters it reaches the check too.
    ASSERT_TRUE(SCA_ReadUserConfigFile(Path("damaged.bkx").c_str(), &damaged, &type, &version));
    std::string reason;
    EXPECT_FALSE(SCA_DupConfigUser::CheckBackup(m_product.get(), &damaged, version, &reason));
    // Looks for a part of the message, leaving the wording around it free to change.
    EXPECT_NE(reason.find(damage.reason), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Damages, DupConfigDamagedBackupTest, testing::ValuesIn(pelmr_test::BackupDamages()),
                         [](const testing::TestParamInfo<pelmr_test::BackupDamage>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DupConfigUserTest, FileOfAnotherTypeIsNotOverwritten)
{
    SCA_ConfigObj other("Other");
    SCA_ULONG err = 0;
    // A well-formed file whose type is not the configuration's own. Unlike a damaged file, it may
    // belong to something else, so it must be neither moved nor replaced.
    ASSERT_TRUE(other.Save(ConfigPath().c_str(), 1001, 1, &err));
    std::string before = ReadFile(ConfigPath());
    ReportCatcher reports;
    // The one case in these tests where LoadOrCreateConfig gives up; creating defaults here would
    // destroy the other file.
    EXPECT_FALSE(m_user->LoadOrCreateConfig(m_product.get(), &err));
    EXPECT_EQ(err, SCA_CFG_ERR_FILE_TYPE);
    EXPECT_EQ(ReadFile(ConfigPath()), before);
}

TEST_F(DupConfigUserTest, FileOfAnotherVersionIsSavedAgainInTheCurrentForm)
{
    SCA_ULONG err = 0;
    ASSERT_TRUE(m_user->LoadOrCreateConfig(m_product.get(), &err));
    SCA_ConfigObj obj("DupConf");
    ASSERT_TRUE(m_user->Serialize(&obj));
    // Marks the content with another product version; the Save below adds an older file version,
    // so both differ from the current ones.
    ASSERT_TRUE(obj.SetField("SavedProductVersion", "17.0.1"));
    ASSERT_TRUE(obj.Save(ConfigPath().c_str(), SCA_DUP_CONFIG_FILE_TYPE, 8, &err));

    SCA_DupConfigUser u(m_product.get(), nullptr);
    ASSERT_TRUE(u.Init(m_product.get(), nullptr));
    ASSERT_TRUE(u.LoadConfig(m_product.get(), &err));
    // Reads the file itself, since u would hold current values in memory even if the load had not
    // saved them.
    SCA_ConfigObj raw("DupConf");
    ASSERT_TRUE(raw.Load(ConfigPath().c_str(), &err));
    EXPECT_EQ(raw.GetFileVersion(), SCA_DUP_CONFIG_FILE_VERSION);
    EXPECT_STREQ(raw.GetFieldText("SavedProductVersion"), SPP_PRODUCT_VERSION);

    // When that save fails, so does the read.
    u.SetConfigFileName(Path("no/such/dir/user.conf").c_str());
    ASSERT_TRUE(obj.SetField("SavedProductVersion", "17.0.1"));
    ReportCatcher reports;
    EXPECT_FALSE(u.Deserialize(m_product.get(), &obj, SCA_DUP_CFG_ALL));
}

TEST_F(DupConfigUserTest, FlagsSelectWhatIsRead)
{
    SCA_DupConfigUser source(m_product.get(), nullptr);
    FillEverything(&source);
    SCA_ConfigObj obj("UserConfig");
    // Secrets go in clear because the tree is passed straight to another object and never written
    // to a file.
    ASSERT_TRUE(source.Serialize(&obj, SPP_SECRET_CLEAR));

    // Mine and Keep exist in m_user but not in the source tree, which makes it visible whether a
    // part was replaced or left alone.
    SCA_ULONG id = 0;
    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("Mine", &id));
    m_user->GetCustomConfigs()->AddField("Keep", "me");
    // With no flags the commands, space monitors and custom fields keep what m_user had. The
    // periodic jobs, net shares, custom rules and sounds are read regardless of the flags.
    ASSERT_TRUE(m_user->Deserialize(m_product.get(), &obj, 0));
    SCA_DupCommand* c = nullptr;
    EXPECT_TRUE(m_user->GetCommand("Mine", &c));
    EXPECT_FALSE(m_user->IsCommandExists("Photos"));
    EXPECT_EQ(m_user->GetSpaceMonitors()->Count(), 0u);
    EXPECT_TRUE(m_user->GetCustomConfigs()->IsFieldExists("Keep"));
    EXPECT_EQ(m_user->GetPeriodicJobs()->Count(), 1u);
    EXPECT_EQ(m_user->GetNetShares()->Count(), 1u);
    EXPECT_EQ(m_user->GetCustomRules()->Count(), 1u);
    EXPECT_GT(m_user->GetSoundList()->Count(), 0u);

    // With the full set of flags the commands are replaced, not merged: Photos comes in and Mine
    // is gone.
    ASSERT_TRUE(m_user->Deserialize(m_product.get(), &obj, SCA_DUP_CFG_ALL));
    EXPECT_TRUE(m_user->IsCommandExists("Photos"));
    EXPECT_FALSE(m_user->IsCommandExists("Mine"));
    EXPECT_EQ(m_user->GetSpaceMonitors()->Count(), 1u);
    EXPECT_TRUE(m_user->GetCustomConfigs()->IsFieldExists("Layout"));
}

TEST_F(DupConfigUserTest, BrokenPeriodicJobsAreReportedAndTheRestIsRead)
{
    SCA_DupConfigUser source(m_product.get(), nullptr);
    FillEverything(&source);
    SCA_ConfigObj obj("UserConfig");
    ASSERT_TRUE(source.Serialize(&obj, SPP_SECRET_CLEAR));
    SCA_ConfigObj* jobs = nullptr;
    ASSERT_TRUE(obj.GetField("PeriodicJobs", &jobs));
    // Put next to the valid job Nightly, so the list holds one good entry and one that cannot be
    // read.
    jobs->AddConfigObj("broken");
    ReportCatcher reports;
    ASSERT_TRUE(m_user->Deserialize(m_product.get(), &obj, SCA_DUP_CFG_ALL));
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize periodic jobs"));
    // The count is 0 and not 1: one bad entry empties the whole job list, where a bad command
    // would cost just that command. The read as a whole still succeeds.
    EXPECT_EQ(m_user->GetPeriodicJobs()->Count(), 0u);
    EXPECT_EQ(m_user->GetNetShares()->Count(), 1u);
    EXPECT_TRUE(m_user->IsCommandExists("Photos"));
}

TEST_F(DupConfigUserTest, WireFormHidesSecretsAndCloneCopiesEverything)
{
    FillEverything(m_user.get());
    m_user->SetServerPassword("hidden-1");
    m_user->SetEmailPassword("hidden-2");
    auto wire = WireForm(m_user.get());
    EXPECT_STREQ(wire->GetFieldText("ServerPassword"), SPP_SECRET_PLACEHOLDER_TEXT);
    EXPECT_STREQ(wire->GetFieldText("EmailPassword"), SPP_SECRET_PLACEHOLDER_TEXT);

    // Clone returns a plain pointer that the caller owns; the unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<SCA_DupConfigUser> copy(m_user->Clone(m_product.get()));
    ASSERT_TRUE(copy);
    // Has to be checked separately, since the tree comparison below sees the same placeholder on
    // both sides whatever the password is.
    EXPECT_STREQ(copy->GetServerPassword(), "hidden-1");
    auto a = WireForm(m_user.get()), b = WireForm(copy.get());
    EXPECT_TRUE(a->IsEqualTree(b.get()));
}

TEST_F(DupConfigUserTest, ServerShortcutsAndOptions)
{
    ASSERT_TRUE(m_user->ValidateShortcuts(SPP_PRODUCT_SERVER, 1));
    std::vector<SCA_ULONG> ids;
    for (auto& item : *m_user->GetKeyboardShortcuts())
        ids.push_back(item.element->GetCmdId());
    // Pins the order of the list as well as its content: 21 stands before 12, and 23 before 18. Of
    // the ids 1 to 23, the numbers 7, 9, 14 and 19 have no server shortcut.
    EXPECT_EQ(ids, (std::vector<SCA_ULONG>{1, 2, 3, 4, 5, 6, 8, 10, 11, 17, 21, 12, 15, 13, 16, 23, 18, 20, 22}));
    EXPECT_EQ(m_user->GetShortcutKey(16), std::string("Del"));
    EXPECT_EQ(m_user->GetShortcutKey(23), std::string("Ctrl+J"));

    // Room for five rows, passed as the capacity; the call must fill them in order and report
    // five.
    tagSPP_ADVANCED_OPTION rows[5];
    SCA_ULONG count = 0;
    ASSERT_TRUE(m_user->GetDefaultAdvancedOptions(SPP_PRODUCT_SERVER, rows, 5, &count));
    ASSERT_EQ(count, 5u);
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Show Main Toolbar", "Save Last GUI Layout", "Process System Files",
                                               "Detect Recursive Directories", "Save Selected File Categories"}));
}

struct KeyCase {
    SCA_ULONG id;
    // What SCA_KeyCommand answers for the id; INV is the answer for an id it has no keyword for.
    const char* keyword;
    // Comes from the configuration, independently of the keyword: id 0 has a keyword but no
    // description, while id 23 has a description but the keyword INV. An id with none gives an
    // empty string, not null.
    const char* description;
};

class DupConfigKeyTest : public DupConfigUserTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(DupConfigKeyTest, KeywordAndDescription)
{
    SCA_KeyCommand k(GetParam().id, "");
    EXPECT_STREQ(k.GetName(), GetParam().keyword);
    EXPECT_STREQ(m_user->GetKeyDescription(GetParam().id), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Ids, DupConfigKeyTest,
                         testing::Values(KeyCase{0, "ABOUT", ""}, KeyCase{1, "START", "Start Search Operation"},
                                         KeyCase{14, "INV", ""}, KeyCase{19, "ERRORS", "Open Search Errors Dialog"},
                                         KeyCase{22, "EXIT", "Exit Pelimor"},
                                         KeyCase{23, "INV", "Schedule Periodic Search Jobs"}, KeyCase{40, "INV", ""}),
                         [](const auto& info) {
                             // The id is needed to keep the names apart, as INV occurs three
                             // times; CaseName turns the text with its space into a usable test
                             // name.
                             return pelmr_test::CaseName(std::to_string(info.param.id) + " " + info.param.keyword);
                         });

TEST_F(DesktopConfigTest, DefaultsAddTheDefaultProfileOnce)
{
    ASSERT_TRUE(m_user->InitDefConfig(m_product.get()));
    SCA_DupCommand* c = nullptr;
    ASSERT_TRUE(m_user->GetCommand("Default Profile", &c));
    ASSERT_EQ(c->GetInputs()->Count(), 1u);
    const char* home = std::getenv("HOME");
    // The default command searches the user's home directory, or the root when HOME is unset or
    // empty.
    EXPECT_STREQ(c->GetInputs()->GetHead()->name, home && *home ? home : "/");
    EXPECT_EQ(m_user->GetShortcutKey(19), std::string("Ctrl+D"));
    // The same id has Ctrl+E on a server; here it has no key, and the answer is an empty string.
    EXPECT_EQ(m_user->GetShortcutKey(12), std::string(""));
    EXPECT_EQ(m_user->GetAdvancedOptions()->GetFieldCount(), 16u);
    EXPECT_STREQ(m_user->GetServerUserName(), "admin");
    // Run a second time on the same object: the default command is already there and must not be
    // added again.
    ASSERT_TRUE(m_user->InitDefConfig(m_product.get()));
    EXPECT_EQ(m_user->GetCommandCount(), 1u);
}

TEST_F(DupConfigUserTest, ServerDefaultsAddNoCommand)
{
    ASSERT_TRUE(m_user->InitDefConfig(m_product.get()));
    EXPECT_EQ(m_user->GetCommandCount(), 0u);
    EXPECT_EQ(m_user->GetMaxReportsInDatabase(), 1000000u);
    // Compared with the product's own port instead of a fixed number, as the default is taken from
    // there.
    EXPECT_EQ(m_user->GetServerControlPort(), m_product->GetControlPort());
}

TEST_F(DupConfigUserTest, CommandLookupsGoThroughTheList)
{
    SCA_ULONG id = 0;
    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("A", &id));
    SCA_DupCommand* c = nullptr;
    ASSERT_TRUE(m_user->GetCommand(id, &c));
    // c points at the command inside the list, not at a copy, so the key set here is what
    // GetCommandByKey finds next.
    c->SetShortcut("F9");
    SPP_Command* base = nullptr;
    ASSERT_TRUE(m_user->GetCommandByKey("F9", &base));
    // The look-up by key hands out the base type; c is converted to it for the comparison, so
    // equal means the same object.
    EXPECT_EQ(base, c);
    EXPECT_FALSE(m_user->GetCommandByKey("F1", &base));
    // A null name is answered with false. The cast picks the overload that takes a name.
    EXPECT_FALSE(m_user->GetCommand(static_cast<const char*>(nullptr), &c));
}

// A reading is numbered when it is read: written out of order, the older
// state never replaces the newer one; a reading used again is a new state.
TEST_F(DupConfigUserTest, AnOlderReadingNeverReplacesANewerOne)
{
    SCA_ULONG id = 0, err = 0;
    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("First", &id));
    // Each reading is a snapshot: Second is added after the first was taken, so older holds one
    // command and newer two.
    SCA_DupConfigReading older, newer;
    ASSERT_TRUE(m_user->ReadForSave(&older));
    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("Second", &id));
    ASSERT_TRUE(m_user->ReadForSave(&newer));
    ASSERT_TRUE(m_user->WriteReading(newer, &err));
    // The file already holds the later state, so this write must leave it alone and still report
    // success.
    ASSERT_TRUE(m_user->WriteReading(older, &err));
    SCA_DupConfigUser back(m_product.get(), nullptr);
    ASSERT_TRUE(back.Init(m_product.get(), nullptr));
    ASSERT_TRUE(back.LoadConfig(m_product.get(), &err));
    EXPECT_TRUE(back.IsCommandExists("Second"));

    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("Third", &id));
    // Fills the struct that held the outdated state again. Had it kept its old number, the write
    // would be passed over and the file would end with two commands instead of three.
    ASSERT_TRUE(m_user->ReadForSave(&older));
    ASSERT_TRUE(m_user->WriteReading(older, &err));
    SCA_DupConfigUser again(m_product.get(), nullptr);
    ASSERT_TRUE(again.Init(m_product.get(), nullptr));
    ASSERT_TRUE(again.LoadConfig(m_product.get(), &err));
    EXPECT_EQ(again.GetCommandCount(), 3u);
}

// Readings of states 1, 2 and 3 (commands "S1" .. "S3" added one by one)
// written in the case's order, one of them failing (its records left
// unfinished): the file only ever moves to a newer state, ends as the
// newest reading that succeeded, and no temporary file stays beside it. A
// reading a newer file overtook reports success, failed or not: the file
// holds a later state.
struct ReadingOrderCase {
    const char* name;
    // Reading numbers counted from 1, in the order they are written.
    std::vector<int> order;
    int broken; // 0: none fails
    // Expected answers of WriteReading, parallel to order: 1 for success, 0 for failure.
    std::vector<int> results;
    int last; // the state the file ends in
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const ReadingOrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupConfigReadingOrderTest : public DupConfigUserTest, public ::testing::WithParamInterface<ReadingOrderCase> {
protected:
    // The state the file holds: how many of S1 .. S3 it has.
    int FileState()
    {
        SCA_DupConfigUser back(m_product.get(), nullptr);
        SCA_ULONG err = 0;
        // A file that cannot be loaded counts as -1, below any real state, so the caller's
        // comparison with the previous state fails.
        if (!back.Init(m_product.get(), nullptr) || !back.LoadConfig(m_product.get(), &err))
            return -1;
        int state = 0;
        // Counts without gaps from S1 on, so S1 and S2 give 2, while a file holding S3 alone would
        // give 0.
        while (state < 3 && back.IsCommandExists(("S" + std::to_string(state + 1)).c_str()))
            ++state;
        return state;
    }

    // Temporary files left beside the configuration file.
    std::vector<std::string> Strays()
    {
        std::vector<std::string> found;
        // A search from the end limited to position 0 can match at the very start only, which
        // makes rfind a prefix test: user.conf.tmp1 would be found, user.conf.bad would not.
        fs::path file = ConfigPath();
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind(file.filename().string() + ".tmp", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_P(DupConfigReadingOrderTest, TheFileIsTheNewestReadingThatSucceeded)
{
    const ReadingOrderCase& c = GetParam();
    // Puts a file without commands in place first, so a case whose first write fails still has a
    // state, 0, to compare with. The error pointer may be null.
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    ASSERT_EQ(FileState(), 0);
    SCA_DupConfigReading readings[3];
    // After this loop readings[i] holds the commands S1 to S(i+1), and m_user itself is not
    // changed any more.
    for (int i = 0; i < 3; ++i) {
        SCA_ULONG id = 0;
        ASSERT_TRUE(m_user->GetCommandList()->AddCommand(("S" + std::to_string(i + 1)).c_str(), &id));
        ASSERT_TRUE(m_user->ReadForSave(&readings[i]));
    }
    // Opens a record that is never closed, which WriteReading must refuse. broken counts from 1,
    // hence the subtraction; 0 leaves the three readings whole.
    if (c.broken)
        readings[c.broken - 1].text->Begin("Unfinished");
    int state = 0;
    for (std::size_t i = 0; i < c.order.size(); ++i) {
        SCA_ULONG err = 0;
        EXPECT_EQ(m_user->WriteReading(readings[c.order[i] - 1], &err), c.results[i]) << "reading " << c.order[i];
        // Looked at after every write, since a step back that a later write repairs would not show
        // in the final state.
        int now = FileState();
        EXPECT_GE(now, state) << "after reading " << c.order[i];
        state = now;
        // Holds after failed writes as well: a temporary file must be removed when its content is
        // not used.
        EXPECT_EQ(Strays(), std::vector<std::string>()) << "after reading " << c.order[i];
    }
    EXPECT_EQ(state, c.last);
    struct stat st {};
    ASSERT_EQ(stat(ConfigPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// In NewestFailsFirstThenOlderOnes reading 3 fails and the file stays at 0, then 1 and 2 are
// written in turn, giving the answers 0, 1, 1 and state 2. A failed reading must therefore not
// count as the newest one. In MiddleFailsAfterTheNewest the broken reading 2 comes when state 3 is
// on disk, so it is overtaken and answers 1.
INSTANTIATE_TEST_SUITE_P(
    Orders, DupConfigReadingOrderTest,
    ::testing::Values(ReadingOrderCase{"NewestFirst", {3, 2, 1}, 0, {1, 1, 1}, 3},
                      ReadingOrderCase{"InOrder", {1, 2, 3}, 0, {1, 1, 1}, 3},
                      ReadingOrderCase{"MiddleFailsInOrder", {1, 2, 3}, 2, {1, 0, 1}, 3},
                      ReadingOrderCase{"NewestFailsLast", {1, 2, 3}, 3, {1, 1, 0}, 2},
                      ReadingOrderCase{"NewestFailsFirstThenOlderOnes", {3, 1, 2}, 3, {0, 1, 1}, 2},
                      ReadingOrderCase{"MiddleFailsAfterTheNewest", {3, 2, 1}, 2, {1, 1, 1}, 3},
                      ReadingOrderCase{"MiddleFailsFirstThenTheOldest", {2, 1, 3}, 2, {0, 1, 1}, 3}),
    [](const ::testing::TestParamInfo<ReadingOrderCase>& info) { return std::string(info.param.name); });

// Several savers at once, as web pages, control-port clients and agents
// are: readings taken one at a time under a lock (each renaming a command
// to the next number), written by several threads at once, every fifth
// failing. A reader of the file never sees a number go back, the file ends
// with the newest reading that did not fail, and no temporary file stays
// beside it.
TEST_F(DupConfigUserTest, WritesSideBySideNeverPutAnOlderStateOnDisk)
{
    SCA_ULONG id = 0;
    ASSERT_TRUE(m_user->GetCommandList()->AddCommand("Seq-0", &id));
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    SCA_DupCommand* command = nullptr;
    // One command shared by the writers; it is renamed only under configLock.
    ASSERT_TRUE(m_user->GetCommand(id, &command));
    const std::string file = ConfigPath();
    // Reads the raw file without the library, so it takes no lock the writers might hold. A
    // missing name gives -1 and a number cut short is likely to be smaller, so a half-written file
    // would show up as a step back. The 4 skips the characters of Seq-.
    auto onDisk = [&file]() {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t at = text.find("Seq-");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 4);
    };
    // Six threads of 25 rounds take 150 readings. Number 150 is a multiple of 5 and so broken,
    // which makes 149 the state the file must end in.
    constexpr int kWriters = 6;
    constexpr int kRounds = 25;
    // Guards the number, the rename, the reading and newestGood as one step, so the numbers rise
    // in the same order as the readings are taken.
    std::mutex configLock;
    int next = 0, newestGood = 0;
    // Atomic because the threads also change these outside the lock, while the main thread polls
    // running.
    std::atomic<int> wrongAnswers{0}, running{kWriters};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            // One reading per thread, used again each round; every ReadForSave makes it a new
            // state.
            SCA_DupConfigReading reading;
            for (int round = 0; round < kRounds; ++round) {
                bool broken = false;
                {
                    std::lock_guard<std::mutex> hold(configLock);
                    int n = ++next;
                    command->SetName(("Seq-" + std::to_string(n)).c_str());
                    if (!m_user->ReadForSave(&reading)) {
                        // The continue leaves the inner block, so the lock is released before the
                        // next round.
                        ++wrongAnswers;
                        continue;
                    }
                    // Declared outside the locked block because the answer is judged after the
                    // lock is gone.
                    broken = n % 5 == 0;
                    if (broken)
                        reading.text->Begin("Unfinished");
                    else
                        newestGood = n;
                }
                // Written without the lock on purpose: the threads are meant to meet here and
                // finish out of order.
                SCA_ULONG err = 0;
                // A broken reading may answer either way, false if it was still the newest and
                // true if a later one had overtaken it, so only a failure of a whole reading
                // counts as wrong.
                if (!m_user->WriteReading(reading, &err) && !broken)
                    ++wrongAnswers;
            }
            --running;
        });
    // Collected instead of asserted on the spot: leaving the test early would destroy threads that
    // are still joinable and end the process.
    std::vector<std::string> faults;
    int last = 0;
    while (running.load() > 0) {
        int seen = onDisk();
        // Seeing the same number again is fine, as the loop may run many times between two writes.
        if (seen < last)
            faults.push_back("went back from " + std::to_string(last) + " to " + std::to_string(seen));
        last = std::max(last, seen);
    }
    // Joining first also makes the plain int newestGood readable here without the lock.
    for (std::thread& t : writers)
        t.join();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(onDisk(), newestGood);
    fs::path path = file;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(path.filename().string() + ".tmp", 0), 0u) << entry.path();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The save writes the file's records straight from the configuration; the
// file must hold the very bytes the configuration's tree is saved as. Sealed
// secrets differ between any two saves (each seal has its own nonce), so
// they compare by what they open to.
class DupConfigSavedBytesTest : public DupConfigUserTest {
protected:
    // The configuration's own tree (secrets sealed) saved beside the file
    // as a full reading would write it, at *treePath.
    void SaveTreeAside(std::string* treePath)
    {
        SCA_ULONG err = 0;
        SCA_ConfigObj tree("DupConf");
        // Sealed, as in the saved file, so both files hold the secrets in the same form.
        ASSERT_TRUE(m_user->Serialize(&tree, SPP_SECRET_SEALED));
        *treePath = (Home() / "tree.conf").string();
        // The same type and version constants as the real save, so the header lines agree too.
        ASSERT_TRUE(tree.Save(treePath->c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &err, 0600));
    }

    // Texts holding every byte the file escapes, line ends, UTF-8 and the
    // escape's own backslash.
    static std::string Tricky(const std::string& tag)
    {
        // The zero here is a backslash followed by the digit 0, not a zero byte; left unescaped,
        // it would be read back as the byte that parts a name from its value. The backslash at the
        // very end would likewise swallow whatever follows the text.
        return tag + " a\\0b\\\\c\nline two\r\n\xC3\xBC\xE2\x9C\x93 \xF0\x9F\x93\x81 end\\";
    }

    void FillRich(SCA_DupConfigUser* u)
    {
        FillEverything(u);
        // These three passwords are the three sealed values the test of the saved bytes counts.
        u->SetServerPassword("server-secret");
        u->SetEmailPassword("mail-secret");
        u->SetConnectPassword("connect-secret");
        SCA_SearchRuleFactory factory(u, 1);
        // Together with Photos from FillEverything the list then holds four commands: Photos at
        // place 0 and these at 1 to 3, which the change cases rely on.
        for (int i = 0; i < 3; ++i) {
            SCA_ULONG id = 0;
            std::string name = Tricky("cmd" + std::to_string(i));
            ASSERT_TRUE(u->GetCommandList()->AddCommand(name.c_str(), &id));
            SCA_DupCommand* c = nullptr;
            ASSERT_TRUE(u->GetCommand(id, &c));
            c->SetReportTitle(Tricky("title").c_str());
            c->SetSaveReportFile(("/reports/" + Tricky("out") + std::string(1200, 'r')).c_str());
            c->SetSendReportAddress("ops@example.org");
            c->GetSendReportOptions()->SetSubject(Tricky("subject").c_str());
            // Needs 40 bits, or 41 for the later commands, so a total cut to 32 bits on its way to
            // the file would show.
            c->SetTotalSpace(0xFFFFFFFFFFull + i);
            c->SetLastReportId(SCA_NONE);
            c->AddInputDir(("/data/" + Tricky("in")).c_str());
            c->AddInput(SCA_DUP_INPUT_FILE, "/data/b.txt");
            c->GetExcludeDirs()->AddField(("/data/" + Tricky("ex")).c_str(), "", 0);
            SCA_SearchRule* rule = nullptr;
            ASSERT_TRUE(c->GetSearchRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
            // An unchecked cast: it holds because a file-name rule is an SCA_SearchRuleText.
            static_cast<SCA_SearchRuleText*>(rule)->SetValue(Tricky("rule").c_str());
            // Builds lists in lists: the command's rules hold a nested list, which holds a
            // file-name rule and a further list with one rule of its own. That innermost rule gets
            // no value, so the initial one is written as well.
            SCA_SearchRule* nested = nullptr;
            ASSERT_TRUE(c->GetSearchRules()->AddRule(&factory, SCA_RULE_NESTED, &nested, SCA_NONE, SCA_NONE));
            auto* inner = static_cast<SCA_SearchRuleList*>(nested);
            inner->SetRuleLogic(1);
            ASSERT_TRUE(inner->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
            static_cast<SCA_SearchRuleText*>(rule)->SetValue("*.txt");
            SCA_SearchRule* deeper = nullptr;
            ASSERT_TRUE(inner->AddRule(&factory, SCA_RULE_NESTED, &deeper, SCA_NONE, SCA_NONE));
            ASSERT_TRUE(static_cast<SCA_SearchRuleList*>(deeper)->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE,
                                                                          SCA_NONE));
            // AddAction points a at the new action each time, so the settings after the second
            // call belong to the second action, which also carries select rules.
            SCA_DupAction* a = nullptr;
            ASSERT_TRUE(c->AddAction(&a));
            a->SetActionType(SCA_DUP_ACTION_MOVE);
            a->SetActionValue(("/moved/" + Tricky("to")).c_str());
            ASSERT_TRUE(c->AddAction(&a));
            a->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
            a->SetOriginalLocation(Tricky("keep").c_str());
            ASSERT_TRUE(a->GetSelectRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
            static_cast<SCA_SearchRuleText*>(rule)->SetValue(Tricky("select").c_str());
        }
        u->GetCustomConfigs()->AddField(Tricky("custom").c_str(), Tricky("value").c_str());
    }

    // The file's lines, unescaped, each sealed value replaced by what it
    // opens to; *sealed counts them.
    static std::vector<std::string> OpenedLines(const std::string& path, int* sealed)
    {
        std::string bytes = ReadFile(path);
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            // A plain line end closes a record; one inside a value stands in the file as a
            // backslash and an n and is handled by the branch below.
            if (c == '\n') {
                // The first zero byte parts the name from the value, and a sealed secret is looked
                // for in the value alone.
                std::size_t zero = line.find('\0');
                if (zero != std::string::npos && SCA_SecretBox::IsSealed(line.c_str() + zero + 1)) {
                    std::string plain;
                    // On failure the message shows the name in front of the zero byte, not the
                    // sealed value.
                    EXPECT_TRUE(SCA_OpenSecret(line.c_str() + zero + 1, &plain)) << line.substr(0, zero);
                    // Two seals of one secret differ in their bytes but open to the same text, so
                    // after this the lines can be compared. The prefix keeps an opened value
                    // distinct from one stored in clear.
                    line = line.substr(0, zero + 1) + "opened:" + plain;
                    ++*sealed;
                }
                lines.push_back(line);
                line.clear();
            } else if (c == '\\' && i + 1 < bytes.size()) {
                // Takes the escape and the character after it in one step: n, r and 0 become the
                // control bytes, while another character stands for itself, so two backslashes
                // give one.
                char e = bytes[++i];
                line.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e);
            } else {
                line.push_back(c);
            }
        }
        // Text left over here means the last record was never closed by a line end.
        EXPECT_TRUE(line.empty()) << "the file does not end with a line end";
        return lines;
    }
};

TEST_F(DupConfigSavedBytesTest, SaveWritesTheBytesOfTheConfigurationsTree)
{
    FillRich(m_user.get());
    SCA_ULONG err = 0;
    ASSERT_TRUE(m_user->SaveConfig(&err));

    std::string treePath;
    ASSERT_NO_FATAL_FAILURE(SaveTreeAside(&treePath));

    int sealedSaved = 0, sealedTree = 0;
    std::vector<std::string> saved = OpenedLines(ConfigPath(), &sealedSaved);
    std::vector<std::string> fromTree = OpenedLines(treePath, &sealedTree);
    EXPECT_EQ(sealedSaved, 3);
    EXPECT_EQ(sealedTree, 3);
    // Must stop on a mismatch, because the loop indexes both vectors by the size of the first.
    ASSERT_EQ(saved.size(), fromTree.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        ASSERT_EQ(saved[i], fromTree[i]) << "line " << i + 1;
    // Outside the sealed values, byte for byte.
    std::string a = ReadFile(ConfigPath()), b = ReadFile(treePath);
    // The lines were compared after unescaping, so a byte escaped in one file and raw in the other
    // would have passed; it shows in the size. This relies on equal secrets having seals of equal
    // length.
    EXPECT_EQ(a.size(), b.size());

    struct stat st {};
    ASSERT_EQ(stat(ConfigPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // And it reads back as the same configuration.
    SCA_DupConfigUser back(m_product.get(), nullptr);
    ASSERT_TRUE(back.Init(m_product.get(), nullptr));
    ASSERT_TRUE(back.LoadConfig(m_product.get(), &err));
    auto original = WireForm(m_user.get()), loaded = WireForm(&back);
    EXPECT_TRUE(original->IsEqualTree(loaded.get()));
    EXPECT_STREQ(back.GetEmailPassword(), "mail-secret");
}

// Readings that keep each command's records write again only the commands
// that may have changed; after any change the file they write must be the
// file a full reading writes. Each case changes the configuration the way
// the server's callers do (a look-up, a list operation, a walk that marks).
struct KeptChangeCase {
    const char* name;
    // Called twice on the same configuration, so it must also work on its own result. Cases that
    // need a new name or path keep a static counter for that.
    std::function<void(SCA_DupConfigUser*)> change;
};

class DupConfigKeptRecordsTest : public DupConfigSavedBytesTest, public ::testing::WithParamInterface<KeptChangeCase> {
protected:
    // The base SetUp goes first, as m_user is filled here. GetParam is not used, because a plain
    // TEST_F below shares this fixture and has no parameter.
    void SetUp() override
    {
        DupConfigSavedBytesTest::SetUp();
        FillRich(m_user.get());
    }

    // The command at place (0 first) of the list.
    static SCA_ULONG IdAt(SCA_DupConfigUser* u, std::size_t place)
    {
        // Walks the list itself, which leaves no mark on a command. A place beyond the end gives
        // SCA_NONE.
        auto* it = u->GetCommandList()->GetHead();
        for (; place && it; --place)
            it = it->next;
        return it ? it->element->GetId() : SCA_NONE;
    }

    static SCA_DupCommand* Find(SCA_DupConfigUser* u, std::size_t place)
    {
        // Goes through GetCommand, the look-up that marks the command as possibly changed for the
        // next kept reading; null comes back when it fails.
        SCA_DupCommand* c = nullptr;
        EXPECT_TRUE(u->GetCommandList()->GetCommand(IdAt(u, place), &c));
        return c;
    }

    // Writes through the kept reading, then the configuration's tree aside,
    // and compares the two files line by line (sealed values opened).
    void ExpectKeptFileIsTheFullOne(SCA_DupConfigReading* reading, const std::string& when)
    {
        SCA_ULONG err = 0;
        // The 1 asks for a reading that keeps the commands' records, so passing the same reading
        // again lets it reuse those of unmarked commands.
        ASSERT_TRUE(m_user->ReadForSave(reading, 1)) << when;
        ASSERT_TRUE(m_user->WriteReading(*reading, &err)) << when;
        std::string treePath;
        // Taken from the live configuration after the write, so it shows what a reading that
        // reuses nothing would have produced.
        ASSERT_NO_FATAL_FAILURE(SaveTreeAside(&treePath)) << when;
        int sealedKept = 0, sealedTree = 0;
        std::vector<std::string> kept = OpenedLines(ConfigPath(), &sealedKept);
        std::vector<std::string> full = OpenedLines(treePath, &sealedTree);
        // Compared with each other and not with a fixed number, since a change is free to alter
        // how many values are sealed.
        EXPECT_EQ(sealedKept, sealedTree) << when;
        ASSERT_EQ(kept.size(), full.size()) << when;
        for (std::size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], full[i]) << when << ", line " << i + 1;
        EXPECT_EQ(ReadFile(ConfigPath()).size(), ReadFile(treePath).size()) << when;
        struct stat st {};
        ASSERT_EQ(stat(ConfigPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
};

TEST_P(DupConfigKeptRecordsTest, FileIsTheFullReadingsAfterTheChange)
{
    // One reading serves the four steps; a new one for each would have no kept records to get
    // wrong.
    SCA_DupConfigReading reading;
    ExpectKeptFileIsTheFullOne(&reading, "first reading");
    // Twice: the second change meets records kept by a reading that itself
    // took records again.
    GetParam().change(m_user.get());
    ExpectKeptFileIsTheFullOne(&reading, "after the change");
    GetParam().change(m_user.get());
    ExpectKeptFileIsTheFullOne(&reading, "after the change made again");
    ExpectKeptFileIsTheFullOne(&reading, "with nothing changed since");
}

// The id of the command at place, without a look-up.
SCA_ULONG KeptIdAt(SCA_DupConfigUser* u, std::size_t place)
{
    // A free function because the fixture's IdAt is protected and the table of cases lies outside
    // the class.
    auto* it = u->GetCommandList()->GetHead();
    for (; place && it; --place)
        it = it->next;
    return it ? it->element->GetId() : SCA_NONE;
}

SCA_DupCommand* KeptFind(SCA_DupConfigUser* u, std::size_t place)
{
    auto* it = u->GetCommandList()->GetHead();
    for (; place && it; --place)
        it = it->next;
    SCA_DupCommand* c = nullptr;
    // A place beyond the end fails here and yields null. Otherwise the look-up marks the command,
    // which covers a change made through the returned pointer.
    EXPECT_TRUE(it && u->GetCommandList()->GetCommand(it->element->GetId(), &c));
    return c;
}

// Places refer to the list FillRich builds: 0 is Photos, 1 to 3 are the rich commands. A failed
// ASSERT in a lambda leaves just that lambda, and the comparison after it still runs.
const KeptChangeCase kKeptChangeCases[] = {
    {"NothingChanged", [](SCA_DupConfigUser*) {}},
    {"InputAddedToTheLastCommand",
     [](SCA_DupConfigUser* u) {
         // Static, so the second run adds another directory instead of the same one.
         static int n = 0;
         KeptFind(u, 3)->AddInputDir(("/data/added" + std::to_string(++n)).c_str());
     }},
    {"InputRemovedFromTheMiddleCommand",
     [](SCA_DupConfigUser* u) {
         // FillRich gives this command two inputs, so both runs have one to delete; the other
         // branch covers a list that is already empty.
         SCA_List<SCA_ULONG>* inputs = KeptFind(u, 2)->GetInputs();
         if (inputs->GetHead())
             inputs->DeleteListItem(inputs->GetHead());
         else
             ASSERT_TRUE(KeptFind(u, 2)->AddInputDir("/data/back"));
     }},
    {"ExcludeAdded", [](SCA_DupConfigUser* u) { KeptFind(u, 1)->GetExcludeDirs()->AddField("/data/skip", "", 0); }},
    {"OptionsChanged",
     [](SCA_DupConfigUser* u) {
         // The flag flips back on the second run, but the longer title and the higher limit keep
         // the two states apart.
         SCA_DupCommand* c = KeptFind(u, 2);
         c->SetReportTitle((std::string(c->GetReportTitle()) + "+").c_str());
         c->SetMaxDupFileSet(c->GetMaxDupFileSet() + 7);
         c->SetSaveReport(!c->GetSaveReport());
     }},
    {"RuleValueChanged",
     [](SCA_DupConfigUser* u) {
         SCA_DupCommand* c = KeptFind(u, 3);
         // The unchecked cast relies on the first rule being the file-name rule that FillRich adds
         // first; the nested list after it is of another type.
         auto* rule = static_cast<SCA_SearchRuleText*>(c->GetSearchRules()->GetRuleList()->GetHead()->element);
         rule->SetValue((std::string(rule->GetValue()) + "x").c_str());
     }},
    {"ActionAddedAndOneDeleted",
     [](SCA_DupConfigUser* u) {
         // One action comes and the oldest goes, so the number of actions stays the same while
         // their content changes.
         SCA_DupCommand* c = KeptFind(u, 2);
         SCA_DupAction* a = nullptr;
         ASSERT_TRUE(c->AddAction(&a));
         a->SetActionValue("/moved/again");
         ASSERT_TRUE(c->DeleteAction(c->GetActionList()->GetHead()->element->GetActionId()));
     }},
    {"TotalsOfAFinishedSearch",
     [](SCA_DupConfigUser* u) {
         SCA_DupCommand* c = KeptFind(u, 1);
         // The values build on the old ones, so the second run writes new numbers again.
         c->SetLastReportId(c->GetLastReportId() + 1);
         c->SetTotalFiles(c->GetTotalFiles() + 100);
         c->SetDiskSpace(c->GetDiskSpace() + 1);
     }},
    {"LookedUpByName",
     [](SCA_DupConfigUser* u) {
         SCA_DupCommand* c = nullptr;
         ASSERT_TRUE(u->GetCommandList()->GetCommand("Photos", &c));
         c->SetHostName((std::string(c->GetHostName()) + "h").c_str());
     }},
    {"LookedUpByKey",
     [](SCA_DupConfigUser* u) {
         SCA_DupCommand* c = nullptr;
         KeptFind(u, 2)->SetShortcut("F7");
         ASSERT_TRUE(u->GetCommandList()->GetCommandByKey("F7", &c));
         c->SetBlockDelay(c->GetBlockDelay() + 1);
     }},
    {"ChangedInAWalkThatMarks",
     [](SCA_DupConfigUser* u) {
         SCA_DupCommandList* list = u->GetCommandList();
         // Walking the list marks nothing, so the change has to be reported with MarkChanged. The
         // condition picks the last but one: of four commands, the one at place 2.
         for (auto* it = list->GetHead(); it; it = it->next)
             if (it->next && !it->next->next) {
                 it->element->SetLastReportId(it->element->GetLastReportId() + 3);
                 list->MarkChanged(it->element);
             }
     }},
    {"Renamed",
     [](SCA_DupConfigUser* u) {
         static int n = 0;
         // The id comes from a walk without marks, so the rename itself has to make the next
         // reading take the record again.
         ASSERT_TRUE(u->GetCommandList()->RenameCommand(KeptIdAt(u, 2), ("renamed " + std::to_string(++n)).c_str()));
     }},
    {"AddedAtTheEnd",
     [](SCA_DupConfigUser* u) {
         static int n = 0;
         SCA_ULONG id = 0;
         ASSERT_TRUE(u->GetCommandList()->AddCommand(("added " + std::to_string(++n)).c_str(), &id));
     }},
    {"CopiedThenTheFirstDeleted",
     [](SCA_DupConfigUser* u) {
         static int n = 0;
         SCA_ULONG id = 0;
         // The list keeps its length while the commands change places, so kept records must follow
         // the commands and not their positions. The copy is named anew in each run.
         ASSERT_TRUE(u->GetCommandList()->CopyCommand(KeptIdAt(u, 1), ("copy " + std::to_string(++n)).c_str(), &id));
         ASSERT_TRUE(u->GetCommandList()->DeleteCommand(KeptIdAt(u, 0)));
     }},
    {"MovedUpAndDown",
     [](SCA_DupConfigUser* u) {
         // From A B C D the first call makes A B D C and the second B A D C. No command's content
         // changes, just the order in which the records must be written.
         ASSERT_TRUE(u->GetCommandList()->MoveCommandUp(KeptIdAt(u, 3)));
         ASSERT_TRUE(u->GetCommandList()->MoveCommandDown(KeptIdAt(u, 0)));
     }},
    {"WholeConfigurationReplaced",
     [](SCA_DupConfigUser* u) {
         SCA_ConfigObj tree("UserConfig");
         ASSERT_TRUE(u->SerializeWhole(&tree, SPP_SECRET_SEALED));
         SCA_ConfigObj* list = nullptr;
         ASSERT_TRUE(tree.GetField("CommandList", &list));
         // Changes the title inside the tree, so the configuration read back differs from what the
         // kept records hold for the first command.
         auto* first = static_cast<SCA_ConfigObj*>(list->GetHead());
         first->SetField("ReportTitle", "restored");
         u->ClearListsAbsentFrom(&tree, SCA_DUP_CFG_ALL);
         ASSERT_TRUE(u->Deserialize(nullptr, &tree, SCA_DUP_CFG_ALL));
     }},
    {"BaseKeysAndListsAfterTheCommands",
     [](SCA_DupConfigUser* u) {
         // Touches no command. The password lies among the base keys, before the command list, and
         // the custom rules come after it, so both ends must be written fresh around the kept
         // records.
         u->SetServerPassword("other-secret");
         SCA_SearchRuleList rules(u);
         static int n = 0;
         ASSERT_TRUE(u->GetCustomRules()->AddRuleList(("More " + std::to_string(++n)).c_str(), &rules));
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, DupConfigKeptRecordsTest, ::testing::ValuesIn(kKeptChangeCases),
                         [](const ::testing::TestParamInfo<KeptChangeCase>& info) { return info.param.name; });

// A command changed through a pointer kept from before the last reading,
// with no look-up and no mark, is not written anew until the kept records
// are dropped: the records are really taken again, and DropKeptRecords (as
// any other save does) ends that.
TEST_F(DupConfigKeptRecordsTest, UnmarkedChangeWaitsForTheRecordsToBeDropped)
{
    // Looked up before the first reading: the mark this leaves is used up by that reading, so the
    // later change through held goes unnoticed.
    SCA_DupCommand* held = Find(m_user.get(), 2);
    SCA_DupConfigReading reading;
    SCA_ULONG err = 0;
    ASSERT_TRUE(m_user->ReadForSave(&reading, 1));
    held->SetReportTitle("changed unseen");
    ASSERT_TRUE(m_user->ReadForSave(&reading, 1));
    ASSERT_TRUE(m_user->WriteReading(reading, &err));
    // Proves that the records really are reused; a reading that took everything again would have
    // written the new title.
    EXPECT_EQ(ReadFile(ConfigPath()).find("changed unseen"), std::string::npos);
    // Called on the configuration, not on the reading: the next kept reading then takes the
    // commands' records again.
    m_user->DropKeptRecords();
    ExpectKeptFileIsTheFullOne(&reading, "after the drop");
    EXPECT_NE(ReadFile(ConfigPath()).find("changed unseen"), std::string::npos);
    // Any other reading drops them too.
    held->SetReportTitle("changed again");
    // Never written; taking a reading without the keep argument is already enough to drop the kept
    // records.
    SCA_DupConfigReading other;
    ASSERT_TRUE(m_user->ReadForSave(&other));
    ExpectKeptFileIsTheFullOne(&reading, "after another reading");
    EXPECT_NE(ReadFile(ConfigPath()).find("changed again"), std::string::npos);
}

} // namespace
