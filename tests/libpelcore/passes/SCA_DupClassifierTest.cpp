// Classification of a duplicate report: every mode's categories and counts
// on one small report, the edges of the size and time bands, the filters,
// the pre-built categories, host and share, thread runs and stops.
#include "DupReportBuilder.h"
#include "SCA_DupClassifier.h"
#include "SCA_FileTask.h"
#include "SCA_MountTable.h"
#include "SCA_Owner.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleSet.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using pelmr_test::AddTestSet;
using pelmr_test::DaysAgo;
using pelmr_test::LocalTime;
using pelmr_test::ReportCatcher;
using pelmr_test::TestFile;

// name -> (files, bytes)
typedef std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> ClsCategories;

// Flattens the classifier's hash into an ordered map, so a test can compare names, counts and
// bytes in one step whatever order the buckets hold them in. The checks inside are EXPECTs, so a
// failure is recorded and the map is still returned.
ClsCategories ClsCategoriesOf(SCA_DupClassifier& c)
{
    ClsCategories out;
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash = c.GetCatHash();
    for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b) {
        SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b);
        // A bucket may be null, and the loop below would dereference it.
        if (!bucket)
            continue;
        for (auto& item : *bucket) {
            // This has to come before the assignment below, which would overwrite an earlier entry
            // of the same name and hide the duplicate.
            EXPECT_EQ(out.count(item.element->name), 0u) << "category twice: " << item.element->name;
            out[item.element->name] = {item.element->fileCount, item.element->diskSpace};
        }
    }
    // The classifier keeps its own category counter. It must agree with what the hash really
    // holds, including categories with no files.
    EXPECT_EQ(c.GetCatCount(), out.size());
    return out;
}

// Looks up one category by its exact name. The result of GetItem is dropped and the pointer starts
// as null, so callers test the pointer for a miss.
tagSCA_CLS_CATEGORY* FindCategory(SCA_DupClassifier& c, const char* name)
{
    tagSCA_CLS_CATEGORY* cat = nullptr;
    c.GetCatHash()->GetItem(name, &cat);
    return cat;
}

// Six files in three sets, with times, attributes, owners and names chosen
// so that each mode sorts them differently.
class ClassifierReport {
public:
    // Builds the fixed report behind the expected numbers: two files each of 1024, 0 and 5000
    // bytes, which makes 6 files and 2 * 1024 + 2 * 0 + 2 * 5000 = 12048 bytes. A change to one
    // file shifts the expectations of many modes.
    ClassifierReport() : report(nullptr, nullptr, nullptr)
    {
        report.SetHostName("myhost");
        // The order matters: the last number of each file below is its owner's position in this
        // list, so 0 is alice and 1 is bob.
        report.GetUserList()->AddUser("alice", nullptr);
        report.GetUserList()->AddUser("bob", nullptr);
        report.SetShowUsers(1);
        // The ages are all taken from this one moment, so a midnight that passes during
        // construction cannot put two files on different days.
        SCA_UINT64 now = SCA_GetAbsTime();
        // The values after the name are creation, modification and last access time, attribute
        // bits and owner. A negative age lies in the future, so a.JPG was last accessed two days
        // from now.
        AddTestSet(
            report, 1024,
            {{"/data/photos", "a.JPG", DaysAgo(7, now), LocalTime(2009, 3, 15, 10, 30), DaysAgo(-2, now), 0x21, 0},
             {"/data/music", "b.mp3", DaysAgo(8, now), LocalTime(2010, 7, 4, 23, 5), DaysAgo(0, now), 0x20, 1}});
        // The zero-length set carries the odd cases: c has no extension and an owner number, 7,
        // that the user list lacks, and d.tar.gz lies directly in the root, counts by its last
        // extension only and was created in the future.
        AddTestSet(report, 0,
                   {{"/data", "c", DaysAgo(0, now), LocalTime(2009, 3, 1, 0, 0), DaysAgo(1, now), 0x1, 7},
                    {"/", "d.tar.gz", DaysAgo(-3, now), LocalTime(2020, 12, 31, 23, 59), DaysAgo(400, now), 0, 0}});
        // The sizes differ from the first set, so a file put in the wrong category shows in the
        // bytes even where the counts agree. f.JPG has two attribute bits, 0x1 and 0x2, and is
        // counted under both.
        AddTestSet(report, 5000,
                   {{"/other/x", "e.jpeg", DaysAgo(2, now), LocalTime(2009, 3, 20, 10, 0), DaysAgo(2, now), 0x2, 1},
                    {"/other/y", "f.JPG", DaysAgo(31, now), LocalTime(2005, 1, 1, 0, 30), DaysAgo(2, now), 0x3, 0}});
    }
    SCA_DupReport report;
};

