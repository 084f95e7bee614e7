// System Status Monitor: the server's processor and memory load.
#pragma once

#include "SCA_MultiViewTool.h"

class SCA_SystemStatusLabel;

class SCA_MultiViewSystem : public SCA_MultiViewTool {
    Q_OBJECT
public:
    explicit SCA_MultiViewSystem(SCA_MultiView* view);
    // Nothing is fetched here; new figures come in through UpdateStatus.
    int Refresh() override { return 1; }
    int SetDisconnected() override;
    int UpdateStatus(SCA_ConfigObj* serverStatus) override;
    SCA_SystemStatusLabel* GetLabel() const { return m_label; }

private:
    // The panel's layout takes the label in, so Qt deletes it with the panel.
    SCA_SystemStatusLabel* m_label;
};
