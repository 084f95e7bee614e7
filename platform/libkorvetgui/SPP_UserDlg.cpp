/*
 * Shows one user's name, password and rights, and lets the dialog close with OK only when the
 * input passes its checks. The constructor settles from the name pointer whether a user is being
 * added or edited, and that flag then steers the placeholders, the first focus and the checks in
 * accept(). The getters read the widgets directly, so a caller takes the result while the dialog
 * still exists. The order of RightBits() ties each check box to its bit, both when the boxes are
 * filled and when they are read back.
 */
#include "SPP_UserDlg.h"

#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StoredTextEdit.h"
#include "SPP_CfgFields.h"
#include "SPP_UserPermission.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

SPP_UserDlg::SPP_UserDlg(QWidget* parent, const char* name, SCA_ULONG rights, const QStringList& takenNames)
    : QDialog(parent), m_adding(name == nullptr), m_taken(takenNames)
{
    setObjectName("SPP_UserDlg");
    setWindowTitle(m_adding ? "Add User" : "Edit User");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new SCA_StoredTextEdit(this, SCA_NAME_SIZE);
    m_name->SetStored(name);
    m_name->setObjectName("UserName");
    m_name->setEnabled(m_adding);
    m_password = new QLineEdit(this);
    m_password->setObjectName("Password");
    m_password->setEchoMode(QLineEdit::Password);
    SCA_StoredTextEdit::SetRoomOf(m_password, SCA_NAME_SIZE);
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName("ConfirmPassword");
    m_confirm->setEchoMode(QLineEdit::Password);
    SCA_StoredTextEdit::SetRoomOf(m_confirm, SCA_NAME_SIZE);
    if (!m_adding) {
        m_password->setPlaceholderText("unchanged");
        m_confirm->setPlaceholderText("unchanged");
    }
    form->addRow("User name:", m_name);
    form->addRow("Password:", m_password);
    form->addRow("Confirm password:", m_confirm);
    layout->addLayout(form);

    auto* box = new QGroupBox("Rights", this);
    auto* grid = new QGridLayout(box);
    const std::vector<SCA_ULONG>& bits = RightBits();
    for (std::size_t i = 0; i < bits.size(); ++i) {
        auto* check = new QCheckBox(SPP_GetUserPermissionName(bits[i]), box);
        check->setObjectName(QString("Right%1").arg(bits[i]));
        // With rights 5, the boxes of bits 1 and 4 start checked and the rest stay empty.
        check->setChecked((rights & bits[i]) != 0);
        // Two boxes to a row: i = 5 lands in row 2, column 1.
        grid->addWidget(check, static_cast<int>(i / 2), static_cast<int>(i % 2));
        // Pushed in the order of RightBits(), because GetRights() pairs m_rights[i] with bits[i].
        m_rights.push_back(check);
    }
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK runs the checks in accept() first, while Cancel goes straight to QDialog::reject and
    // skips them.
    connect(buttons, &QDialogButtonBox::accepted, this, &SPP_UserDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    (m_adding ? m_name : m_password)->setFocus();
}

const std::vector<SCA_ULONG>& SPP_UserDlg::RightBits()
{
    static const std::vector<SCA_ULONG> bits = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
    return bits;
}

QString SPP_UserDlg::GetName() const
{
    return m_name->text();
}

std::string SPP_UserDlg::GetStoredName() const
{
    return m_name->GetStored();
}

QString SPP_UserDlg::GetPassword() const
{
    return m_password->text();
}

// Rebuilds the mask from zero, so only bits listed in RightBits() can come back. Boxes 0 and 2
// checked give 1 | 4 = 5.
SCA_ULONG SPP_UserDlg::GetRights() const
{
    SCA_ULONG rights = 0;
    const std::vector<SCA_ULONG>& bits = RightBits();
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (m_rights[i]->isChecked())
            rights |= bits[i];
    return rights;
}

void SPP_UserDlg::accept()
{
    // The first check that fails supplies the one message shown. The name checks apply only when
    // adding, since the name field is disabled for an existing user.
    QString problem;
    if (m_adding && m_name->text().isEmpty())
        problem = "The user name is missing.";
    else if (m_adding && m_taken.contains(m_name->text()))
        problem = "The specified user name is already in use.";
    else if (m_adding && m_password->text().isEmpty())
        problem = "The password is missing.";
    else if (m_password->text() != m_confirm->text())
        problem = "The specified passwords do not match.";
    // An edited user is sent with the placeholder where the password stays
    // as it is, so a new password of that text would be taken for none.
    else if (!m_adding && m_password->text() == SPP_SECRET_PLACEHOLDER_TEXT)
        problem = QString("The password %1 stands for the password left unchanged: type another one, or none to keep "
                          "the password.")
                      .arg(SPP_SECRET_PLACEHOLDER_TEXT);
    // Returning without calling QDialog::accept() is what keeps the dialog open with the input
    // intact.
    if (!problem.isEmpty()) {
        SCA_Prompt::Warning(this, "Message", problem);
        return;
    }
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}
