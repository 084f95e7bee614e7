// The analysis view over reports saved through the report manager: the host
// tree, the selection rule behind every sum, the owners, chart labels, the
// history charts and the wire form.
#include "DupViewFixture.h"
#include "SCA_CatList.h"
#include "SCA_ConfigObj.h"
#include "SCA_Utf8.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pelmr_test;

namespace {

class DupReportViewTest : public DupViewFixture {
protected:
    // Two hosts: A scans S1 (label daily, twice) and S2 (weekly); B scans S3
    // (daily). bob owns files only in A/S1's second report.
    void SaveFourReports()
    {
        Save({"A", "S1", "daily", 2, 2000, {{"alice", 2, 2000}}});
        Save({"A", "S1", "daily", 3, 3000, {{"alice", 1, 1000}, {"bob", 2, 2000}}});
        Save({"A", "S2", "weekly", 5, 5000, {{"carol", 5, 5000}}});
        Save({"B", "S3", "daily", 7, 7000, {{"alice", 7, 7000}}});
    }

    void SelectHost(const char* name, int selected)
    {
        SCA_DupReportHost* host = nullptr;
        ASSERT_EQ(m_view->GetHosts()->GetItem(name, &host), 1);
        host->SetSelected(selected);
    }
    void SelectInput(const char* signature, int selected)
    {
        tagSCA_DUP_INPUT_INFO* input = nullptr;
        ASSERT_EQ(m_view->GetInputs()->GetItem(signature, &input), 1);
        input->Selected = static_cast<SCA_ULONG>(selected);
        m_view->InputFlagsChanged();
    }
    void SelectLabel(const char* value, int selected)
    {
        tagSCA_DUP_LABEL_INFO* label = nullptr;
        ASSERT_EQ(m_view->GetLabels()->GetItem(value, &label), 1);
        label->Selected = static_cast<SCA_ULONG>(selected);
    }

    static std::vector<std::string> CatNames(SCA_CatList& list)
    {
        std::vector<std::string> names;
        for (auto& item : list)
            names.push_back(std::string(item.element->name) + ":" + std::to_string(item.element->files) + ":" +
                            std::to_string(item.element->space));
        return names;
    }
};

// A view that opens the protected builders for the tests.
class OpenView : public SCA_DupReportView {
public:
    using SCA_DupReportView::BuildHostList;
    using SCA_DupReportView::BuildUserList;
    using SCA_DupReportView::SCA_DupReportView;
};

TEST_F(DupReportViewTest, HostTreeOfThreeReportsOfOneHost)
{
    Save({"H", "S1", "daily", 1, 10});
    Save({"H", "S1", "daily", 1, 10});
    Save({"H", "S2", "weekly", 1, 10});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HOSTS);
    ASSERT_EQ(view->GetHosts()->Count(), 1u);
    SCA_DupReportHost* host = view->GetHosts()->GetHead()->element;
    EXPECT_STREQ(host->GetHostName(), "H");
    EXPECT_EQ(host->IsSelected(), 1);
    auto* inputs = host->GetInputs();
    ASSERT_EQ(inputs->Count(), 2u);
    EXPECT_STREQ(inputs->GetHead()->name, "S1");
    EXPECT_EQ(inputs->GetHead()->element->GetReports()->Count(), 2u);
    EXPECT_EQ(inputs->GetTail()->element->GetReports()->Count(), 1u);
    EXPECT_EQ(inputs->GetTail()->element->GetInputId(), 1u);

    std::vector<std::string> entries;
    for (auto& item : *view->GetInputs())
        entries.push_back(std::string(item.element->Signature) + "/" + std::to_string(item.element->Reports) + "/" +
                          std::to_string(item.element->Selected));
    for (auto& item : *view->GetLabels())
        entries.push_back(std::string(item.element->Value) + "/" + std::to_string(item.element->Reports) + "/" +
                          std::to_string(item.element->Selected));
    EXPECT_EQ(entries, (std::vector<std::string>{"S1/2/1", "S2/1/1", "daily/2/1", "weekly/1/1"}));

    SCA_DupReportInfo* info = nullptr;
    EXPECT_EQ(view->GetReport(2, &info), 1);
    EXPECT_EQ(view->GetReport(77, &info), 0);
}

TEST_F(DupReportViewTest, EmptyInputSignatureFailsTheHostTree)
{
    Save({"H", "", "daily", 1, 10});
    ReportCatcher catcher;
    SCA_DupReportView* view = nullptr;
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &view), 1);
    EXPECT_EQ(view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HOSTS), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportHost::AnalyzeReport: Cannot set report input name"));
    EXPECT_EQ(view->AnalyzeReports(nullptr, 7), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportView::AnalyzeReports: Invalid reports analysis type - 7"));
}

// --- The selection rule, through every builder. -----------------------------

struct SelectionCase {
    const char* name;
    int hostA, hostB, inputS1, labelDaily;
    std::vector<std::pair<std::string, SCA_UINT64>> hostSpace; // BuildChartDataHosts kind 0
    std::vector<std::string> hostList; // BuildHostList
    std::vector<std::string> userList; // BuildUserList
};

