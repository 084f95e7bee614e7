// The properties of one duplicate report: its status, six counters and a
// list of further properties, each of which opens whole in a viewer on a
// double click. The window only reads the report and keeps no pointer to
// it after InitDialog.
#pragma once

#include "SCA_Object.h"

#include <QBoxLayout>
#include <QDialog>

class QGridLayout;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SCA_DataLabelEx;
class SCA_DupReportInfo;
class SCA_StatusLabel;

class SCA_DupReportInfoDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_DupReportInfoDlg(QWidget* parent, const char* title);
    ~SCA_DupReportInfoDlg() override;

    // Status, counters and property rows of the report. 1.
    int InitDialog(SCA_DupReportInfo* info);
    int CreatePropList();
    int FinishDialog();
    // One property row: icon file under ":/images/", label and a value
    // formatted printf-style, shown whole however long. 1, or 0 when the
    // row cannot be made.
    int AddProperty(const char* icon, const char* label, const char* format, ...) __attribute__((format(printf, 4, 5)));

    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QTreeWidget* GetPropList() const { return m_propList; }
    SCA_DataLabelEx* GetCounter(int row, int column) const;
    QToolButton* GetCloseButton() const { return m_close; }

public slots:
    void PropertyClicked(QTreeWidgetItem* item, int column);

private:
    QVBoxLayout m_mainLayout;
    QHBoxLayout m_buttons;
    SCA_StatusLabel* m_status = nullptr;
    QGridLayout* m_counters = nullptr;
    SCA_DataLabelEx* m_totalDirs = nullptr;
    SCA_DataLabelEx* m_totalFiles = nullptr;
    SCA_DataLabelEx* m_totalSpace = nullptr;
    SCA_DataLabelEx* m_dupSets = nullptr;
    SCA_DataLabelEx* m_dupFiles = nullptr;
    SCA_DataLabelEx* m_dupSpace = nullptr;
    QTreeWidget* m_propList = nullptr;
    QToolButton* m_close = nullptr;
};
