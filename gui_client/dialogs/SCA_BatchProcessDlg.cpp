/*
 * A one-second timer drives this dialog: each tick asks the server for the command's status,
 * redraws the banner, buttons and counters, and compares two remembered values to decide whether
 * the task rows are rebuilt, updated or left alone. FillDialog has to run before exec, because it
 * makes the first request and starts the timer. Start and Stop only send their request and grey
 * out their own button; the next status answer sets both again. A failed request ends in reject,
 * and the fetching methods also return 0 so that their callers stop.
 */
#include "SCA_BatchProcessDlg.h"

#include "SCA_BatchTaskList.h"
#include "SCA_ClientSession.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_GuiText.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Report.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_ThemeIcon.h"

#include <QLabel>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace sca_server_dlg;

namespace {

QLabel* MakeCounter(QWidget* parent, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setFixedHeight(22);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

// A task's state as its row shows it: the state, and for a task that failed
// before its search ran, why ("Failed: network share is not mounted - ...").
void ShowTaskState(QTreeWidgetItem* row, SCA_BatchTask* task)
{
    const SCA_ULONG status = task->GetProcessStatus();
    const QString why = SCA_ToQString(task->GetErrorText());
    QString text = SCA_BatchProcessDlg::GetTaskStatusText(status);
    if (!why.isEmpty())
        text += ": " + why;
    row->setIcon(0, SCA_ThemeIcon(SCA_BatchProcessDlg::GetTaskStatusIcon(status)));
    row->setText(4, text);
    row->setToolTip(4, why);
    // The raw status stays in the row, apart from its text, so that ApplyTasks can later tell
    // whether the task has moved on. Column 0 holds the task id under the same role.
    row->setData(1, Qt::UserRole, QVariant::fromValue<quint32>(status));
}

// The format must take exactly one unsigned long, hence the cast. "Tasks: %lu" with 12 gives
// "Tasks: 12".
QString Counter(const char* format, SCA_ULONG value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned long>(value));
    return QString::fromUtf8(text);
}

} // namespace

// Without a session both m_client and m_call are null; the request methods test m_client before
// they go through Call.
SCA_BatchProcessDlg::SCA_BatchProcessDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user,
                                         SCA_ClientSession* session, const char* name)
    : QDialog(parent), m_config(config), m_user(user), m_client(session ? session->GetInterface() : nullptr),
      m_call(session ? session->GetCallHelper() : nullptr)
{
    // The name is copied, so the caller's string need not outlive the dialog. A null name becomes
    // empty and a longer one is cut to fit the buffer.
    std::snprintf(m_name, sizeof(m_name), "%s", name ? name : "");
    setModal(true);
    setSizeGripEnabled(true);
    setWindowTitle(SCA_ToShownQString(m_name));
    auto* layout = new QVBoxLayout(this);
    m_banner = MakeBanner(this, 7, "Idle");
    layout->addWidget(m_banner);
    m_list = new SCA_BatchTasksView(this, nullptr);
    SetupList(m_list, QAbstractItemView::ExtendedSelection);
    m_list->setColumnCount(5);
    m_list->setHeaderLabels(QStringList() << ""
                                          << "Server"
                                          << "Command"
                                          << "Shares"
                                          << "Status");
    const int widths[] = {22, 100, 140, 60, 60};
    for (int c = 0; c < 5; ++c)
        m_list->setColumnWidth(c, widths[c]);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_BatchProcessDlg::ItemClicked);
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeLine(this));
    auto* row = new QHBoxLayout;
    m_start = MakeButton(this, "Start", ":/images/play_16px.png", 60);
    m_stop = MakeButton(this, "Stop", ":/images/stop_16px.png", 60);
    m_tasks = MakeCounter(this, "Tasks:");
    m_ready = MakeCounter(this, "Ready:");
    m_errors = MakeCounter(this, "Errors:");
    SCA_ToolButton* close = MakeButton(this, "Close", nullptr, 60);
    row->addWidget(m_start);
    row->addWidget(m_stop);
    row->addWidget(m_tasks, 1);
    row->addWidget(m_ready, 1);
    row->addWidget(m_errors, 1);
    row->addWidget(close);
    layout->addLayout(row);
    connect(m_start, &QToolButton::clicked, this, &SCA_BatchProcessDlg::StartProcess);
    connect(m_stop, &QToolButton::clicked, this, &SCA_BatchProcessDlg::StopProcess);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    // Focus starts on Close, so a key pressed right after opening does not land on Start.
    close->setFocus();
    setMinimumSize(480, 244);
    resize(480, 244);
}

