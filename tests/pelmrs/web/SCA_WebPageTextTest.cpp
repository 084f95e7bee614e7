// A name the pages show cut in its middle: the cut takes or keeps each
// escape of the shown form whole, so that no cut shows half an escape,
// which would read as another byte or character, and a name short enough is
// shown whole.
#include "SCA_WebPageText.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmr_test {
namespace {

struct ShortenCase {
    const char* label;
    std::string name; // the name's bytes
    unsigned limit;
    std::string shown; // what the page shows
};

class ShortShownTest : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortShownTest, CutsInTheMiddleAndKeepsEachEscapeWhole)
{
    const ShortenCase& c = GetParam();
    EXPECT_EQ(sca_web::ShortShown(c.name, c.limit), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortShownTest,
    testing::Values(
        // Short enough: whole, escapes and all.
        ShortenCase{"Whole", "caf\xe9.txt", 12, "caf\\xe9.txt"},
        // Plain text is cut as every short name is: 5 characters, "...", 5.
        ShortenCase{"Plain", "abcdefghijklmnopqrstuvwxyz", 13, "abcde...vwxyz"},
        // An escape where the head ends, where the tail begins, or across the
        // middle is left out whole, never halved.
        ShortenCase{"ByteAtTheHeadsEnd", "abcd\xe9xxxxxxxxxxxxxxxxxvwxyz", 13, "abcd...vwxyz"},
        ShortenCase{"ByteAtTheTailsStart", "abcdexxxxxxxxxxxxxxxxxxx\xe8yz", 13, "abcde...yz"},
        ShortenCase{"MarkAcrossTheMiddle", "abcdefgh\xe2\x80\xaeijklmnopqr", 13, "abcde...nopqr"},
        ShortenCase{"PlaneOneEscapeInTheTail", "abcdefghijklmno\xf0\x9f\xbf\xbe", 24, "abcdefghij...o\\U0001fffe"},
        // A doubled backslash is one escape: cut whole too.
        ShortenCase{"BackslashAtTheHeadsEnd", "abcd\\efghijklmnopqrstuvwxyz", 13, "abcd...vwxyz"},
        // Characters of more than one byte count once.
        ShortenCase{"WideCharacters", "\xd0\xb4\xd1\x83\xd0\xb1\xd0\xbb\xd1\x8c-abcdefgh-\xd0\xb4\xd1\x83\xd0\xb1", 11,
                    "\xd0\xb4\xd1\x83\xd0\xb1\xd0\xbb...-\xd0\xb4\xd1\x83\xd0\xb1"}),
    [](const testing::TestParamInfo<ShortenCase>& info) { return info.param.label; });

} // namespace
} // namespace pelmr_test
