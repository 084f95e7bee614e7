// One user of the server, added or edited: the name (fixed once the user
// exists), the password typed twice, and the rights, one box each.
//
// Editing, an empty password keeps the stored one. The dialog is accepted
// only with a name not given to another user, a password on a new user and
// two passwords that agree; otherwise it says what is wrong and stays open.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QStringList>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

class SPP_UserDlg : public QDialog {
    Q_OBJECT
public:
    // name null: a new user, whose name must not be one of takenNames (as
    // the list shows them, in the shown form).
    SPP_UserDlg(QWidget* parent, const char* name, SCA_ULONG rights, const QStringList& takenNames);

    // The name as the field shows it, and the bytes it stands for.
    QString GetName() const;
    std::string GetStoredName() const;
    // The password typed; empty when editing left it as it was.
    QString GetPassword() const;
    SCA_ULONG GetRights() const;

    // Every right a user may hold, in the order the boxes show them.
    static const std::vector<SCA_ULONG>& RightBits();

public slots:
    void accept() override;

private:
    bool m_adding;
    QStringList m_taken;
    SCA_StoredTextEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    std::vector<QCheckBox*> m_rights;
};
