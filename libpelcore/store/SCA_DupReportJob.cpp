/*
 * Starters check their arguments, keep them in members and only then call StartProcess, which a
 * derived class supplies. The job's mode code then takes its loop steps from Pass, a bundle of the
 * kept pointers and callbacks that call back into this object. A stop request reaches both the
 * loops and the owner lookup through the one stop event of the thread base.
 */
#include "SCA_DupReportJob.h"

#include "SCA_DupReportInfo.h"
#include "SCA_Path.h"
#include "SCA_Report.h"

#include <cstring>

namespace {

// The stop test of the per-report loops.
constexpr SCA_ULONG kReportWaitMs = 100;

} // namespace

SCA_DupReportJob::SCA_DupReportJob(const char* owner, SPP_Config* config, SCA_DupConfigUser* userConfig,
                                   SCA_ConfigObj* settings)
    : SCA_DupJobThread(owner), m_config(config), m_userConfig(userConfig), m_settings(settings),
      m_users(owner, this, GetStopEvent())
{
}

int SCA_DupReportJob::StartOnReports(SCA_List<SCA_DupReportInfo*>* reports, const char* invalidList, SCA_ULONG mode,
                                     const std::function<int()>& prepare)
{
    if (!reports || reports->Count() == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", invalidList);
        return 0;
    }
    // Runs before the list and mode are stored, so a refusal leaves those two as they were.
    if (prepare && !prepare())
        return 0;
    // Only the pointer is kept: the caller's list must outlive the run.
    m_reportList = reports;
    m_mode = mode;
    return StartProcess();
}

int SCA_DupReportJob::StartOnFiles(SCA_List<SCA_ULONG>* files, const char* invalidList, SCA_ULONG mode)
{
    if (!files || files->Count() == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", invalidList);
        return 0;
    }
    m_fileList = files;
    m_mode = mode;
    return StartProcess();
}

int SCA_DupReportJob::CopyWhole(char* buffer, std::size_t size, const char* text)
{
    if (!text || !*text)
        return 0;
    std::size_t length = std::strlen(text);
    // Equality is refused too, since the terminator needs a byte: a buffer of 8 takes 7
    // characters.
    if (length >= size)
        return 0;
    std::memcpy(buffer, text, length + 1);
    return 1;
}

int SCA_DupReportJob::KeepDirectory(const char* directory, const char* invalid)
{
    if (!directory || !*directory || !SCA_IsPathExists(directory) ||
        !CopyWhole(m_directory, sizeof(m_directory), directory)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", invalid);
        return 0;
    }
    return 1;
}

int SCA_DupReportJob::KeepFileName(const char* fileName, const char* invalid)
{
    if (!CopyWhole(m_fileName, sizeof(m_fileName), fileName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", invalid);
        return 0;
    }
    return 1;
}

// Copies the list pointer as it is now, so call it after the starter has stored the list. The
// callbacks capture this and the doing pointer, so the job and that text must outlive the pass.
SCA_DupReportPass SCA_DupReportJob::Pass(const char* doing, int stopFirst)
{
    SCA_DupReportPass pass;
    pass.config = m_config;
    pass.userConfig = m_userConfig;
    pass.settings = m_settings;
    pass.reports = m_reportList;
    pass.stop = GetStopEvent();
    pass.begin = [this, doing](SCA_ULONG position, SCA_ULONG count) {
        SetStatusString("Please Wait, %s Report " SCA_FMT_UL " of " SCA_FMT_UL " ...", doing, position, count);
    };
    pass.read = [this](SCA_DupReportInfo* info, SCA_DupReport* report, const char* context) {
        return ReadListed(info, report, context);
    };
    if (stopFirst) {
        pass.next = [this](SCA_ULONG position, SCA_ULONG count) {
            // A stop ends the loop here with the percentage unchanged.
            if (GetStopEvent()->Wait(kReportWaitMs) == SCA_WAIT_OK)
                return 0;
            SetProgress(static_cast<SCA_ULONG>(static_cast<SCA_UINT64>(position) * 100 / (count ? count : 1)));
            return 1;
        };
    } else {
        pass.next = [this](SCA_ULONG position, SCA_ULONG count) { return NextReport(position, count); };
    }
    return pass;
}

int SCA_DupReportJob::NextReport(SCA_ULONG position, SCA_ULONG count)
{
    // The product is widened before dividing, so a large position does not overflow: 3 of 8 gives
    // 300 / 8 = 37. A count of 0 divides by 1.
    if (!m_usersProgress)
        SetProgress(static_cast<SCA_ULONG>(static_cast<SCA_UINT64>(position) * 100 / (count ? count : 1)));
    return GetStopEvent()->Wait(kReportWaitMs) == SCA_WAIT_OK ? 0 : 1;
}

int SCA_DupReportJob::DoLoadUsers(SCA_DupReport* report, int* stopped)
{
    int result = m_users.Run(report);
    // A caller that passes null cannot tell a stopped lookup from a finished one.
    if (stopped)
        *stopped = result == SCA_DupUserLoader::kStopped ? 1 : 0;
    return result == SCA_DupUserLoader::kFailed ? 0 : 1;
}
