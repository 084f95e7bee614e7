#include "SCA_Escape.h"
#include "SCA_Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>

namespace {

// Test names stay on one line and in ASCII.
std::string Bytes(const char* s)
{
    if (!s)
        return "null";
    if (!*s)
        return "empty";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        char hex[8];
        if (*p > 0x20 && *p < 0x7F) {
            out.push_back(static_cast<char>(*p));
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out.append(hex);
        }
    }
    return out;
}

#define REPL "\xEF\xBF\xBD"

struct EscapeCase {
    const char* in;
    const char* csv;
    const char* json;
    const char* xml;
    const char* html;
};

// clang-format off
const EscapeCase kCases[] = {
    {"plain text", "plain text", "plain text", "plain text", "plain text"},
    {"", "", "", "", ""},
    {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC",
     "caf\xC3\xA9 \xE2\x82\xAC"},
    {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \\\"hi\\\"", "say &quot;hi&quot;", "say &quot;hi&quot;"},
    {"a,b", "\"a,b\"", "a,b", "a,b", "a,b"},
    {"a;b", "\"a;b\"", "a;b", "a;b", "a;b"},
    {"line1\nline2\r", "\"line1\nline2\r\"", "line1\\nline2\\r", "line1&#10;line2&#13;", "line1\nline2\r"},
    {"tab\there", "\"tab\there\"", "tab\\there", "tab&#9;here", "tab\there"},
    {" lead", "\" lead\"", " lead", " lead", " lead"},
    {"<script>alert('x')</script>", "<script>alert('x')</script>", "<script>alert('x')</script>",
     "&lt;script&gt;alert(&apos;x&apos;)&lt;/script&gt;", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
    {"a]]>b", "a]]>b", "a]]>b", "a]]&gt;b", "a]]&gt;b"},
    {"Tom & Jerry", "Tom & Jerry", "Tom & Jerry", "Tom &amp; Jerry", "Tom &amp; Jerry"},
    {"back\\slash", "back\\slash", "back\\\\slash", "back\\slash", "back\\slash"},
    {"x\x01y\x1Fz", "x\x01y\x1Fz", "x\\u0001y\\u001fz", "x" REPL "y" REPL "z", "x" REPL "y" REPL "z"},
    {"bad\xFF\xC3(", "bad" REPL REPL "(", "bad" REPL REPL "(", "bad" REPL REPL "(", "bad" REPL REPL "("},
    {"\xE2\x80\xA8", "\xE2\x80\xA8", "\\u2028", "\xE2\x80\xA8", "\xE2\x80\xA8"},
    // Noncharacters: a page may hold none of them, XML not U+FFFE and U+FFFF.
    {"\xEF\xBF\xBE", "\xEF\xBF\xBE", "\xEF\xBF\xBE", REPL, "\\ufffe"},
    {"a\xEF\xB7\x90", "a\xEF\xB7\x90", "a\xEF\xB7\x90", "a\xEF\xB7\x90", "a\\ufdd0"},
    {"\xF4\x8F\xBF\xBFz", "\xF4\x8F\xBF\xBFz", "\xF4\x8F\xBF\xBFz", "\xF4\x8F\xBF\xBFz", "\\U0010ffffz"},
    // DEL and the C1 controls: a page may not hold them either.
    {"x\x7Fy\xC2\x85z\xC2\x9F", "x\x7Fy\xC2\x85z\xC2\x9F", "x\x7Fy\xC2\x85z\xC2\x9F", "x\x7Fy\xC2\x85z\xC2\x9F",
     "x\\u007fy\\u0085z\\u009f"},
};
// clang-format on

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << Bytes(c.in);
}

class Escaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, AppendForms)
{
    const EscapeCase& c = GetParam();
    std::string csv, json, xml, html;
    SCA_AppendCsvField(csv, c.in);
    SCA_AppendJsonValue(json, c.in);
    SCA_AppendXmlString(xml, c.in);
    SCA_AppendHtmlString(html, c.in);
    EXPECT_EQ(csv, c.csv);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(xml, c.xml);
    EXPECT_EQ(html, c.html);
    for (const std::string* out : {&csv, &json, &xml, &html})
        EXPECT_EQ(SCA_IsValidUtf8(*out), 1) << *out;
}

