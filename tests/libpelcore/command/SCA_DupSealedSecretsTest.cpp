// The start's check of a data root written by this product's own savers:
// each password the loaders open is looked at, wherever it is stored, and
// nothing a user typed into a name or a folder ever is, whatever it holds
// (the sealed prefix, a whole value sealed under another key, the
// placeholder of a kept password, the file's escape forms).
#include "DupConfigFixture.h"

#include "SCA_BatchCommandList.h"
#include "SCA_DataRootKey.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_SecretBox.h"
#include "SCA_SppUser.h"
#include "SCA_SqlInterface.h"
#include "SPP_CfgFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <regex>

using pelmr_test::DupConfigFixture;

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace dup_sealed_secrets {

namespace fs = std::filesystem;

const unsigned char kOtherKey[SCA_SECRET_KEY_SIZE] = {5, 4, 3, 2, 1};

class DupSealedSecretsTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        SCA_DataRootKey::Release();
    }
    void TearDown() override
    {
        SCA_DataRootKey::Release();
        DupConfigFixture::TearDown();
    }

    // Another data root's key in place of this one's, found by a program
    // that starts: the check's answer and what it said.
    int CheckWithAnotherKey(std::string* problem)
    {
        std::ofstream(SCA_GetSecretKeyPath(), std::ios::binary | std::ios::trunc)
            << std::string(reinterpret_cast<const char*>(kOtherKey), SCA_SECRET_KEY_SIZE);
        SCA_DataRootKey::Release();
        return SCA_DupSealedSecrets::CheckDataRoot(problem);
    }
};

// --- Every password a loader opens is looked at.

struct StoredCase {
    const char* name;
    // Stores one password (all else in clear or empty).
    std::function<void(SPP_Config&, SCA_DupConfigUser&)> store;
    // The file the refusal names.
    const char* file;
    friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

class StoredPasswordTest : public DupSealedSecretsTest, public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredPasswordTest, OpensWithItsKeyAndIsNamedUnderAnother)
{
    // The built-in account's password (in the product configuration, and
    // the user configuration's logins with it) are left empty, so that
    // only the one stored here is sealed.
    m_product->SetDefaultPassword("");
    m_user->SetServerPassword("");
    m_user->SetConnectPassword("");
    GetParam().store(*m_product, *m_user);
    ASSERT_TRUE(m_product->SaveConfig(nullptr));
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    SCA_DataRootKey::Release();

    std::string problem;
    EXPECT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;
    EXPECT_EQ(CheckWithAnotherKey(&problem), 0) << problem;
    EXPECT_NE(
        problem.find(std::string("Sealed passwords in ") + GetParam().file + " cannot be opened with the key file"),
        std::string::npos)
        << problem;
}

