#include "SCA_DupReportsGui.h"

#include "SCA_Report.h"

SCA_DupReportsGui::SCA_DupReportsGui(SCA_DupClnApplication* app, SCA_ConfigObj* params) : m_app(app), m_params(params)
{
    m_status = 1;
}

// The reports windows of this mode come with the reports dialog; until then
// the mode says so and ends.
int SCA_DupReportsGui::Run()
{
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsGui::Run: the reports-only mode is not available in this client");
    return 0;
}
