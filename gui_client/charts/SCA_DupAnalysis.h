// The reports dialog's analyses across reports: the server's hosts, users
// and history analyses over the reports the filter bar names, each shown
// in its dialog. The view lives on the server only between "AddReportView"
// and "DeleteReportView" within one request: every path after the first
// deletes it.
#pragma once

#include "SCA_Types.h"

#include <functional>
#include <string>

class QWidget;
class SCA_ClientCall;
class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_DupReportInfo;
class SCA_SearchRuleList;
template <class T>
class SCA_List;
class SCA_DupReportView;
class SCA_PelimorInterface;
class SPP_Config;
class SPP_ConfigUser;

// The filter bar's values as the reports dialog reads them.
struct SCA_DupAnalysisFilter {
    SCA_ULONG field = 0; // field code (1 label ... 7 global id)
    SCA_ULONG op = 0; // operator code
    const char* value = ""; // UTF-8; empty: every report
};

class SCA_DupAnalysis {
public:
    // The call helper runs each request; with none, the requests run on the
    // calling thread.
    SCA_DupAnalysis(SCA_ClientCall* call, SCA_PelimorInterface* server, SPP_Config* config, SCA_DupConfigUser* user,
                    SCA_ConfigObj* params = nullptr);

    // Mode 0 hosts, 1 users, 2 history: the server builds the view, the
    // client copies it into view. 1, or 0 with the failure reported (Show
    // tells it in a box over its parent too).
    int Request(SCA_ULONG mode, const SCA_DupAnalysisFilter& filter, SCA_DupReportView* view);
    // Request, then the mode's dialog over the view: FillDialog, exec,
    // destroyed with the view. 1 when the dialog ran.
    int Show(QWidget* parent, SCA_ULONG mode, const SCA_DupAnalysisFilter& filter);

    // Requests go through runner instead of the call helper.
    void SetCallRunner(std::function<int(const std::function<int()>&)> runner) { m_runner = std::move(runner); }

    int AnalyzeHosts(QWidget* parent, const SCA_DupAnalysisFilter& filter) { return Show(parent, 0, filter); }
    int AnalyzeUsers(QWidget* parent, const SCA_DupAnalysisFilter& filter) { return Show(parent, 1, filter); }
    int AnalyzeHistory(QWidget* parent, const SCA_DupAnalysisFilter& filter) { return Show(parent, 2, filter); }

    // The disk-usage chart of the chosen reports: downloaded and classified
    // by mode behind a progress dialog (only files that pass rules count,
    // when given), then shown as bars (chart type 1) or pies, by disk space
    // and by file count. 1 when the chart was shown.
    int ViewDiskUsageChart(QWidget* parent, SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG mode,
                           SCA_SearchRuleList* rules, const char* description);

private:
    int Call(const std::function<int()>& call);

    SCA_ClientCall* m_call;
    SCA_PelimorInterface* m_server;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_params;
    std::function<int(const std::function<int()>&)> m_runner;
    // Why the last Request failed, for a person: what failed and the
    // server's reason (or that it did not answer).
    std::string m_failure;
};
