// Fixture of the analysis-view tests: a report manager over a sandbox
// reports directory with its view table, and reports saved through it with
// chosen hosts, inputs, labels, counters and owners.
#pragma once

#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReportViewTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmr_test {

struct TestOwner {
    std::string name;
    SCA_ULONG files;
    SCA_UINT64 space;
};

struct TestReport {
    std::string host;
    std::string signature;
    std::string label;
    SCA_ULONG dupFiles = 0;
    SCA_UINT64 dupSpace = 0;
    std::vector<TestOwner> owners = {};
    std::string date = "2025/03/04";
    std::string time = "05:06:07";
    std::string title = "Nightly";
    std::string command = "scan";
    // A stopped search's report carries SCA_STATUS_CANCELED.
    SCA_ULONG processStatus = SCA_STATUS_COMPLETED;
    // The moment that orders reports of one input (0: none, as the texts'
    // reports of old files).
    SCA_UINT64 absTime = 0;
};

// The report of a test description, with one set so that it is a real
// search result, and the counters and owners asked for.
inline void FillTestReport(SCA_DupReport& r, const TestReport& t)
{
    AddTestSet(r, 10, {{"/d", "a"}, {"/d", "b"}});
    r.SetHostName(t.host.c_str());
    r.SetInputSignature(t.signature.c_str());
    r.SetInputDescription(("dirs of " + t.signature).c_str());
    r.SetLabel(t.label.c_str());
    r.SetDate(t.date.c_str());
    r.SetTime(t.time.c_str());
    r.SetReportTitle(t.title.c_str());
    r.SetCommandName(t.command.c_str());
    r.SetDupFiles(t.dupFiles);
    r.SetDiskSpace(t.dupSpace);
    r.SetProcessStatus(t.processStatus);
    if (t.absTime)
        r.SetAbsTime(t.absTime);
    r.GetUserList()->ClearAll();
    for (const TestOwner& o : t.owners) {
        SCA_UserInfo* info = nullptr;
        ASSERT_EQ(r.GetUserList()->AddUser(o.name.c_str(), &info), 1);
        info->SetTotalFiles(o.files);
        info->SetTotalSpace(o.space);
    }
}

class DupViewFixture : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
        m_user->SetMaxReportsInDatabase(100000);
        m_manager = std::make_unique<SCA_DupReportManager>(m_product.get(), m_user.get(), nullptr);
        ASSERT_EQ(m_manager->Init(), 1);
        m_views = std::make_unique<SCA_DupReportViewTable>(m_manager.get());
    }
    void TearDown() override
    {
        m_view = nullptr;
        m_views.reset();
        m_manager.reset();
        DupConfigFixture::TearDown();
    }

    SCA_ULONG Save(const TestReport& t)
    {
        SCA_DupReport r(m_product.get(), m_user.get(), nullptr);
        FillTestReport(r, t);
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(m_manager->AddReport(nullptr, &r, &id, nullptr), 1);
        return id;
    }

    // A view over every stored report, analysed with the type.
    SCA_DupReportView* Analyse(SCA_ULONG type)
    {
        m_view = nullptr;
        EXPECT_EQ(m_views->AddReportView(0, 0, 0, 0, "", &m_view), 1);
        if (m_view) {
            EXPECT_EQ(m_view->AnalyzeReports(nullptr, type), 1);
        }
        return m_view;
    }

    template <class T>
    static std::vector<std::pair<std::string, T>> Items(SCA_List<T>* list)
    {
        std::vector<std::pair<std::string, T>> items;
        for (auto& item : *list)
            items.push_back({item.name ? item.name : "", item.element});
        return items;
    }

    std::unique_ptr<SCA_DupReportManager> m_manager;
    std::unique_ptr<SCA_DupReportViewTable> m_views;
    SCA_DupReportView* m_view = nullptr;
};

} // namespace pelmr_test
