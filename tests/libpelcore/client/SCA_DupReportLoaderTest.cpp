// The report loader's owner lookup (mode 8), which needs no server: the
// owners equal what find prints for the same files, on the pool and on the
// loader's own thread; starts and modes it refuses.
#include "PdfTools.h"
#include "ReportWorkFixture.h"
#include "SCA_DupReportLoader.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace pelmr_test;

namespace {

class DupReportLoaderTest : public ReportWorkFixture {
protected:
    // The last argument, where a server interface would go, is null because the owner lookup works
    // on local files alone.
    std::unique_ptr<SCA_DupReportLoader> NewLoader()
    {
        return std::make_unique<SCA_DupReportLoader>(m_product.get(), m_user.get(), nullptr, nullptr);
    }

    // Owner name -> file count as find prints them for the tree.
    std::map<std::string, SCA_ULONG> FindOwners(const fs::path& dir)
    {
        std::string out;
        // The doubled backslash passes \n to find as two characters, and find itself turns them
        // into a line end. Each file thus gives one line, and counting equal lines counts files
        // per owner.
        EXPECT_EQ(RunTool({"find", dir.string(), "-type", "f", "-printf", "%u\\n"}, &out), 0);
        std::map<std::string, SCA_ULONG> owners;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            ++owners[line];
        return owners;
    }

    // Keeps only the first part of each owner's value, the file count, since that is all the find
    // output can be compared with.
    static std::map<std::string, SCA_ULONG> FileCounts(SCA_DupReport* r)
    {
        std::map<std::string, SCA_ULONG> out;
        for (auto& [name, value] : Owners(r))
            out[name] = value.first;
        return out;
    }
};

class DupReportLoaderSizes : public DupReportLoaderTest, public testing::WithParamInterface<SCA_ULONG> {};

TEST_P(DupReportLoaderSizes, OwnersEqualThoseFindPrints)
{
    SCA_ULONG sets = GetParam();
    auto report = MakeReport("70", sets);
    auto loader = NewLoader();
    ASSERT_EQ(loader->LoadUsers(report.get()), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_EQ(loader->GetProgress(), 100u);
    EXPECT_EQ(loader->GetTotalCount(), 2 * sets);
    EXPECT_EQ(loader->GetProcessedCount(), 2 * sets);
    // Each set has two files, and the pool is used from 500 files on. So 200 sets give 400 files
    // and no workers, while 3500 sets give 7000 files and 8 workers.
    EXPECT_EQ(loader->GetUserPoolWorkers(), sets * 2 >= 500 ? 8u : 0u);
    EXPECT_EQ(report->GetShowUsers(), 1);
    EXPECT_EQ(FileCounts(report.get()), FindOwners(Root() / "tree" / "70"));
    // Only root can give files to other owners, so the count of three is checked just for that
    // case. The comparison with find above holds for any user.
    if (geteuid() == 0) {
        EXPECT_EQ(report->GetUserList()->Count(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, DupReportLoaderSizes, testing::Values(200u, 3500u),
                         [](const auto& info) { return info.param < 250 ? "Direct" : "Pool"; });

// A loader whose mode no starter sets.
class ModeLoader : public SCA_DupReportLoader {
public:
    using SCA_DupReportLoader::SCA_DupReportLoader;
    // Writes the mode field directly, which gets a value past the public starters and into the
    // thread function.
    int StartMode(SCA_ULONG mode)
    {
        m_mode = mode;
        return StartProcess();
    }
};

TEST_F(DupReportLoaderTest, ModeFiveIsRejectedByTheThread)
{
    ModeLoader loader(m_product.get(), m_user.get(), nullptr, nullptr);
    ReportCatcher catcher;
    // The start accepts mode 5, as it only launches the thread. The rejection comes from the
    // thread and is seen in the status, the progress left at 0 and the reported error.
    ASSERT_EQ(loader.StartMode(5), 1);
    EXPECT_EQ(WaitDone(&loader), SCA_STATUS_FAILED);
    EXPECT_STREQ(loader.GetStatusString(), "Operation Failed");
    EXPECT_EQ(loader.GetProgress(), 0u);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportLoader::ThreadFunc: unsupported process mode - 5"));
    EXPECT_EQ(loader.GetRepStatus(), 5u);
}

TEST_F(DupReportLoaderTest, FinishedLoaderStartsAgainOnlyAfterStopAll)
{
    auto report = MakeReport("71", 2);
    auto loader = NewLoader();
    // The value is 3 before the first start and 1 once a run has completed.
    EXPECT_EQ(loader->GetRepStatus(), 3u);
    ASSERT_EQ(loader->LoadUsers(report.get()), 1);
    ASSERT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
    EXPECT_EQ(loader->GetRepStatus(), 1u);
    ReportCatcher catcher;
    // A completed run still counts as running for a new start. StopAll has to come between two
    // runs, even when the first ended by itself.
    EXPECT_EQ(loader->LoadUsers(report.get()), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportLoader::StartProcess: already running."));
    loader->StopAll();
    ASSERT_EQ(loader->LoadUsers(report.get()), 1);
    EXPECT_EQ(WaitDone(loader.get()), SCA_STATUS_COMPLETED);
}

} // namespace
