// The check a program makes before it reads its configuration: every sealed
// value in the data root's configuration files must open with the key file,
// or nothing goes on; the check itself changes no file and makes no key.
#include "SCA_SecretBox.h"
#include "SPP_SealedSecrets.h"

#include "TestSandbox.h"

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

namespace {

enum class Key { Own, Away, Other, Damaged };

struct SealedCase {
    const char* name;
    // The data root's files, given a password sealed with its own key.
    std::function<std::vector<std::pair<std::string, std::string>>(const std::string& sealed)> files;
    Key key;
    bool opens;
    // Part of the problem when they do not open.
    const char* says;
    friend void PrintTo(const SealedCase& c, std::ostream* os) { *os << c.name; }
};

class SealedSecretsTest : public Sandbox, public testing::WithParamInterface<SealedCase> {};

TEST_P(SealedSecretsTest, OpensOrNamesTheFilesAndTheKeyFile)
{
    const SealedCase& c = GetParam();
    std::string sealed;
    ASSERT_TRUE(SCA_SealSecret("Pw-of-the-root", &sealed));
    ASSERT_EQ(sealed.rfind(SCA_SECRET_PREFIX, 0), 0u);
    for (const auto& [name, text] : c.files(sealed))
        WriteFile("home/" + name, text);
    const fs::path key = SCA_GetSecretKeyPath();
    if (c.key == Key::Away)
        fs::remove(key);
    if (c.key == Key::Other)
        WriteFile("home/" + key.filename().string(), std::string(SCA_SECRET_KEY_SIZE, 'k'));
    if (c.key == Key::Damaged)
        WriteFile("home/" + key.filename().string(), "damaged");
    const bool keyThere = fs::exists(key);
    const std::string keyBefore = keyThere ? ReadFile(key) : "";

    std::string problem;
    EXPECT_EQ(SPP_SealedSecrets::CheckDataRoot(&problem), c.opens ? 1 : 0) << problem;
    if (!c.opens) {
        EXPECT_NE(problem.find(std::string(c.says)), std::string::npos) << problem;
        EXPECT_NE(problem.find("with the key file " + key.string() + ": "), std::string::npos) << problem;
        if (c.key == Key::Other) {
            EXPECT_NE(problem.find("it is not theirs (another data root's key)"), std::string::npos) << problem;
        }
        EXPECT_EQ(problem.find("Pw-of-the-root"), std::string::npos) << problem;
    }
    EXPECT_EQ(fs::exists(key), keyThere);
    if (keyThere) {
        EXPECT_EQ(ReadFile(key), keyBefore);
    }
}

using Files = std::vector<std::pair<std::string, std::string>>;

INSTANTIATE_TEST_SUITE_P(
    Roots, SealedSecretsTest,
    testing::Values(SealedCase{"OwnKeyOpensWholeValuesAndDataSources",
                               [](const std::string& s) {
                                   return Files{{"user.conf", "Password " + s + "\n"},
                                                {"pelmr.conf", "Source Driver=PostgreSQL;PWD=" + s + ";Uid=rep\n"}};
                               },
                               Key::Own, true, ""},
                    SealedCase{"AnotherDataRootsKeyForAWholeValue",
                               [](const std::string& s) {
                                   return Files{{"user.conf", s}};
                               },
                               Key::Other, false, "Sealed passwords in user.conf cannot be opened with the key file "},
                    SealedCase{"AnotherKeyForADataSourcesPassword",
                               [](const std::string& s) {
                                   return Files{{"user.conf", "nothing sealed\n"},
                                                {"pelmr.conf", "Source Driver=PostgreSQL;PWD=" + s + ";Uid=rep\n"}};
                               },
                               Key::Other, false, "Sealed passwords in pelmr.conf cannot be opened"},
                    SealedCase{"KeyAwayWithSealedValues",
                               [](const std::string& s) {
                                   return Files{{"user.conf", s}};
                               },
                               Key::Away, false, "the key file is missing. Put back the secret.key of this data root"},
                    SealedCase{"DamagedKeyWithSealedValues",
                               [](const std::string& s) {
                                   return Files{{"user.conf", s}};
                               },
                               Key::Damaged, false, "the key file is damaged or cannot be read"},
                    // Nothing sealed: a missing key file is no fault, and none is made.
                    SealedCase{"KeyAwayWithNothingSealed",
                               [](const std::string&) {
                                   return Files{{"user.conf", "Password in-clear\n"}};
                               },
                               Key::Away, true, ""},
                    // Kept copies are never read back as configuration.
                    SealedCase{"KeptCopiesAreNotLookedAt",
                               [](const std::string& s) {
                                   return Files{{"user.conf", "nothing sealed\n"}, {"user.conf.bad", s}};
                               },
                               Key::Other, true, ""}),
    [](const testing::TestParamInfo<SealedCase>& info) { return std::string(info.param.name); });

} // namespace
