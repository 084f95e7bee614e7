/*
 * Hosts one exchangeable body under a fixed header and passes polls, disconnects and saving on to
 * it. The constructor makes only the header; a body exists after SetViewMode has been called with
 * a kind from 0 to 7. Until then the forwarding methods find a null body and return at once.
 */
#include "SCA_MultiView.h"

#include "SCA_ConfigObj.h"
#include "SCA_MultiViewDisk.h"
#include "SCA_MultiViewHeader.h"
#include "SCA_MultiViewMonitors.h"
#include "SCA_MultiViewSpace.h"
#include "SCA_MultiViewStatus.h"
#include "SCA_MultiViewSystem.h"
#include "SCA_MultiViewTasks.h"

#include <QVBoxLayout>

namespace {

struct Kind {
    const char* title;
    const char* icon;
};

// Indexed by kind, so the order must match the cases in SetViewMode. A new kind needs a row here,
// a higher bound in both lookups below and a case in the switch.
const Kind kKinds[] = {
    {"Process Status", ":/images/options_16px.png"},
    {"Disk Space Monitor", ":/images/chart_16px.png"},
    {"Tasks", ":/images/tolvane_16px.png"},
    {"System Status Monitor", ":/images/performance_16px.png"},
    {"Disks and Network Shares", ":/images/hard_disk_16px.png"},
    {"Disk Activity Monitor", ":/images/disk_activity_16px.png"},
    {"Disk Transfer Rate", ":/images/disk_transfer_16px.png"},
    {"Disk IOPS Monitor", ":/images/disk_iops_16px.png"},
};

} // namespace

SCA_MultiView::SCA_MultiView(QWidget* parent, SCA_SideBar* sideBar, SCA_ULONG kind)
    : QWidget(parent), m_sideBar(sideBar), m_kind(kind)
{
    setMinimumWidth(140);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_header = new SCA_MultiViewHeader(this);
    m_layout->addWidget(m_header, 0);
}

const char* SCA_MultiView::GetViewTitle(SCA_ULONG kind)
{
    return kind < 8 ? kKinds[kind].title : "INV View Mode";
}

const char* SCA_MultiView::GetViewIcon(SCA_ULONG kind)
{
    return kind < 8 ? kKinds[kind].icon : ":/images/minus_16px.png";
}

// Swaps the body even when the kind is unchanged. An unknown kind still updates m_kind and the
// header but leaves the panel without a body and returns 0.
int SCA_MultiView::SetViewMode(SCA_ULONG kind, SCA_ConfigObj* saved)
{
    // Deleting a child widget also takes it out of the layout, so the new body gets the place
    // below the header.
    delete m_body;
    m_body = nullptr;
    m_kind = kind;
    m_header->SetViewType(kind);
    switch (kind) {
    case 0: m_body = new SCA_MultiViewStatus(this); break;
    case 1: m_body = new SCA_MultiViewSpace(this); break;
    case 2: m_body = new SCA_MultiViewTasks(this); break;
    case 3: m_body = new SCA_MultiViewSystem(this); break;
    case 4: m_body = new SCA_MultiViewMonitors(this); break;
    case 5:
    case 6:
    // The three disk kinds share one class; kind 7 becomes subtype 2.
    case 7: m_body = new SCA_MultiViewDisk(this, kind - 5); break;
    default: return 0;
    }
    m_layout->addWidget(m_body, 1);
    // Saved settings go in before Refresh, so the first refresh already runs with them.
    if (saved)
        m_body->LoadConfig(saved);
    m_body->Refresh();
    return 1;
}

// Without a body the panel's own three fields are enough and the result is 1.
int SCA_MultiView::SaveConfig(SCA_ConfigObj* child)
{
    child->AddField("ViewMode", m_kind, 0);
    child->AddField("ViewWidth", static_cast<SCA_LONG>(width()), 0);
    child->AddField("ViewHeight", static_cast<SCA_LONG>(height()), 0);
    return m_body ? (m_body->SaveConfig(child) ? 1 : 0) : 1;
}

// 0 means either that there is no body or that the body returned 0.
int SCA_MultiView::UpdateStatus(SCA_ConfigObj* serverStatus)
{
    return m_body && m_body->UpdateStatus(serverStatus) ? 1 : 0;
}

int SCA_MultiView::UpdateMonitors(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus)
{
    return m_body && m_body->UpdateMonitors(serverStatus, monitorsStatus) ? 1 : 0;
}

int SCA_MultiView::SetDisconnected()
{
    return m_body ? m_body->SetDisconnected() : 0;
}