// The sealed values of a file, in their order.
std::vector<std::string> SealedIn(const std::string& text)
{
    std::vector<std::string> out;
    const std::regex sealed(std::string(SCA_SECRET_PREFIX) + "[A-Za-z0-9+/=]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), sealed); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// A save that changes nothing leaves the user configuration's bytes, and
// the product configuration's sealed values (it notes each save's time): a
// password sealed again with the text it held keeps its sealed value, in
// the program that sealed it and in one that read it at its start. A
// changed password is sealed anew.
TEST_P(StoredPasswordTest, ASaveThatChangesNothingKeepsTheSealedValues)
{
    GetParam().store(*m_product, *m_user);
    ASSERT_TRUE(m_product->SaveConfig(nullptr));
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    const fs::path file = Home() / GetParam().file;
    const std::vector<std::string> sealed = SealedIn(ReadFile(file));
    ASSERT_FALSE(sealed.empty());
    const std::string userConf = ReadFile(Home() / "user.conf");
    auto expectKept = [&] {
        EXPECT_EQ(SealedIn(ReadFile(file)), sealed);
        EXPECT_EQ(ReadFile(Home() / "user.conf"), userConf);
    };

    const std::vector<std::pair<const char*, std::function<int()>>> saves{
        {"the product configuration", [this] { return m_product->SaveConfig(nullptr); }},
        {"the user configuration", [this] { return m_user->SaveConfig(nullptr); }}};
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(save());
        expectKept();
    }

    // A program that starts on the data root and saves what it read.
    SCA_DataRootKey::Release();
    std::string problem;
    ASSERT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;
    SPP_Config product(ProductType());
    ASSERT_TRUE(product.Init("pelmr", nullptr));
    ASSERT_TRUE(product.LoadConfig(nullptr));
    SCA_DupConfigUser user(&product, nullptr);
    ASSERT_TRUE(user.Init(&product, nullptr));
    ASSERT_TRUE(user.LoadConfig(&product));
    ASSERT_TRUE(product.SaveConfig(nullptr));
    ASSERT_TRUE(user.SaveConfig(nullptr));
    expectKept();

    // A password changed is sealed anew, and read back as changed.
    user.SetEmailPassword("Pw-changed");
    ASSERT_TRUE(user.SaveConfig(nullptr));
    EXPECT_NE(ReadFile(Home() / "user.conf"), userConf);
    SCA_DupConfigUser again(&product, nullptr);
    ASSERT_TRUE(again.Init(&product, nullptr));
    ASSERT_TRUE(again.LoadConfig(&product));
    EXPECT_STREQ(again.GetEmailPassword(), "Pw-changed");
}

INSTANTIATE_TEST_SUITE_P(
    Places, StoredPasswordTest,
    testing::Values(
        StoredCase{"BuiltInAccount", [](SPP_Config& p, SCA_DupConfigUser&) { p.SetDefaultPassword("Pw-1"); },
                   "pelmr.conf"},
        StoredCase{"Mail", [](SPP_Config&, SCA_DupConfigUser& u) { u.SetEmailPassword("Pw-2"); }, "user.conf"},
        StoredCase{"Database", [](SPP_Config&, SCA_DupConfigUser& u) { u.SetOdbcPassword("Pw-3"); }, "user.conf"},
        StoredCase{"DataSource",
                   [](SPP_Config&, SCA_DupConfigUser& u) { u.SetOdbcDataSource("Driver=SQLite3;Uid=r;Pwd={Pw;4}"); },
                   "user.conf"},
        StoredCase{"ServerLogin", [](SPP_Config&, SCA_DupConfigUser& u) { u.SetServerPassword("Pw-5"); }, "user.conf"},
        StoredCase{"Connect", [](SPP_Config&, SCA_DupConfigUser& u) { u.SetConnectPassword("Pw-6"); }, "user.conf"},
        StoredCase{"NetworkScan", [](SPP_Config&, SCA_DupConfigUser& u) { u.SetNetScanPassword("Pw-7"); }, "user.conf"},
        StoredCase{"User",
                   [](SPP_Config&, SCA_DupConfigUser& u) {
                       ASSERT_TRUE(u.GetUserList()->AddUser("bob", "Pw-8", 0x7, nullptr));
                   },
                   "user.conf"},
        StoredCase{"NetworkShare",
                   [](SPP_Config&, SCA_DupConfigUser& u) {
                       SCA_NetShareInfo* share = nullptr;
                       ASSERT_TRUE(u.GetNetShares()->AddShare("//nas/photos", &share));
                       share->SetPassword("Pw-9");
                   },
                   "user.conf"},
        StoredCase{"NetworkDisk",
                   [](SPP_Config&, SCA_DupConfigUser& u) {
                       SCA_NetDisk* disk = nullptr;
                       ASSERT_TRUE(u.GetNetDisks()->AddDisk("//nas/media", &disk));
                       disk->SetPassword("Pw-10");
                   },
                   "user.conf"}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// The client's profile is a user configuration too.
TEST_F(DupSealedSecretsTest, TheClientsProfileIsLookedAt)
{
    SCA_DupConfigUser client(m_product.get(), nullptr);
    ASSERT_TRUE(client.Init(m_product.get(), "_client"));
    client.SetConnectPassword("Pw-of-the-client");
    ASSERT_TRUE(client.SaveConfig(nullptr));
    std::string problem;
    EXPECT_EQ(CheckWithAnotherKey(&problem), 0) << problem;
    EXPECT_NE(problem.find("Sealed passwords in user_client.conf cannot be opened"), std::string::npos) << problem;
}

// --- A save that seals nothing still keeps the key file: the data root's
// other files hold values sealed with the key the process holds.

TEST_F(DupSealedSecretsTest, SavesThatSealNothingPutATakenKeyFileBack)
{
    m_product->SetDefaultPassword("");
    m_user->SetServerPassword("");
    m_user->SetConnectPassword("");
    // One password sealed (the process holds its key from then on), then
    // none left in either file.
    m_user->SetEmailPassword("Pw-of-the-mail");
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    const std::string key = ReadFile(SCA_GetSecretKeyPath());
    ASSERT_EQ(key.size(), SCA_SECRET_KEY_SIZE);
    m_user->SetEmailPassword("");
    const std::vector<std::pair<const char*, std::function<int()>>> saves{
        {"the product configuration", [this] { return m_product->SaveConfig(nullptr); }},
        {"the user configuration", [this] { return m_user->SaveConfig(nullptr); }}};
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        fs::remove(SCA_GetSecretKeyPath());
        ASSERT_TRUE(save());
        EXPECT_EQ(ReadFile(SCA_GetSecretKeyPath()), key);
    }
    EXPECT_EQ(ReadFile(Home() / "user.conf").find(SCA_SECRET_PREFIX), std::string::npos);
}

// --- What a user typed is never looked at.

// Names holding the system's own markers, in every place a user names
// something the configurations keep: commands, their folders, users, jobs,
// shares, network disks, batch commands.
std::vector<std::string> Markers(const std::string& sealedElsewhere)
{
    const std::string body = sealedElsewhere.substr(sizeof(SCA_SECRET_PREFIX) - 1);
    return {"PMS1:Photos",
            "PMS1:",
            sealedElsewhere,
            "********",
            "Pwd=" + sealedElsewhere + ";Uid=x",
            "\\x50MS1:" + body,
            "F\\0" + sealedElsewhere,
            "keep\n" + sealedElsewhere,
            "keep\\" + sealedElsewhere};
}

TEST_F(DupSealedSecretsTest, NamesHoldingTheMarkersNeverKeepADataRootFromOpening)
{
    // Sealed under a key no data root here has: a name that holds it whole
    // is what a search of the file's text took for a password it cannot open.
    SCA_SecretBox stranger;
    const unsigned char strangerKey[SCA_SECRET_KEY_SIZE] = {42};
    ASSERT_TRUE(stranger.SetKey(strangerKey, sizeof(strangerKey)));
    std::string sealedElsewhere;
    ASSERT_TRUE(stranger.Seal("not-a-password", &sealedElsewhere));

    SCA_BatchCommandList batches;
    batches.SetFilePath((Home() / "batch_commands.conf").c_str());
    int n = 0;
    for (const std::string& marker : Markers(sealedElsewhere)) {
        SCOPED_TRACE(marker);
        const std::string unique = marker + " " + std::to_string(++n);
        SCA_ULONG id = 0;
        ASSERT_TRUE(m_user->GetCommandList()->AddCommand(unique.c_str(), &id));
        SCA_DupCommand* command = nullptr;
        ASSERT_TRUE(m_user->GetCommandList()->GetCommand(id, &command));
        ASSERT_TRUE(command->AddInputDir(("/srv/" + unique).c_str()));
        ASSERT_TRUE(m_user->GetUserList()->AddUser(unique.c_str(), "", 0x7, nullptr));
        SCA_PeriodicJob* job = nullptr;
        ASSERT_TRUE(m_user->GetPeriodicJobs()->AddJobA(unique.c_str(), &job));
        SCA_NetShareInfo* share = nullptr;
        ASSERT_TRUE(m_user->GetNetShares()->AddShare(("//nas/" + unique).c_str(), &share));
        share->SetUserName(unique.c_str());
        SCA_NetDisk* disk = nullptr;
        ASSERT_TRUE(m_user->GetNetDisks()->AddDisk(("//nas/" + unique).c_str(), &disk));
        SCA_BatchCommand* batch = nullptr;
        ASSERT_TRUE(batches.AddCommand(unique.c_str(), &batch));
        batch->AddCommand(id, unique.c_str());
    }
    m_product->SetDefaultPassword("");
    m_user->SetServerPassword("");
    m_user->SetConnectPassword("");
    ASSERT_TRUE(m_product->SaveConfig(nullptr));
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    ASSERT_TRUE(batches.Save());
    for (const char* file : {"user.conf", "batch_commands.conf"})
        ASSERT_NE(ReadFile(Home() / file).find(sealedElsewhere), std::string::npos) << file;

    // No password is stored: whatever key file stands, or none, opens it.
    std::string problem;
    EXPECT_EQ(CheckWithAnotherKey(&problem), 1) << problem;
    fs::remove(SCA_GetSecretKeyPath());
    SCA_DataRootKey::Release();
    EXPECT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;

    // With a password stored beside them, its own key opens the data root
    // and another's is refused for that password alone.
    SCA_DataRootKey::Release();
    m_user->SetEmailPassword("Pw-of-the-mail");
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    SCA_DataRootKey::Release();
    EXPECT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;
    EXPECT_EQ(CheckWithAnotherKey(&problem), 0) << problem;
    EXPECT_NE(problem.find("Sealed passwords in user.conf cannot be opened"), std::string::npos) << problem;
    EXPECT_EQ(problem.find("batch_commands.conf"), std::string::npos) << problem;
}

// --- A password is whatever was typed: it comes back byte for byte from
// an in-process copy and from the files after a restart, whatever it reads
// like (the sealed prefix, a whole sealed value, the copy's own mark).

struct PasswordPlace {
    const char* name;
    std::function<void(SPP_Config&, SCA_DupConfigUser&, const std::string&)> set;
    std::function<std::string(SPP_Config&, SCA_DupConfigUser&)> get;
    friend void PrintTo(const PasswordPlace& p, std::ostream* os) { *os << p.name; }
};

// A data source holding the password as its one value.
std::string DataSourceWith(const std::string& password)
{
    return "Driver=SQLite3;Uid=r;Pwd=" + SCA_SqlInterface::PasswordValue(password.c_str());
}

template <class Record>
std::string PasswordOf(int found, Record* record)
{
    return found && record ? record->GetPassword() : "(no record)";
}

class PasswordTextTest : public DupSealedSecretsTest, public testing::WithParamInterface<PasswordPlace> {
protected:
    // Every password text the table walks, by name.
    std::vector<std::pair<std::string, std::string>> Texts()
    {
        std::string sealedHere, sealedElsewhere;
        EXPECT_TRUE(SCA_SealSecret("not-a-password", &sealedHere));
        SCA_SecretBox stranger;
        EXPECT_TRUE(stranger.SetKey(kOtherKey, sizeof(kOtherKey)));
        EXPECT_TRUE(stranger.Seal("not-a-password", &sealedElsewhere));
        return {{"SealedPrefix", "PMS1:abc"},
                {"SealedPrefixAlone", "PMS1:"},
                {"WholeSealedValueOfThisKey", sealedHere},
                {"WholeSealedValueOfAnotherKey", sealedElsewhere},
                {"CopyMark", std::string(SPP_SECRET_CLEAR_MARK) + "abc"},
                {"CopyMarkBeforeSealed", std::string(SPP_SECRET_CLEAR_MARK) + sealedHere},
                {"Placeholder", SPP_SECRET_PLACEHOLDER_TEXT},
                {"NotUtf8", "\xE9"},
                {"DataSourceSeparators", ";PWD=x"},
                {"CopyMarkWithSeparatorsAndTrailingSpace", std::string(SPP_SECRET_CLEAR_MARK) + "a;PWD={b}=c "},
                {"SealedPrefixWithSeparators", "PMS1:a;b}=c"},
                {"Empty", ""}};
    }
};

TEST_P(PasswordTextTest, ComesBackWholeFromACopyAndAfterARestart)
{
    const PasswordPlace& place = GetParam();
    for (const auto& [label, text] : Texts()) {
        SCOPED_TRACE(label);
        place.set(*m_product, *m_user, text);
        ASSERT_EQ(place.get(*m_product, *m_user),
                  place.name == std::string("DataSource") ? DataSourceWith(text) : text);
        const std::string want = place.get(*m_product, *m_user);

        // In-process copies (the user configuration's clone, the product
        // configuration through its clear form). The placeholder stands for
        // "keep the copy's own password" there, as a client sends it.
        if (text != SPP_SECRET_PLACEHOLDER_TEXT) {
            std::unique_ptr<SCA_DupConfigUser> clone(m_user->Clone(m_product.get()));
            ASSERT_TRUE(clone);
            SPP_Config product(ProductType());
            SCA_ConfigObj clear("ProductConfig");
            ASSERT_TRUE(m_product->Serialize(&clear, SPP_SECRET_CLEAR));
            ASSERT_TRUE(product.Deserialize(&clear));
            EXPECT_EQ(place.get(product, *clone), want) << "copied";
        }

        // Saved, and read by a program that starts on the data root.
        ASSERT_TRUE(m_product->SaveConfig(nullptr));
        ASSERT_TRUE(m_user->SaveConfig(nullptr));
        for (const char* file : {"pelmr.conf", "user.conf"})
            EXPECT_EQ(ReadFile(Home() / file).find(SPP_SECRET_CLEAR_MARK), std::string::npos) << file;
        SCA_DataRootKey::Release();
        std::string problem;
        ASSERT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;
        SPP_Config product(ProductType());
        ASSERT_TRUE(product.Init("pelmr", nullptr));
        ASSERT_TRUE(product.LoadConfig(nullptr));
        SCA_DupConfigUser user(&product, nullptr);
        ASSERT_TRUE(user.Init(&product, nullptr));
        ASSERT_TRUE(user.LoadConfig(&product));
        EXPECT_EQ(place.get(product, user), want) << "after a restart";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PasswordTextTest,
    testing::Values(
        PasswordPlace{"BuiltInAccount",
                      [](SPP_Config& p, SCA_DupConfigUser&, const std::string& t) { p.SetDefaultPassword(t.c_str()); },
                      [](SPP_Config& p, SCA_DupConfigUser&) { return std::string(p.GetDefaultPassword()); }},
        PasswordPlace{"Mail",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) { u.SetEmailPassword(t.c_str()); },
                      [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetEmailPassword()); }},
        PasswordPlace{"Database",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) { u.SetOdbcPassword(t.c_str()); },
                      [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetOdbcPassword()); }},
        PasswordPlace{"DataSource",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) {
                          u.SetOdbcDataSource(DataSourceWith(t).c_str());
                      },
                      [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetOdbcDataSource()); }},
        PasswordPlace{"ServerLogin",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) { u.SetServerPassword(t.c_str()); },
                      [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetServerPassword()); }},
        PasswordPlace{"Connect",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) { u.SetConnectPassword(t.c_str()); },
                      [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetConnectPassword()); }},
        PasswordPlace{"NetworkScan",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) { u.SetNetScanPassword(t.c_str()); },
                      [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetNetScanPassword()); }},
        PasswordPlace{"User",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) {
                          SCA_SppUser* user = nullptr;
                          if (!u.GetUserList()->GetUser("bob", &user)) {
                              ASSERT_TRUE(u.GetUserList()->AddUser("bob", "", 0x7, &user));
                          }
                          user->SetPassword(t.c_str());
                      },
                      [](SPP_Config&, SCA_DupConfigUser& u) {
                          SCA_SppUser* user = nullptr;
                          const int found = u.GetUserList()->GetUser("bob", &user);
                          // A user's password is used to log in.
                          if (found && user && !user->CheckPassword(user->GetPassword()))
                              return std::string("(does not open)");
                          return PasswordOf(found, user);
                      }},
        PasswordPlace{"NetworkShare",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) {
                          SCA_NetShareInfo* share = nullptr;
                          if (!u.GetNetShares()->GetShare("//nas/photos", &share)) {
                              ASSERT_TRUE(u.GetNetShares()->AddShare("//nas/photos", &share));
                          }
                          share->SetPassword(t.c_str());
                      },
                      [](SPP_Config&, SCA_DupConfigUser& u) {
                          SCA_NetShareInfo* share = nullptr;
                          const int found = u.GetNetShares()->GetShare("//nas/photos", &share);
                          return PasswordOf(found, share);
                      }},
        PasswordPlace{"NetworkDisk",
                      [](SPP_Config&, SCA_DupConfigUser& u, const std::string& t) {
                          SCA_NetDisk* disk = nullptr;
                          if (!u.GetNetDisks()->GetDisk("//nas/media", &disk)) {
                              ASSERT_TRUE(u.GetNetDisks()->AddDisk("//nas/media", &disk));
                          }
                          disk->SetPassword(t.c_str());
                      },
                      [](SPP_Config&, SCA_DupConfigUser& u) {
                          SCA_NetDisk* disk = nullptr;
                          const int found = u.GetNetDisks()->GetDisk("//nas/media", &disk);
                          return PasswordOf(found, disk);
                      }}),
    [](const testing::TestParamInfo<PasswordPlace>& info) { return std::string(info.param.name); });

