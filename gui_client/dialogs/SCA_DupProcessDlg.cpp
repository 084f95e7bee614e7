/*
 * Polls the server for the state of one command and shows each answer. FillDialog makes the first
 * poll and, unless that ended the window, starts the timer. Each timer tick then runs
 * UpdateStatus, which fetches the state, rebuilds the list rows when the task changes and hands
 * the values to ApplyStatus. The button slots send their request and, for start, pause and stop,
 * poll at once, so the buttons follow the server's answer and not the click. EndDialog stops the
 * timer and sets m_ended, which FillDialog checks before starting one.
 */
#include "SCA_DupProcessDlg.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataLabelEx.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_PelimorInterface.h"
#include "SCA_ProcessLog.h"
#include "SCA_ProcessLogDlg.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_StatusLabelEx.h"
#include "SCA_StatusList.h"
#include "SCA_ToolButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct StatusText {
    SCA_ULONG status;
    const char* text;
    SCA_ULONG style;
};

// Searched by status in GetStatusDescription, so the order of the rows does not matter. A status
// without a row gets that method's fallback text.
const StatusText kStatusTexts[] = {
    {SCA_STATUS_FAILED, "Duplicate Files Search Operation Failed", 5},
    {SCA_STATUS_COMPLETED, "Duplicate Files Search Successfully Completed", 1},
    {SCA_STATUS_IDLE, "Press the 'Start' Button to Begin Search Operation", 0},
    {SCA_STATUS_RUNNING, "Please Wait, Search Operation In Progress ...", 4},
    {SCA_STATUS_PAUSED, "Press the 'Start' Button to Resume Search Operation", 4},
    {SCA_STATUS_PENDING, "Duplicate Files Search Operation is Pending", 4},
    {SCA_STATUS_CANCELED, "Duplicate Files Search Operation Canceled", 4},
    {SCA_STATUS_COMPLETED_ERRORS, "Duplicate Files Search Completed With Errors", 4},
    {SCA_STATUS_ABORTED, "Duplicate Files Search Operation Aborted", 5},
};

// The counters in grid order and the status ids they show.
struct Counter {
    const char* title;
    SCA_ULONG id;
};

// The position here is also the index into m_counters and decides the grid cell; the id is the
// name of the field that holds the value.
const Counter kCounters[6] = {
    {"Total Dirs", 2},       {"Total Files", 4},       {"Total Space", 8},
    {"Duplicate Sets", 128}, {"Duplicate Files", 256}, {"Duplicate Space", 512},
};

// Looks a value up by the decimal text of its id: id 128 reads the field named "128". The result
// is null when there is no status object, and callers then leave the old text in place.
const char* FieldById(SCA_ConfigObj* status, SCA_ULONG id)
{
    if (!status)
        return nullptr;
    // Ids come from kCounters or from a 32-bit item value, so they have at most ten digits and fit
    // with the terminator.
    char name[16];
    std::snprintf(name, sizeof(name), "%lu", static_cast<unsigned long>(id));
    return status->GetFieldText(name);
}

SCA_ToolButton* MakeButton(QWidget* parent, const char* text, const char* icon, int minWidth)
{
    SCA_ToolButton* button = SCA_DialogButtons::MakeButton(parent, text, icon);
    button->setMinimumWidth(minWidth);
    button->setFixedHeight(24);
    return button;
}

} // namespace

