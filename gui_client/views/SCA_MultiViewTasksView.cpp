/*
 * Sets up a flat, single-selection list of two columns without a header, and keeps a pointer to
 * the panel it belongs to.
 */
#include "SCA_MultiViewTasksView.h"

#include <QHeaderView>

SCA_MultiViewTasksView::SCA_MultiViewTasksView(QWidget* parent, SCA_MultiViewTasks* body)
    : QTreeWidget(parent), m_body(body)
{
    setStyleSheet(
        "QTreeView { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
        "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }");
    header()->hide();
    setUniformRowHeights(true);
    // Rows stay in the order they are added.
    setSortingEnabled(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setAcceptDrops(true);
    // Content wider than the view is cut off rather than scrolled to by a bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(2);
    setColumnWidth(0, 20);
    setColumnWidth(1, 100);
}
