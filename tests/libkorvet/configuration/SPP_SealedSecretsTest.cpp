// The check a program makes before it reads its configuration: every sealed
// value its loaders open in the data root's configuration files must open
// with the key file, or nothing goes on; the check reads the files as their
// loaders read them, looks at no other field, changes no file and makes no
// key. Here over product configurations, whose loader opens one password.
#include "SCA_ConfigObj.h"
#include "SCA_DataRootKey.h"
#include "SCA_SecretBox.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_SealedSecrets.h"

#include "TestSandbox.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace sealed_secrets {

const std::vector<SPP_SealedFileKind>& Kinds()
{
    static const std::vector<SPP_SealedFileKind> kinds{
        {SPP_CONFIG_FILE_TYPE, [](SCA_ConfigObj* root, const SPP_SealedFound& found) {
             SPP_Config config;
             return config.FindSealed(root, found);
         }}};
    return kinds;
}

const unsigned char kOtherKey[SCA_SECRET_KEY_SIZE] = {7, 7, 7};

// A product configuration file: the defaults, with fields set as given
// (texts as they stand, so a sealed text goes in as it is).
using Fields = std::map<std::string, std::string>;

enum class Key { Own, Away, Other, Damaged };

struct SealedCase {
    const char* name;
    // The data root's configuration files: name, file type, fields. own and
    // other stand for a password sealed with this data root's key and with
    // another's.
    std::function<std::vector<std::tuple<std::string, SCA_ULONG, Fields>>(const std::string& own,
                                                                          const std::string& other)>
        files;
    Key key;
    bool opens;
    // Parts of the problem when they do not open.
    std::vector<std::string> says;
    friend void PrintTo(const SealedCase& c, std::ostream* os) { *os << c.name; }
};

class SealedSecretsTest : public Sandbox, public testing::WithParamInterface<SealedCase> {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        SCA_DataRootKey::Release();
    }
    void TearDown() override
    {
        SCA_DataRootKey::Release();
        Sandbox::TearDown();
    }

    void WriteConfig(const std::string& name, SCA_ULONG fileType, const Fields& fields)
    {
        SPP_Config config;
        SCA_ConfigObj obj("ProductConfig");
        ASSERT_TRUE(config.Serialize(&obj, SPP_SECRET_CLEAR));
        for (const auto& [field, value] : fields)
            ASSERT_TRUE(obj.SetField(field.c_str(), value.c_str()));
        ASSERT_TRUE(obj.Save((Home() / name).c_str(), fileType, SPP_CONFIG_FILE_VERSION));
    }
};

TEST_P(SealedSecretsTest, OpensOrNamesTheFilesAndTheKeys)
{
    const SealedCase& c = GetParam();
    std::string own;
    ASSERT_TRUE(SCA_SealSecret("Pw-of-the-root", &own));
    ASSERT_EQ(own.rfind(SCA_SECRET_PREFIX, 0), 0u);
    SCA_SecretBox otherBox;
    ASSERT_TRUE(otherBox.SetKey(kOtherKey, sizeof(kOtherKey)));
    std::string other;
    ASSERT_TRUE(otherBox.Seal("Pw-of-elsewhere", &other));
    for (const auto& [name, type, fields] : c.files(own, other))
        ASSERT_NO_FATAL_FAILURE(WriteConfig(name, type, fields));
    const fs::path key = SCA_GetSecretKeyPath();
    const std::string ownKey = ReadFile(key);
    if (c.key == Key::Away)
        fs::remove(key);
    if (c.key == Key::Other)
        WriteFile("home/" + key.filename().string(), std::string(reinterpret_cast<const char*>(kOtherKey), 32));
    if (c.key == Key::Damaged)
        WriteFile("home/" + key.filename().string(), "damaged");
    // What a program finds: a key it holds from before does not count.
    SCA_DataRootKey::Release();
    std::map<fs::path, std::string> before;
    for (const auto& e : fs::directory_iterator(Home()))
        before[e.path()] = ReadFile(e.path());

    std::string problem;
    EXPECT_EQ(SPP_SealedSecrets::CheckDataRoot(Kinds(), &problem), c.opens ? 1 : 0) << problem;
    for (const std::string& part : c.says)
        EXPECT_NE(problem.find(part), std::string::npos) << part << "\nin: " << problem;
    if (!c.opens) {
        EXPECT_NE(problem.find("with the key file " + key.string() + ": "), std::string::npos) << problem;
        EXPECT_EQ(problem.find("Pw-of-"), std::string::npos) << problem;
    }
    std::map<fs::path, std::string> after;
    for (const auto& e : fs::directory_iterator(Home()))
        after[e.path()] = ReadFile(e.path());
    EXPECT_EQ(after, before) << "the check changed the data root";

    // A data root that opens is sealed from here on with its key file's key:
    // with the file taken away, the next seal puts that key back.
    if (c.opens && c.key == Key::Own) {
        fs::remove(key);
        std::string again;
        ASSERT_TRUE(SCA_SealSecret("Pw-2", &again));
        EXPECT_EQ(ReadFile(key), ownKey);
    }
}

