// "Actions" page of the search options: the command's removal actions in
// their order, one line each, and whether they only select duplicates or
// are executed.
//
// Adding, editing, deleting and moving act on the command's own action list
// at once (the options dialog hands every page the search dialog's command),
// so "Cancel" on the options dialog does not undo them; UpdateTab stores
// only the actions mode.
#pragma once

#include "SCA_DupCommandTab.h"
#include "SCA_Types.h"

#include <QVBoxLayout>

class QComboBox;
class QContextMenuEvent;
class QLabel;
class QToolButton;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_DupAction;
class SCA_DupActionsView;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupCommandTabA : public SCA_DupCommandTab {
    Q_OBJECT
public:
    SCA_DupCommandTabA(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings);
    ~SCA_DupCommandTabA() override;

    int FillTab(SCA_DupCommand* command) override;
    int UpdateTab(SCA_DupCommand* command) override;

    // Rebuilds the rows from the command's action list. 1.
    int FillActionsView();
    // Selects, focuses and shows the row of that action. 1.
    int SelectActionItem(SCA_ULONG actionId);
    int ShowContextMenu(QContextMenuEvent* event);

    SCA_DupActionsView* GetListView() const { return m_view; }
    QToolButton* GetAddButton() const { return m_add; }
    QToolButton* GetEditButton() const { return m_edit; }
    QToolButton* GetDeleteButton() const { return m_delete; }
    QComboBox* GetModeCombo() const { return m_mode; }
    // The action a row stands for.
    static SCA_DupAction* GetItemAction(QTreeWidgetItem* item);
    // The image of an action type.
    static const char* GetActionIcon(SCA_ULONG actionType);

public slots:
    void ActionClicked(QTreeWidgetItem* item, int column);
    void AddAction();
    void EditAction();
    void MoveActionUp();
    void MoveActionDown();
    void DeleteAction();

private:
    // The action of the selected current row, or null.
    SCA_DupAction* GetSelectedAction();
    // Runs the editor on the action; 1 when it was accepted and stored.
    int RunEditor(SCA_DupAction* action);
    void MoveAction(bool up);

    QVBoxLayout m_layout;
    SCA_DupActionsView* m_view;
    QToolButton* m_add;
    QToolButton* m_edit;
    QToolButton* m_delete;
    QLabel* m_modeLabel;
    QComboBox* m_mode;
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_settings;
    SCA_DupCommand* m_command = nullptr;
};
