#include "SCA_DupReportLoader.h"

#include "SCA_DupReport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Report.h"

#include <cstdio>

SCA_DupReportLoader::SCA_DupReportLoader(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                                         SCA_PelimorInterface* server)
    : SCA_DupReportJob("SCA_DupReportLoader", config, userConfig, params), m_server(server)
{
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
    return StartJob("SCA_DupReportLoader::StartProcess: already running.",
                    "SCA_DupReportLoader::StartProcess: cannot start process thread", [this] { m_usersProgress = 0; });
}

int SCA_DupReportLoader::StopAll()
{
    if (IsRunning()) {
        // The work ends at its next stop test, but a request or transfer
        // waits on the server without one: a server that stopped answering
        // would hold the stop until its time-out. When the work has not
        // ended after a short grace, its wait is interrupted, which closes
        // the connection.
        if (SCA_Event* stop = GetStopEvent())
            stop->Set();
        if (m_server && Wait(kStopGraceMs) != 1)
            m_server->GetNetTransport()->Interrupt();
        Unlock("SCA_DupReportLoader");
        if (m_server)
            m_server->GetNetTransport()->ClearInterrupt();
    }
    SetProcessStatus(SCA_STATUS_IDLE);
    return 1;
}

void SCA_DupReportLoader::SetEndNotice(std::function<void()> notice)
{
    std::lock_guard<std::mutex> hold(m_noticeLock);
    m_endNotice = std::move(notice);
}

SCA_ULONG SCA_DupReportLoader::ThreadFunc()
{
    int ok = 0;
    m_errorCode = 0;
    m_failureReason.clear();
    SCA_ThreadErrors errors;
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
    // A step that knew its reason better (an export's writer) has set it.
    if (!ok && m_failureReason.empty())
        m_failureReason = errors.First();
    SCA_ULONG result = EndJob(ok);
    std::lock_guard<std::mutex> hold(m_noticeLock);
    if (m_endNotice)
        m_endNotice();
    return result;
}
