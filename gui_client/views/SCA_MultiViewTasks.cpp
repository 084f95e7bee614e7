/*
 * Makes the task list the panel's display and routes its single and double clicks to slots with
 * empty bodies.
 */
#include "SCA_MultiViewTasks.h"

#include "SCA_MultiViewTasksView.h"

SCA_MultiViewTasks::SCA_MultiViewTasks(SCA_MultiView* view) : SCA_MultiViewTool(view)
{
    m_list = new SCA_MultiViewTasksView(this, this);
    connect(m_list, &QTreeWidget::itemClicked, this, &SCA_MultiViewTasks::ItemSelected);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_MultiViewTasks::ItemClicked);
    SetDisplay(m_list);
}
