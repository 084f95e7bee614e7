// A small list of named counters: an icon, a label and a value per row.
//
// Construction: parent, the label column's width, the number of value
// columns (1) and the header title. Values are shown as plain text.
#pragma once

#include "SCA_Types.h"

#include <QTreeWidget>

class SCA_StatusList : public QTreeWidget {
    Q_OBJECT
public:
    SCA_StatusList(QWidget* parent, int labelWidth, SCA_ULONG valueColumns, const char* title);

    // Appends a row; its index.
    int AddStatusRow(const char* iconName, const char* label);
    // Writes the value of a row (column 2); 0 for a row that does not exist.
    int SetStatusValue(int row, const QString& value);
    QString GetStatusValue(int row) const;
    // Empties every value.
    void ClearValues();
};
