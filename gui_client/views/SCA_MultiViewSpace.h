// Disk Space Monitor: the free space the enabled monitors watch, coloured by
// their worst report status.
#pragma once

#include "SCA_MultiViewTool.h"

class SCA_DiskSpaceLabel;

class SCA_MultiViewSpace : public SCA_MultiViewTool {
    Q_OBJECT
public:
    explicit SCA_MultiViewSpace(SCA_MultiView* view);
    int Refresh() override { return 1; }
    int SetDisconnected() override;
    int UpdateMonitors(SCA_ConfigObj* serverStatus, SCA_ConfigObj* monitorsStatus) override;
    SCA_DiskSpaceLabel* GetLabel() const { return m_label; }

public slots:
    void ViewMonitors();

private:
    SCA_DiskSpaceLabel* m_label;
};
