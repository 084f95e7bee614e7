// The product configuration in a data root, and the user configuration
// base: defaults, saving and loading, sealed passwords, advanced options
// and shortcuts.
#include "SCA_DataRootKey.h"
#include "SCA_NetShareList.h"
#include "SCA_SecretBox.h"
#include "SCA_StringStor.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"
#include "SPP_MgmConfigUser.h"

#include "TestSandbox.h"

#include <sys/stat.h>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

namespace {

// A product's user configuration as products build theirs: the base plus a
// share list, in a file of its own type.
class TestUserConfig : public SPP_ConfigUser {
public:
    using SPP_ConfigUser::SPP_ConfigUser;

    // Base settings and shares travel in one file: SaveConfig nests this list under "NetShares"
    // and LoadConfig reads it from there. The base Serialize knows nothing of it, so a caller that
    // serializes only the base leaves the shares out.
    SCA_NetShareList shares;

    // Builds the whole tree in memory before anything is written, so a failure in the base or in
    // the shares returns 0 without SaveConfigObj having been called.
    int SaveConfig(SCA_ULONG* error) override
    {
        SCA_ConfigObj root("DupConf");
        if (!Serialize(&root))
            return 0;
        SCA_ConfigObj* s = root.AddConfigObj("NetShares");
        if (!s || !shares.Serialize(s))
            return 0;
        return SaveConfigObj(&root, 1011, 9, error);
    }

    // The root is loaded first, then the base takes its fields, then the shares are read from
    // their child object. A file with no "NetShares" child still counts as loaded, and the shares
    // then stay as they were.
    int LoadConfig()
    {
        SCA_ConfigObj root("DupConf");
        if (!root.Load(GetConfigFileName()) || !Deserialize(&root))
            return 0;
        SCA_ConfigObj* s = nullptr;
        return root.GetField("NetShares", &s) ? shares.Deserialize(s) : 1;
    }

    // Passes reset as 1, so shortcuts already in the object are dropped before the defaults go in.
    // The options are filled in only if the shortcuts succeeded.
    int InitDefConfig(SPP_Config* config) override
    {
        return ValidateShortcuts(config->GetProductType(), 1) && InitDefaultAdvancedOptions(config->GetProductType());
    }

    // With reset set, the old shortcuts are cleared first, so only keys 1 and 22 remain. Without
    // it, ValidateShortcut adds what is missing and keeps a key the user chose.
    int ValidateShortcuts(SCA_ULONG, int reset) override
    {
        if (reset)
            ClearShortcuts();
        return ValidateShortcut(1, "F9", reset) && ValidateShortcut(22, "Ctrl+Q", reset);
    }

    // Copies as many rows as the caller has room for and reports the number copied, not the number
    // there are: a capacity of 2 gives two rows and a count of 2, still with a return of 1.
    int GetDefaultAdvancedOptions(SCA_ULONG, tagSPP_ADVANCED_OPTION* options, SCA_ULONG capacity,
                                  SCA_ULONG* count) override
    {
        static const tagSPP_ADVANCED_OPTION rows[] = {
            {"Show Main Toolbar", 1}, {"Save Last GUI Layout", 0}, {"Process System Files", 1}};
        SCA_ULONG n = 0;
        for (; n < capacity && n < 3; ++n)
            options[n] = rows[n];
        *count = n;
        return 1;
    }

    SCA_ULONG GetCommandCount() override { return 0; }
};

class ConfigTest : public Sandbox {
protected:
    // Keeps only the permission bits, so the result can be compared with 0600. A file that cannot
    // be examined gives 0 and fails that comparison.
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    // Serializes both sides with passwords in clear, so the passwords are compared as text and not
    // in their sealed form. The roots are named X and Y, which means the tree comparison must not
    // count the root's own name. A failed Serialize also gives false.
    static bool SameClearForm(SPP_Config& a, SPP_Config& b)
    {
        SCA_ConfigObj x("X");
        SCA_ConfigObj y("Y");
        return a.Serialize(&x, SPP_SECRET_CLEAR) && b.Serialize(&y, SPP_SECRET_CLEAR) && x.IsEqualTree(&y);
    }

