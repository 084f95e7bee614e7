/*
 * Shows a list of search rules as a tree and lets the user add, edit, nest and delete them on a
 * private copy, m_work. CopyRuleList carries the rules both ways: UpdateWidget loads the caller's
 * list into m_work, and UpdateSearchOperation writes m_work back. Tree rows hold bare pointers to
 * the rules in m_work, so code that adds, replaces or removes rules must call Rebuild before the
 * rows are used again. The edit actions follow that order: change m_work, Rebuild, select the
 * affected row if there is one, then emit RulesChanged.
 */
#include "SCA_SearchRules.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// The position in this table is the stored logic value: MakeLogicCombo attaches the index as item
// data and MakeItem indexes the table with it. The order must therefore stay, and a new entry also
// needs the literal 5 raised in both places.
const char* kLogicTexts[] = {
    "Match Any Rule (OR)", "Match All Rules (AND)",        "Match an Odd Number of Rules (XOR)",
    "Match No Rule (NOR)", "Do Not Match All Rules (NOT)",
};

// Makes to a copy of from: logic, flag and a copy of every rule under its
// id. Rule by rule, so the time grows with the number of rules; all copies
// are made before to changes, so a failure leaves it as it was.
int CopyRuleList(SCA_SearchRuleList* from, SCA_SearchRuleList* to, SCA_SearchRuleFactory* factory)
{
    // Each copy travels with the id of its source rule. Until a list accepts them the copies
    // belong to this function, so a path that does not hand one over must Destroy it.
    std::vector<std::pair<SCA_SearchRule*, SCA_ULONG>> copies;
    copies.reserve(from->GetRuleCount());
    for (SCA_ListItem<SCA_SearchRule*>& item : *from->GetRuleList()) {
        SCA_SearchRule* copy = SCA_SearchRuleList::CloneRule(item.element, factory);
        if (!copy) {
            for (auto& c : copies)
                c.first->Destroy();
            return 0;
        }
        copies.emplace_back(copy, item.element->GetRuleId());
    }
    // The logic and flag of from are read after to has been cleared, so the two must be different
    // lists.
    to->ClearAll();
    to->SetRuleLogic(from->GetRuleLogic());
    to->SetMatchRequired(from->GetMatchRequired());
    int ok = 1;
    // After the first refusal ok is 0, so the remaining copies are destroyed without being offered
    // to the list.
    for (auto& c : copies)
        if (!ok || !to->AddRule(c.first, SCA_NONE, c.second)) {
            c.first->Destroy();
            ok = 0;
        }
    return ok;
}

} // namespace

