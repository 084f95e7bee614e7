// The table of analysis views over a report manager of real report files:
// views hold their own copies, outlive their delete while held, serve one
// thread at a time, and their ids are never reused.
#include "DupViewFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace pelmr_test;

namespace {

class DupReportViewTableTest : public DupViewFixture {
protected:
    // A stored report whose label names it.
    SCA_ULONG Add(const std::string& label) { return Save({"host", "input", label, 2, 20}); }
};

TEST_F(DupReportViewTableTest, ViewsHoldCopiesAndOutliveTheirDelete)
{
    for (const char* label : {"keep", "drop", "keep too"})
        Add(label);
    // One view held at a time: holding a view is holding its use.
    for (SCA_ULONG i = 0; i < 3; ++i) {
        SCA_DupReportViewRef view;
        ASSERT_EQ(m_views->AddReportView(0, 1, SCA_DUP_COLUMN_LABEL, SCA_DUP_MATCH_BEGINS, "KEEP", &view), 1);
        EXPECT_EQ(view->GetViewId(), i);
    }
    SCA_DupReportViewRef held;
    ASSERT_EQ(m_views->GetReportView(2, &held), 1);
    std::vector<SCA_ULONG> ids;
    for (auto& item : *held->GetReports())
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<SCA_ULONG>{0, 2}));

    ReportCatcher catcher;
    EXPECT_EQ(m_views->DeleteReportView(2), 1);
    EXPECT_EQ(m_views->DeleteReportView(2), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportViewTable::DeleteReportView: invalid view ID - 2"));
    EXPECT_EQ(held->GetReports()->Count(), 2u); // still whole while held
    held.reset();
    EXPECT_EQ(m_views->GetReportView(2, &held), 0);

    ASSERT_EQ(m_manager->DeleteReport(0, 0, 1), 1);
    ASSERT_EQ(m_views->GetReportView(0, &held), 1);
    SCA_DupReportInfo* copy = nullptr;
    EXPECT_EQ(held->GetReport(0, &copy), 1); // the view's own copy stays
    held.reset();
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &held), 1);
    EXPECT_EQ(held->GetViewId(), 3u); // ids are not reused
}

TEST_F(DupReportViewTableTest, AViewServesOneThreadAtATime)
{
    Add("daily");
    SCA_DupReportViewRef held;
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &held), 1);
    std::atomic<bool> got{false};
    std::thread other([&] {
        SCA_DupReportViewRef mine;
        EXPECT_EQ(m_views->GetReportView(0, &mine), 1);
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    // Another view is not held up by the one held.
    SCA_DupReportViewRef second;
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &second), 1);
    EXPECT_EQ(second->GetViewId(), 1u);
    second.reset();
    held.reset();
    other.join();
    EXPECT_TRUE(got.load());
}

TEST_F(DupReportViewTableTest, ClearAllDropsEveryViewButKeepsTheNextId)
{
    Add("daily");
    SCA_DupReportView* view = nullptr;
    for (SCA_ULONG i = 0; i < 2; ++i)
        ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &view), 1);
    EXPECT_EQ(m_views->ClearAll(), 1);
    SCA_DupReportViewRef held;
    EXPECT_EQ(m_views->GetReportView(0, &held), 0);
    EXPECT_EQ(m_views->GetReportView(1, &held), 0);
    ASSERT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &held), 1);
    EXPECT_EQ(held->GetViewId(), 2u);
}

} // namespace
