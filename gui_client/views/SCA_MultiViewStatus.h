// Process Status: nine counters of the server's tasks.
#pragma once

#include "SCA_MultiViewTool.h"

class SCA_StatusList;

class SCA_MultiViewStatus : public SCA_MultiViewTool {
    Q_OBJECT
public:
    explicit SCA_MultiViewStatus(SCA_MultiView* view);
    // Nothing is fetched here; the numbers arrive through UpdateStatus.
    int Refresh() override { return 1; }
    // Goes through the virtual ClearView, so an override of that also changes what a lost
    // connection shows.
    int SetDisconnected() override { return ClearView(); }
    int UpdateStatus(SCA_ConfigObj* serverStatus) override;
    virtual int ClearView();
    SCA_StatusList* GetList() const { return m_list; }

private:
    void AddStatusRow(const char* icon, const char* label);
    SCA_StatusList* m_list;
};