// The product configuration and the configuration object are accepted but not used; the user
// configuration goes to both the working list and the factory.
SCA_SearchRules::SCA_SearchRules(QWidget* parent, SPP_Config*, SPP_ConfigUser* user, SCA_ConfigObj*,
                                 SCA_SearchRuleList* list, const char* title, SCA_ULONG flags)
    : QWidget(parent), m_list(list), m_work(user), m_factory(user, 1), m_flags(flags),
      m_ruleIcon(SCA_ThemeIcon(":/images/filter_16px.png")), m_listIcon(SCA_ThemeIcon(":/images/folder_16px.png"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(SCA_ToQString(title), this);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Rule Logic:", box));
    m_logic = MakeLogicCombo(box, 1);
    // Connected after the combo is filled, because filling it changes the current index and would
    // already call LogicChanged.
    connect(m_logic, &QComboBox::currentIndexChanged, this, &SCA_SearchRules::LogicChanged);
    top->addWidget(m_logic, 1);
    m_required = new QCheckBox("Match Required", box);
    m_required->setToolTip("An empty list matches no file");
    // The box is created even when hidden, so UpdateWidget can set it unconditionally and the
    // list's flag survives the round trip without being shown.
    m_required->setVisible((flags & SHOW_MATCH_REQUIRED) != 0);
    connect(m_required, &QCheckBox::toggled, this, [this](bool on) { m_work.SetMatchRequired(on ? 1 : 0); });
    top->addWidget(m_required);
    layout->addLayout(top);
    m_tree = new QTreeWidget(box);
    m_tree->setHeaderLabels({"Rule", "Type"});
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->resizeSection(1, 130);
    m_tree->setUniformRowHeights(true);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { EditRule(); });
    layout->addWidget(m_tree, 1);
    auto* row = new QHBoxLayout;
    m_add = SCA_DialogButtons::MakeButton(box, "Add Rule", ":/images/add_blue_16px.png");
    // A split button keeps its menu arrow inside its own frame (an instant
    // popup draws it over the border); either part opens the menu.
    m_add->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_add, &QToolButton::clicked, m_add, &QToolButton::showMenu);
    m_addMenu = new QMenu(m_add);
    SCA_List<tagSCA_SEARCH_RULE_FACTORY*>* types = m_factory.GetRuleList();
    for (SCA_ListItem<tagSCA_SEARCH_RULE_FACTORY*>& item : *types) {
        // Nested lists come last, after a separator; the types without a
        // meaning here would only repeat "File Name" and "Rule Value".
        if (item.element->RuleType == SCA_RULE_NESTED ||
            !SCA_SearchRuleFactory::IsOfferedRuleType(item.element->RuleType))
            continue;
        QAction* action = m_addMenu->addAction(SCA_ToQString(item.element->RuleName));
        action->setData(QVariant::fromValue<quint32>(item.element->RuleType));
    }
    if (flags & ALLOW_NESTED) {
        m_addMenu->addSeparator();
        QAction* nested = m_addMenu->addAction(SCA_ThemeIcon(":/images/folder_16px.png"), "Nested Rules");
        nested->setData(QVariant::fromValue<quint32>(SCA_RULE_NESTED));
    }
    connect(m_addMenu, &QMenu::triggered, this, &SCA_SearchRules::AddMenuTriggered);
    m_add->setMenu(m_addMenu);
    m_edit = SCA_DialogButtons::MakeButton(box, "Edit", ":/images/options_16px.png");
    connect(m_edit, &QToolButton::clicked, this, [this] { EditRule(); });
    m_delete = SCA_DialogButtons::MakeButton(box, "Delete", ":/images/close_16px.png");
    connect(m_delete, &QToolButton::clicked, this, [this] { DeleteRule(); });
    row->addWidget(m_add);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    row->addStretch(1);
    layout->addLayout(row);
    // Must stay last: it fills the logic combo, the check box and the tree, which all have to
    // exist by now.
    UpdateWidget();
}

// Selects by item data and falls back to the first entry for an unknown value: logic 9 is not
// found, findData gives -1, and OR is shown.
QComboBox* SCA_SearchRules::MakeLogicCombo(QWidget* parent, SCA_ULONG logic)
{
    auto* combo = new QComboBox(parent);
    for (SCA_ULONG i = 0; i < 5; ++i)
        combo->addItem(kLogicTexts[i], QVariant::fromValue<quint32>(i));
    int index = combo->findData(QVariant::fromValue<quint32>(logic));
    combo->setCurrentIndex(index >= 0 ? index : 0);
    return combo;
}

// Reloads at once, so edits not yet written back with UpdateSearchOperation are dropped. A null
// list empties the widget.
int SCA_SearchRules::SetRuleList(SCA_SearchRuleList* list)
{
    m_list = list;
    return UpdateWidget();
}

int SCA_SearchRules::UpdateWidget()
{
    int ok = 1;
    if (m_list)
        ok = CopyRuleList(m_list, &m_work, &m_factory);
    else
        m_work.ClearAll();
    // Signals are blocked because LogicChanged would write the shown entry back into m_work. With
    // a stored logic of 9 the combo falls back to index 0, and an unblocked signal would turn the
    // 9 into 0.
    m_logic->blockSignals(true);
    int index = m_logic->findData(QVariant::fromValue<quint32>(m_work.GetRuleLogic()));
    m_logic->setCurrentIndex(index >= 0 ? index : 0);
    m_logic->blockSignals(false);
    m_required->blockSignals(true);
    m_required->setChecked(m_work.GetMatchRequired() != 0);
    m_required->blockSignals(false);
    // Needed even when the copy failed, since the old rows may point at rules that m_work no
    // longer holds.
    Rebuild();
    return ok;
}

