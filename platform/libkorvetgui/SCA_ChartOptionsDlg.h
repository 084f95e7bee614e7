// "Chart Options": the header (title) and footer of one chart's data. The
// edits take no more than the chart's fields hold, so a stored text is
// never cut.
#pragma once

#include <QDialog>

class QLineEdit;
class QToolButton;
class SCA_ChartData;

class SCA_ChartOptionsDlg : public QDialog {
public:
    explicit SCA_ChartOptionsDlg(QWidget* parent);

    int FillDialog(SCA_ChartData* data);
    // Writes both texts; 0, with neither written, when one does not fit.
    int UpdateChartData(SCA_ChartData* data);

    QLineEdit* GetHeaderEdit() const { return m_header; }
    QLineEdit* GetFooterEdit() const { return m_footer; }
    QToolButton* GetOkButton() const { return m_ok; }

private:
    QLineEdit* m_header = nullptr;
    QLineEdit* m_footer = nullptr;
    QToolButton* m_ok = nullptr;
};

// The window both chart option dialogs share: "Chart Header:" and "Chart
// Footer:" edits of at most 260 characters and the byte sizes given, "Ok"
// and "Cancel" (which holds the focus).
void SCA_BuildChartOptionsWindow(QDialog* dialog, unsigned long headerBytes, unsigned long footerBytes,
                                 QLineEdit** header, QLineEdit** footer, QToolButton** ok);
