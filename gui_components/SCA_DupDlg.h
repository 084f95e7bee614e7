// The search command dialog: the disks, directories, network shares and
// files one duplicate search command searches. "Options" opens the search
// options on the same command. In search mode the action button is
// "Search" (a one-off search), in save mode "Save" (a stored command).
//
// The dialog only edits the caller's command: the inputs in UpdateCommand,
// the options when the options dialog is confirmed, and removal actions
// while that dialog is open.
#pragma once

#include "SCA_Types.h"

#include <QDialog>
#include <QVBoxLayout>

class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_InputsWidget;
class SCA_StatusLabel;
class SCA_ToolButton;
class SPP_Config;

class SCA_DupDlg : public QDialog {
    Q_OBJECT
public:
    SCA_DupDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* settings,
               SCA_DupCommand* command, int saveMode);
    ~SCA_DupDlg() override;

    // The command's inputs into the inputs widget, then the description. 1.
    int FillDialog(SCA_DupCommand* command);
    // The widget's inputs into the command. 1.
    int UpdateCommand(SCA_DupCommand* command);
    // 1 when there is an input; otherwise 0 after telling the user.
    int Validate();

    SCA_StatusLabel* GetHeader() const { return m_header; }
    SCA_InputsWidget* GetInputsWidget() const { return m_inputs; }
    SCA_ToolButton* GetActionButton() const { return m_action; }
    SCA_ToolButton* GetOptionsButton() const { return m_options; }
    SCA_ToolButton* GetCancelButton() const { return m_cancel; }

    // The description line for these counts of directory-like inputs and
    // single files.
    static QString BuildInputsDescription(SCA_ULONG dirs, SCA_ULONG files);

public slots:
    void Accept();
    void AdvancedOptions();
    void UpdateInputsDescription();

private:
    QVBoxLayout m_layout;
    SCA_StatusLabel* m_header;
    SCA_InputsWidget* m_inputs;
    SCA_ToolButton* m_action;
    SCA_ToolButton* m_options;
    SCA_ToolButton* m_cancel;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_settings;
    SCA_DupCommand* m_command;
    int m_saveMode;
};
