// Classification of single file records of a running search: every mode it
// serves puts the records where the report walk puts the same files, the
// modes it does not serve are refused, and calls from many search workers
// at once lose no file.
#include "DupReportBuilder.h"
#include "SCA_DupClassifier.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleSet.h"
#include "TestSandbox.h"
#include "tagSCA_DUP_SIZE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using pelmr_test::AddTestSet;
using pelmr_test::DaysAgo;
using pelmr_test::LocalTime;
using pelmr_test::ReportCatcher;

struct Category {
    SCA_ULONG files;
    SCA_UINT64 bytes;
    std::string sample;
    bool operator==(const Category& o) const { return files == o.files && bytes == o.bytes && sample == o.sample; }
};
typedef std::map<std::string, Category> Categories;

std::ostream& operator<<(std::ostream& os, const Category& c)
{
    return os << "{" << c.files << ", " << c.bytes << ", \"" << c.sample << "\"}";
}

Categories CategoriesOf(SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash)
{
    Categories out;
    for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b) {
        SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b);
        if (!bucket)
            continue;
        for (auto& item : *bucket) {
            const tagSCA_CLS_CATEGORY* cat = item.element;
            out[cat->name] = {cat->fileCount, cat->diskSpace, cat->samplePath ? cat->samplePath : ""};
        }
    }
    return out;
}

Categories CategoriesOf(SCA_DupClassifier& c)
{
    return CategoriesOf(c.GetCatHash());
}

// The search engine's records of a report's files: one size group and one
// signature group per set, one file record per file, in report order.
class SearchRecords {
public:
    explicit SearchRecords(SCA_DupReport& report)
    {
        for (auto& s : *report.GetSetList()) {
            auto size = std::make_unique<tagSCA_DUP_SIZE>();
            size->size = s.element->GetFileSize();
            auto sig = std::make_unique<tagSCA_DUP_SIGNATURE>();
            sig->sizeGroup = size.get();
            for (SCA_DupFileItem& f : *s.element->GetFileList()) {
                SCA_DupFile* file = f.element;
                files.push_back({sig.get(),
                                 {file->GetUserId(), file->GetPathId(), 1, file->GetAttributes(), file->GetName(),
                                  file->GetCreationDate(), file->GetModificationDate(), file->GetAccessDate()}});
            }
            m_sizes.push_back(std::move(size));
            m_signatures.push_back(std::move(sig));
        }
    }

    struct Record {
        tagSCA_DUP_SIGNATURE* signature;
        tagSCA_DUP_FILE file;
    };
    std::vector<Record> files;

private:
    std::vector<std::unique_ptr<tagSCA_DUP_SIZE>> m_sizes;
    std::vector<std::unique_ptr<tagSCA_DUP_SIGNATURE>> m_signatures;
};

// Six files whose names, times, attributes and owners part them differently
// under every mode, and the custom rules of the category mode.
class FileFixture : public testing::Test {
protected:
    FileFixture() : report(nullptr, nullptr, nullptr)
    {
        report.SetHostName("myhost");
        report.GetUserList()->AddUser("alice", nullptr);
        report.GetUserList()->AddUser("bob", nullptr);
        report.SetShowUsers(1);
        SCA_UINT64 now = SCA_GetAbsTime();
        AddTestSet(
            report, 1024,
            {{"/data/photos", "a.JPG", DaysAgo(7, now), LocalTime(2009, 3, 15, 10, 30), DaysAgo(-2, now), 0x21, 0},
             {"/data/music", "b.mp3", DaysAgo(8, now), LocalTime(2010, 7, 4, 23, 5), DaysAgo(0, now), 0x20, 1}});
        AddTestSet(report, 0,
                   {{"/data", "c", DaysAgo(0, now), LocalTime(2009, 3, 1, 0, 0), DaysAgo(1, now), 0x1, 7},
                    {"/", "d.tar.gz", DaysAgo(-3, now), LocalTime(2020, 12, 31, 23, 59), DaysAgo(400, now), 0, 0}});
        AddTestSet(report, 5000,
                   {{"/other/x", "e.jpeg", DaysAgo(2, now), LocalTime(2009, 3, 20, 10, 0), DaysAgo(2, now), 0x2, 1},
                    {"/other/y", "f.JPG", DaysAgo(31, now), LocalTime(2005, 1, 1, 0, 30), DaysAgo(2, now), 0x3, 0}});
        pictures.SetExtData("jpg jpeg");
        music.SetExtData("mp3");
        EXPECT_EQ(rules.AddRuleList("Pictures", &factory, &pictures), 1);
        EXPECT_EQ(rules.AddRuleList("Music", &factory, &music), 1);
    }

