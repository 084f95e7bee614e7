// "Chart Options" of one history chart: its Title (260 bytes) and Footer
// (4096 bytes), edited in the client's copy of the chart only.
#pragma once

#include <QDialog>

class QLineEdit;
class QToolButton;
class SCA_DupHistoryChart;

class SCA_DupChartOptionsDlg : public QDialog {
public:
    explicit SCA_DupChartOptionsDlg(QWidget* parent);

    int FillDialog(SCA_DupHistoryChart* chart);
    // Writes both texts; 0, with neither written, when one does not fit.
    int UpdateChartData(SCA_DupHistoryChart* chart);

    QLineEdit* GetHeaderEdit() const { return m_header; }
    QLineEdit* GetFooterEdit() const { return m_footer; }
    QToolButton* GetOkButton() const { return m_ok; }

private:
    QLineEdit* m_header = nullptr;
    QLineEdit* m_footer = nullptr;
    QToolButton* m_ok = nullptr;
};
