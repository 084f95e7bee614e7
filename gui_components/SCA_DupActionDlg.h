// "Duplicate Files Removal Action": edits one removal action of a search
// command: which file of a set is the original, what happens to the other
// files (and where they go), and, in the larger form, the rules that limit
// the action and whether all or any file of a set must match them.
//
// The rule panel edits its own copy of the action's rules; UpdateAction
// writes it back, so a cancelled editor leaves the action as it was.
#pragma once

#include "SCA_Object.h"
#include "SCA_StoredTextEdit.h"

#include <QDialog>
#include <QVBoxLayout>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class SCA_ConfigObj;
class SCA_DupAction;
class SCA_SearchRules;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupActionDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_DupActionDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                     SCA_DupAction* action);
    ~SCA_DupActionDlg() override;

    int FillDialog();
    int UpdateAction();
    // 1, or 0 after telling the user what is missing.
    int Validate();
    int UpdateControls();

    SCA_StatusLabel* GetStatusLabel() const { return m_statusLabel; }
    QComboBox* GetOriginalModeCombo() const { return m_originalMode; }
    SCA_StoredTextEdit* GetLocationEdit() const { return m_location; }
    QToolButton* GetLocationButton() const { return m_locationButton; }
    QComboBox* GetActionCombo() const { return m_actionType; }
    SCA_StoredTextEdit* GetValueEdit() const { return m_value; }
    QToolButton* GetValueButton() const { return m_valueButton; }
    QFrame* GetRuleSeparator() const { return m_ruleLine; }
    SCA_SearchRules* GetRulePanel() const { return m_rules; }
    QComboBox* GetMatchModeCombo() const { return m_matchMode; }
    QToolButton* GetMoreButton() const { return m_more; }
    QToolButton* GetOkButton() const { return m_ok; }
    QToolButton* GetCancelButton() const { return m_cancel; }

public slots:
    void Accept();
    void AdvancedOptions();
    void OriginalModeChanged(int index);
    void ActionTypeChanged(int index);
    void BrowseOriginalLocation();
    void BrowseActionValue();

private:
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_DupAction* m_action;
    QVBoxLayout m_layout;
    SCA_StatusLabel* m_statusLabel;
    QLabel* m_originalLabel;
    QComboBox* m_originalMode;
    SCA_StoredTextEdit* m_location;
    QToolButton* m_locationButton;
    QLabel* m_actionLabel;
    QComboBox* m_actionType;
    SCA_StoredTextEdit* m_value;
    QToolButton* m_valueButton;
    QFrame* m_ruleLine;
    SCA_SearchRules* m_rules;
    QComboBox* m_matchMode;
    QToolButton* m_more;
    QToolButton* m_ok;
    QToolButton* m_cancel;
    // The dialog's width in both forms.
    int m_width;
};
