#include "SCA_DupActionView.h"

#include "SCA_DupPreviewDlg.h"

SCA_DupActionView::SCA_DupActionView(QWidget* parent, SCA_DupPreviewDlg* owner) : QTreeView(parent), m_owner(owner)
{
    // Paths that do not fit keep both ends: two files in neighbouring
    // directories never read alike.
    setTextElideMode(Qt::ElideMiddle);
}

void SCA_DupActionView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ContextMenuEvent(event);
}
