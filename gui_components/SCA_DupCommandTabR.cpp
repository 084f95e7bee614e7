/*
 * Fills the whole page with one rule editor and turns the dialog's fill and update calls into the
 * editor's load and store.
 */
#include "SCA_DupCommandTabR.h"

#include "SCA_SearchRules.h"

SCA_DupCommandTabR::SCA_DupCommandTabR(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                       SCA_ConfigObj* settings, SCA_SearchRuleList* rules)
    : SCA_DupCommandTab(parent)
{
    m_layout.setContentsMargins(0, 0, 0, 0);
    setLayout(&m_layout);
    // The rule list is handed over only here; the later calls name no list, so it has to outlive
    // the page.
    m_rules = new SCA_SearchRules(this, config, user, settings, rules, "Process Files Matching Criteria",
                                  SCA_SearchRules::ALLOW_NESTED);
    m_layout.addWidget(m_rules, 1);
}

SCA_DupCommandTabR::~SCA_DupCommandTabR() = default;

int SCA_DupCommandTabR::FillTab(SCA_DupCommand*)
{
    m_rules->UpdateWidget();
    return 1;
}

int SCA_DupCommandTabR::UpdateTab(SCA_DupCommand*)
{
    m_rules->UpdateSearchOperation();
    return 1;
}
