// The password values of a connection text that a driver's message quotes are
// hidden where the text names a password, and only there: the rest of the
// message reads the same whatever the password is. A text sent back with the
// placeholder takes the stored password only for the same place.
#include "SCA_SqlInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmr_test {
namespace {

struct Case {
    const char* name;
    const char* message;
    const char* shown;
};

class SqlInterfacePasswordTest : public testing::TestWithParam<Case> {};

TEST_P(SqlInterfacePasswordTest, ValueIsHiddenWhereTheTextNamesAPassword)
{
    std::string text = GetParam().message;
    SCA_SqlInterface::HidePasswordValues(&text);
    EXPECT_EQ(text, GetParam().shown);
}

const Case kCases[] = {
    {"BracedValueWithBraces", "connect failed: DSN={main};UID={u};PWD={se}}cr;et};Timeout=5",
     "connect failed: DSN={main};UID={u};PWD=********;Timeout=5"},
    {"PlainValueUpToTheSemicolon", "[drv] bad option in 'Driver=x;pwd=hunter2;Port=5'",
     "[drv] bad option in 'Driver=x;pwd=********;Port=5'"},
    {"PasswordKeyAnyCaseAtTheEnd", "Server=db; Password = open sesame", "Server=db; Password = ********"},
    {"EveryValueOfTheText", "PWD=a;PWD={b}", "PWD=********;PWD=********"},
    // Words that only hold the key, and the password's text elsewhere in a
    // message, are the driver's text.
    {"KeyInsideAWordIsNoKey", "SQLPWD=1 OLDPASSWORD=2", "SQLPWD=1 OLDPASSWORD=2"},
    {"KeyWithoutAValue", "the PWD is missing; PWD=", "the PWD is missing; PWD="},
    {"PasswordTextAsAWordOfTheMessage", "[unixODBC][Driver Manager]Can't open lib 'hunter2' : file not found",
     "[unixODBC][Driver Manager]Can't open lib 'hunter2' : file not found"},
};

INSTANTIATE_TEST_SUITE_P(Messages, SqlInterfacePasswordTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A connection text a client sends back with "********" where it was shown a
// password takes the stored one at that place only while both lead to the
// same place: the same text once their passwords are hidden.
struct KeptCase {
    const char* name;
    const char* sent;
    const char* stored;
    int kept;
    const char* result; // what sent becomes
    friend void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
};

class SqlInterfaceKeptPasswordTest : public testing::TestWithParam<KeptCase> {};

TEST_P(SqlInterfaceKeptPasswordTest, TakesTheStoredPasswordOnlyForTheSamePlace)
{
    std::string text = GetParam().sent;
    EXPECT_EQ(SCA_SqlInterface::KeepPasswordValues(&text, GetParam().stored, "********"), GetParam().kept);
    EXPECT_EQ(text, GetParam().result);
}

const KeptCase kKeptCases[] = {
    {"SamePlace", "Driver=x;Server=db;Pwd=********", "Driver=x;Server=db;Pwd={a;b}}c}", 1,
     "Driver=x;Server=db;Pwd={a;b}}c}"},
    {"EachValueAtItsPlace", "PWD=********;Server=db;Password=new", "PWD=one;Server=db;Password=two", 1,
     "PWD=one;Server=db;Password=new"},
    {"AnotherServer", "Driver=x;Server=thief;Pwd=********", "Driver=x;Server=db;Pwd=secret", 0,
     "Driver=x;Server=thief;Pwd=********"},
    {"NothingStored", "Driver=x;Server=db;Pwd=********", "Driver=x;Server=db", 0, "Driver=x;Server=db;Pwd=********"},
    {"NothingKept", "Driver=x;Server=thief;Pwd=given", "Driver=x;Server=db;Pwd=secret", 1,
     "Driver=x;Server=thief;Pwd=given"},
    // Odd forms as a user writes them, each as the text was shown.
    {"KeyFirstWithSpacesAroundTheSign", "PASSWORD = ********;Server=db", "PASSWORD = s3cr;Server=db", 1,
     "PASSWORD = s3cr;Server=db"},
    {"QuotedValueReadAsTheDriverReadsIt", "Server=db;Pwd=********;b\"", "Server=db;Pwd=\"a;b\"", 1,
     "Server=db;Pwd=\"a;b\""},
    // A value that only holds the placeholder among other text is the
    // caller's own: no stored password goes into it.
    {"PlaceholderInsideABracedValue", "Server=db;Pwd={********;Server=thief}", "Server=db;Pwd=secret", 1,
     "Server=db;Pwd={********;Server=thief}"},
    {"EmptyValueIsNoPassword", "Server=db;Pwd=", "Server=db;Pwd=secret", 1, "Server=db;Pwd="},
};

INSTANTIATE_TEST_SUITE_P(Texts, SqlInterfaceKeptPasswordTest, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelmr_test
