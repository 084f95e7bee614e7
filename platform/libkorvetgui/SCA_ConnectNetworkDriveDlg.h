// Asks for a network drive the server is to connect: the network share
// ("//host/share"), where the server mounts it (its local name, a directory
// of the server; empty: the server's own mount root), and a login. The
// drive-letter list shows only when the server offers letters. The password
// field is masked; the password is handed to the caller only.
#pragma once

#include "SCA_Object.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SCA_ConfigObj;
class SPP_Config;
class SPP_ConfigUser;

class SCA_ConnectNetworkDriveDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_ConnectNetworkDriveDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user);
    ~SCA_ConnectNetworkDriveDlg() override;

    // The letters the server offers (one field per letter); none hides the
    // letter list.
    void UpdateAvailableDiskLetters(SCA_ConfigObj* letters);
    // Fills the fields (an edited share of a list).
    void SetData(const char* localName, const char* remoteName, const char* userName, const char* password,
                 int autoConnect);
    // Copies the fields out (buffers of the given sizes: the local and remote
    // names SCA_PATH_SIZE, user name and password SCA_NAME_SIZE); the two
    // numbers are the auto-connect flag and whether a login was given.
    void GetData(char* localName, char* remoteName, char* userName, char* password, SCA_ULONG* autoConnect,
                 SCA_ULONG* useLogin) const;
    // Shows the "connect when the server starts" choice (the share list's
    // editor).
    void ShowAutoConnect(int show);
    // The accept button's text ("Connect" unless told): a dialog that only
    // adds or edits a row of a list says so.
    void SetAcceptText(const char* text);
    QPushButton* GetAcceptButton() const { return m_accept; }

    SCA_StoredTextEdit* GetRemoteEdit() const { return m_remote; }
    SCA_StoredTextEdit* GetLocalEdit() const { return m_local; }
    SCA_StoredTextEdit* GetUserEdit() const { return m_userName; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QComboBox* GetLetterBox() const { return m_letters; }

public slots:
    void accept() override;

private:
    QLabel* m_lettersLabel = nullptr;
    QComboBox* m_letters = nullptr;
    SCA_StoredTextEdit* m_remote = nullptr;
    SCA_StoredTextEdit* m_local = nullptr;
    SCA_StoredTextEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_autoConnect = nullptr;
    QPushButton* m_accept = nullptr;
};
