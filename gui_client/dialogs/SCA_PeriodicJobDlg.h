// Edits one periodic job in memory: how often and when it runs, the search
// commands it starts (picked with SCA_CommandSelectDlg), whether it is
// enabled and whether its commands start one after another or together.
// Command changes go into the job at once, the schedule only through
// UpdateJob. It never talks to the server itself: a saver, when set, does
// on Save, and the editor stays open with what was typed when it fails.
#pragma once

#include "SCA_Object.h"
#include "SCA_ServerListView.h"
#include "SCA_Types.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QTimeEdit;
class SCA_CheckBox;
class SCA_DupConfigUser;
class SCA_PeriodicJob;
class SCA_ToolButton;

class SCA_JobCommandsView : public SCA_ServerListView {
public:
    using SCA_ServerListView::SCA_ServerListView;
};

class SCA_PeriodicJobDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_PeriodicJobDlg(QWidget* parent, SCA_DupConfigUser* user, SCA_PeriodicJob* job, const char* title);

    int FillDialog();
    int UpdateJob();
    // Called on Save once the job has a command; 1 closes the editor as
    // accepted, 0 (the saver has told why, over the editor) keeps it open.
    void SetSaver(std::function<int()> saver) { m_saver = std::move(saver); }
    int FillCommandsView();
    int UpdateTimeControls();

    QSpinBox* GetValueBox() const { return m_value; }
    QComboBox* GetUnitsCombo() const { return m_units; }
    QComboBox* GetDayCombo() const { return m_day; }
    QTimeEdit* GetTimeEdit() const { return m_time; }
    SCA_CheckBox* GetEnableBox() const { return m_enable; }
    QComboBox* GetStartModeCombo() const { return m_startMode; }
    SCA_JobCommandsView* GetCommandsView() const { return m_commands; }
    SCA_ToolButton* GetSaveButton() const { return m_save; }
    SCA_ToolButton* GetCancelButton() const { return m_cancel; }
    QMenu* BuildContextMenu();

public slots:
    void TimeUnitsChanged(int index);
    void CommandClicked(QTreeWidgetItem* item, int column);
    void AddCommand();
    void EditCommand();
    void DeleteCommand();
    void DeleteAllCommands();
    void Accept();

private:
    std::function<int()> m_saver;
    SCA_DupConfigUser* m_user;
    SCA_PeriodicJob* m_job;
    QSpinBox* m_value;
    QComboBox* m_units;
    QTimeEdit* m_time;
    QComboBox* m_day;
    SCA_CheckBox* m_enable;
    QComboBox* m_startMode;
    SCA_JobCommandsView* m_commands;
    SCA_ToolButton* m_save;
    SCA_ToolButton* m_cancel;
};