    static bool SameClearForm(SPP_ConfigUser& a, SPP_ConfigUser& b)
    {
        SCA_ConfigObj x("X");
        SCA_ConfigObj y("Y");
        return a.Serialize(&x, SPP_SECRET_CLEAR) && b.Serialize(&y, SPP_SECRET_CLEAR) && x.IsEqualTree(&y);
    }
};

TEST_F(ConfigTest, FreshDataRootGetsDefaultsAndTheSecondStartReadsThemBackUnchanged)
{
    // Starts at a value other than 0, so the check below shows that a successful start really sets
    // the error code.
    SCA_ULONG err = 99;
    SPP_Config first;
    ASSERT_TRUE(first.Init("pelmr", &err));
    ASSERT_TRUE(first.LoadConfig(&err));
    EXPECT_EQ(err, 0u);

    std::string path = (Home() / "pelmr.conf").string();
    EXPECT_STREQ(first.GetConfigFileName(), path.c_str());
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(first.GetProductType(), SPP_PRODUCT_SERVER);
    EXPECT_EQ(first.GetControlPort(), SPP_DEFAULT_CONTROL_PORT);
    EXPECT_EQ(first.GetWebAccessPort(), SPP_DEFAULT_WEB_PORT);
    EXPECT_STREQ(first.GetRootDir(), Home().c_str());
    EXPECT_STREQ(first.GetHttpdDir(), PELMR_HTTPD_DIR);
    EXPECT_STREQ(first.GetProductName(), "Pelimor Server");
    EXPECT_STREQ(first.GetDefaultUserName(), "admin");
    EXPECT_STREQ(first.GetDefaultPassword(), "vetro");
    EXPECT_TRUE(first.IsDefaultAccountUnchanged());
    // A save time that is set shows that loading from an empty data root also saved the defaults.
    EXPECT_NE(first.GetSaveTime(), 0u);
    std::string bytes = ReadFile(path);
    // The password that GetDefaultPassword returns in clear must not be readable in the file.
    EXPECT_EQ(bytes.find("vetro"), std::string::npos);

    // A second start, even of a program built for another product, reads
    // the file as it is and does not write it again.
    SPP_Config second(SPP_PRODUCT_DESKTOP);
    ASSERT_TRUE(second.Init("pelmr", &err));
    ASSERT_TRUE(second.LoadConfig(&err));
    // The type stored in the file wins over the one given to the constructor.
    EXPECT_EQ(second.GetProductType(), SPP_PRODUCT_SERVER);
    EXPECT_TRUE(SameClearForm(first, second));
    // Compares the bytes as well as the settings, since a rewrite could change the file and still
    // leave the settings equal.
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(ConfigTest, ChangedSettingsAreSavedAndReadBack)
{
    SCA_ULONG err = 0;
    SPP_Config cfg;
    ASSERT_TRUE(cfg.Init("pelmr", &err));
    ASSERT_TRUE(cfg.LoadConfig(&err));
    // Changes fields of several kinds, a type, texts, a port, a password and a nested object, so
    // the round trip does not rest on one kind alone.
    cfg.SetProductType(SPP_PRODUCT_SERVER_ENTERPRISE);
    cfg.SetOemVendorName("Acme");
    cfg.SetOemVendorUrl("https://acme.example.com");
    cfg.SetControlPort(8100);
    cfg.SetDefaultPassword("n3w-default");
    cfg.GetSignatures()->AddField("Sig", "abc");
    ASSERT_TRUE(cfg.SaveConfig(&err));

    SPP_Config again;
    ASSERT_TRUE(again.Init("pelmr", &err));
    ASSERT_TRUE(again.LoadConfig(&err));
    EXPECT_TRUE(SameClearForm(cfg, again));
    EXPECT_EQ(again.GetControlPort(), 8100);
    // Only the password was changed, and that is enough for the default account to count as
    // changed.
    EXPECT_FALSE(again.IsDefaultAccountUnchanged());
    EXPECT_STREQ(again.GetReportVendorInfo(), "Acme - https://acme.example.com");
    EXPECT_EQ(ReadFile(Home() / "pelmr.conf").find("n3w-default"), std::string::npos);
}

TEST_F(ConfigTest, NamesOutsideTheDataRootAreRefused)
{
    ReportCatcher reports;
    // One name for each way out of the plain case: empty, a parent directory, a subdirectory, a
    // leading dot and an absolute path.
    for (const char* name : {"", "../pelmr", "a/b", ".hidden", "/etc/passwd"}) {
        // A new object for each name, so that no refusal can be a result of the one before it.
        SPP_Config cfg;
        SCA_ULONG err = 0;
        EXPECT_FALSE(cfg.Init(name, &err)) << name;
        EXPECT_EQ(err, SPP_CFG_ERR_NAME) << name;
    }
    SPP_Config cfg;
    SCA_ULONG err = 0;
    EXPECT_FALSE(cfg.Init(nullptr, &err));
    // Init never accepted a name, so LoadConfig has no file to read and must fail instead of
    // falling back to some default path.
    EXPECT_FALSE(cfg.LoadConfig(&err)) << "no file was named";
}

TEST_F(ConfigTest, DamagedProductConfigurationIsKeptAsideAndReplacedByDefaults)
{
    std::string path = (Home() / "pelmr.conf").string();
    {
        // The inner block closes the stream, so the damaged text is on disk before LoadConfig
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out << "not a configuration\n";
    }
    ReportCatcher reports;
    SPP_Config cfg;
    SCA_ULONG err = 0;
    ASSERT_TRUE(cfg.Init("pelmr", &err));
    // Damage is not an error for the caller: the load succeeds with defaults, and the only signs
    // are the ".bad" copy and the report.
    ASSERT_TRUE(cfg.LoadConfig(&err));
    EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
    EXPECT_EQ(cfg.GetProductType(), SPP_PRODUCT_SERVER);
    EXPECT_TRUE(reports.HasText("replaced by the defaults"));
    SPP_Config again;
    ASSERT_TRUE(again.Init("pelmr", &err));
    ASSERT_TRUE(again.LoadConfig(&err));
    EXPECT_TRUE(SameClearForm(cfg, again));
}

// Gives each test a loaded product configuration. User configurations take a pointer to it, and it
// outlives them because they are locals of the test body.
class UserConfigTest : public ConfigTest {
protected:
    // The base SetUp has to come first, since Init and LoadConfig work in the data root that the
    // sandbox provides. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ConfigTest::SetUp();
        SCA_ULONG err = 0;
        ASSERT_TRUE(m_product.Init("pelmr", &err));
        ASSERT_TRUE(m_product.LoadConfig(&err));
    }

    // Puts a different password in every place the tests look at, so a leaked text tells which
    // field it came from. Each contains "Pw-", which lets one search cover them all. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void FillSecrets(TestUserConfig& u)
    {
        ASSERT_TRUE(u.GetUserList()->AddUser("alice", "Us3r-Pw-alice", 0x7, nullptr));
        u.SetEnableEmail(1);
        u.SetEmailServer("smtp.example.org");
        u.SetEmailPassword("Smtp-Pw-9876");
        u.SetOdbcPassword("Odbc-Pw-5555");
        // The password is in braces and contains a semicolon. Code that split the string at every
        // semicolon would take "{Src" for the password and leave "Pw-7777}" in clear.
        u.SetOdbcDataSource("Driver=PostgreSQL Unicode;Server=db;PWD={Src;Pw-7777}");
        u.SetServerPassword("Srv-Pw-1234");
        u.SetConnectPassword("Conn-Pw-4321");
        SCA_NetShareInfo* s = nullptr;
        ASSERT_TRUE(u.shares.AddShare("//nas/backup", &s));
        s->SetUserName("backup");
        s->SetPassword("Share-Pw-2468");
        SCA_NetDisk* d = nullptr;
        ASSERT_TRUE(u.GetNetDisks()->AddDisk("//nas/media", &d));
        d->SetPassword("Disk-Pw-1357");
    }

    // Tests may change it, but a user configuration takes its account defaults when it is
    // constructed, so a change has to come before that.
    SPP_Config m_product;
};

TEST_F(UserConfigTest, SavedFileHoldsNoPasswordHasMode0600AndLoadsThemBack)
{
    TestUserConfig u(&m_product, nullptr);
    // A null profile name gives the plain file name user.conf.
    ASSERT_TRUE(u.Init(&m_product, nullptr));
    ASSERT_TRUE(u.InitDefConfig(&m_product));
    FillSecrets(u);
    u.SetMaxReportFiles(42);
    u.GetErrorNotificationsOptions()->SetSubject("Errors on %s");
    u.GetTaskLogOptions()->SetFormat(2);
    SCA_ULONG err = 0;
    ASSERT_TRUE(u.SaveConfig(&err));

    std::string path = (Home() / "user.conf").string();
    EXPECT_STREQ(u.GetConfigFileName(), path.c_str());
    EXPECT_EQ(ModeOf(path), 0600u);
    std::string bytes = ReadFile(path);
    for (const char* secret : {"Us3r-Pw-alice", "Smtp-Pw-9876", "Odbc-Pw-5555", "Srv-Pw-1234", "Conn-Pw-4321",
                               "Share-Pw-2468", "Disk-Pw-1357", "Pw-7777"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    // Only the password inside the connection string is sealed; the driver and server before it
    // stay readable in the file.
    EXPECT_NE(bytes.find(std::string("Server=db;PWD=") + SCA_SECRET_PREFIX), std::string::npos);
    EXPECT_NE(bytes.find(SCA_SECRET_PREFIX), std::string::npos);

    // Loads into a new object, so that nothing checked below can be left over from u.
    TestUserConfig back(&m_product, nullptr);
    ASSERT_TRUE(back.Init(&m_product, nullptr));
    ASSERT_TRUE(back.LoadConfig());
    EXPECT_TRUE(SameClearForm(u, back));
    SCA_SppUser* alice = nullptr;
    ASSERT_TRUE(back.GetUserList()->GetUser("alice", &alice));
    // The user's password is tested through CheckPassword, the others by reading them back.
    EXPECT_TRUE(alice->CheckPassword("Us3r-Pw-alice"));
    EXPECT_STREQ(back.GetEmailPassword(), "Smtp-Pw-9876");
    EXPECT_STREQ(back.GetServerPassword(), "Srv-Pw-1234");
    EXPECT_STREQ(back.GetOdbcDataSource(), "Driver=PostgreSQL Unicode;Server=db;PWD={Src;Pw-7777}");
    SCA_NetShareInfo* share = nullptr;
    ASSERT_TRUE(back.shares.GetShare("//nas/backup", &share));
    EXPECT_STREQ(share->GetPassword(), "Share-Pw-2468");
    EXPECT_EQ(back.GetMaxReportFiles(), 42u);
    EXPECT_STREQ(back.GetErrorNotificationsOptions()->GetSubject(), "Errors on %s");
    EXPECT_EQ(back.GetTaskLogOptions()->GetFormat(), 2u);
    // Only u was given default shortcuts; this one can have come only from the file.
    EXPECT_STREQ(back.GetShortcutKey(22), "Ctrl+Q");
}

TEST_F(UserConfigTest, WrongKeyLeavesPasswordsEmptyAndReportsButLoadsTheRest)
{
    TestUserConfig u(&m_product, nullptr);
    ASSERT_TRUE(u.Init(&m_product, nullptr));
    FillSecrets(u);
    u.SetMaxReportFiles(42);
    SCA_ULONG err = 0;
    // Seals the passwords under the key in use now, before the key file is replaced.
    ASSERT_TRUE(u.SaveConfig(&err));

    // Another installation's key.
    std::string keyPath = SCA_GetSecretKeyPath();
    {
        // Overwrites the key with 32 bytes of 'k', so what u sealed can no longer be opened.
        std::ofstream out(keyPath, std::ios::binary | std::ios::trunc);
        out << std::string(32, 'k');
    }
    // Read by a program started on it: one that reads the key file.
    SCA_DataRootKey::Release();
    ReportCatcher reports;
    TestUserConfig back(&m_product, nullptr);
    ASSERT_TRUE(back.Init(&m_product, nullptr));
    // A password that cannot be opened does not fail the load. Each such field becomes empty and
    // is reported, and the rest is kept.
    ASSERT_TRUE(back.LoadConfig());
    EXPECT_STREQ(back.GetEmailPassword(), "");
    EXPECT_STREQ(back.GetServerPassword(), "");
    SCA_NetShareInfo* share = nullptr;
    ASSERT_TRUE(back.shares.GetShare("//nas/backup", &share));
    EXPECT_STREQ(share->GetPassword(), "");
    EXPECT_STREQ(share->GetUserNameA(), "backup");
    // The connection string loses only the password's value; "PWD=" and the parts before it
    // remain.
    EXPECT_STREQ(back.GetOdbcDataSource(), "Driver=PostgreSQL Unicode;Server=db;PWD=");
    EXPECT_EQ(back.GetMaxReportFiles(), 42u);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "cannot decrypt the stored EmailPassword"));
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "cannot decrypt the password in the stored OdbcDataSource"));
    // The reports name the field but must not quote any part of a password.
    for (const auto& e : reports.Entries())
        EXPECT_EQ(e.text.find("Pw-"), std::string::npos) << e.text;
}

