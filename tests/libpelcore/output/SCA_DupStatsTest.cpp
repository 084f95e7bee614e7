// Statistics of the multi-report summaries: grouping by host and input,
// the newest report of an input, sums, the last report of a host and the
// host orders.
#include "SCA_DupReportInfo.h"
#include "SCA_DupStats.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// One report as a test row. The last three fields have defaults, so a test about duplicates gives
// five values and gets a completed report, the status that lets it stand for its input.
struct Entry {
    const char* host;
    const char* input;
    SCA_UINT64 absTime;
    SCA_ULONG dupFiles;
    SCA_UINT64 dupSpace;
    SCA_ULONG totalFiles = 0;
    SCA_UINT64 totalSpace = 0;
    SCA_ULONG status = SCA_STATUS_COMPLETED;
};

class StatsTest : public testing::Test {
protected:
    SCA_DupReportInfo* Add(const Entry& e)
    {
        // The list and the callers keep the address of this element, so the container must be a
        // deque: adding at its end leaves earlier elements in place, where a vector could move
        // them. The size is read after the element is added, so ids start at 1.
        SCA_DupReportInfo& info = m_infos.emplace_back();
        info.SetReportId(static_cast<SCA_ULONG>(m_infos.size()));
        info.SetHostName(e.host);
        info.SetInputSignature(e.input);
        info.SetInputDescription(e.input);
        info.SetAbsTime(e.absTime);
        info.SetDupFiles(e.dupFiles);
        info.SetDiskSpace(e.dupSpace);
        info.SetTotalFiles(e.totalFiles);
        info.SetTotalSpace(e.totalSpace);
        info.SetProcessStatus(e.status);
        m_list.AddItemToTail(&info, info.GetReportId());
        return &info;
    }
    // The list has to be added before the figures are worked out. The result is 1 only if both
    // steps succeed, and a failed first step skips the second.
    int Build() { return m_stats.AddReportList(&m_list) && m_stats.UpdateStats(); }
    // Names come in the order the host list holds them, which is what the sort tests compare.
    std::vector<std::string> Hosts()
    {
        std::vector<std::string> names;
        for (auto& item : *m_stats.GetHostList())
            names.push_back(item.element->GetHostName());
        return names;
    }
    SCA_DupStatsHost* Host(const char* name)
    {
        // Stays null if the lookup sets nothing, so a test can assert on the pointer before using
        // it.
        SCA_DupStatsHost* host = nullptr;
        m_stats.GetHostList()->GetItem(name, &host);
        return host;
    }

    // Declared before the list and the statistics, so it is destroyed after them and the pointers
    // they were given stay valid for their whole life.
    std::deque<SCA_DupReportInfo> m_infos;
    SCA_List<SCA_DupReportInfo*> m_list;
    SCA_DupStats m_stats;
};

TEST_F(StatsTest, AHostSumsTheNewestReportOfEachInputAndCountsEveryEntry)
{
    // The report of in-a at time 30 replaces the one at time 10: duplicate files are 4 + 2 = 6,
    // not 7, and total files 40 + 20 = 60. The replaced report still counts as an entry, which
    // makes 3 reports for 2 inputs.
    Add({"h1", "in-a", 10, 1, 100, 10, 1000});
    Add({"h1", "in-b", 20, 2, 200, 20, 2000});
    Add({"h1", "in-a", 30, 4, 400, 40, 4000});
    ASSERT_EQ(Build(), 1);
    SCA_DupStatsHost* h = Host("h1");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetInputCount(), 2u);
    EXPECT_EQ(h->GetReportCount(), 3u);
    EXPECT_EQ(h->GetDupFiles(), 6u);
    EXPECT_EQ(h->GetDupSpace(), 600u);
    EXPECT_EQ(h->GetTotalFiles(), 60u);
    EXPECT_EQ(h->GetTotalSpace(), 6000u);
    EXPECT_EQ(m_stats.GetReportCount(), 3u);
    EXPECT_EQ(m_stats.GetDupSpace(), 600u);
}

// An input counts by its newest complete report, as in the history and the
// analyses: newer searches that were stopped, failed or completed with
// errors are listed (counted as reports) but never stand for the input; an
// input with no complete report counts nothing and gives its host no last
// report.
struct PartialCase {
    const char* name;
    std::vector<SCA_ULONG> statuses; // of reports at times 10, 20, 30
    SCA_ULONG dupFiles; // the input's figure: the taken report's
    const char* lastReport; // "" for none
};

