// The client's application object: a QApplication that knows the main
// window (null until it is built, and in the reports-only mode).
#pragma once

#include <QApplication>

class SCA_PelimorCln;

class SCA_DupClnApplication : public QApplication {
    Q_OBJECT
public:
    SCA_DupClnApplication(int& argc, char** argv);
    ~SCA_DupClnApplication() override;

    SCA_PelimorCln* GetMainWindow() const { return m_mainWindow; }
    void SetMainWindow(SCA_PelimorCln* window) { m_mainWindow = window; }

private:
    SCA_PelimorCln* m_mainWindow = nullptr;
};
