// The command view of the main window: one row per server command.
// Keys go to the window's shortcuts first; Escape clears the selection.
#pragma once

#include <QTreeWidget>

class SCA_PelimorCln;

class SCA_DupCmdView : public QTreeWidget {
    Q_OBJECT
public:
    SCA_DupCmdView(QWidget* parent, SCA_PelimorCln* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_PelimorCln* m_window;
};
