/*
 * Keeps a vertical stack of panels and connects it to the user configuration and the server
 * status. LoadConfig builds the stack from the saved object or from defaults, with AddView as the
 * one place where a panel is made and listed. After that, UpdateStatus and SetDisconnected pass
 * each event on to the listed panels, and SaveConfig writes the list back in its current order.
 */
#include "SCA_SideBar.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_MultiView.h"
#include "SCA_Report.h"

#include <cstdio>

SCA_SideBar::SCA_SideBar(QWidget* parent, SCA_ClientSession* session, SPP_Config* clientConfig,
                         SCA_DupConfigUser* clientUser)
    : QSplitter(Qt::Vertical, parent), m_session(session), m_clientConfig(clientConfig), m_clientUser(clientUser)
{
    setObjectName("SideBar");
    setChildrenCollapsible(false);
    setHandleWidth(4);
    setMinimumWidth(240);
}

// The panels are the splitter's children; the list owns only its items.
SCA_SideBar::~SCA_SideBar() = default;

// Adds to m_views without clearing it, so it is meant for a side bar that has no panels yet.
int SCA_SideBar::LoadConfig()
{
    SCA_ConfigObj* saved = nullptr;
    SCA_ConfigObj* settings = m_clientUser ? m_clientUser->GetCustomConfigs() : nullptr;
    if (settings && settings->FindConfigObj("SideBar", &saved) && saved) {
        for (SCA_Field* f = saved->GetHead(); f; f = f->GetNext()) {
            if (!f->IsConfigObj())
                continue;
            auto* child = static_cast<SCA_ConfigObj*>(f);
            SCA_ULONG kind = 0;
            // A saved entry without a "ViewMode" is passed over. Its name is not read, so the
            // order of entries alone sets the order of panels.
            if (child->GetField("ViewMode", &kind))
                AddView(kind, child, nullptr);
        }
    }
    if (m_views.Count() == 0)
        AddDefaultViews();
    // Tops up a short stack by one panel: two saved panels become three, one becomes two. The
    // defaults already make three and are left as they are.
    if (m_views.Count() < 3)
        AddView(4, nullptr, nullptr);
    QList<int> sizes;
    for (SCA_ULONG i = 0; i < m_views.Count(); ++i)
        sizes << 100;
    // Equal numbers ask the splitter to share its height evenly, whatever the height is.
    setSizes(sizes);
    return 1;
}

int SCA_SideBar::AddDefaultViews()
{
    AddView(0, nullptr, nullptr);
    AddView(1, nullptr, nullptr);
    AddView(4, nullptr, nullptr);
    return 1;
}

int SCA_SideBar::AddView(SCA_ULONG kind, SCA_ConfigObj* saved, SCA_MultiView** out)
{
    auto* view = new SCA_MultiView(this, this, kind);
    SCA_ULONG id = 0;
    // The list hands out the id, and the view gets it before SetViewMode runs. SaveConfig later
    // uses it as the name of the panel's entry.
    m_views.AddItemToTail(view, &id);
    view->SetId(id);
    view->SetViewMode(kind, saved);
    if (out)
        *out = view;
    return 1;
}

int SCA_SideBar::SaveConfig()
{
    SCA_ConfigObj* settings = m_clientUser ? m_clientUser->GetCustomConfigs() : nullptr;
    SCA_ConfigObj* saved = nullptr;
    // Reuses an existing "SideBar" object and adds one if there is none. Without a user or
    // settings, saved stays null and the call ends in the error below.
    if (settings && !(settings->FindConfigObj("SideBar", &saved) && saved))
        saved = settings->AddConfigObj("SideBar");
    if (!saved) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SideBar::SaveConfig: cannot add side bar config object");
        return 0;
    }
    // Emptied first, so that entries of panels no longer in the list do not come back at the next
    // load.
    saved->Clear();
    for (auto& item : m_views) {
        // A 32-bit id has at most 10 digits, which fits with the terminator.
        char name[16];
        std::snprintf(name, sizeof(name), "%u", static_cast<unsigned>(item.element->GetId()));
        SCA_ConfigObj* child = saved->AddConfigObj(name);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SideBar::SaveConfig: cannot add side bar view config object");
            return 0;
        }
        item.element->SaveConfig(child);
    }
    return 1;
}

int SCA_SideBar::UpdateStatus(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus)
{
    for (auto& item : m_views) {
        SCA_MultiView* view = item.element;
        // Kinds 1 and 4 take the monitors' status as well as the server's. A kind not listed here
        // gets no updates, so a new kind needs a case of its own.
        switch (view->GetViewMode()) {
        case 0:
        case 3:
        case 5:
        case 6:
        case 7: view->UpdateStatus(serverStatus); break;
        case 1:
        case 4: view->UpdateMonitors(serverStatus, monitorsStatus); break;
        default: break;
        }
    }
    return 1;
}

int SCA_SideBar::SetDisconnected()
{
    for (auto& item : m_views)
        item.element->SetDisconnected();
    return 1;
}
