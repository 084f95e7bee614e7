/*
 * Runs the text helpers over tables of input and expected output, with characters written as bytes
 * so the lengths are visible. Results cut to fit a buffer end on a whole character when the input
 * is valid UTF-8, and are terminated. The copy functions and the environment expansion answer 0
 * when they had to cut, while the tokenizers and the name shortener still answer 1. Tokenizers
 * keep their place in a position owned by the caller, so repeated calls walk the text until a 0
 * ends it.
 */
#include "SCA_Env.h"
#include "SCA_Text.h"
#include "SCA_Token.h"
#include "SCA_Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Test names stay on one line and in ASCII.
std::string Bytes(const char* s)
{
    // Null and empty get words of their own, as both would otherwise print as nothing.
    if (!s)
        return "null";
    if (!*s)
        return "empty";
    std::string out;
    // Read as unsigned, since a plain char may be signed: 0xC3 would then be negative, fail the
    // range test for the wrong reason and print as FFFFFFC3.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        char hex[8];
        // The space is left out of the printable range, so it appears as \x20 and can be seen in a
        // test name.
        if (*p > 0x20 && *p < 0x7F) {
            out.push_back(static_cast<char>(*p));
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out.append(hex);
        }
    }
    return out;
}

// --- UTF-8 ------------------------------------------------------------------

TEST(SCA_Utf8, Validity)
{
    // Covers each length from one to four bytes, the last code point U+10FFFF, and U+FFFD itself,
    // which is an ordinary character when it is already in the input.
    const char* valid[] = {
        "", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\x7F"};
    for (const char* s : valid)
        EXPECT_EQ(SCA_IsValidUtf8(s), 1) << testing::PrintToString(s);

    const char* invalid[] = {
        "\xC0\xAF", // overlong '/'
        "\xE0\x80\xAF", // overlong
        "\xED\xA0\x80", // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xC3", // cut
        "\xE2\x82", // cut
        "\x80", // lone continuation byte
        "\xFF",
        "a\xC3(",
    };
    for (const char* s : invalid)
        EXPECT_EQ(SCA_IsValidUtf8(s), 0) << testing::PrintToString(s);
}

TEST(SCA_Utf8, DisplayFormReplacesEachBadSequenceOnce)
{
    // Some literals are split because a hex escape takes in every hex digit after it: "\xFFb"
    // would be read as one oversized escape. As for the counts, F0 9F 98 is the proper start of a
    // character and gets one replacement, while A0 can't follow ED, so each byte of ED A0 80 is
    // replaced alone.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82"
         "x",
         "\xEF\xBF\xBD"
         "x"}, // one cut character: one replacement
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // neither byte can begin a character
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const std::string shown = SCA_Utf8ForDisplay(c.in);
        EXPECT_EQ(shown, c.out) << testing::PrintToString(c.in);
        // The display form must be valid whatever came in.
        EXPECT_EQ(SCA_IsValidUtf8(shown), 1);
    }
}

TEST(SCA_Utf8, PrintFormAlsoDropsControlCharacters)
{
    // The controls U+0080 to U+009F take two bytes, C2 80 to C2 9F, and both must go, or a stray
    // C2 would be left. C2 A0 is the first code after that range and stays. Spaces around a
    // dropped control remain, hence the two before the exclamation mark.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"tab\there", "tabhere"},
        {"line\r\nend\x7F", "lineend"},
        {"c1 \xC2\x85 \xC2\x9F!", "c1  !"}, // NEL and APC are controls too
        {"bad\xFF\x01name", "bad\xEF\xBF\xBDname"},
        {"\xC2\xA0nbsp \xD0\xB4\xD0\xB0", "\xC2\xA0nbsp \xD0\xB4\xD0\xB0"}, // printable stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(SCA_Utf8ForPrint(c.in), c.out) << testing::PrintToString(c.in);
}

// --- bounded copy -------------------------------------------------------------

struct CopyCase {
    const char* src;
    // Counts the terminator, so 4 leaves room for three bytes.
    SCA_ULONG size;
    const char* expected;
    // The expected return value: 1 if the source fitted entirely, 0 if it was cut.
    int whole;
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << Bytes(c.src) << " into " << c.size;
}

class BoundedCopy : public testing::TestWithParam<CopyCase> {};