// One row of the mode table: what to set on the classifier, the mode to run, and what must come
// out.
struct ModeCase {
    // Also used as the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    SCA_ULONG mode;
    // Runs after Init and before DoClassify, so options set here apply to the whole walk.
    std::function<void(SCA_DupClassifier&)> setup;
    ClsCategories expected;
    // The files walked, not the sum over the categories. With attributes the categories add up to
    // 2 + 3 + 2 = 7 files while this is 6, and a year limit can leave files in no category that
    // still count here.
    SCA_ULONG files;
    SCA_UINT64 space;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ModeCase. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.label;
}

const auto kNoSetup = [](SCA_DupClassifier&) {};

class ClassifierModes : public testing::TestWithParam<ModeCase> {};

TEST_P(ClassifierModes, CategoriesAndTotals)
{
    const ModeCase& tc = GetParam();
    // Built afresh for each case, so marks or totals from one mode cannot leak into the next.
    ClassifierReport data;
    // The rule set and the rules are declared before the classifier that is given a pointer to the
    // set, so they are destroyed after it.
    SCA_SearchRuleSet rules;
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRuleExt pictures, music;
    // Extensions are separated by spaces and match in either case: a.JPG, f.JPG and e.jpeg all
    // land in Pictures, giving 1024 + 5000 + 5000 = 11024 bytes.
    pictures.SetExtData("jpg jpeg");
    music.SetExtData("mp3");
    // The list names become the category names of mode 113. Files that no list matches, here c and
    // d.tar.gz, go to "Unknown Files".
    ASSERT_EQ(rules.AddRuleList("Pictures", &factory, &pictures), 1);
    ASSERT_EQ(rules.AddRuleList("Music", &factory, &music), 1);

    SCA_DupClassifier c(nullptr, nullptr, nullptr, &rules);
    ASSERT_EQ(c.Init(), 1);
    tc.setup(c);
    // Runs the walk on this thread. The third argument is the clear flag, unlike in Classify,
    // where the same position limits the run to marked files.
    ASSERT_EQ(c.DoClassify(&data.report, tc.mode, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), tc.expected);
    EXPECT_EQ(c.GetTotalFiles(), tc.files);
    EXPECT_EQ(c.GetTotalSpace(), tc.space);
    // The totals are kept in the classifier and in its category report, and the two must agree.
    EXPECT_EQ(c.GetCatReport()->GetTotalFiles(), tc.files);
    EXPECT_EQ(c.GetCatReport()->GetTotalSpace(), tc.space);
    EXPECT_EQ(c.GetClsMode(), tc.mode);
    // A walk on the caller's thread ends as idle. Completed is the end state of a thread run.
    EXPECT_EQ(c.GetProcessStatus(), SCA_STATUS_IDLE);
}