TEST_F(UserConfigTest, PlaceholderFormCarriesNoSecretAndKeepsThemWhenSentBack)
{
    TestUserConfig u(&m_product, nullptr);
    ASSERT_TRUE(u.Init(&m_product, nullptr));
    FillSecrets(u);
    SCA_ConfigObj toClient("UserConfig");
    ASSERT_TRUE(u.Serialize(&toClient, SPP_SECRET_PLACEHOLDER));
    // Writes the tree out as text, so that one search covers every field and nested object.
    SCA_StringStor store;
    ASSERT_TRUE(store.CreateMemory());
    ASSERT_TRUE(toClient.Serialize(&store));
    // The share password is not in this list because u.Serialize writes the base only and the
    // shares are not in the tree.
    for (const char* secret :
         {"Us3r-Pw-alice", "Smtp-Pw-9876", "Odbc-Pw-5555", "Srv-Pw-1234", "Disk-Pw-1357", "Pw-7777"})
        EXPECT_EQ(store.GetMemory().find(secret), std::string::npos) << secret;
    EXPECT_STREQ(toClient.GetFieldText("OdbcDataSource"), "Driver=PostgreSQL Unicode;Server=db;PWD=********");

    // Plays a client that changes one setting and sends everything else back, placeholders
    // included. A placeholder in a password field means keep the stored one.
    toClient.SetField("MaxReportFiles", SCA_ULONG{7});
    ASSERT_TRUE(u.Deserialize(&toClient));
    EXPECT_EQ(u.GetMaxReportFiles(), 7u);
    EXPECT_STREQ(u.GetEmailPassword(), "Smtp-Pw-9876");
    EXPECT_STREQ(u.GetOdbcDataSource(), "Driver=PostgreSQL Unicode;Server=db;PWD={Src;Pw-7777}");
    // For another server the placeholder is no password of this one.
    toClient.SetField("OdbcDataSource", "Driver=PostgreSQL Unicode;Server=elsewhere;PWD=********");
    // The stored password belongs to Server=db. With Server=elsewhere the asterisks are taken as
    // they stand, so the password for db is not passed on to a different server.
    ASSERT_TRUE(u.Deserialize(&toClient));
    EXPECT_STREQ(u.GetOdbcDataSource(), "Driver=PostgreSQL Unicode;Server=elsewhere;PWD=********");
    SCA_SppUser* alice = nullptr;
    ASSERT_TRUE(u.GetUserList()->GetUser("alice", &alice));
    // The user's password has survived two reads of a form that held only a placeholder for it.
    EXPECT_TRUE(alice->CheckPassword("Us3r-Pw-alice"));
}

