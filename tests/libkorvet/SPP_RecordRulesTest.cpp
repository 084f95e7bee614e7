// The small logic of the report, classification, scanning and log records:
// status mixes, code names, name rules, counters and recursive lookups.
#include "SCA_CatReport.h"
#include "SCA_ClsClassGroup.h"
#include "SCA_ClsReport.h"
#include "SCA_ClsResultsModule.h"
#include "SCA_FileProcessor.h"
#include "SCA_ProcessOp.h"
#include "SCA_SearchReport.h"
#include "SCA_SizeAction.h"
#include "SCA_SizeReport.h"
#include "SCA_SqlReportInfo.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using pelmr_test::ReportCatcher;

namespace {

// Puts hand-made states into worker, report and classification records and compares what they
// derive from them: a pool status from its workers, a persistence flag from two others, names from
// codes, totals after a removal. No scan runs; the tests set the fields directly or fill the lists
// themselves. Those lists take raw pointers to objects that the tests, the fixture or a vector of
// unique_ptr own. A WorkerMix row gives the workers' statuses, the summary expected for the pool
// and whether an error must be reported on the way.
struct WorkerMix {
    std::vector<SCA_ULONG> statuses;
    SCA_ULONG expected;
    bool reported;
};

class WorkersStatus : public testing::TestWithParam<WorkerMix> {};

// Makes the readable part of a case name, such as "statuses 10 10 11". The empty mix gets words of
// its own, since it has no numbers to show.
std::string StatusList(const std::vector<SCA_ULONG>& statuses)
{
    std::string text = statuses.empty() ? "no workers" : "statuses";
    for (SCA_ULONG s : statuses)
        text += " " + std::to_string(s);
    return text;
}

TEST_P(WorkersStatus, SummarisesThePool)
{
    // Has to exist before GetWorkersStatus is called, because the error is reported during that
    // call.
    ReportCatcher reports;
    SCA_FileProcessor pool;
    // Owns the workers; the pool's list receives only raw pointers to them.
    std::vector<std::unique_ptr<SCA_FileProcWorker>> workers;
    for (SCA_ULONG s : GetParam().statuses) {
        workers.emplace_back(new SCA_FileProcWorker);
        workers.back()->SetProcessStatus(s);
        pool.GetWorkers()->AddItemToTail(workers.back().get());
    }
    EXPECT_EQ(pool.GetWorkersStatus(), GetParam().expected);
    // Both directions count: the message must appear for the mix that holds status 12 and must be
    // absent for the others.
    EXPECT_EQ(reports.Has(SCA_LEVEL_ERROR, "Invalid SCA_FileProcessor process status - 12"), GetParam().reported);
}

// An empty pool gives 1, the same as workers that are all at 1, and workers that agree on 10 or 11
// give that status. A single 0 decides the result even next to 1, 10 or 11, while 10 mixed with 11
// has no common status and gives SCA_NONE. Status 12 is refused: the last row gives SCA_NONE and a
// report although a 0 is present.
INSTANTIATE_TEST_SUITE_P(Mixes, WorkersStatus,
                         testing::Values(WorkerMix{{}, 1, false}, WorkerMix{{1, 1, 1}, 1, false},
                                         WorkerMix{{10, 10}, 10, false}, WorkerMix{{11, 11, 11}, 11, false},
                                         WorkerMix{{10, 10, 11}, SCA_NONE, false}, WorkerMix{{1, 0, 1}, 0, false},
                                         WorkerMix{{0, 10, 11}, 0, false}, WorkerMix{{1, 12, 0}, SCA_NONE, true}),
                         [](const auto& info) { return pelmr_test::CaseName(StatusList(info.param.statuses)); });

TEST(SCA_ProcessOp, NamesAreMaskedAndEmptyTextsLeaveNone)
{
    struct Case {
        const char* text;
        int mask;
        const char* stored;
    };
    // The mask turns ASCII letters into X and keeps digits, spaces and punctuation, so "Dir 42"
    // becomes "XXX 42". Bytes above 127 also stay, here the pair C3 A9, so a UTF-8 character is
    // not torn apart. Null is accepted like empty text.
    const Case cases[] = {
        {"Dir 42", 1, "XXX 42"}, {"Dir 42", 0, "Dir 42"}, {"az_AZ-\xC3\xA9", 1, "XX_XX-\xC3\xA9"}, {"", 1, ""},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCA_ProcessOp op;
        // Gives the name a value first, so the empty and null rows pass only if SetName really
        // clears it.
        op.SetName("old", 0);
        EXPECT_EQ(op.SetName(c.text, c.mask), 1);
        EXPECT_STREQ(op.GetName(), c.stored);
    }
    SCA_ProcessOp op;
    // A description that was never set reads as empty text and not as null. Setting empty text
    // later leads back to the same state.
    EXPECT_STREQ(op.GetDescription(), "");
    op.SetDescription("Deleted 3 files");
    EXPECT_STREQ(op.GetDescription(), "Deleted 3 files");
    op.SetDescription("");
    EXPECT_STREQ(op.GetDescription(), "");
    op.SetDate("2024-01-02");
    op.SetTime("10:11:12");
    EXPECT_STREQ(op.GetDate(), "2024-01-02");
    EXPECT_STREQ(op.GetTime(), "10:11:12");
}

TEST(SCA_SearchReport, TypePersistenceAndTheAbsoluteTimeCache)
{
    struct Case {
        int saved, loaded, persistent;
    };
    // The four combinations of the two flags: either one is enough to make a report persistent.
    // The three report classes must answer alike.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 1}, Case{1, 1, 1}}) {
        SCA_SearchReport r;
        r.SetSaved(c.saved);
        r.SetLoaded(c.loaded);
        EXPECT_EQ(r.IsPersistent(), c.persistent);
        SCA_ClsReport cls;
        cls.SetSaved(c.saved);
        cls.SetLoaded(c.loaded);
        EXPECT_EQ(cls.IsPersistent(), c.persistent);
        SCA_SizeReport size;
        size.SetSaved(c.saved);
        size.SetLoaded(c.loaded);
        EXPECT_EQ(size.IsPersistent(), c.persistent);
    }
    SCA_SearchReport r;
    // These are codes that GetTypeDescription turns into names: 208 is "File Search", 203 "File
    // Classification" and 202 "Disk Space Analysis".
    EXPECT_EQ(r.GetType(), 208u);
    EXPECT_EQ(SCA_ClsReport().GetType(), 203u);
    EXPECT_EQ(SCA_SizeReport().GetType(), 202u);

