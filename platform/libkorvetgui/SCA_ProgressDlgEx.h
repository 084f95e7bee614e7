// Follows a progress object: its status text, its percentage and the time
// taken, until its process status leaves 11 (running), 12 or 14.
//
// Construction: parent, progress object, cancel (1: a Cancel button; 0: the
// operation cannot be cancelled from here, Esc and the close box do
// nothing) and show progress (1: a progress bar).
#pragma once

#include "SCA_WorkDlg.h"

class QLabel;
class QProgressBar;
class SCA_ProgressObj;
class SCA_StatusLabel;
class SCA_ToolButton;

class SCA_ProgressDlgEx : public SCA_WorkDlg {
    Q_OBJECT
public:
    SCA_ProgressDlgEx(QWidget* parent, SCA_ProgressObj* progress, int cancel, int showProgress);
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QProgressBar* GetProgressBar() const { return m_bar; }
    SCA_ToolButton* GetCancelButton() const { return m_cancel; }

protected:
    // 0 for a null progress object: the caller started the worker itself.
    int StartWorker() override;
    bool IsWorking() override;
    void UpdateView() override;
    void CancelRequested() override;

private:
    SCA_ProgressObj* m_progress;
    SCA_StatusLabel* m_status;
    QProgressBar* m_bar;
    QLabel* m_time;
    SCA_ToolButton* m_cancel = nullptr;
    int m_canCancel;
};