void PrintTo(const PartialCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatsPartialTest : public StatsTest, public testing::WithParamInterface<PartialCase> {};

TEST_P(StatsPartialTest, AnInputCountsByItsNewestCompleteReport)
{
    const PartialCase& c = GetParam();
    SCA_UINT64 at = 10;
    std::vector<SCA_DupReportInfo*> added;
    for (SCA_ULONG status : c.statuses) {
        // Each report's figures tell it apart: 100 duplicates at time 10.
        added.push_back(Add({"h1", "in-a", at, static_cast<SCA_ULONG>(at * 10), at * 1000, 0, 0, status}));
        // The time text is the report's mark: "20" for the second one. The last report is
        // recognised by it below.
        added.back()->SetTime(std::to_string(at).c_str());
        at += 10;
    }
    ASSERT_EQ(Build(), 1);
    SCA_DupStatsHost* h = Host("h1");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetReportCount(), c.statuses.size());
    EXPECT_EQ(h->GetDupFiles(), c.dupFiles);
    // Space is always 100 times the files here: the report at time 20 has 200 files and 20000
    // bytes. A mix of figures from two reports would break the ratio.
    EXPECT_EQ(h->GetDupSpace(), SCA_UINT64{c.dupFiles} * 100);
    EXPECT_EQ(m_stats.GetDupFiles(), c.dupFiles);
    SCA_DupReportInfo* last = nullptr;
    // With no complete report the call gives 0 and the pointer stays null, which the next check
    // turns into an empty text.
    EXPECT_EQ(h->GetLastReport(&last), c.lastReport[0] ? 1 : 0);
    EXPECT_EQ(last ? std::string(last->GetTime()) : std::string(), c.lastReport);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StatsPartialTest,
    testing::Values(
        PartialCase{"NewerStoppedAndWithErrors",
                    {SCA_STATUS_COMPLETED, SCA_STATUS_CANCELED, SCA_STATUS_COMPLETED_ERRORS},
                    100,
                    "10"},
        PartialCase{"NewerFailed", {SCA_STATUS_COMPLETED, SCA_STATUS_COMPLETED, SCA_STATUS_ABORTED}, 200, "20"},
        PartialCase{
            "CompleteIsNewest", {SCA_STATUS_COMPLETED_ERRORS, SCA_STATUS_CANCELED, SCA_STATUS_COMPLETED}, 300, "30"},
        PartialCase{"NoneComplete", {SCA_STATUS_CANCELED, SCA_STATUS_COMPLETED_ERRORS}, 0, ""}),
    [](const testing::TestParamInfo<PartialCase>& info) { return std::string(info.param.name); });

// Of the times 10, 30 and 30 the second report is kept, so an equal time does not replace a newest
// one already found. When both times are 0 the later report is taken instead, and the host's sum
// of 6 shows that the figures follow the same choice.
TEST_F(StatsTest, TheFirstOfEqualNewestTimesWinsAndAllZeroTimesTakeTheLast)
{
    Add({"h", "a", 10, 1, 1});
    SCA_DupReportInfo* firstOf30 = Add({"h", "a", 30, 2, 2});
    Add({"h", "a", 30, 3, 3});
    Add({"z", "b", 0, 5, 5});
    SCA_DupReportInfo* lastOfZero = Add({"z", "b", 0, 6, 6});
    ASSERT_EQ(Build(), 1);
    SCA_DupReportInfo* last = nullptr;
    ASSERT_EQ(Host("h")->GetLastReport(&last), 1);
    EXPECT_EQ(last, firstOf30);
    ASSERT_EQ(Host("z")->GetLastReport(&last), 1);
    EXPECT_EQ(last, lastOfZero);
    EXPECT_EQ(Host("z")->GetDupFiles(), 6u);
}

// Between inputs a tie goes the other way than within one input: there the first of equal nonzero
// times wins, here the input added later does.
TEST_F(StatsTest, OnEqualTimesTheLastReportOfAHostIsTheLaterInputs)
{
    Add({"h", "a", 50, 1, 1});
    SCA_DupReportInfo* later = Add({"h", "b", 50, 1, 1});
    ASSERT_EQ(Build(), 1);
    SCA_DupReportInfo* last = nullptr;
    ASSERT_EQ(Host("h")->GetLastReport(&last), 1);
    EXPECT_EQ(last, later);
}

TEST_F(StatsTest, HostNamesDifferingInCaseAreTwoHosts)
{
    // Host and input differ in nothing but the case of one letter. With no sort asked for, the
    // hosts come out in the order they were added.
    Add({"Host", "a", 1, 1, 1});
    Add({"host", "a", 1, 1, 1});
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"Host", "host"}));
}

