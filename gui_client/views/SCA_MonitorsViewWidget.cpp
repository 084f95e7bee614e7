/*
 * Builds a fresh context menu at each request and wires its entries straight to slots of the panel
 * body, which does the work. The widget itself neither fills nor changes the rows.
 */
#include "SCA_MonitorsViewWidget.h"

#include "SCA_MultiViewMonitors.h"
#include "SCA_ThemeIcon.h"

#include <QContextMenuEvent>
#include <QMenu>

SCA_MonitorsViewWidget::SCA_MonitorsViewWidget(QWidget* parent, SCA_MultiViewMonitors* body)
    : QTreeWidget(parent), m_body(body)
{
}

void SCA_MonitorsViewWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // A null icon gives a text-only entry. The slot type limits entries to body methods without
    // arguments.
    auto add = [&](const char* icon, const char* text, void (SCA_MultiViewMonitors::*slot)()) {
        QAction* a = icon ? menu.addAction(SCA_ThemeIcon(icon), text) : menu.addAction(text);
        connect(a, &QAction::triggered, m_body, slot);
    };
    // Entries are offered whether or not a row is selected; the slots that need a row return
    // without acting when there is none.
    add(":/images/add_blue_16px.png", "Add Monitor ...", &SCA_MultiViewMonitors::AddMonitor);
    menu.addSeparator();
    add(":/images/chart_16px.png", "View Monitor ...", &SCA_MultiViewMonitors::ViewMonitor);
    add(":/images/options_16px.png", "Edit Monitor ...", &SCA_MultiViewMonitors::EditMonitor);
    menu.addSeparator();
    add(":/images/move_up_16px.png", "Move Monitor Up", &SCA_MultiViewMonitors::MoveMonitorUp);
    add(":/images/move_down_16px.png", "Move Monitor Down", &SCA_MultiViewMonitors::MoveMonitorDown);
    menu.addSeparator();
    add(":/images/close_16px.png", "Delete Monitor", &SCA_MultiViewMonitors::DeleteMonitor);
    add(nullptr, "Delete All Monitors", &SCA_MultiViewMonitors::DeleteAllMonitors);
    menu.exec(event->globalPos());
}
