#include "SCA_ConfigObj.h"
#include "SCA_Field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace {

// Secrets whose storage stays readable after the value changes: one short
// enough to live in the field's own buffer, and one large enough to live in
// the page pool, which keeps a block given back mapped (for the next large
// value, of any field) until it is drained.
struct Secret {
    const char* name;
    std::size_t length;
};

const Secret kSecrets[] = {{"Inline", 20}, {"Paged", 100u << 10}};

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

class FieldSecretTest : public ::testing::TestWithParam<std::tuple<const char*, Secret, Change>> {};

TEST_P(FieldSecretTest, TheOldSecretBytesAreZeroOnceItsValueChanges)
{
    auto [name, size, change] = GetParam();
    const std::string secret(size.length, 'S');
    SCA_ConfigObj parent("Settings");
    ASSERT_EQ(parent.AddField(name, secret.c_str()), 1);
    SCA_Field* field = nullptr;
    ASSERT_EQ(parent.FindField(name, &field), 1);
    ASSERT_NE(field, nullptr);
    // The field's own buffer stays the field's whatever the new value; a
    // pool block stays mapped after it is given back.
    const char* storage = field->GetValue();
    ASSERT_EQ(std::string(storage), secret);

    std::size_t kept = change.apply(&parent, field);

    const char* end = storage + secret.size() + 2;
    const char* left = std::find_if(storage + kept, end, [](char c) { return c != 0; });
    EXPECT_EQ(left, end) << "byte " << (left - storage) << " of the old secret survived";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, Secret, Change>>& info)
{
    return std::string(std::get<0>(info.param)) + std::get<1>(info.param).name + std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(NamesAndChanges, FieldSecretTest,
                         ::testing::Combine(::testing::Values("Password", "EmailPassword", "OdbcPassword",
                                                              "ServerPassword", "ConnectPassword", "DefaultPassword",
                                                              "AuthSig"),
                                            ::testing::ValuesIn(kSecrets), ::testing::ValuesIn(kChanges)),
                         CaseName);

} // namespace
