// The index of both report stores (the files and the server's report
// database) that "delete old reports" weighs, fetched from a real
// "pelmrs -console" through a relay on 127.0.0.1 that can lose the
// connection between two requests: a request left without an answer fails
// the whole fetch, where a refusal still gives the file reports.
#include "PelimorServerFixture.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SqlManager.h"
#include "SCA_Time.h"
#include "SourceRelay.h"
#include "SqlTestDb.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace both_stores_index {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

struct BothStoresCase {
    const char* name;
    int cutAtRequest; // after login: 1 file index, 2 user configuration, 3 database index; 0 none
    bool databaseReachable; // the server's report database opens
    int result;
    bool answered; // WasAnswered after the call
    std::size_t databaseReports; // in the index's database list
    const char* reason = ""; // the server's reason for its refusal of the last request
};

void PrintTo(const BothStoresCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorBothStoresIndexTest : public pelmr_test::PelimorServerFixture,
                                   public testing::WithParamInterface<BothStoresCase> {};

TEST_P(PelimorBothStoresIndexTest, FailsOnARequestWithoutAnswerAndKeepsTheFilesOnARefusal)
{
    REQUIRE_SERVER();
    const BothStoresCase& c = GetParam();
    fs::create_directories(Path("db"));
    pelmr_test::TestDatabase db;
    std::string dsn;
    PELMR_OPEN_TEST_DB(db, "sqlite", Path("db").string(), dsn);
    // A database the server cannot open: it refuses the database index.
    if (!c.databaseReachable)
        dsn = "Driver=SQLite3;Database=" + Path("missing/test.db").string() + ";Timeout=30000";
    WriteFile("data/a.bin", std::string(4000, 'a'));
    WriteFile("data/b.bin", std::string(4000, 'a'));
    fs::create_directories(Path("in"));
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    RunResult r = Pelimor({"-search", Path("data").string(), "-host", "alpha", "-label", "both", "-save_report",
                           Path("in/r1.bkr").string(), "-no_results"});
    ASSERT_EQ(r.code, 0) << r.out;
    for (const char* mode : {"local", "sql"}) {
        if (std::string(mode) == "sql" && !c.databaseReachable)
            continue;
        r = Server({"-server_import_reports", "-reports_dir", Path("in").string(), "-mode", mode});
        ASSERT_EQ(r.code, 0) << r.out;
    }

    pelmr_test::SourceRelay relay(Port());
    ASSERT_NE(relay.Port(), 0);
    SCA_PelimorInterface client;
    SCA_ULONG error = 0;
    ASSERT_TRUE(client.Connect("127.0.0.1", static_cast<SCA_USHORT>(relay.Port()), 10000, &error)) << error;
    SCA_ULONG status = 0, userId = 0, permissions = 0;
    ASSERT_TRUE(client.Login("admin", "vetro", &status, &userId, &permissions));
    ASSERT_EQ(status, 1u);
    relay.CutAtRequest(c.cutAtRequest);

    SCA_DupReportIndex index(nullptr, nullptr, nullptr);
    SCA_ULONG reportsStatus = 0;
    EXPECT_EQ(client.GetReportIndexOfBothStores(&reportsStatus, &index), c.result);
    EXPECT_EQ(client.WasAnswered(), c.answered);
    if (c.result == 1) {
        EXPECT_EQ(index.Count(), 1u);
        EXPECT_EQ(index.GetSqlReports()->Count(), c.databaseReports);
        EXPECT_EQ(client.GetLastReason(), c.reason);
    }
}

// pelimor's "delete old reports" over a report file whose command has a
// newer complete report in the server's database, the connection lost at
// each request in turn from the first: a run that keeps the file report
// fails, never saying there was nothing old to delete.
TEST_F(PelimorBothStoresIndexTest, DeleteOldFailsWhereTheConnectionIsLost)
{
    REQUIRE_SERVER();
    fs::create_directories(Path("db"));
    pelmr_test::TestDatabase db;
    std::string dsn;
    PELMR_OPEN_TEST_DB(db, "sqlite", Path("db").string(), dsn);
    WriteFile("data/a.bin", std::string(4000, 'a'));
    WriteFile("data/b.bin", std::string(4000, 'a'));
    fs::create_directories(Path("in"));
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    RunResult r = Pelimor({"-search", Path("data").string(), "-host", "alpha", "-label", "Photos", "-save_report",
                           Path("in/r1.bkr").string(), "-no_results"});
    ASSERT_EQ(r.code, 0) << r.out;
    r = Server({"-server_import_reports", "-reports_dir", Path("in").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    {
        // The same search's report of a later day, straight into the
        // server's report database: it makes the file report old.
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report.Load(Path("in/r1.bkr").c_str(), nullptr, 1, &error)) << error;
        tagSCA_DATE day = {2099, 1, 0, 2};
        tagSCA_TIME noon = {12, 0, 0, 0};
        SCA_UINT64 at = 0;
        ASSERT_TRUE(SCA_CalcAbsTime(&day, &noon, &at));
        report.SetDate("2099/01/02");
        report.SetTime("12:00:00");
        report.SetAbsTime(at);
        report.SetProcessStatus(SCA_STATUS_COMPLETED);
        SCA_SqlManager sql(nullptr, nullptr, nullptr);
        char text[512] = {};
        ASSERT_TRUE(sql.Connect(dsn.c_str(), nullptr, nullptr, text, sizeof(text))) << text;
        SCA_ULONG id = 0;
        ASSERT_TRUE(report.Save(&sql, nullptr, &id));
    }
    auto fileReports = [&] {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        SCA_DupReportIndex index(nullptr, nullptr, nullptr);
        EXPECT_TRUE(client.Connect("127.0.0.1", Port(), 10000, &error)) << error;
        EXPECT_TRUE(client.Login("admin", "vetro", &status, &userId, &permissions));
        EXPECT_TRUE(client.GetReportIndex(0, &status, &index));
        return index.Count();
    };
    ASSERT_EQ(fileReports(), 1u);

    pelmr_test::SourceRelay relay(Port());
    ASSERT_NE(relay.Port(), 0);
    int indexLost = 0;
    bool deleted = false;
    for (int cut = 1; cut <= 64 && !deleted; ++cut) {
        SCOPED_TRACE("connection lost at request " + std::to_string(cut));
        relay.CutAtRequest(cut);
        r = Pelimor({"-server_delete_old_reports", "-host", "127.0.0.1", "-port", std::to_string(relay.Port())});
        deleted = fileReports() == 0;
        if (deleted)
            break;
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_FALSE(Contains(r.out, "No old duplicate files search reports")) << r.out;
        if (Contains(r.out, "Cannot get report index."))
            ++indexLost;
    }
    EXPECT_TRUE(deleted) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    // Lost at the file index, the user configuration and the database index.
    EXPECT_GE(indexLost, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PelimorBothStoresIndexTest,
    testing::Values(BothStoresCase{"AllAnswered", 0, true, 1, true, 1},
                    BothStoresCase{"FileIndexUnanswered", 1, true, 0, false, 0},
                    BothStoresCase{"UserConfigurationUnanswered", 2, true, 0, false, 0},
                    BothStoresCase{"DatabaseIndexUnanswered", 3, true, 0, false, 0},
                    BothStoresCase{"DatabaseIndexRefused", 0, false, 1, true, 0,
                                   "SCA_PelimorAgent::GetReportIndexObj: cannot serialize report index"}),
    [](const testing::TestParamInfo<BothStoresCase>& info) { return pelmr_test::CaseName(info.param.name); });

} // namespace both_stores_index