TEST_F(StatsTest, AnEmptyListGivesNoHostsAndZeroFigures)
{
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(m_stats.GetHostCount(), 0u);
    EXPECT_EQ(m_stats.GetDupSpace(), 0u);
    EXPECT_EQ(m_stats.GetDupFiles(), 0u);
    // Sorting nothing is a success, not an error.
    EXPECT_EQ(m_stats.SortHosts(7), 1);
}

TEST_F(StatsTest, CountsBeyond32BitsAreSummedWholeAndClampedWhenHandedOut)
{
    // The files of h add up to 0xFFFFFFF0 + 0x20 = 0x100000010. In 32 bits that would wrap to
    // 0x10, so the 32-bit getters hand out 0xFFFFFFFF and the 64-bit one gives the true sum.
    Add({"h", "a", 1, 0xFFFFFFF0u, 1ull << 40, 0xFFFFFFF0u});
    Add({"h", "b", 1, 0x20u, 1ull << 40, 0x20u});
    Add({"g", "c", 1, 0xFFFFFFF0u, 1, 0});
    ASSERT_EQ(Build(), 1);
    SCA_DupStatsHost* h = Host("h");
    EXPECT_EQ(h->GetDupFiles64(), 0x100000010ull);
    EXPECT_EQ(h->GetDupFiles(), 0xFFFFFFFFu);
    EXPECT_EQ(h->GetTotalFiles(), 0xFFFFFFFFu);
    EXPECT_EQ(h->GetDupSpace(), 2ull << 40);
    EXPECT_EQ(m_stats.GetDupFiles64(), 0x100000010ull + 0xFFFFFFF0u);
    EXPECT_EQ(m_stats.GetDupFiles(), 0xFFFFFFFFu);
    // Sorting by files compares the whole sums.
    ASSERT_EQ(m_stats.SortHosts(9), 1);
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"h", "g"}));
}

// A mode number for SortHosts and the host order it must give.
struct SortCase {
    const char* name;
    SCA_ULONG mode;
    std::vector<std::string> order;
};

class StatsSortTest : public StatsTest, public testing::WithParamInterface<SortCase> {};

// c is added before b, so a tie must leave c first in both directions: a, c, b, d going up and d,
// c, b, a going down. Going down is therefore not the plain reverse of going up.
TEST_P(StatsSortTest, OrdersHostsAndKeepsTiesInTheOrderMet)
{
    // b and c tie on every figure; a is small, d large; names out of order.
    Add({"c", "x", 1, 5, 500, 50, 5000});
    Add({"a", "x", 1, 1, 100, 10, 1000});
    Add({"d", "x", 1, 9, 900, 90, 9000});
    Add({"b", "x", 1, 5, 500, 50, 5000});
    ASSERT_EQ(Build(), 1);
    ASSERT_EQ(m_stats.SortHosts(GetParam().mode), 1);
    EXPECT_EQ(Hosts(), GetParam().order);
}

// Even modes sort up and the odd mode after each sorts down by the same key. Only the name modes
// have no tie, so b precedes c in mode 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, StatsSortTest,
    testing::Values(SortCase{"NameUp", 0, {"a", "b", "c", "d"}}, SortCase{"NameDown", 1, {"d", "c", "b", "a"}},
                    SortCase{"TotalSpaceUp", 2, {"a", "c", "b", "d"}},
                    SortCase{"TotalSpaceDown", 3, {"d", "c", "b", "a"}},
                    SortCase{"TotalFilesUp", 4, {"a", "c", "b", "d"}},
                    SortCase{"TotalFilesDown", 5, {"d", "c", "b", "a"}},
                    SortCase{"DupSpaceUp", 6, {"a", "c", "b", "d"}}, SortCase{"DupSpaceDown", 7, {"d", "c", "b", "a"}},
                    SortCase{"DupFilesUp", 8, {"a", "c", "b", "d"}}, SortCase{"DupFilesDown", 9, {"d", "c", "b", "a"}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// Mode 10 is one past the last mode tested above. With a single host it still gives 1; with two
// hosts to compare it gives 0.
TEST_F(StatsTest, AnInvalidModeIsRefusedOnlyWhenThereIsSomethingToSort)
{
    Add({"a", "x", 1, 1, 1});
    ASSERT_EQ(Build(), 1);
    EXPECT_EQ(m_stats.SortHosts(10), 1);
    Add({"b", "x", 1, 2, 2});
    // A fresh object takes the whole list, since the fixture's own statistics were already built
    // from its first report.
    SCA_DupStats two;
    ASSERT_EQ(two.AddReportList(&m_list), 1);
    two.UpdateStats();
    EXPECT_EQ(two.SortHosts(10), 0);
}

} // namespace