SCA_BatchProcessDlg::~SCA_BatchProcessDlg()
{
    // -1 means that FillDialog never got as far as starting the timer.
    if (m_timerId != -1)
        killTimer(m_timerId);
}

// The lambdas passed in write to locals of the calling method through references, so they must
// have finished by the time this returns.
int SCA_BatchProcessDlg::Call(const std::function<int()>& call)
{
    return Run(m_call, call);
}

const char* SCA_BatchProcessDlg::GetTaskStatusText(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED: return "Failed";
    case SCA_STATUS_COMPLETED: return "Completed";
    case SCA_STATUS_IDLE: return "Idle";
    case SCA_STATUS_RUNNING: return "Running";
    case SCA_STATUS_PENDING: return "Pending";
    case SCA_STATUS_CANCELED: return "Canceled";
    case SCA_STATUS_COMPLETED_ERRORS: return "Completed With Errors";
    case SCA_STATUS_ABORTED: return "Aborted";
    default: return "INV";
    }
}

const char* SCA_BatchProcessDlg::GetTaskStatusIcon(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED: return ":/images/error_16px.png";
    case SCA_STATUS_COMPLETED: return ":/images/ready_16px.png";
    case SCA_STATUS_IDLE: return ":/images/idle_16px.png";
    case SCA_STATUS_RUNNING: return ":/images/gar_16px.png";
    case SCA_STATUS_PENDING: return ":/images/idle_16px.png";
    case SCA_STATUS_CANCELED: return ":/images/warning_16px.png";
    case SCA_STATUS_COMPLETED_ERRORS: return ":/images/warning_16px.png";
    case SCA_STATUS_ABORTED: return ":/images/error_16px.png";
    default: return ":/images/errors_16px.png";
    }
}

// Kind 4 stands for running, canceled and completed with errors alike, so the kind alone does not
// tell these apart; ShowStatus adds a separate look for the running state. Unknown codes are shown
// with the kind of an idle command.
SCA_ULONG SCA_BatchProcessDlg::GetBannerKind(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED: return 5;
    case SCA_STATUS_COMPLETED: return 1;
    case SCA_STATUS_IDLE: return 7;
    case SCA_STATUS_RUNNING: return 4;
    case SCA_STATUS_PENDING: return 0;
    case SCA_STATUS_CANCELED: return 4;
    case SCA_STATUS_COMPLETED_ERRORS: return 4;
    case SCA_STATUS_ABORTED: return 5;
    default: return 7;
    }
}

const char* SCA_BatchProcessDlg::GetBannerText(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED: return "Batch Command Failed";
    case SCA_STATUS_COMPLETED: return "Batch Command Successfully Completed";
    case SCA_STATUS_IDLE: return "Press the 'Start' Button to Start Batch Command";
    case SCA_STATUS_RUNNING: return "Please Wait, Batch Command is Running ...";
    case SCA_STATUS_PENDING: return "Please Wait, Batch Command is Pending ...";
    case SCA_STATUS_CANCELED: return "Batch Command Canceled";
    case SCA_STATUS_COMPLETED_ERRORS: return "Batch Command Completed With Errors";
    case SCA_STATUS_ABORTED: return "Batch Command Aborted";
    default: return "Invalid Process Status";
    }
}

