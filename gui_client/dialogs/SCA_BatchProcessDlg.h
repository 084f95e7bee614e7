// Follows one batch search command on the server: its state in the banner,
// one row per task, the task counters, and Start and Stop. Polls once a
// second; the task list is fetched only when the session (a new run: the
// rows are rebuilt) or the tasks status (a state change: the rows are
// updated in place) has changed. Any server failure is reported and closes
// the dialog.
#pragma once

#include "SCA_Object.h"
#include "SCA_ServerListView.h"
#include "SCA_Types.h"

#include <QDialog>

#include <functional>

class QLabel;
class SCA_BatchTaskList;
class SCA_ClientCall;
class SCA_ClientSession;
class SCA_DupConfigUser;
class SCA_PelimorInterface;
class SCA_StatusLabel;
class SCA_ToolButton;
class SPP_Config;

class SCA_BatchTasksView : public SCA_ServerListView {
public:
    using SCA_ServerListView::SCA_ServerListView;
};

class SCA_BatchProcessDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_BatchProcessDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_ClientSession* session,
                        const char* name);
    ~SCA_BatchProcessDlg() override;

    int FillDialog();
    // The progress of the started batch command name, over parent, through
    // the session's connection and call helper; returns when it is closed.
    static void Follow(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_ClientSession* session,
                       const char* name);
    int UpdateStatus();
    int FillTasksView();
    int UpdateTasksView();

    // The display of one status answer (no server call).
    void ShowStatus(SCA_ULONG processStatus, SCA_ULONG submitted, SCA_ULONG completed, SCA_ULONG errors);
    // Rows from a task list: all new, or the states of the existing rows.
    void ShowTasks(SCA_BatchTaskList* tasks);
    void ApplyTasks(SCA_BatchTaskList* tasks);

    static const char* GetTaskStatusText(SCA_ULONG status);
    static const char* GetTaskStatusIcon(SCA_ULONG status);
    // Banner kind and text of a batch command's process status.
    static SCA_ULONG GetBannerKind(SCA_ULONG status);
    static const char* GetBannerText(SCA_ULONG status);

    SCA_StatusLabel* GetBanner() const { return m_banner; }
    SCA_BatchTasksView* GetList() const { return m_list; }
    SCA_ToolButton* GetStartButton() const { return m_start; }
    SCA_ToolButton* GetStopButton() const { return m_stop; }
    QLabel* GetTasksLabel() const { return m_tasks; }
    QLabel* GetReadyLabel() const { return m_ready; }
    QLabel* GetErrorsLabel() const { return m_errors; }
    int GetTimerId() const { return m_timerId; }
    // How many times the task list was fetched (rebuilt or updated).
    SCA_ULONG GetTaskFetches() const { return m_taskFetches; }

public slots:
    void ItemClicked(QTreeWidgetItem* item, int column);
    void StartProcess();
    void StopProcess();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Columns to their texts; the window grows, within its screen, when a
    // row's state with the reason of a failure needs more room.
    void FitRows();
    int Call(const std::function<int()>& call);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_PelimorInterface* m_client;
    SCA_ClientCall* m_call;
    char m_name[SCA_NAME_SIZE] = {};
    SCA_StatusLabel* m_banner;
    SCA_BatchTasksView* m_list;
    SCA_ToolButton* m_start;
    SCA_ToolButton* m_stop;
    QLabel* m_tasks;
    QLabel* m_ready;
    QLabel* m_errors;
    int m_timerId = -1;
    SCA_ULONG m_sessionId = SCA_NONE;
    SCA_ULONG m_tasksStatus = SCA_NONE;
    SCA_ULONG m_taskFetches = 0;
};
