// Edits a list of file-matching rules: nested lists, each with its logic
// (OR, AND, XOR, NOR, NOT), and a rule dialog for every rule type of the
// factory. "Add Rule" offers each type that means something here once
// (SCA_SearchRuleFactory::IsOfferedRuleType); a rule of another type that
// the list already holds is shown and kept.
//
// The widget edits its own copy of the caller's list: UpdateWidget copies
// the list in, UpdateSearchOperation writes the copy back, so a cancelled
// dialog leaves the caller's list as it was.
//
// Construction: parent, product configuration, user configuration,
// configuration object, the rule list (kept, not owned), title and flags:
//   1  nested lists may be added
//   2  show "Match Required" (a list without rules then matches no file)
#pragma once

#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"

#include <QIcon>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_SearchRules : public QWidget {
    Q_OBJECT
public:
    static constexpr SCA_ULONG ALLOW_NESTED = 0x1;
    static constexpr SCA_ULONG SHOW_MATCH_REQUIRED = 0x2;

    SCA_SearchRules(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                    SCA_SearchRuleList* list, const char* title, SCA_ULONG flags);

    // The caller's list into the widget; 0 when it cannot be copied.
    int UpdateWidget();
    // The widget's rules into the caller's list; 0 when they cannot be
    // copied (the list is then unchanged).
    int UpdateSearchOperation();
    // Points the widget at another list (the rule set dialog); then
    // UpdateWidget.
    int SetRuleList(SCA_SearchRuleList* list);

    SCA_SearchRuleList* GetWorkList() { return &m_work; }
    SCA_SearchRuleFactory* GetFactory() { return &m_factory; }
    QTreeWidget* GetTree() const { return m_tree; }
    SCA_ToolButton* GetAddButton() const { return m_add; }
    QComboBox* GetLogicCombo() const { return m_logic; }

    // The rule a row stands for.
    static SCA_SearchRule* GetItemRule(QTreeWidgetItem* item);

    // Adds a rule of the type to the list of the current row (the top list
    // when none) through the rule dialog; 1 when added.
    int AddRule(SCA_ULONG type);
    int AddNestedList();
    // Edits the current row: the rule dialog, or the logic of a nested list.
    int EditRule();
    int DeleteRule();

signals:
    void RulesChanged();

private slots:
    void AddMenuTriggered(class QAction* action);
    void LogicChanged(int index);

private:
    void Rebuild();
    void AddItems(SCA_SearchRuleList* list, QTreeWidgetItem* parent, QList<QTreeWidgetItem*>* top);
    QTreeWidgetItem* MakeItem(SCA_SearchRule* rule);
    // The list new rules go into: the current row's list, or the row itself
    // when it is a list.
    SCA_SearchRuleList* TargetList();
    void SelectRule(SCA_SearchRule* rule);
    static QComboBox* MakeLogicCombo(QWidget* parent, SCA_ULONG logic);

    SCA_SearchRuleList* m_list;
    SCA_SearchRuleList m_work;
    SCA_SearchRuleFactory m_factory;
    SCA_ULONG m_flags;
    // Shared by every row, so the images are decoded once.
    QIcon m_ruleIcon;
    QIcon m_listIcon;
    QComboBox* m_logic;
    QCheckBox* m_required;
    QTreeWidget* m_tree;
    QMenu* m_addMenu;
    SCA_ToolButton* m_add;
    SCA_ToolButton* m_edit;
    SCA_ToolButton* m_delete;
};