class DupReportViewSelectionTest : public DupReportViewTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(DupReportViewSelectionTest, BuildersFollowTheSelection)
{
    const SelectionCase& c = GetParam();
    SaveFourReports();
    OpenView view(m_manager.get(), 0);
    ASSERT_EQ(m_manager->CopyReports(0, 0, 0, 0, "", view.GetReports()), 1);
    ASSERT_EQ(view.AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS), 1);
    m_view = &view;
    SelectHost("A", c.hostA);
    SelectHost("B", c.hostB);
    SelectInput("S1", c.inputS1);
    SelectLabel("daily", c.labelDaily);

    SCA_List<SCA_UINT64> values;
    SCA_UINT64 total = 99;
    EXPECT_EQ(m_view->BuildChartDataHosts(SCA_DUP_CHART_SPACE, &values, &total), 1);
    EXPECT_EQ(Items(&values), c.hostSpace);
    SCA_UINT64 sum = 0;
    for (auto& v : c.hostSpace)
        sum += v.second;
    EXPECT_EQ(total, sum);

    // Kind 2 counts files: the test reports have a thousandth of their bytes.
    EXPECT_EQ(m_view->BuildChartDataHosts(SCA_DUP_CHART_FILES, &values, &total), 1);
    EXPECT_EQ(total, sum / 1000);

    // Percentages of the same sums, named by their labels.
    SCA_List<double> percentages;
    ASSERT_EQ(m_view->BuildChartData(SCA_DUP_ANALYSIS_HOSTS, SCA_DUP_CHART_SPACE_PERCENT, &percentages), 1);
    ASSERT_EQ(percentages.Count(), c.hostSpace.size());
    auto* p = percentages.GetHead();
    for (auto& v : c.hostSpace) {
        double expected = sum && v.second ? 100.0 * static_cast<double>(v.second) / static_cast<double>(sum) : 0.0;
        EXPECT_DOUBLE_EQ(p->element, expected) << p->name;
        char label[SCA_NAME_SIZE];
        m_view->BuildChartLabel(v.first.c_str(), SCA_DUP_CHART_SPACE_PERCENT, v.second, expected, label, sizeof(label));
        EXPECT_STREQ(p->name, label);
        p = p->next;
    }

    SCA_CatList hosts, users;
    ASSERT_EQ(view.BuildHostList(&hosts), 1);
    EXPECT_EQ(CatNames(hosts), c.hostList);
    ASSERT_EQ(view.BuildUserList(&users), 1);
    EXPECT_EQ(CatNames(users), c.userList);
    EXPECT_EQ(view.IsHostsReportValid(), c.hostList.size() >= 2 ? 1 : 0);
    m_view = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Selections, DupReportViewSelectionTest,
    testing::Values(
        SelectionCase{"AllSelected",
                      1,
                      1,
                      1,
                      1,
                      {{"A", 8000}, {"B", 7000}},
                      {"A:8:8000", "B:7:7000"},
                      {"alice:8:8000", "bob:2:2000", "carol:5:5000"}},
        SelectionCase{
            "HostBOff", 1, 0, 1, 1, {{"A", 8000}}, {"A:8:8000"}, {"alice:1:1000", "bob:2:2000", "carol:5:5000"}},
        SelectionCase{"InputS1Off",
                      1,
                      1,
                      0,
                      1,
                      {{"A", 5000}, {"B", 7000}},
                      {"A:5:5000", "B:7:7000"},
                      {"alice:7:7000", "carol:5:5000"}},
        // B's only report carries the unselected label: listed with 0, no
        // category, 0 % in a pie.
        SelectionCase{"LabelDailyOff", 1, 1, 1, 0, {{"A", 5000}, {"B", 0}}, {"A:5:5000"}, {"carol:5:5000"}},
        SelectionCase{"NoHost", 0, 0, 1, 1, {}, {}, {}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(DupReportViewTest, UsersComeFromTheReportEachInputTakes)
{
    SaveFourReports();
    // A stopped search of A/S1 after the two complete ones, and one that
    // completed with errors: their partial owners (dave, erin) and figures
    // stand for nothing.
    Save({"A",
          "S1",
          "daily",
          1,
          100,
          {{"dave", 1, 100}},
          "2025/03/05",
          "05:06:07",
          "Nightly",
          "scan",
          SCA_STATUS_CANCELED});
    Save({"A",
          "S1",
          "daily",
          1,
          100,
          {{"erin", 1, 100}},
          "2025/03/06",
          "05:06:07",
          "Nightly",
          "scan",
          SCA_STATUS_COMPLETED_ERRORS});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    std::vector<std::string> users;
    for (auto& item : *view->GetUsers())
        users.push_back(std::string(item.name) + ":" + std::to_string(item.element->GetUserId()) + ":" +
                        std::to_string(item.element->GetTotalFiles()) + ":" +
                        std::to_string(item.element->GetTotalSpace()));
    // bob owns files only in the newer complete report of A/S1: he is a user
    // of the analysis, and alice counts that report's file, not the older
    // report's two.
    EXPECT_EQ(users, (std::vector<std::string>{"alice:0:8:8000", "bob:1:2:2000", "carol:2:5:5000"}));
    SCA_List<SCA_UINT64> values;
    SCA_UINT64 total = 0;
    view->BuildChartDataUsers(SCA_DUP_CHART_FILES, &values, &total);
    EXPECT_EQ(total, 15u);
    view->BuildChartDataHosts(SCA_DUP_CHART_FILES, &values, &total);
    EXPECT_EQ(total, 15u);
    // Every input keeps the owner lists of all its reports, under their ids.
    SCA_DupReportInput* s1 = view->GetHosts()->GetHead()->element->GetInputs()->GetHead()->element;
    ASSERT_EQ(s1->GetUserLists()->Count(), 4u);
    EXPECT_EQ(s1->GetUserLists()->GetTail()->id, 5u);
    EXPECT_EQ(SCA_DupReportView::TakenReport(s1)->GetReportId(), 1u);

    // The client's copy of the view counts the same owners.
    SCA_ConfigObj wire("View");
    ASSERT_EQ(view->Serialize(&wire), 1);
    SCA_DupReportView copy(nullptr, 0);
    ASSERT_EQ(copy.Deserialize(&wire), 1);
    copy.BuildChartDataUsers(SCA_DUP_CHART_FILES, &values, &total);
    EXPECT_EQ(total, 15u);
    std::vector<std::string> names;
    for (auto& item : values)
        names.push_back(std::string(item.name) + ":" + std::to_string(item.element));
    EXPECT_EQ(names, (std::vector<std::string>{"alice:8", "bob:2", "carol:5"}));
}

TEST_F(DupReportViewTest, UsersAnalysisFailsOnAMissingReportFile)
{
    SaveFourReports();
    char missing[SCA_PATH_SIZE];
    m_manager->BuildReportFileName(2, missing, sizeof(missing));
    ASSERT_EQ(std::remove(missing), 0);
    ReportCatcher catcher;
    SCA_DupReportView* view = nullptr;
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &view), 1);
    EXPECT_EQ(view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR,
                            std::string("SCA_DupReportInput::LoadUsersLocal: cannot load report file - ") + missing));
}

