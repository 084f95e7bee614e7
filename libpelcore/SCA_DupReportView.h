// An analysis view over many saved reports: the view's own copies of the
// index entries it was made over, in index order, with its id and reports
// mode. The report manager makes views (AddReportView) and keeps them until
// DeleteReportView; the analyses themselves build on this holder.
#pragma once

#include "SCA_DupReportInfo.h"
#include "SCA_List.h"

class SCA_DupReportManager;

class SCA_DupReportView : public SCA_Object {
public:
    SCA_DupReportView(SCA_DupReportManager* manager, SCA_ULONG reportsMode);
    ~SCA_DupReportView() override;

    SCA_DupReportView(const SCA_DupReportView&) = delete;
    SCA_DupReportView& operator=(const SCA_DupReportView&) = delete;

    SCA_DupReportManager* GetManager() const { return m_manager; }
    SCA_ULONG GetViewId() const { return m_viewId; }
    void SetViewId(SCA_ULONG id) { m_viewId = id; }
    SCA_ULONG GetReportsMode() const { return m_reportsMode; }
    void SetReportsMode(SCA_ULONG mode) { m_reportsMode = mode; }
    // The view's reports: clones it owns, item id = ReportId.
    SCA_List<SCA_DupReportInfo*>* GetReports() { return &m_reports; }
    // Finds one of the view's reports by its id. 1 or 0.
    int GetReport(SCA_ULONG reportId, SCA_DupReportInfo** info);

    // Deletes the view's reports. Always 1.
    int ClearAll();

private:
    SCA_DupReportManager* m_manager;
    SCA_ULONG m_reportsMode;
    SCA_ULONG m_viewId = SCA_NONE;
    SCA_List<SCA_DupReportInfo*> m_reports;
};