// Builds the widgets with placeholder values and asks the server nothing. FillDialog has to be
// called afterwards to get real values and start the polling.
SCA_DupProcessDlg::SCA_DupProcessDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                                     SCA_PelimorInterface* client, SCA_ULONG commandId, int autoClose,
                                     const char* title)
    : QDialog(parent), m_parent(parent), m_config(config), m_user(user), m_params(params), m_interface(client),
      m_commandId(commandId), m_autoClose(autoClose)
{
    setObjectName("SCA_DupProcessDlg");
    // The title is the command's name.
    setWindowTitle(SCA_ToShownQString(title));
    setModal(true);
    setFixedSize(560, 468);
    auto* layout = new QVBoxLayout(this);

    m_banner = new SCA_StatusLabelEx(this);
    m_banner->SetFontSize(13);
    m_banner->setFixedHeight(48);
    m_banner->SetStatusString(0, "Please Wait, Inquiring Command Status ...");
    layout->addWidget(m_banner, 0);

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int i = 0; i < 6; ++i) {
        m_counters[i] = new SCA_DataLabelEx(this, kCounters[i].title, 0, 1, 64);
        m_counters[i]->SetValueString(7, "%s", "0");
        // Three counters to a row: index 4, "Duplicate Files", lands in row 1, column 1.
        grid->addWidget(m_counters[i], i / 3, i % 3);
    }
    layout->addLayout(grid, 35);

    m_list = new SCA_StatusList(this, 153, 0, "Status");
    m_list->setStyleSheet("QTreeView { selection-color: black; selection-background-color: qlineargradient(x1: 0, "
                          "y1: 0, x2: 0, y2: 1, stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 "
                          "#b0c8d8); }");
    layout->addWidget(m_list, 40);

    auto* line = new QFrame(this);
    line->setFrameStyle(52);
    line->setFixedHeight(10);
    layout->addWidget(line, 0);

    auto* row = new QHBoxLayout;
    m_start = MakeButton(this, "Start", ":/images/play_16px.png", 60);
    m_pause = MakeButton(this, "Pause", ":/images/pause_16px.png", 66);
    m_stop = MakeButton(this, "Stop", ":/images/stop_32px.png", 60);
    m_speed = new QComboBox(this);
    // The item's position is the mode exchanged with the server, so "Low Speed" is mode 2. Adding
    // the first item moves the current index from -1 to 0; that happens before the signal is
    // connected, so no mode is sent while the window is being built.
    m_speed->addItems(QStringList() << "Full Speed"
                                    << "Medium Speed"
                                    << "Low Speed");
    m_speed->setFixedHeight(24);
    m_errors = MakeButton(this, "Errors", ":/images/errors_16px.png", 68);
    m_close = MakeButton(this, "Close", nullptr, 60);
    row->addWidget(m_start);
    row->addWidget(m_pause);
    row->addWidget(m_stop);
    row->addWidget(m_speed, 1);
    row->addWidget(m_errors);
    row->addWidget(m_close);
    layout->addLayout(row, 0);
    // These stay disabled until the first answer tells which of them suit the command's state.
    // Close is left out so the window can be left at any time.
    for (QWidget* w : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_stop),
                       static_cast<QWidget*>(m_speed), static_cast<QWidget*>(m_errors)})
        w->setEnabled(false);

    connect(m_start, &QToolButton::clicked, this, &SCA_DupProcessDlg::StartProcess);
    connect(m_pause, &QToolButton::clicked, this, &SCA_DupProcessDlg::PauseProcess);
    connect(m_stop, &QToolButton::clicked, this, &SCA_DupProcessDlg::StopProcess);
    connect(m_speed, &QComboBox::currentIndexChanged, this, &SCA_DupProcessDlg::PerfModeChanged);
    connect(m_errors, &QToolButton::clicked, this, &SCA_DupProcessDlg::ShowErrors);
    connect(m_close, &QToolButton::clicked, this, &SCA_DupProcessDlg::CloseDialog);
    new SCA_DefaultKeyFilter(this, nullptr);
    m_close->setFocus(Qt::OtherFocusReason);
}

SCA_DupProcessDlg::~SCA_DupProcessDlg()
{
    StopTimer();
}

// An unknown status gets the same style as failed and aborted. The style pointer may be null when
// only the text is wanted.
const char* SCA_DupProcessDlg::GetStatusDescription(SCA_ULONG status, SCA_ULONG* style)
{
    for (const StatusText& s : kStatusTexts)
        if (s.status == status) {
            if (style)
                *style = s.style;
            return s.text;
        }
    if (style)
        *style = 5;
    return "Invalid Task Status";
}

int SCA_DupProcessDlg::FillDialog()
{
    // Both checks are needed: UpdateStatus returns 1 even when ApplyStatus has just auto-closed
    // the window, and only m_ended shows that.
    if (!UpdateStatus() || m_ended)
        return 0;
    m_timerId = startTimer(kPollMs);
    return 1;
}

int SCA_DupProcessDlg::UpdateStatus()
{
    SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
    SCA_ULONG perfMode = 0;
    SCA_ConfigObj* list = nullptr;
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG id = m_commandId;
    int ok = client && m_call.Run([&] {
        return client->GetCommandStatusFull(id, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount, &perfMode,
                                            &list);
    });
    // Takes ownership before the result is checked, so a list handed back by a failed call is
    // freed too.
    std::unique_ptr<SCA_ConfigObj> owned(list);
    if (!ok) {
        EndDialog(1);
        return 0;
    }
    // The rows must exist before ApplyStatus fills them. The id is remembered even if the labels
    // could not be fetched, so a refusal is reported once for a task and not at each poll.
    if (lastTaskId != SCA_NONE && lastTaskId != m_lastTaskId) {
        InitStatusList(lastTaskId);
        m_lastTaskId = lastTaskId;
    }
    ApplyStatus(status, dupFiles, errorCount, perfMode, owned.get());
    return 1;
}