TEST_F(DupReportViewTest, DatabaseModeWithoutSqlManagerFailsCleanly)
{
    SaveFourReports();
    SCA_DupReportView* view = nullptr;
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &view), 1);
    view->SetReportsMode(1);
    ReportCatcher catcher;
    EXPECT_EQ(view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsersSql: Cannot load user list for SQL report - 0"));
    view->SetReportsMode(5);
    EXPECT_EQ(view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsers: invalid reports mode - 5"));
}

// --- Chart labels. -----------------------------------------------------------

struct LabelCase {
    const char* name;
    SCA_ULONG kind;
    SCA_UINT64 value;
    double percentage;
    const char* expected;
};

class DupReportViewLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(DupReportViewLabelTest, LabelOfKind)
{
    const LabelCase& c = GetParam();
    SCA_DupReportView view(nullptr, 0);
    char text[SCA_NAME_SIZE];
    view.BuildChartLabel("srv1", c.kind, c.value, c.percentage, text, sizeof(text));
    EXPECT_STREQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DupReportViewLabelTest,
                         testing::Values(LabelCase{"Space", 0, 1572864, 0, "1.50 MB - srv1"},
                                         LabelCase{"SpacePercent", 1, 5, 12.345, "12.35 % of Disk Space - srv1"},
                                         LabelCase{"FilesOne", 2, 1, 0, "1 Duplicate - srv1"},
                                         LabelCase{"FilesZero", 2, 0, 0, "0 Duplicates - srv1"},
                                         LabelCase{"FilesMany", 2, 1234, 0, "1,234 Duplicates - srv1"},
                                         LabelCase{"FilesPercent", 3, 5, 50, "50.00 % of Duplicates - srv1"},
                                         LabelCase{"OtherKind", 9, 5, 50, "srv1"}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(DupReportViewLabel, LongUtf8NameIsShortenedOnACharacterAndTheSizeKept)
{
    SCA_DupReportView view(nullptr, 0);
    std::string name;
    for (int i = 0; i < 60; ++i)
        name += "\xC3\xA9"; // é
    char text[SCA_NAME_SIZE];
    view.BuildChartLabel(name.c_str(), 9, 0, 0, text, sizeof(text));
    EXPECT_EQ(SCA_IsValidUtf8(text), 1);
    EXPECT_LE(SCA_Utf8CharCount(text), 42u);
    EXPECT_NE(std::string(text).find("..."), std::string::npos);

    // A small buffer is filled to its size and no further.
    char small[16];
    std::memset(small, 'X', sizeof(small));
    view.BuildChartLabel(name.c_str(), 2, 12345, 0, small, 10);
    EXPECT_LT(std::strlen(small), 10u);
    EXPECT_EQ(SCA_IsValidUtf8(small), 1);
    for (std::size_t i = 10; i < sizeof(small); ++i)
        EXPECT_EQ(small[i], 'X');
}

// --- History charts. ---------------------------------------------------------

TEST_F(DupReportViewTest, HistoryChartsFollowOneKeyAndKeepTheirIds)
{
    // Key K0: two reports; K1: one report (removed); K2: five reports, the
    // first with 3 MiB of duplicates.
    Save({"h0", "s", "l", 1, 1});
    Save({"h1", "s", "l", 1, 1});
    for (int i = 0; i < 5; ++i) {
        TestReport t{"h2", "s", "l", static_cast<SCA_ULONG>(10 + i), i == 0 ? 3145728u : 1048576u * (i + 10)};
        t.date = "2025/04/0" + std::to_string(i + 1);
        t.time = "10:0" + std::to_string(i) + ":00";
        t.title = "Daily";
        Save(t);
    }
    Save({"h0", "s", "l", 1, 1});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    auto* charts = view->GetHistoryCharts();
    ASSERT_EQ(charts->Count(), 2u);
    EXPECT_EQ(charts->GetHead()->id, 0u);
    EXPECT_EQ(charts->GetTail()->id, 2u);
    EXPECT_EQ(charts->GetTail()->element->GetChartId(), 2u);
    SCA_DupHistoryChart* chart = charts->GetTail()->element;
    EXPECT_EQ(chart->GetReports()->Count(), 5u);
    EXPECT_STREQ(chart->GetTitle(), "Daily - History Chart");
    EXPECT_NE(std::string(chart->GetFooter()).find("| Host: h2 | Dirs: dirs of s | Label: l"), std::string::npos);
    // The history analysis also builds the host tree.
    EXPECT_EQ(view->GetHosts()->Count(), 3u);

    SCA_List<double> points;
    double low = 0, high = 0, average = 0;
    char title[SCA_NAME_SIZE];
    ASSERT_EQ(view->BuildChartDataHistory(2, 0, &points, &low, &high, &average, title, sizeof(title)), 1);
    ASSERT_EQ(points.Count(), 5u);
    EXPECT_DOUBLE_EQ(points.GetHead()->element, 3.0);
    EXPECT_STREQ(points.GetHead()->name, "2025/04/01 10:00:00");
    EXPECT_DOUBLE_EQ(low, 3.0);
    EXPECT_DOUBLE_EQ(high, 14.0);
    EXPECT_DOUBLE_EQ(average, (3.0 + 11 + 12 + 13 + 14) / 5);
    EXPECT_STREQ(title, "Duplicate Disk Space History - h2 - l");
    ASSERT_EQ(view->BuildChartDataHistory(2, 2, &points, &low, &high, &average, title, sizeof(title)), 1);
    EXPECT_DOUBLE_EQ(points.GetTail()->element, 14.0);
    EXPECT_STREQ(title, "Number of Duplicates History - h2 - l");

    SCA_List<SCA_UINT64> values;
    ASSERT_EQ(chart->BuildValueList(0, &values), 1);
    EXPECT_EQ(values.GetHead()->element, 3145728u);
}

// A stopped or failed search, or one that completed with errors (its input
// gone midway), covers part of its input: history leaves it out as the hosts
// and users analyses do, so it is neither the chart's last value nor in its
// average, and a key with one complete report makes no chart.
TEST_F(DupReportViewTest, HistoryTakesOnlyCompleteReports)
{
    TestReport first{"h", "s", "l", 10, 800 * 1024};
    first.date = "2025/04/01";
    Save(first);
    TestReport second = first;
    second.date = "2025/04/02";
    second.dupSpace = 782 * 1024;
    Save(second);
    for (SCA_ULONG status : {SCA_STATUS_CANCELED, SCA_STATUS_ABORTED, SCA_STATUS_COMPLETED_ERRORS}) {
        TestReport partial = first;
        partial.date = "2025/04/03";
        partial.dupFiles = 3;
        partial.dupSpace = 325 * 1024;
        partial.processStatus = status;
        Save(partial);
    }
    Save({"lone", "s", "l", 1, 1});
    TestReport stopped{"lone", "s", "l", 1, 1};
    stopped.processStatus = SCA_STATUS_CANCELED;
    Save(stopped);

    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    ASSERT_EQ(view->GetHistoryCharts()->Count(), 1u);
    SCA_DupHistoryChart* chart = view->GetHistoryCharts()->GetHead()->element;
    EXPECT_STREQ(chart->GetHostName(), "h");
    EXPECT_EQ(chart->GetReports()->Count(), 2u);
    SCA_List<double> points;
    double low = 0, high = 0, average = 0;
    char title[SCA_NAME_SIZE];
    ASSERT_EQ(view->BuildChartDataHistory(chart->GetChartId(), 0, &points, &low, &high, &average, title, sizeof(title)),
              1);
    ASSERT_EQ(points.Count(), 2u);
    EXPECT_STREQ(points.GetTail()->name, "2025/04/02 05:06:07");
    EXPECT_DOUBLE_EQ(points.GetTail()->element, 782.0 / 1024);
    EXPECT_DOUBLE_EQ(average, (800.0 + 782.0) / 2 / 1024);
}

// Reports of a chart's host, input and label that history leaves out and
// that are newer than its last point are named with their reasons, on the
// server's view and on the copy a client reads from the wire; older ones,
// and those of another label, are not the chart's business.
struct LeftOutCase {
    const char* name;
    std::vector<SCA_ULONG> statuses; // each a report after the two complete ones
    const char* label; // of those reports
    SCA_UINT64 at; // moment of those reports; the complete ones are at 100 and 200
    const char* note;
};

void PrintTo(const LeftOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupReportViewLeftOutTest : public DupReportViewTest, public testing::WithParamInterface<LeftOutCase> {};

TEST_P(DupReportViewLeftOutTest, HistoryNamesTheNewerReportsItLeavesOut)
{
    const LeftOutCase& c = GetParam();
    TestReport complete{"h", "s", "l", 10, 10};
    complete.absTime = 100;
    Save(complete);
    complete.absTime = 200;
    Save(complete);
    for (SCA_ULONG status : c.statuses) {
        TestReport partial{"h", "s", c.label, 3, 3};
        partial.processStatus = status;
        partial.absTime = c.at;
        Save(partial);
    }
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    ASSERT_NE(view->FindHistoryChart(SCA_NONE), nullptr);
    EXPECT_EQ(view->HistoryLeftOutNote(view->FindHistoryChart(SCA_NONE)), c.note);
    SCA_ConfigObj wire("View");
    ASSERT_EQ(view->Serialize(&wire), 1);
    SCA_DupReportView copy(nullptr, 0);
    ASSERT_EQ(copy.Deserialize(&wire), 1);
    ASSERT_EQ(copy.GetHistoryCharts()->Count(), 1u);
    EXPECT_EQ(copy.GetHistoryCharts()->GetHead()->element->GetReports()->Count(), 2u);
    EXPECT_EQ(copy.HistoryLeftOutNote(copy.GetHistoryCharts()->GetHead()->element), c.note);
    EXPECT_EQ(copy.HistoryLeftOutNote(nullptr), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, DupReportViewLeftOutTest,
    testing::Values(
        LeftOutCase{"OneWithErrors",
                    {SCA_STATUS_COMPLETED_ERRORS},
                    "l",
                    300,
                    "1 newer report is left out: its search completed with errors (some input could not be read). "
                    "The history shows complete searches only."},
        LeftOutCase{"TwoStopped",
                    {SCA_STATUS_CANCELED, SCA_STATUS_CANCELED},
                    "l",
                    300,
                    "2 newer reports are left out: their searches stopped before the end. The history shows "
                    "complete searches only."},
        LeftOutCase{"OneOfEachKind",
                    {SCA_STATUS_ABORTED, SCA_STATUS_CANCELED, SCA_STATUS_COMPLETED_ERRORS},
                    "l",
                    300,
                    "3 newer reports are left out: 1 completed with errors (some input could not be read), 1 stopped "
                    "before the end, 1 failed. The history shows complete searches only."},
        LeftOutCase{"OlderThanTheLastPoint", {SCA_STATUS_COMPLETED_ERRORS}, "l", 150, ""},
        LeftOutCase{"OfAnotherLabel", {SCA_STATUS_COMPLETED_ERRORS}, "other", 300, ""}),
    [](const testing::TestParamInfo<LeftOutCase>& info) { return std::string(info.param.name); });

TEST_F(DupReportViewTest, HistoryFallsBackToTheFirstSelectedChart)
{
    for (const char* host : {"h0", "h0", "h1", "h1"})
        Save({host, "s", "l", 1, 1});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    ASSERT_EQ(view->GetHistoryCharts()->Count(), 2u);
    SelectHost("h0", 0);
    EXPECT_EQ(view->SelectHistoryCharts(), 1u);
    SCA_List<double> points;
    double low = 0, high = 0, average = 0;
    char title[SCA_NAME_SIZE];
    ASSERT_EQ(view->BuildChartDataHistory(0, 2, &points, &low, &high, &average, title, sizeof(title)), 1);
    EXPECT_STREQ(title, "Number of Duplicates History - h1 - l");

    SelectLabel("l", 0);
    EXPECT_EQ(view->SelectHistoryCharts(), 0u);
    ReportCatcher catcher;
    EXPECT_EQ(view->BuildChartDataHistory(SCA_NONE, 2, &points, &low, &high, &average, title, sizeof(title)), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupWebSrv::BuildChartDataHistory: cannot find selected chart"));
    EXPECT_EQ(points.Count(), 0u);
}

TEST(DupHistoryChart, TitleWithoutReportsNeedsNoReport)
{
    SCA_DupHistoryChart chart("cmd", "h", "s", "d", "l");
    EXPECT_EQ(chart.InitTitle(), 1);
    EXPECT_STREQ(chart.GetTitle(), "History Chart");
    EXPECT_EQ(chart.Init(nullptr), 0);
    SCA_DupReportInfo other;
    other.SetHostName("h");
    other.SetInputSignature("s");
    other.SetLabel("L");
    EXPECT_EQ(chart.ProcessReport(&other), 0); // labels compare with case
}

// --- Wire form. --------------------------------------------------------------

TEST_F(DupReportViewTest, WireFormRoundTripsWithLongFooters)
{
    SaveFourReports();
    Save({"A", "S1", "daily", 4, 4000, {{"alice", 4, 4000}}});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    ASSERT_EQ(view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS), 1);
    ASSERT_EQ(view->BuildHistoryCharts(nullptr), 1);
    ASSERT_EQ(view->GetHistoryCharts()->Count(), 1u);
    std::string footer(3000, 'f');
    footer += "\xE2\x82\xAC end";
    view->GetHistoryCharts()->GetHead()->element->SetFooter(footer.c_str());
    SelectHost("B", 0);
    SelectLabel("weekly", 0);

    SCA_ConfigObj first("View");
    ASSERT_EQ(view->Serialize(&first), 1);
    std::vector<std::string> top;
    for (SCA_Field* f = first.GetHead(); f; f = f->GetNext())
        top.push_back(f->GetName());
    EXPECT_EQ(top, (std::vector<std::string>{"ViewId", "ReportsMode", "Reports", "Hosts", "Users", "Inputs", "Labels",
                                             "Charts"}));
    SCA_ConfigObj *hosts = nullptr, *host = nullptr, *inputs = nullptr, *input = nullptr;
    ASSERT_EQ(first.GetField("Hosts", &hosts), 1);
    ASSERT_EQ(hosts->GetField("0", &host), 1);
    EXPECT_EQ(Names(host), (std::vector<std::string>{"HostId", "HostName", "DisplayName", "Selected", "InputList"}));
    ASSERT_EQ(host->GetField("InputList", &inputs), 1);
    ASSERT_EQ(inputs->GetField("0", &input), 1);
    EXPECT_EQ(Names(input), (std::vector<std::string>{"InputId", "InputSignature", "InputDescription", "ReportTitle",
                                                      "Reports", "Users"}));

    SCA_DupReportView copy(nullptr, 0);
    ASSERT_EQ(copy.Deserialize(&first), 1);
    SCA_ConfigObj second("View");
    ASSERT_EQ(copy.Serialize(&second), 1);
    EXPECT_EQ(first.IsEqualTree(&second), 1);
    EXPECT_EQ(copy.GetViewId(), view->GetViewId());
    EXPECT_STREQ(copy.GetHistoryCharts()->GetHead()->element->GetFooter(), footer.c_str());
    EXPECT_STREQ(copy.GetHosts()->GetTail()->name, "B");
    EXPECT_STREQ(copy.GetLabels()->GetTail()->name, "weekly");

    // The copy sums as the original does.
    SCA_List<SCA_UINT64> a, b;
    SCA_UINT64 ta = 0, tb = 0;
    view->BuildChartDataUsers(SCA_DUP_CHART_SPACE, &a, &ta);
    copy.BuildChartDataUsers(SCA_DUP_CHART_SPACE, &b, &tb);
    EXPECT_EQ(Items(&a), Items(&b));
    EXPECT_EQ(ta, tb);
}

TEST_F(DupReportViewTest, WireFormWithoutChartsOrWithAnUnknownReport)
{
    for (const char* host : {"h0", "h0"})
        Save({host, "s", "l", 1, 1});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HISTORY);
    SCA_ConfigObj tree("View");
    ASSERT_EQ(view->Serialize(&tree), 1);

    SCA_ConfigObj noCharts("View");
    noCharts.SetContent(&tree);
    noCharts.DeleteField("Charts");
    SCA_DupReportView copy(nullptr, 0);
    EXPECT_EQ(copy.Deserialize(&noCharts), 1);
    EXPECT_EQ(copy.GetHistoryCharts()->Count(), 0u);
    EXPECT_EQ(copy.GetReports()->Count(), 2u);

    SCA_ConfigObj *charts = nullptr, *chart = nullptr, *reports = nullptr;
    ASSERT_EQ(tree.GetField("Charts", &charts), 1);
    ASSERT_EQ(charts->GetField("0", &chart), 1);
    ASSERT_EQ(chart->GetField("Reports", &reports), 1);
    reports->AddField("42", SCA_ULONG{42});
    ReportCatcher catcher;
    EXPECT_EQ(copy.Deserialize(&tree), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupHistoryChart::DeserializeReports: invalid report id - 42"));
    // What was read before the failure stays.
    EXPECT_EQ(copy.GetReports()->Count(), 2u);
}

// A view read back holds its input entries side by side in one block (a
// mapping of its own when there are thousands), and may be given more
// entries one by one afterwards: clearing it (a second read, its end) frees
// each kind as it was had, and the read entries carry their flags like any
// other.
TEST_F(DupReportViewTest, ReadBackInputsAndAddedOnesAreFreedEachTheirWay)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    SelectInput("S2", 0);
    SCA_ConfigObj small("View");
    ASSERT_EQ(view->Serialize(&small), 1);
    // The same with 5,000 more inputs no host scans.
    constexpr SCA_ULONG kMore = 5000;
    SCA_ConfigObj large("View");
    ASSERT_EQ(view->Serialize(&large), 1);
    SCA_ConfigObj* inputs = nullptr;
    ASSERT_EQ(large.GetField("Inputs", &inputs), 1);
    for (SCA_ULONG i = 0; i < kMore; ++i) {
        SCA_ConfigObj* entry = inputs->AddConfigObj(std::to_string(100 + i).c_str());
        ASSERT_NE(entry, nullptr);
        entry->AddField("Id", SCA_ULONG{100 + i});
        entry->AddField("Reports", SCA_ULONG{0});
        entry->AddField("Selected", static_cast<SCA_LONG>(i % 2));
        entry->AddField("Signature", ("X" + std::to_string(i)).c_str());
        entry->AddField("Description", ("/x/" + std::to_string(i)).c_str());
    }

    auto copy = std::make_unique<SCA_DupReportView>(nullptr, 0);
    for (SCA_ConfigObj* tree : {&small, &large, &small, &large}) {
        ASSERT_EQ(copy->Deserialize(tree), 1);
        ASSERT_EQ(copy->GetInputs()->Count(), tree == &large ? 3u + kMore : 3u);
        if (tree == &large) {
            tagSCA_DUP_INPUT_INFO* last = nullptr;
            ASSERT_EQ(copy->GetInputs()->GetItem("X4999", &last), 1);
            EXPECT_EQ(last->Id, 100u + kMore - 1);
            EXPECT_EQ(last->Selected, 1u);
            EXPECT_STREQ(last->Description, "/x/4999");
        }
        tagSCA_DUP_INPUT_INFO* s2 = nullptr;
        ASSERT_EQ(copy->GetInputs()->GetItem("S2", &s2), 1);
        EXPECT_EQ(s2->Selected, 0u);
        EXPECT_EQ(s2->Reports, 1u);
        // A/S1's newest report (alice 1000, bob 2000) and B/S3's; with S2
        // ticked again carol's 5000 counts too.
        SCA_List<SCA_UINT64> values;
        SCA_UINT64 total = 0;
        copy->BuildChartDataUsers(SCA_DUP_CHART_SPACE, &values, &total);
        EXPECT_EQ(total, 1000u + 2000u + 7000u);
        s2->Selected = 1;
        copy->InputFlagsChanged();
        copy->BuildChartDataUsers(SCA_DUP_CHART_SPACE, &values, &total);
        EXPECT_EQ(total, 1000u + 2000u + 5000u + 7000u);
        auto* added = static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
        ASSERT_NE(added, nullptr);
        std::strcpy(added->Signature, "S9");
        ASSERT_EQ(copy->GetInputs()->AddItemToTail(added, "S9", SCA_ULONG{9}), 1);
        ASSERT_EQ(copy->GetHosts()->AddItemToTail(new SCA_DupReportHost("C"), "C", SCA_ULONG{9}), 1);
        ASSERT_EQ(copy->GetUsers()->AddItemToTail(new SCA_DupReportUser("zed"), "zed", SCA_ULONG{9}), 1);
    }
    copy.reset();
}

// The last child object of a configuration object.
SCA_ConfigObj* LastChild(SCA_ConfigObj* object)
{
    SCA_ConfigObj* last = nullptr;
    for (SCA_Field* f = object->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            last = static_cast<SCA_ConfigObj*>(f);
    return last;
}

// A view read back holds its inputs' owner records side by side in one block
// (a mapping of its own when large). The owner lists destroy those in place
// and free the records they get any other way, whether a list is cleared and
// added to, read again, made a copy of another or deleted, and the view read
// back again or deleted.
TEST_F(DupReportViewTest, ReadBackOwnerRecordsAndLaterOnesAreFreedEachTheirWay)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    SCA_ConfigObj small("View");
    ASSERT_EQ(view->Serialize(&small), 1);
    // The same with 10,000 more owners in B/S3's report.
    constexpr SCA_ULONG kMore = 10000;
    SCA_ConfigObj large("View");
    ASSERT_EQ(view->Serialize(&large), 1);
    SCA_ConfigObj *hosts = nullptr, *inputs = nullptr, *owners = nullptr;
    ASSERT_EQ(large.GetField("Hosts", &hosts), 1);
    ASSERT_EQ(LastChild(hosts)->GetField("InputList", &inputs), 1);
    ASSERT_EQ(LastChild(inputs)->GetField("Users", &owners), 1);
    SCA_ConfigObj* b3 = LastChild(owners);
    for (SCA_ULONG i = 0; i < kMore; ++i) {
        SCA_UserInfo extra(("extra" + std::to_string(i)).c_str());
        extra.SetUserId(100 + i);
        extra.SetTotalFiles(1);
        extra.SetTotalSpace(i);
        ASSERT_EQ(extra.Serialize(b3->AddConfigObj(std::to_string(100 + i).c_str())), 1);
    }

    auto copy = std::make_unique<SCA_DupReportView>(nullptr, 0);
    for (SCA_ConfigObj* tree : {&small, &large, &small, &large}) {
        ASSERT_EQ(copy->Deserialize(tree), 1);
        SCA_List<SCA_DupReportInput*>* a = copy->GetHosts()->GetHead()->element->GetInputs();
        SCA_DupReportInput* s1 = a->GetHead()->element;
        SCA_DupReportInput* s2 = a->GetTail()->element;
        SCA_DupReportInput* s3 = copy->GetHosts()->GetTail()->element->GetInputs()->GetHead()->element;
        SCA_UserList* s3Owners = s3->GetUserLists()->GetTail()->element;
        ASSERT_EQ(s3Owners->Count(), tree == &large ? 1 + kMore : 1u);
        SCA_UserInfo* read = nullptr;
        ASSERT_EQ(s3Owners->GetUserInfo(tree == &large ? "extra9999" : "alice", &read), 1);
        EXPECT_EQ(read->GetTotalSpace(), tree == &large ? 9999u : 7000u);
        SCA_List<SCA_UINT64> values;
        SCA_UINT64 total = 0;
        copy->BuildChartDataUsers(SCA_DUP_CHART_SPACE, &values, &total);
        EXPECT_EQ(total, 1000u + 2000u + 5000u + 7000u);

        // S1's newest list cleared, then given a user of its own.
        SCA_UserList* s1Newest = s1->GetUserLists()->GetTail()->element;
        ASSERT_EQ(s1Newest->ClearAll(), 1);
        ASSERT_EQ(s1Newest->AddUser("dave", nullptr), 1);
        // S2's list read again from its own form.
        SCA_UserList* s2Owners = s2->GetUserLists()->GetHead()->element;
        SCA_ConfigObj s2Form("Users");
        ASSERT_EQ(s2Owners->Serialize(&s2Form), 1);
        ASSERT_EQ(s2Owners->Deserialize(&s2Form), 1);
        ASSERT_EQ(s2Owners->GetUserInfo("carol", &read), 1);
        EXPECT_EQ(read->GetTotalSpace(), 5000u);
        // S3's list made a copy of S1's oldest, then S1's lists deleted.
        ASSERT_EQ(s3Owners->SetContent(s1->GetUserLists()->GetHead()->element), 1);
        ASSERT_EQ(s3Owners->GetUserInfo("alice", &read), 1);
        EXPECT_EQ(read->GetTotalSpace(), 2000u);
        ASSERT_EQ(s1->ClearUsers(), 1);
    }
    copy.reset();
}

// A view read back holds its hosts side by side in one block; a host whose
// read fails is ended there, one added by hand later is deleted, and the
// view is read back again and destroyed over both.
TEST_F(DupReportViewTest, ReadBackHostsAndAddedOnesAreEndedEachTheirWay)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    SCA_ConfigObj good("View"), broken("View");
    ASSERT_EQ(view->Serialize(&good), 1);
    ASSERT_EQ(view->Serialize(&broken), 1);
    // The last host's last input gets an owner list not named by a report id.
    SCA_ConfigObj *hosts = nullptr, *inputs = nullptr, *owners = nullptr;
    ASSERT_EQ(broken.GetField("Hosts", &hosts), 1);
    ASSERT_EQ(LastChild(hosts)->GetField("InputList", &inputs), 1);
    ASSERT_EQ(LastChild(inputs)->GetField("Users", &owners), 1);
    ASSERT_NE(owners->AddConfigObj("not an id"), nullptr);

    auto copy = std::make_unique<SCA_DupReportView>(nullptr, 0);
    ReportCatcher catcher;
    EXPECT_EQ(copy->Deserialize(&broken), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeHosts: Cannot deserialize report host object"));
    ASSERT_EQ(copy->GetHosts()->Count(), 1u);
    ASSERT_EQ(copy->GetHosts()->AddItemToTail(new SCA_DupReportHost("C"), "C", SCA_ULONG{9}), 1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(copy->Deserialize(&good), 1);
        ASSERT_EQ(copy->GetHosts()->Count(), 2u);
        const auto* first = reinterpret_cast<const char*>(copy->GetHosts()->GetHead()->element);
        const auto* second = reinterpret_cast<const char*>(copy->GetHosts()->GetTail()->element);
        EXPECT_EQ(second - first, static_cast<std::ptrdiff_t>(sizeof(SCA_DupReportHost)));
        EXPECT_STREQ(copy->GetHosts()->GetTail()->element->GetHostName(), "B");
        ASSERT_EQ(copy->GetHosts()->AddItemToTail(new SCA_DupReportHost("C"), "C", SCA_ULONG{9}), 1);
    }
    copy.reset();
}

// A list read into a view that already holds entries appends to it: the
// blocks of the entries read first are kept (taking a block releases the
// last), and the inputs' flags follow every entry.
class AppendingView : public SCA_DupReportView {
public:
    AppendingView() : SCA_DupReportView(nullptr, 0) {}
    using SCA_DupReportView::DeserializeHosts;
    using SCA_DupReportView::DeserializeInputs;
};

TEST_F(DupReportViewTest, ListsReadAgainAppendAndKeepWhatWasReadFirst)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    SelectInput("S2", 0);
    SCA_ConfigObj tree("View");
    ASSERT_EQ(view->Serialize(&tree), 1);
    auto copy = std::make_unique<AppendingView>();
    ASSERT_EQ(copy->Deserialize(&tree), 1);
    ASSERT_EQ(copy->DeserializeInputs(&tree), 1);
    ASSERT_EQ(copy->DeserializeHosts(&tree), 1);
    std::string inputs, flags;
    for (auto& item : *copy->GetInputs())
        inputs += std::string(item.element->Signature) + (item.element->Selected ? "+ " : "- ");
    for (char on : copy->GetInputFlags())
        flags += on ? '+' : '-';
    EXPECT_EQ(inputs, "S1+ S2- S3+ S1+ S2- S3+ ");
    EXPECT_EQ(flags, "+-++-+");
    std::string hosts;
    for (auto& item : *copy->GetHosts())
        hosts += std::string(item.element->GetHostName()) + "/" +
                 item.element->GetInputs()->GetHead()->element->GetInputSignature() + " ";
    EXPECT_EQ(hosts, "A/S1 B/S3 A/S1 B/S3 ");
    copy.reset();
}

// A view read back notes, for each host in order, its inputs that have a
// report with their view entries and their newest report's counts; the
// analysed view it came from has no note, and clearing the copy drops it.
TEST_F(DupReportViewTest, ReadBackNotesEachHostsNewestReports)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    EXPECT_EQ(view->GetHostsNote(), nullptr);
    SCA_ConfigObj tree("View");
    ASSERT_EQ(view->Serialize(&tree), 1);
    SCA_DupReportView copy(nullptr, 0);
    ASSERT_EQ(copy.Deserialize(&tree), 1);
    const SCA_DupReportView::HostsNote* note = copy.GetHostsNote();
    ASSERT_NE(note, nullptr);
    auto input = [&](const char* name) {
        tagSCA_DUP_INPUT_INFO* e = nullptr;
        copy.GetInputs()->GetItem(name, &e);
        return e;
    };
    auto label = [&](const char* name) {
        tagSCA_DUP_LABEL_INFO* e = nullptr;
        copy.GetLabels()->GetItem(name, &e);
        return e;
    };
    struct Want {
        const char* host;
        tagSCA_DUP_INPUT_INFO* input;
        tagSCA_DUP_LABEL_INFO* label;
        SCA_ULONG files;
        SCA_UINT64 space;
    };
    const std::vector<Want> want = {{"A", input("S1"), label("daily"), 3, 3000},
                                    {"A", input("S2"), label("weekly"), 5, 5000},
                                    {"B", input("S3"), label("daily"), 7, 7000}};
    ASSERT_EQ(note->hosts.size(), 2u);
    std::vector<Want> got;
    for (const auto& host : note->hosts)
        for (std::size_t k = host.begin; k < host.end; ++k) {
            const auto& in = note->inputs[k];
            got.push_back({host.host->GetHostName(), in.input, in.label, in.files, in.space});
        }
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_STREQ(got[k].host, want[k].host) << k;
        EXPECT_NE(got[k].input, nullptr) << k;
        EXPECT_EQ(got[k].input, want[k].input) << k;
        EXPECT_EQ(got[k].label, want[k].label) << k;
        EXPECT_EQ(got[k].files, want[k].files) << k;
        EXPECT_EQ(got[k].space, want[k].space) << k;
    }
    copy.ClearAll();
    EXPECT_EQ(copy.GetHostsNote(), nullptr);
}

// The users' list of a view's wire form without the user of that name.
void DropWireUser(SCA_ConfigObj* tree, const char* name)
{
    SCA_ConfigObj* users = nullptr;
    ASSERT_EQ(tree->GetField("Users", &users), 1);
    for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
        char userName[SCA_NAME_SIZE] = {};
        if (f->IsConfigObj() && static_cast<SCA_ConfigObj*>(f)->GetField("UserName", userName, sizeof(userName)) &&
            std::string(userName) == name) {
            ASSERT_EQ(users->DeleteField(f->GetName()), 1);
            return;
        }
    }
    FAIL() << "no user " << name;
}

