/*
 * Hands the tree's context menu events to its page, which must outlive it.
 */
#include "SCA_DupExcludeView.h"

#include "SCA_DupCommandTabE.h"

SCA_DupExcludeView::SCA_DupExcludeView(QWidget* parent, SCA_DupCommandTabE* page) : QTreeWidget(parent), m_page(page)
{
}

void SCA_DupExcludeView::contextMenuEvent(QContextMenuEvent* event)
{
    m_page->ShowContextMenu(event);
}
