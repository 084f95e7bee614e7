#include "SCA_DupReportLoader.h"

#include "SCA_DupReport.h"
#include "SCA_Report.h"

#include <cstdio>

SCA_DupReportLoader::SCA_DupReportLoader(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                                         SCA_PelimorInterface* server)
    : m_config(config), m_userConfig(userConfig), m_params(params), m_server(server),
      m_users("SCA_DupReportLoader", this, GetStopEvent())
{
    m_state.SetStatusString("Operation In Progress, Please Wait ...");
    m_status = 1;
}

SCA_DupReportLoader::~SCA_DupReportLoader()
{
    StopAll();
}

int SCA_DupReportLoader::LoadUsers(SCA_DupReport* report)
{
    m_users.ResetProcessed();
    m_report = report;
    m_mode = 8;
    return StartProcess();
}

int SCA_DupReportLoader::StartProcess()
{
    if (GetProcessStatus() != SCA_STATUS_IDLE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportLoader::StartProcess: already running.");
        return 0;
    }
    SetProcessStatus(SCA_STATUS_RUNNING);
    SetProgress(0);
    m_usersProgress = 0;
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupReportLoader::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")", error);
        m_state.SetStatusString("Error");
        SetProcessStatus(SCA_STATUS_FAILED);
        SetProgress(0);
        return 0;
    }
    return 1;
}

int SCA_DupReportLoader::StopAll()
{
    if (IsRunning())
        Unlock("SCA_DupReportLoader");
    SetProcessStatus(SCA_STATUS_IDLE);
    return 1;
}

void SCA_DupReportLoader::SetEndNotice(std::function<void()> notice)
{
    std::lock_guard<std::mutex> hold(m_noticeLock);
    m_endNotice = std::move(notice);
}

int SCA_DupReportLoader::DoLoadUsers(SCA_DupReport* report, int* stopped)
{
    int result = m_users.Run(report);
    if (stopped)
        *stopped = result == SCA_DupUserLoader::kStopped ? 1 : 0;
    return result == SCA_DupUserLoader::kFailed ? 0 : 1;
}

SCA_ULONG SCA_DupReportLoader::ThreadFunc()
{
    int ok = 0;
    switch (m_mode) {
    case 0: ok = DoDownloadReport(); break;
    case 1: ok = DoExportReports(); break;
    case 2: ok = DoImportReports(); break;
    case 3: ok = DoDeleteReports(); break;
    case 4: ok = DoSaveSummaryReport(); break;
    case 6: ok = DoClassifyReports(); break;
    case 7: ok = DoSearchFiles(); break;
    case 9: ok = DoArchiveReports(); break;
    case 8: {
        int stopped = 0;
        ok = DoLoadUsers(m_report, &stopped);
        break;
    }
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportLoader::ThreadFunc: unsupported process mode - %ld",
                   static_cast<long>(static_cast<SCA_LONG>(m_mode)));
        ok = 0;
        break;
    }
    if (ok) {
        SetProgress(100);
        m_state.SetStatusString("Operation Successfully Completed");
        SetProcessStatus(SCA_STATUS_COMPLETED);
    } else {
        m_state.SetStatusString("Operation Failed");
        SetProgress(0);
        SetProcessStatus(SCA_STATUS_FAILED);
    }
    std::lock_guard<std::mutex> hold(m_noticeLock);
    if (m_endNotice)
        m_endNotice();
    return ok ? 1 : 0;
}