// A file stored by an earlier build holds each password sealed, a password
// beginning as a sealed value does among them: it loads as it is.
TEST_F(DupSealedSecretsTest, AFileOfAnEarlierBuildLoads)
{
    std::string sealedPrefix, sealedPlain;
    ASSERT_TRUE(SCA_SealSecret("PMS1:abc", &sealedPrefix));
    ASSERT_TRUE(SCA_SealSecret("Pw-old", &sealedPlain));
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    SCA_ConfigObj file;
    const fs::path path = Home() / "user.conf";
    ASSERT_TRUE(file.Load(path.c_str()));
    ASSERT_TRUE(file.SetField("EmailPassword", sealedPrefix.c_str()));
    ASSERT_TRUE(file.SetField("OdbcPassword", sealedPlain.c_str()));
    ASSERT_TRUE(file.Save(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, nullptr, 0600));
    SCA_DataRootKey::Release();
    std::string problem;
    ASSERT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;
    SCA_DupConfigUser user(m_product.get(), nullptr);
    ASSERT_TRUE(user.Init(m_product.get(), nullptr));
    ASSERT_TRUE(user.LoadConfig(m_product.get()));
    EXPECT_STREQ(user.GetEmailPassword(), "PMS1:abc");
    EXPECT_STREQ(user.GetOdbcPassword(), "Pw-old");
}

