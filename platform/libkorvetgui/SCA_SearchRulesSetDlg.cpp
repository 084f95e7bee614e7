/*
 * Edits a private copy of named rule lists, with the names at the left and one shared rule editor
 * at the right. The link between them is m_current, the row whose list the editor holds, or -1 for
 * none. Moving to another row writes the editor's pending changes into the old list before the new
 * one is bound. Adding, renaming and deleting change the copy, reset m_current and rebuild the
 * names. The caller runs FillDialog, then the dialog, then UpdateSet, which puts the result into
 * its own set.
 */
#include "SCA_SearchRulesSetDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_EntryDlg.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_SearchRules.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPalette>
#include <QVBoxLayout>

#include <cstring>

SCA_SearchRulesSetDlg::SCA_SearchRulesSetDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                             SCA_ConfigObj* settings, const char* title, const char* itemLabel)
    : QDialog(parent), m_set(user), m_itemLabel(SCA_ToQString(itemLabel && *itemLabel ? itemLabel : "Rule List"))
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* status = new SCA_StatusLabel(this);
    status->setFixedHeight(48);
    status->SetStatusString(3, "Add or Select a Filter and Edit Its Rules");
    layout->addWidget(status);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_names = new QListWidget(this);
    m_names->setFixedWidth(180);
    // The chosen filter is marked in the soft blue of the option pages'
    // trees: a saturated bar beside the rule list reads as a second focus.
    QPalette marks = m_names->palette();
    // Both groups are set so that the mark keeps its colour when the window becomes inactive.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        marks.setColor(group, QPalette::Highlight, QColor("#dae8f4"));
        marks.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_names->setPalette(marks);
    connect(m_names, &QListWidget::currentRowChanged, this, &SCA_SearchRulesSetDlg::CurrentRowChanged);
    left->addWidget(m_names, 1);
    auto* buttons = new QHBoxLayout;
    auto makeButton = [this](const char* text, const char* icon) {
        return SCA_DialogButtons::MakeButton(this, text, icon);
    };
    SCA_ToolButton* add = makeButton("Add", ":/images/add_blue_16px.png");
    SCA_ToolButton* rename = makeButton("Rename", ":/images/name_16px.png");
    SCA_ToolButton* remove = makeButton("Delete", ":/images/close_16px.png");
    connect(add, &QToolButton::clicked, this, [this] { AddList(); });
    connect(rename, &QToolButton::clicked, this, [this] {
        if (m_current < 0)
            return;
        SCA_EntryDlg dialog(this, "Rename Filter", 1);
        // The list's own name bytes: the entry shows them in the shown form
        // and gives them back unchanged when they are left alone.
        dialog.AddEntry("Name:", m_set.GetItemNameByPos(static_cast<SCA_ULONG>(m_current)), SCA_NAME_SIZE - 1);
        char name[SCA_NAME_SIZE];
        // An unchanged name must stop here: RenameList would find the list itself under that name
        // and report a duplicate.
        if (dialog.exec() == QDialog::Accepted && dialog.GetData(0, name, sizeof(name)) && name[0] &&
            std::strcmp(name, m_set.GetItemNameByPos(static_cast<SCA_ULONG>(m_current))) != 0)
            RenameList(name);
    });
    connect(remove, &QToolButton::clicked, this, [this] { DeleteList(); });
    buttons->addWidget(add);
    buttons->addWidget(rename);
    buttons->addWidget(remove);
    left->addLayout(buttons);
    body->addLayout(left);
    m_rules = new SCA_SearchRules(this, config, user, settings, nullptr, "Filter Rules", SCA_SearchRules::ALLOW_NESTED);
    // Stays disabled until CurrentRowChanged binds a list to it.
    m_rules->setEnabled(false);
    body->addWidget(m_rules, 1);
    layout->addLayout(body, 1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    resize(820, 440);
}

SCA_SearchRuleList* SCA_SearchRulesSetDlg::ListAt(int row)
{
    SCA_SearchRuleList* list = nullptr;
    // Negative rows, such as -1 for no selection, are stopped before the cast to a position. A
    // failed lookup gives null too.
    return row >= 0 && m_set.GetItemByPos(static_cast<SCA_ULONG>(row), &list) ? list : nullptr;
}

void SCA_SearchRulesSetDlg::FlushCurrent()
{
    // With no list at m_current there is nowhere for the editor's content to go, so nothing is
    // written.
    if (ListAt(m_current))
        m_rules->UpdateSearchOperation();
}