// The dialog lives on the stack and exec blocks until it is closed. When the first status request
// fails, FillDialog returns 0 and the window is never opened.
void SCA_BatchProcessDlg::Follow(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user,
                                 SCA_ClientSession* session, const char* name)
{
    if (!session)
        return;
    SCA_BatchProcessDlg dlg(parent, config, user, session, name);
    if (dlg.FillDialog())
        dlg.exec();
}

int SCA_BatchProcessDlg::FillDialog()
{
    // The first request comes before the timer, so a command whose status cannot be read never
    // starts polling.
    if (UpdateStatus() != 1)
        return 0;
    // The test keeps a repeated call from starting a second timer and losing the id of the first.
    if (m_timerId == -1)
        m_timerId = startTimer(1000);
    return 1;
}

void SCA_BatchProcessDlg::timerEvent(QTimerEvent* event)
{
    // A tick is dropped while polling is held or the window is hidden, for instance after reject.
    // Nothing is queued; the next tick simply asks again.
    if (event->timerId() == m_timerId && !PollHeld() && isVisible())
        UpdateStatus();
}

void SCA_BatchProcessDlg::ShowStatus(SCA_ULONG processStatus, SCA_ULONG submitted, SCA_ULONG completed,
                                     SCA_ULONG errors)
{
    m_banner->SetStatusString(GetBannerKind(processStatus), GetBannerText(processStatus));
    // A running batch shares the warnings' code; it is drawn as working.
    m_banner->SetStatusLook(processStatus == SCA_STATUS_RUNNING ? 2 : SCA_NONE);
    // Exactly one of the two buttons is enabled after each answer, which also overrides what
    // StartProcess and StopProcess set. A running command with 12, 5 and 1 shows Stop enabled,
    // "Tasks: 12", "Ready: 5" and "Errors: 1".
    m_start->setEnabled(processStatus != SCA_STATUS_RUNNING);
    m_stop->setEnabled(processStatus == SCA_STATUS_RUNNING);
    m_tasks->setText(Counter("Tasks: %lu", submitted));
    m_ready->setText(Counter("Ready: %lu", completed));
    m_errors->setText(Counter("Errors: %lu", errors));
}

// Returns 1 while the dialog can go on and 0 after it has been rejected, including when the
// follow-up task fetch fails.
int SCA_BatchProcessDlg::UpdateStatus()
{
    SCA_ULONG sessionId = 0, processStatus = 0, tasksStatus = 0, submitted = 0, completed = 0, errors = 0;
    SCA_PelimorInterface* client = m_client;
    const char* name = m_name;
    if (!client || !Call([&] {
            return client->GetBatchCommandStatus(name, &sessionId, &processStatus, &tasksStatus, &submitted, &completed,
                                                 &errors);
        })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchProcessDlg::UpdateStatus: Cannot get batch command status.");
        reject();
        return 0;
    }
    ShowStatus(processStatus, submitted, completed, errors);
    // m_sessionId starts as SCA_NONE, so the first answer with a real session id takes this branch
    // and fills the empty list.
    if (sessionId != m_sessionId) {
        m_sessionId = sessionId;
        // The rows of a new run show its states as they are now.
        m_tasksStatus = tasksStatus;
        return FillTasksView();
    }
    // The value is only compared, not interpreted. With an unchanged session, a step from 3 to 4
    // fetches the tasks again, while another 4 costs no further request.
    if (tasksStatus != m_tasksStatus) {
        m_tasksStatus = tasksStatus;
        return UpdateTasksView();
    }
    return 1;
}

