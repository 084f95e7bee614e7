// The index of both report stores (the files and the server's report
// database) that "delete old reports" weighs, fetched from a real
// "pelmrs -console" through a relay on 127.0.0.1 that can lose the
// connection between two requests: a request left without an answer fails
// the whole fetch, where a refusal still gives the file reports.
#include "PelimorServerFixture.h"
#include "SCA_DupReportIndex.h"
#include "SCA_PelimorInterface.h"
#include "SourceRelay.h"
#include "SqlTestDb.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Requests, PelimorBothStoresIndexTest,
    testing::Values(BothStoresCase{"AllAnswered", 0, true, 1, true, 1},
                    BothStoresCase{"FileIndexUnanswered", 1, true, 0, false, 0},
                    BothStoresCase{"UserConfigurationUnanswered", 2, true, 0, false, 0},
                    BothStoresCase{"DatabaseIndexUnanswered", 3, true, 0, false, 0},
                    BothStoresCase{"DatabaseIndexRefused", 0, false, 1, true, 0,
                                   "SCA_PelimorAgent::GetReportIndexObj: cannot serialize report index"}),
    [](const testing::TestParamInfo<BothStoresCase>& info) { return pelmr_test::CaseName(info.param.name); });

} // namespace
