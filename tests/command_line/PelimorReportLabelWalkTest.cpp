// The restart walk of the report labels: a report file for each hostile
// text and system marker (its command name, label, host and title that
// text) imported
// into a real "pelmrs -console" through pelimor, then a stop and a start;
// each report is then read back through the loader (the report index the
// server keeps, and the report file it names), through the control port
// (the report list, the report's details, the hosts and history analyses)
// and through pelimor's listing, with its figures.
#include "PelimorServerFixture.h"
#include "RestartWalkTexts.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportView.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// What a report's entry holds of its texts and figures.
struct Entry {
    std::string label, host, title, command;
    SCA_ULONG sets = 0, files = 0;
    SCA_UINT64 space = 0;
    SCA_ULONG id = 0;
    std::string file;
};

Entry EntryOf(SCA_DupReportInfo* e)
{
    return Entry{e->GetLabel(),    e->GetHostName(),  e->GetReportTitle(), e->GetCommandName(), e->GetDupSets(),
                 e->GetDupFiles(), e->GetDiskSpace(), e->GetReportId(),    e->GetFileName()};
}

class PelimorReportLabelWalkTest : public pelmr_test::PelimorServerFixture {
protected:
    bool LoggedIn(SCA_PelimorInterface& client)
    {
        SCA_ULONG error = 0;
        if (!client.Connect("127.0.0.1", Port(), 10000, &error)) {
            ADD_FAILURE() << "cannot connect: " << error;
            return false;
        }
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        if (!client.Login("admin", "vetro", &status, &userId, &permissions) || status != 1) {
            ADD_FAILURE() << "cannot log in";
            return false;
        }
        return true;
    }

    // The server's file report list, by label.
    std::map<std::string, Entry> ServerList(SCA_PelimorInterface& client)
    {
        std::map<std::string, Entry> out;
        SCA_DupReportIndex index(nullptr, nullptr, nullptr);
        SCA_ULONG reportsStatus = 0;
        EXPECT_TRUE(client.GetReportIndex(0, &reportsStatus, &index));
        for (SCA_ListItem<SCA_DupReportInfo*>& item : index)
            out[item.element->GetLabel()] = EntryOf(item.element);
        return out;
    }

    // The names an analysis of every report lists: the hosts for the hosts
    // analysis, the labels for the history.
    std::vector<std::string> AnalysisNames(SCA_PelimorInterface& client, SCA_ULONG type)
    {
        std::vector<std::string> names;
        SCA_ULONG viewId = 0;
        SCA_DupReportView view(nullptr, 0);
        EXPECT_TRUE(client.AddReportView(0, 0, 0, 0, "", &viewId));
        EXPECT_TRUE(client.AnalyzeReports(viewId, type));
        EXPECT_TRUE(client.GetReportView(viewId, &view));
        client.DeleteReportView(viewId);
        if (type == SCA_DUP_ANALYSIS_HOSTS) {
            for (SCA_ListItem<SCA_DupReportHost*>& item : *view.GetHosts())
                names.emplace_back(item.name ? item.name : "");
        } else {
            for (SCA_ListItem<tagSCA_DUP_LABEL_INFO*>& item : *view.GetLabels())
                names.emplace_back(item.name ? item.name : "");
        }
        return names;
    }
};

