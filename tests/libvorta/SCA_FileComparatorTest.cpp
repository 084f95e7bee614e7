// The two-file comparator: changed runs, totals and similarity of real
// files, and files it must refuse without blocking.
#include "SCA_FileComparator.h"

#include "TestSandbox.h"

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

using pelmr_test::Sandbox;

namespace {

// Plain copy of one entry of the comparator's change list, so expected runs can be written as
// literals.
struct Run {
    SCA_UINT64 offset;
    SCA_UINT64 length;
    SCA_ULONG type;
};

// One row of the table. The similarity is the percentage of equal bytes in the longer file: "abc"
// against "abcde" has 3 equal bytes of 5, hence 60. Two empty files count as 100. The changes are
// bytes, not runs.
struct CompareCase {
    const char* label;
    std::string first;
    std::string second;
    SCA_UINT64 changes;
    double similarity;
    std::vector<Run> runs;
};

class Compare : public Sandbox, public testing::WithParamInterface<CompareCase> {
protected:
    // Runs one comparison to its end; false when it did not end in time.
    static bool Run(SCA_FileComparator& c)
    {
        // Lock starts the comparison and the ready event marks its end, so results are read only
        // after the wait. The limit turns a comparison that hangs into a failed test.
        SCA_ULONG error = 0;
        if (!c.Lock(&error))
            return false;
        return c.GetReady()->Wait(20000) == SCA_WAIT_OK;
    }

    // Inside this class the plain name Run means the member function above, so the type has to be
    // written as "struct Run".
    static std::vector<struct Run> Runs(SCA_FileComparator& c)
    {
        std::vector<struct Run> out;
        for (auto& item : *c.GetChangeList())
            out.push_back({item.element->Offset, item.element->Length, item.element->ChangeType});
        return out;
    }
};

TEST_P(Compare, RunsTotalsAndSimilarity)
{
    const CompareCase& c = GetParam();
    WriteFile("a", c.first);
    WriteFile("b", c.second);
    SCA_FileComparator cmp;
    EXPECT_EQ(cmp.GetProcessStatus(), SCA_STATUS_IDLE);
    ASSERT_EQ(cmp.SetFileNames(Path("a").c_str(), Path("b").c_str()), 1);
    ASSERT_TRUE(Run(cmp));
    EXPECT_EQ(cmp.GetProcessStatus(), SCA_STATUS_COMPLETED);
    EXPECT_EQ(cmp.GetStatusCode(), 0u);
    EXPECT_EQ(cmp.GetTotalChanges(), c.changes);
    // The tolerance is there because table values such as 66.67 are rounded.
    EXPECT_NEAR(cmp.GetSimilarity(), c.similarity, 0.01);
    EXPECT_EQ(cmp.GetProgress(), 100u);
    auto runs = Runs(cmp);
    // An assertion that ends the test, since the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].offset, c.runs[i].offset) << i;
        EXPECT_EQ(runs[i].length, c.runs[i].length) << i;
        EXPECT_EQ(runs[i].type, c.runs[i].type) << i;
    }
    // The update id must have moved when runs were listed and must still be 0 when there were
    // none.
    EXPECT_EQ(cmp.GetUpdateId() > 0, !c.runs.empty());
}

const SCA_ULONG M = SCA_FILE_CHANGE_MODIFIED;
const SCA_ULONG F = SCA_FILE_CHANGE_ONLY_FIRST;
const SCA_ULONG S = SCA_FILE_CHANGE_ONLY_SECOND;
// Edits are placed around this offset, 262144. The run in "across_blocks" starts at 262140 and is
// 10 bytes long, so 4 bytes lie before the border and 6 after it.
const std::size_t kBlock = 256 * 1024;

// The range from + count must not exceed size, as the loop writes without a check. 'Q' differs
// from the filler 'p', so exactly count bytes differ from an unedited string.
std::string Edited(std::size_t size, std::size_t from, std::size_t count)
{
    std::string s(size, 'p');
    for (std::size_t i = from; i < from + count; ++i)
        s[i] = 'Q';
    return s;
}

// Bytes that differ and bytes that only one file has form separate runs even when they touch. For
// "abcd" against "abXYZZ" offsets 2 and 3 are modified and 4 and 5 exist only in the second file:
// two runs of 2, 4 changes, and 2 equal bytes of 6 give 33.33. The labels serve as test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Compare,
                         testing::Values(CompareCase{"equal", "same bytes", "same bytes", 0, 100.0, {}},
                                         CompareCase{"both_empty", "", "", 0, 100.0, {}},
                                         CompareCase{"two_edits", "abcdef", "abXdeY", 2, 66.67, {{2, 1, M}, {5, 1, M}}},
                                         CompareCase{"second_longer", "abc", "abcde", 2, 60.0, {{3, 2, S}}},
                                         CompareCase{"first_longer", "abcde", "ab", 3, 40.0, {{2, 3, F}}},
                                         CompareCase{"empty_first", "", "xyz", 3, 0.0, {{0, 3, S}}},
                                         CompareCase{
                                             "edit_then_tail", "abcd", "abXYZZ", 4, 33.33, {{2, 2, M}, {4, 2, S}}},
                                         // A run that crosses the read blocks stays one run.
                                         CompareCase{"across_blocks",
                                                     std::string(kBlock + 100, 'p'),
                                                     Edited(kBlock + 100, kBlock - 4, 10),
                                                     10,
                                                     100.0 * (kBlock + 90) / (kBlock + 100),
                                                     {{kBlock - 4, 10, M}}},
                                         CompareCase{"tail_in_next_block",
                                                     std::string(kBlock, 'p'),
                                                     std::string(kBlock + 7, 'p'),
                                                     7,
                                                     100.0 * kBlock / (kBlock + 7),
                                                     {{kBlock, 7, S}}}),
                         [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.label); });