int SCA_DupProcessDlg::ApplyStatus(SCA_ULONG status, SCA_ULONG dupFiles, SCA_ULONG errorCount, SCA_ULONG perfMode,
                                   SCA_ConfigObj* values)
{
    // For polls answering running, running, completed, the first and third take this branch and
    // the second only refreshes the values. A failed status takes it each time.
    if (status != m_lastStatus || status == SCA_STATUS_FAILED) {
        m_lastStatus = status;
        SCA_ULONG style = 0;
        const char* text = GetStatusDescription(status, &style);
        m_banner->SetStatusString(style, text);
        // Running, paused and pending share the warnings' code; none of
        // them is one, so each is drawn as what it is.
        m_banner->SetStatusLook(status == SCA_STATUS_RUNNING   ? 2
                                : status == SCA_STATUS_PAUSED  ? 3
                                : status == SCA_STATUS_PENDING ? 0
                                                               : SCA_NONE);
        m_banner->SetActive(status == SCA_STATUS_RUNNING);
        // Start stays enabled while paused because it also resumes the command.
        m_start->setEnabled(status != SCA_STATUS_RUNNING);
        m_pause->setEnabled(status == SCA_STATUS_RUNNING);
        m_stop->setEnabled(status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED);
        m_speed->setEnabled(status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED);
        m_errors->setEnabled(
            (status == SCA_STATUS_FAILED || status == SCA_STATUS_CANCELED || status == SCA_STATUS_COMPLETED_ERRORS) &&
            errorCount != 0);
        // The values are refreshed on a status change as well, since the totals that come with a
        // completed status would otherwise not be shown: later polls with that status skip both
        // branches.
        UpdateStatusList(values);
        // Completion with errors, or without duplicates, leaves the window open.
        if (status == SCA_STATUS_COMPLETED && dupFiles != 0 && m_autoClose) {
            EndDialog(0);
            return 0;
        }
    } else if (status == SCA_STATUS_RUNNING) {
        UpdateStatusList(values);
    }
    // setCurrentIndex emits currentIndexChanged before it returns. The guard makes PerfModeChanged
    // ignore that, so the server's own mode is not sent back to it.
    if (m_speed->currentIndex() != static_cast<int>(perfMode)) {
        m_speedGuard = 1;
        m_speed->setCurrentIndex(static_cast<int>(perfMode));
        m_speedGuard = 0;
    }
    return 1;
}

int SCA_DupProcessDlg::InitStatusList(SCA_ULONG taskId)
{
    // Cleared before the call, so after a refusal the list is empty and does not show the previous
    // task's rows.
    m_list->clear();
    SCA_PelimorInterface* client = m_interface;
    SCA_ConfigObj* labels = nullptr;
    int ok = client && m_call.Run([&] { return client->GetTaskStatusLabelsEx(taskId, kStatusMask, &labels); });
    std::unique_ptr<SCA_ConfigObj> owned(labels);
    if (!ok) {
        SCA_ReportRefusal(client, "SCA_DupProcessDlg::InitStatusList: Cannot get task status labels - %ld",
                          static_cast<long>(taskId));
        return 0;
    }
    AddStatusRows(owned.get());
    return 1;
}

void SCA_DupProcessDlg::AddStatusRows(SCA_ConfigObj* labels)
{
    for (SCA_Field* f = labels ? labels->GetHead() : nullptr; f; f = f->GetNext()) {
        if (f->IsConfigObj())
            continue;
        const char* name = f->GetName();
        // "<id> <label>": the id, then the label after the blanks.
        char* rest = nullptr;
        // For a name "32 Some Label" strtoul yields 32 and stops at the blank; the loops then move
        // rest to "Some Label". A name without a leading number gets id 0 and loses its first
        // word.
        unsigned long labelId = std::strtoul(name, &rest, 10);
        while (rest && *rest && *rest != ' ')
            ++rest;
        while (rest && *rest == ' ')
            ++rest;
        QString iconPath = QString(":/images/") + SCA_ToQString(f->GetValue());
        int index = m_list->AddStatusRow(iconPath.toUtf8().constData(), rest ? rest : "");
        QTreeWidgetItem* item = m_list->topLevelItem(index);
        item->setText(2, "0");
        // UpdateStatusList reads this id back to find the row's value, so rows need no fixed
        // order.
        item->setData(0, Qt::UserRole, static_cast<quint32>(labelId));
    }
}