TEST_F(UserConfigTest, ServerAccountDefaultsComeFromTheProductSetting)
{
    // Init is not called, so these values come from the constructor and the product configuration
    // alone.
    TestUserConfig u(&m_product, nullptr);
    EXPECT_STREQ(u.GetServerUserName(), "admin");
    EXPECT_STREQ(u.GetServerPassword(), "vetro");
    EXPECT_STREQ(u.GetConnectHostName(), "localhost");
    EXPECT_EQ(u.GetServerControlPort(), m_product.GetControlPort());
    EXPECT_EQ(u.GetConnectControlPort(), m_product.GetControlPort());
    EXPECT_EQ(u.GetWebAccessPort(), m_product.GetWebAccessPort());
    EXPECT_EQ(u.GetProductType(), SPP_PRODUCT_SERVER);
    EXPECT_TRUE(u.IsServerAccountUnchanged());
    u.SetServerPassword("changed");
    EXPECT_FALSE(u.IsServerAccountUnchanged());

    m_product.SetDefaultPassword("site-default");
    TestUserConfig v(&m_product, nullptr);
    EXPECT_STREQ(v.GetServerPassword(), "site-default");
    // The password of v equals the product's present default, yet the account counts as changed.
    // The check is therefore not made against the product setting.
    EXPECT_FALSE(v.IsServerAccountUnchanged());
}

