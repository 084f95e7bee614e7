// The progress window of one saved command on the server: a banner with the
// command's state, six counters, the task's status list and the buttons
// that start, pause, stop, slow down or show the errors of the command.
//
// It polls the server itself every 200 ms ("GetCommandStatusFull") through
// a call helper of its own, so the window repaints while a call waits; a
// tick that comes while any call is in flight is skipped. Keys are ignored
// (Escape does not close it); Close, the window's close button, a failed
// poll and, with auto-close, a completed search with duplicates end it.
#pragma once

#include "SCA_ClientCall.h"
#include "SCA_Types.h"

#include <QDialog>

class QComboBox;
class SCA_ConfigObj;
class SCA_DataLabelEx;
class SCA_PelimorInterface;
class SCA_StatusLabelEx;
class SCA_StatusList;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupProcessDlg : public QDialog {
    Q_OBJECT
public:
    // The status mask of the list: labels 1, 32, 64, 1024, 2048, 4096, 8192,
    // 16384 and 131072.
    static constexpr SCA_ULONG kStatusMask = 162913;
    static constexpr int kPollMs = 200;

    SCA_DupProcessDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                      SCA_PelimorInterface* client, SCA_ULONG commandId, int autoClose, const char* title);
    ~SCA_DupProcessDlg() override;

    // The first poll; 1 with the poll timer running, 0 when the window has
    // nothing to run (the poll failed, or it already ended the window).
    int FillDialog();
    int UpdateStatus();
    // Shows one answer of the server: banner and buttons when the status
    // changed (or is 0), the values while it runs, the speed. 0 when it
    // ended the window (auto-close), else 1.
    int ApplyStatus(SCA_ULONG status, SCA_ULONG dupFiles, SCA_ULONG errorCount, SCA_ULONG perfMode,
                    SCA_ConfigObj* values);
    int InitStatusList(SCA_ULONG taskId);
    // One row per label of a "GetTaskStatusLabelsEx" answer ("<id> <label>"
    // names, icon file values).
    void AddStatusRows(SCA_ConfigObj* labels);
    void UpdateStatusList(SCA_ConfigObj* status);
    void EndDialog(int showMessage);
    static const char* GetStatusDescription(SCA_ULONG status, SCA_ULONG* style);

    SCA_StatusLabelEx* GetBanner() const { return m_banner; }
    SCA_DataLabelEx* GetCounter(int index) const { return index >= 0 && index < 6 ? m_counters[index] : nullptr; }
    SCA_StatusList* GetStatusList() const { return m_list; }
    SCA_ToolButton* GetStartButton() const { return m_start; }
    SCA_ToolButton* GetPauseButton() const { return m_pause; }
    SCA_ToolButton* GetStopButton() const { return m_stop; }
    SCA_ToolButton* GetErrorsButton() const { return m_errors; }
    SCA_ToolButton* GetCloseButton() const { return m_close; }
    QComboBox* GetSpeedCombo() const { return m_speed; }
    SCA_ULONG GetLastStatus() const { return m_lastStatus; }
    SCA_ULONG GetLastTaskId() const { return m_lastTaskId; }
    int GetTimerId() const { return m_timerId; }
    int IsEnded() const { return m_ended; }

public slots:
    void StartProcess();
    void PauseProcess();
    void StopProcess();
    void PerfModeChanged(int index);
    void ShowErrors();
    void CloseDialog();

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StopTimer();

    QWidget* m_parent;
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_PelimorInterface* m_interface;
    SCA_ULONG m_commandId;
    int m_autoClose;
    int m_timerId = -1;
    SCA_ULONG m_lastTaskId = SCA_NONE;
    SCA_ULONG m_lastStatus = SCA_NONE;
    int m_speedGuard = 0;
    int m_ended = 0;
    SCA_ClientCall m_call;

    SCA_StatusLabelEx* m_banner;
    SCA_DataLabelEx* m_counters[6];
    SCA_StatusList* m_list;
    SCA_ToolButton* m_start;
    SCA_ToolButton* m_pause;
    SCA_ToolButton* m_stop;
    QComboBox* m_speed;
    SCA_ToolButton* m_errors;
    SCA_ToolButton* m_close;
};
