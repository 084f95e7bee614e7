// Action matching: which action a set gets, which file stays, which files
// are selected.
#include "SCA_DupActionManager.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_FileInformation.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleName.h"
#include "SCA_SearchRuleUser.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelmr_test::ReportCatcher;

struct FileSpec {
    std::string path;
    SCA_UINT64 mtime;
};

class ActionMatch : public pelmr_test::Sandbox {
protected:
    // A set of files (by full path, no disk needed) with their times; every
    // file starts selected, the first is the original, type 2 "delete".
    SCA_DupSet* AddSet(const std::vector<FileSpec>& files)
    {
        SCA_DupSet* set = nullptr;
        EXPECT_EQ(m_report.AddSet(&set), 1);
        for (const FileSpec& entry : files) {
            SCA_DupFile* f = nullptr;
            EXPECT_EQ(set->AddFile(SCA_NONE, &f), 1);
            // Splits at the last slash, which the path must have: "/a/x" gives slash 2, directory
            // "/a" and name "x". For a file in the root the slash is at 0 and the directory
            // becomes "/", not an empty string.
            std::size_t slash = entry.path.find_last_of('/');
            f->SetPathId(m_report.GetPathHash()->GetPathId(entry.path.substr(0, slash ? slash : 1).c_str()));
            f->SetName(entry.path.substr(slash + 1).c_str());
            f->SetModificationDate(entry.mtime);
            f->SetFileSize(10);
            f->SetSelected(1);
        }
        // The head is read unchecked, so the list given must hold at least one file.
        set->SetOriginalFile(set->GetFileList()->GetHead()->element);
        set->SetActionType(2);
        return set;
    }

    // Appends to the command, and the order of the calls matters: a set takes the first action
    // that fits it.
    SCA_DupAction* AddAction(SCA_ULONG originalMode, SCA_ULONG type, const char* location = "", const char* value = "")
    {
        SCA_DupAction* a = nullptr;
        EXPECT_EQ(m_command.AddAction(&a), 1);
        a->SetOriginalMode(originalMode);
        a->SetOriginalLocation(location);
        a->SetActionType(type);
        a->SetActionValue(value);
        return a;
    }

    static void AddExtRule(SCA_DupAction* a, const char* ext)
    {
        // The rule goes to the action's list by pointer and is not deleted here. ASSERT_EQ returns
        // on failure, so this helper has to return void.
        auto* rule = new SCA_SearchRuleExt();
        rule->SetOperator(SCA_RULE_OP_EQ);
        rule->SetExtData(ext);
        ASSERT_EQ(a->GetSelectRules()->AddRule(rule, SCA_NONE, SCA_NONE), 1);
    }

    std::string FullName(SCA_DupFile* f)
    {
        char buf[SCA_PATH_SIZE];
        EXPECT_EQ(m_report.GetPathHash()->BuildFullName(f->GetPathId(), f->GetName(), buf, sizeof(buf)), 1);
        return buf;
    }

    std::string Original(SCA_DupSet* set) { return FullName(set->GetOriginalFile()); }

    // Paths of the selected files, in list order.
    std::vector<std::string> Selected(SCA_DupSet* set)
    {
        std::vector<std::string> out;
        for (SCA_DupFileItem& item : *set->GetFileList())
            if (item.element->GetSelected())
                out.push_back(FullName(item.element));
        return out;
    }

    // Can be called again on the same report after an action was edited; each call then starts
    // from the originals and selections the one before left.
    int Analyze() { return m_manager.AnalyzeDuplicates(&m_command, &m_report); }

    SCA_DupReport m_report{nullptr, nullptr, nullptr};
    SCA_DupCommand m_command{nullptr};
    SCA_DupActionManager m_manager{nullptr, nullptr, nullptr};
};

TEST_F(ActionMatch, CommandWithoutActionsChangesNothing)
{
    // Both files stay selected, the original too. An empty command differs here from actions that
    // all miss, which clear the selection.
    SCA_DupSet* set = AddSet({{"/a/x", 1}, {"/b/x", 2}});
    EXPECT_EQ(Analyze(), 1);
    EXPECT_EQ(Selected(set).size(), 2u);
    EXPECT_EQ(set->GetActionType(), 2u);
}

