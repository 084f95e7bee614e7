/*
 * Puts pairs of texts through SCA_SameSecret and compares the verdict, 1 or 0, with the one in the
 * table, in both argument orders. Each row of kCases runs as a test of its own under the row's
 * name.
 */
#include "SCA_SameSecret.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SecretCase {
    const char* name;
    std::string a;
    std::string b;
    int same;
};

class SameSecretTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SameSecretTest, EqualOnlyForTheSameBytes)
{
    const SecretCase& c = GetParam();
    EXPECT_EQ(SCA_SameSecret(c.a, c.b), c.same);
    EXPECT_EQ(SCA_SameSecret(c.b, c.a), c.same);
}

// The explicit length 4 keeps the bytes behind the zero; from the bare literal both texts would
// end at "ab" and count as equal. The long unequal pair has 2500 + 1 + 2499 = 5000 bytes, so
// length alone cannot tell it apart.
const SecretCase kCases[] = {
    {"SameText", "vetro", "vetro", 1},
    {"BothEmpty", "", "", 1},
    {"OneEmpty", "", "vetro", 0},
    {"FirstByteDiffers", "vetro", "Vetro", 0},
    {"LastByteDiffers", "vetro", "vetrO", 0},
    {"PrefixOfTheOther", "vetro", "vetro1", 0},
    // A text is compared by its bytes, not up to a terminator.
    {"DiffersAfterAZeroByte", std::string("ab\0c", 4), std::string("ab\0d", 4), 0},
    {"SameWithAZeroByte", std::string("ab\0c", 4), std::string("ab\0c", 4), 1},
    {"LongSame", std::string(5000, 'k'), std::string(5000, 'k'), 1},
    {"LongDiffersInTheMiddle", std::string(5000, 'k'), std::string(2500, 'k') + "j" + std::string(2499, 'k'), 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, SameSecretTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SecretCase>& info) { return info.param.name; });

} // namespace
