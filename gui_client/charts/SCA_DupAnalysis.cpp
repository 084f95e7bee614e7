/*
 * Runs the analyses the reports dialog offers across many reports and shows each result in its own
 * modal dialog. Request adds a view on the server, has it analysed, copies the result into a local
 * object and then deletes the server's view; Show wraps that with the refusal box and the dialog
 * chosen by mode. ViewDiskUsageChart takes another path: a loader feeds the chosen reports to a
 * classifier behind a progress dialog, and the categories that come out are drawn twice, by space
 * and by file count. Server calls made by Request pass through Call, which picks the route, and
 * m_failure carries the reason for a failed request from Request to Show.
 */
#include "SCA_DupAnalysis.h"

#include "SCA_BarsChartDlg.h"
#include "SCA_CatReport.h"
#include "SCA_ChartDlg.h"
#include "SCA_ClientCall.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportView.h"
#include "SCA_Owner.h"
#include "SCA_PelimorInterface.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Reported under the reports dialog, whose commands these are.
void Report(const char* format, const char* operation)
{
    // The format must hold exactly one string placeholder, because operation is the one argument
    // passed on with it.
    SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__)(SCA_LEVEL_ERROR, format, operation);
}

// This table and kKind are indexed by the analysis mode, so their order must match modes 0, 1 and
// 2; the range check at the top of Request keeps the index within them.
const char* const kOperation[3] = {"AnalyzeHosts", "AnalyzeUsers", "AnalyzeHistory"};
const char* const kKind[3] = {"hosts", "users", "history"};

} // namespace

// The pointers are stored and not deleted here, so what they point to must outlive this object.
SCA_DupAnalysis::SCA_DupAnalysis(SCA_ClientCall* call, SCA_PelimorInterface* server, SPP_Config* config,
                                 SCA_DupConfigUser* user, SCA_ConfigObj* params)
    : m_call(call), m_server(server), m_config(config), m_user(user), m_params(params)
{
}

int SCA_DupAnalysis::Call(const std::function<int()>& call)
{
    // A runner that has been set takes precedence even when a call helper was given too.
    if (m_runner)
        return m_runner(call);
    // With neither a runner nor a helper the call blocks the calling thread until it returns.
    return m_call ? m_call->Run(call) : call();
}

int SCA_DupAnalysis::Request(SCA_ULONG mode, const SCA_DupAnalysisFilter& filter, SCA_DupReportView* view)
{
    // A mode of 3 or more would index past the operation and kind tables, so it is turned away
    // before any server call.
    if (mode > 2 || !m_server || !view)
        return 0;
    const char* operation = kOperation[mode];
    // A null value is treated as an empty one, so the test of its first character below is always
    // valid.
    const char* value = filter.value ? filter.value : "";
    SCA_ULONG viewId = SCA_NONE;
    m_failure.clear();
    SCA_PelimorInterface* server = m_server;
    // What failed, with the server's reason or why none came.
    auto failed = [this, server](const std::string& what) {
        // The server's reason is used only when the last call got an answer; otherwise the text
        // says why none came.
        m_failure = SCA_WithReason(what, server->WasAnswered() ? server->GetLastReason() : server->NoAnswerText());
    };
    // The second argument switches the filter on: an empty value gives 0 and the view covers every
    // report, while a value such as "abc" gives 1. The call writes the new view's id through the
    // last argument, and the later calls need that id.
    if (!Call([&] { return m_server->AddReportView(0, value[0] ? 1 : 0, filter.field, filter.op, value, &viewId); })) {
        Report("SCA_DupReportsDlg::%s: cannot add report view", operation);
        failed(std::string("Cannot perform ") + kKind[mode] + " analysis");
        return 0;
    }
    int ok = 1;
    // The steps form a chain: the results are fetched only after the analysis succeeded, and
    // either failure sets ok to 0 but still falls through to the deletion below.
    if (!Call([&] { return m_server->AnalyzeReports(viewId, mode); })) {
        SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__)(
            SCA_LEVEL_ERROR, "SCA_DupReportsDlg::%s: Cannot perform %s analysis operation.", operation, kKind[mode]);
        failed(std::string("Cannot perform ") + kKind[mode] + " analysis");
        ok = 0;
    } else if (!Call([&] { return m_server->GetReportView(viewId, view); })) {
        SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__)(
            SCA_LEVEL_ERROR, "SCA_DupReportsDlg::%s: Cannot get %s analysis results.", operation, kKind[mode]);
        failed(std::string("Cannot get ") + kKind[mode] + " analysis results");
        ok = 0;
    }
    // The server keeps nothing for the client, whatever happened above;
    // a server that did not answer is not waited for again (it drops the
    // connection's views with the connection).
    if (ok || server->WasAnswered())
        Call([&] { return m_server->DeleteReportView(viewId); });
    // The result of the deletion is not looked at, so a view already copied still counts as a
    // success.
    return ok;
}

int SCA_DupAnalysis::Show(QWidget* parent, SCA_ULONG mode, const SCA_DupAnalysisFilter& filter)
{
    // The dialogs get a bare pointer to this view, so it is declared before the dialog and is
    // destroyed after it.
    auto view = std::make_unique<SCA_DupReportView>(nullptr, 0);
    // A failure is told at once over the window the user asked in.
    SCA_RefusalBox refusal(parent);
    if (!Request(mode, filter, view.get())) {
        if (!m_failure.empty())
            refusal.ShowText(m_failure);
        return 0;
    }
    // One base pointer serves the three dialog types, but FillDialog is called on the concrete
    // type before the move into it.
    std::unique_ptr<QDialog> dialog;
    if (mode == 0) {
        auto hosts = std::make_unique<SCA_DupHostsDlg>(parent, m_config, m_user, view.get());
        hosts->FillDialog();
        dialog = std::move(hosts);
    } else if (mode == 1) {
        auto users = std::make_unique<SCA_DupUsersDlg>(parent, m_config, m_user, view.get());
        users->FillDialog();
        dialog = std::move(users);
    } else {
        auto history = std::make_unique<SCA_DupHistoryDlg>(parent, m_config, m_user, view.get());
        history->FillDialog();
        dialog = std::move(history);
    }
    dialog->exec();
    dialog.reset();
    return 1;
}

