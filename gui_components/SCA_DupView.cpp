#include "SCA_DupView.h"

#include "SCA_DupResultsDlg.h"

SCA_DupView::SCA_DupView(QWidget* parent, SCA_DupResultsDlg* owner) : QTreeWidget(parent), m_owner(owner)
{
}

void SCA_DupView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ContextMenuEvent(event);
}
