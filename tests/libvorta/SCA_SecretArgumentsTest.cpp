/*
 * Checks how SCA_WipeSecretArguments blanks the value of a password option inside an argument
 * vector. Each case gives the words before and after and the rule by which a value ends. The test
 * builds a writable argv over its own copies of the words, lets the call change them in place and
 * reads them back through the same pointers.
 */
#include "SCA_SecretArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SecretArgumentsCase {
    const char* name;
    SCA_SecretValue value;
    std::vector<std::string> args;
    std::vector<std::string> after;
};

class SecretArgumentsTest : public testing::TestWithParam<SecretArgumentsCase> {};

// The values are overwritten where they stand: the argument block the
// process list reads keeps its words, their bytes gone.
TEST_P(SecretArgumentsTest, OverwritesOnlyTheSecretWordsInPlace)
{
    // GetParam() is const, so the words are copied. argv points into these strings, so store must
    // not grow or be reassigned once the pointers are taken.
    std::vector<std::string> store = GetParam().args;
    std::vector<char*> argv;
    for (std::string& s : store)
        argv.push_back(s.data());
    SCA_WipeSecretArguments(static_cast<int>(argv.size()), argv.data(), {"password"}, GetParam().value);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < store.size(); ++i) {
        // The pointer must still be the one handed in: swapping in another string would leave the
        // secret's bytes where they were.
        EXPECT_EQ(argv[i], store[i].data());
        // Reads up to the first zero byte, so a word overwritten with zeros comes back as "".
        seen.emplace_back(argv[i]);
    }
    EXPECT_EQ(seen, GetParam().after);
}

// For "-password se cret", WordsToNextOption blanks both words and stops at "-user", while
// NextWord blanks "se" and leaves "cret". The name is given as "password" and matches with one
// dash or two, but not as the start of "-password_fd", whose "3" stays.
INSTANTIATE_TEST_SUITE_P(Cases, SecretArgumentsTest,
                         testing::Values(
                             // The client joins the words up to the next option into one value.
                             SecretArgumentsCase{"AllWordsOfAJoinedValue",
                                                 SCA_SecretValue::WordsToNextOption,
                                                 {"pelmrc", "-reports_mode", "-password", "se", "cret", "-user", "u"},
                                                 {"pelmrc", "-reports_mode", "-password", "", "", "-user", "u"}},
                             SecretArgumentsCase{"NextWordOnly",
                                                 SCA_SecretValue::NextWord,
                                                 {"pelimor", "-password", "se", "cret"},
                                                 {"pelimor", "-password", "", "cret"}},
                             SecretArgumentsCase{"DoubleDashAndTwice",
                                                 SCA_SecretValue::WordsToNextOption,
                                                 {"pelmrc", "--password", "a", "-host", "h", "-password", "b"},
                                                 {"pelmrc", "--password", "", "-host", "h", "-password", ""}},
                             SecretArgumentsCase{"AnOptionIsNoValue",
                                                 SCA_SecretValue::WordsToNextOption,
                                                 {"pelmrc", "-password", "-password_fd", "3"},
                                                 {"pelmrc", "-password", "-password_fd", "3"}}),
                         [](const testing::TestParamInfo<SecretArgumentsCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
