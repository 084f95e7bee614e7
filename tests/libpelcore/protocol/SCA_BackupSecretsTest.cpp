// The passwords of a configuration put in place whole: a copy of a data
// root's user.conf is read by a client without meeting its seals and sent
// with them as they were, the server's key decides which open, and what the
// server ends up without is named, each once.
#include "DupConfigFixture.h"

#include "SCA_BackupSecrets.h"
#include "SCA_KeptSecrets.h"
#include "SCA_SecretBox.h"
#include "SCA_SppUserList.h"
#include "SPP_CfgFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pelmr_test::DupConfigFixture;

class BackupSecretsTest : public DupConfigFixture {
protected:
    // A user entry of the tree's user list, by name; null when none.
    static SCA_ConfigObj* UserEntry(SCA_ConfigObj* tree, const char* name)
    {
        SCA_ConfigObj* users = nullptr;
        if (!tree->GetField("UserList", &users))
            return nullptr;
        for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
            auto* entry = static_cast<SCA_ConfigObj*>(f);
            const char* n = f->IsConfigObj() ? entry->GetFieldText("UserName") : nullptr;
            if (n && std::string(n) == name)
                return entry;
        }
        return nullptr;
    }

    std::string SealedElsewhere(const char* plain)
    {
        SCA_SecretBox other;
        std::string sealed;
        EXPECT_TRUE(other.LoadKey(Path("other.key").c_str(), 1));
        EXPECT_TRUE(other.Seal(plain, &sealed));
        return sealed;
    }
};