    // A classifier that knows today's day number, as one that has run a
    // time-band walk does, with no categories yet.
    std::unique_ptr<SCA_DupClassifier> ReadyClassifier()
    {
        auto c = std::make_unique<SCA_DupClassifier>(nullptr, nullptr, nullptr, &rules);
        EXPECT_EQ(c->Init(), 1);
        EXPECT_EQ(c->DoClassify(&report, 104, 1, nullptr), 1);
        EXPECT_EQ(c->ClearAll(), 1);
        EXPECT_EQ(c->GetCatCount(), 0u);
        return c;
    }

    SCA_DupReport report;
    SCA_SearchRuleFactory factory{nullptr, 1};
    SCA_SearchRuleExt pictures, music;
    SCA_SearchRuleSet rules;
};

struct ServedMode {
    SCA_ULONG mode;
};

void PrintTo(const ServedMode& m, std::ostream* os)
{
    *os << "mode " << m.mode;
}

class ClassifyFileModes : public FileFixture, public testing::WithParamInterface<ServedMode> {};

TEST_P(ClassifyFileModes, RecordsLandWhereTheWalkPutsTheirFiles)
{
    const SCA_ULONG mode = GetParam().mode;
    SCA_DupClassifier walk(nullptr, nullptr, nullptr, &rules);
    ASSERT_EQ(walk.Init(), 1);
    ASSERT_EQ(walk.DoClassify(&report, mode, 1, nullptr), 1);

    auto c = ReadyClassifier();
    SearchRecords records(report);
    for (auto& r : records.files)
        ASSERT_EQ(c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, mode), 1);

    Categories expected = CategoriesOf(walk);
    // A record's group is the name the search keeps for its owner, where a
    // walk asks the file system (these files do not exist: Unknown).
    if (mode == 124)
        expected = {{"alice", {3, 6024, ""}}, {"bob", {2, 6024, ""}}, {"Unknown", {1, 0, ""}}};
    EXPECT_EQ(CategoriesOf(*c), expected);
    EXPECT_FALSE(expected.empty());
    // Every record is counted; the walk of the file types leaves out the
    // file of no class ("c").
    EXPECT_EQ(c->GetTotalFiles(), 6u);
    EXPECT_EQ(c->GetTotalSpace(), 12048u);
    if (mode != 101) {
        EXPECT_EQ(walk.GetTotalFiles(), c->GetTotalFiles());
        EXPECT_EQ(walk.GetTotalSpace(), c->GetTotalSpace());
    }
    EXPECT_EQ(c->GetCatReport()->GetTotalFiles(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Served, ClassifyFileModes,
                         testing::Values(ServedMode{100}, ServedMode{101}, ServedMode{102}, ServedMode{103},
                                         ServedMode{104}, ServedMode{105}, ServedMode{106}, ServedMode{107},
                                         ServedMode{108}, ServedMode{109}, ServedMode{113}, ServedMode{115},
                                         ServedMode{116}, ServedMode{117}, ServedMode{118}, ServedMode{119},
                                         ServedMode{121}, ServedMode{122}, ServedMode{123}, ServedMode{124},
                                         ServedMode{125}, ServedMode{126}));

TEST_F(FileFixture, FirstFilesLandWhereExpected)
{
    // Absolute anchors, so that walk and records cannot agree on a wrong
    // answer: the first record (a.JPG, 1024 bytes, owner alice) by mode.
    struct {
        SCA_ULONG mode;
        const char* category;
    } table[] = {{100, "JPG Files"},
                 {101, "Images, Pictures and Graphic Files"},
                 {102, "Small Files (1 KB ... 100 KB)"},
                 {103, "alice"},
                 {104, "Created 2 - 7 Days Ago"},
                 {108, "Last Modified Mar-2009"},
                 {113, "Pictures"},
                 {116, "data"},
                 {118, "Last Modified 2009"},
                 {122, "Last Modified From 10:00 To 10:59"},
                 {124, "alice"},
                 {125, "Unknown"},
                 {126, "Unknown"}};
    SearchRecords records(report);
    auto& r = records.files.front();
    for (auto& row : table) {
        auto c = ReadyClassifier();
        ASSERT_EQ(c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, row.mode), 1) << row.mode;
        Categories got = CategoriesOf(*c);
        ASSERT_EQ(got.size(), 1u) << row.mode;
        EXPECT_EQ(got.begin()->first, row.category) << row.mode;
        EXPECT_EQ(got.begin()->second.files, 1u);
        EXPECT_EQ(got.begin()->second.bytes, 1024u);
        EXPECT_EQ(got.begin()->second.sample, row.mode == 100 ? "/data/photos/a.JPG" : "") << row.mode;
    }
}