// One line per noted input: "host input label: user files/space ...", the
// users named through the note's own users list.
std::vector<std::string> DescribeOwners(const SCA_DupReportView::OwnersNote& note)
{
    std::vector<std::string> lines;
    for (const auto& input : note.inputs) {
        std::string line = std::string(input.host->GetHostName()) + " " +
                           (input.input ? input.input->Signature : "(unlisted)") + " " +
                           (input.label ? input.label->Value : "(unlisted)") + ":";
        for (std::size_t k = input.begin; k < input.end; ++k) {
            const auto& share = note.shares[k];
            line += " " + std::string(share.user < note.users.size() ? note.users[share.user]->GetUserName() : "?") +
                    " " + std::to_string(share.files) + "/" + std::to_string(share.space);
        }
        lines.push_back(line);
    }
    return lines;
}

struct OwnersNoteCase {
    const char* name;
    // The wire forms read back in turn: the view's, or the view's without
    // alice among its users.
    std::vector<bool> withoutAlice;
    std::vector<std::string> noted;
};

void PrintTo(const OwnersNoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupReportViewOwnersNoteTest : public DupReportViewTest, public ::testing::WithParamInterface<OwnersNoteCase> {};

// A view read back notes, for each input whose newest owner list belongs to
// one of its reports, that report's entries and the owners its users list
// names (bob, who owns files only in A/S1's newer report, among them), each
// by the place of its user. The note is the one a
// walk of the view as read gives, follows the last read back, and is
// dropped by a clear; the analysed view has none.
TEST_P(DupReportViewOwnersNoteTest, ReadBackNotesTheOwnersTheUsersListNames)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    EXPECT_EQ(view->GetOwnersNote(), nullptr);
    const std::vector<std::string> all = {"A S1 daily: alice 1/1000 bob 2/2000", "A S2 weekly: carol 5/5000",
                                          "B S3 daily: alice 7/7000"};
    EXPECT_EQ(DescribeOwners(view->CountOwners()), all);
    SCA_ConfigObj whole("View"), withoutAlice("View");
    ASSERT_EQ(view->Serialize(&whole), 1);
    ASSERT_EQ(view->Serialize(&withoutAlice), 1);
    DropWireUser(&withoutAlice, "alice");

    SCA_DupReportView copy(nullptr, 0);
    for (bool without : GetParam().withoutAlice)
        ASSERT_EQ(copy.Deserialize(without ? &withoutAlice : &whole), 1);
    const SCA_DupReportView::OwnersNote* note = copy.GetOwnersNote();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(DescribeOwners(*note), GetParam().noted);
    const SCA_DupReportView::OwnersNote walked = copy.CountOwners();
    EXPECT_EQ(DescribeOwners(walked), GetParam().noted);
    EXPECT_EQ(note->users, walked.users);
    EXPECT_EQ(note->hosts, copy.GetHosts()->Count());
    copy.ClearAll();
    EXPECT_EQ(copy.GetOwnersNote(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    ReadBacks, DupReportViewOwnersNoteTest,
    ::testing::Values(OwnersNoteCase{"Once",
                                     {false},
                                     {"A S1 daily: alice 1/1000 bob 2/2000", "A S2 weekly: carol 5/5000",
                                      "B S3 daily: alice 7/7000"}},
                      OwnersNoteCase{"WithoutAUserTheOwnerListsName",
                                     {true},
                                     {"A S1 daily: bob 2/2000", "A S2 weekly: carol 5/5000", "B S3 daily:"}},
                      OwnersNoteCase{"OverAnotherView",
                                     {true, false},
                                     {"A S1 daily: alice 1/1000 bob 2/2000", "A S2 weekly: carol 5/5000",
                                      "B S3 daily: alice 7/7000"}},
                      OwnersNoteCase{"AnotherOverIt",
                                     {false, true},
                                     {"A S1 daily: bob 2/2000", "A S2 weekly: carol 5/5000", "B S3 daily:"}}),
    [](const ::testing::TestParamInfo<OwnersNoteCase>& info) { return std::string(info.param.name); });

// The owners counted are those of the report the analyses take for the
// input: a newer report without an owner list leaves its input without
// owners, whatever an older report listed; a view read back counts the same.
TEST_F(DupReportViewTest, ReadBackOwnersComeOnlyFromTheTakenReport)
{
    Save({"A", "S1", "daily", 2, 2000, {{"alice", 2, 2000}}});
    Save({"A", "S1", "weekly", 3, 3000});
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    const std::vector<std::string> expected = {};
    ASSERT_EQ(DescribeOwners(view->CountOwners()), expected);
    SCA_ConfigObj wire("View");
    ASSERT_EQ(view->Serialize(&wire), 1);
    SCA_DupReportView copy(nullptr, 0);
    ASSERT_EQ(copy.Deserialize(&wire), 1);
    ASSERT_NE(copy.GetOwnersNote(), nullptr);
    EXPECT_EQ(DescribeOwners(*copy.GetOwnersNote()), expected);
    ASSERT_NE(copy.GetHostsNote(), nullptr);
    ASSERT_EQ(copy.GetHostsNote()->inputs.size(), 1u);
    EXPECT_STREQ(copy.GetHostsNote()->inputs[0].label->Value, "weekly");
}

} // namespace

// The hosts of an analysed view list the view's own report entries; an input
// holds either such entries or copies of its own, never both, so that it
// frees exactly what it owns.
TEST_F(DupReportViewTest, InputsListTheViewsEntriesOrCopiesNeverBoth)
{
    SaveFourReports();
    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_HOSTS);
    SCA_DupReportInput* shared = view->GetHosts()->GetHead()->element->GetInputs()->GetHead()->element;
    SCA_DupReportInfo* entry = nullptr;
    ASSERT_EQ(view->GetReport(shared->GetReports()->GetTail()->id, &entry), 1);
    EXPECT_EQ(shared->GetReports()->GetTail()->element, entry);

    ReportCatcher catcher;
    SCA_DupReportInfo outside;
    outside.SetReportId(99);
    outside.SetInputSignature("S1");
    EXPECT_EQ(shared->AnalyzeReport(&outside), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportInput::AnalyzeReport: the input lists shared reports"));
    SCA_DupReportInput owned("S9", "/nine", "Nine");
    ASSERT_EQ(owned.AnalyzeReport(&outside), 1);
    EXPECT_NE(owned.GetReports()->GetHead()->element, &outside);
    EXPECT_EQ(owned.ShareReport(entry), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportInput::ShareReport: the input holds copies of its reports"));
    // Cleared, the input takes either kind again.
    owned.ClearAll();
    EXPECT_EQ(owned.ShareReport(entry), 1);

    // A second analysis rebuilds the hosts over the same entries.
    ASSERT_EQ(view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS), 1);
    EXPECT_EQ(view->GetHosts()->Count(), 2u);
    EXPECT_EQ(view->GetHosts()->GetHead()->element->GetInputs()->GetHead()->element->GetReports()->Count(), 2u);
}
