// "Chart Options": the header (title) and footer of one chart's data, each
// a stored-text field: a text longer than the chart's record holds is taken
// whole and refused on Ok, so a text is never cut.
#pragma once

#include "SCA_StoredTextEdit.h"

#include <QDialog>

class QToolButton;
class SCA_ChartData;

class SCA_ChartOptionsDlg : public QDialog {
public:
    explicit SCA_ChartOptionsDlg(QWidget* parent);

    int FillDialog(SCA_ChartData* data);
    // Writes both texts; 0, with neither written, when one does not fit.
    int UpdateChartData(SCA_ChartData* data);

    SCA_StoredTextEdit* GetHeaderEdit() const { return m_header; }
    SCA_StoredTextEdit* GetFooterEdit() const { return m_footer; }
    QToolButton* GetOkButton() const { return m_ok; }

private:
    SCA_StoredTextEdit* m_header = nullptr;
    SCA_StoredTextEdit* m_footer = nullptr;
    QToolButton* m_ok = nullptr;
};

// The window both chart option dialogs share: "Chart Header:" and "Chart
// Footer:" edits of at most 260 typed characters and the byte sizes given
// (terminator included), "Ok", which refuses a text longer than its size,
// and "Cancel" (which holds the focus).
void SCA_BuildChartOptionsWindow(QDialog* dialog, unsigned long headerBytes, unsigned long footerBytes,
                                 SCA_StoredTextEdit** header, SCA_StoredTextEdit** footer, QToolButton** ok);
