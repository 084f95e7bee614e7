// Adds or edits a disk-space monitor: the path it watches, how often, when
// it gives up after errors, and its actions (see SCA_SpaceMonAction.h for
// their conditions).
//
// The dialog edits a copy of the actions; UpdateMonitor writes the settings
// and the actions into the monitor. A saver, when set, is called on OK once
// the path is good: the dialog closes only when it succeeded, and stays open
// with what was typed when it failed.
#pragma once

#include "SCA_List.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class SCA_CheckBox;
class SCA_SpaceMon;
class SCA_SpaceMonAction;
class SCA_ToolButton;
class SPP_Config;

class SCA_SpaceMonDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SpaceMonDlg(QWidget* parent, SPP_Config* config);
    ~SCA_SpaceMonDlg() override;

    // Copies the monitor into the controls. 1, or 0 for a null monitor.
    int FillDialog(SCA_SpaceMon* monitor);
    // Writes the controls into the monitor filled last. 1, or 0 when none
    // was filled or a text does not fit.
    int UpdateMonitor();
    // 1 closes the dialog as accepted; 0 (the saver has told why, over the
    // dialog) keeps it open.
    void SetSaver(std::function<int()> saver) { m_saver = std::move(saver); }

    SCA_StoredTextEdit* GetPath() const { return m_path; }
    SCA_CheckBox* GetEnabled() const { return m_enabled; }
    QSpinBox* GetFrequency() const { return m_frequency; }
    SCA_CheckBox* GetAutoDisable() const { return m_autoDisable; }
    QSpinBox* GetMaxErrors() const { return m_maxErrors; }
    QTreeWidget* GetActionList() const { return m_actionList; }
    SCA_ULONG GetActionCount() const { return m_actions.Count(); }
    // The action on a row of the list (rows follow the copy's order).
    SCA_SpaceMonAction* GetAction(int row) const;

public slots:
    void accept() override;
    void AddAction();
    void EditAction();
    void DeleteAction();
    void ActionClicked(QTreeWidgetItem* item, int column);

private:
    void FillActionList();
    void ClearActions();

    std::function<int()> m_saver;
    SPP_Config* m_config;
    SCA_SpaceMon* m_monitor = nullptr;
    SCA_List<SCA_SpaceMonAction*> m_actions;
    SCA_StoredTextEdit* m_path;
    SCA_CheckBox* m_enabled;
    QSpinBox* m_frequency;
    SCA_CheckBox* m_autoDisable;
    QSpinBox* m_maxErrors;
    QTreeWidget* m_actionList;
};