TEST_F(FileFixture, RecordsIgnoreShortNamesAndTheYearRange)
{
    auto c = ReadyClassifier();
    c->SetBuildShortNames(1);
    c->SetMinYear(2030);
    c->SetMaxYear(2040);
    SearchRecords records(report);
    auto& r = records.files.front();
    struct {
        SCA_ULONG mode;
        const char* category;
    } table[] = {
        {108, "Last Modified Mar-2009"}, {118, "Last Modified 2009"}, {122, "Last Modified From 10:00 To 10:59"}};
    for (auto& row : table)
        ASSERT_EQ(c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, row.mode), 1);
    Categories got = CategoriesOf(*c);
    for (auto& row : table)
        EXPECT_EQ(got.count(row.category), 1u) << row.category;
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(FileFixture, UnservedModesAreRefusedAndReleaseTheLock)
{
    auto c = ReadyClassifier();
    SearchRecords records(report);
    auto& r = records.files.front();
    ReportCatcher catcher;
    for (SCA_ULONG mode : {110u, 111u, 112u, 114u, 120u, 127u, 128u, 129u, 130u, 131u, 132u, 133u, 134u, 99u, 135u}) {
        EXPECT_EQ(c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, mode), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupClassifier::ClassifyFile: invalid classification mode - " +
                                                     std::to_string(mode)))
            << mode;
    }
    EXPECT_EQ(c->GetCatCount(), 0u);
    EXPECT_EQ(c->GetTotalFiles(), 0u);
    // Every refusal gave the lock back: a served mode still goes through.
    EXPECT_EQ(c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, 102), 1);
    EXPECT_EQ(c->GetTotalFiles(), 1u);
}

TEST_F(FileFixture, WithoutPathTableOrReportTheFileStillCounts)
{
    auto c = ReadyClassifier();
    SearchRecords records(report);
    auto& r = records.files.front();
    ASSERT_EQ(c->ClassifyFile(nullptr, nullptr, r.signature, &r.file, 100), 1);
    ASSERT_EQ(c->ClassifyFile(nullptr, nullptr, r.signature, &r.file, 103), 1);
    ASSERT_EQ(c->ClassifyFile(nullptr, nullptr, r.signature, &r.file, 116), 1);
    Categories expected = {{"JPG Files", {1, 1024, ""}}, {"Unknown", {1, 1024, ""}}, {"NA", {1, 1024, ""}}};
    EXPECT_EQ(CategoriesOf(*c), expected);
    EXPECT_EQ(c->ClassifyFile(&report, report.GetPathHash(), nullptr, &r.file, 100), 0);
    EXPECT_EQ(c->ClassifyFile(&report, report.GetPathHash(), r.signature, nullptr, 100), 0);
    EXPECT_EQ(c->GetTotalFiles(), 3u);
}

