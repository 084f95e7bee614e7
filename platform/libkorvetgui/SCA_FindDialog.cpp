/*
 * Puts a search command's settings into widgets and takes them back out. The constructor only
 * connects the rule editor to the command's rules; FillDialog loads the stored limit and flags,
 * and GetSearchData writes the edited values back. The command pointer may be null, in which case
 * both calls return 0.
 */
#include "SCA_FindDialog.h"

#include "SCA_CheckBox.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchRules.h"
#include "SCA_StatusLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

SCA_FindDialog::SCA_FindDialog(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                               SCA_SearchCommand* command, const char* title)
    : QDialog(parent), m_command(command)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* status = new SCA_StatusLabel(this);
    status->setFixedHeight(48);
    status->SetStatusString(3, "Add Rules the Files Must Match and Press 'Search'");
    layout->addWidget(status);
    m_rules = new SCA_SearchRules(this, config, user, settings, command ? command->GetSearchRules() : nullptr,
                                  "Find Files Matching Criteria", SCA_SearchRules::ALLOW_NESTED);
    layout->addWidget(m_rules, 1);
    auto* grid = new QGridLayout;
    m_maxResults = new QSpinBox(this);
    m_maxResults->setRange(1, 1000000);
    // This default stays in place when the command has no limit of its own, since FillDialog skips
    // a zero.
    m_maxResults->setValue(10000);
    m_userNames = new SCA_CheckBox("Show User Names", this);
    m_matchingRule = new SCA_CheckBox("Show Matching Rule", this);
    grid->addWidget(new QLabel("Maximum Results:", this), 0, 0);
    grid->addWidget(m_maxResults, 0, 1);
    grid->addWidget(m_userNames, 0, 2);
    grid->addWidget(m_matchingRule, 0, 3);
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    SCA_DialogButtons::Add(this, layout, "Search", "Cancel");
    resize(600, 440);
}

int SCA_FindDialog::FillDialog()
{
    if (!m_command)
        return 0;
    // A failure here is reported through the return value, but the limit and the check boxes are
    // still loaded.
    int ok = m_rules->UpdateWidget();
    // The limit is cut to the spin box's maximum before the cast to int: 3000000 becomes 1000000.
    if (m_command->GetMaxSearchResult())
        m_maxResults->setValue(static_cast<int>(qMin<SCA_ULONG>(m_command->GetMaxSearchResult(), 1000000)));
    m_userNames->setChecked(m_command->GetShowUserNames() != 0);
    m_matchingRule->setChecked(m_command->GetShowMatchingRule() != 0);
    return ok;
}

int SCA_FindDialog::GetSearchData()
{
    // The rules are copied first, so when that fails the command's limit and flags are still
    // unchanged.
    if (!m_command || !m_rules->UpdateSearchOperation())
        return 0;
    m_command->SetMaxSearchResult(static_cast<SCA_ULONG>(m_maxResults->value()));
    // Clears just the two bits this dialog controls; other search flags in the command pass
    // through unchanged.
    SCA_ULONG flags = m_command->GetSearchFlags() & ~(SCA_SEARCH_SHOW_USER_NAMES | SCA_SEARCH_SHOW_MATCHING_RULE);
    if (m_userNames->isChecked())
        flags |= SCA_SEARCH_SHOW_USER_NAMES;
    if (m_matchingRule->isChecked())
        flags |= SCA_SEARCH_SHOW_MATCHING_RULE;
    m_command->SetSearchFlags(flags);
    return 1;
}

void SCA_FindDialog::accept()
{
    // Counts the rules in the editor's work list, since the command is not updated until
    // GetSearchData. Returning without the base call keeps the dialog open.
    if (m_rules->GetWorkList()->GetRuleCount() == 0) {
        SCA_Prompt::Information(this, "Message", "Add one or more rules to search for.");
        return;
    }
    QDialog::accept();
}
