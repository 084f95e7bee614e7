// The server's history of scanned inputs: what one finished search adds to
// it, run after run, and across a save to a file and a load.
#include "SCA_ConfigObj.h"
#include "SCA_InputStats.h"
#include "SCA_List.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using pelmr_test::Sandbox;

namespace {

// Host names of 70 characters do not fit the server record's name, nor do
// share paths of 300 characters fit the share record's.
const std::string kLongHost = "files-" + std::string(60, 'q') + ".corp";
const std::string kLongShare = std::string(290, 's');

struct StatsRun {
    std::vector<std::string> inputs;
    SCA_ULONG files;
    SCA_UINT64 space;
    // What the run's task record must say.
    SCA_ULONG dirs, servers, shares, newServers, newShares;
};

// Runs in order over one history; each row names what that run adds.
const std::vector<StatsRun> kRuns = {
    {{"/data/photos", "//srv1/docs", "\\\\srv1\\pub\\2024", "//srv2/docs/x"}, 10, 1000, 1, 2, 3, 2, 3},
    // Host names do not depend on case; one share reached through two of
    // its directories is one share of the run.
    {{"//SRV1/docs/a", "\\\\Srv1\\docs\\b"}, 5, 0x200000000ull, 0, 1, 1, 0, 0},
    // Not shares: a host without a share, an empty host, a relative path.
    {{"//srv3", "//srv3/", "///docs", "docs/x"}, 0, 0, 4, 0, 0, 0, 0},
    // Names longer than their records keep: the second run finds the same
    // server and share again.
    {{"//" + kLongHost + "/" + kLongShare}, 1, 1, 0, 1, 1, 1, 1},
    {{"//" + kLongHost + "/" + kLongShare + "/sub"}, 2, 2, 0, 1, 1, 0, 0},
};

SCA_List<SCA_ULONG>* Inputs(const std::vector<std::string>& names, SCA_List<SCA_ULONG>* list)
{
    for (const std::string& n : names)
        list->AddItemToTail(0, n.c_str());
    return list;
}

void ExpectTask(SCA_InputStats& stats, SCA_ULONG taskId, const StatsRun& r)
{
    SCOPED_TRACE("task " + std::to_string(taskId));
    SCA_InputStatsTask* task = nullptr;
    ASSERT_EQ(stats.GetTasks()->GetItem(taskId, &task), 1);
    EXPECT_EQ(task->GetTaskId(), taskId);
    EXPECT_EQ(task->GetInputDirs(), r.dirs);
    EXPECT_EQ(task->GetInputServers(), r.servers);
    EXPECT_EQ(task->GetInputShares(), r.shares);
    EXPECT_EQ(task->GetNewServers(), r.newServers);
    EXPECT_EQ(task->GetNewShares(), r.newShares);
    EXPECT_EQ(task->GetTotalFiles(), r.files);
    EXPECT_EQ(task->GetTotalSpace(), r.space);
    EXPECT_NE(task->GetAbsTime(), 0u);
}

// Server name -> tasks that reached it, shares it has.
std::map<std::string, std::pair<SCA_ULONG, SCA_ULONG>> Servers(SCA_InputStats& stats)
{
    std::map<std::string, std::pair<SCA_ULONG, SCA_ULONG>> out;
    for (auto& item : *stats.GetServers()) {
        EXPECT_EQ(item.id, item.element->GetServerId());
        out[item.element->GetServerName()] = {item.element->GetTotalTasks(), item.element->GetTotalShares()};
    }
    return out;
}

// Share name -> tasks that reached it, and its server's name.
std::map<std::string, std::pair<SCA_ULONG, std::string>> Shares(SCA_InputStats& stats)
{
    std::map<std::string, std::pair<SCA_ULONG, std::string>> out;
    for (auto& item : *stats.GetShares()) {
        EXPECT_EQ(item.id, item.element->GetShareId());
        SCA_InputStatsServer* server = nullptr;
        EXPECT_EQ(stats.GetServers()->GetItem(item.element->GetServerId(), &server), 1);
        out[item.element->GetShareName()] = {item.element->GetTotalTasks(), server ? server->GetServerName() : ""};
    }
    return out;
}

class InputStatsUpdate : public Sandbox {};

TEST_F(InputStatsUpdate, CountsEachRunsServersSharesAndDirectories)
{
    SCA_InputStats stats;
    SCA_UINT64 files = 0, space = 0;
    for (size_t i = 0; i < kRuns.size(); ++i) {
        SCA_List<SCA_ULONG> list(0);
        ASSERT_EQ(stats.Update(Inputs(kRuns[i].inputs, &list), kRuns[i].files, kRuns[i].space), 1) << i;
        files += kRuns[i].files;
        space += kRuns[i].space;
    }
    for (size_t i = 0; i < kRuns.size(); ++i)
        ExpectTask(stats, static_cast<SCA_ULONG>(i), kRuns[i]);

    SCA_InputStatsServer longServer;
    longServer.SetServerName(kLongHost.c_str());
    SCA_InputStatsShare longShare;
    longShare.SetShareName(("//" + kLongHost + "/" + kLongShare).c_str());
    std::map<std::string, std::pair<SCA_ULONG, SCA_ULONG>> servers = {
        {"srv1", {2, 2}}, {"srv2", {1, 1}}, {longServer.GetServerName(), {2, 1}}};
    EXPECT_EQ(Servers(stats), servers);
    std::map<std::string, std::pair<SCA_ULONG, std::string>> shares = {
        {"//srv1/docs", {2, "srv1"}},
        {"//srv1/pub", {1, "srv1"}},
        {"//srv2/docs", {1, "srv2"}},
        {longShare.GetShareName(), {2, longServer.GetServerName()}}};
    EXPECT_EQ(Shares(stats), shares);

    EXPECT_EQ(stats.GetTotalTasks(), kRuns.size());
    EXPECT_EQ(stats.GetTotalServers(), 3u);
    EXPECT_EQ(stats.GetTotalShares(), 4u);
    EXPECT_EQ(stats.GetTotalFiles(), files);
    EXPECT_EQ(stats.GetTotalSpace(), space);
    EXPECT_NE(stats.GetFirstTaskTime(), 0u);
    EXPECT_LE(stats.GetFirstTaskTime(), stats.GetLastTaskTime());
}

TEST_F(InputStatsUpdate, RunWithoutAnInputListCountsNothing)
{
    SCA_InputStats stats;
    EXPECT_EQ(stats.Update(nullptr, 5, 5), 0);
    EXPECT_EQ(stats.GetTotalTasks(), 0u);
    EXPECT_EQ(stats.GetTasks()->Count(), 0u);
    EXPECT_EQ(stats.GetTotalFiles(), 0u);
    EXPECT_EQ(stats.GetFirstTaskTime(), 0u);
}

// The history is kept in a file between server runs: the runs after a load
// go on from it, finding its servers and shares and numbering after them.
TEST_F(InputStatsUpdate, HistoryLoadedFromAFileGoesOn)
{
    std::string file = Path("stats.cfg").string();
    SCA_UINT64 firstTime = 0;
    {
        SCA_InputStats stats;
        for (size_t i = 0; i < 2; ++i) {
            SCA_List<SCA_ULONG> list(0);
            ASSERT_EQ(stats.Update(Inputs(kRuns[i].inputs, &list), kRuns[i].files, kRuns[i].space), 1);
        }
        firstTime = stats.GetFirstTaskTime();
        SCA_ConfigObj obj("InputStats");
        ASSERT_EQ(stats.Serialize(&obj), 1);
        ASSERT_EQ(obj.Save(file.c_str(), 9, 1), 1);
    }
    SCA_ConfigObj loaded;
    ASSERT_EQ(loaded.Load(file.c_str()), 1);
    SCA_InputStats stats;
    ASSERT_EQ(stats.Deserialize(&loaded), 1);
    SCA_List<SCA_ULONG> list(0);
    ASSERT_EQ(stats.Update(Inputs({"//srv1/docs", "//srv4/new"}, &list), 7, 70), 1);

    ExpectTask(stats, 2, StatsRun{{}, 7, 70, 0, 2, 2, 1, 1});
    EXPECT_EQ(stats.GetTotalTasks(), 3u);
    EXPECT_EQ(stats.GetTotalFiles(), 10u + 5u + 7u);
    EXPECT_EQ(stats.GetFirstTaskTime(), firstTime);
    EXPECT_EQ((Servers(stats)), (std::map<std::string, std::pair<SCA_ULONG, SCA_ULONG>>{
                                    {"srv1", {3, 2}}, {"srv2", {1, 1}}, {"srv4", {1, 1}}}));
    EXPECT_EQ(Shares(stats)["//srv1/docs"].first, 3u);
    EXPECT_EQ(Shares(stats)["//srv4/new"].second, "srv4");
    EXPECT_EQ(stats.GetTotalServers(), 3u);
    EXPECT_EQ(stats.GetTotalShares(), 4u);
}

} // namespace