using Files = std::vector<std::tuple<std::string, SCA_ULONG, Fields>>;
constexpr SCA_ULONG kProduct = SPP_CONFIG_FILE_TYPE;
// A file type no loader of the kinds reads.
constexpr SCA_ULONG kOtherType = 4242;
const std::string kRefusedAdvice =
    "Put back the secret.key of this data root, the one that was kept with its user.conf; nothing was changed.";

INSTANTIATE_TEST_SUITE_P(
    Roots, SealedSecretsTest,
    testing::Values(
        SealedCase{"OwnKeyOpensEveryFile",
                   [](const std::string& own, const std::string&) {
                       return Files{{"pelmr.conf", kProduct, {{"DefaultPassword", own}}},
                                    {"other.conf", kProduct, {{"DefaultPassword", own}}}};
                   },
                   Key::Own,
                   true,
                   {}},
        SealedCase{"AnotherDataRootsKey",
                   [](const std::string& own, const std::string&) {
                       return Files{{"pelmr.conf", kProduct, {{"DefaultPassword", own}}}};
                   },
                   Key::Other,
                   false,
                   {"Sealed passwords in pelmr.conf cannot be opened with the key file ",
                    ": it is not theirs (another data root's key). " + kRefusedAdvice}},
        SealedCase{"KeyAway",
                   [](const std::string& own, const std::string&) {
                       return Files{{"pelmr.conf", kProduct, {{"DefaultPassword", own}}}};
                   },
                   Key::Away,
                   false,
                   {": the key file is missing. " + kRefusedAdvice}},
        SealedCase{"DamagedKey",
                   [](const std::string& own, const std::string&) {
                       return Files{{"pelmr.conf", kProduct, {{"DefaultPassword", own}}}};
                   },
                   Key::Damaged,
                   false,
                   {": the key file is damaged or cannot be read. " + kRefusedAdvice}},
        // Nothing sealed: a missing key file is no fault, and none is made.
        SealedCase{"KeyAwayWithNothingSealed",
                   [](const std::string&, const std::string&) {
                       return Files{{"pelmr.conf", kProduct, {{"DefaultPassword", "in-clear"}}}};
                   },
                   Key::Away,
                   true,
                   {}},
        // The system's own markers in fields the loader takes as text: a
        // whole sealed value of another data root, the sealed prefix, the
        // placeholder of a kept password and the file's escape forms are
        // text there and never keep a data root from opening.
        SealedCase{"MarkersInTextFieldsAreText",
                   [](const std::string& own, const std::string& other) {
                       return Files{{"pelmr.conf",
                                     kProduct,
                                     {{"DefaultPassword", own},
                                      {"WebServerName", other},
                                      {"DefaultUserName", "PMS1:admin"},
                                      {"RootDir", "/srv/PMS1:keep"},
                                      {"OemProductName", "********"},
                                      {"OemVendorName", "F\\0PMS1:" + other.substr(5)},
                                      {"WebDirectory", "x\nPMS1:" + other.substr(5)}}}};
                   },
                   Key::Own,
                   true,
                   {}},
        SealedCase{
            "MarkersInTextFieldsWithAnotherKeyAndNothingSealed",
            [](const std::string&, const std::string& other) {
                return Files{{"pelmr.conf", kProduct, {{"WebServerName", other}, {"DefaultUserName", "PMS1:admin"}}}};
            },
            Key::Other,
            true,
            {}},
        // A field of the password's name that the loader does not read (a
        // file of no kind it loads, a copy kept aside) is not looked at.
        SealedCase{"FilesNoLoaderReadsAreNotLookedAt",
                   [](const std::string&, const std::string& other) {
                       return Files{{"batch.conf", kOtherType, {{"DefaultPassword", other}}},
                                    {"pelmr.conf.bad", kProduct, {{"DefaultPassword", other}}},
                                    {"pelmr.conf", kProduct, {{"DefaultPassword", "in-clear"}}}};
                   },
                   Key::Other,
                   true,
                   {}},
        // One data root sealed under two keys: which key opens which file.
        SealedCase{"TwoKeysAreNamedWithTheFilesEachOpens",
                   [](const std::string& own, const std::string& other) {
                       return Files{{"pelmr.conf", kProduct, {{"DefaultPassword", own}}},
                                    {"other.conf", kProduct, {{"DefaultPassword", other}}}};
                   },
                   Key::Own,
                   false,
                   {"Sealed passwords in other.conf cannot be opened with the key file ",
                    ": it is not theirs (another data root's key). It opens those in pelmr.conf. No one key opens "
                    "them all; nothing was changed."}}),
    [](const testing::TestParamInfo<SealedCase>& info) { return std::string(info.param.name); });

