/*
 * Asks for a server host, port, user name and password. The constructor fills the entries with the
 * caller's start values, accept() keeps the dialog open while the host is blank or a text is too
 * long, and GetData copies the entries out. GetData reads the live widgets, so it must be called
 * before the dialog is destroyed.
 */
#include "SCA_ClientConnectDlg.h"

#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StoredTextEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

SCA_ClientConnectDlg::SCA_ClientConnectDlg(QWidget* parent, const char* title, const char* iconName, const char* host,
                                           SCA_USHORT port, const char* userName, const char* password)
    : QDialog(parent)
{
    setObjectName("ClientConnectDlg");
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(SCA_ToQString(iconName)));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(64);
    top->addWidget(icon);
    auto* form = new QFormLayout();
    m_host = new SCA_StoredTextEdit(this, SCA_NAME_SIZE, 255);
    m_host->SetStored(host);
    m_host->setObjectName("Host");
    m_port = new QSpinBox(this);
    m_port->setObjectName("Port");
    m_port->setRange(1, 65535);
    // Port 0 lies outside the range and shows as 1. The range also keeps the value within 16 bits
    // for the cast in GetData.
    m_port->setValue(port ? port : 1);
    m_user = new SCA_StoredTextEdit(this, SCA_NAME_SIZE, 259);
    m_user->SetStored(userName);
    m_user->setObjectName("User");
    m_password = new QLineEdit(SCA_ToQString(password), this);
    m_password->setObjectName("Password");
    m_password->setEchoMode(QLineEdit::Password);
    SCA_StoredTextEdit::SetRoomOf(m_password, 260);
    form->addRow("Server:", m_host);
    form->addRow("Port:", m_port);
    form->addRow("User Name:", m_user);
    form->addRow("Password:", m_password);
    top->addLayout(form, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("Connect", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ConnectButton");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &SCA_ClientConnectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

SCA_ClientConnectDlg::~SCA_ClientConnectDlg()
{
    // The entry's own copy of the password goes with the dialog.
    m_password->clear();
}

void SCA_ClientConnectDlg::accept()
{
    // The trimmed text serves this test alone: a host of three spaces counts as empty, but the
    // entry keeps what was typed.
    if (m_host->text().trimmed().isEmpty()) {
        SCA_Prompt::Information(this, "Message", "Enter the server name.");
        m_host->setFocus();
        return;
    }
    // Comes after the host check; a nonzero answer leaves the dialog open, so the user can still
    // change the text.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}

int SCA_ClientConnectDlg::GetData(char* host, SCA_ULONG hostSize, SCA_USHORT* port, char* userName, SCA_ULONG userSize,
                                  char* password, SCA_ULONG passwordSize)
{
    if (!host || !port || !userName || !password)
        return 0;
    // The first text that does not fit ends the test, with earlier buffers already filled and
    // later ones not yet written. All three are then emptied, so each needs room for at least one
    // byte. The port is written only on success.
    if (!m_host->GetStored(host, hostSize, 1) || !m_user->GetStored(userName, userSize) ||
        !SCA_FromQString(m_password->text(), password, passwordSize)) {
        host[0] = 0;
        userName[0] = 0;
        password[0] = 0;
        return 0;
    }
    *port = static_cast<SCA_USHORT>(m_port->value());
    return 1;
}
