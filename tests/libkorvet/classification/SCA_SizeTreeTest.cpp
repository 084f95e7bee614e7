// The size tree of a disk space analysis, the report's forwarders to it, the
// size-analysis command's speed modes and the search classifier's mode
// texts.
#include "SCA_ClsClass.h"
#include "SCA_SearchClassifier.h"
#include "SCA_SizeCommand.h"
#include "SCA_SizeReport.h"
#include "SPP_Config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// root ("data", id 1) / "a" (id 2) / "b" (id 3), and a file "f" in root.
struct ThreeLevels {
    SCA_SizeReport report;
    SCA_SizeTree* root;
    SCA_SizeTree* a;
    SCA_SizeTree* b;
    ThreeLevels()
    {
        // The root comes from the report and is not created here, so the report's forwarders and
        // the direct calls on this pointer work on the same tree.
        root = report.GetSizeTree();
        root->SetName("data");
        root->SetTreeId(1);
        a = new SCA_SizeTree;
        a->SetTreeId(2);
        // The two subtrees get no SetName call; the name given to AddItem is what later shows up
        // in the full path "data/a/b".
        root->AddItem("a", a);
        // A null tree makes an item without a level below it, which is how the fixture adds a
        // file.
        root->AddItem("f", nullptr);
        b = new SCA_SizeTree;
        b->SetTreeId(3);
        a->AddItem("b", b);
        // This is the fourth item in the tree, after "a", "f" and "b", and the total count below
        // relies on it.
        b->AddItem("g", nullptr);
    }
};

} // namespace

TEST(SCA_SizeTree, ItemsAreFoundByTheirExactName)
{
    ThreeLevels t;
    tagSCA_SIZE_LIST_ITEM* item = nullptr;
    EXPECT_TRUE(t.root->GetItem("a", &item));
    EXPECT_EQ(item->tree, t.a);
    // The lookup is case-sensitive, so "A" does not find "a".
    EXPECT_FALSE(t.root->GetItem("A", &item));
    // A null name is refused even though this tree has an item to compare with.
    EXPECT_FALSE(t.b->GetItem(nullptr, &item));
    SCA_SizeTree empty;
    EXPECT_FALSE(empty.GetItem("a", &item));
}

TEST(SCA_SizeTree, ActionCountRisesUpToTheRootAndTotalsCountEveryLevel)
{
    ThreeLevels t;
    // One call on the deepest level raises the count by exactly one there and in each parent up to
    // the root.
    t.b->AddActionCount();
    EXPECT_EQ(t.b->GetActionCount(), 1u);
    EXPECT_EQ(t.a->GetActionCount(), 1u);
    EXPECT_EQ(t.root->GetActionCount(), 1u);
    // The total covers "a", "f", "b" and "g", so 4; the root itself is not counted.
    EXPECT_EQ(t.root->CalcTotalItems(), 4u);
    EXPECT_TRUE(t.root->IsRootTree());
    EXPECT_FALSE(t.b->IsRootTree());
}

TEST(SCA_SizeReport, ForwardersReachTheGivenTree)
{
    ThreeLevels t;
    char text[64];
    SCA_ULONG length = 0;
    EXPECT_TRUE(t.report.BuildFullName(t.b, text, sizeof(text), &length));
    EXPECT_STREQ(text, "data/a/b");
    // The length leaves out the terminator: four letters of "data", two slashes and two single
    // letters make 8.
    EXPECT_EQ(length, 8u);
    EXPECT_TRUE(t.report.BuildFullId(t.b, text, sizeof(text), &length));
    EXPECT_STREQ(text, "1/2/3");
    // A name that does not fit is refused, never cut.
    char small[5];
    // Five bytes could hold "data" and its terminator, but the whole name needs nine. The buffer
    // comes back as an empty string and not as a shortened path.
    EXPECT_FALSE(t.report.BuildFullName(t.b, small, sizeof(small), &length));
    EXPECT_STREQ(small, "");
    SCA_SizeTree* found = nullptr;
    // The search goes down from the tree it is given. Id 3 lies two levels below the root and is
    // found, while id 1 is the parent of "a" and cannot be reached from there.
    EXPECT_TRUE(t.report.GetDirectoryById(t.root, 3, &found));
    EXPECT_EQ(found, t.b);
    EXPECT_FALSE(t.report.GetDirectoryById(t.a, 1, &found));
    // The path starts below the root, so it leaves out the root's own name "data". The file "f"
    // hangs under the root, which is why "a/f" finds nothing further down.
    EXPECT_TRUE(t.report.GetDirectory("a/b", &found));
    EXPECT_EQ(found, t.b);
    EXPECT_FALSE(t.report.GetDirectory("a/f", &found));
    // Removing "a" takes its whole subtree along, leaving "f" as the one item counted. The
    // fixture's pointers to "a" and "b" must not be used after this call.
    EXPECT_TRUE(t.report.DeleteTreeItem(t.root, "a"));
    EXPECT_FALSE(t.report.DeleteTreeItem(t.root, "a"));
    EXPECT_EQ(t.root->CalcTotalItems(), 1u);
}

