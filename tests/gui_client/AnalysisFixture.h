// Analysis views built by hand for the client's analysis windows: hosts with
// their inputs and reports, the owners of each report, the view's input and
// label lists and history charts, as a server's analysis would hand them.
#pragma once

#include "SCA_DupHistoryChart.h"
#include "SCA_DupReportHost.h"
#include "SCA_DupReportInput.h"
#include "SCA_DupReportUser.h"
#include "SCA_DupReportView.h"
#include "SCA_UserInfo.h"
#include "SCA_UserList.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace analysis_test {

// One owner's share of a report: Report copies both totals as given and does not check them
// against the report's own dupFiles and dupSpace.
struct Owner {
    std::string name;
    SCA_ULONG files;
    SCA_UINT64 space;
};

// Host, User, Input and Label find an entry by its key or create it, so repeated calls with one
// key give the same object. Each new object goes into a list of the view, and the builder keeps no
// pointer to it.
class ViewBuilder {
public:
    ViewBuilder() : m_view(std::make_unique<SCA_DupReportView>(nullptr, 0)) {}

    SCA_DupReportView* View() { return m_view.get(); }
    // Call this last: it leaves m_view null, after which View returns null and the other methods
    // would dereference a null pointer.
    std::unique_ptr<SCA_DupReportView> Take() { return std::move(m_view); }

    SCA_DupReportHost* Host(const std::string& name)
    {
        SCA_DupReportHost* found = nullptr;
        if (m_view->GetHosts()->GetItem(name.c_str(), &found))
            return found;
        auto* host = new SCA_DupReportHost(name.c_str());
        SCA_ULONG id = 0;
        m_view->GetHosts()->AddItemToTail(host, name.c_str(), &id);
        // The list hands out the id while adding, so it can be stored in the host only afterwards.
        host->SetHostId(id);
        return host;
    }

    SCA_DupReportUser* User(const std::string& name)
    {
        SCA_DupReportUser* found = nullptr;
        if (m_view->GetUsers()->GetItem(name.c_str(), &found))
            return found;
        auto* user = new SCA_DupReportUser(name.c_str());
        SCA_ULONG id = 0;
        m_view->GetUsers()->AddItemToTail(user, name.c_str(), &id);
        user->SetUserId(id);
        return user;
    }

    // The description counts only on the call that creates the entry; a later call returns the
    // first entry unchanged. Report and Chart pass none, so a test that wants its own text must
    // call Input before them.
    tagSCA_DUP_INPUT_INFO* Input(const std::string& signature, const std::string& description = "")
    {
        tagSCA_DUP_INPUT_INFO* found = nullptr;
        if (m_view->GetInputs()->GetItem(signature.c_str(), &found))
            return found;
        // Zeroed memory makes Reports start at 0, which Report relies on when it increments it.
        auto* info = static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
        SCA_ULONG id = 0;
        m_view->GetInputs()->AddItemToTail(info, signature.c_str(), &id);
        info->Id = id;
        info->Selected = 1;
        SCA_StrnCpy(info->Signature, signature.c_str(), sizeof(info->Signature));
        SCA_StrnCpy(info->Description, (description.empty() ? signature : description).c_str(),
                    sizeof(info->Description));
        return info;
    }

