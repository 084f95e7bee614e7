/*
 * Hands each context menu request to the page, which must outlive this list.
 */
#include "SCA_DupActionsView.h"

#include "SCA_DupCommandTabA.h"

SCA_DupActionsView::SCA_DupActionsView(QWidget* parent, SCA_DupCommandTabA* page) : QTreeWidget(parent), m_page(page)
{
}

void SCA_DupActionsView::contextMenuEvent(QContextMenuEvent* event)
{
    m_page->ShowContextMenu(event);
}