// Traced for "ab€", which is 5 bytes: size 5 leaves 4, enough for "ab" and two thirds of the euro
// sign, so the copy steps back to "ab" and answers 0. Size 6 holds it all and answers 1. A null
// source counts as an empty text copied whole.
TEST_P(BoundedCopy, NeverSplitsACharacter)
{
    const CopyCase& c = GetParam();
    char buf[16];
    // The filler shows a write past the end. The sizes in the table stay below 16, so buf[c.size]
    // lies inside the array.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(SCA_StrnCpy(buf, c.src, c.size), c.whole);
    EXPECT_STREQ(buf, c.expected);
    // A source that is not UTF-8 is copied byte for byte, so its copy can't be expected to be
    // valid.
    if (c.src && SCA_IsValidUtf8(c.src)) {
        EXPECT_EQ(SCA_IsValidUtf8(buf), 1);
    }
    EXPECT_EQ(buf[c.size], '#') << "wrote past the given size";
}

// "é" takes 2 bytes, "€" 3 and "😀" 4.
INSTANTIATE_TEST_SUITE_P(
    SCA_Text, BoundedCopy,
    testing::Values(CopyCase{"abc", 4, "abc", 1}, CopyCase{"abcd", 4, "abc", 0}, CopyCase{"abc", 1, "", 0},
                    CopyCase{"a\xC3\xA9", 3, "a", 0}, CopyCase{"a\xC3\xA9", 4, "a\xC3\xA9", 1},
                    CopyCase{"ab\xE2\x82\xAC", 4, "ab", 0}, CopyCase{"ab\xE2\x82\xAC", 5, "ab", 0},
                    CopyCase{"ab\xE2\x82\xAC", 6, "ab\xE2\x82\xAC", 1}, CopyCase{"x\xF0\x9F\x98\x80", 2, "x", 0},
                    CopyCase{"x\xF0\x9F\x98\x80", 3, "x", 0}, CopyCase{"x\xF0\x9F\x98\x80", 4, "x", 0},
                    CopyCase{"x\xF0\x9F\x98\x80", 5, "x", 0}, CopyCase{"x\xF0\x9F\x98\x80", 6, "x\xF0\x9F\x98\x80", 1},
                    // Bytes that are not UTF-8 are copied as they are (file names are acted on by them).
                    CopyCase{"\xFF\xFE"
                             "ab",
                             10,
                             "\xFF\xFE"
                             "ab",
                             1},
                    CopyCase{"\xFF\xFE"
                             "ab",
                             3, "\xFF\xFE", 0},
                    CopyCase{nullptr, 4, "", 1}));

TEST(SCA_Text, CopyEdgeCases)
{
    char buf[4] = {'x', 'y', 'z', '\0'};
    // With size 0 there is no room even for the terminator, so the old content must stay and the
    // copy counts as cut.
    EXPECT_EQ(SCA_StrnCpy(buf, "abc", 0), 0);
    EXPECT_STREQ(buf, "xyz") << "size 0 writes nothing";

    char overlap[16] = "0123456789";
    // Source and target share the buffer, with the source three bytes ahead; the copy has to move
    // the digits without overwriting those it has yet to read.
    EXPECT_EQ(SCA_StrnCpy(overlap, overlap + 3, sizeof overlap), 1);
    EXPECT_STREQ(overlap, "3456789");
}

// --- case ---------------------------------------------------------------------