struct PerfCase {
    const char* name;
    SCA_ULONG mode;
    SCA_ULONG fileDelay;
    SCA_ULONG blockDelay;
};

class SizeCommandPerfMode : public testing::TestWithParam<PerfCase> {};

TEST_P(SizeCommandPerfMode, SetsBothDelays)
{
    SCA_SizeCommand command;
    // Both delays start at 7, a value no row expects, so an expected 0 proves that SetPerfMode
    // wrote it and did not merely leave a default.
    command.SetFileDelay(7);
    command.SetBlockDelay(7);
    command.SetPerfMode(GetParam().mode);
    // The mode is kept as given, even the unknown 3, for which both delays become 0.
    EXPECT_EQ(command.GetPerfMode(), GetParam().mode);
    EXPECT_EQ(command.GetFileDelay(), GetParam().fileDelay);
    EXPECT_EQ(command.GetBlockDelay(), GetParam().blockDelay);
}

INSTANTIATE_TEST_SUITE_P(Modes, SizeCommandPerfMode,
                         testing::Values(PerfCase{"full", 0, 0, 0}, PerfCase{"medium", 1, 1, 1},
                                         PerfCase{"low", 2, 50, 20}, PerfCase{"unknown", 3, 0, 0}),
                         [](const testing::TestParamInfo<PerfCase>& info) { return std::string(info.param.name); });

TEST(SCA_SizeCommand, InputsKeepTheirPathsAndValues)
{
    SCA_SizeCommand command;
    EXPECT_TRUE(command.AddInputDir("/srv"));
    EXPECT_TRUE(command.AddInput(1, "/srv/file"));
    // An ASSERT, because the head and tail are dereferenced next. AddInputDir files its path under
    // element 0, and AddInput keeps the element it was given, here 1.
    ASSERT_EQ(command.GetInputs()->Count(), 2u);
    EXPECT_STREQ(command.GetInputs()->GetHead()->name, "/srv");
    EXPECT_EQ(command.GetInputs()->GetHead()->element, 0u);
    EXPECT_EQ(command.GetInputs()->GetTail()->element, 1u);
}

TEST(SCA_ClsClass, AnEmptyNameRemovesTheName)
{
    SCA_ClsClass cls;
    EXPECT_TRUE(cls.SetClassName("Images"));
    EXPECT_STREQ(cls.GetClassNameA(), "Images");
    cls.SetClassName("");
    // A removed name reads back as an empty string and not as null, so callers can use it as text
    // straight away.
    EXPECT_STREQ(cls.GetClassNameA(), "");
}

struct ModeCase {
    SCA_ULONG mode;
    const char* text;
};

class SearchClassifierMode : public testing::TestWithParam<ModeCase> {};

TEST_P(SearchClassifierMode, HasItsText)
{
    SPP_Config config;
    // The mode's text needs neither of the two objects passed as null. The config is declared
    // first and so outlives the classifier that holds its address.
    SCA_SearchClassifier classifier(&config, nullptr, nullptr);
    classifier.SetClsMode(GetParam().mode);
    EXPECT_STREQ(classifier.GetClsModeDescription(), GetParam().text);
    // The status is read through the base class pointer; still idle, it shows that choosing a mode
    // starts no work.
    SCA_ViewClassifier* view = &classifier;
    EXPECT_EQ(view->GetProcessStatus(), SCA_STATUS_IDLE);
}

// The last three rows, 101, 113 and 120, share the text "Category", while each of the others has a
// text of its own.
INSTANTIATE_TEST_SUITE_P(Modes, SearchClassifierMode,
                         testing::Values(ModeCase{100, "File Extension"}, ModeCase{103, "User"},
                                         ModeCase{112, "Last Access Days"}, ModeCase{116, "Directory"},
                                         ModeCase{123, "Last Access Hour"}, ModeCase{126, "Group Domain"},
                                         ModeCase{133, "Host"}, ModeCase{134, "Share"}, ModeCase{101, "Category"},
                                         ModeCase{113, "Category"}, ModeCase{120, "Category"}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             // The number makes the test name because the texts contain spaces and
                             // "Category" repeats, and gtest accepts neither in a name.
                             return "Mode" + std::to_string(info.param.mode);
                         });
