// The set tree of the results window; its context menu is the window's.
#pragma once

#include <QTreeWidget>

class SCA_DupResultsDlg;

class SCA_DupView : public QTreeWidget {
public:
    SCA_DupView(QWidget* parent, SCA_DupResultsDlg* owner);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupResultsDlg* m_owner;
};
