// Follows a classifier or filter pass until its process status leaves 11.
#pragma once

#include "SCA_WorkDlg.h"

class QProgressBar;
class SCA_StatusLabel;
class SCA_ViewClassifier;

class SCA_FilterProgressDlg : public SCA_WorkDlg {
    Q_OBJECT
public:
    SCA_FilterProgressDlg(QWidget* parent, SCA_ViewClassifier* classifier);
    QProgressBar* GetProgressBar() const { return m_bar; }

protected:
    // Starts nothing itself: 1 means there is a classifier to follow, 0 that there is none.
    int StartWorker() override { return m_classifier ? 1 : 0; }
    bool IsWorking() override;
    void UpdateView() override;

private:
    // Not owned, and may be null, which each of the three overrides tests before using it.
    SCA_ViewClassifier* m_classifier;
    SCA_StatusLabel* m_status;
    QProgressBar* m_bar;
};