    SCA_UINT64 first = r.GetAbsTime();
    EXPECT_NE(first, 0u);
    // Without a start time the first call settles on a time and keeps it. The pause lets the clock
    // move on, so a second reading of the clock would give a different value and fail the next
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(r.GetAbsTime(), first);
    SCA_SearchReportInfo started;
    // Once a start time is set, GetAbsTime returns exactly that.
    started.SetStartTime(133000000000000000ull);
    EXPECT_EQ(started.GetAbsTime(), 133000000000000000ull);

    EXPECT_EQ(r.IsGlobalIdSet(), 0);
    r.SetGlobalId("abc");
    EXPECT_EQ(r.IsGlobalIdSet(), 1);
}

TEST(SCA_ClsReportInfo, DelTotalsTakeFromTotalAndProcessedAlike)
{
    SCA_ClsReportInfo info;
    info.SetTotalFiles(10);
    info.SetProcessedFiles(8);
    info.SetTotalSpace(1000);
    info.SetProcessedSpace(900);
    // One call lowers two pairs: files go from 10 to 7 and processed files from 8 to 5, space from
    // 1000 to 900 and processed space from 900 to 800.
    info.DelTotals(3, 100);
    EXPECT_EQ(info.GetTotalFiles(), 7u);
    EXPECT_EQ(info.GetProcessedFiles(), 5u);
    EXPECT_EQ(info.GetTotalSpace(), 900u);
    EXPECT_EQ(info.GetProcessedSpace(), 800u);
    info.DelTotalFiles(1);
    // In spite of its name this lowers the processed space too, from 800 to 750.
    info.DelTotalSpace(50);
    EXPECT_EQ(info.GetTotalFiles(), 6u);
    EXPECT_EQ(info.GetProcessedSpace(), 750u);
}

