// The command view of the main window: one row per server command.
// Keys go to the window's shortcuts first; Escape clears the selection.
#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

class SCA_PelimorCln;

class SCA_DupCmdView : public QTreeWidget {
    Q_OBJECT
public:
    SCA_DupCmdView(QWidget* parent, SCA_PelimorCln* window);

    // The status icon of that image name, read once and shared by every
    // row: a QIcon made from a file decodes the image at once, which over
    // a thousand rows kept the GUI thread from its events for a tenth of a
    // second on each refill.
    const QIcon& StatusIcon(const char* imageName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_PelimorCln* m_window;
    QHash<QString, QIcon> m_statusIcons;
};
