/*
 * Turns an update record into a plain text message and shows it in a modal box with one Ok button.
 * The text is built in full before the box opens, and the result is 1 whichever way the user
 * closes it.
 */
#include "SPP_CheckProductUpdate.h"

#include "SCA_GuiText.h"
#include "SPP_Update.h"

#include <QMessageBox>

QString SPP_BuildUpdateText(const SPP_Update* update)
{
    if (!update)
        return QString();
    // Each value fills its own short template, so a "%1" inside a value is not replaced by a later
    // arg call.
    QString text = QString("A new version of %1 is available.\n\n").arg(SCA_ToQString(update->GetProductName()));
    text += QString("Version: %1\n").arg(SCA_ToQString(update->GetVersion()));
    text += QString("Package: %1").arg(SCA_ToQString(update->GetPackageTypeName()));
    // The first character is read directly, so the getter must not return null; an empty name
    // leaves out the brackets.
    if (*update->GetPlatformName())
        text += QString(" (%1)").arg(SCA_ToQString(update->GetPlatformName()));
    text += "\n";
    if (*update->GetDate())
        text += QString("Date: %1\n").arg(SCA_ToQString(update->GetDate()));
    if (*update->GetReleaseNotesUrl())
        text += QString("\nRelease notes: %1\n").arg(SCA_ToQString(update->GetReleaseNotesUrl()));
    text += "\nInstall the update through your system's package manager.";
    return text;
}

int SPP_CheckProductUpdate(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SPP_Update* update)
{
    if (!update)
        return 1;
    QMessageBox box(QMessageBox::Information, "Product Update", SPP_BuildUpdateText(update), QMessageBox::Ok, parent);
    // Plain text, selectable: the addresses are for copying, never links
    // the dialog would open.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
    return 1;
}
