/*
 * Seals short secrets into prefixed text and opens them again, first with keys set by hand on a
 * box, then through SCA_SealSecret and SCA_OpenSecret, which share a key file in the sandbox's
 * home. Around the round trip it checks the failures: wrong key, damaged text, short key file and
 * missing key file. The failing paths run under a ReportCatcher, which lets a test look at the
 * reported errors.
 */
#include "SCA_SecretBox.h"

#include "SCA_DataRootKey.h"

#include "TestSandbox.h"

#include <sys/stat.h>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

namespace {

const unsigned char kKeyA[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// The other 31 bytes are filled with zeros, so sizeof still gives the 32 bytes of a full key.
const unsigned char kKeyB[32] = {9};

class SecretBoxTest : public Sandbox {};

TEST_F(SecretBoxTest, SealedTextOpensWithTheSameKeyOnlyAndNeverShowsThePlainText)
{
    SCA_SecretBox a;
    SCA_SecretBox b;
    ASSERT_TRUE(a.SetKey(kKeyA, sizeof(kKeyA)));
    ASSERT_TRUE(b.SetKey(kKeyB, sizeof(kKeyB)));

    std::string s1;
    std::string s2;
    ASSERT_TRUE(a.Seal("correct horse", &s1));
    ASSERT_TRUE(a.Seal("correct horse", &s2));
    // rfind with position 0 tries the match at the start alone, which makes it a "starts with"
    // test.
    EXPECT_EQ(s1.rfind(SCA_SECRET_PREFIX, 0), 0u);
    EXPECT_NE(s1, s2) << "every seal takes a fresh nonce";
    EXPECT_EQ(s1.find("correct"), std::string::npos);

    std::string plain;
    ASSERT_TRUE(a.Open(s1.c_str(), &plain));
    EXPECT_EQ(plain, "correct horse");

    ReportCatcher reports;
    // A failed Open must leave the output as it was; the marker would show a partial or wrong text
    // written to it.
    plain = "untouched";
    EXPECT_FALSE(b.Open(s1.c_str(), &plain));
    EXPECT_EQ(plain, "untouched");
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "does not open"));
    // The error report must not carry the secret either.
    EXPECT_FALSE(reports.HasText("correct horse"));
}

TEST_F(SecretBoxTest, DamagedTextsAreRefused)
{
    SCA_SecretBox box;
    ASSERT_TRUE(box.SetKey(kKeyA, sizeof(kKeyA)));
    std::string sealed;
    ASSERT_TRUE(box.Seal("secret", &sealed));

    std::string flipped = sealed;
    char& c = flipped[flipped.size() / 2];
    // The replacement differs whatever stood there: 'A' turns into 'B', any other character into
    // 'A'.
    c = c == 'A' ? 'B' : 'A';
    // One changed character, a tail cut by four, a prefix with nothing or too little behind it,
    // and a sound body under another prefix.
    const std::string cases[] = {
        flipped,
        sealed.substr(0, sealed.size() - 4),
        std::string(SCA_SECRET_PREFIX),
        std::string(SCA_SECRET_PREFIX) + "!!!!",
        std::string(SCA_SECRET_PREFIX) + "AAAA",
        "PMS2:" + sealed.substr(5),
    };
    ReportCatcher reports;
    for (const std::string& text : cases) {
        std::string plain;
        EXPECT_FALSE(box.Open(text.c_str(), &plain)) << text;
    }
}

TEST_F(SecretBoxTest, KeyFileIsMadeOnceWithMode0600AndSharedByLaterSeals)
{
    std::string sealed;
    ASSERT_TRUE(SCA_SealSecret("pw", &sealed));
    std::string keyPath = SCA_GetSecretKeyPath();
    EXPECT_EQ(keyPath, (Home() / SCA_SECRET_KEY_FILE).string());
    struct stat st;
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    std::string key1 = ReadFile(keyPath);

    std::string again;
    ASSERT_TRUE(SCA_SealSecret("pw2", &again));
    // A second seal must reuse the key; a new one in the file would leave the first text unable to
    // open.
    EXPECT_EQ(ReadFile(keyPath), key1);
    std::string plain;
    ASSERT_TRUE(SCA_OpenSecret(sealed.c_str(), &plain));
    EXPECT_EQ(plain, "pw");

    // An empty secret needs no key and stays empty.
    ASSERT_TRUE(SCA_SealSecret("", &again));
    EXPECT_TRUE(again.empty());
}

TEST_F(SecretBoxTest, DamagedOrMissingKeyFileIsReportedNotUsed)
{
    std::string sealed;
    ASSERT_TRUE(SCA_SealSecret("pw", &sealed));
    std::string keyPath = SCA_GetSecretKeyPath();

    ReportCatcher reports;
    // Four bytes where a key takes 32.
    WriteFile("short.key", "0123");
    SCA_SecretBox box;
    EXPECT_FALSE(box.LoadKey(Path("short.key").c_str(), 0));
    // After a failed load the box must not count as keyed.
    EXPECT_FALSE(box.HasKey());
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "damaged"));

    // Opening never makes a new key: the old secrets could not open with it.
    // (A program starting on the data root reads the key file anew.)
    std::remove(keyPath.c_str());
    // Sealing above has already brought the key into this process; unless it is dropped, the open
    // could succeed without looking for the removed file.
    SCA_DataRootKey::Release();
    std::string plain;
    EXPECT_FALSE(SCA_OpenSecret(sealed.c_str(), &plain));
    EXPECT_FALSE(std::filesystem::exists(keyPath));
}

} // namespace