// Laid out by hand: a case per mode, its categories on the lines after it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    AllModes, ClassifierModes,
    testing::Values(
        ModeCase{"Extension", 100, kNoSetup,
                 {{"JPG Files", {2, 6024}}, {"MP3 Files", {1, 1024}}, {"NOEXT Files", {1, 0}}, {"GZ Files", {1, 0}},
                  {"JPEG Files", {1, 5000}}},
                 6, 12048},
        ModeCase{"FileTypeSkipsFilesOfNoClass", 101, kNoSetup,
                 {{"Images, Pictures and Graphic Files", {3, 11024}},
                  {"Music and Audio Files", {1, 1024}},
                  {"Archive, Backup and Disk Image Files", {1, 0}}},
                 5, 12048},
        ModeCase{"Size", 102, kNoSetup,
                 {{"Small Files (1 KB ... 100 KB)", {4, 12048}}, {"Zero-Length Files", {2, 0}}}, 6, 12048},
        ModeCase{"UserFromTheReport", 103, kNoSetup,
                 {{"alice", {3, 6024}}, {"bob", {2, 6024}}, {"Unknown", {1, 0}}}, 6, 12048},
        ModeCase{"CreationTimeBands", 104, kNoSetup,
                 {{"Created 2 - 7 Days Ago", {2, 6024}},
                  {"Created 8 - 14 Days Ago", {1, 1024}},
                  {"Created Today", {1, 0}},
                  {"Created in the Future", {1, 0}},
                  {"Created 1 - 3 Months Ago", {1, 5000}}},
                 6, 12048},
        ModeCase{"LastAccessTimeBands", 106, kNoSetup,
                 {{"Last Accessed in the Future", {1, 1024}},
                  {"Last Accessed Today", {1, 1024}},
                  {"Last Accessed Yesterday", {1, 0}},
                  {"Last Accessed 1 - 2 Years Ago", {1, 0}},
                  {"Last Accessed 2 - 7 Days Ago", {2, 10000}}},
                 6, 12048},
        ModeCase{"ModificationDate", 108, kNoSetup,
                 {{"Last Modified Mar-2009", {3, 6024}},
                  {"Last Modified Jul-2010", {1, 1024}},
                  {"Last Modified Dec-2020", {1, 0}},
                  {"Last Modified Jan-2005", {1, 5000}}},
                 6, 12048},
        ModeCase{"ModificationDateShortNames", 108, [](SCA_DupClassifier& c) { c.SetBuildShortNames(1); },
                 {{"Mar-2009", {3, 6024}}, {"Jul-2010", {1, 1024}}, {"Dec-2020", {1, 0}}, {"Jan-2005", {1, 5000}}},
                 6, 12048},
        ModeCase{"CreationDaysWithHistory", 110, [](SCA_DupClassifier& c) { c.SetHistoryDays(3); },
                 {{"0", {2, 0}},
                  {"1", {0, 0}},
                  {"2", {1, 5000}},
                  {"3", {0, 0}},
                  {"7", {1, 1024}},
                  {"8", {1, 1024}},
                  {"31", {1, 5000}}},
                 6, 12048},
        ModeCase{"CustomRules", 113, kNoSetup,
                 {{"Pictures", {3, 11024}}, {"Music", {1, 1024}}, {"Unknown Files", {2, 0}}}, 6, 12048},
        ModeCase{"AttributesCountedPerBitOnceInTotals", 115, kNoSetup,
                 {{"ARCHIVE", {2, 2048}}, {"READONLY", {3, 6024}}, {"HIDDEN", {2, 10000}}}, 6, 12048},
        ModeCase{"TopDirectory", 116, kNoSetup, {{"data", {3, 2048}}, {"NA", {1, 0}}, {"other", {2, 10000}}}, 6,
                 12048},
        ModeCase{"ModificationYear", 118, kNoSetup,
                 {{"Last Modified 2009", {3, 6024}},
                  {"Last Modified 2010", {1, 1024}},
                  {"Last Modified 2020", {1, 0}},
                  {"Last Modified 2005", {1, 5000}}},
                 6, 12048},
        ModeCase{"YearFromMinimumOnly", 118, [](SCA_DupClassifier& c) { c.SetMinYear(2009); },
                 {{"Last Modified 2009", {3, 6024}}, {"Last Modified 2010", {1, 1024}}, {"Last Modified 2020", {1, 0}}},
                 6, 12048},
        ModeCase{"YearMaximumWithoutMinimumAdmitsNone", 118, [](SCA_DupClassifier& c) { c.SetMaxYear(2010); }, {}, 6,
                 12048},
        ModeCase{"YearPreBuiltRange", 118,
                 [](SCA_DupClassifier& c) {
                     // Short names make the categories plain years, "2009" instead of "Last
                     // Modified 2009".
                     c.SetBuildShortNames(1);
                     c.SetPreBuildCategories(1);
                     // With pre-building on, both ends of the range are needed to know which years
                     // to create. 2008 appears with no files, while the files of 2005 and 2020
                     // fall outside and count in the totals only.
                     c.SetMinYear(2008);
                     c.SetMaxYear(2010);
                 },
                 {{"2008", {0, 0}}, {"2009", {3, 6024}}, {"2010", {1, 1024}}}, 6, 12048},
        ModeCase{"ModificationHour", 122, kNoSetup,
                 {{"Last Modified From 10:00 To 10:59", {2, 6024}},
                  {"Last Modified From 23:00 To 23:59", {2, 1024}},
                  {"Last Modified From 00:00 To 00:59", {2, 5000}}},
                 6, 12048},
        ModeCase{"ModificationWeekDay", 131, kNoSetup,
                 {{"Last Modified On Sunday", {3, 2048}},
                  {"Last Modified On Thursday", {1, 0}},
                  {"Last Modified On Friday", {1, 5000}},
                  {"Last Modified On Saturday", {1, 5000}}},
                 6, 12048},
        ModeCase{"ModificationWeekDayShort", 131, [](SCA_DupClassifier& c) { c.SetBuildShortNames(1); },
                 {{"Sun", {3, 2048}}, {"Thu", {1, 0}}, {"Fri", {1, 5000}}, {"Sat", {1, 5000}}}, 6, 12048},
        ModeCase{"ChangeTypeClassifiesNothing", 114, kNoSetup, {}, 0, 0},
        ModeCase{"Mode120ClassifiesNothing", 120, kNoSetup, {}, 0, 0},
        ModeCase{"Mode127ClassifiesNothing", 127, kNoSetup, {}, 0, 0},
        ModeCase{"Mode129ClassifiesNothing", 129, kNoSetup, {}, 0, 0},
        ModeCase{"UnknownModeClassifiesNothing", 99, kNoSetup, {}, 0, 0}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(SCA_DupClassifier, HourPreBuildsAllTwentyFourShortNames)
{
    ClassifierReport data;
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    c.SetBuildShortNames(1);
    c.SetPreBuildCategories(1);
    ASSERT_EQ(c.DoClassify(&data.report, 122, 1, nullptr), 1);
    ClsCategories cats = ClsCategoriesOf(c);
    // Must stop the test on failure: the map lookups below insert {0, 0} for a missing name, so an
    // hour that was never pre-built would look like an empty one.
    ASSERT_EQ(cats.size(), 24u);
    // The two files are a.JPG at 10:30 and e.jpeg at 10:00, so 1024 + 5000 bytes. The minutes are
    // dropped.
    EXPECT_EQ(cats["10"], std::make_pair(SCA_ULONG{2}, SCA_UINT64{6024}));
    EXPECT_EQ(cats["23"], std::make_pair(SCA_ULONG{2}, SCA_UINT64{1024}));
    // Midnight itself belongs to hour 00: c at 00:00 and f.JPG at 00:30, so 0 + 5000 bytes.
    EXPECT_EQ(cats["00"], std::make_pair(SCA_ULONG{2}, SCA_UINT64{5000}));
    EXPECT_EQ(cats["05"], std::make_pair(SCA_ULONG{0}, SCA_UINT64{0}));
}

TEST(SCA_DupClassifier, ExtensionSamplePathIsTheLastFileCounted)
{
    ClassifierReport data;
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c.DoClassify(&data.report, 100, 1, nullptr), 1);
    ASSERT_NE(FindCategory(c, "JPG Files"), nullptr);
    // a.JPG of the first set is counted here before f.JPG of the third, and the later path
    // replaces the earlier one.
    EXPECT_STREQ(FindCategory(c, "JPG Files")->samplePath, "/other/y/f.JPG");
    EXPECT_STREQ(FindCategory(c, "MP3 Files")->samplePath, "/data/music/b.mp3");
    // Other modes leave no sample path.
    ASSERT_EQ(c.DoClassify(&data.report, 102, 1, nullptr), 1);
    // The run before this one set the clear flag, so the category is a new one and not a leftover
    // that could carry a path.
    EXPECT_EQ(FindCategory(c, "Zero-Length Files")->samplePath, nullptr);
}

