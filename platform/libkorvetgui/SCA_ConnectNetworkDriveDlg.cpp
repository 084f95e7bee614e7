/*
 * Collects the share, mount point and login of a network drive; it connects nothing itself. Before
 * showing it, a caller may offer drive letters, show the auto-connect box and fill the fields
 * through SetData. accept() then checks the entries and closes the dialog only when they pass, and
 * GetData copies them out.
 */
#include "SCA_ConnectNetworkDriveDlg.h"

#include "SCA_ConfigObj.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_Prompt.h"
#include "SCA_RecordText.h"
#include "SCA_StoredTextEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SCA_ConnectNetworkDriveDlg::SCA_ConnectNetworkDriveDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*) : QDialog(parent)
{
    setWindowTitle("Connect Network Drive");
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel("The server connects the network share and mounts it where you say; its searches then "
                            "reach the share's files there.",
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* form = new QFormLayout;
    m_remote = new SCA_StoredTextEdit(this, SCA_PATH_SIZE, 1024);
    m_remote->setPlaceholderText("//server/share");
    form->addRow("Network Share:", m_remote);
    m_local = new SCA_StoredTextEdit(this, SCA_PATH_SIZE, 1024);
    m_local->setPlaceholderText("(the server's mount directory)");
    form->addRow("Mount Point on the Server:", m_local);
    m_lettersLabel = new QLabel("Drive Letter:", this);
    m_letters = new QComboBox(this);
    form->addRow(m_lettersLabel, m_letters);
    m_userName = new SCA_StoredTextEdit(this, SCA_NAME_SIZE, 255);
    form->addRow("User Name:", m_userName);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    SCA_StoredTextEdit::SetRoomOf(m_password, 256);
    form->addRow("Password:", m_password);
    m_autoConnect = new QCheckBox("Connect when the server starts", this);
    form->addRow("", m_autoConnect);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The standard Ok button is kept so that SetAcceptText can rename it later; a new text leaves
    // its accept role and the connection below as they are.
    m_accept = buttons->button(QDialogButtonBox::Ok);
    m_accept->setText("Connect");
    connect(buttons, &QDialogButtonBox::accepted, this, &SCA_ConnectNetworkDriveDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The letter list and the auto-connect box start hidden; UpdateAvailableDiskLetters and
    // ShowAutoConnect bring them up.
    m_lettersLabel->hide();
    m_letters->hide();
    m_autoConnect->hide();
}

SCA_ConnectNetworkDriveDlg::~SCA_ConnectNetworkDriveDlg()
{
    // The password leaves no copy in the widget's memory.
    m_password->setText(QString(m_password->text().size(), QChar(' ')));
    m_password->clear();
}

void SCA_ConnectNetworkDriveDlg::UpdateAvailableDiskLetters(SCA_ConfigObj* letters)
{
    m_letters->clear();
    if (letters) {
        // An empty first entry, so that a list of letters starts with none chosen.
        m_letters->addItem("");
        for (SCA_Field* f = letters->GetHead(); f; f = f->GetNext())
            m_letters->addItem(QString::fromUtf8(f->GetName()));
    }
    // The empty entry counts too: two letters give a count of 3 and the list shows, while an
    // object without fields gives 1 and a null one 0, and both hide it.
    bool show = m_letters->count() > 1;
    m_lettersLabel->setVisible(show);
    m_letters->setVisible(show);
}

void SCA_ConnectNetworkDriveDlg::ShowAutoConnect(int show)
{
    m_autoConnect->setVisible(show != 0);
}

// Fills the fields without checking them, since the checks run in accept(). The letter list keeps
// its choice.
void SCA_ConnectNetworkDriveDlg::SetData(const char* localName, const char* remoteName, const char* userName,
                                         const char* password, int autoConnect)
{
    m_local->SetStored(localName);
    m_remote->SetStored(remoteName);
    m_userName->SetStored(userName);
    m_password->setText(QString::fromUtf8(password ? password : ""));
    m_autoConnect->setChecked(autoConnect != 0);
}

void SCA_ConnectNetworkDriveDlg::GetData(char* localName, char* remoteName, char* userName, char* password,
                                         SCA_ULONG* autoConnect, SCA_ULONG* useLogin) const
{
    // A chosen drive letter stands for the mount point when none is typed.
    std::string local = m_local->GetStored(1);
    if (local.empty() && m_letters->isVisible())
        local = m_letters->currentText().toUtf8().toStdString();
    // Each output may be null and is then skipped, so a caller can ask for just the values it
    // needs.
    if (localName)
        sca_set_record_text(localName, SCA_PATH_SIZE, local.c_str());
    if (remoteName)
        sca_set_record_text(remoteName, SCA_PATH_SIZE, m_remote->GetStored(1).c_str());
    if (userName)
        sca_set_record_text(userName, SCA_NAME_SIZE, m_userName->GetStored().c_str());
    if (password)
        sca_set_secret_text(password, SCA_NAME_SIZE, m_password->text().toUtf8().constData());
    // Read whether or not the box shows: a flag given to SetData comes back unchanged even when
    // ShowAutoConnect was never called.
    if (autoConnect)
        *autoConnect = m_autoConnect->isChecked() ? 1 : 0;
    // The user name alone decides this: a password typed without a user name still gives 0.
    if (useLogin)
        *useLogin = m_userName->text().isEmpty() ? 0 : 1;
}

// Checks the lengths first, then the share, then the mount point. The first failure ends the
// attempt, and for the last two the message is followed by focus on the field to correct.
void SCA_ConnectNetworkDriveDlg::accept()
{
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    std::string normalized;
    // The normalized name serves only as a test and is then dropped; GetData takes the share from
    // the entry again, not in its normalized form.
    if (!SCA_NormalizeShareName(m_remote->GetStored(1).c_str(), &normalized)) {
        SCA_Prompt::Information(this, "Message", "Please, specify a network share (//server/share).");
        m_remote->setFocus();
        return;
    }
    const std::string local = m_local->GetStored(1);
    // An empty mount point passes, but a typed one must start with a slash: "/mnt/data" passes and
    // "mnt/data" is refused. A chosen drive letter is not checked here.
    if (!local.empty() && local[0] != '/') {
        SCA_Prompt::Information(this, "Message", "Please, specify the mount point as a full path on the server.");
        m_local->setFocus();
        return;
    }
    QDialog::accept();
}

void SCA_ConnectNetworkDriveDlg::SetAcceptText(const char* text)
{
    m_accept->setText(QString::fromUtf8(text));
}