TEST_F(ActionMatch, OldestAndNewestChooseByModificationTime)
{
    SCA_DupSet* set = AddSet({{"/a/x", 20}, {"/b/x", 10}, {"/c/x", 30}});
    AddAction(SCA_DUP_ORIGINAL_OLDEST, 3, "", "/target");
    ASSERT_EQ(Analyze(), 1);
    EXPECT_EQ(Original(set), "/b/x");
    EXPECT_EQ(Selected(set), (std::vector<std::string>{"/a/x", "/c/x"}));
    EXPECT_EQ(set->GetActionType(), 3u);
    EXPECT_STREQ(set->GetActionValue(), "/target");

    // The second pass starts with /b/x unselected and must select it again while it drops /c/x,
    // the file with time 30: the selection is rebuilt, not added to.
    m_command.GetActionList()->GetHead()->element->SetOriginalMode(SCA_DUP_ORIGINAL_NEWEST);
    ASSERT_EQ(Analyze(), 1);
    EXPECT_EQ(Original(set), "/c/x");
    EXPECT_EQ(Selected(set).size(), 2u);
}

TEST_F(ActionMatch, EqualTimesStillGiveOneOriginal)
{
    SCA_DupSet* set = AddSet({{"/a/x", 5}, {"/b/x", 5}});
    AddAction(SCA_DUP_ORIGINAL_OLDEST, 2);
    ASSERT_EQ(Analyze(), 1);
    ASSERT_NE(set->GetOriginalFile(), nullptr);
    ASSERT_EQ(Selected(set).size(), 1u);
    EXPECT_NE(Selected(set)[0], Original(set));
}

TEST_F(ActionMatch, LocationMatchesAtComponentBoundaries)
{
    SCA_DupSet* set = AddSet({{"/data2/x", 1}, {"/data/sub/x", 2}, {"/database/x", 3}});
    SCA_DupAction* a = AddAction(SCA_DUP_ORIGINAL_LOCATION, 2);
    // Both neighbours start with the text "/data", so a plain prefix test would take /data2/x, the
    // first in the list. The other spellings, with a trailing slash, a doubled slash and "..", or
    // a backslash, must all come to the same directory.
    for (const char* location : {"/data", "/data/", "/data//sub/..", "\\data"}) {
        a->SetOriginalLocation(location);
        ASSERT_EQ(Analyze(), 1) << location;
        EXPECT_EQ(Original(set), "/data/sub/x") << location;
        EXPECT_EQ(Selected(set), (std::vector<std::string>{"/data2/x", "/database/x"})) << location;
    }
}

TEST_F(ActionMatch, SecondLocationActionTakesTheSetsTheFirstMisses)
{
    SCA_DupSet* set = AddSet({{"/a/x", 1}, {"/b/x", 2}});
    SCA_DupSet* other = AddSet({{"/c/y", 1}, {"/d/y", 2}});
    AddAction(SCA_DUP_ORIGINAL_LOCATION, 1, "/nowhere");
    AddAction(SCA_DUP_ORIGINAL_LOCATION, 6, "/b");
    ASSERT_EQ(Analyze(), 1);
    EXPECT_EQ(Original(set), "/b/x");
    EXPECT_EQ(set->GetActionType(), 6u);
    // No action fits: original and action stay, nothing is selected.
    EXPECT_EQ(Original(other), "/c/y");
    EXPECT_EQ(other->GetActionType(), 2u);
    EXPECT_TRUE(Selected(other).empty());
}

TEST_F(ActionMatch, LocationIgnoresCaseOnlyWhenNoExactMatchExists)
{
    SCA_DupSet* upper = AddSet({{"/x/y", 1}, {"/SRV/Photos/p.jpg", 2}});
    // The first file differs from the location in case only, the second matches exactly. The exact
    // one must win although it comes later in the list.
    SCA_DupSet* both = AddSet({{"/SRV/PHOTOS/q.jpg", 1}, {"/srv/photos/q.jpg", 2}});
    AddAction(SCA_DUP_ORIGINAL_LOCATION, 2, "/srv/photos");
    ASSERT_EQ(Analyze(), 1);
    EXPECT_EQ(Original(upper), "/SRV/Photos/p.jpg");
    EXPECT_EQ(Original(both), "/srv/photos/q.jpg");
}