// A file an earlier build wrote with its passwords in clear holds what was
// typed, the clear form's mark included (no file is written with the mark):
// each loads as it stands, is sealed at once and reads the same after a
// restart; a copy made within the process still reads its own mark.
TEST_F(DupSealedSecretsTest, AFileOfAnEarlierBuildInClearLoadsItsPasswordsAsTyped)
{
    const std::string mark = SPP_SECRET_CLEAR_MARK;
    const std::string dataSource = DataSourceWith(mark + "ds");
    ASSERT_TRUE(m_user->SaveConfig(nullptr));
    SCA_ConfigObj file;
    const fs::path path = Home() / "user.conf";
    ASSERT_TRUE(file.Load(path.c_str()));
    ASSERT_TRUE(file.SetField("EmailPassword", (mark + "abc").c_str()));
    ASSERT_TRUE(file.SetField("OdbcPassword", mark.c_str()));
    ASSERT_TRUE(file.SetField("OdbcDataSource", dataSource.c_str()));
    ASSERT_TRUE(file.Save(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, nullptr, 0600));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "after a restart" : "first load");
        SCA_DataRootKey::Release();
        std::string problem;
        ASSERT_EQ(SCA_DupSealedSecrets::CheckDataRoot(&problem), 1) << problem;
        SCA_DupConfigUser user(m_product.get(), nullptr);
        ASSERT_TRUE(user.Init(m_product.get(), nullptr));
        ASSERT_TRUE(user.LoadConfig(m_product.get()));
        EXPECT_EQ(user.GetEmailPassword(), mark + "abc");
        EXPECT_EQ(user.GetOdbcPassword(), mark);
        EXPECT_EQ(user.GetOdbcDataSource(), dataSource);
        const std::string stored = ReadFile(path);
        EXPECT_EQ(stored.find(SPP_SECRET_CLEAR_MARK), std::string::npos) << "sealed at once";
        std::unique_ptr<SCA_DupConfigUser> clone(user.Clone(m_product.get()));
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetEmailPassword(), mark + "abc") << "copied";
        EXPECT_EQ(clone->GetOdbcDataSource(), dataSource) << "copied";
    }
}