// A key kept aside when a running program put its own back (secret.key.bad)
// is named with the files it opens.
TEST_F(SealedSecretsTest, AKeptKeyIsNamedWithTheFilesItOpens)
{
    SCA_SecretBox otherBox;
    ASSERT_TRUE(otherBox.SetKey(kOtherKey, sizeof(kOtherKey)));
    std::string other;
    ASSERT_TRUE(otherBox.Seal("Pw-of-elsewhere", &other));
    std::string own;
    ASSERT_TRUE(SCA_SealSecret("Pw-of-the-root", &own));
    ASSERT_NO_FATAL_FAILURE(WriteConfig("pelmr.conf", SPP_CONFIG_FILE_TYPE, {{"DefaultPassword", own}}));
    ASSERT_NO_FATAL_FAILURE(WriteConfig("other.conf", SPP_CONFIG_FILE_TYPE, {{"DefaultPassword", other}}));
    WriteFile("home/secret.key.bad.3", std::string(reinterpret_cast<const char*>(kOtherKey), SCA_SECRET_KEY_SIZE));
    WriteFile("home/secret.key.bad", "damaged");
    SCA_DataRootKey::Release();

    std::string problem;
    EXPECT_EQ(SPP_SealedSecrets::CheckDataRoot(Kinds(), &problem), 0);
    EXPECT_NE(problem.find("Sealed passwords in other.conf cannot be opened with the key file " +
                           SCA_GetSecretKeyPath() +
                           ": it is not theirs (another data root's key). It opens those in "
                           "pelmr.conf. The key kept as " +
                           (Home() / "secret.key.bad.3").string() +
                           " opens those in other.conf. No one key opens them "
                           "all; nothing was changed."),
              std::string::npos)
        << problem;
    EXPECT_EQ(problem.find("secret.key.bad "), std::string::npos) << problem;
}

// A damaged configuration file is left where it is for its own loader: the
// check reads it, finds nothing it can read, and moves nothing.
TEST_F(SealedSecretsTest, ADamagedFileIsLeftToItsLoader)
{
    WriteFile("home/pelmr.conf", "PELMR-CONFIG 1 1001 1\ncut");
    SCA_DataRootKey::Release();
    std::string problem;
    EXPECT_EQ(SPP_SealedSecrets::CheckDataRoot(Kinds(), &problem), 1) << problem;
    EXPECT_EQ(ReadFile(Home() / "pelmr.conf"), "PELMR-CONFIG 1 1001 1\ncut");
    EXPECT_FALSE(fs::exists(Home() / "pelmr.conf.bad"));
}

} // namespace sealed_secrets
