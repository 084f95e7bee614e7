// The one key a process seals and opens its data root's secrets with: a key
// file taken away, replaced by another data root's key or damaged while the
// process runs is put back from the held key before anything is sealed, and
// never answered with a new key; where it cannot be put back, nothing is
// sealed and the report says why.
#include "SCA_DataRootKey.h"
#include "SCA_SecretBox.h"

#include "ImmutableDir.h"
#include "TestSandbox.h"

#include <functional>
#include <sys/stat.h>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;
namespace fs = std::filesystem;

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace data_root_key {

class DataRootKeyTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Each test opens its data root as a starting program does.
        SCA_DataRootKey::Release();
        ASSERT_TRUE(SCA_SealSecret("first", &m_first));
        m_key = ReadFile(KeyPath());
        ASSERT_EQ(m_key.size(), SCA_SECRET_KEY_SIZE);
    }
    void TearDown() override
    {
        SCA_DataRootKey::Release();
        Sandbox::TearDown();
    }

    static fs::path KeyPath() { return SCA_GetSecretKeyPath(); }

    std::string m_first;
    std::string m_key;
};

struct KeyEvent {
    const char* name;
    // Done to the key file while the process holds its key.
    std::function<void(const fs::path& key)> spoil;
    // What then stands kept aside as "secret.key.bad" ("" for nothing), or
    // whether it is the link.
    std::string keptAside;
    bool keptIsLink;
    // Part of the warning of the put-back.
    const char* says;
    friend void PrintTo(const KeyEvent& e, std::ostream* os) { *os << e.name; }
};

class KeyEventTest : public DataRootKeyTest, public testing::WithParamInterface<KeyEvent> {};

