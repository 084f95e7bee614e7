#include "SPP_MainWindow.h"

#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_ShellExecute.h"
#include "SCA_ThreadHandoff.h"
#include "SPP_ConfigUser.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

#ifndef PELMR_DOC_DIR
#define PELMR_DOC_DIR "/usr/share/doc/pelmr"
#endif

SPP_MainWindow::SPP_MainWindow(SPP_ConfigUser* configUser, QWidget* parent)
    : QMainWindow(parent), m_configUser(configUser), m_params("Params")
{
    m_status = 1;
    SCA_SetErrorCallback(&SPP_MainWindow::ReceiveReport, this);
}

SPP_MainWindow::~SPP_MainWindow()
{
    // Returns once no thread is inside the receiver: no report reaches a
    // window being destroyed; a line already posted is dropped with the
    // window.
    SCA_SetErrorCallback(nullptr, nullptr);
}

int SPP_MainWindow::ReceiveReport(tagSCA_ERROR_DESCR* descr, void* context)
{
    auto* self = static_cast<SPP_MainWindow*>(context);
    if (!self || !descr)
        return 0;
    if (descr->level < SCA_LEVEL_INFO && !self->m_debugReports.load())
        return 1;
    const char* letter = descr->level >= 5 ? "E" : descr->level == 4 ? "W" : descr->level == 3 ? "I" : "D";
    QString line = QString::fromUtf8(descr->date) + " " + QString::fromUtf8(descr->time) + " " + letter + " " +
                   QString::fromUtf8(descr->text ? descr->text : "");
    // Failures also reach standard error, as they do without a receiver.
    if (descr->level >= 4)
        std::fprintf(stderr, "%s %s %s %s\n", descr->date, descr->time, letter, descr->text ? descr->text : "");
    self->m_reportsReceived.fetch_add(1);
    self->m_toGui.Post([self, line] { self->AppendConsoleLine(line); });
    return 1;
}

void SPP_MainWindow::BuildConsole()
{
    if (m_console)
        return;
    m_console = new QDialog(this);
    m_console->setObjectName("MessageConsole");
    m_console->setWindowTitle("Message Console");
    m_console->resize(720, 320);
    auto* layout = new QVBoxLayout(m_console);
    m_consoleText = new QPlainTextEdit(m_console);
    m_consoleText->setReadOnly(true);
    // Long lines wrap at the window's width: one long report never pushes
    // the others out of sight.
    m_consoleText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_consoleText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The console keeps the newest lines only; a flood of reports never
    // grows it without bound.
    m_consoleText->setMaximumBlockCount(5000);
    layout->addWidget(m_consoleText, 1);
    auto* buttons = new QHBoxLayout();
    auto* clear = new QPushButton("Clear", m_console);
    auto* close = new QPushButton("Close", m_console);
    buttons->addStretch(1);
    buttons->addWidget(clear);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, m_consoleText, &QPlainTextEdit::clear);
    connect(close, &QPushButton::clicked, m_console, &QDialog::hide);
    // Return closes the console, as Ok would: never clears it.
    close->setDefault(true);
}

void SPP_MainWindow::AppendConsoleLine(const QString& line)
{
    BuildConsole();
    // appendPlainText: a report's text is never taken as markup.
    m_consoleText->appendPlainText(line);
}

QString SPP_MainWindow::GetConsoleText() const
{
    return m_consoleText ? m_consoleText->toPlainText() : QString();
}

void SPP_MainWindow::ViewMessageConsole()
{
    BuildConsole();
    m_reportsShown = m_reportsReceived.load();
    m_console->show();
    m_console->raise();
}

int SPP_MainWindow::SetupGeometry(QApplication*, int* maximized)
{
    if (maximized)
        *maximized = 0;
    if (!m_configUser)
        return 0;
    int x = 0, y = 0, w = 0, h = 0, m = 0;
    if (std::sscanf(m_configUser->GetGuiGeometry(), "%d %d %d %d %d", &x, &y, &w, &h, &m) != 5)
        return 0;
    if (w < minimumWidth() || h < minimumHeight() || w > 32767 || h > 32767)
        return 0;
    QRect rect(x, y, w, h);
    // A window saved on a screen that is gone comes back on the primary one.
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(rect);
    if (onScreen)
        setGeometry(rect);
    else
        resize(w, h);
    if (maximized)
        *maximized = m ? 1 : 0;
    return 1;
}