// One file per size: the size bands at their exact edges.
class SizeBands : public testing::TestWithParam<std::tuple<SCA_UINT64, const char*>> {};

// The single file's size is both the input and the expected byte count of its one category. A
// second category, or a wrong one, fails the map comparison.
TEST_P(SizeBands, EdgeFallsInItsBand)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    AddTestSet(report, std::get<0>(GetParam()), {{"/d", "f.bin"}});
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c.DoClassify(&report, 102, 1, nullptr), 1);
    ClsCategories expected{{std::get<1>(GetParam()), {1, std::get<0>(GetParam())}}};
    EXPECT_EQ(ClsCategoriesOf(c), expected);
}

// The sizes come in pairs around each edge. The lower bound belongs to the band and the upper
// bound does not: 1023 is still tiny and 1024 is small, 102399 is small and 102400 is medium. A KB
// is 1024 bytes here.
INSTANTIATE_TEST_SUITE_P(Edges, SizeBands,
                         testing::Values(std::make_tuple(0ull, "Zero-Length Files"),
                                         std::make_tuple(1ull, "Tiny Files (1 Byte ... 1 KB)"),
                                         std::make_tuple(1023ull, "Tiny Files (1 Byte ... 1 KB)"),
                                         std::make_tuple(1024ull, "Small Files (1 KB ... 100 KB)"),
                                         std::make_tuple(102399ull, "Small Files (1 KB ... 100 KB)"),
                                         std::make_tuple(102400ull, "Medium-Sized Files (100 KB ... 10 MB)"),
                                         std::make_tuple(10485759ull, "Medium-Sized Files (100 KB ... 10 MB)"),
                                         std::make_tuple(10485760ull, "Large Files (10 MB ... 100 MB)"),
                                         std::make_tuple(104857599ull, "Large Files (10 MB ... 100 MB)"),
                                         std::make_tuple(104857600ull, "Very Large Files (100 MB ... 1 GB)"),
                                         std::make_tuple(1073741823ull, "Very Large Files (100 MB ... 1 GB)"),
                                         std::make_tuple(1073741824ull, "Huge Files (More Than 1 GB)"),
                                         std::make_tuple(0xFFFFFFFFFFFFull, "Huge Files (More Than 1 GB)")));

