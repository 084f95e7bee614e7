// The batch reporter: one filtered export per rule list, named after the
// list inside the output directory, with the set limits of the batch modes.
#include "PdfTools.h"
#include "ReportWorkFixture.h"
#include "SCA_DupBatchReporter.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"

#include <gtest/gtest.h>

#include <set>

using namespace pelmr_test;

namespace {

// Runs the batch reporter over small generated reports and checks what lands in a fresh output
// directory. A test builds a report and a rule set, Run starts a reporter and waits for its final
// status, and the checks then read the directory listing, the exported documents and the title
// left on the report. The base fixture has to be set up first, because the output directory lies
// under its root. Exports are parsed by outside tools, so a malformed document fails the test.
class DupBatchReporterTest : public ReportWorkFixture {
protected:
    void SetUp() override
    {
        ReportWorkFixture::SetUp();
        m_out = Root() / "batch";
        fs::create_directories(m_out);
    }

    // Appends a list named so that selects the files of the extensions.
    static void AddList(SCA_SearchRuleSet* set, const char* name, const char* extensions)
    {
        SCA_SearchRuleList list;
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        // A fatal assertion here leaves only this helper, not the calling test, which would go on
        // with a set that lacks the list.
        ASSERT_EQ(list.AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE), 1);
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(extensions);
        ASSERT_EQ(set->AddRuleList(name, &list), 1);
    }

    SCA_ULONG Run(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_SearchRuleSet* rules)
    {
        // The reporter is local, so each call starts with a fresh one, and it has to stay alive
        // until WaitDone returns.
        SCA_DupBatchReporter reporter(m_product.get(), m_user.get(), nullptr);
        EXPECT_EQ(reporter.SaveReports(report, format, mode, rules, m_out.c_str()), 1);
        return WaitDone(&reporter);
    }

    std::set<std::string> Written() const
    {
        // Directory iteration has no fixed order; a sorted set lets the tests compare names
        // regardless of it.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_out))
            names.insert(e.path().filename().string());
        return names;
    }

    // Number of sets in an exported JSON document, and of files in them.
    static std::pair<int, int> JsonCounts(const fs::path& file)
    {
        std::string out;
        EXPECT_EQ(RunTool({"/usr/bin/python3", "-c",
                           "import json,sys; d=json.load(open(sys.argv[1])); "
                           "sets = d.get('sets', []); print(len(sets), sum(len(s.get('files', [])) for s in sets))",
                           file.string()},
                          &out),
                  0)
            << out << ReadFile(file).substr(0, 400);
        // If the tool prints nothing usable, both stay at -1, a value no test expects, so a failed
        // parse cannot pass as an empty export.
        int sets = -1, files = -1;
        std::sscanf(out.c_str(), "%d %d", &sets, &files);
        return {sets, files};
    }

    fs::path m_out;
};

TEST_F(DupBatchReporterTest, OneFilePerListAndTheLastTitle)
{
    auto report = MakeReport("60", 3, false);
    SCA_SearchRuleSet rules;
    AddList(&rules, "Images", "dat");
    // No file of the report matches mp4. The list still gets its document, with zero sets in it.
    AddList(&rules, "Video", "mp4");
    AddList(&rules, "Text", "txt");
    ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, 2, &rules), SCA_STATUS_COMPLETED);
    EXPECT_EQ(Written(), (std::set<std::string>{"Pelimor Report Images.json", "Pelimor Report Video.json",
                                                "Pelimor Report Text.json"}));
    EXPECT_STREQ(report->GetReportTitle(), "Duplicate Files Report - Text");
    EXPECT_EQ(JsonCounts(m_out / "Pelimor Report Images.json").first, 3);
    EXPECT_EQ(JsonCounts(m_out / "Pelimor Report Video.json").first, 0);
}

TEST_F(DupBatchReporterTest, ListNameThatIsAPathStaysInTheDirectory)
{
    auto report = MakeReport("61", 2, false);
    // The directory exists so that a name followed as a path would have somewhere to land and the
    // emptiness check has something to read.
    fs::create_directories(Root() / "x");
    SCA_SearchRuleSet rules;
    AddList(&rules, "../x/y", "dat");
    ASSERT_EQ(Run(report.get(), SPP_REPORT_XML, 1, &rules), SCA_STATUS_COMPLETED);
    // Each slash of the name becomes an underscore and the dots stay: ../x/y gives .._x_y. The
    // title below keeps the name unchanged.
    EXPECT_EQ(Written(), (std::set<std::string>{"Pelimor Report .._x_y.xml"}));
    EXPECT_TRUE(fs::is_empty(Root() / "x"));
    EXPECT_STREQ(report->GetReportTitle(), "Duplicate Files Report - ../x/y");
    EXPECT_EQ(RunTool({"xmllint", "--noout", (m_out / "Pelimor Report .._x_y.xml").string()}, nullptr), 0);
}

struct LimitCase {
    SCA_ULONG mode;
    int sets;
    int files;
};

class DupBatchReporterLimits : public DupBatchReporterTest, public testing::WithParamInterface<LimitCase> {
};

// Mode 1 keeps 100 sets, each shown by its original alone; mode 2 every set
// with every file.
TEST_P(DupBatchReporterLimits, SetLimitOfTheBatchMode)
{
    const LimitCase& c = GetParam();
    auto report = MakeReport("62", 120, false);
    SCA_SearchRuleSet rules;
    AddList(&rules, "All", "dat;txt");
    ASSERT_EQ(Run(report.get(), SPP_REPORT_JSON, c.mode, &rules), SCA_STATUS_COMPLETED);
    auto counts = JsonCounts(m_out / "Pelimor Report All.json");
    EXPECT_EQ(counts.first, c.sets);
    EXPECT_EQ(counts.second, c.files);
}

// The report has 120 sets of two files. Mode 1 stops at 100 sets and lists no files under them,
// hence 0; mode 2 writes all 120 sets and 120 * 2 = 240 files.
INSTANTIATE_TEST_SUITE_P(Modes, DupBatchReporterLimits,
                         testing::Values(LimitCase{1, 100, 0}, LimitCase{2, 120, 240}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST_F(DupBatchReporterTest, EmptyRuleSetCompletesAtOnceAndWritesNothing)
{
    auto report = MakeReport("63", 2, false);
    SCA_SearchRuleSet rules;
    ASSERT_EQ(Run(report.get(), SPP_REPORT_HTML, 1, &rules), SCA_STATUS_COMPLETED);
    EXPECT_TRUE(Written().empty());
}

TEST_F(DupBatchReporterTest, SecondRunIsRefusedUntilStopAll)
{
    auto report = MakeReport("64", 1, false);
    SCA_SearchRuleSet rules;
    // Run would make a new reporter each time; the rule tested here concerns one object used
    // again.
    SCA_DupBatchReporter reporter(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, m_out.c_str()), 1);
    ASSERT_EQ(WaitDone(&reporter), SCA_STATUS_COMPLETED);
    ReportCatcher catcher;
    // The first run has completed, yet the reporter still counts as running until StopAll is
    // called, so this start returns 0.
    EXPECT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, m_out.c_str()), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupBatchReporter::StartProcess: already running."));
    reporter.StopAll();
    EXPECT_EQ(reporter.SaveReports(report.get(), SPP_REPORT_HTML, 1, &rules, m_out.c_str()), 1);
    EXPECT_EQ(WaitDone(&reporter), SCA_STATUS_COMPLETED);
}

} // namespace
