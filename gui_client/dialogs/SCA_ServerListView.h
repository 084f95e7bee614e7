// The list view of a server management dialog: a QTreeWidget that hands its
// context menu to the dialog, which builds it on request at the mouse
// position (a null handler shows nothing).
#pragma once

#include <QTreeWidget>

#include <functional>

class SCA_ServerListView : public QTreeWidget {
    Q_OBJECT
public:
    using MenuHandler = std::function<void(const QPoint& globalPos)>;

    SCA_ServerListView(QWidget* dialog, MenuHandler handler) : QTreeWidget(dialog), m_handler(std::move(handler)) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MenuHandler m_handler;
};