TEST_P(Escaping, BufferFormsEqualAppendFormsWhenRoomy)
{
    const EscapeCase& c = GetParam();
    char buf[260];
    EXPECT_EQ(SCA_FormatCsvName(c.in, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, c.csv);
    EXPECT_EQ(SCA_FormatJsonValue(c.in, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, c.json);
    EXPECT_EQ(SCA_FormatXmlString(c.in, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, c.xml);
    EXPECT_EQ(SCA_FormatHtmlString(c.in, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, c.html);
}

INSTANTIATE_TEST_SUITE_P(SCA_Escape, Escaping, testing::ValuesIn(kCases));

// XML output of any input holds '&' only as the start of a reference and no
// '<', '>', quotes or forbidden control characters.
TEST(SCA_Escape, XmlOutputIsSafeForAnyByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string xml;
    SCA_AppendXmlString(xml, all);
    EXPECT_EQ(SCA_IsValidUtf8(xml), 1);
    EXPECT_EQ(xml.find_first_of("<>\"'"), std::string::npos);
    for (unsigned char ch : xml)
        EXPECT_FALSE(ch < 0x20) << "control character " << int(ch);
    for (std::size_t at = xml.find('&'); at != std::string::npos; at = xml.find('&', at + 1)) {
        const std::size_t semi = xml.find(';', at);
        ASSERT_NE(semi, std::string::npos);
        const std::string ref = xml.substr(at, semi - at + 1);
        EXPECT_TRUE(ref == "&amp;" || ref == "&lt;" || ref == "&gt;" || ref == "&quot;" || ref == "&apos;" ||
                    ref == "&#9;" || ref == "&#10;" || ref == "&#13;")
            << ref;
    }

    std::string json;
    SCA_AppendJsonValue(json, all);
    EXPECT_EQ(SCA_IsValidUtf8(json), 1);
    for (unsigned char ch : json)
        EXPECT_FALSE(ch < 0x20);
}

TEST(SCA_Escape, JsonNamesTakeTheKeyForm)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Total Dirs", "total_dirs"},
        {"Process Time", "process_time"},
        {"Say \"Hi\"", "say_\\\"hi\\\""},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char buf[260];
        EXPECT_EQ(SCA_FormatJsonName(c.in, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.out);
        std::string s;
        SCA_AppendJsonName(s, c.in);
        EXPECT_EQ(s, c.out);
    }
}

TEST(SCA_Escape, SmallBuffersNeverCutAnEscapeOrACharacter)
{
    struct Case {
        int (*fn)(const char*, char*, SCA_ULONG);
        const char* in;
        SCA_ULONG size;
        const char* out;
        int whole;
    } cases[] = {
        {SCA_FormatXmlString, "a&b", 4, "a", 0},
        {SCA_FormatXmlString, "a&b", 7, "a&amp;", 0},
        {SCA_FormatXmlString, "a&b", 8, "a&amp;b", 1},
        {SCA_FormatXmlString, "\xC3\xA9\xC3\xA9", 4, "\xC3\xA9", 0},
        {SCA_FormatJsonValue, "\x01", 6, "", 0},
        {SCA_FormatJsonValue, "\x01", 7, "\\u0001", 1},
        {SCA_FormatJsonValue, "a\"", 3, "a", 0},
        {SCA_FormatHtmlString, "<b>", 5, "&lt;", 0},
        // A quoted CSV field keeps both quotation marks.
        {SCA_FormatCsvName, "a,b,c", 5, "\"a,\"", 0},
        {SCA_FormatCsvName, "a\"b", 5, "\"a\"", 0},
        {SCA_FormatCsvName, "a,b", 6, "\"a,b\"", 1},
        {SCA_FormatCsvName, "a,b", 2, "", 0},
        {SCA_FormatCsvName, "abc", 3, "ab", 0},
    };
    for (const auto& c : cases) {
        char buf[64];
        EXPECT_EQ(c.fn(c.in, buf, c.size), c.whole) << c.in << " in " << c.size;
        EXPECT_STREQ(buf, c.out) << c.in << " in " << c.size;
    }
    char one[1] = {'x'};
    EXPECT_EQ(SCA_FormatXmlString("a", one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(SCA_FormatXmlString("a", nullptr, 0), 0);
    char buf[8];
    EXPECT_EQ(SCA_FormatXmlString(nullptr, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
}

} // namespace

namespace {

// Text shown to a person: a name can neither break a line nor show its
// characters in another order; the web page form escapes the same marks on
// top of the HTML form. Exports keep every character as it is.
struct ShownCase {
    const char* name;
    const char* in;
    const char* shown;
    const char* html;
    const char* xml;
};

// clang-format off
const ShownCase kShownCases[] = {
    {"Plain", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
    {"RightToLeftOverride", "evil\xE2\x80\xAEtxt.exe", "evil\\u202etxt.exe", "evil\\u202etxt.exe",
     "evil\\u202etxt.exe"},
    {"EmbeddingsAndPop", "a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e",
     "a\\u202ab\\u202bc\\u202cd\\u202de", "a\\u202ab\\u202bc\\u202cd\\u202de", "a\\u202ab\\u202bc\\u202cd\\u202de"},
    {"Isolates", "\xE2\x81\xA6" "x\xE2\x81\xA7" "y\xE2\x81\xA8" "z\xE2\x81\xA9",
     "\\u2066x\\u2067y\\u2068z\\u2069", "\\u2066x\\u2067y\\u2068z\\u2069", "\\u2066x\\u2067y\\u2068z\\u2069"},
    {"Marks", "l\xE2\x80\x8Er\xE2\x80\x8F", "l\\u200er\\u200f", "l\\u200er\\u200f", "l\\u200er\\u200f"},
    {"ArabicLetterMark", "a\xD8\x9C" "b", "a\\u061cb", "a\\u061cb", "a\\u061cb"},
    // Every invisible character reads as an escape; its visible neighbours
    // (a hyphen, the per mille sign, a superscript zero, Arabic marks of
    // punctuation) are ordinary characters.
    {"Invisible", "\xE2\x80\x8B\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xEF\xBB\xBF",
     "\\u200b\\u200d\\u202f\\u2065\\ufeff", "\\u200b\\u200d\\u202f\\u2065\\ufeff",
     "\\u200b\\u200d\\u202f\\u2065\\ufeff"},
    {"Neighbours", "\xE2\x80\x90\xE2\x80\xB0\xE2\x81\xB0\xD8\x9B\xD8\x9D",
     "\xE2\x80\x90\xE2\x80\xB0\xE2\x81\xB0\xD8\x9B\xD8\x9D",
     "\xE2\x80\x90\xE2\x80\xB0\xE2\x81\xB0\xD8\x9B\xD8\x9D",
     "\xE2\x80\x90\xE2\x80\xB0\xE2\x81\xB0\xD8\x9B\xD8\x9D"},
    {"Controls", "a\nb\x1b[2J\xC2\x85", "a\\nb\\x1b[2J\\u0085", "a\nb" REPL "[2J\\u0085",
     "a&#10;b" REPL "[2J\xC2\x85"},
    {"Markup", "<b>&\xE2\x80\xAE", "<b>&\\u202e", "&lt;b&gt;&amp;\\u202e", "&lt;b&gt;&amp;\\u202e"},
    {"IllFormed", "x\xFF\xE2\x80", "x" REPL REPL, "x" REPL REPL, "x" REPL REPL},
};
// clang-format on

class ShownEscaping : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownEscaping, ShowsEveryMarkEscapedAndExportsKeepIt)
{
    const ShownCase& c = GetParam();
    EXPECT_EQ(SCA_ShownText(c.in), c.shown);
    std::string html, xml;
    SCA_AppendHtmlShown(html, c.in);
    SCA_AppendXmlShown(xml, c.in);
    EXPECT_EQ(html, c.html);
    EXPECT_EQ(xml, c.xml);
    // The export forms write the true characters (a well-formed mark is
    // neither escaped nor replaced).
    if (std::string(c.in).find("\xE2\x80\xAE") != std::string::npos) {
        std::string csv, json, xml, exported;
        SCA_AppendCsvField(csv, c.in);
        SCA_AppendJsonValue(json, c.in);
        SCA_AppendXmlString(xml, c.in);
        SCA_AppendHtmlString(exported, c.in);
        for (const std::string* out : {&csv, &json, &xml, &exported})
            EXPECT_NE(out->find("\xE2\x80\xAE"), std::string::npos) << *out;
    }
}

INSTANTIATE_TEST_SUITE_P(SCA_Escape, ShownEscaping, testing::ValuesIn(kShownCases),
                         [](const testing::TestParamInfo<ShownCase>& i) { return std::string(i.param.name); });

// The escaped form of names (exports, the report database) leads back to
// their bytes; reading it back makes only the escapes the form writes, so
// no text read becomes a '/' or a zero byte.
TEST(ByteEscapes, NamesComeBackByteForByte)
{
    const std::string names[] = {"plain.txt",    "caf\xe9 d\xe9j\xe0",     "cut \xe2\x82 end",
                                 "\xff\xfe\x80", "back\\slash \\xe9 \\\\", "caf\xc3\xa9 \xf0\x9f\x98\x80",
                                 "trailing \\"};
    for (const std::string& name : names) {
        std::string stored;
        SCA_AppendByteEscapes(stored, name);
        EXPECT_EQ(SCA_IsValidUtf8(stored), 1) << stored;
        EXPECT_EQ(SCA_ReadByteEscapes(stored), name) << stored;
    }
    std::string stored;
    SCA_AppendByteEscapes(stored, "caf\xe9\\");
    EXPECT_EQ(stored, "caf\\xe9\\\\");
    // Texts the form never writes stand for themselves.
    for (const char* text : {"a\\x2fb", "nul \\x00", "\\xZZ", "short \\xe", "lone \\ n", "end \\"})
        EXPECT_EQ(SCA_ReadByteEscapes(text), text);
}

} // namespace

namespace {

// A name as every window, page and summary shows it: the exports' escape for
// bytes that are not UTF-8 and for the backslash, the shown text's for the
// controls and direction marks, and the noncharacters escaped, so that no
// two names read alike.
struct ShownNameCase {
    const char* name;
    std::string in;
    const char* shown;
};

// clang-format off
const ShownNameCase kShownNameCases[] = {
    {"Plain", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
    {"Latin1E9", "caf\xE9", "caf\\xe9"},
    {"Latin1E8", "caf\xE8", "caf\\xe8"},
    {"LiteralEscapeText", "caf\\xe9", "caf\\\\xe9"},
    {"Replacement", "caf\xEF\xBF\xBD", "caf\xEF\xBF\xBD"},
    {"TruncatedSequence", "x\xE2\x80", "x\\xe2\\x80"},
    {"RightToLeftOverride", "invoice\xE2\x80\xAE" "fdp.exe", "invoice\\u202efdp.exe"},
    {"LiteralMarkText", "invoice\\u202efdp.exe", "invoice\\\\u202efdp.exe"},
    {"Isolate", "a\xE2\x81\xA6" "b", "a\\u2066b"},
    {"Newline", "a\nb", "a\\nb"},
    {"Escape", "a\x1b[2J", "a\\x1b[2J"},
    {"C1", "a\xC2\x85", "a\\u0085"},
    {"NonCharacterFFFE", "a\xEF\xBF\xBE", "a\\ufffe"},
    {"NonCharacterFDD0", "a\xEF\xB7\x90", "a\\ufdd0"},
    {"NonCharacterPlane16", "a\xF4\x8F\xBF\xBF", "a\\U0010ffff"},
    {"NonCharacterThenHexDigit", "\xF0\x9F\xBF\xBE" "e", "\\U0001fffee"},
    {"ZeroWidthSpace", "ca\xE2\x80\x8B" "fe", "ca\\u200bfe"},
    {"ZeroWidthJoiner", "a\xE2\x80\x8D" "b", "a\\u200db"},
    {"WordJoiner", "a\xE2\x81\xA0" "b", "a\\u2060b"},
    {"ByteOrderMark", "\xEF\xBB\xBF" "a", "\\ufeffa"},
    {"SoftHyphen", "a\xC2\xAD" "b", "a\\u00adb"},
    {"NoBreakSpace", "a\xC2\xA0" "b", "a\\u00a0b"},
    {"LineSeparator", "a\xE2\x80\xA8" "b", "a\\u2028b"},
    {"ParagraphSeparator", "a\xE2\x80\xA9" "b", "a\\u2029b"},
    {"MongolianVowelSeparator", "a\xE1\xA0\x8E" "b", "a\\u180eb"},
    {"Tag", "a\xF3\xA0\x80\x81" "b", "a\\U000e0001b"},
    {"VariationSelectorStays", "\xE2\x9D\xA4\xEF\xB8\x8F", "\xE2\x9D\xA4\xEF\xB8\x8F"},
    {"Markup", "<b>&'", "<b>&'"},
    {"Long", std::string(255, 'n'), nullptr},
};
// clang-format on

class ShownNames : public testing::TestWithParam<ShownNameCase> {};

TEST_P(ShownNames, ReadsAsTheExportsEscapeIt)
{
    const ShownNameCase& c = GetParam();
    const std::string shown = SCA_ShownName(c.in);
    EXPECT_EQ(shown, c.shown ? std::string(c.shown) : c.in);
    // Whatever the name, what is shown is well-formed text without a control
    // or a direction mark.
    for (std::size_t pos = 0; pos < shown.size();) {
        char32_t cp = 0;
        bool valid = false;
        std::size_t n = SCA_Utf8Decode(std::string_view(shown).substr(pos), &cp, &valid);
        ASSERT_TRUE(valid && n > 0) << shown;
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || SCA_IsHiddenFormatChar(cp)) << shown;
        pos += n;
    }
    // A name without controls and marks reads as its export escape.
    std::string exported;
    SCA_AppendByteEscapes(exported, c.in);
    if (shown.find("\\u") == std::string::npos && shown.find("\\U") == std::string::npos &&
        c.in.find_first_of("\n\x1b") == std::string::npos) {
        EXPECT_EQ(shown, exported);
    }
}

INSTANTIATE_TEST_SUITE_P(SCA_Escape, ShownNames, testing::ValuesIn(kShownNameCases),
                         [](const testing::TestParamInfo<ShownNameCase>& info) { return info.param.name; });

// A field shows a stored name in its shown form and reads what is posted back
// with the exact reverse: posted unchanged, it stores the same bytes.
TEST(SCA_Escape, ShownNameReadsBackToItsBytes)
{
    for (const ShownNameCase& c : kShownNameCases)
        EXPECT_EQ(SCA_ReadShownName(SCA_ShownName(c.in)), c.in) << c.name;
    // Every byte and every pair of bytes, and pseudo-random runs of escapes'
    // own characters, which the form must keep apart from what it writes.
    std::string one(1, '\0');
    for (int b = 1; b < 256; ++b) {
        one[0] = static_cast<char>(b);
        EXPECT_EQ(SCA_ReadShownName(SCA_ShownName(one)), one) << b;
        for (int b2 = 1; b2 < 256; ++b2) {
            const std::string two{static_cast<char>(b), static_cast<char>(b2)};
            ASSERT_EQ(SCA_ReadShownName(SCA_ShownName(two)), two) << b << ' ' << b2;
        }
    }
    const char kPieces[][6] = {"\\", "x", "u", "U", "e9", "0", "f", "n", "\xE9", "\xE2\x80", "\xAE", "\xC2"};
    std::uint32_t seed = 12345;
    for (int run = 0; run < 20000; ++run) {
        std::string name;
        for (int i = 0; i < 8; ++i) {
            seed = seed * 1103515245u + 12345u;
            name += kPieces[(seed >> 16) % std::size(kPieces)];
        }
        ASSERT_EQ(SCA_ReadShownName(SCA_ShownName(name)), name) << SCA_ShownName(name);
    }
}

TEST(SCA_Escape, TypedNameWithoutTheFormsEscapesReadsAsTyped)
{
    struct Typed {
        const char* typed;
        std::string stored;
    };
    const Typed kTyped[] = {
        {"caf\\xe9", "caf\xE9"},
        {"caf\\\\xe9", "caf\\xe9"},
        {"a\\u202eb", "a\xE2\x80\xAE"
                      "b"},
        {"a\\U000e0001", "a\xF3\xA0\x80\x81"},
        {"a\\nb", "a\nb"},
        {"\\\\host\\\\share", "\\host\\share"},
        // Escapes the form never writes stand for themselves.
        {"a\\x2fb", "a\\x2fb"},
        {"nul \\x00", "nul \\x00"},
        {"\\xZZ", "\\xZZ"},
        {"short \\xe", "short \\xe"},
        {"\\u0041", "\\u0041"},
        {"\\ud800", "\\ud800"},
        {"\\U00110000", "\\U00110000"},
        {"\\U0000202e", "\\U0000202e"},
        {"\\u202", "\\u202"},
        {"end \\", "end \\"},
        {"PMS1:Photos", "PMS1:Photos"},
    };
    for (const Typed& t : kTyped)
        EXPECT_EQ(SCA_ReadShownName(t.typed), t.stored) << t.typed;
}

TEST(SCA_Escape, NoTwoShownNamesReadAlike)
{
    std::set<std::string> seen;
    for (const ShownNameCase& c : kShownNameCases)
        EXPECT_TRUE(seen.insert(SCA_ShownName(c.in)).second) << c.name;
    std::string page;
    SCA_AppendHtmlShownName(page, "<caf\xE9\xE2\x80\xAE>");
    EXPECT_EQ(page, "&lt;caf\\xe9\\u202e&gt;");
}

} // namespace
