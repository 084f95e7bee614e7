// History charts of a view: one chart per (host, input signature, label)
// with at least two complete reports, selected through the view's
// selections. The figures of a search that was stopped, failed or completed
// with errors cover part of its input only: as a point they would read as
// the input's latest value and pull the average down, so history leaves them
// out as the hosts and users analyses do.
#include "SCA_DupReportView.h"

#include "SCA_Report.h"
#include "SCA_Text.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The key a chart is made for: host name, input signature and label.
std::string ChartKey(const char* host, const char* signature, const char* label)
{
    std::string key(host);
    key += '\0';
    key += signature;
    key += '\0';
    key += label;
    return key;
}

} // namespace

int SCA_DupReportView::BuildHistoryCharts(SCA_SqlManager* sql)
{
    ClearHistoryCharts();
    // Each chart takes exactly the reports of its key, so the chart that
    // accepts a report is found by its key instead of offering the report
    // to every chart: a view of thousands of keys stays linear.
    std::unordered_map<std::string, SCA_DupHistoryChart*> byKey;
    for (auto& r : m_reports) {
        SCA_DupReportInfo* info = r.element;
        if (!info->IsComplete())
            continue;
        std::string key = ChartKey(info->GetHostName(), info->GetInputSignature(), info->GetLabel());
        auto found = byKey.find(key);
        if (found != byKey.end() && found->second->ProcessReport(info))
            continue;
        std::unique_ptr<SCA_DupHistoryChart> created(new (std::nothrow) SCA_DupHistoryChart(
            info->GetCommandName(), info->GetHostName(), info->GetInputSignature(), info->GetInputDescription(),
            info->GetLabel()));
        SCA_ULONG id = SCA_NONE;
        if (!created || !m_charts.AddItemToTail(created.get(), &id)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::BuildHistoryCharts: Cannot create SCA_DupHistoryChart");
            return 0;
        }
        SCA_DupHistoryChart* chart = created.release();
        chart->SetChartId(id);
        byKey[key] = chart;
        if (!chart->ProcessReport(info)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::BuildHistoryCharts: cannot process report");
            return 0;
        }
    }
    // A lone report makes no history; the other charts keep their ids.
    for (auto* c = m_charts.GetHead(); c;) {
        auto* next = c->next;
        if (c->element->GetReports()->Count() < 2) {
            delete c->element;
            m_charts.DeleteListItem(c);
        }
        c = next;
    }
    for (auto& c : m_charts)
        c.element->Init(sql);
    return 1;
}

SCA_ULONG SCA_DupReportView::SelectHistoryCharts()
{
    SCA_ULONG count = 0;
    for (auto& c : m_charts) {
        SCA_DupHistoryChart* chart = c.element;
        chart->SetSelected(0);
        SCA_DupReportHost* host = nullptr;
        tagSCA_DUP_LABEL_INFO* label = nullptr;
        tagSCA_DUP_INPUT_INFO* input = nullptr;
        if (m_hosts.GetItem(chart->GetHostName(), &host) && host->IsSelected() &&
            m_labels.GetItem(chart->GetReportLabel(), &label) && label->Selected &&
            m_inputs.GetItem(chart->GetInputSignature(), &input) && input->Selected) {
            chart->SetSelected(1);
            ++count;
        }
    }
    return count;
}

SCA_DupHistoryChart* SCA_DupReportView::FindHistoryChart(SCA_ULONG chartId)
{
    SCA_DupHistoryChart* chart = nullptr;
    if (chartId != SCA_NONE && m_charts.GetItem(chartId, &chart) && chart->IsSelected())
        return chart;
    for (auto& item : m_charts)
        if (item.element->IsSelected())
            return item.element;
    return nullptr;
}

