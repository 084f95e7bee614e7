// The disk views: activity (subtype 0), transfer rate (1) and operations per
// second (2) of the server's disks.
#pragma once

#include "SCA_MultiViewTool.h"

class SCA_DiskStatusLabel;

class SCA_MultiViewDisk : public SCA_MultiViewTool {
    Q_OBJECT
public:
    SCA_MultiViewDisk(SCA_MultiView* view, SCA_ULONG subtype);
    int Refresh() override { return 1; }
    int SetDisconnected() override;
    int UpdateStatus(SCA_ConfigObj* serverStatus) override;
    SCA_ULONG GetSubtype() const { return m_subtype; }
    const char* GetTitle() const { return m_title; }
    SCA_DiskStatusLabel* GetLabel() const { return m_label; }

private:
    SCA_ULONG m_subtype;
    const char* m_title;
    SCA_DiskStatusLabel* m_label;
};