TEST(SCA_Text, CaseConversion)
{
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"abc XYZ 09_", "ABC XYZ 09_", "abc xyz 09_"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"}, // été
        {"\xC3\xBF", "\xC5\xB8", "\xC3\xBF"}, // ÿ -> Ÿ (U+0178)
        {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"}, // αβγ
        {"\xD0\xB6\xD1\x83\xD0\xBA", "\xD0\x96\xD0\xA3\xD0\x9A", "\xD0\xB6\xD1\x83\xD0\xBA"}, // жук
        // Mappings that would change the byte length are not applied:
        {"\xC4\xB1", "\xC4\xB1", "\xC4\xB1"}, // dotless i -> 'I' is 1 byte
        {"\xC4\xB0", "\xC4\xB0", "\xC4\xB0"}, // dotted I -> 'i' is 1 byte
        {"\xE2\xB1\xA5", "\xE2\xB1\xA5", "\xE2\xB1\xA5"}, // U+2C65 -> U+023A is 2 bytes
        {"\xFF"
         "a\xC3",
         "\xFF"
         "A\xC3",
         "\xFF"
         "a\xC3"}, // bad bytes stay
    };
    for (const Case& c : cases) {
        std::string up(c.in);
        // Converts within the string's own storage, which works because a mapping is applied only
        // if it keeps the byte length.
        SCA_StrToUpper(up.data());
        EXPECT_EQ(up, c.upper) << testing::PrintToString(c.in);
        std::string low(c.upper);
        SCA_StrToLower(low.data());
        // The in-place and the string-returning forms must agree on the same input.
        EXPECT_EQ(low, SCA_ToLower(c.upper));
        EXPECT_EQ(SCA_ToUpper(c.in), c.upper);
        EXPECT_EQ(SCA_ToLower(c.in), c.lower);
    }
    char buf[260];
    EXPECT_EQ(SCA_StrCopyToLower(buf, "/Resources", sizeof buf), 1);
    EXPECT_STREQ(buf, "/resources");
}

TEST(SCA_Text, CopyToUpperCutsOnABoundary)
{
    char buf[4];
    // One é takes two bytes and the terminator a third; the second é would need five bytes in all,
    // so it is dropped whole and the answer is 0.
    EXPECT_EQ(SCA_StrCopyToUpper(buf, "\xC3\xA9\xC3\xA9", sizeof buf), 0);
    EXPECT_STREQ(buf, "\xC3\x89");
    char ext[260];
    EXPECT_EQ(SCA_StrCopyToUpper(ext, "zip", sizeof ext), 1);
    EXPECT_STREQ(ext, "ZIP");
}

TEST(SCA_Text, CompareNoCase)
{
    // A null text equals an empty one, a text sorts before a longer one that it begins, and bytes
    // that are not UTF-8 compare by value, so FF comes after FE.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"share", "SHARE", 0},
        {"\xC3\x89"
         "cole",
         "\xC3\xA9"
         "COLE",
         0}, // École / éCOLE
        {"\xCF\x83", "\xCF\x82", 0}, // σ and final ς
        {"\xD0\x96", "\xD0\xB6", 0}, // Ж ж
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "ABC", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {nullptr, "", 0},
        {"a\xFF", "A\xFF", 0},
        {"a\xFF", "a\xFE", 1},
    };
    for (const Case& c : cases) {
        const int r = SCA_StrCompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as only its sign is being tested and not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
}

// --- reversal and shortening ----------------------------------------------------

TEST(SCA_Text, ReverseKeepsCharactersWhole)
{
    // Holds characters of one to four bytes. Reversing byte by byte would put continuation bytes
    // ahead of their lead byte and fail the validity check.
    char text[260] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(SCA_ReverseStringEx(text, sizeof text), 1);
    EXPECT_STREQ(text, "z\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9"
                       "a");
    EXPECT_EQ(SCA_IsValidUtf8(text), 1);

    // Reversed texts answer "ends with" as a prefix test.
    char path[260] = "/data/photo.JPG";
    char pattern[260] = ".JPG";
    SCA_ReverseStringEx(path, sizeof path);
    SCA_ReverseStringEx(pattern, sizeof pattern);
    // The path becomes "GPJ.otohp/atad/" and the pattern "GPJ.", so four equal leading bytes mean
    // the path ends with the pattern.
    EXPECT_EQ(std::strncmp(path, pattern, std::strlen(pattern)), 0);
}

TEST(SCA_Text, ShortNames)
{
    // The three dots count towards the limit, and the tail gets the odd character. A limit of 20
    // leaves 17, split into 8 from the front and 9 from the end; a limit of 8 leaves 5, split 2
    // and 3. At a limit of 3 the dots would fill the result, so the text is simply cut.
    struct Case {
        const char* in;
        SCA_ULONG max;
        SCA_ULONG size;
        const char* expected;
    } cases[] = {
        {"short", 10, 260, "short"},
        {"exactly10!", 10, 260, "exactly10!"},
        {"/home/user/photos/2023/img.jpg", 20, 260, "/home/us...3/img.jpg"},
        {"/srv/data/archive", 8, 260, "/s...ive"},
        // Limits count characters, not bytes.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 8, 260,
         "\xC3\xA9\xC3\xA9...\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"abcdefgh", 3, 260, "abc"},
        // The buffer still bounds the result, on a character boundary.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 10, 6, "\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char buf[260];
        EXPECT_EQ(SCA_BuildShortName(c.in, c.max, buf, c.size), 1);
        EXPECT_STREQ(buf, c.expected) << c.in << " / " << c.max;
        EXPECT_LE(SCA_Utf8CharCount(buf), c.max);
    }
}

