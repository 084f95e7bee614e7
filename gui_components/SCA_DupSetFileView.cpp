#include "SCA_DupSetFileView.h"

#include "SCA_DupSetDlg.h"

#include <QKeyEvent>

SCA_DupSetFileView::SCA_DupSetFileView(QWidget* parent, SCA_DupSetDlg* owner) : QTreeWidget(parent), m_owner(owner)
{
    // Paths that do not fit keep both ends: two files in neighbouring
    // directories never read alike.
    setTextElideMode(Qt::ElideMiddle);
}

void SCA_DupSetFileView::contextMenuEvent(QContextMenuEvent* event)
{
    m_owner->ctxEvent(event);
}

void SCA_DupSetFileView::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* row = currentItem();
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && row) {
        // The window takes the change as it takes a click on the box
        // (itemChanged); the original's row has no box and stays as it is.
        if (row->flags() & Qt::ItemIsUserCheckable)
            row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
