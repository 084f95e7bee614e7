/*
 * Hands a right-click's global position to the dialog's handler, accepting the event even without
 * one so that the parent widget does not receive it.
 */
#include "SCA_ServerListView.h"

#include <QContextMenuEvent>

void SCA_ServerListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_handler)
        m_handler(event->globalPos());
    event->accept();
}