// One file per age in days: the time bands around today.
class TimeBands : public testing::TestWithParam<std::tuple<int, const char*>> {};

// Only the creation time is given a chosen age, because mode 104 reads that one. The table holds
// the band without its "Created " prefix, which is added to the expected name here.
TEST_P(TimeBands, AgeFallsInItsBand)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    TestFile f{"/d", "f.bin"};
    f.created = DaysAgo(std::get<0>(GetParam()));
    AddTestSet(report, 10, {f});
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c.DoClassify(&report, 104, 1, nullptr), 1);
    ClsCategories expected{{std::string("Created ") + std::get<1>(GetParam()), {1, 10}}};
    EXPECT_EQ(ClsCategoriesOf(c), expected);
}

// Bands count whole days and include both ends: 7 days is still "2 - 7 Days Ago" and 8 opens the
// next. Months and years are fixed lengths, so the edges lie at 90, 180, 365, 730, 1095 and 1825
// days, whatever the calendar says.
INSTANTIATE_TEST_SUITE_P(
    AroundToday, TimeBands,
    testing::Values(std::make_tuple(-400, "in the Future"), std::make_tuple(-1, "in the Future"),
                    std::make_tuple(0, "Today"), std::make_tuple(1, "Yesterday"), std::make_tuple(2, "2 - 7 Days Ago"),
                    std::make_tuple(7, "2 - 7 Days Ago"), std::make_tuple(8, "8 - 14 Days Ago"),
                    std::make_tuple(14, "8 - 14 Days Ago"), std::make_tuple(15, "15 - 30 Days Ago"),
                    std::make_tuple(30, "15 - 30 Days Ago"), std::make_tuple(31, "1 - 3 Months Ago"),
                    std::make_tuple(90, "1 - 3 Months Ago"), std::make_tuple(91, "3 - 6 Months Ago"),
                    std::make_tuple(180, "3 - 6 Months Ago"), std::make_tuple(181, "6 - 12 Months Ago"),
                    std::make_tuple(365, "6 - 12 Months Ago"), std::make_tuple(366, "1 - 2 Years Ago"),
                    std::make_tuple(730, "1 - 2 Years Ago"), std::make_tuple(731, "2 - 3 Years Ago"),
                    std::make_tuple(1095, "2 - 3 Years Ago"), std::make_tuple(1096, "3 - 5 Years Ago"),
                    std::make_tuple(1825, "3 - 5 Years Ago"), std::make_tuple(1826, "More Than 5 Years Ago")));

