// The list of the removal-actions preview, a view over the dialog's action
// model; its context menu is the dialog's.
#pragma once

#include <QTreeView>

class SCA_DupPreviewDlg;

class SCA_DupActionView : public QTreeView {
public:
    SCA_DupActionView(QWidget* parent, SCA_DupPreviewDlg* owner);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupPreviewDlg* m_owner;
};