// --- tokens ---------------------------------------------------------------------

std::vector<std::string> AllTokens(int (*take)(const char*, SCA_ULONG*, char*, SCA_ULONG), const char* text)
{
    std::vector<std::string> out;
    SCA_ULONG pos = 0;
    char tok[260];
    // Each call moves pos past the token it returned, and the 0 at the end of the text stops the
    // loop.
    while (take(text, &pos, tok, sizeof tok))
        out.emplace_back(tok);
    return out;
}

// Separate from AllTokens because SCA_GetToken2 takes the separator as a fifth argument and
// doesn't fit that function pointer.
std::vector<std::string> AllTokens2(const char* text, char sep)
{
    std::vector<std::string> out;
    SCA_ULONG pos = 0;
    char tok[260];
    while (SCA_GetToken2(text, &pos, tok, sizeof tok, sep))
        out.emplace_back(tok);
    return out;
}

using Tokens = std::vector<std::string>;

TEST(SCA_Token, SeparatorTokens)
{
    // A share path gives the server between the leading backslashes and the next one.
    EXPECT_EQ(AllTokens2("\\\\fileserver\\public\\docs", '\\'), (Tokens{"fileserver", "public", "docs"}));
    // Runs of separators and a trailing one give no empty tokens, so a text of separators alone
    // gives none.
    EXPECT_EQ(AllTokens2("C:\\dir;;D:\\other;", ';'), (Tokens{"C:\\dir", "D:\\other"}));
    EXPECT_EQ(AllTokens2(";;;", ';'), Tokens{});
    EXPECT_EQ(AllTokens2("", ';'), Tokens{});
    EXPECT_EQ(AllTokens2("name=value", '='), (Tokens{"name", "value"}));
}

TEST(SCA_Token, PositionStopsOnTheSeparator)
{
    // A web request: path up to '?', then the query after it.
    const char* url = "/view_report?sid=ab&rid=3";
    SCA_ULONG pos = 0;
    char tok[260];
    ASSERT_EQ(SCA_GetToken2(url, &pos, tok, sizeof tok, '?'), 1);
    EXPECT_STREQ(tok, "/view_report");
    EXPECT_EQ(url[pos], '?');
    // The position still rests on the '?'. The next walk splits on '&' and would not skip it, so
    // without this step the first token would be "?sid=ab".
    ++pos;
    EXPECT_EQ(AllTokens2(url + pos, '&'), (Tokens{"sid=ab", "rid=3"}));

    // First path segment with the leading '/' skipped; the rest follows.
    const char* path = "/resources/style.css";
    pos = 0;
    ASSERT_EQ(SCA_GetToken2(path, &pos, tok, sizeof tok, '/'), 1);
    EXPECT_STREQ(tok, "resources");
    EXPECT_STREQ(path + pos, "/style.css");
}

TEST(SCA_Token, LongTokensAreCutButPassedWhole)
{
    SCA_ULONG pos = 0;
    char tok[4];
    // Only "abc" fits beside the terminator, yet the position passes the whole token and stops at
    // 6, on the ';'. The next call therefore gives "gh" and not the rest of the cut token.
    ASSERT_EQ(SCA_GetToken2("abcdef;gh", &pos, tok, sizeof tok, ';'), 1);
    EXPECT_STREQ(tok, "abc");
    EXPECT_EQ(pos, 6u);
    ASSERT_EQ(SCA_GetToken2("abcdef;gh", &pos, tok, sizeof tok, ';'), 1);
    EXPECT_STREQ(tok, "gh");
    EXPECT_EQ(SCA_GetToken2("abcdef;gh", &pos, tok, sizeof tok, ';'), 0);
    // A call that finds no token also empties the buffer, so the previous token can't be taken for
    // a new one.
    EXPECT_STREQ(tok, "");

    pos = 0;
    ASSERT_EQ(SCA_GetToken2("ab\xE2\x82\xAC", &pos, tok, sizeof tok, ';'), 1);
    EXPECT_STREQ(tok, "ab") << "never half a character";
}

