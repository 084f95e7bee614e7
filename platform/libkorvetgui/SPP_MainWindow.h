// The client's main-window base. The dialogs only pass it through (it may be
// null); the client builds its own window on it.
#pragma once

#include <QMainWindow>

class SPP_MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
};
