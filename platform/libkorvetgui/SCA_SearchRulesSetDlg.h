// Edits a set of named rule lists (the user's custom filters): add, rename
// and delete lists, and edit each list's rules.
//
// Construction: parent, product configuration, user configuration,
// configuration object, title and the label new lists are named after
// ("Custom Filter 1", ...). The dialog works on a copy of the set that
// UpdateSet writes back.
#pragma once

#include "SCA_SearchRuleSet.h"

#include <QDialog>

class QListWidget;
class SCA_ConfigObj;
class SCA_SearchRules;
class SPP_Config;
class SPP_ConfigUser;

class SCA_SearchRulesSetDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SearchRulesSetDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                          const char* title, const char* itemLabel);

    // Copies the set in; 0 for a null set or when it cannot be copied.
    int FillDialog(SCA_SearchRuleSet* set);
    // Writes the edited lists into the set; 0 when they cannot be copied
    // (the set is then unchanged).
    int UpdateSet(SCA_SearchRuleSet* set);

    int AddList();
    int RenameList(const char* name);
    int DeleteList();

    QListWidget* GetNameList() const { return m_names; }
    SCA_SearchRules* GetRulesWidget() const { return m_rules; }
    SCA_SearchRuleSet* GetWorkSet() { return &m_set; }

public slots:
    void accept() override;

private slots:
    void CurrentRowChanged(int row);

private:
    SCA_SearchRuleList* ListAt(int row);
    void FlushCurrent();
    void RebuildNames(int select);

    SCA_SearchRuleSet m_set;
    QString m_itemLabel;
    QListWidget* m_names;
    SCA_SearchRules* m_rules;
    int m_current = -1;
};
