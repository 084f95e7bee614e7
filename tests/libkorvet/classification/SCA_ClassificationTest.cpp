// Classification pieces of the platform: the category report, the category
// sort, the built-in file-type module with its category rule, the results
// module and the chart data.
#include "SCA_CatReport.h"
#include "SCA_ChartList.h"
#include "SCA_ClsModule.h"
#include "SCA_ClsResultsModule.h"
#include "SCA_FileTask.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SortCategories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Names are matched by exact spelling, case included: asking again for "JPG Files" must return the
// same record, while "jpg Files" gets one of its own. The rest of the test works on that first
// record until ClearAll.
TEST(SCA_CatReport, CategoriesByExactNameAndClearAll)
{
    SCA_CatReport report;
    ASSERT_EQ(report.Init(), 1);
    tagSCA_CLS_CATEGORY* a = nullptr;
    tagSCA_CLS_CATEGORY* b = nullptr;
    tagSCA_CLS_CATEGORY* again = nullptr;
    // The lookup also creates: an unknown name is expected to give 1 and a new record, so these
    // three calls leave two records.
    ASSERT_EQ(report.GetCategory("JPG Files", &a, nullptr), 1);
    ASSERT_EQ(report.GetCategory("jpg Files", &b, nullptr), 1);
    ASSERT_EQ(report.GetCategory("JPG Files", &again, nullptr), 1);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->name, "JPG Files");
    // A new record starts with no files and a null path, so a caller may add to it at once.
    EXPECT_EQ(a->fileCount, 0u);
    EXPECT_EQ(a->samplePath, nullptr);
    EXPECT_EQ(report.GetCatCount(), 2u);
    // The name takes 10 bytes with its terminator, so a record carved from raw memory straight
    // after such a string would be misaligned. This check holds the report to the type's
    // alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(tagSCA_CLS_CATEGORY), 0u);

    // The sample path reuses its buffer when the new one fits.
    ASSERT_EQ(report.SetSamplePath(a, "/a/long/path/name.jpg"), 1);
    // The address is kept, not the text. Comparing it after the next call shows that the 10-byte
    // path was written over the 21-byte one in place, so whoever holds samplePath sees the text
    // change.
    char* first = a->samplePath;
    ASSERT_EQ(report.SetSamplePath(a, "/short.jpg"), 1);
    EXPECT_EQ(a->samplePath, first);
    EXPECT_STREQ(a->samplePath, "/short.jpg");
    // At 300 bytes the path is longer than both earlier ones, and only its text is checked, since
    // the buffer may move. The temporary string is gone after this statement, so the next line
    // reads the report's own copy.
    ASSERT_EQ(report.SetSamplePath(a, std::string(300, 'x').c_str()), 1);
    EXPECT_EQ(std::string(a->samplePath), std::string(300, 'x'));

    // Totals and mode get values other than zero so that the checks after ClearAll mean something:
    // the counts must fall to 0 while the mode stays 102.
    report.AddTotals(10);
    report.SetClsMode(102);
    EXPECT_EQ(report.ClearAll(), 1);
    EXPECT_EQ(report.GetCatCount(), 0u);
    EXPECT_EQ(report.GetTotalFiles(), 0u);
    EXPECT_EQ(report.GetClsMode(), 102u);
    // The name index has to be emptied together with the records, or it would still find a cleared
    // category.
    EXPECT_EQ(report.GetCatHash()->GetItem("JPG Files", &again), 0);
    // The report is usable again without a second Init, and the old name now yields a record whose
    // count starts at 0.
    ASSERT_EQ(report.GetCategory("JPG Files", &again, nullptr), 1);
    EXPECT_EQ(again->fileCount, 0u);
}

// Each record is marked with its own number, and one from the middle is looked up by name after
// all 5000 exist. A record lost, overlapped or mixed up while the report grew would show a wrong
// count.
TEST(SCA_CatReport, ManyCategoriesAcrossPoolPages)
{
    SCA_CatReport report;
    report.Init();
    for (int i = 0; i < 5000; ++i) {
        tagSCA_CLS_CATEGORY* c = nullptr;
        std::string name = "category number " + std::to_string(i);
        ASSERT_EQ(report.GetCategory(name.c_str(), &c, nullptr), 1);
        // The mark ties record and name together: "category number 4321" must lead back to the
        // count 4321.
        c->fileCount = static_cast<SCA_ULONG>(i);
    }
    EXPECT_EQ(report.GetCatCount(), 5000u);
    tagSCA_CLS_CATEGORY* c = nullptr;
    ASSERT_EQ(report.GetCategory("category number 4321", &c, nullptr), 1);
    EXPECT_EQ(c->fileCount, 4321u);
}