int SCA_BatchProcessDlg::FillTasksView()
{
    m_list->clear();
    SCA_BatchTaskList tasks;
    SCA_PelimorInterface* client = m_client;
    const char* name = m_name;
    // Counted before the request, so failed attempts are included.
    ++m_taskFetches;
    if (!client || !Call([&] { return client->GetBatchCommandTasks(name, &tasks); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchProcessDlg::FillTasksView: Cannot get batch command status.");
        reject();
        return 0;
    }
    ShowTasks(&tasks);
    return 1;
}

// Unlike FillTasksView this leaves the rows standing, so the selection survives a state change.
int SCA_BatchProcessDlg::UpdateTasksView()
{
    SCA_BatchTaskList tasks;
    SCA_PelimorInterface* client = m_client;
    const char* name = m_name;
    ++m_taskFetches;
    if (!client || !Call([&] { return client->GetBatchCommandTasks(name, &tasks); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchProcessDlg::UpdateTasksView: Cannot get batch command status.");
        reject();
        return 0;
    }
    ApplyTasks(&tasks);
    return 1;
}

// The rows keep only texts and numbers taken from the tasks, because the list is a local of the
// caller and is gone soon after. The tree owns the new rows.
void SCA_BatchProcessDlg::ShowTasks(SCA_BatchTaskList* tasks)
{
    m_list->clear();
    for (auto& item : *tasks) {
        SCA_BatchTask* task = item.element;
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(1, SCA_ToShownQString(task->GetHostName()));
        row->setText(2, SCA_ToShownQString(task->GetParentCommandName()));
        row->setText(3, Counter("%lu", task->GetShareCount()));
        // This id is how ApplyTasks finds the task of a row again.
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(task->GetBatchTaskId()));
        ShowTaskState(row, task);
    }
    FitRows();
}

// Works from the rows, not from the tasks: a row whose task is not in the list keeps its last
// state, and a task without a row is not added.
void SCA_BatchProcessDlg::ApplyTasks(SCA_BatchTaskList* tasks)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        SCA_BatchTask* task = nullptr;
        if (!tasks->GetItem(RowId(row), &task) || !task)
            continue;
        // Rows whose status is the same are not written again.
        if (task->GetProcessStatus() == row->data(1, Qt::UserRole).value<quint32>())
            continue;
        ShowTaskState(row, task);
    }
    FitRows();
}

// FillDialog fills the rows while the window is still hidden, when FitRows cannot resize it, so
// the fit is repeated here.
void SCA_BatchProcessDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitRows();
}

void SCA_BatchProcessDlg::FitRows()
{
    FitColumns(m_list, {1, 2, 3});
    // QTreeView makes sizeHintForColumn protected, while it is public in the base class; the call
    // therefore goes through a base pointer.
    QAbstractItemView* view = m_list;
    int needed = std::max(m_list->header()->sectionSizeHint(4), view->sizeHintForColumn(4));
    for (int column = 0; column < 4; ++column)
        needed += m_list->columnWidth(column);
    // The list's room is known once the window is laid out on the screen.
    if (!isVisible())
        return;
    const int missing = needed - m_list->viewport()->width();
    const QScreen* shown = screen();
    // Room is what the screen leaves beside the window with its frame, and 0 without a screen. If
    // 160 pixels are missing and 100 are free, the window grows by 100; it is never made narrower
    // here.
    const int room = shown ? shown->availableGeometry().width() - frameGeometry().width() : 0;
    if (missing > 0 && room > 0)
        resize(width() + std::min(missing, room), height());
}

void SCA_BatchProcessDlg::ItemClicked(QTreeWidgetItem*, int)
{
}

void SCA_BatchProcessDlg::StartProcess()
{
    // The call takes a task list, but nothing here reads it: the rows come from the next poll,
    // once that sees a changed session id.
    SCA_BatchTaskList tasks;
    SCA_PelimorInterface* client = m_client;
    const char* name = m_name;
    if (client && Call([&] { return client->StartBatchCommand(name, &tasks); })) {
        // Keeps a second click from sending another start before the next status answer.
        m_start->setEnabled(false);
        return;
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchProcessDlg::StartProcess: Cannot start batch command - %s", m_name);
    reject();
}

void SCA_BatchProcessDlg::StopProcess()
{
    SCA_PelimorInterface* client = m_client;
    const char* name = m_name;
    if (client && Call([&] { return client->StopBatchCommand(name); })) {
        // Start is not enabled here; ShowStatus does that once the server no longer reports the
        // command as running.
        m_stop->setEnabled(false);
        return;
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchProcessDlg::StopProcess: Cannot stop batch command - %s", m_name);
    reject();
}
