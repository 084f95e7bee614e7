// Category filters of the results window: the selected categories become
// rules of the feed's filter (one per category, any of them matching), and
// the tree is fed again through them.
#include "SCA_DupResultsDlg.h"

#include "SCA_DupCategoryRule.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_Escape.h"
#include "SCA_SearchRuleFactory.h"

#include "SCA_DupClsView.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

// Maps a classifier mode to the method that turns the selected categories into rules. Modes that
// differ only in detail share a builder: 104, 105 and 106 all give ClsBuildFilterTime, which asks
// the classifier again which of the three it is. A mode not listed gives nullptr, and
// ClsSetFilters then leaves the display alone.
SCA_DupResultsDlg::Builder SCA_DupResultsDlg::BuilderOf(SCA_ULONG mode)
{
    switch (mode) {
    case 100: return &SCA_DupResultsDlg::ClsBuildFilterExtension;
    case 101: return &SCA_DupResultsDlg::ClsBuildFilterPlugin;
    case 102: return &SCA_DupResultsDlg::ClsBuildFilterSize;
    case 103: return &SCA_DupResultsDlg::ClsBuildFilterUser;
    case 104:
    case 105:
    case 106: return &SCA_DupResultsDlg::ClsBuildFilterTime;
    case 107:
    case 108:
    case 109: return &SCA_DupResultsDlg::ClsBuildFilterDate;
    case 113: return &SCA_DupResultsDlg::ClsBuildFilterRules;
    case 115: return &SCA_DupResultsDlg::ClsBuildFilterAttributes;
    case 116: return &SCA_DupResultsDlg::ClsBuildFilterDirectory;
    case 117:
    case 118:
    case 119: return &SCA_DupResultsDlg::ClsBuildFilterYear;
    case 121:
    case 122:
    case 123: return &SCA_DupResultsDlg::ClsBuildFilterHour;
    default: return nullptr;
    }
}

void SCA_DupResultsDlg::ClsSetFilters()
{
    if (!m_report || m_report->GetDupSetCount() == 0 || m_classifier.GetTotalFiles() == 0)
        return;
    Builder builder = BuilderOf(m_classifier.GetClsMode());
    if (!builder)
        return;
    // The rules are built aside: a category that does not parse leaves the
    // feed, its rules and the tree as they were.
    m_buildRules.ClearAll();
    // The target is null here; the builder fills m_buildRules and returns 0 if a selected category
    // is refused.
    if (!(this->*builder)(nullptr))
        return;
    // The records take over the selection only after each selected category has been accepted, so
    // a refused one leaves their flags unchanged.
    ClsFilterSelectCategories();
    if (!m_buildRules.Init(m_config, m_user, m_params))
        return;
    // The feed's thread evaluates its rules: it stops before they change.
    m_display.StopProcess(0);
    m_filterRules->ClearAll();
    // The feed is already stopped at this point, so the failure path must restart it too, or the
    // tree would stay as the stop left it.
    if (!m_filterRules->SetContent(&m_buildRules) || !m_filterRules->Init(m_config, m_user, m_params)) {
        m_filterRules->ClearAll();
        ResetDisplay();
        return;
    }
    // Must be set before ResetDisplay, which hands this flag to the feed when it starts it.
    m_filterActive = 1;
    m_clsStatus->SetBoldFont(1);
    m_clsStatus->SetStatusString(3, "File Filter is Active");
    ResetDisplay();
    UpdateStatusBar();
    m_clearFilterButton->setEnabled(true);
}

// Returns to the unfiltered tree. The contents of m_filterRules stay in place; what changes for
// the feed is the flag that ResetDisplay passes on, so it has to be 0 by then.
void SCA_DupResultsDlg::ClsClearFilters()
{
    m_filterActive = 0;
    m_clearFilterButton->setEnabled(false);
    m_clsStatus->SetBoldFont(0);
    m_clsStatus->SetStatusString(0, "File Categories");
    m_clsView->clearSelection();
    m_clsView->clearFocus();
    // Clearing the view's selection does not reach the category records, which keep their own
    // flag.
    ClsFilterUnselectCategories();
    ResetDisplay();
    UpdateStatusBar();
}