// A copy of user.conf: carol's password and one of the data source's two
// sealed with another data root's key, the rest with this one's. A client
// reads it without meeting a seal and sends every seal as the file holds
// it; a server of this data root opens its own and takes the others empty,
// and those are what it lacks.
TEST_F(BackupSecretsTest, SealsGoToTheServerAsTheFileHoldsThemAndItsKeyDecides)
{
    SCA_SppUser* user = nullptr;
    ASSERT_TRUE(m_user->GetUserList()->AddUser("carol", "Carol-1", 1, &user));
    ASSERT_TRUE(m_user->GetUserList()->AddUser("dave", "Dave-2", 1, &user));
    m_user->SetEmailPassword("Mail-3");
    m_user->SetOdbcDataSource("Driver=SQLite3;Database=/r.db;Pwd=Source-4;Password=Source-5");
    SCA_ConfigObj copy("UserConfig");
    ASSERT_TRUE(m_user->Serialize(&copy, SPP_SECRET_SEALED));
    const std::string carol = SealedElsewhere("Carol-1");
    UserEntry(&copy, "carol")->SetField("Password", carol.c_str());
    std::string dataSource = copy.GetFieldText("OdbcDataSource");
    dataSource = dataSource.substr(0, dataSource.find("Password=") + 9) + SealedElsewhere("Source-5");
    copy.SetField("OdbcDataSource", dataSource.c_str());
    const std::string daveSealed = UserEntry(&copy, "dave")->GetFieldText("Password");
    ASSERT_TRUE(SCA_SecretBox::IsSealed(daveSealed.c_str()));
    const std::vector<SCA_BackupSecrets::Held> held = SCA_BackupSecrets::HeldBy(&copy);

    pelmr_test::ReportCatcher catcher;
    SCA_BackupSecrets::Sealed sealed;
    ASSERT_EQ(sealed.TakeOut(&copy), 1);
    const std::vector<std::string> labels = sealed.Labels();
    for (const char* label :
         {"e-mail password", "password in the data source", "password of user carol", "password of user dave"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    SCA_DupConfigUser read(m_product.get(), nullptr);
    ASSERT_TRUE(read.Deserialize(m_product.get(), &copy, SCA_DUP_CFG_ALL));
    EXPECT_TRUE(catcher.Entries().empty()) << catcher.Entries().front().text;
    SCA_ConfigObj sent("UserConfig");
    ASSERT_TRUE(read.SerializeWhole(&sent, SPP_SECRET_CLEAR));
    sealed.PutBack(&sent);
    EXPECT_EQ(std::string(UserEntry(&sent, "carol")->GetFieldText("Password")), carol);
    EXPECT_EQ(std::string(UserEntry(&sent, "dave")->GetFieldText("Password")), daveSealed);
    EXPECT_EQ(std::string(sent.GetFieldText("OdbcDataSource")), dataSource);

    // The server of this data root: its key opens all but the two, which
    // are named and then read as empty without a report. A user's password
    // opens to its clear text; the mail password and the data source's own
    // stand for what the server holds for the same place, which it keeps.
    EXPECT_EQ(SCA_BackupSecrets::OpenSealed(&sent),
              (std::vector<std::string>{"password in the data source", "password of user carol"}));
    EXPECT_STREQ(UserEntry(&sent, "dave")->GetFieldText("Password"), "Dave-2");
    EXPECT_STREQ(sent.GetFieldText("EmailPassword"), "********");
    const std::string emptied = UserEntry(&sent, "carol")->GetFieldText("Password");
    EXPECT_TRUE(SCA_SecretBox::IsSealed(emptied.c_str()) && emptied != carol) << emptied;
    const std::size_t reports = catcher.Entries().size();
    SCA_ConfigObj stored("UserConfig");
    ASSERT_TRUE(m_user->Serialize(&stored, SPP_SECRET_CLEAR));
    SCA_KeptSecrets::Resolve(&sent, &stored, nullptr);
    SCA_DupConfigUser server(m_product.get(), nullptr);
    ASSERT_TRUE(server.Deserialize(m_product.get(), &sent, SCA_DUP_CFG_ALL));
    EXPECT_EQ(catcher.Entries().size(), reports);
    EXPECT_STREQ(server.GetEmailPassword(), "Mail-3");
    EXPECT_STREQ(server.GetOdbcDataSource(), "Driver=SQLite3;Database=/r.db;Pwd=Source-4;Password=");
    SCA_SppUser* emptyCarol = nullptr;
    ASSERT_TRUE(server.GetUserList()->GetUser("carol", &emptyCarol));
    EXPECT_STREQ(emptyCarol->GetPassword(), "");
    SCA_ConfigObj served("UserConfig");
    ASSERT_TRUE(server.Serialize(&served, SPP_SECRET_PLACEHOLDER));
    EXPECT_EQ(SCA_BackupSecrets::Missing(&served, held),
              (std::vector<std::string>{"password in the data source", "password of user carol"}));
}

// What a seal of this data root's key becomes on the server depends only on
// where it stands: a login's password its clear text, a password the server
// sends somewhere the placeholder (the one it holds for that place), and a
// seal in any other field stays as sent, never opened. A client takes out
// and puts back the very same ones.
TEST_F(BackupSecretsTest, OpenSealedTakesASealByItsPlace)
{
    std::string sealed;
    ASSERT_TRUE(SCA_SealSecret("Pw-9", &sealed));
    struct Case {
        std::vector<const char*> path;
        const char* field;
        const char* becomes;
    };
    const Case cases[] = {
        {{}, "ServerPassword", "Pw-9"},
        {{"UserList", "1"}, "Password", "Pw-9"},
        {{}, "EmailPassword", "********"},
        {{}, "OdbcPassword", "********"},
        {{}, "ConnectPassword", "********"},
        {{}, "NetScanPassword", "********"},
        {{"NetShares", "1"}, "Password", "********"},
        {{"NetDisks", "1"}, "Password", "********"},
        {{}, "ProxyServer", nullptr},
        {{"UserList", "1"}, "UserName", nullptr},
        {{"NetShares", "1"}, "ShareName", nullptr},
        {{"CommandList", "1"}, "Password", nullptr},
        {{"CustomConfigs", "Mail"}, "EmailPassword", nullptr},
        {{"UserList"}, "Password", nullptr},
    };
    for (const Case& c : cases) {
        std::string where;
        for (const char* step : c.path)
            where += std::string(step) + "/";
        where += c.field;
        SCA_ConfigObj tree("UserConfig");
        SCA_ConfigObj* at = &tree;
        for (const char* step : c.path)
            at = at->AddConfigObj(step);
        at->AddField(c.field, sealed.c_str());
        SCA_ConfigObj copy("UserConfig");
        ASSERT_TRUE(copy.SetContent(&tree));

        EXPECT_TRUE(SCA_BackupSecrets::OpenSealed(&tree).empty()) << where;
        EXPECT_STREQ(at->GetFieldText(c.field), c.becomes ? c.becomes : sealed.c_str()) << where;

        SCA_BackupSecrets::Sealed taken;
        EXPECT_EQ(taken.TakeOut(&copy), c.becomes ? 1 : 0) << where;
        SCA_BackupSecrets::SealedAsKept(&copy);
        SCA_ConfigObj* left = &copy;
        for (const char* step : c.path)
            ASSERT_TRUE(left->GetField(step, &left)) << where;
        EXPECT_STREQ(left->GetFieldText(c.field), c.becomes ? "" : sealed.c_str()) << where;
    }
}

// Before the server sees it, a client counts a sealed password as one the
// server keeps: its own check asks no right for it.
TEST_F(BackupSecretsTest, SealedCountsAsKeptForTheClientsCheck)
{
    SCA_ConfigObj tree("UserConfig");
    tree.SetField("EmailPassword", SealedElsewhere("Mail-3").c_str());
    tree.SetField("OdbcDataSource", ("Driver=SQLite3;Pwd=" + SealedElsewhere("Source-4") + ";Uid=x").c_str());
    SCA_BackupSecrets::SealedAsKept(&tree);
    EXPECT_STREQ(tree.GetFieldText("EmailPassword"), "********");
    EXPECT_STREQ(tree.GetFieldText("OdbcDataSource"), "Driver=SQLite3;Pwd=********;Uid=x");
}

// What a server holds after a restore against what the file held: each
// password it lacks named once, an entry it does not list not at all, the
// entries found by their names wherever they stand.
TEST_F(BackupSecretsTest, MissingNamesWhatTheServerHoldsNone)
{
    SCA_SppUser* user = nullptr;
    ASSERT_TRUE(m_user->GetUserList()->AddUser("carol", "Carol-1", 1, &user));
    ASSERT_TRUE(m_user->GetUserList()->AddUser("erin", "Erin-6", 1, &user));
    m_user->SetEmailPassword("Mail-3");
    m_user->SetOdbcPassword("Odbc-7");
    SCA_ConfigObj file("UserConfig");
    ASSERT_TRUE(m_user->Serialize(&file, SPP_SECRET_PLACEHOLDER));
    const std::vector<SCA_BackupSecrets::Held> held = SCA_BackupSecrets::HeldBy(&file);

    SCA_ConfigObj served("UserConfig");
    ASSERT_TRUE(served.SetContent(&file));
    EXPECT_TRUE(SCA_BackupSecrets::Missing(&served, held).empty());
    served.SetField("EmailPassword", "");
    UserEntry(&served, "carol")->SetField("Password", "");
    // erin is not the server's any more: not named.
    UserEntry(&served, "erin")->SetField("UserName", "frank");
    UserEntry(&served, "frank")->SetField("Password", "");
    const std::vector<std::string> missing = SCA_BackupSecrets::Missing(&served, held);
    EXPECT_EQ(missing, (std::vector<std::string>{"e-mail password", "password of user carol"}));
    EXPECT_EQ(SCA_BackupSecrets::Joined({"a", "b", "a"}), "a, b");

    // A user the file lists without a password (a client's backup holds
    // none of a user's) is named when the server holds none for it either.
    UserEntry(&file, "carol")->DeleteField("Password");
    const std::vector<SCA_BackupSecrets::Held> listed = SCA_BackupSecrets::HeldBy(&file);
    EXPECT_EQ(SCA_BackupSecrets::Missing(&served, listed),
              (std::vector<std::string>{"e-mail password", "password of user carol"}));
    UserEntry(&served, "carol")->SetField("Password", "********");
    EXPECT_EQ(SCA_BackupSecrets::Missing(&served, listed), (std::vector<std::string>{"e-mail password"}));
}

// A user whose password a file holds is named as every message names a
// user: a backslash doubled and a byte that is not UTF-8 escaped, so two
// users never read alike.
TEST_F(BackupSecretsTest, AUserIsNamedInTheOneShownForm)
{
    SCA_SppUser* user = nullptr;
    for (const char* name : {"back\\slash", "caf\xe9", "caf\xe8"})
        ASSERT_TRUE(m_user->GetUserList()->AddUser(name, "Pass-1", 1, &user)) << name;
    SCA_ConfigObj copy("UserConfig");
    ASSERT_TRUE(m_user->Serialize(&copy, SPP_SECRET_SEALED));
    std::vector<std::string> labels;
    for (const SCA_BackupSecrets::Held& h : SCA_BackupSecrets::HeldBy(&copy))
        labels.push_back(h.label);
    for (const char* label :
         {"password of user back\\\\slash", "password of user caf\\xe9", "password of user caf\\xe8"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
}

} // namespace
