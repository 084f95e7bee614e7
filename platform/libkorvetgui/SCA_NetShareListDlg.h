// The server's list of network drives: the shares it connects, where it
// mounts them and whether it connects them by itself at start. The user
// adds, edits and deletes shares here; Connect and Disconnect act at once
// through the caller's control callback. The edited list is the caller's to
// send when the dialog is accepted.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

#include <QDialog>

#include <string>

class QTreeWidget;
class SCA_ConfigObj;
class SCA_NetShareInfo;
class SCA_NetShareList;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

// The control callback: connects (code 0) or disconnects (code 1) a share;
// 1 on success, 0 on failure with its cause in *why (shown in the dialog's
// message, in front of the user).
typedef int (*SCA_NetShareCtrlCallback)(SCA_NetShareInfo* share, SCA_ULONG code, void* context, std::string* why);

class SCA_NetShareListDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_NetShareListDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_NetShareList* list,
                        SCA_ConfigObj* letters, SCA_NetShareCtrlCallback callback, void* context);

    int FillDialog();
    QTreeWidget* GetView() const { return m_view; }

public slots:
    void AddShare();
    void EditShare();
    void DeleteShare();
    void ConnectShare();
    void DisconnectShare();

private:
    SCA_NetShareInfo* SelectedShare();
    // Connects (0) or disconnects (1) the selected share through the
    // callback; a failure is shown with its cause.
    void ControlShare(SCA_ULONG code);
    // Edits share in the drive dialog; 1 when accepted.
    int EditInDialog(SCA_NetShareInfo* share, const char* title, const char* acceptText);

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_NetShareList* m_list;
    SCA_ConfigObj* m_letters;
    SCA_NetShareCtrlCallback m_callback;
    void* m_context;
    SCA_StatusLabel* m_status = nullptr;
    QTreeWidget* m_view = nullptr;
};