// The caller's list receives fresh copies, so pointers to its earlier rules must not be kept
// across this call. m_work is only read, and the tree rows stay valid.
int SCA_SearchRules::UpdateSearchOperation()
{
    if (!m_list)
        return 0;
    return CopyRuleList(&m_work, m_list, &m_factory);
}

// The pointer was stored as void* from an SCA_SearchRule*, so it must be read back as that type
// for nested lists too, and cast to SCA_SearchRuleList only afterwards.
SCA_SearchRule* SCA_SearchRules::GetItemRule(QTreeWidgetItem* item)
{
    return item ? static_cast<SCA_SearchRule*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* SCA_SearchRules::MakeItem(SCA_SearchRule* rule)
{
    auto* item = new QTreeWidgetItem;
    if (rule->GetRuleType() == SCA_RULE_NESTED) {
        auto* list = static_cast<SCA_SearchRuleList*>(rule);
        SCA_ULONG logic = list->GetRuleLogic();
        // An out-of-range logic is shown as OR instead of reading past the table.
        item->setText(0, QString("Nested Rules: %1").arg(kLogicTexts[logic < 5 ? logic : 0]));
        item->setIcon(0, m_listIcon);
        item->setText(1, "Nested Rules");
    } else {
        char text[SCA_PATH_SIZE] = {};
        rule->BuildDescription(text, sizeof(text));
        // The rule's name and values (a directory, a file name) as every
        // window shows a stored text.
        QString shown = SCA_ToShownQString(text);
        // A named rule gets its name in front: name "Logs" and description "X" give "Logs: X".
        if (*rule->GetRuleName())
            shown = QString("%1: %2").arg(SCA_ToShownQString(rule->GetRuleName()), shown);
        item->setText(0, shown);
        item->setToolTip(0, shown);
        item->setIcon(0, m_ruleIcon);
        item->setText(1, SCA_ToQString(SCA_SearchRuleFactory::GetRuleTypeCaption(rule->GetRuleType())));
    }
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(rule));
    return item;
}

// Walks the list depth first. Rows without a parent are collected in top, the others hang under
// their nested list: for rule A and nested list N holding B, top receives A and N, and B becomes a
// child of N.
void SCA_SearchRules::AddItems(SCA_SearchRuleList* list, QTreeWidgetItem* parent, QList<QTreeWidgetItem*>* top)
{
    for (SCA_ListItem<SCA_SearchRule*>& it : *list->GetRuleList()) {
        QTreeWidgetItem* item = MakeItem(it.element);
        if (parent)
            parent->addChild(item);
        else
            top->append(item);
        if (it.element->GetRuleType() == SCA_RULE_NESTED)
            AddItems(static_cast<SCA_SearchRuleList*>(it.element), item, top);
    }
}

// Clearing the tree deletes the rows and with them the current item and selection, so callers that
// want a row selected call SelectRule afterwards. Rows are built detached and inserted in one
// call.
void SCA_SearchRules::Rebuild()
{
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    QList<QTreeWidgetItem*> top;
    AddItems(&m_work, nullptr, &top);
    m_tree->addTopLevelItems(top);
    m_tree->expandAll();
    m_tree->setUpdatesEnabled(true);
}

// Compares pointers, so it needs a rule that is in m_work now and a tree already rebuilt. Without
// a match the selection is left alone.
void SCA_SearchRules::SelectRule(SCA_SearchRule* rule)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (GetItemRule(*it) == rule) {
            m_tree->setCurrentItem(*it);
            (*it)->setSelected(true);
            return;
        }
}

SCA_SearchRuleList* SCA_SearchRules::TargetList()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // A row can stay current after being deselected; it then does not count, and new rules go to
    // the top list.
    SCA_SearchRule* rule = (item && item->isSelected()) ? GetItemRule(item) : nullptr;
    if (!rule)
        return &m_work;
    if (rule->GetRuleType() == SCA_RULE_NESTED)
        return static_cast<SCA_SearchRuleList*>(rule);
    return rule->GetParent() ? rule->GetParent() : &m_work;
}

void SCA_SearchRules::AddMenuTriggered(QAction* action)
{
    SCA_ULONG type = action->data().value<quint32>();
    if (type == SCA_RULE_NESTED)
        AddNestedList();
    else
        AddRule(type);
}

