// Picks several search commands from a list of the server's commands (item
// element = command id, item name = command name): each row has a check box;
// Ok needs at least one checked row. An option combo (a report mode, say)
// shows above the buttons once it has an entry.
#pragma once

#include "SCA_List.h"
#include "SCA_Types.h"

#include <QDialog>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

class SCA_SelectCommandDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SelectCommandDlg(QWidget* parent, SCA_List<SCA_ULONG>* commands, const char* title,
                         const char* acceptText = "Ok");

    // Lists the commands, checking those whose id is in chosen (may be null).
    // 1, or 0 without a command list.
    int FillDialog(SCA_List<SCA_ULONG>* chosen);
    // Empties chosen and appends the checked commands in list order (id as
    // item id and element, name as item name). 1.
    int GetSelected(SCA_List<SCA_ULONG>* chosen) const;

    // Appends an entry to the option combo and shows it.
    void AddOption(const char* text);
    QComboBox* GetOptionCombo() const { return m_options; }
    QTreeWidget* GetCommandList() const { return m_list; }

public slots:
    void accept() override;
    void ItemClicked(QTreeWidgetItem* item, int column);

private:
    SCA_List<SCA_ULONG>* m_commands;
    QTreeWidget* m_list;
    QComboBox* m_options;
};