TEST(CodeNames, ReportTypesClassificationModesAndSizeActions)
{
    // Codes 205 and 207 fall between 204 and 208 without being report types. They and 0 get a
    // fixed text, so the result can be printed without a null check.
    const std::pair<SCA_ULONG, const char*> types[] = {
        {201, "Duplicate Files"},     {202, "Disk Space Analysis"}, {203, "File Classification"},
        {204, "Disk Change Monitor"}, {208, "File Search"},         {205, "Invalid Report Type"},
        {207, "Invalid Report Type"}, {0, "Invalid Report Type"},
    };
    for (auto& [code, name] : types)
        EXPECT_STREQ(SCA_SqlReportInfo::GetTypeDescription(code), name) << code;

    // "Category" is also the fallback: 99 and 135, just outside the range, give it, and so do 113,
    // 120, 127 and 132 inside it. The text alone therefore does not tell which mode was set.
    const std::pair<SCA_ULONG, const char*> modes[] = {
        {100, "File Extension"},
        {101, "File Type"},
        {102, "File Size"},
        {103, "User"},
        {104, "Creation Time"},
        {105, "Modification Time"},
        {106, "Last Access Time"},
        {107, "Creation Date"},
        {108, "Modification Date"},
        {109, "Last Access Date"},
        {110, "Creation Days"},
        {111, "Modification Days"},
        {112, "Last Access Days"},
        {113, "Category"},
        {114, "Change Type"},
        {115, "File Attribute"},
        {116, "Directory"},
        {117, "Creation Year"},
        {118, "Modification Year"},
        {119, "Last Access Year"},
        {120, "Category"},
        {121, "Creation Hour"},
        {122, "Change Hour"},
        {123, "Last Access Hour"},
        {124, "User Group"},
        {125, "User Domain"},
        {126, "Group Domain"},
        {127, "Category"},
        {132, "Category"},
        {133, "Host"},
        {134, "Share"},
        {99, "Category"},
        {135, "Category"},
    };
    // One report serves all rows, so the description has to follow the mode set last.
    SCA_CatReport cat;
    for (auto& [code, name] : modes) {
        cat.SetClsMode(code);
        EXPECT_STREQ(cat.GetClsModeDescription(), name) << code;
    }

    // The position of a name in the vector is its code, so the order matters. A plain function
    // pointer fits because the name functions are static.
    struct Named {
        const char* (*fn)(SCA_ULONG);
        std::vector<const char*> names;
    };
    const Named tables[] = {
        {&SCA_SizeAction::GetCondModeName, {"EID", "EDU", "DIR"}},
        {&SCA_SizeAction::GetCondTypeName, {"GT", "LT", "EQ"}},
        {&SCA_SizeAction::GetUnitsName,
         {"FILES", "MBYTES", "GBYTES", "TBYTES", "MSPACE", "GSPACE", "TSPACE", "PSPACE"}},
        {&SCA_SizeAction::GetActionTypeName,
         {"EMAIL-HTML", "EMAIL-TEXT", "REPORT-HTML", "REPORT-TEXT", "REPORT-CSV", "CUSTOM-CMD", "USER-CMD",
          "REPORT-XML", "REPORT-BKR", "REPORT-SQL", "REPORT-PDF", "INV", "REPORT-XLS", "SEND-HTML", "SEND-TEXT",
          "SEND-CSV", "SEND-XML", "SEND-PDF", "SEND-XLS"}},
    };
    for (const Named& t : tables) {
        for (SCA_ULONG i = 0; i < t.names.size(); ++i)
            EXPECT_STREQ(t.fn(i), t.names[i]) << i;
        // The code after the last name must already be invalid, which is 8 for the units and 19
        // for the action types. A code added to the library with a name of its own fails here
        // until it is added to the table above.
        EXPECT_STREQ(t.fn(static_cast<SCA_ULONG>(t.names.size())), "INV");
        EXPECT_STREQ(t.fn(SCA_NONE), "INV");
    }
}

// A tree of class groups: root holds 2 classes and two subgroups of 3 and 1
// classes; the second subgroup has a grandchild group with a class only it
// holds.
class GroupTree : public testing::Test {
protected:
    // Builds the same tree twice, once from class groups and once from result groups, so one set
    // of cases can be put to both kinds.
    void SetUp() override
    {
        Classes(&root, {"Images", "Music"});
        Classes(&a, {"Docs", "Sheets", "Slides"});
        Classes(&b, {"Video"});
        Classes(&grandchild, {"Deep"});
        root.GetGroupList()->AddItemToTail(&a, "A");
        root.GetGroupList()->AddItemToTail(&b, "B");
        b.GetGroupList()->AddItemToTail(&grandchild, "G");

        RClasses(&rroot, {"Images", "Music"});
        RClasses(&ra, {"Docs", "Sheets", "Slides"});
        RClasses(&rb, {"Video"});
        RClasses(&rgrand, {"Deep"});
        // Result groups are added with a name and an id because GetGroup finds them by either; the
        // plain class groups above have only names.
        rroot.GetGroupList()->AddItemToTail(&ra, "A", SCA_ULONG(1));
        rroot.GetGroupList()->AddItemToTail(&rb, "B", SCA_ULONG(2));
        rb.GetGroupList()->AddItemToTail(&rgrand, "G", SCA_ULONG(3));
    }