TEST_F(UserConfigTest, AdvancedOptionsReadAsFlagsAndAreNeverCreatedBySetters)
{
    TestUserConfig u(&m_product, nullptr);
    ASSERT_TRUE(u.InitDefaultAdvancedOptions(m_product.GetProductType()));
    SCA_ConfigObj* opts = u.GetAdvancedOptions();
    EXPECT_EQ(opts->GetFieldCount(), 3u);
    // A value other than 0 or 1 reads as on: "5" gives 1, the first toggle stores "0" and the
    // second stores "1".
    opts->SetField("Show Main Toolbar", "5");
    EXPECT_EQ(u.GetAdvancedOption("Show Main Toolbar"), 1);
    // The return value tells that the option was found and changed, not its new state: it is 1
    // here although the option is now off.
    EXPECT_EQ(u.ToggleAdvancedOption("Show Main Toolbar"), 1);
    EXPECT_STREQ(opts->GetFieldText("Show Main Toolbar"), "0");
    EXPECT_EQ(u.ToggleAdvancedOption("Show Main Toolbar"), 1);
    EXPECT_STREQ(opts->GetFieldText("Show Main Toolbar"), "1");
    EXPECT_EQ(u.GetAdvancedOption("Save Last GUI Layout"), 0);

    // Setting or toggling an unknown name returns 0 and adds no field, so a misspelt name cannot
    // grow the stored options.
    EXPECT_EQ(u.SetAdvancedOption("No Such Option", 1), 0);
    EXPECT_EQ(u.ToggleAdvancedOption("No Such Option"), 0);
    EXPECT_EQ(opts->GetFieldCount(), 3u);
    // An empty or null name reads as 0, the same as an option that is off, so the result alone
    // does not tell the two apart.
    EXPECT_EQ(u.GetAdvancedOption(""), 0);
    EXPECT_EQ(u.GetAdvancedOption(nullptr), 0);
    EXPECT_EQ(u.SetAdvancedOption(nullptr, 1), 0);

    EXPECT_STREQ(u.GetExifTagDescription(271), "Make");
    EXPECT_STREQ(u.GetExifTagDescription(1), "Unknown");
    // With nothing to describe, the result is an empty string and not a null pointer.
    EXPECT_STREQ(u.GetKeyDescription(1), "");
}