int SCA_SearchRules::AddRule(SCA_ULONG type)
{
    SCA_SearchRule* fresh = nullptr;
    if (!m_factory.CreateRule(type, &fresh))
        return 0;
    SCA_SearchRuleList* target = TargetList();
    SCA_SearchRuleDlg dialog(this, &m_factory, fresh);
    // The dialog has made its own copy in the constructor, so the template can go before the
    // dialog runs.
    fresh->Destroy();
    if (!dialog.IsReady() || dialog.exec() != QDialog::Accepted)
        return 0;
    SCA_SearchRule* rule = dialog.TakeRule();
    // TakeRule made this function the owner; a refused rule is still ours and has to be destroyed.
    if (!rule || !target->AddRule(rule, SCA_NONE, SCA_NONE)) {
        if (rule)
            rule->Destroy();
        SCA_Prompt::Information(this, "Message", "The rule cannot be added here.");
        return 0;
    }
    Rebuild();
    SelectRule(rule);
    emit RulesChanged();
    return 1;
}

int SCA_SearchRules::AddNestedList()
{
    SCA_SearchRuleList* target = TargetList();
    SCA_SearchRule* made = nullptr;
    // This overload makes the nested list through the factory and returns it in made, so there is
    // nothing to destroy on refusal.
    if (!target->AddRule(&m_factory, SCA_RULE_NESTED, &made, SCA_NONE, SCA_NONE)) {
        SCA_Prompt::Information(this, "Message", "The rules cannot be nested any deeper.");
        return 0;
    }
    Rebuild();
    SelectRule(made);
    emit RulesChanged();
    return 1;
}

int SCA_SearchRules::EditRule()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || !item->isSelected())
        return 0;
    SCA_SearchRule* rule = GetItemRule(item);
    if (!rule)
        return 0;
    SCA_SearchRuleList* parent = rule->GetParent() ? rule->GetParent() : &m_work;
    if (rule->GetRuleType() == SCA_RULE_NESTED) {
        auto* list = static_cast<SCA_SearchRuleList*>(rule);
        QDialog dialog(this);
        dialog.setWindowTitle("Nested Rules");
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel("Rule Logic:", &dialog));
        QComboBox* combo = MakeLogicCombo(&dialog, list->GetRuleLogic());
        layout->addWidget(combo);
        SCA_DialogButtons::Add(&dialog, layout, "Ok", "Cancel");
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        // Changed in place, so the nested list keeps its id, position and children, and rule is
        // still valid for SelectRule.
        list->SetRuleLogic(combo->currentData().value<quint32>());
        Rebuild();
        SelectRule(rule);
        emit RulesChanged();
        return 1;
    }
    SCA_SearchRuleDlg dialog(this, &m_factory, rule);
    if (!dialog.IsReady() || dialog.exec() != QDialog::Accepted)
        return 0;
    SCA_SearchRule* edited = dialog.TakeRule();
    if (!edited)
        return 0;
    // Id and position are read before DeleteRule, after which rule must not be touched. The
    // replacement takes over both: a rule with id 7 at position 2 is followed by its edited copy
    // with id 7 at position 2.
    SCA_ULONG id = rule->GetRuleId();
    SCA_ULONG pos = parent->GetRulePos(id);
    parent->DeleteRule(id);
    if (!parent->AddRule(edited, pos, id)) {
        edited->Destroy();
        Rebuild();
        return 0;
    }
    Rebuild();
    SelectRule(edited);
    emit RulesChanged();
    return 1;
}

int SCA_SearchRules::DeleteRule()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || !item->isSelected())
        return 0;
    SCA_SearchRule* rule = GetItemRule(item);
    if (!rule)
        return 0;
    SCA_SearchRuleList* parent = rule->GetParent() ? rule->GetParent() : &m_work;
    if (!parent->DeleteRule(rule->GetRuleId()))
        return 0;
    // Drops the row that still points at the deleted rule. No row is selected afterwards, so the
    // next added rule goes to the top list.
    Rebuild();
    emit RulesChanged();
    return 1;
}

void SCA_SearchRules::LogicChanged(int index)
{
    // Qt reports index -1 when a combo has no current entry; there is no logic value to store
    // then.
    if (index >= 0)
        m_work.SetRuleLogic(m_logic->itemData(index).value<quint32>());
}
