// Every CSV writer of summaries guards a cell that a spreadsheet would take
// for a formula ('=', '+', '-' or '@' first) as the full-report CSV does:
// hostile host, command, title, label, category and results texts come back,
// read by Python's csv module, with an apostrophe before them.
#include "DupReportBuilder.h"
#include "RunTool.h"
#include "SummaryDriver.h"
#include "TestSandbox.h"

#include "SCA_CatExporter.h"
#include "SCA_DupReporter.h"
#include "SCA_NetEnumReporter.h"
#include "SCA_Sync.h"
#include "SPP_ReportFormat.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>

using namespace pelmr_test;

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace summary_csv_cells {

// Four texts, one for each character that can open a formula. This one also holds quotes and a
// comma, so it comes back as one cell only if the writer quotes it properly.
const char kFormula[] = "=HYPERLINK(\"http://x\",\"y\")";
const char kPlus[] = "+1+2";
const char kMinus[] = "-3-4";
const char kAt[] = "@SUM(A1)";

// Prints one cell a line (line ends inside a cell as "\n").
const char kCells[] = "import sys,csv\n"
                      "for r in csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),skipinitialspace=True):\n"
                      "  for c in r: print(c.replace('\\n','\\\\n'))\n";

// Declared ahead because the case names the fixture in its function's signature, while the fixture
// needs the case as its parameter type.
class SummaryCsvWriters;

struct WriterCase {
    const char* name;
    // Writes the writer's CSV of hostile texts to the file; 1 or 0.
    std::function<int(SummaryCsvWriters&, const std::string&)> write;
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

// The path helper, the configuration, the user and the filling of a report are public because the
// writers are free functions that receive the fixture.
class SummaryCsvWriters : public Sandbox, public testing::WithParamInterface<WriterCase> {
public:
    using Sandbox::Path;
    SPP_Config* Config() { return &m_config; }
    SCA_DupConfigUser* User() { return &m_user; }

    // A report of two sets whose texts are the hostile ones.
    void Fill(SCA_DupReport& report)
    {
        report.SetHostName(kFormula);
        report.SetCommandName(kPlus);
        report.SetReportTitle(kMinus);
        report.SetLabel(kAt);
        report.SetInputSignature("sig");
        report.SetInputDescription("/data");
        report.SetAbsTime(SCA_GetAbsTime());
        report.SetDate("2026-01-01");
        report.SetTime("10:00:00");
        // Both the name and the value of this results field are hostile, so a guard on values
        // alone is not enough.
        report.GetResults()->AddField(kAt, kFormula);
        report.GetResults()->AddField("Command Name", kPlus);
        const SCA_UINT64 t = DaysAgo(1);
        AddTestSet(report, 4000, {{"/data", "a.=x", t, t, t}, {"/data/b", "b.=x", t, t, t}});
        AddTestSet(report, 9000, {{"/data", "c.-y", t, t, t}, {"/data/b", "d.-y", t, t, t}});
        // The report's space is summed from its sets, so this has to come after both sets are
        // added.
        SCA_UINT64 space = 0;
        for (auto& item : *report.GetSetList())
            space += item.element->GetDiskSpace();
        report.SetDiskSpace(space);
    }

protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_EQ(m_user.InitDefConfig(&m_config), 1);
    }

    // Reads the file back through Python, one printed line for each cell; an empty cell gives an
    // empty string. The script drops a byte order mark and blanks after a comma, so the first
    // character seen is the cell's own. A failed run is reported with its output, and the test
    // goes on with whatever was printed.
    std::vector<std::string> Cells(const std::string& file)
    {
        std::string out;
        EXPECT_EQ(RunTool({"/usr/bin/python3", "-c", kCells, file}, &out), 0) << out;
        std::vector<std::string> cells;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            cells.push_back(line);
        return cells;
    }

    SPP_Config m_config;
    // Built with the address of the configuration, which must therefore be declared first.
    SCA_DupConfigUser m_user{&m_config, nullptr};
};

TEST_P(SummaryCsvWriters, NoCellStartsAFormula)
{
    const std::string file = Path("summary.csv").string();
    ASSERT_EQ(GetParam().write(*this, file), 1);
    const std::vector<std::string> cells = Cells(file);
    // Without this an empty file would pass, as the loop would have nothing to check.
    ASSERT_FALSE(cells.empty());
    int guarded = 0;
    for (const std::string& cell : cells) {
        EXPECT_TRUE(cell.empty() || std::string("=+-@").find(cell[0]) == std::string::npos) << cell;
        // Counts cells such as '+1+2, where an apostrophe stands before a formula character. The
        // size is tested first so that a lone apostrophe is not read past its end.
        guarded += cell.size() > 1 && cell[0] == '\'' && std::string("=+-@").find(cell[1]) != std::string::npos;
    }
    // At least two guarded cells must be found, so a writer that simply left the hostile texts out
    // would fail.
    EXPECT_GE(guarded, 2);
}

// The summary works on saved reports, so two are written to r0.bkr and r1.bkr and entered by path.
// Each must be saved before it is added.
int ManyReports(SummaryCsvWriters& t, const std::string& file)
{
    pelmr_summary::ReportEntries entries;
    for (int i = 0; i < 2; ++i) {
        SCA_DupReport report(t.Config(), t.User(), nullptr);
        t.Fill(report);
        const std::string saved = t.Path("r" + std::to_string(i) + ".bkr").string();
        SCA_ULONG error = 0;
        if (!report.Save(saved.c_str(), nullptr, &error) || !entries.Add(t.Config(), t.User(), saved.c_str()))
            return 0;
    }
    pelmr_summary::SummaryRun run;
    run.format = SPP_REPORT_CSV;
    run.path = file.c_str();
    SCA_Event stop(1, 0);
    return pelmr_summary::RunSummary(t.Config(), t.User(), &stop, run, entries.List());
}

int OneReport(SummaryCsvWriters& t, const std::string& file)
{
    SCA_DupReport report(t.Config(), t.User(), nullptr);
    t.Fill(report);
    SCA_DupReporter reporter(t.Config(), t.User(), nullptr);
    if (!reporter.StartExport(&report, SPP_REPORT_CSV, SCA_REPORT_MODE_SUMMARY, file.c_str()))
        return 0;
    // The export may still be running when the start call returns, so the status is polled until
    // it changes. The report has to live until then, and any end other than completed counts as a
    // failure.
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(5);
    return reporter.GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
}

int Categories(SummaryCsvWriters& t, const std::string& file)
{
    // Three names are hostile and one is plain. The categories point into these strings and the
    // table points at the categories, so both containers are deques, whose elements stay put as
    // more are added.
    std::deque<std::string> names = {"=X Files", "@Y Files", "-Z Files", "TXT Files"};
    std::deque<tagSCA_CLS_CATEGORY> categories;
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*> table;
    for (std::string& name : names) {
        categories.push_back(tagSCA_CLS_CATEGORY{});
        categories.back().name = name.data();
        categories.back().fileCount = 2;
        categories.back().diskSpace = 100;
        table.AddItem(&categories.back(), name.c_str());
    }
    // The last two figures match the sums over the four categories: 4 x 2 = 8 files and 4 x 100 =
    // 400 bytes.
    SCA_CatExporter exporter(t.Config(), t.User(), 0, 0, 8, 400);
    exporter.SetClsModeDescr(kPlus);
    return exporter.ExportCategories(&table, kMinus, SPP_REPORT_CSV, file.c_str());
}

int NetworkServers(SummaryCsvWriters& t, const std::string& file)
{
    SCA_List<SCA_NetEnumServer*> servers;
    auto* server = new SCA_NetEnumServer;
    server->SetHostName(kFormula);
    server->SetComment(kAt);
    server->SetStatus(SCA_NETENUM_SERVER_OK);
    servers.AddItemToTail(server, server->GetHostName());
    SCA_NetEnumReporter reporter(t.Config(), t.User());
    int ok = reporter.SaveServerList(&servers, SCA_NETENUM_REPORT_CSV, file.c_str());
    // The list holds only the pointer, so the server is released after the file is written. The
    // result is kept first, so the release happens on failure too.
    server->Destroy();
    return ok;
}

// Every writer goes through the same check. A new one needs a function of this signature that
// returns 1 on success, and a row here.
INSTANTIATE_TEST_SUITE_P(Writers, SummaryCsvWriters,
                         testing::Values(WriterCase{"ManyReportsSummary", ManyReports},
                                         WriterCase{"OneReportSummary", OneReport},
                                         WriterCase{"Categories", Categories},
                                         WriterCase{"NetworkServers", NetworkServers}),
                         [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

} // namespace summary_csv_cells
