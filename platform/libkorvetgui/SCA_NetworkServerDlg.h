// One scanned server's shares, each with a check box: the user picks the
// shares to search. The choice is written into the server only by
// UpdateServer, after the dialog was accepted.
#pragma once

#include "SCA_Object.h"

#include <QDialog>

class QTreeWidget;
class SCA_NetEnumServer;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

class SCA_NetworkServerDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_NetworkServerDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_NetEnumServer* server);

    int FillDialog();
    // Writes the check boxes into the server's shares.
    int UpdateServer();
    QTreeWidget* GetView() const { return m_view; }

private:
    SCA_NetEnumServer* m_server;
    SCA_StatusLabel* m_status = nullptr;
    QTreeWidget* m_view = nullptr;
};
