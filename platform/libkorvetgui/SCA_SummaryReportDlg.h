// Chooses what a summary report over many reports holds: one check box per
// optional chart table of the summary writers (its bit in the content mask)
// and the number of days that the "During Last N Days" tables look back.
#pragma once

#include "SCA_Types.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QSpinBox;

class SCA_SummaryReportDlg : public QDialog {
    Q_OBJECT
public:
    // The sections the writers know, in the order shown.
    struct Section {
        SCA_ULONG bit;
        const char* text;
    };
    static const Section* GetSections(SCA_ULONG* count);
    static constexpr SCA_ULONG MIN_DAYS = 1;
    static constexpr SCA_ULONG MAX_DAYS = 3650;
    static constexpr SCA_ULONG DEFAULT_DAYS = 30;

    explicit SCA_SummaryReportDlg(QWidget* parent);

    // Checks the boxes whose bits are set in mask and clears the others. 1.
    int UpdateDialog(SCA_ULONG mask);
    // The chosen mask and days; 0 before the dialog was accepted.
    int GetReportData(SCA_ULONG* mask, SCA_ULONG* days) const;

    QCheckBox* GetCheckBox(SCA_ULONG bit) const;
    QSpinBox* GetDaysBox() const { return m_days; }

public slots:
    void accept() override;

private slots:
    void SetAll(bool checked);

private:
    QVector<QCheckBox*> m_boxes;
    QSpinBox* m_days;
    SCA_ULONG m_mask = 0;
    SCA_ULONG m_chosenDays = DEFAULT_DAYS;
    bool m_accepted = false;
};
