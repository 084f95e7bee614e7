// The command view of the main window: one row per server command.
// Keys go to the window's shortcuts first; Escape clears the selection. The
// window gives its shortcut and menu handlers when it makes the view.
#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

#include <functional>

class QContextMenuEvent;
class QKeyEvent;

class SCA_DupCmdView : public QTreeWidget {
    Q_OBJECT
public:
    // shortcut answers true for a key it took; menu shows the context menu.
    using ShortcutHandler = std::function<bool(QKeyEvent*)>;
    using MenuHandler = std::function<void(QContextMenuEvent*)>;
    SCA_DupCmdView(QWidget* parent, ShortcutHandler shortcut, MenuHandler menu);

    // The status icon of that image name, read once and shared by every
    // row: a QIcon made from a file decodes the image at once, which over
    // a thousand rows kept the GUI thread from its events for a tenth of a
    // second on each refill.
    const QIcon& StatusIcon(const char* imageName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ShortcutHandler m_shortcut;
    MenuHandler m_menu;
    QHash<QString, QIcon> m_statusIcons;
};
