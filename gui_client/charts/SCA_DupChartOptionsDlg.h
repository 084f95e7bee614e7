// "Chart Options" of one history chart: its Title (260 bytes) and Footer
// (4096 bytes), edited in the client's copy of the chart only. A text
// longer than its room is taken whole and refused on Ok.
#pragma once

#include "SCA_StoredTextEdit.h"

#include <QDialog>

class QToolButton;
class SCA_DupHistoryChart;

class SCA_DupChartOptionsDlg : public QDialog {
public:
    explicit SCA_DupChartOptionsDlg(QWidget* parent);

    int FillDialog(SCA_DupHistoryChart* chart);
    // Writes both texts; 0, with neither written, when one does not fit.
    int UpdateChartData(SCA_DupHistoryChart* chart);

    SCA_StoredTextEdit* GetHeaderEdit() const { return m_header; }
    SCA_StoredTextEdit* GetFooterEdit() const { return m_footer; }
    QToolButton* GetOkButton() const { return m_ok; }

private:
    SCA_StoredTextEdit* m_header = nullptr;
    SCA_StoredTextEdit* m_footer = nullptr;
    QToolButton* m_ok = nullptr;
};
