// The users analysis of database reports (reports mode 1) on real SQLite and
// PostgreSQL databases: owners are read from each report's user table only.
#include "DupViewFixture.h"
#include "SCA_SqlManager.h"
#include "SqlTestDb.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelmr_test;

namespace {

class DupReportViewSqlTest : public DupViewFixture, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        DupViewFixture::SetUp();
        PELMR_OPEN_TEST_DB(m_db, GetParam(), Root().string(), m_conn);
        m_user->SetEnableOdbc(1);
        m_user->SetOdbcDataSource(m_conn.c_str());
        m_sql = std::make_unique<SCA_SqlManager>(m_product.get(), m_user.get(), nullptr);
        char error[4096];
        ASSERT_EQ(m_sql->Connect(m_conn.c_str(), nullptr, nullptr, error, sizeof(error)), 1) << error;
    }
    void TearDown() override
    {
        m_sql.reset();
        DupViewFixture::TearDown();
        m_db.Drop();
    }

    SCA_ULONG Store(const TestReport& t)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        FillTestReport(r, t);
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(r.Save(m_sql.get(), nullptr, &id), 1);
        return id;
    }

    TestDatabase m_db;
    std::string m_conn;
    std::unique_ptr<SCA_SqlManager> m_sql;
};

TEST_P(DupReportViewSqlTest, UsersOfDatabaseReports)
{
    Store({"h'; DROP TABLE rp_reports;--", "s", "daily", 2, 2000, {{"alice", 2, 2000}}});
    Store({"h'; DROP TABLE rp_reports;--", "s", "daily", 3, 3000, {{"alice", 1, 1000}, {"o'brien", 2, 2000}}});
    Store({"other", "s", "daily", 4, 4000, {{"o'brien", 4, 4000}}});
    SCA_DupReportView* view = nullptr;
    ASSERT_EQ(m_views->AddReportView(1, 0, 0, 0, "", &view), 1);
    ASSERT_EQ(view->GetReports()->Count(), 3u);
    ASSERT_EQ(view->AnalyzeReports(m_sql.get(), SCA_DUP_ANALYSIS_USERS), 1);
    std::vector<std::string> users;
    for (auto& item : *view->GetUsers())
        users.push_back(std::string(item.name) + ":" + std::to_string(item.element->GetTotalFiles()));
    // Each host's newest report names the users: the first report's two
    // files of alice are not counted.
    EXPECT_EQ(users, (std::vector<std::string>{"alice:1", "o'brien:6"}));
    SCA_List<SCA_UINT64> values;
    SCA_UINT64 total = 0;
    view->BuildChartDataUsers(SCA_DUP_CHART_SPACE, &values, &total);
    // The newest lists count: o'brien became a user through the other host
    // and is counted in both.
    EXPECT_EQ(Items(&values), (std::vector<std::pair<std::string, SCA_UINT64>>{{"alice", 1000}, {"o'brien", 6000}}));
    EXPECT_EQ(total, 7000u);

    // A report whose user table is gone fails the analysis with its id.
    SCA_ULONG st = SCA_NONE;
    ASSERT_EQ(m_sql->CreateSqlStatement(&st), 1);
    SCA_ULONG lastId = view->GetReports()->GetTail()->id;
    ASSERT_EQ(m_sql->ExecuteSqlStatement(st, ("DROP TABLE rp_" + std::to_string(lastId) + "_users;").c_str()), 1);
    m_sql->DeleteSqlStatement(st);
    ReportCatcher catcher;
    EXPECT_EQ(view->AnalyzeReports(m_sql.get(), SCA_DUP_ANALYSIS_USERS), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportInput::LoadUsersSql: Cannot load user list for SQL report - " +
                                         std::to_string(lastId)));
}

INSTANTIATE_TEST_SUITE_P(Databases, DupReportViewSqlTest, testing::Values("sqlite", "postgresql"), SqlKindName);

} // namespace
