/*
 * Collects the reports that match one set of texts, titles the chart after the last of them, turns
 * them into numbers for drawing, and stores or reloads the whole. The host name, input signature
 * and label must be set before ProcessReport runs, because they decide which reports it takes.
 * Init reads the tail of the list, so it belongs after the reports. A stored chart keeps only
 * report ids, so loading one needs a view that already holds those reports.
 */
#include "SCA_DupHistoryChart.h"

#include "SCA_DupReportView.h"
#include "SCA_Report.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <cstring>

SCA_DupHistoryChart::SCA_DupHistoryChart()
{
    m_status = 1;
}

SCA_DupHistoryChart::SCA_DupHistoryChart(const char* name, const char* hostName, const char* inputSignature,
                                         const char* inputDescription, const char* reportLabel)
    : SCA_DupHistoryChart()
{
    SetName(name);
    SetHostName(hostName);
    SetInputSignature(inputSignature);
    SetInputDescription(inputDescription);
    SetReportLabel(reportLabel);
}

SCA_DupHistoryChart::~SCA_DupHistoryChart()
{
    ClearAll();
}

// Empties the list without touching the report entries. The texts and ids stay, so the chart can
// take reports again.
int SCA_DupHistoryChart::ClearAll()
{
    m_reports.Clear();
    return 1;
}

int SCA_DupHistoryChart::ProcessReport(SCA_DupReportInfo* info)
{
    // The texts are compared byte for byte: a host name that differs only in case belongs to
    // another chart.
    if (std::strcmp(info->GetHostName(), m_hostName) != 0 ||
        std::strcmp(info->GetInputSignature(), m_inputSignature) != 0 ||
        std::strcmp(info->GetLabel(), m_reportLabel) != 0)
        return 0;
    // Nothing is sorted here. The caller must pass the reports oldest first, or LastReport and the
    // order of the values come out wrong.
    return m_reports.AddItemToTail(info, info->GetReportId());
}

int SCA_DupHistoryChart::InitTitle()
{
    SCA_DupReportInfo* last = LastReport();
    if (last)
        SCA_StrPrintf(m_title, sizeof(m_title), "%s - History Chart", last->GetReportTitle());
    else
        SetTitle("History Chart");
    return 1;
}

int SCA_DupHistoryChart::Init(SCA_SqlManager* /*sql*/)
{
    SCA_DupReportInfo* last = LastReport();
    // Leaves before anything is written, so a chart without reports keeps its earlier title and
    // footer.
    if (!last)
        return 0;
    InitTitle();
    char date[SCA_NAME_SIZE], time[SCA_NAME_SIZE];
    SCA_GetDateString(date, sizeof(date));
    SCA_GetTimeString(time, sizeof(time));
    SCA_StrPrintf(m_footer, sizeof(m_footer), "Date: %s | Time: %s | Host: %s | Dirs: %s | Label: %s", date, time,
                  last->GetHostName(), last->GetInputDescription(), last->GetLabel());
    return 1;
}

int SCA_DupHistoryChart::BuildValueList(SCA_ULONG kind, SCA_List<SCA_UINT64>* values)
{
    values->Clear();
    // A failed add returns 0 with the values added so far still in the list.
    for (auto& item : m_reports) {
        SCA_UINT64 value = kind == 0 ? item.element->GetDiskSpace() : item.element->GetDupFiles();
        if (!values->AddItemToTail(value, SCA_NONE))
            return 0;
    }
    return 1;
}

int SCA_DupHistoryChart::Serialize(SCA_ConfigObj* o)
{
    if (!o->AddField("ChartId", m_chartId) || !o->AddField("Selected", SCA_LONG{m_selected}) ||
        !o->AddField("InputId", m_inputId) || !o->AddField("ReportLabelId", m_reportLabelId) ||
        !o->AddField("Name", m_name) || !o->AddField("Title", m_title) || !o->AddField("Footer", m_footer) ||
        !o->AddField("HostName", m_hostName) || !o->AddField("InputSignature", m_inputSignature) ||
        !o->AddField("InputDescription", m_inputDescription) || !o->AddField("ReportLabel", m_reportLabel))
        return 0;
    return SerializeReports(o);
}

int SCA_DupHistoryChart::SerializeReports(SCA_ConfigObj* o)
{
    SCA_ConfigObj* list = o->AddConfigObj("Reports");
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupHistoryChart::SerializeReports: invalid config object");
        return 0;
    }
    char name[16];
    for (auto& item : m_reports) {
        SCA_ULONG id = item.element->GetReportId();
        // The id is both the name and the value of its field: report 17 is stored as "17" with
        // value 17. DeserializeReports reads the name.
        std::snprintf(name, sizeof(name), SCA_FMT_UL, id);
        if (!list->AddField(name, id))
            return 0;
    }
    return 1;
}

int SCA_DupHistoryChart::Deserialize(SCA_ConfigObj* o, SCA_DupReportView* view)
{
    // The field is read through a local of the config object's integer type, since the member is a
    // plain int.
    SCA_LONG selected = m_selected;
    o->GetField("ChartId", &m_chartId);
    o->GetField("Selected", &selected);
    m_selected = selected;
    o->GetField("InputId", &m_inputId);
    o->GetField("ReportLabelId", &m_reportLabelId);
    o->GetField("Name", m_name, sizeof(m_name));
    o->GetField("Title", m_title, sizeof(m_title));
    // The footer is written with its own 4096-byte limit: read back whole.
    o->GetField("Footer", m_footer, sizeof(m_footer));
    o->GetField("HostName", m_hostName, sizeof(m_hostName));
    o->GetField("InputSignature", m_inputSignature, sizeof(m_inputSignature));
    o->GetField("InputDescription", m_inputDescription, sizeof(m_inputDescription));
    o->GetField("ReportLabel", m_reportLabel, sizeof(m_reportLabel));
    return DeserializeReports(o, view);
}

int SCA_DupHistoryChart::DeserializeReports(SCA_ConfigObj* o, SCA_DupReportView* view)
{
    SCA_ConfigObj* list = nullptr;
    // A chart stored without a report list is accepted and gains no reports.
    if (!o->GetField("Reports", &list) || !list)
        return 1;
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj())
            continue;
        SCA_ULONG id = SCA_NONE;
        SCA_DupReportInfo* info = nullptr;
        int known = SCA_ParseULong(f->GetName(), &id);
        // One id that is malformed or not in the view ends the load with 0. Reports added before
        // it stay in the chart.
        if (!known || !view || !view->GetReport(id, &info)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupHistoryChart::DeserializeReports: invalid report id - " SCA_FMT_UL, id);
            return 0;
        }
        if (!m_reports.AddItemToTail(info, id))
            return 0;
    }
    return 1;
}