int SCA_DupAnalysis::ViewDiskUsageChart(QWidget* parent, SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG mode,
                                        SCA_SearchRuleList* rules, const char* description)
{
    auto report = SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__);
    if (!reports || reports->Count() == 0) {
        QMessageBox::information(parent, QStringLiteral("Message"), QStringLiteral("Select one or more reports."),
                                 QMessageBox::Ok);
        return 0;
    }
    // The classifier is released through its Destroy method, which the custom deleter calls on
    // every return path below.
    std::unique_ptr<SCA_DupClassifier, void (*)(SCA_DupClassifier*)> classifier(
        new SCA_DupClassifier(m_config, m_user, m_params, nullptr), [](SCA_DupClassifier* c) { c->Destroy(); });
    // Chart type 1 means bars; any other type is drawn as pies. The choice also decides how the
    // classifier is prepared, so it is made before Init.
    const int bars = SPP_GetClsModeChartType(mode) == 1;
    if (bars) {
        classifier->SetBuildShortNames(1);
        classifier->SetPreBuildCategories(1);
        if (mode == 117 || mode == 118 || mode == 119) {
            // The last 16 years, the empty ones included.
            tagSCA_DATE today{};
            SCA_GetCurrentDate(&today);
            // With a current year of 2024 the bounds become 2009 and 2024, which is 16 years with
            // both ends counted.
            classifier->SetMinYear(static_cast<SCA_ULONG>(today.Year) - 15);
            classifier->SetMaxYear(today.Year);
        }
    }
    if (!classifier->Init()) {
        report(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::ViewDiskUsageChart: Cannot init classifier");
        return 0;
    }
    SCA_DupReportLoader loader(m_config, m_user, m_params, m_server);
    loader.SetStatusString("%s", "Processing Analysis Reports ...");
    if (!loader.ClassifyReports(reports, classifier.get(), mode, rules)) {
        report(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::ViewDiskUsageChart: Cannot start operation");
        return 0;
    }
    {
        // The loader is already started here; the inner block destroys the progress dialog before
        // the status is read and any message box opens.
        SCA_ProgressDlgEx progress(parent, &loader, 1, 1);
        progress.exec();
    }
    const SCA_ULONG status = loader.GetProcessStatus();
    // The dialog has closed while the loader has not finished, which is taken as a cancel. The
    // work is stopped before the loader and classifier go out of scope.
    if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_IDLE) {
        loader.StopAll();
        QMessageBox::information(parent, QStringLiteral("Message"), QStringLiteral("Operation Canceled"),
                                 QMessageBox::Ok);
        return 0;
    }
    if (status != SCA_STATUS_COMPLETED) {
        report(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::ViewDiskUsageChart: Cannot build disk space usage chart (ERR:%lu)",
               static_cast<unsigned long>(loader.GetStatusCode()));
        return 0;
    }
    // A finished run can still match nothing, and then a message takes the place of an empty
    // chart.
    if (classifier->GetTotalFiles() == 0 || classifier->GetCatCount() == 0) {
        QMessageBox::information(parent, QStringLiteral("Message"),
                                 QStringLiteral("There are no files matching the selected condition."),
                                 QMessageBox::Ok);
        return 0;
    }
    char date[64] = {};
    tagSCA_DATE today{};
    SCA_GetCurrentDate(&today);
    SCA_FormatDateString(&today, 3, "/", date, sizeof(date));
    char time[SCA_NAME_SIZE] = {};
    SCA_GetTimeString(time, sizeof(time));
    char host[SCA_NAME_SIZE] = {};
    SCA_GetHostName(host, sizeof(host));
    const char* modeText = SPP_GetClsModeDescription(mode);
    char spaceTitle[SCA_NAME_SIZE] = {};
    char filesTitle[SCA_NAME_SIZE] = {};
    std::snprintf(spaceTitle, sizeof(spaceTitle), "Disk Space Usage Per %s", modeText);
    std::snprintf(filesTitle, sizeof(filesTitle), "Number of Files Per %s", modeText);
    SCA_CatReport* categories = classifier->GetCatReport();
    std::unique_ptr<SCA_ChartDlg> chart;
    int added = 0;
    if (bars) {
        auto dialog = std::make_unique<SCA_BarsChartDlg>(parent, m_config, m_user);
        // The && skips the second chart when the first is refused. The 0 and 1 after the mode tell
        // the space chart from the file count chart.
        added = dialog->AddChart(spaceTitle, nullptr, date, time, host, spaceTitle, categories, modeText, mode, 0,
                                 "Disk Space Usage", 1) &&
                dialog->AddChart(filesTitle, nullptr, date, time, host, filesTitle, categories, modeText, mode, 1,
                                 "Number Of Files", 1);
        chart = std::move(dialog);
    } else {
        chart = std::make_unique<SCA_ChartDlg>(parent, m_config, m_user);
        added = chart->AddChart(spaceTitle, description, date, time, host, spaceTitle, categories, modeText, mode, 0,
                                "Disk Space Usage") &&
                chart->AddChart(filesTitle, description, date, time, host, filesTitle, categories, modeText, mode, 1,
                                "Number of Files");
    }
    if (!added)
        return 0;
    // Both charts must be in the dialog before it is filled and run.
    chart->FillDialog();
    chart->exec();
    return 1;
}
