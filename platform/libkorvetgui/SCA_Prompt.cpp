/*
 * Asks the user through modal message boxes and file choosers and returns the answer as a button
 * code or a path. The message functions differ in icon and buttons and all end in Box, which sets
 * the text format, the default button and the answer that closing stands for. The choosers for a
 * single path share RunChooser, while OpenFileNames sets up its own dialog because it returns a
 * list. No state is kept between calls.
 */
#include "SCA_Prompt.h"

#include <QFileDialog>

int SCA_Prompt::Box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // File, report and command names come into these texts: drawn as
    // written, never as markup.
    box.setTextFormat(Qt::PlainText);
    // A box that asks is answered by Return with its safe choice (No,
    // Cancel): a reflex Return never deletes or overwrites anything.
    box.setDefaultButton(escape);
    // Esc and the close box give this button, so a Question that is closed returns No.
    box.setEscapeButton(escape);
    int answer = box.exec();
    // When no button was recorded the answer becomes escape, so callers need to compare only with
    // buttons they offered.
    return answer == QMessageBox::NoButton ? static_cast<int>(escape) : answer;
}

int SCA_Prompt::Information(QWidget* parent, const QString& title, const QString& text)
{
    return Box(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

int SCA_Prompt::Question(QWidget* parent, const QString& title, const QString& text, bool yesToAll)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (yesToAll)
        buttons |= QMessageBox::YesToAll;
    // No goes in as escape, which Box also makes the default; Yes to All is never reached by a
    // reflex key.
    return Box(parent, QMessageBox::Warning, title, text, buttons, QMessageBox::No);
}

int SCA_Prompt::Warning(QWidget* parent, const QString& title, const QString& text)
{
    return Box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

int SCA_Prompt::Critical(QWidget* parent, const QString& title, const QString& text)
{
    return Box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

int SCA_Prompt::WarningChoice(QWidget* parent, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape)
{
    // The escape button should be one of buttons, as Qt can only make a button of the box its
    // default.
    return Box(parent, QMessageBox::Warning, title, text, buttons, escape);
}

namespace {

QString RunChooser(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                   QFileDialog::AcceptMode accept, QFileDialog::FileMode mode, const QString& suffix = QString())
{
    QFileDialog dialog(parent, caption, dir, filter);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    // ShowDirsOnly has an effect only in Directory mode, so it is set for that mode alone.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // The modes passed in here select a single path, so the first entry is the answer; an empty
    // list reads as a cancel.
    QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

QString SCA_Prompt::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return RunChooser(parent, caption, dir, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString SCA_Prompt::SaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 const QString& suffix)
{
    // AnyFile accepts a name that does not exist yet, which ExistingFile would refuse.
    return RunChooser(parent, caption, dir, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile, suffix);
}

QString SCA_Prompt::ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return RunChooser(parent, caption, dir, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

QStringList SCA_Prompt::OpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles, unlike ExistingFile, lets several files be selected at once.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}
