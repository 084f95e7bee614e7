// "Rules" page of the search options: the platform's rule editor bound to
// the search rule list of the command the options dialog was built with.
// The editor works on its own copy: FillTab loads it from the list,
// UpdateTab writes it back, so a cancelled dialog leaves the rules alone.
#pragma once

#include "SCA_DupCommandTab.h"

#include <QVBoxLayout>

class SCA_ConfigObj;
class SCA_SearchRuleList;
class SCA_SearchRules;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupCommandTabR : public SCA_DupCommandTab {
public:
    SCA_DupCommandTabR(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                       SCA_SearchRuleList* rules);
    ~SCA_DupCommandTabR() override;

    // The command is not used: the page always works on the bound list.
    int FillTab(SCA_DupCommand* command) override;
    int UpdateTab(SCA_DupCommand* command) override;

    SCA_SearchRules* GetRulesWidget() const { return m_rules; }

private:
    QVBoxLayout m_layout;
    SCA_SearchRules* m_rules;
};