// The mark a clear copy adds never pushes a password that fills its place
// over its bound: the longest one, beginning as a sealed value or as the
// mark does, comes back whole from a copy and after a restart, and so does
// a data source that fills its place with such a password in it.
TEST_F(DupSealedSecretsTest, TheLongestPasswordsComeBackWholeWhateverTheyBeginWith)
{
    const std::size_t longest = SCA_NAME_SIZE - 1;
    for (const std::string begin : {"PMS1:", SPP_SECRET_CLEAR_MARK, "PMSC:PMS1:", "plain"}) {
        SCOPED_TRACE(begin);
        const std::string password = begin + std::string(longest - begin.size(), 'x');
        std::string dataSource = DataSourceWith(begin);
        dataSource += std::string(longest - dataSource.size(), 'y');
        m_user->SetEmailPassword(password.c_str());
        m_user->SetOdbcDataSource(dataSource.c_str());
        ASSERT_EQ(m_user->GetEmailPassword(), password);
        ASSERT_EQ(m_user->GetOdbcDataSource(), dataSource);
        std::unique_ptr<SCA_DupConfigUser> clone(m_user->Clone(m_product.get()));
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetEmailPassword(), password) << "copied";
        EXPECT_EQ(clone->GetOdbcDataSource(), dataSource) << "copied";
        ASSERT_TRUE(m_user->SaveConfig(nullptr));
        SCA_DataRootKey::Release();
        SCA_DupConfigUser user(m_product.get(), nullptr);
        ASSERT_TRUE(user.Init(m_product.get(), nullptr));
        ASSERT_TRUE(user.LoadConfig(m_product.get()));
        EXPECT_EQ(user.GetEmailPassword(), password) << "after a restart";
        EXPECT_EQ(user.GetOdbcDataSource(), dataSource) << "after a restart";
    }
}

