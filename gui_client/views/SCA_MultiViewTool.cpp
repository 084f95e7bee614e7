/*
 * Gives side-bar panels their common frame: a margin-free layout for the display, access to the
 * side bar, and update and configuration hooks that do nothing but report success. A panel
 * overrides just the hooks it needs. The free functions at the end let panels read status fields
 * without testing the object for null first.
 */
#include "SCA_MultiViewTool.h"

#include "SCA_ConfigObj.h"
#include "SCA_MultiView.h"

#include <QVBoxLayout>

SCA_MultiViewTool::SCA_MultiViewTool(SCA_MultiView* view) : QWidget(view), m_view(view)
{
    m_status = 1;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

SCA_SideBar* SCA_MultiViewTool::GetSideBar() const
{
    return m_view ? m_view->GetSideBar() : nullptr;
}

void SCA_MultiViewTool::SetDisplay(QWidget* display)
{
    // Adds and does not replace, so a second call would stack another widget below the first.
    m_layout->addWidget(display, 1);
}

int SCA_MultiViewTool::SaveConfig(SCA_ConfigObj*)
{
    return 1;
}
int SCA_MultiViewTool::LoadConfig(SCA_ConfigObj*)
{
    return 1;
}
int SCA_MultiViewTool::UpdateStatus(SCA_ConfigObj*)
{
    return 1;
}
int SCA_MultiViewTool::UpdateMonitors(SCA_ConfigObj*, SCA_ConfigObj*)
{
    return 1;
}

SCA_ULONG SCA_StatusU32(SCA_ConfigObj* obj, const char* name)
{
    SCA_ULONG v = 0;
    if (obj)
        obj->GetField(name, &v);
    return v;
}

SCA_UINT64 SCA_StatusU64(SCA_ConfigObj* obj, const char* name)
{
    SCA_UINT64 v = 0;
    if (obj)
        obj->GetField(name, &v);
    return v;
}

double SCA_StatusDouble(SCA_ConfigObj* obj, const char* name)
{
    double v = 0;
    if (obj)
        obj->GetField(name, &v);
    return v;
}
