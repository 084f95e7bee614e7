#include "SCA_DupSetFileView.h"

#include "SCA_DupSetDlg.h"

SCA_DupSetFileView::SCA_DupSetFileView(QWidget* parent, SCA_DupSetDlg* owner) : QTreeWidget(parent), m_owner(owner)
{
}

void SCA_DupSetFileView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ctxEvent(event);
}