    tagSCA_DUP_LABEL_INFO* Label(const std::string& value)
    {
        tagSCA_DUP_LABEL_INFO* found = nullptr;
        if (m_view->GetLabels()->GetItem(value.c_str(), &found))
            return found;
        auto* info = static_cast<tagSCA_DUP_LABEL_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_LABEL_INFO)));
        SCA_ULONG id = 0;
        m_view->GetLabels()->AddItemToTail(info, value.c_str(), &id);
        info->Id = id;
        info->Selected = 1;
        SCA_StrnCpy(info->Value, value.c_str(), sizeof(info->Value));
        return info;
    }

    // One report of host's input (oldest first), with its owners; the
    // input, the label and the owners are made known to the view.
    SCA_DupReportInfo* Report(const std::string& host, const std::string& signature, const std::string& label,
                              SCA_ULONG dupFiles, SCA_UINT64 dupSpace, const std::vector<Owner>& owners = {},
                              const std::string& date = "2026/01/01", const std::string& time = "10:00:00")
    {
        SCA_DupReportHost* h = Host(host);
        tagSCA_DUP_INPUT_INFO* in = Input(signature);
        // Counted per signature over the whole view: one report each on two hosts gives 2 here,
        // while each host gets its own SCA_DupReportInput below.
        in->Reports++;
        Label(label)->Reports++;
        SCA_DupReportInput* input = nullptr;
        if (!h->GetInputs()->GetItem(signature.c_str(), &input)) {
            input = new SCA_DupReportInput(signature.c_str(), in->Description, ("Title " + signature).c_str());
            SCA_ULONG id = 0;
            h->GetInputs()->AddItemToTail(input, signature.c_str(), &id);
            // This id comes from the host's own list and is separate from in->Id, which the view's
            // list assigned.
            input->SetInputId(id);
        }
        SCA_DupReportInfo info;
        info.SetReportId(m_nextReport++);
        info.SetHostName(host.c_str());
        info.SetInputSignature(signature.c_str());
        info.SetInputDescription(in->Description);
        info.SetLabel(label.c_str());
        info.SetReportTitle(("Title " + signature).c_str());
        info.SetCommandName(("Search " + signature).c_str());
        info.SetDate(date.c_str());
        info.SetTime(time.c_str());
        info.SetDupFiles(dupFiles);
        info.SetDiskSpace(dupSpace);
        // Reports are analyzed in call order and nothing here sorts them by date, so the caller
        // must add the oldest first. All fields are set before this call.
        input->AnalyzeReport(&info);
        // A report without owners gets no user list at all, not an empty one.
        if (!owners.empty()) {
            auto* list = new SCA_UserList();
            list->SetReportId(info.GetReportId());
            for (const Owner& o : owners) {
                SCA_UserInfo* user = nullptr;
                list->AddUser(o.name.c_str(), &user);
                user->SetTotalFiles(o.files);
                user->SetTotalSpace(o.space);
                // Makes the owner known to the view; a name already there from an earlier report
                // adds nothing.
                User(o.name);
            }
            input->GetUserLists()->AddItemToTail(list, info.GetReportId());
        }
        // info ends with this call, so the view gets a heap copy. The caller receives that listed
        // copy, and changing it does not redo the analysis above.
        SCA_DupReportInfo* kept = info.Clone();
        m_view->GetReports()->AddItemToTail(kept, kept->GetReportId());
        return kept;
    }

    // A history chart over the view's reports of (host, input, label).
    SCA_DupHistoryChart* Chart(const std::string& host, const std::string& signature, const std::string& label)
    {
        tagSCA_DUP_INPUT_INFO* in = Input(signature);
        auto* chart = new SCA_DupHistoryChart("", host.c_str(), signature.c_str(), in->Description, label.c_str());
        // Each report of the view is offered, and the chart is left to pick its own. Reports added
        // after this call are not in the chart.
        for (auto& item : *m_view->GetReports())
            chart->ProcessReport(item.element);
        // With no report taken, the chart keeps the empty name it was constructed with.
        if (auto* first = chart->GetReports()->GetHead())
            chart->SetName(first->element->GetCommandName());
        chart->SetChartId(m_nextChart++);
        chart->InitTitle();
        chart->SetFooter(("Host: " + host + " | Label: " + label).c_str());
        m_view->GetHistoryCharts()->AddItemToTail(chart, chart->GetChartId());
        return chart;
    }

private:
    std::unique_ptr<SCA_DupReportView> m_view;
    // Report ids run 1, 2, 3 over all hosts and also key the owner lists; charts count separately.
    SCA_ULONG m_nextReport = 1;
    SCA_ULONG m_nextChart = 1;
};

} // namespace analysis_test
