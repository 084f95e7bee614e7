// The history of one input of one host under one report label: the view's
// reports of that (host, input signature, label), oldest first, one chart
// point per report. The chart points at its view's report entries and owns
// only its list items, so it lives no longer than the view's report list.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInfo.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"

class SCA_DupReportView;
class SCA_SqlManager;

class SCA_DupHistoryChart : public SCA_Object {
public:
    SCA_DupHistoryChart();
    SCA_DupHistoryChart(const char* name, const char* hostName, const char* inputSignature,
                        const char* inputDescription, const char* reportLabel);
    ~SCA_DupHistoryChart() override;

    SCA_DupHistoryChart(const SCA_DupHistoryChart&) = delete;
    SCA_DupHistoryChart& operator=(const SCA_DupHistoryChart&) = delete;

    SCA_RECORD_VALUE(SCA_ULONG, ChartId, m_chartId)
    int IsSelected() const { return m_selected; }
    void SetSelected(int selected) { m_selected = selected; }
    SCA_RECORD_TEXT(Name, m_name)
    SCA_RECORD_TEXT(Title, m_title)
    SCA_RECORD_TEXT(Footer, m_footer)
    SCA_RECORD_TEXT(HostName, m_hostName)
    SCA_RECORD_TEXT(InputSignature, m_inputSignature)
    SCA_RECORD_TEXT(InputDescription, m_inputDescription)
    SCA_RECORD_VALUE(SCA_ULONG, InputId, m_inputId)
    SCA_RECORD_TEXT(ReportLabel, m_reportLabel)
    SCA_RECORD_VALUE(SCA_ULONG, ReportLabelId, m_reportLabelId)
    // The chart's reports (not owned), item id = ReportId.
    SCA_List<SCA_DupReportInfo*>* GetReports() { return &m_reports; }

    // Takes the report (1) when its host, input signature and label are the
    // chart's; otherwise 0 and nothing changes.
    int ProcessReport(SCA_DupReportInfo* info);
    int ClearAll();
    // Title from the last report's title; "History Chart" without one.
    int InitTitle();
    // Title and footer from the last report. 0 without a report.
    int Init(SCA_SqlManager* sql);
    // Every report's DupSpace (kind 0) or DupFiles (other kinds), in order.
    int BuildValueList(SCA_ULONG kind, SCA_List<SCA_UINT64>* values);

    int Serialize(SCA_ConfigObj* object);
    // Reads the fields and takes the view's reports named in "Reports".
    int Deserialize(SCA_ConfigObj* object, SCA_DupReportView* view);

protected:
    int SerializeReports(SCA_ConfigObj* object);
    int DeserializeReports(SCA_ConfigObj* object, SCA_DupReportView* view);

private:
    SCA_DupReportInfo* LastReport() const { return m_reports.GetTail() ? m_reports.GetTail()->element : nullptr; }

    SCA_ULONG m_chartId = SCA_NONE;
    int m_selected = 1;
    char m_name[SCA_NAME_SIZE] = {};
    char m_title[SCA_NAME_SIZE] = {};
    char m_footer[SCA_PATH_SIZE] = {};
    char m_hostName[SCA_NAME_SIZE] = {};
    char m_inputSignature[SCA_NAME_SIZE] = {};
    char m_inputDescription[SCA_NAME_SIZE] = {};
    SCA_ULONG m_inputId = SCA_NONE;
    char m_reportLabel[SCA_NAME_SIZE] = {};
    SCA_ULONG m_reportLabelId = SCA_NONE;
    SCA_List<SCA_DupReportInfo*> m_reports;
};
