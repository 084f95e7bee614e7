// Asks what to search for within a report: the rules a file must match,
// how many results to keep and what to show with them. It edits the
// command it is given only in GetSearchData.
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;
class SCA_ConfigObj;
class SCA_SearchCommand;
class SCA_SearchRules;
class SPP_Config;
class SPP_ConfigUser;

class SCA_FindDialog : public QDialog {
    Q_OBJECT
public:
    SCA_FindDialog(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                   SCA_SearchCommand* command, const char* title);

    // Loads the command; 0 for a null command.
    int FillDialog();
    // Writes the rules, the result limit and the show flags into the
    // command; 0 when the rules cannot be copied.
    int GetSearchData();

    SCA_SearchRules* GetRulesWidget() const { return m_rules; }
    QSpinBox* GetMaxResults() const { return m_maxResults; }

public slots:
    // Refuses (with a message) a search without any rule.
    void accept() override;

private:
    SCA_SearchCommand* m_command;
    SCA_SearchRules* m_rules;
    QSpinBox* m_maxResults;
    QCheckBox* m_userNames;
    QCheckBox* m_matchingRule;
};
