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

#include <gtest/gtest.h>

#include <functional>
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

} // namespace dup_sealed_secrets
