// The one way the GUI asks the user something small: message boxes and file
// choosers. Each is a real modal Qt window run with exec(), so it is the
// application's active modal widget while it waits and a test can find and
// answer it. File choosers are Qt's own widgets, never a native dialog that
// lives outside the application. Message texts are plain text.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

class SCA_Prompt {
public:
    // Information box with the single button Ok (title "Message" by the
    // callers' convention). Returns QMessageBox::Ok.
    static int Information(QWidget* parent, const QString& title, const QString& text);
    // Warning box with Yes and No (and Yes to All when asked for); No is the
    // default button. Returns the button pressed; closing counts as No.
    static int Question(QWidget* parent, const QString& title, const QString& text, bool yesToAll = false);
    // Warning box with the single button Ok.
    static int Warning(QWidget* parent, const QString& title, const QString& text);
    // Critical box with Ok.
    static int Critical(QWidget* parent, const QString& title, const QString& text);

    // A file to open or to save, or a directory; an empty text when the user
    // cancelled.
    static QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    // A name typed without an extension gets suffix (when given) before the
    // chooser asks about replacing it.
    static QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                const QString& suffix = QString());
    static QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // Several existing files to open; empty when the user cancelled.
    static QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter);
    // Warning box with the given buttons; escape is the default button and
    // what closing counts as. Returns the button pressed.
    static int WarningChoice(QWidget* parent, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape);

private:
    static int Box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape);
};
