// Edits one action of a disk-space monitor: its condition on the free space
// and what firing does (mail, run a search, repeat).
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;
class SCA_CheckBox;
class SCA_SpaceMonAction;

class SCA_SpaceMonActionDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SpaceMonActionDlg(QWidget* parent, const char* title);

    // Copies the action into the controls. 1, or 0 for a null action.
    int FillDialog(SCA_SpaceMonAction* action);
    // Writes the controls back into the action filled last. 1, or 0 when
    // none was filled.
    int UpdateAction();

    // A one-line description of an action's condition ("Free Space Below 10
    // %") and of what it does ("Send E-mail; Run Command 'Photos'").
    static QString DescribeCondition(const SCA_SpaceMonAction* action);
    static QString DescribeActions(const SCA_SpaceMonAction* action);

    QComboBox* GetCondType() const { return m_condType; }
    QSpinBox* GetCondValue() const { return m_condValue; }
    QComboBox* GetCondUnits() const { return m_condUnits; }
    SCA_CheckBox* GetSendEmail() const { return m_sendEmail; }
    SCA_StoredTextEdit* GetEmailAddress() const { return m_emailAddress; }
    SCA_CheckBox* GetExecuteCommand() const { return m_executeCommand; }
    QComboBox* GetCommandType() const { return m_commandType; }
    SCA_StoredTextEdit* GetCommandName() const { return m_commandName; }
    SCA_CheckBox* GetRepeatAction() const { return m_repeatAction; }
    QSpinBox* GetRepeatValue() const { return m_repeatValue; }
    QComboBox* GetRepeatUnits() const { return m_repeatUnits; }

public slots:
    void accept() override;
    void UpdateControls();

private:
    SCA_SpaceMonAction* m_action = nullptr;
    QComboBox* m_condType;
    QSpinBox* m_condValue;
    QComboBox* m_condUnits;
    SCA_CheckBox* m_sendEmail;
    SCA_StoredTextEdit* m_emailAddress;
    SCA_CheckBox* m_executeCommand;
    QComboBox* m_commandType;
    SCA_StoredTextEdit* m_commandName;
    SCA_CheckBox* m_repeatAction;
    QSpinBox* m_repeatValue;
    QComboBox* m_repeatUnits;
};
