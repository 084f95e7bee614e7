// Picks one value out of a list of values with their counts: one row per
// plain field of the object handed to UpdateDialog, the field's name as the
// value and its decimal text as the count, in the object's order.
//
// Ok (or a double click on a row) accepts only with a current row; GetData
// then gives the chosen value: the bytes of its field, whatever the row
// shows (the shown form of names).
#pragma once

#include "SCA_Types.h"

#include <QDialog>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class SCA_ConfigObj;

class SCA_ListDlg : public QDialog {
    Q_OBJECT
public:
    // The icon is a resource path such as ":/images/filter_16px.png"; it
    // marks every row and the window.
    SCA_ListDlg(QWidget* parent, const char* title, const char* icon);

    // Fills the list; 0 for a null object.
    int UpdateDialog(SCA_ConfigObj* values);
    // Copies the chosen value (UTF-8) into buffer: 1, or 0 when nothing was
    // chosen or the value does not fit (the buffer is then empty). A value
    // is never cut.
    int GetData(char* buffer, SCA_ULONG size) const;
    QTreeWidget* GetTree() const { return m_tree; }

public slots:
    // Refuses (with a message) when no row is chosen.
    void accept() override;

private slots:
    void RowActivated(QTreeWidgetItem* item, int column);

private:
    QTreeWidget* m_tree;
    QString m_icon;
    QByteArray m_chosen;
    bool m_haveChoice = false;
};
