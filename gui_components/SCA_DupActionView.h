// The list of the removal-actions preview; its context menu is the
// dialog's.
#pragma once

#include <QTreeWidget>

class SCA_DupPreviewDlg;

class SCA_DupActionView : public QTreeWidget {
public:
    SCA_DupActionView(QWidget* parent, SCA_DupPreviewDlg* owner);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupPreviewDlg* m_owner;
};