TEST(SCA_DupClassifier, EmptyReportStillPreBuildsAgeCategories)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // A history of 0 days still asks for one category, today's "0". The categories run from 0 up
    // to and including the number given, so 3 would make four.
    c.SetHistoryDays(0);
    ASSERT_EQ(c.DoClassify(&report, 111, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{"0", {0, 0}}}));
    // This run goes to the classifier's own thread. An empty report must still bring it to
    // completed with progress 100, or a poller would wait for ever.
    ASSERT_EQ(c.Classify(&report, 110, 0, nullptr), 1);
    // Relies on the status being set to running by the time Classify returns. If the thread set it
    // later, this loop could end before the work began.
    while (c.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(1);
    EXPECT_EQ(c.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(c.GetProgress(), 100u);
    EXPECT_EQ(c.GetCatCount(), 1u);
}

TEST(SCA_DupClassifier, MarkedOnlyCountsEveryFileButClassifiesOnlyMarked)
{
    ClassifierReport data;
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // The third argument of Classify is the marked-only switch. No file carries a mark yet, so the
    // walk counts 6 files and builds no category.
    ASSERT_EQ(c.Classify(&data.report, 102, 1, nullptr), 1);
    while (c.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(1);
    EXPECT_EQ(c.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(c.GetCatCount(), 0u);
    EXPECT_EQ(c.GetTotalFiles(), 6u);
    EXPECT_EQ(c.GetTotalSpace(), 12048u);

    // Marking one file puts just that one into a category.
    data.report.GetSetList()->GetHead()->element->GetFileList()->GetHead()->element->SetFiltered(1);
    // The mark is on the first file of the first set, a.JPG, and was put on the file alone, not on
    // its set.
    ASSERT_EQ(c.Classify(&data.report, 102, 1, nullptr), 1);
    while (c.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{"Small Files (1 KB ... 100 KB)", {1, 1024}}}));
    // A finished thread run stays at completed until StopProcess sets it back to idle.
    EXPECT_EQ(c.StopProcess(), 1);
    EXPECT_EQ(c.GetProcessStatus(), SCA_STATUS_IDLE);
}

TEST(SCA_DupClassifier, RuleFilterLimitsCategoriesNotTotals)
{
    ClassifierReport data;
    SCA_SearchRuleList filter;
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    // The list creates the rule through the factory and hands it back through the pointer. The
    // cast below is valid because the kind asked for is the extension rule.
    ASSERT_EQ(filter.AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE), 1);
    static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("mp3");
    // Init comes after the extension data is set, so the list is prepared with its final rules.
    ASSERT_EQ(filter.Init(nullptr, nullptr, nullptr), 1);
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // The filter decides only which files reach a category. One mp3 passes, and the other five
    // files still count in the totals.
    ASSERT_EQ(c.DoClassify(&data.report, 100, 1, &filter), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{"MP3 Files", {1, 1024}}}));
    EXPECT_EQ(c.GetTotalFiles(), 6u);
}

TEST(SCA_DupClassifier, WithoutClearCategoriesSumOverReports)
{
    ClassifierReport first, second;
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c.DoClassify(&first.report, 102, 1, nullptr), 1);
    // With the clear flag at 0 the second walk adds to the first. Each report brings four small
    // files of 2 * 1024 + 2 * 5000 = 12048 bytes and two empty ones, so the sums are 8 files with
    // 24096 bytes and 4 files.
    ASSERT_EQ(c.DoClassify(&second.report, 102, 0, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c),
              (ClsCategories{{"Small Files (1 KB ... 100 KB)", {8, 24096}}, {"Zero-Length Files", {4, 0}}}));
    EXPECT_EQ(c.GetCatReport()->GetTotalFiles(), 12u);
    // The clear flag starts over.
    ASSERT_EQ(c.DoClassify(&second.report, 102, 1, nullptr), 1);
    // 2 is one report's share. Without the clearing, a third walk would have made it 6.
    EXPECT_EQ(ClsCategoriesOf(c)["Zero-Length Files"].first, 2u);
}

class ClassifierOnDisk : public pelmr_test::Sandbox {};

