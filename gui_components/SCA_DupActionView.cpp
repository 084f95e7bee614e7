#include "SCA_DupActionView.h"

#include "SCA_DupPreviewDlg.h"

SCA_DupActionView::SCA_DupActionView(QWidget* parent, SCA_DupPreviewDlg* owner) : QTreeView(parent), m_owner(owner)
{
}

void SCA_DupActionView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ContextMenuEvent(event);
}
