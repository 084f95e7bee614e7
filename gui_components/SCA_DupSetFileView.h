// The file list of the duplicate-set window; its context menu is the
// window's.
#pragma once

#include <QTreeWidget>

class SCA_DupSetDlg;

class SCA_DupSetFileView : public QTreeWidget {
public:
    SCA_DupSetFileView(QWidget* parent, SCA_DupSetDlg* owner);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Space toggles the current row's box whichever column is current (the
    // view itself toggles it only while the box's column is).
    void keyPressEvent(QKeyEvent* event) override;

private:
    SCA_DupSetDlg* m_owner;
};
