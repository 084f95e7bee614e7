// Runs and follows a process manager (hashing, file actions, a search):
// its status items, its progress, Pause, Continue and Stop, and at the end
// the operations its log holds.
//
// Construction: parent, window flags, main window (may be null), product
// configuration, user configuration, configuration object, the manager,
// title and flags:
//   0x002  show the status items
//   0x008  offer Pause and Continue
//   0x010  offer Stop
//   0x100  when the log holds operations at the end, show them and wait
//          for Close; otherwise the dialog closes when the manager stops
//
// Stop, Pause and Continue wait for the manager's thread, so they run on a
// helper thread while the window goes on repainting; the poll sees the
// result. Closing the window asks for Stop.
#pragma once

#include "SCA_WorkDlg.h"

#include <QVector>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class SCA_ConfigObj;
class SCA_StatusLabel;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;
class SPP_MainWindow;
class SPP_ProcManager;

class SCA_ProcessDlg : public SCA_WorkDlg {
    Q_OBJECT
public:
    static constexpr SCA_ULONG SHOW_STATUS_ITEMS = 0x2;
    static constexpr SCA_ULONG SHOW_PAUSE = 0x8;
    static constexpr SCA_ULONG SHOW_STOP = 0x10;
    static constexpr SCA_ULONG SHOW_LOG = 0x100;

    SCA_ProcessDlg(QWidget* parent, Qt::WindowFlags windowFlags, SPP_MainWindow* mainWindow, SPP_Config* config,
                   SPP_ConfigUser* user, SCA_ConfigObj* settings, SPP_ProcManager* manager, const char* title,
                   SCA_ULONG flags);
    ~SCA_ProcessDlg() override;

    // 1: the caller has started the manager already; StartProcess then only
    // follows it.
    void SetProcessStarted(int started) { m_processStarted = started; }
    int GetProcessStarted() const { return m_processStarted; }

    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QTreeWidget* GetStatusTree() const { return m_items; }
    QPlainTextEdit* GetLogView() const { return m_log; }
    SCA_ToolButton* GetPauseButton() const { return m_pause; }
    SCA_ToolButton* GetStopButton() const { return m_stop; }
    // 1 while a Stop, Pause or Continue is under way on the helper thread.
    int IsControlBusy() const { return m_controlBusy.load() ? 1 : 0; }

public slots:
    void StopClicked();
    void PauseClicked();

protected:
    int StartWorker() override;
    bool IsWorking() override;
    void UpdateView() override;
    void WorkerEnded() override;
    void CancelRequested() override;

private:
    // Runs a control call of the manager on the helper thread; ignored while
    // one is under way.
    void RunControl(std::function<void()> call);
    // The join is immediate: the poll only gets here once the call is done.
    void JoinControl();
    void StartPendingStop();
    void FillStatusItems();

    SPP_MainWindow* m_mainWindow;
    SPP_ProcManager* m_manager;
    SCA_ULONG m_flags;
    int m_processStarted = 0;
    int m_stopAsked = 0;
    int m_stopPending = 0;
    int m_showingLog = 0;
    SCA_StatusLabel* m_status;
    QTreeWidget* m_items;
    QProgressBar* m_bar;
    QPlainTextEdit* m_log;
    SCA_ToolButton* m_pause = nullptr;
    SCA_ToolButton* m_stop = nullptr;
    SCA_ToolButton* m_close = nullptr;
    QVector<SCA_ULONG> m_statusList;
    std::thread m_control;
    std::atomic<bool> m_controlBusy{false};
};