// A seal and a bare save (KeepKeyFile) each put the held key back: the key
// file holds it again with mode 0600, what stood there is kept aside, and
// every value, the earlier and the new, opens with that one key.
TEST_P(KeyEventTest, HeldKeyIsPutBackBeforeASealAndAtASave)
{
    const KeyEvent& e = GetParam();
    for (const bool bySeal : {true, false}) {
        SCOPED_TRACE(bySeal ? "a seal" : "a save that seals nothing");
        std::error_code ec;
        fs::remove(Home() / "secret.key.bad", ec);
        e.spoil(KeyPath());
        ReportCatcher reports;
        std::string sealed;
        if (bySeal) {
            ASSERT_TRUE(SCA_SealSecret("second", &sealed));
        } else {
            ASSERT_TRUE(SCA_DataRootKey::KeepKeyFile());
        }
        EXPECT_EQ(ReadFile(KeyPath()), m_key);
        struct stat st;
        ASSERT_EQ(lstat(KeyPath().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(reports.Has(SCA_LEVEL_WARNING, std::string("the key file ") + KeyPath().string() + " " + e.says))
            << (reports.Entries().empty() ? "" : reports.Entries().back().text);
        if (e.keptIsLink) {
            EXPECT_TRUE(fs::is_symlink(Home() / "secret.key.bad"));
        } else if (e.keptAside.empty()) {
            EXPECT_FALSE(fs::exists(Home() / "secret.key.bad"));
        } else {
            EXPECT_EQ(ReadFile(Home() / "secret.key.bad"), e.keptAside);
        }
        SCA_SecretBox fileKey;
        ASSERT_TRUE(fileKey.LoadKey(KeyPath().c_str(), 0));
        std::string plain;
        ASSERT_TRUE(fileKey.Open(m_first.c_str(), &plain));
        EXPECT_EQ(plain, "first");
        if (bySeal) {
            ASSERT_TRUE(fileKey.Open(sealed.c_str(), &plain));
            EXPECT_EQ(plain, "second");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, KeyEventTest,
    testing::Values(
        KeyEvent{"TakenAway", [](const fs::path& key) { fs::remove(key); }, "", false, "was gone; it is put back"},
        KeyEvent{"AnotherDataRootsKey",
                 [](const fs::path& key) {
                     fs::remove(key);
                     std::ofstream(key, std::ios::binary) << std::string(SCA_SECRET_KEY_SIZE, 'k');
                 },
                 std::string(SCA_SECRET_KEY_SIZE, 'k'), false, "held another key or was damaged; it is kept as"},
        KeyEvent{"Damaged",
                 [](const fs::path& key) { std::ofstream(key, std::ios::binary | std::ios::trunc) << "damaged"; },
                 "damaged", false, "held another key or was damaged; it is kept as"},
        // A link is no key file of this data root, wherever it leads.
        KeyEvent{"ALinkInItsPlace",
                 [](const fs::path& key) {
                     fs::rename(key, key.string() + ".elsewhere");
                     fs::create_symlink(key.string() + ".elsewhere", key);
                 },
                 "", true, "held another key or was damaged; it is kept as"}),
    [](const testing::TestParamInfo<KeyEvent>& info) { return std::string(info.param.name); });

// An open takes the held key, whatever the key file now holds, and makes no
// key file: the values the process read stay readable to it.
TEST_F(DataRootKeyTest, OpensWithTheHeldKeyAndMakesNoKeyFile)
{
    fs::remove(KeyPath());
    std::string plain;
    ASSERT_TRUE(SCA_OpenSecret(m_first.c_str(), &plain));
    EXPECT_EQ(plain, "first");
    EXPECT_FALSE(fs::exists(KeyPath()));

    std::ofstream(KeyPath(), std::ios::binary) << std::string(SCA_SECRET_KEY_SIZE, 'k');
    ASSERT_TRUE(SCA_OpenSecret(m_first.c_str(), &plain));
    EXPECT_EQ(plain, "first");
    EXPECT_EQ(ReadFile(KeyPath()), std::string(SCA_SECRET_KEY_SIZE, 'k'));
}

// Where the key cannot be put back (the data root takes no new file), the
// seal fails, says why and names the key file; no value is sealed with a
// key the data root does not keep, and none is made.
TEST_F(DataRootKeyTest, ASealThatCannotPutTheKeyBackIsRefusedAndSaysWhy)
{
    fs::remove(KeyPath());
    if (!pelmr_test::SetImmutable(Home(), true))
        GTEST_SKIP() << "the file system takes no immutable flag here";
    ReportCatcher reports;
    std::string sealed;
    const int ok = SCA_SealSecret("second", &sealed);
    const int kept = SCA_DataRootKey::KeepKeyFile();
    pelmr_test::SetImmutable(Home(), false);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(sealed.empty());
    EXPECT_FALSE(kept);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "the key file " + KeyPath().string() +
                                                 " is gone and cannot be put back (Operation not permitted)"));
    EXPECT_FALSE(fs::exists(KeyPath()));

    // Once it can, the held key comes back, not a new one.
    ASSERT_TRUE(SCA_SealSecret("second", &sealed));
    EXPECT_EQ(ReadFile(KeyPath()), m_key);
}

// A process that lets its key go (as one that starts anew) reads the key
// file again: another data root's key then opens nothing, and the process
// makes no key while a key file stands.
TEST_F(DataRootKeyTest, AReleasedKeyIsReadAgainFromTheKeyFile)
{
    std::ofstream(KeyPath(), std::ios::binary | std::ios::trunc) << std::string(SCA_SECRET_KEY_SIZE, 'k');
    SCA_DataRootKey::Release();
    ReportCatcher reports;
    std::string plain;
    EXPECT_FALSE(SCA_OpenSecret(m_first.c_str(), &plain));
    std::string sealed;
    ASSERT_TRUE(SCA_SealSecret("second", &sealed));
    EXPECT_EQ(ReadFile(KeyPath()), std::string(SCA_SECRET_KEY_SIZE, 'k'));
}

} // namespace data_root_key
