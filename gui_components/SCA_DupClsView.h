// The category list of the results window. Its keys and its context menu
// are the window's: the list takes every key itself, so no key but the one
// the window acts on (Escape) does anything, arrows included.
#pragma once

#include <QTreeWidget>

class SCA_DupResultsDlg;

class SCA_DupClsView : public QTreeWidget {
public:
    SCA_DupClsView(QWidget* parent, SCA_DupResultsDlg* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupResultsDlg* m_owner;
};
