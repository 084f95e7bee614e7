// Tasks: a panel kind kept for saved configurations; its list stays empty.
#pragma once

#include "SCA_MultiViewTool.h"

class QTreeWidgetItem;
class SCA_MultiViewTasksView;

class SCA_MultiViewTasks : public SCA_MultiViewTool {
    Q_OBJECT
public:
    explicit SCA_MultiViewTasks(SCA_MultiView* view);
    int Refresh() override { return 1; }
    int SetDisconnected() override { return 1; }
    SCA_MultiViewTasksView* GetList() const { return m_list; }

public slots:
    void ItemSelected(QTreeWidgetItem*, int) {}
    void ItemClicked(QTreeWidgetItem*, int) {}
    void DeleteTask() {}

private:
    SCA_MultiViewTasksView* m_list;
};
