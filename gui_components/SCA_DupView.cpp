#include "SCA_DupView.h"

#include "SCA_DupResultsDlg.h"

SCA_DupView::SCA_DupView(QWidget* parent, SCA_DupResultsDlg* owner) : QTreeWidget(parent), m_owner(owner)
{
    // Paths that do not fit keep both ends: two files in neighbouring
    // directories never read alike.
    setTextElideMode(Qt::ElideMiddle);
}

void SCA_DupView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ContextMenuEvent(event);
}
