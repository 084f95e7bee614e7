// The list of the Exclude page; its context menu is the page's.
#pragma once

#include <QTreeWidget>

class SCA_DupCommandTabE;

class SCA_DupExcludeView : public QTreeWidget {
public:
    SCA_DupExcludeView(QWidget* parent, SCA_DupCommandTabE* page);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupCommandTabE* m_page;
};
