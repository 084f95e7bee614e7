// "General" page of the search options: the report's title and set limits,
// saving the report to a file or the report database, mailing it, and
// whether it lists the files' owners.
#pragma once

#include "SCA_DupCommandTab.h"
#include "SCA_EmailOptions.h"
#include "SCA_StoredTextEdit.h"

#include <QGridLayout>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class SCA_CheckBox;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupCommandTabO : public SCA_DupCommandTab {
    Q_OBJECT
public:
    SCA_DupCommandTabO(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user);
    ~SCA_DupCommandTabO() override;

    int FillTab(SCA_DupCommand* command) override;
    // Refuses a save name the command's run would refuse (the one check of
    // every door, SPP_CheckCommandSaveName), with the reason.
    int ValidateTab() override;
    int UpdateTab(SCA_DupCommand* command) override;

    SCA_StoredTextEdit* GetTitleEdit() const { return m_title; }
    QSpinBox* GetMaxSetsSpin() const { return m_maxSets; }
    QSpinBox* GetDisplaySetsSpin() const { return m_displaySets; }
    SCA_CheckBox* GetSaveCheck() const { return m_save; }
    QComboBox* GetSaveFormatCombo() const { return m_saveFormat; }
    QComboBox* GetSaveModeCombo() const { return m_saveMode; }
    SCA_StoredTextEdit* GetSavePathEdit() const { return m_savePath; }
    SCA_ToolButton* GetBrowseButton() const { return m_browse; }
    SCA_CheckBox* GetSendCheck() const { return m_send; }
    QComboBox* GetSendFormatCombo() const { return m_sendFormat; }
    QComboBox* GetSendModeCombo() const { return m_sendMode; }
    SCA_StoredTextEdit* GetSendAddressEdit() const { return m_sendAddress; }
    SCA_ToolButton* GetSendOptionsButton() const { return m_sendOptions; }
    SCA_CheckBox* GetShowUsersCheck() const { return m_showUsers; }
    SCA_EmailOptions* GetEmailOptions() { return &m_emailOptions; }

public slots:
    void SaveReportClicked();
    void SaveReportFormatChanged(int index);
    void BrowseSaveReportFile();
    void SendReportClicked();
    void SendReportOptionsClicked();

private:
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    QGridLayout m_grid;
    QLabel* m_titleLabel;
    SCA_StoredTextEdit* m_title;
    QLabel* m_maxSetsLabel;
    QSpinBox* m_maxSets;
    QLabel* m_displaySetsLabel;
    QSpinBox* m_displaySets;
    SCA_CheckBox* m_save;
    QComboBox* m_saveFormat;
    QComboBox* m_saveMode;
    SCA_StoredTextEdit* m_savePath;
    SCA_ToolButton* m_browse;
    SCA_CheckBox* m_send;
    QComboBox* m_sendFormat;
    QComboBox* m_sendMode;
    SCA_StoredTextEdit* m_sendAddress;
    SCA_ToolButton* m_sendOptions;
    // The page's working copy of the command's report mail options; the
    // "Send Report Options" dialog edits it, UpdateTab hands it on.
    SCA_EmailOptions m_emailOptions{9, 615, 64};
    // The mail's format as the command held it, in the row and in its
    // options: stored back as they were while the user chose no other.
    SCA_ULONG m_filledSendFormat = 0;
    SCA_ULONG m_filledOptionsFormat = 0;
    SCA_CheckBox* m_showUsers;
};
