// The dialog that asks where to connect: server host, port, user name and
// password. The password shows only masked and is never written anywhere
// but the caller's buffer.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

class SCA_ClientConnectDlg : public QDialog {
    Q_OBJECT
public:
    SCA_ClientConnectDlg(QWidget* parent, const char* title, const char* iconName, const char* host, SCA_USHORT port,
                         const char* userName, const char* password);
    ~SCA_ClientConnectDlg() override;

    // Copies the entries into the buffers. 1, or 0 when a text does not fit
    // its buffer (no buffer is then left holding a part).
    int GetData(char* host, SCA_ULONG hostSize, SCA_USHORT* port, char* userName, SCA_ULONG userSize, char* password,
                SCA_ULONG passwordSize);

    SCA_StoredTextEdit* GetHostEdit() const { return m_host; }
    QSpinBox* GetPortEdit() const { return m_port; }
    SCA_StoredTextEdit* GetUserEdit() const { return m_user; }
    QLineEdit* GetPasswordEdit() const { return m_password; }

public slots:
    void accept() override;

private:
    SCA_StoredTextEdit* m_host;
    QSpinBox* m_port;
    SCA_StoredTextEdit* m_user;
    QLineEdit* m_password;
};