TEST(SCA_Token, BlankTokensAndTheRestOfTheLine)
{
    // A stored file line: numbers, then the name (which may hold blanks) as the rest.
    const char* line = "  12 1\t132000000000000000  7 name with  blanks";
    SCA_ULONG pos = 0;
    char tok[260];
    std::vector<std::string> numbers;
    // Spaces and tabs both separate, in runs of any length. After the fourth number the position
    // rests on the blank behind the 7.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(SCA_GetToken1(line, &pos, tok, sizeof tok), 1);
        numbers.emplace_back(tok);
    }
    EXPECT_EQ(numbers, (Tokens{"12", "1", "132000000000000000", "7"}));
    // Moves to the start of the name without reading it as a token, which keeps the two blanks
    // inside it.
    SCA_SkipBlanks(line, &pos);
    EXPECT_STREQ(line + pos, "name with  blanks");

    EXPECT_EQ(AllTokens(SCA_GetToken1, "2024-05-01 13:45:00"), (Tokens{"2024-05-01", "13:45:00"}));
    // This tokenizer also splits on commas and semicolons, and a mixed run such as ", " counts as
    // one break.
    EXPECT_EQ(AllTokens(SCA_GetToken3, "host1, host2;host3  host4,"), (Tokens{"host1", "host2", "host3", "host4"}));
    EXPECT_EQ(SCA_GetToken1(nullptr, &pos, tok, sizeof tok), 0);
}

TEST(SCA_Token, SplitAndTrim)
{
    EXPECT_EQ(SCA_TrimText("  a b \t\r\n"), "a b");
    EXPECT_EQ(SCA_TrimText(" \t "), "");
    EXPECT_EQ(SCA_SplitText("a,,b,", ','), (Tokens{"a", "b"}));
    // The third argument keeps empty fields: three commas make four fields, and an empty text
    // makes one.
    EXPECT_EQ(SCA_SplitText("a,,b,", ',', 1), (Tokens{"a", "", "b", ""}));
    // Trimming comes before the test for emptiness, so the last field, which is only blanks, is
    // dropped.
    EXPECT_EQ(SCA_SplitText(" a , b ,  ", ',', 0, 1), (Tokens{"a", "b"}));
    EXPECT_EQ(SCA_SplitText("", ',', 1), (Tokens{""}));
}

} // namespace

namespace {

// --- environment references ------------------------------------------------------

TEST(SCA_Env, ExpandsKnownReferencesOnly)
{
    // The environment belongs to the whole process, so the test sets its own variable and removes
    // it at the end.
    setenv("PELMR_TEST_DIR", "/srv/data", 1);
    unsetenv("PELMR_TEST_UNSET");
    // In "50% of %PELMR_TEST_DIR%" the first two percent signs enclose " of ", which names no
    // variable. That text is kept, and the second sign must remain free to open the real
    // reference. Unknown names stay as written, percent signs included.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%PELMR_TEST_DIR%/photos", "/srv/data/photos"},
        {"/a/%PELMR_TEST_DIR%%PELMR_TEST_DIR%", "/a//srv/data/srv/data"},
        {"%PELMR_TEST_UNSET%/x", "%PELMR_TEST_UNSET%/x"},
        {"50% of %PELMR_TEST_DIR%", "50% of /srv/data"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"no references", "no references"},
    };
    for (const Case& c : cases) {
        char buf[4096];
        EXPECT_EQ(SCA_ExpandEnvStrings(c.in, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char small[8];
    EXPECT_EQ(SCA_ExpandEnvStrings("%PELMR_TEST_DIR%/photos", small, sizeof small), 0);
    // Seven characters and the terminator fill the buffer; the expanded text is cut there and the
    // 0 tells the caller.
    EXPECT_STREQ(small, "/srv/da");
    unsetenv("PELMR_TEST_DIR");
}

} // namespace
