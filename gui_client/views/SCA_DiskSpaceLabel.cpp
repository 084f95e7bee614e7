/*
 * Both gestures end in the body's ViewMonitors, so the label keeps no state beyond the pointer to
 * that body.
 */
#include "SCA_DiskSpaceLabel.h"

#include "SCA_MultiViewSpace.h"
#include "SCA_ThemeIcon.h"

#include <QContextMenuEvent>
#include <QMenu>

SCA_DiskSpaceLabel::SCA_DiskSpaceLabel(QWidget* parent, const char* title, SCA_MultiViewSpace* body)
    : SCA_DataLabelEx(parent, title, 0, 3, SCA_NONE), m_body(body)
{
}

void SCA_DiskSpaceLabel::mouseDoubleClickEvent(QMouseEvent*)
{
    m_body->ViewMonitors();
}

void SCA_DiskSpaceLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* view = menu.addAction(SCA_ThemeIcon(":/images/chart_16px.png"), "View Disk Space Monitors ...");
    connect(view, &QAction::triggered, m_body, &SCA_MultiViewSpace::ViewMonitors);
    // exec returns only once the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}
