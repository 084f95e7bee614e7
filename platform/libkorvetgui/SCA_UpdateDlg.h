// The product-update dialog of the client. The update check only informs:
// it says that no update is available; nothing is downloaded or run, and
// accepting it never asks the client to close for an installer.
#pragma once

#include <QDialog>

class SCA_ConfigObj;
class SPP_Config;
class SPP_ConfigUser;

class SCA_UpdateDlg : public QDialog {
    Q_OBJECT
public:
    SCA_UpdateDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* params,
                  const char* hostName);

    // Asks whether an update exists: always true, so the caller shows the
    // dialog, which answers that none is available.
    bool GetUpdate();
    QString GetMessage() const;

private:
    QString m_message;
};
