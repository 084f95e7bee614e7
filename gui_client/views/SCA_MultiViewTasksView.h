// The list of the Tasks panel; it has no context menu of its own.
#pragma once

#include <QTreeWidget>

class SCA_MultiViewTasks;

class SCA_MultiViewTasksView : public QTreeWidget {
    Q_OBJECT
public:
    SCA_MultiViewTasksView(QWidget* parent, SCA_MultiViewTasks* body);

protected:
    void contextMenuEvent(QContextMenuEvent*) override {}

private:
    SCA_MultiViewTasks* m_body;
};
