/*
 * Shows one disk figure of the server in large text with its read and write parts below. The
 * subtype, fixed at construction, picks the title, the status fields and the unit. Each poll
 * rewrites both texts from the status alone, so nothing is kept between polls and a reconnect
 * needs no reset.
 */
#include "SCA_MultiViewDisk.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataLabelStats.h"
#include "SCA_DiskStatusLabel.h"

// Subtypes other than 0 and 1 are treated as IOPS, here and in UpdateStatus.
SCA_MultiViewDisk::SCA_MultiViewDisk(SCA_MultiView* view, SCA_ULONG subtype)
    : SCA_MultiViewTool(view), m_subtype(subtype)
{
    // The transfer-rate title is the product's own spelling.
    m_title = subtype == 0 ? "Disk Activity Monitor" : subtype == 1 ? "Disk Transfer Rate" : "Disk IOPS Monitor";
    m_label = new SCA_DiskStatusLabel(this, m_title, this);
    SetDisplay(m_label);
}

int SCA_MultiViewDisk::SetDisconnected()
{
    m_label->SetValueString(7, "---");
    m_label->GetStatsLabel()->SetStatsString("Disconnected");
    return 1;
}

int SCA_MultiViewDisk::UpdateStatus(SCA_ConfigObj* s)
{
    SCA_ULONG sysStatus = 0;
    // Only the presence of SysStatus matters, not its value: a status without it counts as not
    // loaded yet, and the label says so instead of showing figures.
    if (!s || !s->GetField("SysStatus", &sysStatus)) {
        m_label->SetValueString(7, "---");
        m_label->GetStatsLabel()->SetStatsString("Loading, Please Wait ...");
        return 1;
    }
    if (m_subtype == 0) {
        // The percent sign is passed as a character argument, so 12.34 reads "12.3 %".
        m_label->SetValueString(0, "%.1f %c", SCA_StatusDouble(s, "DiskAct"), '%');
        m_label->GetStatsLabel()->SetStatsString("Read: %.1f %c   Write: %.1f %c", SCA_StatusDouble(s, "ReadAct"), '%',
                                                 SCA_StatusDouble(s, "WriteAct"), '%');
    } else if (m_subtype == 1) {
        m_label->SetValueString(0, "%.1f MB/Sec", SCA_StatusDouble(s, "DiskRate"));
        m_label->GetStatsLabel()->SetStatsString("Read: %.1f MB/Sec   Write: %.1f MB/Sec",
                                                 SCA_StatusDouble(s, "ReadRate"), SCA_StatusDouble(s, "WriteRate"));
    } else {
        // Operations are shown without decimals: 150.6 reads "151 IOPS".
        m_label->SetValueString(0, "%.0f IOPS", SCA_StatusDouble(s, "DiskIops"));
        m_label->GetStatsLabel()->SetStatsString("Read: %.0f IOPS   Write: %.0f IOPS", SCA_StatusDouble(s, "ReadIops"),
                                                 SCA_StatusDouble(s, "WriteIops"));
    }
    return 1;
}
