// "Duplicate Files Search Commands": lists the search commands of a user
// configuration and returns the id and name of the one the user picks.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

#include <QBoxLayout>
#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class SCA_DupConfigUser;
class SCA_ToolButton;

class SCA_CommandSelectDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_CommandSelectDlg(QWidget* parent, SCA_DupConfigUser* user);
    ~SCA_CommandSelectDlg() override;

    // Lists the commands. 1.
    int UpdateDialog();
    // Selects and shows the row of the command with that id, when listed. 1.
    int SelectCommand(SCA_ULONG id);
    // The chosen command: 0 (nothing written) until one was chosen; else the
    // id, and the name copied into name (size bytes, shortened on a
    // character boundary when it does not fit, always terminated), and 1.
    int GetData(SCA_ULONG* id, char* name, SCA_ULONG size);

    QTreeWidget* GetCommandList() const { return m_list; }
    SCA_ToolButton* GetSelectButton() const { return m_select; }
    SCA_ToolButton* GetCancelButton() const { return m_cancel; }

public slots:
    void ItemClicked(QTreeWidgetItem* item, int column);
    void Accept();

private:
    int CreateCommandList();
    int UpdateCommandList();
    // Takes the selected current row as the choice and accepts; false when
    // no row is selected.
    bool TakeChosenCommand();

    SCA_DupConfigUser* m_user;
    QTreeWidget* m_list = nullptr;
    SCA_ULONG m_chosenId = SCA_NONE;
    char m_chosenName[SCA_NAME_SIZE] = {};
    SCA_ToolButton* m_select = nullptr;
    SCA_ToolButton* m_cancel = nullptr;
    QBoxLayout m_layout{QBoxLayout::TopToBottom};
    QBoxLayout m_buttons{QBoxLayout::LeftToRight};
};