TEST_F(ActionMatch, SelectModesTestEveryFileTheOriginalIncluded)
{
    // Mode 0: every file must match, and the original (a .doc) does not.
    SCA_DupSet* set = AddSet({{"/a/x.doc", 1}, {"/b/x.txt", 2}, {"/c/x.txt", 3}});
    // Were the original left out of the test, both .txt files would satisfy this action and the
    // type would become 1.
    SCA_DupAction* all = AddAction(SCA_DUP_ORIGINAL_OLDEST, 1);
    AddExtRule(all, "txt");
    all->SetSelectMode(0);
    // Mode 1 with a rule no file meets: not this one either.
    SCA_DupAction* any = AddAction(SCA_DUP_ORIGINAL_OLDEST, 4);
    AddExtRule(any, "pdf");
    any->SetSelectMode(1);
    // Mode 1 that one file meets applies.
    SCA_DupAction* fits = AddAction(SCA_DUP_ORIGINAL_NEWEST, 6);
    AddExtRule(fits, "doc");
    fits->SetSelectMode(1);
    ASSERT_EQ(Analyze(), 1);
    EXPECT_EQ(set->GetActionType(), 6u);
    EXPECT_EQ(Original(set), "/c/x.txt");
    EXPECT_EQ(Selected(set).size(), 2u);
}

TEST_F(ActionMatch, InvalidOriginalModeIsReportedAndTheNextActionTried)
{
    ReportCatcher catcher;
    SCA_DupSet* set = AddSet({{"/a/x", 2}, {"/b/x", 1}});
    // Mode 7 costs only this action its turn: Analyze still returns 1 and the next action picks
    // /b/x, which has time 1.
    AddAction(7, 1);
    AddAction(SCA_DUP_ORIGINAL_OLDEST, 2);
    ASSERT_EQ(Analyze(), 1);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid original selection mode - 7"));
    EXPECT_EQ(set->GetActionType(), 2u);
    EXPECT_EQ(Original(set), "/b/x");
}

TEST_F(ActionMatch, ActionThatCannotBePreparedChangesNoSet)
{
    ReportCatcher catcher;
    SCA_DupSet* set = AddSet({{"/a/x", 2}, {"/b/x", 1}});
    // This action alone would make /b/x the original. That /a/x stays shows that a failure in the
    // second action is found before the first touches a set.
    AddAction(SCA_DUP_ORIGINAL_OLDEST, 2);
    SCA_DupAction* broken = AddAction(SCA_DUP_ORIGINAL_OLDEST, 1);
    auto* rule = new SCA_SearchRuleName(SCA_RULE_FILE_NAME);
    rule->SetOperator(SCA_RULE_OP_REGEX);
    rule->SetValue("([unclosed");
    ASSERT_EQ(broken->GetSelectRules()->AddRule(rule, SCA_NONE, SCA_NONE), 1);
    EXPECT_EQ(Analyze(), 0);
    EXPECT_EQ(Original(set), "/a/x");
    EXPECT_EQ(Selected(set).size(), 2u);
}

TEST_F(ActionMatch, RulesThatReadTheDiskSkipFilesThatAreGone)
{
    auto kept = WriteFile("k/f.txt", "x");
    auto also = WriteFile("m/f.txt", "x");
    std::string gone = Path("gone/f.txt").string();
    SCA_DupSet* set = AddSet({{kept.string(), 1}, {also.string(), 2}, {gone, 3}});
    SCA_DupAction* a = AddAction(SCA_DUP_ORIGINAL_OLDEST, 2);
    // The value is meant to name no real user, so "not equal" holds for a file whose owner can be
    // read. The missing file has no owner to read and does not count as a match.
    auto* rule = new SCA_SearchRuleUser(SCA_RULE_USER_NAME);
    rule->SetOperator(SCA_RULE_OP_NE);
    rule->SetValue("no-such-user-here");
    ASSERT_EQ(a->GetSelectRules()->AddRule(rule, SCA_NONE, SCA_NONE), 1);
    a->SetSelectMode(0);
    ASSERT_EQ(Analyze(), 1);
    EXPECT_TRUE(Selected(set).empty()); // the missing file keeps mode 0 from applying

    // One readable file is enough in mode 1. The oldest, kept, stays, so the two selected include
    // the missing file: the rule decides whether the action applies, not which files are selected.
    a->SetSelectMode(1);
    ASSERT_EQ(Analyze(), 1);
    EXPECT_EQ(set->GetActionType(), 2u);
    EXPECT_EQ(Selected(set).size(), 2u);
}

} // namespace
