// Opening search results: a command's last report in the results window, and
// a report of the ODBC reports database.
#include "SCA_ClientRulesWriteBack.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_DatabaseLogon.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReporter.h"
#include "SCA_DupReporterSql.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_Escape.h"
#include "SCA_LoaderProgressDlg.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_SqlReportsDlg.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>

namespace {

// From this many duplicate files on, a download runs in the loader's thread
// behind a progress dialog; below it the call itself is short.
constexpr SCA_ULONG kLoaderThreshold = 100000;
// Above this many files a database load shows a progress dialog.
constexpr SCA_ULONG kSqlDialogThreshold = 50000;
constexpr SCA_ULONG kSqlReportType = 201;

} // namespace

int SCA_PelimorCln::LoadReport(SCA_ULONG reportId, SCA_DupReport* report, SCA_SearchRuleSet* rules,
                               const std::function<void()>& whileLoading)
{
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!client)
        return 0;
    SCA_ULONG status = 0, dupFiles = 0;
    char date[SCA_DATE_SIZE] = {}, time[SCA_DATE_SIZE] = {};
    SCA_DupReportLoader loader(&m_serverConfig, &m_serverUser, GetParams(), client);
    loader.SetStatusString("%s", "Loading Duplicate Files Search Report ...");
    // One trip to the call helper's thread asks for the status and the
    // rules, then downloads a short report or starts the loader on a long
    // one, so that the GUI thread's work alongside overlaps the download.
    int rulesCame = 0, downloaded = 0, started = 0;
    std::string why;
    if (!Call(
            [&] {
                if (!client->GetReportInfo(0, reportId, &status, date, time, &dupFiles))
                    return 0;
                if (status != SCA_STATUS_COMPLETED || dupFiles == 0 || !(rulesCame = client->GetCustomRules(rules)))
                    return 1;
                if (dupFiles < kLoaderThreshold)
                    downloaded = client->GetLocalReport(reportId, report, &why);
                else
                    started = loader.DownloadReport(reportId, report);
                return 1;
            },
            whileLoading)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::LoadReport: Cannot get report status for - %lu",
                   static_cast<unsigned long>(reportId));
        return 0;
    }
    if (status != SCA_STATUS_COMPLETED || dupFiles == 0) {
        SCA_Prompt::Information(this, "Message", "No duplicate files search results to display.");
        return 0;
    }
    if (!rulesCame)
        return 0;
    if (dupFiles < kLoaderThreshold) {
        if (!downloaded) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::LoadReport: Cannot download report - %lu%s%s",
                       static_cast<unsigned long>(reportId), why.empty() ? "" : ": ", why.c_str());
            return 0;
        }
        return 1;
    }
    if (!started) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::LoadReport: Cannot start download operation");
        return 0;
    }
    SCA_LoaderProgressDlg dialog(this, &loader);
    // The loader's end closes the dialog at once; the dialog's own poll
    // still shows the progress. A download that ended before this is seen
    // by the dialog's first poll when it shows.
    loader.SetEndNotice(dialog.EndNotice());
    if (!dialog.StartProcess()) {
        loader.StopAll();
        return 0;
    }
    int finished = dialog.exec() == 1;
    // A cancel leaves the loader running: it is stopped before the report,
    // which it fills, can be touched or discarded. A cancel opens nothing,
    // even when the download ended meanwhile.
    if (!finished || loader.GetProcessStatus() != SCA_STATUS_COMPLETED) {
        const bool failed = finished || loader.GetProcessStatus() == SCA_STATUS_FAILED;
        loader.StopAll();
        // Read once the loader's thread has ended: a canceled one may still
        // be writing it.
        SCA_ULONG error = loader.GetErrorCode();
        // The user's own cancel is no error: only a download that failed
        // is reported.
        if (failed && loader.GetFailureReason().empty())
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::LoadReport: Cannot download report - %lu (ERR:%lu)",
                       static_cast<unsigned long>(reportId), static_cast<unsigned long>(error));
        else if (failed)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::LoadReport: Cannot download report - %lu: %s",
                       static_cast<unsigned long>(reportId), loader.GetFailureReason().c_str());
        return 0;
    }
    return 1;
}

int SCA_PelimorCln::ViewReport(SCA_ULONG reportId)
{
    SCA_DupReport report(&m_serverConfig, &m_serverUser, GetParams());
    SCA_SearchRuleSet rules(&m_serverUser);
    SCA_ClientUpdateLock lock(&m_session);
    // The window is built while its report and rules come (it reads neither
    // until it is given the report), and goes before both.
    std::unique_ptr<SCA_DupResultsDlg> results;
    if (!LoadReport(reportId, &report, &rules,
                    [&] {
                        results = std::make_unique<SCA_DupResultsDlg>(this, this, &m_serverConfig, &m_serverUser,
                                                                      GetParams(), &rules, nullptr);
                    }) ||
        !results)
        return 0;
    SCA_ClientRulesWriteBack writeBack(&rules);
    results->SetReport(&report);
    results->SetSettingsUser(&m_clientUser);
    if (!results->UpdateDialog())
        return 0;
    results->exec();
    return SendCustomRules(&writeBack);
}

