#include "SCA_DupBatchReporter.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupFilter.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_Utf8.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr SCA_ULONG kWaitMs = 100;
// The longest name of a file.
constexpr std::size_t kFileNameMax = 255;
// The most lists of one run whose file names come out the same.
constexpr SCA_ULONG kMaxNumber = 100000;

} // namespace

SCA_DupBatchReporter::SCA_DupBatchReporter(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* settings)
    : SCA_DupJobThread("SCA_DupBatchReporter"), m_config(config), m_userConfig(userConfig), m_settings(settings)
{
    m_status = 1;
}

SCA_DupBatchReporter::~SCA_DupBatchReporter()
{
    StopAll();
}

int SCA_DupBatchReporter::SaveReports(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_SearchRuleSet* rules,
                                      const char* directory)
{
    if (GetProcessStatus() == SCA_STATUS_IDLE) {
        m_report = report;
        m_format = format;
        m_mode = mode;
        m_rules = rules;
        // A directory that does not fit is refused whole: a cut one would
        // name another place.
        if (!directory || std::strlen(directory) >= sizeof(m_directory)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupBatchReporter::SaveReports: reports directory is invalid");
            return 0;
        }
        std::strcpy(m_directory, directory);
    }
    return StartProcess();
}

int SCA_DupBatchReporter::StartProcess()
{
    return StartJob("SCA_DupBatchReporter::StartProcess: already running.",
                    "SCA_DupBatchReporter::StartProcess: cannot start process thread");
}

SCA_ULONG SCA_DupBatchReporter::ThreadFunc()
{
    return EndJob(DoSaveReports());
}

int SCA_DupBatchReporter::DoSaveReports()
{
    if (!m_report || !m_rules)
        return 0;
    // Each file carries its list's name in its title; the report shown in
    // the window and saved later keeps its own.
    struct TitleBack {
        SCA_DupReport* report;
        std::string title;
        ~TitleBack() { report->SetReportTitle(title.c_str()); }
    } titleBack{m_report, m_report->GetReportTitle() ? m_report->GetReportTitle() : ""};
    SCA_ULONG count = m_rules->Count();
    SCA_ULONG position = 0;
    std::set<std::string> taken;
    for (SCA_ListItem<SCA_SearchRuleList*>& item : *m_rules) {
        ++position;
        if (GetStopEvent()->Wait(0) != SCA_WAIT_TIMEOUT)
            break;
        SetStatusString("Please Wait, Exporting Report " SCA_FMT_UL " of " SCA_FMT_UL " ...", position, count);
        const char* listName = item.name ? item.name : "";
        if (!item.element || !item.element->Init(m_config, m_userConfig, m_settings)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupBatchReporter::DoSaveReports: cannot init filter - %s",
                       SCA_ShownName(listName).c_str());
            return 0;
        }
        char path[SCA_PATH_SIZE];
        if (!BuildReportPath(m_config, m_format, m_directory, listName, path, sizeof(path), &taken)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupBatchReporter::DoSaveReports: cannot build report file name - %s",
                       SCA_ShownName(listName).c_str());
            return 0;
        }
        m_report->SetReportTitle(("Duplicate Files Report - " + std::string(listName)).c_str());
        if (!DoSaveReport(path, item.element))
            return 0;
        if (GetStopEvent()->Wait(0) == SCA_WAIT_OK)
            break;
        SetProgress(static_cast<SCA_ULONG>(static_cast<SCA_UINT64>(position) * 100 / count));
    }
    return 1;
}

int SCA_DupBatchReporter::BuildReportPath(SPP_Config* config, SCA_ULONG format, const char* directory,
                                          const char* listName, char* path, SCA_ULONG size,
                                          std::set<std::string>* taken)
{
    const char* ext = SPP_GetReportFileExt(format);
    if (!ext || !directory || !path || size == 0)
        return 0;
    const char* family = SPP_GetFamilyName(config ? config->GetProductType() : SPP_PRODUCT_SERVER);
    char cleanName[SCA_NAME_SIZE];
    SCA_NormalizeFileName(listName ? listName : "", cleanName, sizeof(cleanName));
    // Each list of a run writes a file of its own: one whose name comes out
    // as an earlier list's is numbered, never written over that one.
    for (SCA_ULONG number = 1; number <= kMaxNumber; ++number) {
        const std::string mark = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
        // A file name holds 255 bytes at most: a long list name is cut at a
        // character's end so that its file can be made.
        const std::string fixed = std::string(family) + " Report " + mark + "." + ext;
        std::string clean = cleanName;
        const std::size_t room = fixed.size() < kFileNameMax ? kFileNameMax - fixed.size() : 0;
        if (clean.size() > room)
            clean.resize(SCA_Utf8CutLength(clean, room));
        char name[SCA_PATH_SIZE + SCA_NAME_SIZE + 64];
        std::snprintf(name, sizeof(name), "%s/%s Report %s%s.%s", directory, family, clean.c_str(), mark.c_str(), ext);
        if (!SCA_NormalizeLocalPath(name, path, size, 1))
            return 0;
        if (!taken || taken->insert(path).second)
            return 1;
    }
    path[0] = 0;
    return 0;
}

int SCA_DupBatchReporter::DoSaveReport(const char* path, SCA_SearchRuleList* rules)
{
    auto filter = std::make_unique<SCA_DupFilter>(m_config, m_userConfig, m_settings);
    if (!filter->SetFilter(m_report, rules))
        return 0;
    while (filter->GetProcessStatus() == SCA_STATUS_RUNNING) {
        if (GetStopEvent()->Wait(kWaitMs) == SCA_WAIT_OK) {
            filter->StopProcess();
            return 0;
        }
    }
    // StopProcess sets the status back to 10: read the end state first.
    SCA_ULONG filterStatus = filter->GetProcessStatus();
    filter->StopProcess();
    if (filterStatus != SCA_STATUS_COMPLETED)
        return 0;

    auto reporter = std::make_unique<SCA_DupReporter>(m_config, m_userConfig, m_settings);
    reporter->SetFilterActive(1);
    reporter->SetFilteredSets(filter->GetFilteredSets());
    reporter->SetMaxFilteredSpace(filter->GetMaxFilteredSpace());
    // Batch mode 2 asks for every set with every file: the full report.
    SCA_ULONG reportMode = m_mode;
    switch (m_mode) {
    case 0: reporter->SetMaxSet(10); break;
    case 1: reporter->SetMaxSet(100); break;
    case 2:
        reporter->SetMaxSet(1000000);
        reportMode = 5;
        break;
    default: break;
    }
    if (!reporter->StartExport(m_report, m_format, reportMode, path))
        return 0;
    while (reporter->GetProcessStatus() == SCA_STATUS_RUNNING) {
        if (GetStopEvent()->Wait(kWaitMs) == SCA_WAIT_OK)
            return 0;
    }
    return reporter->GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
}