void SCA_SearchRulesSetDlg::RebuildNames(int select)
{
    // Signals are blocked so that clearing the old rows cannot run CurrentRowChanged while names
    // and set disagree.
    m_names->blockSignals(true);
    m_names->clear();
    for (SCA_ListItem<SCA_SearchRuleList*>& item : m_set)
        m_names->addItem(new QListWidgetItem(SCA_ThemeIcon(":/images/filter_16px.png"), SCA_ToShownQString(item.name)));
    m_names->blockSignals(false);
    m_current = -1;
    // Deleting row 2 of three asks for row 2 of the two left, which becomes 1. Deleting the last
    // remaining row gives 0 - 1 = -1, no selection.
    if (select >= m_names->count())
        select = m_names->count() - 1;
    // The rebuilt list has no current row, so setting one emits the signal that binds the editor.
    // Selecting nothing emits no change, so the handler is called directly to unbind and disable
    // it.
    if (select >= 0)
        m_names->setCurrentRow(select);
    else
        CurrentRowChanged(-1);
}

void SCA_SearchRulesSetDlg::CurrentRowChanged(int row)
{
    // The flush has to come before m_current moves on, while the editor still holds the old row's
    // list.
    if (row != m_current)
        FlushCurrent();
    m_current = row;
    SCA_SearchRuleList* list = ListAt(row);
    m_rules->SetRuleList(list);
    m_rules->setEnabled(list != nullptr);
}

int SCA_SearchRulesSetDlg::FillDialog(SCA_SearchRuleSet* set)
{
    if (!set)
        return 0;
    // Forgets the old row before the content is replaced, so that no earlier edit is flushed into
    // the new lists.
    m_current = -1;
    int ok = m_set.SetContent(set);
    RebuildNames(0);
    return ok;
}

int SCA_SearchRulesSetDlg::UpdateSet(SCA_SearchRuleSet* set)
{
    if (!set)
        return 0;
    // Picks up edits still pending in the editor, even when the dialog was not closed through
    // accept.
    FlushCurrent();
    return set->SetContent(&m_set);
}

int SCA_SearchRulesSetDlg::AddList()
{
    FlushCurrent();
    QString name;
    SCA_SearchRuleList* existing = nullptr;
    // Takes the first free number, so gaps are filled: with "Rule List 1" and "Rule List 3"
    // present, 1 is taken and the new list becomes "Rule List 2".
    for (int n = 1;; ++n) {
        name = QString("%1 %2").arg(m_itemLabel).arg(n);
        if (!m_set.GetRuleList(name.toUtf8().constData(), &existing))
            break;
    }
    SCA_SearchRuleList empty(m_set.GetUserConfig());
    if (!m_set.AddRuleList(name.toUtf8().constData(), &empty))
        return 0;
    m_current = -1;
    RebuildNames(static_cast<int>(m_set.Count()) - 1);
    return 1;
}

int SCA_SearchRulesSetDlg::RenameList(const char* name)
{
    if (m_current < 0 || !name || !*name)
        return 0;
    SCA_SearchRuleList* existing = nullptr;
    // Names must stay unique because DeleteList removes a list by its name, not by its position.
    if (m_set.GetRuleList(name, &existing)) {
        SCA_Prompt::Information(this, "Message", "A filter of that name exists already.");
        return 0;
    }
    FlushCurrent();
    if (SCA_ListItem<SCA_SearchRuleList*>* item = m_set.GetListItemByPos(static_cast<SCA_ULONG>(m_current));
        item && !item->SetName(name))
        return 0;
    // Renaming does not move the list, so the same row is selected again.
    int keep = m_current;
    m_current = -1;
    RebuildNames(keep);
    return 1;
}

int SCA_SearchRulesSetDlg::DeleteList()
{
    if (m_current < 0)
        return 0;
    // By the list's own name bytes: a shown name may carry U+FFFD.
    QByteArray name(m_set.GetItemNameByPos(static_cast<SCA_ULONG>(m_current)));
    if (name.isEmpty() || !m_set.DeleteRuleList(name.constData()))
        return 0;
    // Pending edits are not flushed, since they belong to the deleted list. With m_current at -1
    // they cannot end up in the list that moves into its position either.
    int keep = m_current;
    m_current = -1;
    RebuildNames(keep);
    return 1;
}

void SCA_SearchRulesSetDlg::accept()
{
    // Brings the last edits into the working copy. The caller's set stays as it was until
    // UpdateSet.
    FlushCurrent();
    QDialog::accept();
}
