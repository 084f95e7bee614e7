// From real searches to the analyses: two trees searched with owners
// recorded, stored through the report manager under two host names, then
// analysed by host and by owner. The figures must be the searches' own, and
// the owners those that find(1) names for the duplicate files.
#include "DupViewFixture.h"
#include "PdfTools.h"
#include "SCA_DupCommand.h"
#include "SCA_DupManager.h"
#include "SCA_Format.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

using namespace pelmr_test;

namespace {

class DupReportViewEndToEndTest : public DupViewFixture {
protected:
    // Searches the tree with owners recorded and stores the report under the
    // host name; the report's duplicate count and space.
    std::pair<SCA_ULONG, SCA_UINT64> SearchAndStore(const std::string& tree, const char* host)
    {
        SCA_DupManager engine(m_product.get(), m_user.get(), nullptr);
        SCA_DupCommand command(m_user.get());
        command.SetName("owners");
        command.SetShowUsers(1);
        command.AddInput(SCA_DUP_INPUT_DIR, Path(tree).c_str());
        EXPECT_TRUE(engine.Init(&command) && engine.StartProcess());
        while (engine.GetProcessStatus() == SCA_STATUS_RUNNING)
            engine.Wait(50);
        EXPECT_EQ(engine.StopProcess(0), 1);
        SCA_DupReport* report = engine.GetDupReport();
        report->SetHostName(host);
        report->SetLabel("nightly");
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(m_manager->AddReport(&command, report, &id, nullptr), 1);
        return {report->GetDupFiles(), report->GetDiskSpace()};
    }

    // Owner name -> (files, bytes) of the regular files under dir, by find.
    std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> FindOwners(const std::string& dir)
    {
        std::string out;
        EXPECT_EQ(RunTool({"find", Path(dir).string(), "-type", "f", "-printf", "%u %s\\n"}, &out), 0);
        std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> owners;
        std::istringstream lines(out);
        std::string user;
        SCA_UINT64 size = 0;
        while (lines >> user >> size) {
            owners[user].first += 1;
            owners[user].second += size;
        }
        return owners;
    }

    void Give(const std::string& rel, uid_t uid)
    {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(Path(rel).c_str(), uid, uid), 0);
        }
    }
};

TEST_F(DupReportViewEndToEndTest, AnalysesMatchTheSearchesAndTheFileOwners)
{
    // Duplicates live under dup/, files without a copy under uniq/. The
    // search credits the first file of a pair to the second one's owner, so
    // every group here has one owner.
    for (int i = 0; i < 3; ++i)
        WriteFile("alpha/dup/x" + std::to_string(i), std::string(3000, 'x'));
    for (int i = 0; i < 2; ++i)
        WriteFile("alpha/dup/y" + std::to_string(i), std::string(5000, 'y'));
    WriteFile("alpha/uniq/u", std::string(3000, 'u'));
    for (int i = 0; i < 4; ++i)
        WriteFile("beta/dup/z" + std::to_string(i), std::string(7000, 'z'));
    for (int i = 0; i < 2; ++i)
        WriteFile("beta/dup/w" + std::to_string(i), std::string(9000, 'w'));
    WriteFile("beta/uniq/v", std::string(7000, 'v'));
    for (const char* name : {"alpha/dup/y0", "alpha/dup/y1"})
        Give(name, 65534);
    for (const char* name : {"beta/dup/w0", "beta/dup/w1"})
        Give(name, 1);

    auto alpha = SearchAndStore("alpha", "alpha-host");
    auto beta = SearchAndStore("beta", "beta-host");
    ASSERT_GT(alpha.first, 0u);
    ASSERT_GT(beta.first, 0u);

    SCA_DupReportView* view = Analyse(SCA_DUP_ANALYSIS_USERS);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetHosts()->Count(), 2u);

    const std::string pdf = (Root() / "hosts.pdf").string();
    ASSERT_EQ(view->SaveHostsReport(m_product.get(), m_user.get(), pdf.c_str()), 1);
    const std::string text = PdfText(pdf);
    for (auto figures : {alpha, beta}) {
        char count[64], size[64];
        SCA_FormatCount(figures.first, count, sizeof(count));
        SCA_FormatSize(figures.second, size, sizeof(size));
        EXPECT_NE(text.find(count), std::string::npos) << count << "\n" << text;
        EXPECT_NE(text.find(size), std::string::npos) << size << "\n" << text;
    }
    EXPECT_NE(text.find("alpha-host"), std::string::npos);
    EXPECT_NE(text.find("beta-host"), std::string::npos);

    auto expected = FindOwners("alpha/dup");
    for (auto& [user, figures] : FindOwners("beta/dup")) {
        expected[user].first += figures.first;
        expected[user].second += figures.second;
    }
    std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> totals, selected;
    SCA_List<SCA_UINT64> values;
    SCA_UINT64 sum = 0;
    view->BuildChartDataUsers(SCA_DUP_CHART_SPACE, &values, &sum);
    for (auto& item : *view->GetUsers()) {
        totals[item.name] = {item.element->GetTotalFiles(), item.element->GetTotalSpace()};
        selected[item.name] = {item.element->GetSelectedFiles(), item.element->GetSelectedSpace()};
    }
    EXPECT_EQ(totals, expected);
    EXPECT_EQ(selected, expected);
    if (geteuid() == 0) {
        EXPECT_GE(expected.size(), 3u);
    }
}

} // namespace
