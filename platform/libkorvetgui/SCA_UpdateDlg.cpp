/*
 * Puts the host name into a message built once in the constructor and shows it above a single
 * Close button. The label and GetMessage give the same text, since both come from m_message.
 * Closing runs through the button box's rejected signal to QDialog::reject, so exec() returns 0.
 */
#include "SCA_UpdateDlg.h"

#include "SCA_GuiText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SCA_UpdateDlg::SCA_UpdateDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*, const char* hostName)
    : QDialog(parent)
{
    setObjectName("UpdateDlg");
    setWindowTitle("Check For Updates");
    m_message = "No update is available for Pelimor Server @ " + SCA_ToQString(hostName) +
                ".\nThe installed version is the newest one.";
    auto* text = new QLabel(m_message, this);
    text->setObjectName("UpdateText");
    // QLabel guesses the format by default; fixed to plain text, markup characters in a host name
    // appear as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    // Close rejects: the caller closes its window only on an accepted
    // update, which this dialog never gives.
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

bool SCA_UpdateDlg::GetUpdate()
{
    return true;
}

QString SCA_UpdateDlg::GetMessage() const
{
    return m_message;
}
