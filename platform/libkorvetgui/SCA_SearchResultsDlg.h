// Lists the files a search within a report found: name, directory, size,
// modification time and, when known, the owner.
#pragma once

#include <QDialog>

class QTreeWidget;
class SCA_ConfigObj;
class SCA_SearchReport;
class SCA_SearchRuleSet;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;
class SPP_MainWindow;

class SCA_SearchResultsDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SearchResultsDlg(QWidget* parent, SPP_MainWindow* mainWindow, SPP_Config* config, SPP_ConfigUser* user,
                         SCA_ConfigObj* settings, SCA_SearchReport* report, SCA_SearchRuleSet* customRules);

    // Fills the list; 0 for a null report or one without results.
    int UpdateDialog();
    QTreeWidget* GetTree() const { return m_tree; }

private:
    SCA_SearchReport* m_report;
    SCA_StatusLabel* m_status;
    QTreeWidget* m_tree;
};