TEST_F(UserConfigTest, ShortcutsAreAddedOnceAndResetOnlyWhenAsked)
{
    TestUserConfig u(&m_product, nullptr);
    EXPECT_FALSE(u.IsKeyboardShortcutExists(1));
    ASSERT_TRUE(u.ValidateShortcut(1, "F9", 0));
    EXPECT_TRUE(u.IsKeyboardShortcutExists(1));
    // Returns success though it changes nothing: key 1 is already there and reset is 0.
    ASSERT_TRUE(u.ValidateShortcut(1, "F7", 0));
    EXPECT_STREQ(u.GetShortcutKey(1), "F9") << "a user's key stays without reset";
    ASSERT_TRUE(u.ValidateShortcut(1, "F7", 1));
    EXPECT_STREQ(u.GetShortcutKey(1), "F7");
    // Reset replaces the entry for key 1 and does not add a second one.
    EXPECT_EQ(u.GetKeyboardShortcuts()->Count(), 1u);

    SCA_ConfigObj sc("Shortcuts");
    ASSERT_TRUE(u.SerializeShortcuts(&sc));
    TestUserConfig v(&m_product, nullptr);
    ASSERT_TRUE(v.DeserializeShortcuts(&sc));
    EXPECT_STREQ(v.GetShortcutKey(1), "F7");
    EXPECT_TRUE(v.ClearShortcuts());
    EXPECT_FALSE(v.IsKeyboardShortcutExists(1));
}

TEST_F(UserConfigTest, ProfilesAndConfigurationsWithoutAFile)
{
    TestUserConfig u(&m_product, nullptr);
    // Preset to 5 so that the check for 0 shows SaveConfig clears the code even when it writes
    // nothing.
    SCA_ULONG err = 5;
    EXPECT_TRUE(u.SaveConfig(&err)) << "no file yet: nothing to write";
    EXPECT_EQ(err, 0u);
    EXPECT_FALSE(std::filesystem::exists(Home() / "user.conf"));

    ReportCatcher reports;
    EXPECT_FALSE(u.Init(&m_product, "../x"));
    // The refused profile leaves the object usable, and a second Init with a valid one succeeds.
    // The profile is added as given between "user" and ".conf".
    ASSERT_TRUE(u.Init(&m_product, "_client"));
    EXPECT_STREQ(u.GetConfigFileName(), (Home() / "user_client.conf").c_str());

    // Used without Init as well: defaults, saving and shortcuts report success, while there are no
    // commands to count or to find by key.
    SPP_MgmConfigUser mgm(&m_product, nullptr);
    EXPECT_EQ(mgm.InitDefConfig(&m_product), 1);
    EXPECT_EQ(mgm.SaveConfig(&err), 1);
    EXPECT_EQ(mgm.ValidateShortcuts(SPP_PRODUCT_SERVER, 1), 1);
    EXPECT_EQ(mgm.GetCommandCount(), 0u);
    EXPECT_STREQ(mgm.GetKeyDescription(5), "");
    SPP_Command* cmd = nullptr;
    EXPECT_EQ(mgm.GetCommandByKey("F9", &cmd), 0);
}

