/*
 * Has the server analyse its reports by host, by user or over time and shows the outcome in a
 * modal dialog. Show creates an empty view, Request fills it through a temporary view on the
 * server, and the mode (0 hosts, 1 users, 2 history) picks the dialog. A failed step is reported
 * and no dialog opens.
 */
#include "SCA_DupAnalysis.h"

#include "SCA_ClientCall.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupReportView.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Report.h"

#include <memory>

namespace {

// Reported under the reports dialog, whose commands these are.
void Report(const char* format, const char* operation)
{
    SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__)(SCA_LEVEL_ERROR, format, operation);
}

const char* const kOperation[3] = {"AnalyzeHosts", "AnalyzeUsers", "AnalyzeHistory"};
const char* const kKind[3] = {"hosts", "users", "history"};

}  // namespace

// With a helper the call runs on its worker thread while the window keeps repainting; without one
// it blocks here. A helper that is already busy returns 0, which Request's checks take as a failed
// operation.
int SCA_DupAnalysis::Call(const std::function<int()>& call) { return m_call ? m_call->Run(call) : call(); }

int SCA_DupAnalysis::Request(SCA_ULONG mode, const SCA_DupAnalysisFilter& filter, SCA_DupReportView* view)
{
    if (mode > 2 || !m_server || !view)
        return 0;
    const char* operation = kOperation[mode];
    const char* value = filter.value ? filter.value : "";
    SCA_ULONG viewId = SCA_NONE;
    // An empty value switches the filter off, so field and op then go along with a flag of 0.
    if (!Call([&] {
            return m_server->AddReportView(0, value[0] ? 1 : 0, filter.field, filter.op, value, &viewId);
        })) {
        Report("SCA_DupReportsDlg::%s: cannot add report view", operation);
        return 0;
    }
    int ok = 1;
    if (!Call([&] { return m_server->AnalyzeReports(viewId, mode); })) {
        SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__)(
            SCA_LEVEL_ERROR, "SCA_DupReportsDlg::%s: Cannot perform %s analysis operation.", operation, kKind[mode]);
        ok = 0;
    } else if (!Call([&] { return m_server->GetReportView(viewId, view); })) {
        SCA_GetReportFunction("SCA_DupReportsDlg.cpp", __LINE__)(
            SCA_LEVEL_ERROR, "SCA_DupReportsDlg::%s: Cannot get %s analysis results.", operation, kKind[mode]);
        ok = 0;
    }
    // The server keeps nothing for the client, whatever happened above.
    Call([&] { return m_server->DeleteReportView(viewId); });
    return ok;
}

int SCA_DupAnalysis::Show(QWidget* parent, SCA_ULONG mode, const SCA_DupAnalysisFilter& filter)
{
    // The dialogs work on this view through a plain pointer, so it is declared first and outlives
    // them.
    auto view = std::make_unique<SCA_DupReportView>(nullptr, 0);
    if (!Request(mode, filter, view.get()))
        return 0;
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