TEST_F(ClassifierOnDisk, OwnerGroupAndDomainFromTheFileSystem)
{
    // The three bytes written match the size given to the set below. The directory is read back
    // from the created path, so the report points at the real file.
    std::string dir = WriteFile("owned/owned.txt", "abc").parent_path().string();

    SCA_DupReport report(nullptr, nullptr, nullptr);
    // missing.txt is never created, so its owner cannot be read from disk and it must end up under
    // "Unknown" in each of the modes below.
    AddTestSet(report, 3, {{dir, "owned.txt"}, {dir, "missing.txt"}});
    // A new file gets the effective user of the process, so the expected name comes from geteuid
    // and not from getuid.
    std::string me = SCA_GetUserName(static_cast<SCA_ULONG>(geteuid()));
    std::string group = SCA_GetGroupName(static_cast<SCA_ULONG>(getegid()));
    char host[256];
    ASSERT_EQ(SCA_GetHostName(host, sizeof(host)), 1);

    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c.DoClassify(&report, 103, 1, nullptr), 1);
    // Without the fetch option the disk is not asked for owners. The report has no users either,
    // so both files are unknown: 2 files of 3 bytes.
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{"Unknown", {2, 6}}}));
    // The option stays set for the later runs on this classifier, and the clear flag of each run
    // keeps the earlier counts out.
    c.SetFetchUserNames(1);
    ASSERT_EQ(c.DoClassify(&report, 103, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{me, {1, 3}}, {"Unknown", {1, 3}}}));
    ASSERT_EQ(c.DoClassify(&report, 124, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{group, {1, 3}}, {"Unknown", {1, 3}}}));
    // For a local file, modes 125 and 126 both give the name of this machine.
    ASSERT_EQ(c.DoClassify(&report, 125, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{host, {1, 3}}, {"Unknown", {1, 3}}}));
    ASSERT_EQ(c.DoClassify(&report, 126, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{host, {1, 3}}, {"Unknown", {1, 3}}}));
}

TEST(SCA_DupClassifier, HostAndShareOfLocalAndNetworkDirectories)
{
    SCA_MountTable mounts;
    ASSERT_EQ(mounts.Load(), 1);
    // The expected share depends on how this machine is mounted, so it is looked up and not
    // written out. The path need not exist: the mount that would contain it is enough.
    const SCA_MountEntry* local = mounts.FindMount("/data/x");
    ASSERT_NE(local, nullptr);
    // Hosts read as the report and the mounts write them: one host written
    // in two cases is one category, under the spelling met first (the
    // report's own host before any).
    std::string localHost = "myhost";
    // A local share is the report's host followed by the mount point: "//myhost/" when /data/x
    // lies on the root mount, "//myhost/data" if /data is a mount of its own.
    std::string localShare = "//myhost" + (local->mountPoint == "/" ? std::string("/") : local->mountPoint);
    std::string srcHost, srcShare;
    // On a network mount /data/x would belong to the server's host and the expectations below
    // would not hold, so the test is skipped.
    if (SCA_MountTable::ParseNetworkSource(local->source, &srcHost, &srcShare))
        GTEST_SKIP() << "the root of this machine is a network mount";

    SCA_DupReport report(nullptr, nullptr, nullptr);
    report.SetHostName("myhost");
    AddTestSet(report, 10,
               {{"/data/x", "a"},
                {"//Srv/docs/sub", "b"},
                {"relative/dir", "c"},
                {"//MYHOST/pub", "d"},
                {"//SRV/media", "e"}});
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // By host, "//MYHOST/pub" joins the local file under "myhost" and "//SRV/media" joins
    // "//Srv/docs/sub" under "Srv". That makes two files of 10 bytes each.
    ASSERT_EQ(c.DoClassify(&report, 133, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{localHost, {2, 20}}, {"Srv", {2, 20}}}));
    // The file in a directory that names no location counts nowhere.
    EXPECT_EQ(c.GetTotalFiles(), 4u);
    EXPECT_EQ(c.GetTotalSpace(), 40u);
    // By share, the path below the share is cut, so "//Srv/docs/sub" gives "//Srv/docs". The host
    // keeps its first spelling here too, while different shares of one host stay apart.
    ASSERT_EQ(c.DoClassify(&report, 134, 1, nullptr), 1);
    EXPECT_EQ(
        ClsCategoriesOf(c),
        (ClsCategories{
            {localShare, {1, 10}}, {"//Srv/docs", {1, 10}}, {"//myhost/pub", {1, 10}}, {"//Srv/media", {1, 10}}}));
    EXPECT_EQ(c.GetTotalFiles(), 4u);
}

TEST(SCA_DupClassifier, ModeDescriptions)
{
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // Before the first run there is no mode to describe, so the general word is returned.
    EXPECT_STREQ(c.GetClsModeDescription(), "Category");
    SCA_DupReport report(nullptr, nullptr, nullptr);
    // An empty report is enough, because the mode is taken over even when there is nothing to
    // classify.
    ASSERT_EQ(c.DoClassify(&report, 133, 1, nullptr), 1);
    EXPECT_STREQ(c.GetClsModeDescription(), "Host");
    EXPECT_STREQ(c.GetCatReport()->GetClsModeDescription(), "Host");
}

