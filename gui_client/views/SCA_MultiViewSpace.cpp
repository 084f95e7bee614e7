/*
 * Shows the disk space watched by the enabled monitors as one value with a line of details below
 * it. Each call of UpdateMonitors rebuilds both texts from the status object passed in, and no
 * sums are kept between calls. ViewMonitors goes the other way and asks the side bar, by its
 * signal, to open the monitors' dialog.
 */
#include "SCA_MultiViewSpace.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataLabelStats.h"
#include "SCA_DiskSpaceLabel.h"
#include "SCA_Format.h"
#include "SCA_SideBar.h"
#include "SCA_SpaceMonitorsDlg.h"

SCA_MultiViewSpace::SCA_MultiViewSpace(SCA_MultiView* view) : SCA_MultiViewTool(view)
{
    m_label = new SCA_DiskSpaceLabel(this, "Free Disk Space", this);
    m_label->GetStatsLabel()->setToolTip(kMonitorUsableTip);
    SetDisplay(m_label);
}

int SCA_MultiViewSpace::SetDisconnected()
{
    m_label->SetValueString(7, "---");
    m_label->GetStatsLabel()->SetStatsString("Disconnected");
    return 1;
}

int SCA_MultiViewSpace::UpdateMonitors(SCA_ConfigObj*, SCA_ConfigObj* monitorsStatus)
{
    SCA_UINT64 total = 0, free = 0;
    SCA_ULONG counted = 0, warnings = 0, errors = 0;
    // A null status object gives an empty loop, so it ends in the "No Active Disk Space Monitors"
    // text below.
    for (SCA_Field* f = monitorsStatus ? monitorsStatus->GetHead() : nullptr; f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* m = static_cast<SCA_ConfigObj*>(f);
        SCA_LONG enabled = 0;
        // A monitor without an "Enabled" field is skipped just like one that is switched off.
        if (!m->GetField("Enabled", &enabled) || enabled == 0)
            continue;
        total += SCA_StatusU64(m, "Total");
        free += SCA_StatusU64(m, "Free");
        ++counted;
        SCA_ULONG rep = SCA_StatusU32(m, "RepStatus");
        warnings += rep == 4;
        errors += rep == 5;
    }
    // The test of total also protects the percentage below from a division by zero.
    if (counted == 0 || total == 0) {
        m_label->SetValueString(7, "---");
        m_label->GetStatsLabel()->SetStatsString("No Active Disk Space Monitors");
        return 1;
    }
    char freeText[64] = {}, totalText[64] = {};
    SCA_FormatSize(free, freeText, sizeof(freeText));
    SCA_FormatSize(total, totalText, sizeof(totalText));
    // One error outranks any number of warnings: reports 4, 4 and 5 give status 5, reports 4 and 4
    // give 4, and the rest give 7.
    m_label->SetValueString(errors ? 5 : warnings ? 4 : 7, "%s", freeText);
    // The percent sign is passed as a character for %c; 50 free of 200 shows "Free: 25.0 %".
    m_label->GetStatsLabel()->SetStatsString("Usable: %s - Free: %.1f %c", totalText,
                                             static_cast<double>(free) / static_cast<double>(total) * 100.0, '%');
    return 1;
}

void SCA_MultiViewSpace::ViewMonitors()
{
    if (SCA_SideBar* bar = GetSideBar())
        emit bar->ManageSpaceMonitorsRequested();
}
