// The client's main-window base: a Qt main window that receives the
// platform's reports into its message console, keeps its geometry in the
// client's user configuration and opens the product's help pages.
//
// Reports may come from any thread: the receiver only counts them and posts
// the line to the GUI thread by a queued call; no widget is touched off the
// GUI thread. The dialogs only pass the window through (it may be null).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Object.h"
#include "SCA_ThreadHandoff.h"
#include "SPP_Update.h"

#include <QMainWindow>

#include <atomic>

class QApplication;
class QDialog;
class QPlainTextEdit;
class SPP_ConfigUser;
struct tagSCA_ERROR_DESCR;

class SPP_MainWindow : public QMainWindow, public SCA_Object {
    Q_OBJECT
public:
    // configUser (may be null) keeps the geometry; it is not owned.
    explicit SPP_MainWindow(SPP_ConfigUser* configUser, QWidget* parent = nullptr);
    ~SPP_MainWindow() override;

    SCA_ConfigObj* GetParams() { return &m_params; }
    SPP_Update* GetUpdate() { return &m_update; }
    int IsStarted() const { return m_started; }
    void SetStarted(int started) { m_started = started; }

    // Reports received since the window was made, and the count the console
    // last showed.
    SCA_ULONG GetReportCount() const { return m_reportsReceived.load(); }
    SCA_ULONG GetShownReportCount() const { return m_reportsShown; }
    void SetShownReportCount(SCA_ULONG count) { m_reportsShown = count; }
    // Debug reports reach the console only while debug logging is on (the
    // client's debug level); warnings and errors always do.
    void SetDebugReports(int on) { m_debugReports.store(on != 0); }
    int GetSuppressConsole() const { return m_suppressConsole; }
    void SetSuppressConsole(int suppress) { m_suppressConsole = suppress; }
    // The console's lines (plain text), for the tests and the gallery.
    QString GetConsoleText() const;
    QDialog* GetConsole() const { return m_console; }

    // Restores the saved geometry (kept on the screen); *maximized is set to
    // 1 when the window was maximized when saved. 1 when a saved geometry was
    // applied.
    int SetupGeometry(QApplication* app, int* maximized);
    // Writes the normal geometry and the maximized state into the user
    // configuration. 1, or 0 without one.
    int SaveGeometry();

    // A page of the product's documentation (README.md, NEWS.md): the
    // installed copy, else the one of the build tree the program was built
    // in; empty when neither is there.
    static QString FindHelpFile(const char* page);
    // Opens the page with the desktop's handler; when it is missing, no
    // handler starts, or the handler ends without opening it (a non-zero
    // exit status, told when it comes), the user is told why. 1 when the
    // handler started.
    int OpenHelpPage(const char* page);
    // Why a handler that ended with this status (128 + the signal when a
    // signal ended it) opened nothing.
    static QString HandlerFailureText(int status);

public slots:
    void ViewMessageConsole();
    void ProductWebPage();
    void ReleaseNotes();
    void OnlineHelp();

private:
    static int ReceiveReport(tagSCA_ERROR_DESCR* descr, void* context);
    void AppendConsoleLine(const QString& line);
    void BuildConsole();

    SPP_ConfigUser* m_configUser;
    SCA_ConfigObj m_params;
    SPP_Update m_update;
    int m_started = 0;
    int m_suppressConsole = 0;
    std::atomic<SCA_ULONG> m_reportsReceived{0};
    std::atomic<bool> m_debugReports{false};
    SCA_ULONG m_reportsShown = 0;
    // Takes the reports of other threads to the window's thread.
    SCA_ThreadHandoff m_toGui{this};
    QDialog* m_console = nullptr;
    QPlainTextEdit* m_consoleText = nullptr;
};
