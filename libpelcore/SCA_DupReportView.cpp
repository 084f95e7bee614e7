/*
 * Keeps a view's report entries, finds them by report id and destroys them with the view.
 */
#include "SCA_DupReportView.h"

SCA_DupReportView::SCA_DupReportView(SCA_DupReportManager* manager, SCA_ULONG reportsMode)
    : m_manager(manager), m_reportsMode(reportsMode)
{
    m_status = 1;
}

SCA_DupReportView::~SCA_DupReportView()
{
    ClearAll();
}

int SCA_DupReportView::GetReport(SCA_ULONG reportId, SCA_DupReportInfo** info)
{
    return m_reports.GetItem(reportId, info);
}

int SCA_DupReportView::ClearAll()
{
    // Destroys the entries while the list still holds their pointers; the emptied list makes a
    // repeated call harmless.
    for (SCA_ListItem<SCA_DupReportInfo*>* it = m_reports.GetHead(); it; it = it->next)
        if (it->element)
            it->element->Destroy();
    m_reports.Clear();
    return 1;
}