int SCA_PelimorCln::SendCustomRules(SCA_ClientRulesWriteBack* writeBack)
{
    SCA_ClientRulesWriteBack::Login login;
    login.host = m_clientUser.GetConnectHostName();
    login.port = m_clientUser.GetConnectControlPort();
    login.user = m_clientUser.GetConnectUserName();
    login.password = m_clientUser.GetConnectPassword();
    return writeBack->Send(
        this, m_session.GetInterface(), [this](const std::function<int()>& call) { return Call(call); }, login);
}

void SCA_PelimorCln::ViewCommandReport()
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG id = m_session.GetSelectedCommand();
    if (id == SCA_NONE) {
        SCA_Prompt::Information(this, "Message", "Please, select a duplicate files search command.");
        return;
    }
    QString name = m_commandView->currentItem()->text(1);
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG status = 0, lastTask = 0, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
    if (!Call([&] { return client->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errors); })) {
        ReportRefusal("Cannot get command status for - %s", SCA_ShownName(name.toUtf8().constData()).c_str());
        return;
    }
    if (lastReport != SCA_NONE && dupFiles != 0)
        ViewReport(lastReport);
    else
        SCA_Prompt::Information(this, "Message", "No duplicate files search results to display.");
}

void SCA_PelimorCln::ViewDatabaseReports()
{
    // The cache is refreshed when a server is there.
    if (m_session.GetInterface())
        LoadServerConfig();
    SCA_SqlManager sql(&m_serverConfig, &m_serverUser, GetParams());
    SCA_SearchRuleSet rules(&m_serverUser);
    if (!m_serverUser.GetEnableOdbc()) {
        SCA_Prompt::Information(this, "Message",
                                "In order to enable the reports database, open the 'Options' dialog\n"
                                "and specify a valid ODBC data source, user name and password.");
        return;
    }
    // The settings hold the passwords the server keeps as placeholders: the
    // user types them for this connection only.
    std::string source, password;
    SCA_WipeGuard wipeSource(source);
    SCA_WipeGuard wipePassword(password);
    if (!SCA_DatabaseLogon(this, &m_serverUser, &source, &password))
        return;
    char error[SCA_PATH_SIZE] = {};
    int connected = sql.Connect(source.c_str(), m_serverUser.GetOdbcUser(), password.c_str(), error, sizeof(error));
    if (!connected) {
        QString text = "Unable to connect to the specified ODBC data source.";
        if (error[0])
            text += "\n" + QString::fromUtf8(error);
        SCA_Prompt::Critical(this, "Error", text);
        return;
    }
    SCA_DupReporterSql sqlReporter(&m_clientConfig, &m_clientUser, GetParams(), &sql);
    SCA_SqlReportsDlg dialog(this, &m_clientConfig, &m_clientUser, GetParams(), &sql, &sqlReporter, kSqlReportType);
    if (!dialog.FillDialog() || dialog.exec() != QDialog::Accepted)
        return;
    SCA_SqlReportInfo* chosen = dialog.GetSelectedReport();
    if (dialog.GetNoOpen() || !chosen)
        return;
    if (chosen->GetReportType() != kSqlReportType) {
        SCA_Prompt::Critical(this, "Error", "Unsupported report type.");
        return;
    }
    SCA_DupReport report(&m_clientConfig, &m_clientUser, GetParams());
    SCA_DupReporter reporter(&m_clientConfig, &m_clientUser, GetParams());
    if (!reporter.StartProcess(&sql, &report, chosen->GetReportId(), 8))
        return;
    if (chosen->GetTotalFiles() <= kSqlDialogThreshold) {
        // A short wait, but never a sleep here: the window keeps painting
        // while a timer looks at the reporter.
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (reporter.GetProcessStatus() != SCA_STATUS_RUNNING)
                wait.quit();
        });
        poll.start(100);
        if (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
            wait.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        SCA_LoaderProgressDlg progress(this, &reporter);
        if (!progress.StartProcess()) {
            reporter.StopAll();
            return;
        }
        progress.exec();
    }
    if (reporter.GetProcessStatus() != SCA_STATUS_COMPLETED) {
        reporter.StopAll();
        return;
    }
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!client) {
        CheckConnected(1);
        return;
    }
    SCA_ClientUpdateLock lock(&m_session);
    if (!Call([&] { return client->GetCustomRules(&rules); }))
        return;
    SCA_ClientRulesWriteBack writeBack(&rules);
    SCA_DupResultsDlg results(this, this, &m_serverConfig, &m_serverUser, GetParams(), &rules, &report);
    results.SetSettingsUser(&m_clientUser);
    if (!results.UpdateDialog())
        return;
    results.exec();
    SendCustomRules(&writeBack);
}