// Mode 0 puts the largest disk space first and mode 1 the most files first; equal records follow
// in name order. Here a and c tie on both numbers, so only the name separates them.
TEST(SCA_SortCategories, BySpaceByFilesAndByName)
{
    tagSCA_CLS_CATEGORY a, b, c;
    char na[] = "a", nb[] = "b", nc[] = "c";
    a.name = na, a.fileCount = 5, a.diskSpace = 10;
    b.name = nb, b.fileCount = 1, b.diskSpace = 900;
    c.name = nc, c.fileCount = 5, c.diskSpace = 10;
    // Only these pointers are reordered, which lets the checks compare addresses. The starting
    // order c, a, b differs from both expected results, so a sort that did nothing would fail.
    tagSCA_CLS_CATEGORY* list[] = {&c, &a, &b};
    EXPECT_EQ(SCA_SortCategories(list, 3, 0), 1);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(list[1], &a);
    EXPECT_EQ(list[2], &c);
    // By files the counts are 5, 5 and 1: b, first by space with 900, drops to the end.
    SCA_SortCategories(list, 3, 1);
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[1], &c);
    EXPECT_EQ(list[2], &b);
    // A null list is accepted even with a count of 3; the sort must not read entries on the
    // strength of the count alone.
    EXPECT_EQ(SCA_SortCategories(nullptr, 3, 0), 1);
}

// Builds a scan task of 100 bytes from a bare name, with no file on disk. The name must be set
// before the extension is extracted, because the extension is derived from it. The fixed size
// keeps later sums easy to check: four files make 400.
SCA_FileTask TaskFor(const char* name)
{
    SCA_FileTask task(SCA_TASK_SCAN);
    task.Reset(SCA_TASK_SCAN);
    task.SetFileName(name);
    task.ExtractFileExtension();
    task.SetSize(100);
    return task;
}