// A field absent from the answer leaves its counter or row unchanged, and a null status changes
// nothing.
void SCA_DupProcessDlg::UpdateStatusList(SCA_ConfigObj* status)
{
    for (int i = 0; i < 6; ++i)
        if (const char* value = FieldById(status, kCounters[i].id))
            m_counters[i]->SetValueString(0, "%s", value);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (const char* value = FieldById(status, item->data(0, Qt::UserRole).toUInt()))
            m_list->SetStatusValue(i, SCA_ToQString(value));
    }
}

// The new task id is not used here; the poll that follows reports it as the last task and rebuilds
// the rows.
void SCA_DupProcessDlg::StartProcess()
{
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG id = m_commandId, taskId = 0;
    if (!client || !m_call.Run([&] { return client->StartCommand(id, 1, 0, &taskId); }))
        SCA_ReportRefusal(client, "Cannot start command - %lu", static_cast<unsigned long>(id));
    UpdateStatus();
}

void SCA_DupProcessDlg::PauseProcess()
{
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG id = m_commandId;
    if (!client || !m_call.Run([&] { return client->PauseCommand(id); }))
        SCA_ReportRefusal(client, "Cannot pause command - %lu", static_cast<unsigned long>(id));
    UpdateStatus();
}

void SCA_DupProcessDlg::StopProcess()
{
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG id = m_commandId;
    std::string why;
    if (!client || !m_call.Run([&] {
            int done = client->StopCommand(id);
            // Read within the same call, right after the refusal, and copied into why. If the call
            // fails in another way, why stays empty and the general report is shown.
            if (!done)
                why = client->GetLastReason();
            return done;
        })) {
        // The server's answer where it gave one (a run finishing its report
        // save is not stopped), else the failure.
        if (!why.empty())
            SCA_Prompt::Information(this, "Message", QString::fromUtf8(why.c_str()));
        else
            SCA_ReportRefusal(client, "Cannot stop command - %lu", static_cast<unsigned long>(id));
    }
    UpdateStatus();
}

// There is no poll here. After a refusal the combo shows the user's choice until the next tick,
// when ApplyStatus sets it back to the server's mode.
void SCA_DupProcessDlg::PerfModeChanged(int)
{
    if (m_speedGuard)
        return;
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG id = m_commandId;
    SCA_ULONG mode = static_cast<SCA_ULONG>(m_speed->currentIndex());
    if (!client || !m_call.Run([&] { return client->SetCommandPerfMode(id, mode); }))
        SCA_ReportRefusal(client, "Cannot change performance mode for command - %lu", static_cast<unsigned long>(id));
}

void SCA_DupProcessDlg::ShowErrors()
{
    SCA_PelimorInterface* client = m_interface;
    SCA_ULONG id = m_commandId;
    // Lives on the stack while the dialog points to it, which holds because exec returns only
    // after the dialog is closed.
    SCA_ProcessLog log;
    if (!client || !m_call.Run([&] { return client->GetCommandErrors(id, &log); })) {
        SCA_ReportRefusal(client, "Cannot get error log for command - %lu", static_cast<unsigned long>(id));
        return;
    }
    SCA_ProcessLogDlg dialog(this, &log);
    dialog.UpdateLogView();
    dialog.exec();
}

void SCA_DupProcessDlg::CloseDialog()
{
    EndDialog(0);
}

// An id of -1 means no timer, so repeated calls from EndDialog, closeEvent and the destructor do
// no harm.
void SCA_DupProcessDlg::StopTimer()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void SCA_DupProcessDlg::EndDialog(int showMessage)
{
    // Stopped before the message is shown, so no tick can poll again and raise a second message
    // while the first is open.
    StopTimer();
    m_ended = 1;
    if (showMessage)
        SCA_Prompt::Critical(this, "Error", "Cannot communicate with Pelimor server");
    // Each way through here ends as rejected, auto-close after a successful search included, so
    // the dialog result does not tell success from failure.
    reject();
}

void SCA_DupProcessDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId || m_timerId == -1) {
        QDialog::timerEvent(event);
        return;
    }
    // A tick that comes while a call waits (this window's or another's) is
    // dropped: calls never overlap and the next tick polls.
    if (SCA_ClientCall::InFlight())
        return;
    UpdateStatus();
}

void SCA_DupProcessDlg::closeEvent(QCloseEvent* event)
{
    StopTimer();
    event->accept();
    QDialog::closeEvent(event);
}

// Left empty on purpose of behaviour: passing keys to QDialog would let Escape reject the window.
void SCA_DupProcessDlg::keyPressEvent(QKeyEvent*)
{
}