TEST_F(PelimorReportLabelWalkTest, EveryReportLabelComesBackAfterAStopAndAStart)
{
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built in this tree";
    const std::vector<std::pair<std::string, std::string>> texts = pelmr_test::RestartWalkTexts();
    ASSERT_FALSE(texts.empty());

    // One search's report, a copy of it under each text.
    WriteFile("data/a.bin", std::string(4000, 'a'));
    WriteFile("data/b.bin", std::string(4000, 'a'));
    fs::create_directories(Path("in"));
    RunResult r = Pelimor({"-search", Path("data").string(), "-host", "alpha", "-label", "base", "-save_report",
                           Path("base.bkr").string(), "-no_results"});
    ASSERT_EQ(r.code, 0) << r.out;
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(report.Load(Path("base.bkr").c_str(), nullptr, 1, &error)) << error;
    ASSERT_EQ(report.GetDupSets(), 1u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i].second;
        report.SetLabel(text.c_str());
        report.SetHostName(text.c_str());
        report.SetReportTitle(text.c_str());
        report.SetCommandName(text.c_str());
        ASSERT_EQ(std::string(report.GetLabel()), text) << texts[i].first;
        ASSERT_TRUE(report.Save(Path("in/r" + std::to_string(i) + ".bkr").c_str(), nullptr, &error)) << error;
    }

    StartServer();
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    std::map<std::string, Entry> before;
    {
        SCA_PelimorInterface client;
        ASSERT_TRUE(LoggedIn(client));
        before = ServerList(client);
    }
    ASSERT_EQ(before.size(), texts.size()) << r.out;

    // The stop and the start.
    StopServer();
    StartServer();
    EXPECT_EQ(ServerOutput().find("cannot be opened"), std::string::npos) << ServerOutput();

    SCA_PelimorInterface client;
    ASSERT_TRUE(LoggedIn(client));
    const std::map<std::string, Entry> after = ServerList(client);
    const std::vector<std::string> hosts = AnalysisNames(client, SCA_DUP_ANALYSIS_HOSTS);
    const std::vector<std::string> labels = AnalysisNames(client, SCA_DUP_ANALYSIS_HISTORY);
    RunResult listing = Server({"-server_show_reports"});
    EXPECT_EQ(listing.code, 0) << listing.out;

    // The index as the server loads it at its start.
    std::map<std::string, Entry> loaded;
    {
        ServerHomeScope scope(ServerHome());
        UseUserConfig(
            [&](SCA_DupConfigUser& user) {
                SCA_DupReportIndex index(nullptr, &user, nullptr);
                SCA_ULONG code = 0;
                ASSERT_TRUE(index.Load(&code)) << code;
                for (SCA_ListItem<SCA_DupReportInfo*>& item : index)
                    loaded[item.element->GetLabel()] = EntryOf(item.element);
            },
            false);
    }

    auto has = [](const std::vector<std::string>& names, const std::string& text) {
        return std::find(names.begin(), names.end(), text) != names.end();
    };
    for (const auto& [label, text] : texts) {
        SCOPED_TRACE("text " + label + " '" + SCA_ShownName(text) + "'");
        auto was = before.find(text);
        ASSERT_NE(was, before.end()) << "not imported";
        // The loader: the index entry and the report file it names.
        auto kept = loaded.find(text);
        ASSERT_NE(kept, loaded.end()) << "the index the server loads holds no entry of it";
        EXPECT_EQ(kept->second.host, text);
        EXPECT_EQ(kept->second.title, text);
        EXPECT_EQ(kept->second.command, text);
        SCA_DupReport file(nullptr, nullptr, nullptr);
        ASSERT_TRUE(file.Load(kept->second.file.c_str(), nullptr, 1, &error)) << kept->second.file << ": " << error;
        EXPECT_EQ(std::string(file.GetLabel()), text);
        EXPECT_EQ(std::string(file.GetHostName()), text);
        EXPECT_EQ(std::string(file.GetReportTitle()), text);
        // The control port's list, the report's details and the figures.
        auto now = after.find(text);
        ASSERT_NE(now, after.end()) << "the list after the start does not hold it";
        EXPECT_EQ(now->second.id, was->second.id);
        EXPECT_EQ(now->second.host, text);
        EXPECT_EQ(now->second.title, text);
        EXPECT_EQ(now->second.command, text);
        EXPECT_EQ(now->second.sets, 1u);
        EXPECT_EQ(now->second.files, was->second.files);
        EXPECT_EQ(now->second.space, was->second.space);
        SCA_DupReportInfo details;
        ASSERT_TRUE(client.GetReportInfoObj(now->second.id, &details));
        EXPECT_EQ(std::string(details.GetLabel()), text);
        EXPECT_EQ(std::string(details.GetHostName()), text);
        EXPECT_EQ(std::string(details.GetReportTitle()), text);
        EXPECT_EQ(std::string(details.GetCommandName()), text);
        // The analyses name it.
        EXPECT_TRUE(has(hosts, text)) << "the hosts analysis does not name the host";
        EXPECT_TRUE(has(labels, text)) << "the history does not name the label";
        // pelimor's listing, in the one shown form.
        EXPECT_TRUE(Contains(listing.out, " " + SCA_ShownName(text) + " ")) << listing.out;
    }
}

} // namespace
