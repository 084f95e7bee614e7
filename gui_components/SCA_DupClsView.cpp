#include "SCA_DupClsView.h"

#include "SCA_DupResultsDlg.h"

#include <QKeyEvent>

SCA_DupClsView::SCA_DupClsView(QWidget* parent, SCA_DupResultsDlg* owner) : QTreeWidget(parent), m_owner(owner)
{
}

void SCA_DupClsView::keyPressEvent(QKeyEvent* event)
{
    m_owner->KeyPressEventCls(event);
    // Taken here, so it does not travel on to the window, where Escape
    // would close it.
    event->accept();
}

void SCA_DupClsView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ContextMenuEventCls(event);
}
