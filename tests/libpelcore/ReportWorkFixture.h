// Fixture of the report worker, loader and batch reporter tests: a report
// manager on a sandbox reports directory, reports whose duplicate files
// exist on disk, and the expected owners of a report computed apart from
// the code under test.
#pragma once

#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "RunTool.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_UserList.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pelmr_test {

// Runs a checking command on a written file: "{}" in it stands for the file,
// "{check}" for the export checker of these tests (check_export.py, taken
// from the source tree). The command's exit code; what it prints goes to
// *output.
inline int CheckWrittenFile(std::vector<std::string> args, const fs::path& file, std::string* output)
{
    for (std::string& a : args)
        if (a == "{}")
            a = file.string();
        else if (a == "{check}")
            a = (fs::path(PELMR_TESTS_DIR) / "libpelcore" / "output" / "check_export.py").string();
    return RunTool(args, output);
}

class ReportWorkFixture : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
        m_manager = std::make_unique<SCA_DupReportManager>(m_product.get(), m_user.get(), nullptr);
        ASSERT_EQ(m_manager->Init(), 1);
    }
    void TearDown() override
    {
        m_manager.reset();
        DupConfigFixture::TearDown();
    }

    std::unique_ptr<SCA_DupReport> NewReport()
    {
        return std::make_unique<SCA_DupReport>(m_product.get(), m_user.get(), nullptr);
    }

    // A report of sets of two files each, all written under dir in the
    // sandbox; the label names it.
    std::unique_ptr<SCA_DupReport> MakeReport(const std::string& label, SCA_ULONG sets, bool onDisk = true)
    {
        auto r = NewReport();
        r->SetLabel(label.c_str());
        r->SetHostName("host");
        r->SetDate("2025/03/04");
        r->SetTime(("05:06:" + label).c_str());
        std::string dir = (Root() / "tree" / label).string();
        for (SCA_ULONG i = 0; i < sets; ++i) {
            std::string a = "a" + std::to_string(i) + ".dat", b = "b" + std::to_string(i) + ".txt";
            if (onDisk) {
                Own(WriteFile("tree/" + label + "/" + a, "x"), 2 * i);
                Own(WriteFile("tree/" + label + "/" + b, "x"), 2 * i + 1);
            }
            AddTestSet(*r, 100 + i, {{dir, a}, {dir, b}});
        }
        return r;
    }

    // Run as root, the files get one of three owners in turn, so that the
    // owner lookup meets several users.
    static void Own(const fs::path& file, SCA_ULONG n)
    {
        static const uid_t owners[] = {0, 1, 2};
        if (geteuid() == 0) {
            ASSERT_EQ(lchown(file.c_str(), owners[n % 3], static_cast<gid_t>(-1)), 0);
        }
    }

    SCA_ULONG Store(const std::string& label, SCA_ULONG sets = 3)
    {
        auto r = MakeReport(label, sets);
        SCA_ULONG id = SCA_NONE;
        EXPECT_EQ(m_manager->AddReport(nullptr, r.get(), &id, nullptr), 1);
        return id;
    }

    // Index entries of the stored ids, for the report lists of the starters.
    void FillList(SCA_List<SCA_DupReportInfo*>* list, const std::vector<SCA_ULONG>& ids)
    {
        for (SCA_ULONG id : ids) {
            SCA_DupReportInfo* info = nullptr;
            ASSERT_EQ(m_manager->GetReportInfo(0, id, &info), 1);
            list->AddItemToTail(info);
        }
    }

    // Owner name -> (files, bytes) of the report's files, read with lstat.
    static std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> ExpectedOwners(SCA_DupReport* r)
    {
        std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> out;
        for (auto& s : *r->GetSetList())
            for (auto& f : *s.element->GetFileList()) {
                std::string path =
                    std::string(r->GetPathHash()->GetPath(f.element->GetPathId())) + "/" + f.element->GetName();
                struct stat st;
                if (lstat(path.c_str(), &st) != 0)
                    continue;
                struct passwd* pw = getpwuid(st.st_uid);
                std::string name = pw ? pw->pw_name : std::to_string(st.st_uid);
                out[name].first += 1;
                out[name].second += s.element->GetFileSize();
            }
        return out;
    }

    static std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> Owners(SCA_DupReport* r)
    {
        std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> out;
        for (auto& item : *r->GetUserList())
            out[item.element->GetUserName()] = {item.element->GetTotalFiles(), item.element->GetTotalSpace()};
        return out;
    }

    // Polls a worker until it leaves 11 (running).
    template <class W>
    static SCA_ULONG WaitDone(W* w)
    {
        while (w->GetProcessStatus() == SCA_STATUS_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return w->GetProcessStatus();
    }

    std::unique_ptr<SCA_DupReportManager> m_manager;
};

} // namespace pelmr_test
