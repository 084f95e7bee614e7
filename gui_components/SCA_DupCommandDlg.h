// "Duplicate Files Search Options": a column of page icons on the left and
// one option page at a time on the right (General, Advanced, Rules, Exclude,
// Actions). The owner fills every page from the command, runs the dialog and,
// after "Ok", applies every page to the command.
#pragma once

#include "SCA_List.h"

#include <QDialog>
#include <QVBoxLayout>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupCommandTab;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupCommandDlg : public QDialog {
    Q_OBJECT
public:
    // The Rules page is bound to the rule list of this command.
    SCA_DupCommandDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                      SCA_DupCommand* command);
    ~SCA_DupCommandDlg() override;

    // FillTab / UpdateTab of every page in page order; 1.
    int FillDialog(SCA_DupCommand* command);
    int UpdateCommand(SCA_DupCommand* command);
    // Registers a page under its name with the icon of that resource path;
    // the first page registered is the one shown on opening. 1.
    int AddTab(SCA_DupCommandTab* page, const char* icon, const char* name);

    QTreeWidget* GetTabTree() const { return m_tree; }
    QStackedWidget* GetTabStack() const { return m_stack; }
    SCA_DupCommandTab* GetTab(const char* name) const;
    SCA_ToolButton* GetOkButton() const { return m_ok; }
    SCA_ToolButton* GetCancelButton() const { return m_cancel; }

public slots:
    void Accept();
    void TabSelected(QTreeWidgetItem* item, int column);

private:
    QVBoxLayout m_layout;
    QTreeWidget* m_tree;
    QStackedWidget* m_stack;
    // The pages in page order, each item named by its page; the pages
    // themselves belong to the page stack.
    SCA_List<SCA_DupCommandTab*> m_tabs;
    SCA_ToolButton* m_ok;
    SCA_ToolButton* m_cancel;
    SPP_ConfigUser* m_user;
};
