/*
 * Asks how to search the network and which hosts and account to use. The caller fills the choices
 * with FillDialog and the account fields with FillProfile, and after acceptance fetches them with
 * GetData and SaveProfile; accepting alone stores nothing.
 */
#include "SCA_NetEnumModeDlg.h"

#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SPP_ConfigUser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SCA_NetEnumModeDlg::SCA_NetEnumModeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Search Network");
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The index of an entry in either box is the value GetData returns, so the order of the
    // entries must stay.
    m_view = new QComboBox(this);
    m_view->addItem(SCA_ThemeIcon(":/images/network_drive_16px.png"), "Network Shares");
    m_view->addItem(SCA_ThemeIcon(":/images/select_16px.png"), "Network Servers and NAS Storage Devices");
    form->addRow("Show:", m_view);
    m_mode = new QComboBox(this);
    m_mode->addItem("Network Shares and Disk Space");
    m_mode->addItem("Network Shares Only (Faster)");
    form->addRow("Search:", m_mode);
    m_hosts = new SCA_StoredTextEdit(this, SCA_PATH_SIZE, 4000);
    m_hosts->setPlaceholderText("nas1; fileserver; 192.168.1.20");
    form->addRow("Also Search Hosts:", m_hosts);
    m_userName = new SCA_StoredTextEdit(this, SCA_NAME_SIZE, 255);
    m_userName->setPlaceholderText("(anonymous)");
    form->addRow("User Name:", m_userName);
    m_password = new QLineEdit(this);
    SCA_StoredTextEdit::SetRoomOf(m_password, 256);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow("Password:", m_password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Search");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SCA_NetEnumModeDlg::~SCA_NetEnumModeDlg()
{
    // Overwrites the field's text with as many blanks while the edit still exists; child widgets
    // are destroyed only after this body, by the base class.
    m_password->setText(QString(m_password->text().size(), QChar(' ')));
}

void SCA_NetEnumModeDlg::FillDialog(SCA_ULONG view, SCA_ULONG mode)
{
    // Any nonzero view picks the second entry, but only mode 1 does so: a mode of 2 falls back to
    // the first.
    m_view->setCurrentIndex(view ? 1 : 0);
    m_mode->setCurrentIndex(mode == 1 ? 1 : 0);
}

void SCA_NetEnumModeDlg::GetData(SCA_ULONG* view, SCA_ULONG* mode) const
{
    if (view)
        *view = static_cast<SCA_ULONG>(m_view->currentIndex());
    if (mode)
        *mode = static_cast<SCA_ULONG>(m_mode->currentIndex());
}

void SCA_NetEnumModeDlg::FillProfile(const SPP_ConfigUser* user)
{
    if (!user)
        return;
    m_hosts->SetStored(user->GetNetScanHosts());
    m_userName->SetStored(user->GetNetScanUserName());
    // The password is plain UTF-8 and does not pass through the shown form that the other two
    // fields use.
    m_password->setText(QString::fromUtf8(user->GetNetScanPassword()));
}

void SCA_NetEnumModeDlg::SaveProfile(SPP_ConfigUser* user) const
{
    if (!user)
        return;
    // The string returned by GetStored is a temporary that lives until the end of this statement,
    // so its pointer is valid just for the call.
    user->SetNetScanHosts(m_hosts->GetStored(1).c_str());
    user->SetNetScanUserName(m_userName->GetStored(1).c_str());
    user->SetNetScanPassword(m_password->text().toUtf8().constData());
}

void SCA_NetEnumModeDlg::accept()
{
    // The length check comes before the close, so the user can still shorten the text.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}
