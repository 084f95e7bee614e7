/*
 * Copies the database password and data source out of the user's settings and asks for each part
 * that holds the placeholder. The password field is settled first, then the passwords inside the
 * data source, so a user may be asked twice. Cancelling either question ends the logon with 0.
 */
#include "SCA_DatabaseLogon.h"

#include "SCA_DupConfigUser.h"
#include "SCA_KeptSecrets.h"
#include "SCA_SqlInterface.h"
#include "SPP_CfgFields.h"

#include <QByteArray>
#include <QInputDialog>
#include <QLineEdit>
#include <QString>

namespace {

int AskDatabasePassword(QWidget* parent, const char* source, QByteArray* password)
{
    bool ok = false;
    QString typed = QInputDialog::getText(parent, "Reports Database",
                                          QString("Password for the ODBC data source '%1':").arg(source),
                                          QLineEdit::Password, QString(), &ok);
    // Cancel is told apart from an empty answer: an empty password is accepted and returned as
    // such.
    if (!ok)
        return 0;
    *password = typed.toUtf8();
    return 1;
}

} // namespace

int SCA_DatabaseLogon(QWidget* parent, const SCA_DupConfigUser* user, std::string* source, std::string* password)
{
    // The outputs are filled before any question, so after a 0 they may still hold placeholders
    // and must not be used to connect. The user must not be null.
    password->assign(user->GetOdbcPassword());
    source->assign(user->GetOdbcDataSource());
    if (*password == SPP_SECRET_PLACEHOLDER_TEXT) {
        QByteArray typed;
        if (!AskDatabasePassword(parent, user->GetOdbcDataSource(), &typed))
            return 0;
        password->assign(typed.constData(), static_cast<std::size_t>(typed.size()));
        typed.fill(0);
    }
    if (SCA_KeptSecrets::HasKeptPassword(source->c_str())) {
        QByteArray typed;
        if (!AskDatabasePassword(parent, user->GetOdbcDataSource(), &typed))
            return 0;
        // Each password value in the string is visited, and just those equal to the placeholder
        // are changed. If there are several, they all get the one typed answer, put through
        // PasswordValue first.
        SCA_SqlInterface::ReplacePasswordValues(source, [&](const std::string& value, std::string* by) {
            *by = value == SPP_SECRET_PLACEHOLDER_TEXT ? SCA_SqlInterface::PasswordValue(typed.constData()) : value;
            return 1;
        });
        typed.fill(0);
    }
    return 1;
}