// --- A sealed value is given again only to the record that held it: a
// record made where another was, with the same password, is sealed anew,
// so that two passwords never show as equal.
TEST_F(DupSealedSecretsTest, ARecordMadeWhereAnotherWasIsSealedAnew)
{
    alignas(SCA_SppUser) unsigned char storage[sizeof(SCA_SppUser)];
    auto sealedOf = [](SCA_SppUser* user) {
        SCA_ConfigObj obj("User");
        EXPECT_TRUE(user->Serialize(&obj, SPP_SECRET_SEALED));
        const char* text = obj.GetFieldText("Password");
        return std::string(text ? text : "");
    };
    SCA_SppUser* first = new (storage) SCA_SppUser("alice", "Same-pw", 0x7);
    const std::string sealed = sealedOf(first);
    ASSERT_TRUE(SCA_SecretBox::IsSealed(sealed.c_str()));
    // The same record saved again keeps its sealed value.
    EXPECT_EQ(sealedOf(first), sealed);
    // Read back from what was stored, it keeps it too.
    SCA_ConfigObj stored("User");
    ASSERT_TRUE(first->Serialize(&stored, SPP_SECRET_SEALED));
    first->~SCA_SppUser();

    SCA_SppUser* second = new (storage) SCA_SppUser("bob", "Same-pw", 0x7);
    EXPECT_NE(sealedOf(second), sealed);
    second->~SCA_SppUser();

    // One read from the stored value keeps it; one made in its place is
    // sealed anew.
    SCA_SppUser* read = new (storage) SCA_SppUser("", "", 0);
    ASSERT_TRUE(read->Deserialize(&stored));
    EXPECT_EQ(sealedOf(read), sealed);
    read->~SCA_SppUser();
    SCA_SppUser* made = new (storage) SCA_SppUser("carol", "", 0x7);
    made->SetPassword("Same-pw");
    EXPECT_NE(sealedOf(made), sealed);
    made->~SCA_SppUser();
}

} // namespace dup_sealed_secrets