TEST(SCA_DupClassifier, StopDuringAThreadRunKeepsPartialCountsThenGoesIdle)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    // Large enough for the stop below to land in the middle of the walk. Each set has two files,
    // so the whole report is 400000 files.
    pelmr_test::AddManySets(report, 200000);
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c.Classify(&report, 100, 0, nullptr), 1);
    // Waits for the first counted files, so the stop meets a walk in progress. The status check
    // ends the loop if the run is over before a count is seen.
    while (c.GetTotalFiles() == 0 && c.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(0);
    // Sets the event directly and not through StopProcess, which would take the status on to idle
    // before the completed state could be checked.
    c.GetStopEvent()->Set();
    while (c.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(1);
    EXPECT_EQ(c.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_GT(c.GetTotalFiles(), 0u);
    // The bound includes the full count because a fast run may finish before the event is seen.
    EXPECT_LE(c.GetTotalFiles(), 400000u);
    EXPECT_EQ(c.GetTotalFiles() % 2, 0u) << "a stop takes effect between sets";
    EXPECT_EQ(c.StopProcess(), 1);
    EXPECT_EQ(c.GetProcessStatus(), SCA_STATUS_IDLE);
    // A walk on the caller's thread after the stop still covers the whole
    // report.
    ASSERT_EQ(c.DoClassify(&report, 102, 1, nullptr), 1);
    // The stop event set above must not carry over, or this walk would end early with fewer files.
    EXPECT_EQ(c.GetTotalFiles(), 400000u);
}

TEST(SCA_DupClassifier, DestroyingARunningClassifierStopsItsThread)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    pelmr_test::AddManySets(report, 50000);
    // Made on the heap because Destroy ends its life. The report is a local, so Destroy must not
    // return while the thread still reads it.
    auto* c = new SCA_DupClassifier(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(c->Classify(&report, 100, 0, nullptr), 1);
    c->Destroy();
}

// The end notice of a thread run comes once per run, on the classifier's
// thread, after the status and progress a poller reads are set; a walk on
// the caller's thread never sends it.
TEST(SCA_DupClassifier, EndNoticeFollowsTheStatusOfEachThreadRun)
{
    ClassifierReport data;
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // Atomics, because the notice writes them on the classifier's thread while the test reads them
    // on this one.
    std::atomic<int> notices{0};
    std::atomic<SCA_ULONG> statusSeen{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> progressSeen{0};
    std::atomic<bool> onWorker{false};
    std::thread::id caller = std::this_thread::get_id();
    // The lambda holds references to locals that are destroyed before the classifier. Each run
    // therefore has to be over before the test returns, which the Wait and StopProcess calls below
    // see to.
    c.SetEndNotice([&] {
        statusSeen = c.GetProcessStatus();
        progressSeen = c.GetProgress();
        onWorker = std::this_thread::get_id() != caller;
        // Raised last, so a reader that sees the new count also sees the status, progress and
        // thread values of that run.
        ++notices;
    });
    ASSERT_EQ(c.DoClassify(&data.report, 102, 1, nullptr), 1);
    EXPECT_EQ(notices.load(), 0);
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(c.Classify(&data.report, 100, 0, nullptr), 1);
        // Waits for the thread and does not poll the status: the status turns to completed before
        // the notice is sent, so a poller could read the old count.
        ASSERT_EQ(c.Wait(20000), 1u);
        EXPECT_EQ(notices.load(), run);
        EXPECT_EQ(statusSeen.load(), SCA_STATUS_COMPLETED);
        EXPECT_EQ(progressSeen.load(), 100u);
        EXPECT_TRUE(onWorker.load());
        // The five extension categories, on both passes. A thread run starts from an empty hash,
        // so neither the size categories of the first walk nor those of the previous run remain.
        EXPECT_EQ(c.GetCatCount(), 5u);
    }
    EXPECT_EQ(c.StopProcess(), 1);
    // Stopping a run that has already finished sends no further notice.
    EXPECT_EQ(notices.load(), 2);
}

TEST(SCA_DupClassifier, CustomRulesWithoutARuleSetPutEveryFileUnderUnknown)
{
    ClassifierReport data;
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    // The classifier was given no rule set. Mode 113 must accept that and treat each file as
    // matched by no list.
    ASSERT_EQ(c.DoClassify(&data.report, 113, 1, nullptr), 1);
    EXPECT_EQ(ClsCategoriesOf(c), (ClsCategories{{"Unknown Files", {6, 12048}}}));
}

} // namespace