int SPP_MainWindow::SaveGeometry()
{
    if (!m_configUser)
        return 0;
    QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    char text[128];
    std::snprintf(text, sizeof(text), "%d %d %d %d %d", r.x(), r.y(), r.width(), r.height(), isMaximized() ? 1 : 0);
    m_configUser->SetGuiGeometry(text);
    return 1;
}

QString SPP_MainWindow::FindHelpFile(const char* page)
{
    for (const char* dir : {PELMR_DOC_DIR, PELMR_BUILD_DOC_DIR}) {
        QFileInfo file(QDir(QString::fromUtf8(dir)), QString::fromUtf8(page));
        if (file.isFile() && file.isReadable())
            return file.absoluteFilePath();
    }
    return QString();
}

int SPP_MainWindow::OpenHelpPage(const char* page)
{
    QString path = FindHelpFile(page);
    if (path.isEmpty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_MainWindow::OpenHelpPage: %s is not installed in %s", page, PELMR_DOC_DIR);
        SCA_Prompt::Warning(this, "Message",
                            QString("Unable to open %1:\nthe file is not installed in %2.")
                                .arg(QString::fromUtf8(page), QString::fromUtf8(PELMR_DOC_DIR)));
        return 0;
    }
    SCA_ULONG error = 0;
    // The handler's end is told on the GUI thread, to this window while it
    // is still there.
    QPointer<SPP_MainWindow> window(this);
    auto ended = [window, path](int status) {
        if (status <= 0 || !window)
            return;
        QString reason = HandlerFailureText(status);
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_MainWindow::OpenHelpPage: xdg-open cannot open %s (%s)",
                   path.toUtf8().constData(), QString(reason).replace('\n', ' ').toUtf8().constData());
        SCA_Prompt::Warning(window, "Message", QString("Unable to open %1:\n%2.").arg(path, reason));
    };
    // The handler's reaper thread outlives any window, so the hand-off to
    // the GUI thread lives as long as the process.
    static SCA_ThreadHandoff* const toGui = new SCA_ThreadHandoff(QCoreApplication::instance());
    if (SCA_ShellExecute(path.toStdString(), &error,
                         [ended](int status) { toGui->Post([ended, status] { ended(status); }); }))
        return 1;
    QString reason = QString::fromLocal8Bit(std::strerror(static_cast<int>(error)));
    SCA_REPORT(SCA_LEVEL_ERROR, "SPP_MainWindow::OpenHelpPage: cannot start xdg-open for %s (%s)",
               path.toUtf8().constData(), reason.toLocal8Bit().constData());
    SCA_Prompt::Warning(this, "Message",
                        QString("Unable to open %1:\nxdg-open cannot be started (%2).").arg(path, reason));
    return 0;
}

QString SPP_MainWindow::HandlerFailureText(int status)
{
    if (status > 128)
        return QString("xdg-open was ended by signal %1").arg(status - 128);
    // xdg-open's own exit statuses.
    const char* why = nullptr;
    switch (status) {
    case 1: why = "xdg-open refused its command line"; break;
    case 2: why = "the file was not found"; break;
    case 3: why = "a program xdg-open needs is missing"; break;
    case 4: why = "no program opens this kind of file"; break;
    default: break;
    }
    QString ended = QString("xdg-open ended with exit status %1").arg(status);
    return why ? QString("%1.\n%2").arg(QString::fromUtf8(why), ended) : ended;
}

void SPP_MainWindow::ProductWebPage()
{
    OpenHelpPage("README.md");
}

void SPP_MainWindow::ReleaseNotes()
{
    OpenHelpPage("NEWS.md");
}

void SPP_MainWindow::OnlineHelp()
{
    OpenHelpPage("README.md");
}