TEST_F(UserConfigTest, PluginListIsSavedWithItsIdsAndLoadsIntoTheExistingModules)
{
    TestUserConfig u(&m_product, nullptr);
    ASSERT_TRUE(u.Init(&m_product, nullptr));
    SCA_ClsModuleList* plugins = u.GetPluginList();
    const char* names[] = {"Default File Classification Plugin", "Pictures"};
    // The list gives ids 0 and 1, and the modules get ids 100 and 101. Keeping the two apart shows
    // later that both are stored.
    for (const char* name : names) {
        auto* m = new SCA_ClsModuleInfo;
        m->SetModuleName(name);
        m->SetFileName((std::string(name) + ".xml").c_str());
        m->SetModuleVersion("2.1");
        m->SetProtected(1);
        m->SetMode(1);
        m->SetMatchCount(17);
        SCA_ULONG id = SCA_NONE;
        ASSERT_TRUE(plugins->AddItemToTail(m, name, &id));
        m->SetModuleId(id + 100);
    }
    // A removed module's id is never handed out again.
    SCA_ClsModuleInfo* gone = nullptr;
    // Takes out "Pictures", which has list id 1. The list hands the module back and the caller
    // must delete it.
    ASSERT_TRUE(plugins->DeleteItem(1, &gone));
    delete gone;
    auto* last = new SCA_ClsModuleInfo;
    last->SetModuleName("Music");
    // The cast selects the overload that takes a pointer for the new id; a plain null could also
    // be read as an id, as in the call with 2 further down.
    ASSERT_TRUE(plugins->AddItemToTail(last, "Music", static_cast<SCA_ULONG*>(nullptr)));
    SCA_ULONG err = 0;
    ASSERT_TRUE(u.SaveConfig(&err));

    TestUserConfig back(&m_product, nullptr);
    ASSERT_TRUE(back.Init(&m_product, nullptr));
    auto* stale = new SCA_ClsModuleInfo;
    stale->SetModuleName("stale");
    // Given id 2 on purpose, the same id "Music" has in the file, so the load must empty the list
    // before it fills it.
    ASSERT_TRUE(back.GetPluginList()->AddItemToTail(stale, "stale", 2));
    ASSERT_TRUE(back.LoadConfig());
    SCA_ClsModuleList* got = back.GetPluginList();
    ASSERT_EQ(got->Count(), 2u);
    SCA_ClsModuleInfo* m = nullptr;
    ASSERT_TRUE(got->GetModule("Default File Classification Plugin", &m));
    EXPECT_EQ(got->GetHead()->id, 0u);
    EXPECT_STREQ(m->GetFileName(), "Default File Classification Plugin.xml");
    EXPECT_STREQ(m->GetModuleVersion(), "2.1");
    EXPECT_EQ(m->IsProtected(), 1);
    EXPECT_EQ(m->GetMode(), 1u);
    EXPECT_EQ(m->GetModuleId(), 100u);
    EXPECT_EQ(m->GetMatchCount(), 0u) << "the match count belongs to a run";
    ASSERT_TRUE(got->GetModule("Music", &m));
    // "Music" has id 2 although only two modules are left, because id 1 went with "Pictures".
    EXPECT_EQ(got->GetTail()->id, 2u);
    EXPECT_FALSE(got->IsModuleExists("stale")) << "the stored list replaces the modules";
    EXPECT_FALSE(got->IsModuleExists("Pictures"));
    // The counter is restored along with the modules, so the next one added after a load gets 3.
    EXPECT_EQ(got->GetNextItemId(), 3u);
    EXPECT_TRUE(SameClearForm(u, back));
}

} // namespace
