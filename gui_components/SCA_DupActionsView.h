// The list of the Actions page; its context menu is the page's.
#pragma once

#include <QTreeWidget>

class SCA_DupCommandTabA;

class SCA_DupActionsView : public QTreeWidget {
public:
    SCA_DupActionsView(QWidget* parent, SCA_DupCommandTabA* page);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupCommandTabA* m_page;
};