// The clicked row is ignored, since the rules are rebuilt from the whole selection.
void SCA_DupResultsDlg::ClsItemClicked(QTreeWidgetItem*, int)
{
    ClsSetFilters();
}

int SCA_DupResultsDlg::KeyPressEventCls(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return 1;
    if (m_filterActive)
        ClsClearFilters();
    else
        m_clsView->clearSelection();
    return 1;
}

// Copies the view's selection into the records. It walks all rows, not just the selected ones, so
// that a row deselected since the last call gets its 0.
int SCA_DupResultsDlg::ClsFilterSelectCategories()
{
    for (QTreeWidgetItemIterator it(m_clsView); *it; ++it)
        if (tagSCA_CLS_CATEGORY* cat = CategoryOf(*it))
            cat->selected = (*it)->isSelected() ? 1 : 0;
    return 1;
}

int SCA_DupResultsDlg::ClsFilterUnselectCategories()
{
    for (QTreeWidgetItemIterator it(m_clsView); *it; ++it)
        if (tagSCA_CLS_CATEGORY* cat = CategoryOf(*it))
            cat->selected = 0;
    return 1;
}

// Adds one rule per selected category to m_buildRules. It does not empty that set first: the
// caller must, or rules of an earlier selection would remain. An empty selection succeeds with no
// rule added.
int SCA_DupResultsDlg::BuildCategoryRules(SCA_ULONG mode, SCA_SearchRuleSet* target)
{
    SCA_SearchRuleFactory factory(m_user, 1);
    // The rules are alternatives, so two selected categories show what matches either one.
    m_buildRules.SetRuleLogic(0);
    for (QTreeWidgetItemIterator it(m_clsView, QTreeWidgetItemIterator::Selected); *it; ++it) {
        // The record's own name: a directory or owner whose bytes are not
        // UTF-8 has a shown text that no longer names it.
        tagSCA_CLS_CATEGORY* cat = CategoryOf(*it);
        if (!cat || !cat->name)
            continue;
        // Declared inside the loop so that no text is left over from an earlier category.
        std::string reason;
        if (!SCA_DupBuildCategoryRule(mode, cat->name, &m_buildRules, &factory, m_customRules, target, &reason)) {
            // A category whose rule refuses it (an extension list beyond
            // the rule's bound) is said so: nothing is filtered or exported.
            if (!reason.empty())
                SCA_Prompt::Warning(
                    this, "Message",
                    QString("The category \"%1\" cannot be used as a filter: %2")
                        .arg(QString::fromUtf8(SCA_ShownName(cat->name).c_str()), QString::fromUtf8(reason.c_str())));
            // With three categories selected and the second refused, the first one's rule stays in
            // m_buildRules and the third is not tried. The caller must drop the set on 0.
            return 0;
        }
    }
    return 1;
}

int SCA_DupResultsDlg::ClsBuildFilterExtension(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(100, target);
}

int SCA_DupResultsDlg::ClsBuildFilterPlugin(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(101, target);
}

int SCA_DupResultsDlg::ClsBuildFilterSize(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(102, target);
}

int SCA_DupResultsDlg::ClsBuildFilterUser(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(103, target);
}

// BuilderOf sends 104, 105 and 106 here, so the mode cannot be a constant as it is in the
// single-mode builders.
int SCA_DupResultsDlg::ClsBuildFilterTime(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(m_classifier.GetClsMode(), target);
}

int SCA_DupResultsDlg::ClsBuildFilterDate(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(m_classifier.GetClsMode(), target);
}

int SCA_DupResultsDlg::ClsBuildFilterYear(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(m_classifier.GetClsMode(), target);
}

int SCA_DupResultsDlg::ClsBuildFilterHour(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(GetSelectedMode(), target);
}

int SCA_DupResultsDlg::ClsBuildFilterDirectory(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(116, target);
}

int SCA_DupResultsDlg::ClsBuildFilterAttributes(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(115, target);
}

// The constant must stay equal to the case label in BuilderOf, because the number is what tells
// the rule builder how to read the category names.
int SCA_DupResultsDlg::ClsBuildFilterRules(SCA_SearchRuleSet* target)
{
    return BuildCategoryRules(113, target);
}
