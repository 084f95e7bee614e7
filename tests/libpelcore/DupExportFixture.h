// A report, its configurations and a reporter for the tests of the PDF and
// Excel report writers: sets with chosen names, optional categories, and
// the writer called directly (no thread) or through the reporter.
#pragma once

#include "DupReportBuilder.h"
#include "TestSandbox.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SPP_Config.h"

#include <deque>
#include <string>
#include <vector>

namespace pelmr_test {

class DupExportTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_EQ(m_user.InitDefConfig(&m_config), 1);
        m_user.SetMaxExcelLevelItems(1000);
        m_report.SetReportTitle("Test Duplicates Report");
        m_report.GetResults()->AddField("Total Files", "123");
        m_report.GetResults()->AddField("Disk Space", "4.00 KB");
        m_reporter.SetReportMode(SCA_REPORT_MODE_ALL_FILES);
    }

    // count sets of files files each, in /data/set<N>/, sizes 1000 + N.
    void AddSets(SCA_ULONG count, SCA_ULONG files = 2)
    {
        const SCA_UINT64 when = LocalTime(2026, 3, 14, 15, 9);
        for (SCA_ULONG s = 0; s < count; ++s) {
            std::vector<TestFile> list;
            for (SCA_ULONG f = 0; f < files; ++f)
                list.push_back(
                    {"/data/set" + std::to_string(s), "file" + std::to_string(f) + ".bin", when, when, when});
            AddTestSet(m_report, 1000 + s, list);
        }
    }

    // A finished search: start and stop times and the search's texts.
    void MarkFinished(const char* globalId)
    {
        m_report.SetStartTime(LocalTime(2026, 3, 14, 10, 0));
        m_report.SetStopTime(LocalTime(2026, 3, 14, 10, 5));
        m_report.SetCommandName("Nightly Search");
        m_report.SetLabel("Label Of Report");
        m_report.SetGlobalId(globalId);
        m_report.SetInputDescription("/data");
        m_report.SetHostName("host1");
        m_report.SetUserName("user1");
        m_report.SetFilesPerSec(1234.4);
    }

    // Categories of the report's classification, shown by the writers when
    // the category option is on.
    void AddCategories(const std::vector<std::pair<std::string, SCA_UINT64>>& categories)
    {
        ASSERT_EQ(m_user.SetAdvancedOption("Save Selected File Categories", 1), 1);
        SCA_UINT64 total = 0;
        for (const auto& [name, space] : categories) {
            m_names.push_back(name);
            m_categories.push_back(tagSCA_CLS_CATEGORY{});
            tagSCA_CLS_CATEGORY& c = m_categories.back();
            c.name = m_names.back().data();
            c.fileCount = 2;
            c.diskSpace = space;
            m_table.AddItem(&c, c.name);
            total += space;
        }
        m_reporter.SetCategories(&m_table);
        m_reporter.SetCatSpace(total);
        m_reporter.SetCatMode(101);
    }

    std::string Out(const char* name) const { return Path(name).string(); }

    SPP_Config m_config;
    SCA_DupConfigUser m_user{&m_config, nullptr};
    SCA_DupReport m_report{&m_config, &m_user, nullptr};
    SCA_DupReporter m_reporter{&m_config, &m_user, nullptr};
    SCA_CategoryTable m_table;
    std::deque<std::string> m_names;
    std::deque<tagSCA_CLS_CATEGORY> m_categories;
};

} // namespace pelmr_test
