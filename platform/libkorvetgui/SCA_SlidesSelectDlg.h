// Lets the user pick the classification modes to show as slides, from a
// list of mode codes (items without id).
#pragma once

#include "SCA_List.h"

#include <QDialog>

class QTreeWidget;

class SCA_SlidesSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit SCA_SlidesSelectDlg(QWidget* parent);

    // Shows one ticked row per mode of the list (kept, not copied); flags
    // 1 leaves the rows unticked. 0 for a null or empty list.
    int FillDialog(SCA_List<SCA_ULONG>* modes, int flags);
    // Leaves only the ticked modes in the list, in their order; nonzero
    // when at least one remains.
    int GetReportData();
    QTreeWidget* GetTree() const { return m_tree; }

public slots:
    void accept() override;

private:
    QTreeWidget* m_tree;
    SCA_List<SCA_ULONG>* m_modes = nullptr;
};