std::vector<SCA_DupReportView::LeftOutKind> SCA_DupReportView::HistoryLeftOut(SCA_DupHistoryChart* chart)
{
    // Why each kind of search is left out, in the order the notes name them.
    std::vector<LeftOutKind> kinds{
        {SCA_STATUS_COMPLETED_ERRORS, "completed with errors (some input could not be read)", 0},
        {SCA_STATUS_CANCELED, "stopped before the end", 0},
        {SCA_STATUS_ABORTED, "failed", 0}};
    if (!chart || !chart->GetReports()->GetHead())
        return {};
    SCA_UINT64 last = 0;
    for (auto& r : *chart->GetReports())
        last = std::max<SCA_UINT64>(last, r.element->GetAbsTime());
    for (auto& r : m_reports) {
        SCA_DupReportInfo* info = r.element;
        if (info->IsComplete() || info->GetAbsTime() <= last ||
            std::strcmp(info->GetHostName(), chart->GetHostName()) != 0 ||
            std::strcmp(info->GetInputSignature(), chart->GetInputSignature()) != 0 ||
            std::strcmp(info->GetLabel(), chart->GetReportLabel()) != 0)
            continue;
        for (LeftOutKind& k : kinds)
            if (k.status == info->GetProcessStatus())
                ++k.count;
    }
    kinds.erase(std::remove_if(kinds.begin(), kinds.end(), [](const LeftOutKind& k) { return k.count == 0; }),
                kinds.end());
    return kinds;
}

std::string SCA_DupReportView::HistoryLeftOutNote(SCA_DupHistoryChart* chart)
{
    const std::vector<LeftOutKind> kinds = HistoryLeftOut(chart);
    SCA_ULONG total = 0;
    for (const LeftOutKind& k : kinds)
        total += k.count;
    if (!total)
        return std::string();
    std::string note = std::to_string(total) + (total == 1 ? " newer report is" : " newer reports are") + " left out: ";
    if (kinds.size() == 1) {
        note += std::string(total == 1 ? "its search " : "their searches ") + kinds.front().why;
    } else {
        const char* separator = "";
        for (const LeftOutKind& k : kinds) {
            note += separator + std::to_string(k.count) + " " + k.why;
            separator = ", ";
        }
    }
    return note + ". The history shows complete searches only.";
}

int SCA_DupReportView::BuildChartDataHistory(SCA_ULONG chartId, SCA_ULONG kind, SCA_List<double>* points,
                                             double* minimum, double* maximum, double* average, char* title,
                                             SCA_ULONG size)
{
    points->Clear();
    *minimum = *maximum = *average = 0;
    if (title && size)
        title[0] = 0;

    SCA_DupHistoryChart* chart = FindHistoryChart(chartId);
    if (!chart) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv::BuildChartDataHistory: cannot find selected chart");
        return 0;
    }

    // The host as the reports name it: every list and legend shows it so.
    char text[2 * SCA_NAME_SIZE + 64];
    SCA_StrPrintf(text, sizeof(text),
                  kind == 0 ? "Duplicate Disk Space History - %s - %s" : "Number of Duplicates History - %s - %s",
                  chart->GetHostName(), chart->GetReportLabel());
    if (title && size)
        SCA_BuildShortName(text, 80, title, size);

    double low = DBL_MAX, high = 0, sum = 0;
    char name[2 * SCA_DATE_SIZE + 2];
    for (auto& r : *chart->GetReports()) {
        SCA_DupReportInfo* info = r.element;
        double value = kind == 0 ? static_cast<double>(info->GetDiskSpace()) / 1048576.0
                                 : static_cast<double>(info->GetDupFiles());
        std::snprintf(name, sizeof(name), "%s %s", info->GetDate(), info->GetTime());
        points->AddItemToTail(value, name, SCA_NONE);
        if (value < low)
            low = value;
        if (value > high)
            high = value;
        sum += value;
    }
    if (points->Count()) {
        *minimum = low;
        *maximum = high;
        *average = sum / points->Count();
    }
    return 1;
}