// A plain fixture for tests without a case table, since Compare carries the parameter interface
// for TEST_P.
class CompareRefused : public Sandbox {};

TEST_F(CompareRefused, MissingDirectoryAndFifoEndTheComparisonWithTheirError)
{
    WriteFile("ok", "x");
    // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
    // A comparator that did so would run into the limit of the wait below.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("dir"));
    struct {
        std::string first, second;
        SCA_ULONG code;
    } cases[] = {{Path("ok"), Path("missing"), ENOENT},
                 {Path("missing"), Path("ok"), ENOENT},
                 {Path("ok"), Path("dir"), EISDIR},
                 {Path("fifo"), Path("ok"), EINVAL}};
    for (const auto& c : cases) {
        SCA_FileComparator cmp;
        ASSERT_EQ(cmp.SetFileNames(c.first.c_str(), c.second.c_str()), 1);
        SCA_ULONG error = 0;
        // Starting succeeds even for files that cannot be compared. The error arrives with the end
        // of the run, as the failed status and its status code.
        ASSERT_EQ(cmp.Lock(&error), 1);
        ASSERT_EQ(cmp.GetReady()->Wait(20000), SCA_WAIT_OK) << c.first << " " << c.second;
        EXPECT_EQ(cmp.GetProcessStatus(), SCA_STATUS_FAILED);
        EXPECT_EQ(cmp.GetStatusCode(), c.code) << c.first << " " << c.second;
        EXPECT_EQ(cmp.GetChangeList()->Count(), 0u);
    }
}

TEST_F(CompareRefused, NamesAreCheckedAndARestartForgetsTheLastResult)
{
    SCA_FileComparator cmp;
    EXPECT_EQ(cmp.SetFileNames(nullptr, "b"), 0);
    // With its terminating zero this name would need SCA_PATH_SIZE + 1 bytes, so it is refused.
    std::string tooLong(SCA_PATH_SIZE, 'n');
    EXPECT_EQ(cmp.SetFileNames("a", tooLong.c_str()), 0);

    WriteFile("a", "aaaa");
    WriteFile("b", "bbbb");
    ASSERT_EQ(cmp.SetFileNames(Path("a").c_str(), Path("b").c_str()), 1);
    EXPECT_STREQ(cmp.GetFileName1(), Path("a").c_str());
    EXPECT_STREQ(cmp.GetFileName2(), Path("b").c_str());
    SCA_ULONG error = 0;
    ASSERT_EQ(cmp.Lock(&error), 1);
    ASSERT_EQ(cmp.GetReady()->Wait(20000), SCA_WAIT_OK);
    EXPECT_EQ(cmp.GetTotalChanges(), 4u);
    // Four differing bytes in a row make one run, so the list holds 1 entry while the total is 4.
    EXPECT_EQ(cmp.GetChangeList()->Count(), 1u);

    // The same object is used again, now with one file on both sides. The earlier total of 4 and
    // the listed run must both be gone.
    ASSERT_EQ(cmp.SetFileNames(Path("a").c_str(), Path("a").c_str()), 1);
    ASSERT_EQ(cmp.Lock(&error), 1);
    // If the ready event still stood from the first run, this wait would return early and the
    // checks below could see the old result.
    ASSERT_EQ(cmp.GetReady()->Wait(20000), SCA_WAIT_OK);
    EXPECT_EQ(cmp.GetTotalChanges(), 0u);
    EXPECT_EQ(cmp.GetChangeList()->Count(), 0u);
    EXPECT_DOUBLE_EQ(cmp.GetSimilarity(), 100.0);
}

TEST_F(CompareRefused, ChangesBeyondTheListedRunsAreStillCounted)
{
    const std::size_t runs = SCA_FileComparator::MAX_CHANGE_RUNS + 5;
    // Two bytes for each run: an equal byte at the even offset and a differing one at the odd
    // offset. The equal bytes keep neighbouring changes from merging into one run.
    std::string first(2 * runs, 'a'), second(2 * runs, 'a');
    for (std::size_t i = 0; i < runs; ++i)
        second[2 * i + 1] = 'b';
    WriteFile("a", first);
    WriteFile("b", second);
    SCA_FileComparator cmp;
    ASSERT_EQ(cmp.SetFileNames(Path("a").c_str(), Path("b").c_str()), 1);
    SCA_ULONG error = 0;
    ASSERT_EQ(cmp.Lock(&error), 1);
    ASSERT_EQ(cmp.GetReady()->Wait(20000), SCA_WAIT_OK);
    EXPECT_EQ(cmp.GetChangeList()->Count(), SCA_FileComparator::MAX_CHANGE_RUNS);
    // The list stops at its maximum, but the total includes the 5 runs beyond it. Half of all
    // bytes are equal, hence the similarity of 50.
    EXPECT_EQ(cmp.GetTotalChanges(), runs);
    EXPECT_NEAR(cmp.GetSimilarity(), 50.0, 0.001);
}

} // namespace