// Follows one module through its life: load, classify known and unknown extensions, look up by
// name, clear, and then refuse to work.
TEST(SCA_ClsModule, BuiltInModuleSortsByExtensionWhateverItsCase)
{
    SCA_ClsModule module(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    // The directory is made up; the module is expected to be recognised from the path it is given,
    // without a plugin being opened there.
    ASSERT_EQ(module.Load("/somewhere/pelmr-filetype.builtin", 1, 1, &error), 1);
    EXPECT_STREQ(module.GetModuleName(), "Default File Classification Plugin");
    EXPECT_EQ(module.Validate(), 1);

    // Each row gives a file name, the one class it must get and the group at the top above that
    // class. "backup.tar.gz" has to end in a single class, not one for each of its two extensions.
    struct Case {
        const char* file;
        const char* cls;
        const char* top;
    } cases[] = {
        {"photo.JPG", "JPEG Images", "Images, Pictures and Graphic Files"},
        {"song.mp3", "MP3 Audio", "Music and Audio Files"},
        {"notes.Txt", "Text Files", "Documents, Books and Help Files"},
        {"backup.tar.gz", "Compressed Files", "Archive, Backup and Disk Image Files"},
        {"movie.mkv", "Matroska and WebM Video", "Video and Movie Files"},
    };
    // One list serves all calls and is not emptied here. A count of 1 on each pass therefore also
    // shows that DoClassify replaces the previous answer; if it appended, the second file would
    // give 2.
    SCA_List<SCA_ClsClass*> classes;
    for (const Case& c : cases) {
        SCA_FileTask task = TaskFor(c.file);
        // The result 1 says that the classification ran, not that a class was found; the list
        // tells that.
        ASSERT_EQ(module.DoClassify(&task, nullptr, &classes, &error), 1) << c.file;
        ASSERT_EQ(classes.Count(), 1u) << c.file;
        SCA_ClsClass* cls = classes.GetHead()->element;
        EXPECT_STREQ(cls->GetClassNameA(), c.cls);
        ASSERT_NE(module.GetTopGroup(cls), nullptr);
        EXPECT_STREQ(module.GetTopGroup(cls)->GetGroupName(), c.top);
    }
    // Three names without a match: no dot at all, an unknown extension, and a name whose only dot
    // leads it. They still return 1 but leave the list empty, although it held the class of
    // "movie.mkv" before the first of them.
    for (const char* none : {"README", "archive.unknownext", ".profile"}) {
        SCA_FileTask task = TaskFor(none);
        ASSERT_EQ(module.DoClassify(&task, nullptr, &classes, &error), 1);
        EXPECT_EQ(classes.Count(), 0u) << none;
    }
    SCA_ClsClass* jpeg = nullptr;
    // Classes and groups are looked up separately, each by its full name.
    ASSERT_EQ(module.GetClass("JPEG Images", &jpeg), 1);
    EXPECT_EQ(module.IsClassExists("JPEG Images"), 1);
    EXPECT_EQ(module.IsGroupExists("Music and Audio Files"), 1);
    // A cleared module is no longer valid, and DoClassify then answers 0. That differs from an
    // unknown extension, which gives 1 and an empty list.
    EXPECT_EQ(module.ClearAll(), 1);
    EXPECT_EQ(module.Validate(), 0);
    SCA_FileTask task = TaskFor("a.jpg");
    EXPECT_EQ(module.DoClassify(&task, nullptr, &classes, &error), 0);
}

// A path to some other plugin is refused with an error code and leaves no classes behind; a null
// path is refused as well.
TEST(SCA_ClsModule, NothingIsLoadedFromOutside)
{
    SCA_ClsModule module(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    EXPECT_EQ(module.Load("/usr/lib/plugins/classify.so", 1, 1, &error), 0);
    EXPECT_EQ(error, SCA_CLS_ERR_UNKNOWN_MODULE);
    EXPECT_EQ(module.GetClassCount(), 0u);
    EXPECT_EQ(module.Load(nullptr, 1, 1, &error), 0);
}

// The rule itself is given no module. It gets its answer through a matcher installed beforehand,
// using only the plugin name, the category name and the task.
TEST(SCA_ClsModule, CategoryRuleAnswersThroughTheBuiltInModule)
{
    // The matcher is set on the class, not on one rule, so it must be in place before the first
    // Evaluate and affects other rules too.
    SCA_ClsModule::InstallCategoryMatcher();
    SCA_SearchRuleCategory rule;
    rule.SetOperator(SCA_RULE_OP_EQ);
    rule.SetPluginName("Default File Classification Plugin");
    rule.SetCategoryName("Images, Pictures and Graphic Files");
    SCA_FileTask image = TaskFor("x.png");
    SCA_FileTask song = TaskFor("x.flac");
    EXPECT_EQ(rule.Evaluate(&image, nullptr, 0, nullptr), 1);
    EXPECT_EQ(rule.Evaluate(&song, nullptr, 0, nullptr), 0);
    rule.SetCategoryName("Lossless Audio"); // a class name works too
    EXPECT_EQ(rule.Evaluate(&song, nullptr, 0, nullptr), 1);
    // For a category that can be told, NE is the plain opposite of EQ: the song is lossless audio
    // and gives 0, the image is not and gives 1.
    rule.SetOperator(SCA_RULE_OP_NE);
    EXPECT_EQ(rule.Evaluate(&song, nullptr, 0, nullptr), 0);
    EXPECT_EQ(rule.Evaluate(&image, nullptr, 0, nullptr), 1);
    // Another module's category cannot be told: neither way matches.
    rule.SetPluginName("Some Other Plugin");
    EXPECT_EQ(rule.Evaluate(&image, nullptr, 0, nullptr), 0);
    // Both operators are tried because simple negation would turn one of the two answers into 1.
    rule.SetOperator(SCA_RULE_OP_EQ);
    EXPECT_EQ(rule.Evaluate(&image, nullptr, 0, nullptr), 0);
    // Takes the shared matcher out again so that it does not reach later tests. The checks above
    // are EXPECTs, which do not end the test, so this line runs even after one of them fails.
    SCA_SearchRuleCategory::SetCategoryMatcher(nullptr, nullptr);
}

// Carries classes from the module into the results and checks the counts at three levels: the
// whole, the group and the class.
TEST(SCA_ClsResultsModule, AddFileCountsClassGroupAndTotals)
{
    SCA_ClsModule module(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_EQ(module.Load(SCA_CLS_DEFAULT_MODULE_FILE, 1, 1, &error), 1);
    SCA_ClsResultsModule results;
    SCA_List<SCA_ClsClass*> classes;
    // The jpg and jpeg files share one class, the png has another in the same group, and the mp3
    // opens a second group. That gives 4 files and 400 bytes in all, with 3 files, 300 bytes and 2
    // classes for images.
    for (const char* name : {"a.jpg", "b.png", "c.jpeg", "d.mp3"}) {
        SCA_FileTask task = TaskFor(name);
        ASSERT_EQ(module.DoClassify(&task, nullptr, &classes, &error), 1);
        // Every class found is added by a call of its own. Each of these names has one class, so
        // each file is counted once.
        for (auto& item : classes)
            ASSERT_EQ(results.AddFile(nullptr, &module, item.element, nullptr, nullptr, nullptr, &task, nullptr), 1);
    }
    EXPECT_EQ(results.GetTotalFiles(), 4u);
    EXPECT_EQ(results.GetTotalSpace(), 400u);
    ASSERT_EQ(results.GetGroupList()->Count(), 2u);
    // The images group is expected at the head; it is the group of the first file added.
    SCA_ClsResultsGroup* images = results.GetGroupList()->GetHead()->element;
    EXPECT_STREQ(images->GetGroupName(), "Images, Pictures and Graphic Files");
    EXPECT_EQ(images->GetFileCount(), 3u);
    EXPECT_EQ(images->GetTotalSize(), 300u);
    EXPECT_EQ(images->GetClassCount(), 2u); // JPEG and PNG
    SCA_ClsResultsClass* jpeg = nullptr;
    // The class is found by name directly from the results, without going through its group.
    ASSERT_EQ(results.GetClass("JPEG Images", &jpeg), 1);
    EXPECT_EQ(jpeg->GetFileCount(), 2u);
    EXPECT_EQ(results.ClearAll(), 1);
    EXPECT_EQ(results.GetGroupList()->Count(), 0u);
    EXPECT_EQ(results.GetTotalFiles(), 0u);
}

// Shows the order of use: add values, calculate, then build a display list, which can be built
// again with another size.
TEST(SCA_ChartData, DisplayListKeepsTheLargestAndGathersTheRest)
{
    SCA_ChartData chart;
    const SCA_UINT64 values[] = {10, 50, 5, 30, 5};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(chart.AddValue(("v" + std::to_string(i)).c_str(), values[i], 0.0), 1);
    // SCA_NONE keeps all values. Afterwards they stand largest first with their shares: v1 leads
    // with 50 of 100, which is 50 percent.
    ASSERT_EQ(chart.CalcChartData(SCA_NONE, 1), 1);
    EXPECT_EQ(chart.GetTotalValue(), 100u);
    EXPECT_STREQ(chart.GetValues().front().label, "v1");
    EXPECT_DOUBLE_EQ(chart.GetValues().front().percentage, 50.0);

    // "Other" takes one of the three rows, so only the two largest values keep their own. The
    // rest, 10 + 5 + 5, are gathered as 20.
    ASSERT_EQ(chart.InitDisplayList(3), 1);
    std::vector<std::string> labels;
    std::vector<SCA_UINT64> shown;
    for (const tagSCA_CHART_VALUE& v : chart.GetDisplay()) {
        labels.push_back(v.label);
        shown.push_back(v.value);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"v1", "v3", "Other"}));
    EXPECT_EQ(shown, (std::vector<SCA_UINT64>{50, 30, 20}));
    // With more rows than values each value has its own row and no "Other" is added: 5 entries,
    // not 10.
    ASSERT_EQ(chart.InitDisplayList(10), 1);
    EXPECT_EQ(chart.GetDisplay().size(), 5u);
    // No rows is a valid request and gives an empty list, not an error.
    ASSERT_EQ(chart.InitDisplayList(0), 1);
    EXPECT_EQ(chart.GetDisplay().size(), 0u);
}

// A chart cleared and filled again (as each tick refills it) orders and
// totals its values as a chart filled once, whether the values stay or
// move; entries kept for reuse carry nothing of their last use.
TEST(SCA_ChartData, RefillsMatchAFreshChart)
{
    // Runs the same steps for the reused and the fresh chart, so the only difference between them
    // is what the reused one went through before.
    auto fill = [](SCA_ChartData* chart, const std::vector<SCA_UINT64>& values) {
        chart->ClearAll();
        for (std::size_t i = 0; i < values.size(); ++i)
            chart->AddValue(("v" + std::to_string(i)).c_str(), values[i], 0.0);
        chart->CalcChartData(SCA_NONE, 1);
    };
    // Joins label, share and adjustment into one text per value, in chart order, so that one
    // comparison covers both content and position.
    auto order = [](SCA_ChartData* chart) {
        std::vector<std::string> out;
        for (const tagSCA_CHART_VALUE& v : chart->GetValues())
            out.push_back(std::string(v.label) + "=" + std::to_string(v.percentage) + "/" +
                          std::to_string(v.adjustment));
        return out;
    };
    // This chart lives through all rounds, while its counterpart is built anew in each.
    SCA_ChartData refilled;
    // The fills repeat the same values, move them to other labels, make them all equal, include a
    // zero, and end with fewer values than before. Equal values must also come out in the same
    // order as in a fresh chart.
    const std::vector<std::vector<SCA_UINT64>> fills = {{10, 50, 5, 30, 5}, {10, 50, 5, 30, 5}, {50, 10, 30, 5, 5},
                                                        {5, 5, 5, 5, 5},    {0, 7, 7, 9, 1},    {1, 2, 3}};
    for (const auto& values : fills) {
        // Leftovers a reused entry must not keep.
        refilled.InitDisplayList(10);
        // Plants a value that a new entry would not have. In the first round the chart is still
        // empty, so this takes effect from the second fill on.
        for (tagSCA_CHART_VALUE& v : refilled.GetDisplay())
            v.adjustment = 99;
        fill(&refilled, values);
        SCA_ChartData fresh;
        fill(&fresh, values);
        EXPECT_EQ(order(&refilled), order(&fresh));
        EXPECT_EQ(refilled.GetTotalValue(), fresh.GetTotalValue());
    }
}

// One fill of a chart: labelled values, how many to keep (SCA_NONE: all)
// and the display rows asked for afterwards.
struct ChartFill {
    std::vector<std::pair<std::string, SCA_UINT64>> values;
    // The defaults let a case name only its values; it then keeps them all and asks for 10 rows.
    SCA_ULONG keep = SCA_NONE;
    SCA_ULONG rows = 10;
};

// Labelled values "<prefix><i>" padded with 'x' to length bytes, value i + 1.
std::vector<std::pair<std::string, SCA_UINT64>> ChartValuesNamed(const std::string& prefix, int count,
                                                                 std::size_t length = 0)
{
    std::vector<std::pair<std::string, SCA_UINT64>> values;
    for (int i = 0; i < count; ++i) {
        std::string label = prefix + std::to_string(i);
        // Sizes are unsigned, so without this test a label longer than length would make the
        // subtraction wrap to a huge number. With the default length of 0 no label is padded.
        if (label.size() < length)
            label.append(length - label.size(), 'x');
        // Values run from 1 upwards and are all different, so the last label added is the largest
        // and the expected order has no ties.
        values.emplace_back(label, static_cast<SCA_UINT64>(i + 1));
    }
    return values;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ from the other cases.
struct ChartRefillCase {
    const char* name;
    std::vector<ChartFill> fills;
    // GoogleTest finds this through the argument's type and prints the case name in messages
    // instead of the raw bytes.
    friend void PrintTo(const ChartRefillCase& c, std::ostream* os) { *os << c.name; }
};

class ChartRefillTest : public testing::TestWithParam<ChartRefillCase> {};

// A chart filled again and again shows after each fill what a chart filled
// only that once shows: values, their order, shares and labels, and the
// display list with its "Other" entry.
TEST_P(ChartRefillTest, EachFillShowsWhatAFreshChartShows)
{
    // An ASSERT needs a function returning void and leaves only this lambda, so a failed fill is
    // reported but the test body goes on.
    auto fill = [](SCA_ChartData* chart, const ChartFill& f) {
        chart->ClearAll();
        for (const auto& [label, value] : f.values)
            ASSERT_EQ(chart->AddValue(label.c_str(), value, 0.5), 1);
        ASSERT_EQ(chart->CalcChartData(f.keep, 1), 1);
        ASSERT_EQ(chart->InitDisplayList(f.rows), 1);
    };
    // Takes a span so that it serves both the values and the display list. The 0.5 given with each
    // value is part of the text, so a lost data field shows up too.
    auto shown = [](std::span<const tagSCA_CHART_VALUE> entries) {
        std::vector<std::string> out;
        for (const tagSCA_CHART_VALUE& v : entries)
            out.push_back(std::string(v.label) + "=" + std::to_string(v.value) + " " + std::to_string(v.percentage) +
                          " " + std::to_string(v.data));
        return out;
    };
    SCA_ChartData refilled;
    for (std::size_t k = 0; k < GetParam().fills.size(); ++k) {
        // Adds the number of the fill to any failure below, since one case runs several fills on
        // the same chart.
        SCOPED_TRACE("fill " + std::to_string(k));
        const ChartFill& f = GetParam().fills[k];
        fill(&refilled, f);
        SCA_ChartData fresh;
        fill(&fresh, f);
        EXPECT_EQ(shown(refilled.GetValues()), shown(fresh.GetValues()));
        EXPECT_EQ(shown(refilled.GetDisplay()), shown(fresh.GetDisplay()));
        EXPECT_EQ(refilled.GetTotalValue(), fresh.GetTotalValue());
        // Every label as given (all shorter than a chart label's limit).
        std::vector<std::string> given, kept;
        for (const auto& value : f.values)
            given.push_back(value.first);
        for (const tagSCA_CHART_VALUE& v : refilled.GetValues())
            kept.push_back(v.label);
        // With a limit, not every value keeps its own entry, so labels are compared only when all
        // are kept. Both lists are sorted because the chart orders by value and the input does
        // not.
        if (f.keep == SCA_NONE) {
            std::sort(given.begin(), given.end());
            std::sort(kept.begin(), kept.end());
            EXPECT_EQ(kept, given);
        }
    }
}

// Each fill reads as values, number to keep, display rows: {ChartValuesNamed("a", 12), 4, 10}
// keeps 4 of 12 values and asks for 10 rows. The sizes go up and down, once through an empty fill,
// so that entries and label storage are reused both larger and smaller. The lambda at the end
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    ChartFills, ChartRefillTest,
    testing::Values(
        ChartRefillCase{
            "FewerValuesThanTheLast",
            {{ChartValuesNamed("host-", 8)}, {ChartValuesNamed("host-", 3)}, {{}}, {ChartValuesNamed("h", 5)}}},
        ChartRefillCase{"OtherAfterAShrink",
                        {{ChartValuesNamed("a", 12), 4, 10},
                         {ChartValuesNamed("b", 6), 4, 10},
                         {ChartValuesNamed("c", 4), 4, 10},
                         {ChartValuesNamed("d", 9), SCA_NONE, 3},
                         {ChartValuesNamed("e", 2), SCA_NONE, 3}}},
        ChartRefillCase{"SameValuesRenamed", {{ChartValuesNamed("old-", 6)}, {ChartValuesNamed("renamed-", 6)}}},
        ChartRefillCase{"LongLabelsOverManyBlocksThenShort",
                        {{ChartValuesNamed("long-", 300, SCA_NAME_SIZE - 1)},
                         {ChartValuesNamed("s", 3)},
                         {ChartValuesNamed("again-", 200, 200)}}},
        ChartRefillCase{"KeepingNoneGathersAllInOther",
                        {{ChartValuesNamed("z", 5), 0, 2}, {ChartValuesNamed("y", 5), 1, 2}}}),
    [](const testing::TestParamInfo<ChartRefillCase>& info) { return std::string(info.param.name); });

// A label is kept up to its end and at most SCA_NAME_SIZE - 1 bytes, cut
// where a character starts; a missing label is empty.
TEST(SCA_ChartData, LabelsAreKeptWholeUpToTheLimit)
{
    const std::string limit(SCA_NAME_SIZE - 1, 'a');
    // One character of two bytes in UTF-8; a cut between them would leave an invalid label.
    const std::string twoByte = "\xC3\xA9";
    struct Case {
        const char* name;
        std::string given;
        // A string cannot stand for a null pointer, so this flag makes the loop pass nullptr
        // instead of the given text.
        bool null;
        std::string kept;
    };
    // The last two rows differ by one byte. SCA_NAME_SIZE - 2 bytes plus the character are one too
    // many, so the whole character is dropped; SCA_NAME_SIZE - 3 bytes plus the character fill the
    // limit exactly and stay.
    const Case cases[] = {
        {"empty", "", false, ""},
        {"null", "", true, ""},
        {"one byte", "a", false, "a"},
        {"at the limit", limit, false, limit},
        {"one past the limit", limit + "b", false, limit},
        {"far past the limit", limit + std::string(300, 'c'), false, limit},
        {"a character across the limit", limit.substr(1) + twoByte, false, limit.substr(1)},
        {"a character ending at the limit", limit.substr(2) + twoByte, false, limit.substr(2) + twoByte},
    };
    // CalcChartData is not called here, so the values stay in the order they were added and index
    // i matches the case.
    SCA_ChartData chart;
    for (const Case& c : cases)
        ASSERT_EQ(chart.AddValue(c.null ? nullptr : c.given.c_str(), 1, 0.0), 1) << c.name;
    // Stops the test if an entry is missing, because the loop below indexes the values by case.
    ASSERT_EQ(chart.GetValueCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::string(chart.GetValues()[i].label), cases[i].kept) << cases[i].name;
}

// The two categories are opposite in size and number, so a chart that took the wrong figure would
// put the wrong label first.
TEST(SCA_ChartList, ChartPerCategoryReportAndValueKind)
{
    SCA_CatReport cats;
    cats.Init();
    tagSCA_CLS_CATEGORY* c = nullptr;
    cats.GetCategory("small", &c, nullptr);
    c->fileCount = 9, c->diskSpace = 100;
    cats.GetCategory("big", &c, nullptr);
    c->fileCount = 1, c->diskSpace = 5000;
    SCA_ChartList charts;
    // The ninth argument chooses the figure: 0 charts disk space, where "big" leads with 5000, and
    // 1 charts file counts, where "small" leads with 9.
    ASSERT_EQ(charts.AddChart(102, "Duplicate Disk Space Per File Size", "2024-01-02", "10:00:00", "host1",
                              "Duplicate Disk Space Per File Size", &cats, "File Size", 0, "Duplicate Disk Space"),
              1);
    ASSERT_EQ(charts.AddChart(102, "Number of Duplicates Per File Size", "2024-01-02", "10:00:00", "host1",
                              "Number of Duplicates Per File Size", &cats, "File Size", 1, "Number Of Duplicates"),
              1);
    SCA_ChartData* space = nullptr;
    SCA_ChartData* count = nullptr;
    // Charts are fetched by position, in the order they were added.
    ASSERT_EQ(charts.GetChart(0, &space), 1);
    ASSERT_EQ(charts.GetChart(1, &count), 1);
    EXPECT_STREQ(space->GetFooter(), "Date: 2024-01-02 | Time: 10:00:00 | host1");
    EXPECT_EQ(space->GetClsMode(), 102u);
    EXPECT_STREQ(space->GetValues().front().label, "big");
    EXPECT_EQ(count->GetChartMode(), 1u);
    EXPECT_STREQ(count->GetValues().front().label, "small");
    // The total follows the chosen figure too: 9 + 1 files, not the 5100 bytes.
    EXPECT_EQ(count->GetTotalValue(), 10u);
}

// Two files of 42 bytes from one directory and one owner must give two results, 84 bytes and a
// single directory, with the same 84 bytes booked to the owner.
TEST(SCA_SearchReport, AddResultKeepsFileDirectoryAndOwner)
{
    SCA_SearchReport report;
    SCA_FileTask task(SCA_TASK_SCAN);
    task.Reset(SCA_TASK_SCAN);
    task.SetDirName("/home/ann");
    task.SetFileName("a.txt");
    task.SetSize(42);
    tagSCA_SEARCH_RESULT result;
    SCA_ULONG error = 0;
    ASSERT_EQ(report.AddResult(nullptr, &task, "ann", &result, &error), 1);
    // The same task is changed and added again, so the report must keep each result apart from the
    // task. The directory stays the same and must not be counted twice.
    task.SetFileName("b.txt");
    ASSERT_EQ(report.AddResult(nullptr, &task, "ann", &result, &error), 1);
    EXPECT_EQ(report.GetResultCount(), 2u);
    EXPECT_EQ(report.GetResultSpace(), 84u);
    EXPECT_EQ(report.GetResultDirs(), 1u);
    SCA_UserInfo* ann = nullptr;
    ASSERT_EQ(report.GetUserList()->GetUserInfo("ann", &ann), 1);
    EXPECT_EQ(ann->GetTotalSpace(), 84u);
    EXPECT_STREQ(report.GetResultList()->GetTail()->element->FileName, "b.txt");
    EXPECT_EQ(report.ClearResults(), 1);
    EXPECT_EQ(report.GetResultList()->Count(), 0u);
}

} // namespace