    // The items carry a name and a null element. Membership and counts must work from the items
    // alone, without class objects behind them.
    static void Classes(SCA_ClsClassGroup* g, std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            g->GetClassList()->AddItemToTail(nullptr, n);
    }
    // Real objects are needed here because GetClass hands them out. The name goes to the list item
    // and to the object, whose own name is read back in the test.
    void RClasses(SCA_ClsResultsGroup* g, std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            m_classes.emplace_back(new SCA_ClsResultsClass);
            m_classes.back()->SetClassName(n);
            g->GetClassList()->AddItemToTail(m_classes.back().get(), n);
        }
    }

    SCA_ClsClassGroup root, a, b, grandchild;
    SCA_ClsResultsGroup rroot, ra, rb, rgrand;
    // Owns the result classes whose raw pointers sit in the groups' lists. The objects live on the
    // heap, so those pointers stay valid when the vector grows.
    std::vector<std::unique_ptr<SCA_ClsResultsClass>> m_classes;
};

TEST_F(GroupTree, MembershipIsRecursiveAndCaseSensitive)
{
    // "Deep" lies two levels below the root, so finding it takes the whole descent. "images"
    // differs from "Images" only in case and must not match, and a null name gives 0.
    const std::pair<const char*, int> cases[] = {
        {"Deep", 1}, {"Video", 1}, {"Slides", 1}, {"Images", 1}, {"images", 0}, {"Nothing", 0}, {nullptr, 0},
    };
    for (auto& [name, in] : cases) {
        EXPECT_EQ(root.IsClassInGroup(name), in) << (name ? name : "null");
        EXPECT_EQ(rroot.IsClassInGroup(name), in) << (name ? name : "null");
    }
    // The search goes downwards only: this group is a sibling of the branch that holds "Deep".
    EXPECT_EQ(a.IsClassInGroup("Deep"), 0);
    // Seven is the sum over the tree: 2 in the root, 3 and 1 in its subgroups and 1 in the
    // grandchild.
    EXPECT_EQ(root.GetTotalClassCount(), 7u);
    EXPECT_EQ(rroot.GetTotalClassCount(), 7u);
    EXPECT_EQ(a.GetTotalClassCount(), 3u);
    EXPECT_EQ(root.IsGroupExists("B"), 1);
    // Group lookup stops at the direct subgroups, where class lookup descends: "G" lies under "B"
    // and is not found from the root.
    EXPECT_EQ(root.IsGroupExists("G"), 0);

    SCA_ClsResultsGroup* g = nullptr;
    // The cast selects the overload that takes an id and not a name.
    EXPECT_EQ(rroot.GetGroup(SCA_ULONG(2), &g), 1);
    EXPECT_EQ(g, &rb);
    EXPECT_EQ(rroot.GetGroup("A", &g), 1);
    EXPECT_EQ(g, &ra);
    SCA_ClsResultsClass* c = nullptr;
    EXPECT_EQ(rroot.GetClass("Music", &c), 1);
    EXPECT_STREQ(c->GetClassNameA(), "Music");
}

TEST(SCA_ClsResultsModule, LookupsByNameAndIdAreExactAndFirstMatch)
{
    SCA_ClsResultsModule module;
    SCA_ClsResultsClass images, images2, docs;
    module.GetClassList()->AddItemToTail(&images, "Images", SCA_ULONG(5));
    // The same name as the item before but another id; the lookup by name must return the one
    // added first.
    module.GetClassList()->AddItemToTail(&images2, "Images", SCA_ULONG(6));
    module.GetClassList()->AddItemToTail(&docs, nullptr, SCA_ULONG(7));
    SCA_ClsResultsClass* out = nullptr;
    EXPECT_EQ(module.GetClass("Images", &out), 1);
    EXPECT_EQ(out, &images);
    // Cleared so the check after the failed lookup shows that the call left the pointer alone.
    out = nullptr;
    EXPECT_EQ(module.GetClass("images", &out), 0);
    EXPECT_EQ(out, nullptr);
    // One item in the list has a null name, and a null argument must still not match it. That item
    // can be reached by its id, 7.
    EXPECT_EQ(module.GetClass(static_cast<const char*>(nullptr), &out), 0);
    EXPECT_EQ(module.GetClass(SCA_ULONG(7), &out), 1);
    EXPECT_EQ(out, &docs);
    EXPECT_EQ(module.GetClass(SCA_ULONG(8), &out), 0);
}

