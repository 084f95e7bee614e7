/*
 * Checks how a duplicate action turns its codes and paths into text and how it survives being
 * stored. The tests set the original mode, select mode, action type and their paths, then compare
 * the one-line description, the whole description or the code names with fixed text. Others write
 * the action into a config object and read it into a second action, or compare the trees of an
 * action and its clone. Select rules matter throughout: they decide whether the select mode shows
 * in the description, and reading replaces them even where other missing keys leave values alone.
 */
#include "DupConfigFixture.h"

#include "SCA_DupAction.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_Text.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

using pelmr_test::DupConfigFixture;

namespace {

class DupActionTest : public DupConfigFixture {
protected:
    // The factory lives only for this call, while the rule stays in the action's list. A failed
    // ASSERT_TRUE leaves this helper but not the calling test, which then goes on without the
    // rule.
    void AddSelectRule(SCA_DupAction* a)
    {
        SCA_SearchRuleFactory factory(m_user.get(), 1);
        SCA_SearchRule* rule = nullptr;
        ASSERT_TRUE(a->GetSelectRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
    }

    // Shortens a path with the library's own function, so expected texts need no hand-cut paths.
    // The 8 has to agree with the shortening inside BuildDescription, or the comparisons fail.
    static std::string Short(const char* path)
    {
        char buffer[SCA_NAME_SIZE];
        SCA_BuildShortName(path, 8, buffer, sizeof(buffer));
        return buffer;
    }
};

struct DescrCase {
    SCA_ULONG originalMode;
    bool rules;
    SCA_ULONG selectMode;
    SCA_ULONG type;
    const char* expected; // %L: shortened location, %V: shortened value
};

class DupActionDescrTest : public DupActionTest, public testing::WithParamInterface<DescrCase> {};

TEST_P(DupActionDescrTest, DescribesTheAction)
{
    const DescrCase& p = GetParam();
    const char* location = "/srv/keep/originals";
    const char* value = "/srv/archive/duplicates";
    SCA_DupAction a(m_user.get());
    a.SetOriginalMode(p.originalMode);
    a.SetOriginalLocation(location);
    a.SetSelectMode(p.selectMode);
    a.SetActionType(p.type);
    a.SetActionValue(value);
    // The select mode is set in each case, but it appears in the text only with a rule present.
    // The compress case has select mode 1 and no rule, and so says nothing about matching.
    if (p.rules)
        AddSelectRule(&a);
    std::string expected = p.expected;
    // Each mark is two characters long and is replaced once at most. Cases without a mark pass
    // through unchanged.
    for (auto [mark, text] : {std::pair{"%L", Short(location)}, std::pair{"%V", Short(value)}})
        if (auto pos = expected.find(mark); pos != std::string::npos)
            expected.replace(pos, 2, text);
    char buffer[SCA_DUP_ACTION_DESCR_SIZE];
    // The call must succeed for unknown codes too: mode 9 with type 9 returns true and leaves an
    // empty string.
    ASSERT_TRUE(a.BuildDescription(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), expected);
}

// Select mode 0 reads "match all files" and 1 "match any file". The case with select mode 5 has a
// rule, yet its text skips the matching part, because 5 is neither of them.
INSTANTIATE_TEST_SUITE_P(
    Actions, DupActionDescrTest,
    testing::Values(
        DescrCase{0, false, 0, 1, "Original is the oldest file, replace all duplicate files with shortcuts"},
        DescrCase{2, true, 1, 3, "Original is located in (%L), match any file, move all duplicate files to (%V)"},
        DescrCase{1, true, 0, 2, "Original is the newest file, match all files, delete all duplicate files"},
        DescrCase{1, false, 1, 4, "Original is the newest file, compress all duplicate files"},
        DescrCase{0, true, 5, 5, "Original is the oldest file, compress and move duplicates to (%V)"},
        DescrCase{0, false, 0, 6, "Original is the oldest file, replace all duplicate files with hard links"},
        DescrCase{9, false, 0, 9, ""}),
    [](const auto& info) { return pelmr_test::CaseName(info.index, info.param.expected); });

// The whole description keeps each path as it is, where the one-line
// description cuts two paths that differ in their middle alike.
TEST_F(DupActionTest, WholeDescriptionKeepsPathsThatDifferInTheirMiddleApart)
{
    const std::string first = "/srv/keep/one/originals", second = "/srv/keep/two/originals";
    SCA_DupAction a(m_user.get());
    // Mode 2 is the one that prints the location and type 5 prints the value, so both paths take
    // part in the text.
    a.SetOriginalMode(2);
    a.SetOriginalLocation(first.c_str());
    a.SetActionType(5);
    a.SetActionValue(second.c_str());
    EXPECT_EQ(a.WholeDescription(),
              "Original is located in (" + first + "), compress and move duplicates to (" + second + ")");
    char buffer[SCA_DUP_ACTION_DESCR_SIZE];
    ASSERT_TRUE(a.BuildDescription(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), "Original is located in (" + Short(first.c_str()) +
                                       "), compress and move duplicates to (" + Short(second.c_str()) + ")");
}

TEST_F(DupActionTest, NewActionDescribesItselfAsOldestWithShortcuts)
{
    SCA_DupAction a(m_user.get());
    char buffer[SCA_DUP_ACTION_DESCR_SIZE];
    // Nothing is set beforehand, so the text shows the defaults. It equals the text for original
    // mode 0 and action type 1 in the table above.
    a.BuildDescription(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "Original is the oldest file, replace all duplicate files with shortcuts");
}

TEST_F(DupActionTest, StoredFormKeepsKeyOrderAndLongPathsWhole)
{
    // The path is 3009 characters long, 9 for the prefix and 3000 for the name, so a fixed buffer
    // of ordinary path length on the way would cut it and fail the comparison.
    std::string longDir = "/archive/" + std::string(3000, 'd');
    SCA_DupAction a(m_user.get());
    a.SetActionId(4);
    a.SetOriginalMode(2);
    a.SetOriginalLocation(longDir.c_str());
    a.SetSelectMode(1);
    a.SetActionType(3);
    a.SetActionValue(longDir.c_str());
    AddSelectRule(&a);
    SCA_ConfigObj obj("Action");
    ASSERT_TRUE(a.Serialize(&obj));
    // The vectors compare position by position, so moving a key in Serialize fails here even if
    // every value still reads back.
    EXPECT_EQ(Names(&obj), (std::vector<std::string>{"ActionId", "OriginalMode", "OriginalLocation", "SelectMode",
                                                     "ActionType", "ActionValue", "SelectRules"}));
    SCA_DupAction back(m_user.get());
    ASSERT_TRUE(back.Deserialize(&obj));
    EXPECT_EQ(back.GetActionId(), 4u);
    EXPECT_EQ(back.GetOriginalMode(), 2u);
    EXPECT_EQ(back.GetSelectMode(), 1u);
    EXPECT_EQ(back.GetActionType(), 3u);
    EXPECT_EQ(std::string(back.GetOriginalLocation()), longDir);
    EXPECT_EQ(std::string(back.GetActionValue()), longDir);
    EXPECT_EQ(back.GetSelectRules()->GetRuleCount(), 1u);
}

TEST_F(DupActionTest, ReadingWithoutSelectRulesGivesNoRules)
{
    SCA_DupAction a(m_user.get());
    // The rule is added before reading, so a count of 0 afterwards proves that Deserialize drops
    // old rules when the stored form has none.
    AddSelectRule(&a);
    SCA_ConfigObj obj("Action");
    obj.AddField("ActionType", static_cast<SCA_ULONG>(2));
    ASSERT_TRUE(a.Deserialize(&obj));
    EXPECT_EQ(a.GetSelectRules()->GetRuleCount(), 0u);
    EXPECT_EQ(a.GetActionType(), 2u);
    EXPECT_EQ(a.GetOriginalMode(), 0u); // missing keys keep their values
}

TEST_F(DupActionTest, InitWithoutRulesLeavesNoFileInformationFlags)
{
    SCA_DupAction a(m_user.get());
    // Non-zero flags go in first, so the 0 afterwards shows that Init resets them and does not
    // merely add the flags of the rules.
    a.SetFileInfoFlags(0xFF);
    EXPECT_TRUE(a.Init(m_product.get(), nullptr));
    EXPECT_EQ(a.GetFileInfoFlags(), 0u);
}

TEST_F(DupActionTest, CloneCopiesEveryField)
{
    SCA_DupAction a(m_user.get());
    a.SetActionId(9);
    a.SetActionType(6);
    a.SetOriginalMode(1);
    AddSelectRule(&a);
    // Clone returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<SCA_DupAction> c(a.Clone());
    ASSERT_TRUE(c);
    // Both trees get the same root name, so that only the content can differ. The comparison
    // covers just what Serialize writes, so a field left out there would go unnoticed.
    SCA_ConfigObj x("A"), y("A");
    a.Serialize(&x);
    c->Serialize(&y);
    EXPECT_TRUE(x.IsEqualTree(&y));
}

struct ActionNameCase {
    SCA_ULONG value;
    const char* originalName;
    const char* typeName;
};

class DupActionNameTest : public DupActionTest, public testing::WithParamInterface<ActionNameCase> {};

// One code is used for both setters, though the two scales differ: 2 is "DIR" as an original mode
// and "DELETE" as a type. Types 4 and 5 give "INV" here although both have a description of their
// own.
TEST_P(DupActionNameTest, CodesHaveTheirNames)
{
    SCA_DupAction a(m_user.get());
    a.SetOriginalMode(GetParam().value);
    a.SetActionType(GetParam().value);
    EXPECT_STREQ(a.GetOriginalModeName(), GetParam().originalName);
    EXPECT_STREQ(a.GetActionTypeName(), GetParam().typeName);
}

INSTANTIATE_TEST_SUITE_P(Codes, DupActionNameTest,
                         testing::Values(ActionNameCase{0, "MTIME", "INV"}, ActionNameCase{1, "MTIME", "SHORTCUT"},
                                         ActionNameCase{2, "DIR", "DELETE"}, ActionNameCase{3, "INV", "MOVE-TO"},
                                         ActionNameCase{4, "INV", "INV"}, ActionNameCase{5, "INV", "INV"},
                                         ActionNameCase{6, "INV", "HARD-LINK"}),
                         [](const auto& info) {
                             // The code makes the test name because the expected names repeat,
                             // "INV" for example, and gtest needs a unique name for each case.
                             return pelmr_test::CaseName("code " + std::to_string(info.param.value));
                         });

} // namespace