// Search workers share one classifier: the lock lets one call in at a time,
// so no count is lost and the shared file task is never filled twice at once.
class ClassifyFileThreads : public FileFixture, public testing::WithParamInterface<ServedMode> {};

TEST_P(ClassifyFileThreads, ConcurrentCallsLoseNoFile)
{
    const SCA_ULONG mode = GetParam().mode;
    constexpr SCA_ULONG kThreads = 8;
    constexpr SCA_ULONG kRounds = 300;
    auto c = ReadyClassifier();
    SearchRecords records(report);
    std::vector<std::thread> workers;
    std::atomic<SCA_ULONG> failures{0};
    for (SCA_ULONG t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (SCA_ULONG i = 0; i < kRounds; ++i)
                for (auto& r : records.files)
                    if (!c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, mode))
                        failures.fetch_add(1);
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures.load(), 0u);

    // The same as one call per record, times the calls made.
    auto single = ReadyClassifier();
    for (auto& r : records.files)
        ASSERT_EQ(single->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, mode), 1);
    Categories expected = CategoriesOf(*single);
    for (auto& [name, cat] : expected) {
        cat.files *= kThreads * kRounds;
        cat.bytes *= kThreads * kRounds;
    }
    EXPECT_EQ(CategoriesOf(*c), expected);
    EXPECT_EQ(c->GetTotalFiles(), 6u * kThreads * kRounds);
    EXPECT_EQ(c->GetTotalSpace(), 12048ull * kThreads * kRounds);
}

// A results window or the server reads the categories while the search still
// classifies files: every read sees the categories and their totals as one
// state, never a file counted in the one and not yet in the other.
TEST_P(ClassifyFileThreads, ReadersSeeOneStateWhileFilesAreClassified)
{
    const SCA_ULONG mode = GetParam().mode;
    constexpr SCA_ULONG kThreads = 4;
    constexpr SCA_ULONG kRounds = 200;
    auto c = ReadyClassifier();
    SearchRecords records(report);
    std::atomic<SCA_ULONG> running{kThreads};
    std::vector<std::thread> workers;
    for (SCA_ULONG t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (SCA_ULONG i = 0; i < kRounds; ++i)
                for (auto& r : records.files)
                    c->ClassifyFile(&report, report.GetPathHash(), r.signature, &r.file, mode);
            running.fetch_sub(1);
        });
    }
    SCA_ULONG reads = 0, mismatches = 0, lastTotal = 0;
    do {
        ++reads;
        c->ReadCategories([&](SCA_CatReport* cats) {
            SCA_ULONG largest = 0;
            for (const auto& [name, cat] : CategoriesOf(cats->GetCatHash()))
                largest = std::max(largest, cat.files);
            // Each call counts its file in the classifier and in the
            // categories' totals at once; no category holds more files.
            const SCA_ULONG total = cats->GetTotalFiles();
            if (total != c->GetTotalFiles() || cats->GetTotalSpace() != c->GetTotalSpace() || largest > total ||
                total < lastTotal)
                ++mismatches;
            lastTotal = total;
            return 1;
        });
    } while (running.load() > 0);
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(mismatches, 0u) << "of " << reads << " reads";
    c->ReadCategories([&](SCA_CatReport* cats) {
        EXPECT_EQ(cats->GetTotalFiles(), 6u * kThreads * kRounds);
        return 1;
    });
}

INSTANTIATE_TEST_SUITE_P(Shared, ClassifyFileThreads,
                         testing::Values(ServedMode{100}, ServedMode{101}, ServedMode{113}, ServedMode{115}));

TEST(ClassifierCommandTest, CommandIsBuiltOnTheUserConfiguration)
{
    SCA_DupClassifier c(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(c.GetClsCommand(), nullptr);
    EXPECT_EQ(c.GetClsCommand()->GetStatus(), 1u);
    EXPECT_EQ(c.GetClsCommand()->GetUserConfig(), nullptr);
    EXPECT_STREQ(c.GetClsCommand()->GetProcessModeName(), "CLASSIFY");
}

} // namespace
