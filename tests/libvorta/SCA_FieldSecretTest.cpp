#include "SCA_ConfigObj.h"
#include "SCA_Field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace {

// A secret short enough to live in the field's own buffer, so that the bytes
// it occupied stay readable after the value changes.
const std::string kSecret(20, 'S');

// The ways a secret value leaves its storage.
struct Change {
    const char* name;
    // Changes the field's value; how many leading bytes of the old storage
    // the new value still occupies (its text and terminators).
    std::function<std::size_t(SCA_ConfigObj* parent, SCA_Field* field)> apply;
};

const Change kChanges[] = {
    {"ReplacedByAShorterValue",
     [](SCA_ConfigObj* parent, SCA_Field* field) {
         EXPECT_EQ(parent->SetField(field->GetName(), "new"), 1);
         EXPECT_STREQ(field->GetValue(), "new");
         return std::size_t{3 + 2};
     }},
    {"ReplacedByALongValue",
     [](SCA_ConfigObj*, SCA_Field* field) {
         const std::string longer(200, 'n');
         EXPECT_EQ(field->SetValue(longer.c_str()), 1);
         EXPECT_EQ(std::string(field->GetValue()), longer);
         return std::size_t{0};
     }},
    {"Cleared",
     [](SCA_ConfigObj*, SCA_Field* field) {
         EXPECT_EQ(field->SetValue(static_cast<const char*>(nullptr)), 1);
         EXPECT_EQ(field->GetValue(), nullptr);
         return std::size_t{0};
     }},
    {"CopiedOverByAnotherField",
     [](SCA_ConfigObj*, SCA_Field* field) {
         SCA_Field other("Comment");
         EXPECT_EQ(other.SetValue(std::string(100, 'c').c_str()), 1);
         EXPECT_EQ(field->CopyFrom(&other), 1);
         EXPECT_STREQ(field->GetName(), "Comment");
         return std::size_t{0};
     }},
};

class FieldSecretTest : public ::testing::TestWithParam<std::tuple<const char*, Change>> {};

TEST_P(FieldSecretTest, TheOldSecretBytesAreZeroOnceItsValueChanges)
{
    auto [name, change] = GetParam();
    SCA_ConfigObj parent("Settings");
    ASSERT_EQ(parent.AddField(name, kSecret.c_str()), 1);
    SCA_Field* field = nullptr;
    ASSERT_EQ(parent.FindField(name, &field), 1);
    ASSERT_NE(field, nullptr);
    // The field's own buffer: it stays the field's whatever the new value.
    const char* storage = field->GetValue();
    ASSERT_EQ(std::string(storage), kSecret);

    std::size_t kept = change.apply(&parent, field);

    for (std::size_t i = kept; i < kSecret.size() + 2; ++i)
        ASSERT_EQ(storage[i], 0) << "byte " << i << " of the old secret survived";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, Change>>& info)
{
    return std::string(std::get<0>(info.param)) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(NamesAndChanges, FieldSecretTest,
                         ::testing::Combine(::testing::Values("Password", "EmailPassword", "OdbcPassword",
                                                              "ServerPassword", "ConnectPassword", "DefaultPassword",
                                                              "AuthSig"),
                                            ::testing::ValuesIn(kChanges)),
                         CaseName);

} // namespace