// The counts before and after one removal of size 100, starting from a total space of 1000 and a
// filter space of 500. The flag says whether the file is taken from the filter counters as well.
struct RemoveCase {
    SCA_ULONG files, filterFiles;
    int flag;
    int result;
    SCA_ULONG filesAfter, filterFilesAfter;
    SCA_UINT64 sizeAfter, filterSizeAfter;
};

class RemoveFile : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveFile, CountersOfModuleAndClassMoveTogether)
{
    // Module and class start from the same numbers and get the same call, so a rule changed in
    // just one of them shows up as a mismatch.
    const RemoveCase& c = GetParam();
    SCA_ClsResultsModule module;
    module.SetTotalFiles(c.files);
    module.SetTotalSpace(1000);
    module.SetFilterFiles(c.filterFiles);
    module.SetFilterSpace(500);
    SCA_ClsResultsClass cls;
    cls.SetFileCount(c.files);
    cls.SetTotalSize(1000);
    cls.SetFilterFiles(c.filterFiles);
    cls.SetFilterSpace(500);

    EXPECT_EQ(module.RemoveFile(c.flag, 100), c.result);
    EXPECT_EQ(cls.RemoveFile(c.flag, 100), c.result);
    EXPECT_EQ(module.GetTotalFiles(), c.filesAfter);
    EXPECT_EQ(module.GetTotalSpace(), c.sizeAfter);
    EXPECT_EQ(module.GetFilterFiles(), c.filterFilesAfter);
    EXPECT_EQ(module.GetFilterSpace(), c.filterSizeAfter);
    EXPECT_EQ(cls.GetFileCount(), c.filesAfter);
    EXPECT_EQ(cls.GetTotalSize(), c.sizeAfter);
    EXPECT_EQ(cls.GetFilterFiles(), c.filterFilesAfter);
    EXPECT_EQ(cls.GetFilterSpace(), c.filterSizeAfter);
}

// With no files the removal returns 0 and changes nothing, even if 3 are filtered. From 5 files
// and 3 filtered, flag 1 lowers both pairs, to 4 and 900 and to 2 and 400, while flag 0 leaves the
// filter at 3 and 500. With flag 1 but no filtered files, the filter space also stays at 500 and
// the unsigned count does not wrap below zero.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveFile,
                         testing::Values(RemoveCase{0, 0, 1, 0, 0, 0, 1000, 500},
                                         RemoveCase{0, 3, 1, 0, 0, 3, 1000, 500},
                                         RemoveCase{5, 0, 1, 1, 4, 0, 900, 500}, RemoveCase{5, 3, 1, 1, 4, 2, 900, 400},
                                         RemoveCase{5, 3, 0, 1, 4, 3, 900, 500}),
                         [](const auto& info) {
                             // The flag belongs in the name because two cases share the counts 5
                             // and 3, and gtest requires different names.
                             return pelmr_test::CaseName("files " + std::to_string(info.param.files) + " filtered " +
                                                         std::to_string(info.param.filterFiles) + " flag " +
                                                         std::to_string(info.param.flag));
                         });

TEST(SCA_ClsResultsClass, NamesMergeAndFilterCounters)
{
    SCA_ClsResultsClass a, b;
    EXPECT_STREQ(a.GetClassNameA(), "");
    EXPECT_EQ(a.SetClassName("Images"), 1);
    EXPECT_STREQ(a.GetClassNameA(), "Images");
    // Empty text is a valid name and clears the earlier one.
    EXPECT_EQ(a.SetClassName(""), 1);
    EXPECT_STREQ(a.GetClassNameA(), "");
    a.SetFileCount(2);
    a.SetTotalSize(20);
    b.SetFileCount(3);
    b.SetTotalSize(30);
    // Adds the counters of b to those of a: 2 + 3 files and 20 + 30 in size.
    a.MergeResults(&b);
    EXPECT_EQ(a.GetFileCount(), 5u);
    EXPECT_EQ(a.GetTotalSize(), 50u);
    a.AddFilterFiles(2);
    a.AddFilterSpace(7);
    EXPECT_EQ(a.GetFilterFiles(), 2u);
    EXPECT_EQ(a.GetFilterSpace(), 7u);

    SCA_CatReport cat;
    // Each call counts one file and adds its size, so 10 and then 5 make 2 files and a space of
    // 15.
    cat.AddTotals(10);
    cat.AddTotals(5);
    EXPECT_EQ(cat.GetTotalFiles(), 2u);
    EXPECT_EQ(cat.GetTotalSpace(), 15u);
}

} // namespace
