/*
 * Starts or joins a process manager, shows its state while it works, and closes or presents its
 * log when it ends. StartWorker, IsWorking, UpdateView and WorkerEnded are the steps of that
 * cycle, overriding the work dialog's hooks. Pause, Continue and Stop share a single helper
 * thread, and m_controlBusy says whether it is occupied. A stop requested meanwhile waits in
 * m_stopPending until a later UpdateView can start it. The manager has to outlive the dialog,
 * since the destructor may still wait for a call into it.
 */
#include "SCA_ProcessDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_ProcessLog.h"
#include "SCA_ProcessOp.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"
#include "SPP_ProcManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

SCA_ProcessDlg::SCA_ProcessDlg(QWidget* parent, Qt::WindowFlags windowFlags, SPP_MainWindow* mainWindow, SPP_Config*,
                               SPP_ConfigUser*, SCA_ConfigObj*, SPP_ProcManager* manager, const char* title,
                               SCA_ULONG flags)
    : SCA_WorkDlg(parent, windowFlags), m_mainWindow(mainWindow), m_manager(manager), m_flags(flags)
{
    setWindowTitle(SCA_ToQString(title));
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(2, "Operation In Progress, Please Wait ...");
    layout->addWidget(m_status);
    m_items = new QTreeWidget(this);
    m_items->setHeaderLabels({"Status", "Value"});
    m_items->setRootIsDecorated(false);
    m_items->header()->setSectionsMovable(false);
    m_items->header()->resizeSection(0, 180);
    m_items->setVisible((flags & SHOW_STATUS_ITEMS) != 0);
    layout->addWidget(m_items, 1);
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->hide();
    layout->addWidget(m_log, 1);
    m_bar = new QProgressBar(this);
    m_bar->setFormat("%p %"); // a blank before the sign, as every share is written
    m_bar->setRange(0, 100);
    m_bar->setFixedHeight(18);
    // A bar hidden here is also skipped by UpdateView, so GetProgress is not asked for it.
    m_bar->setVisible(manager && manager->IsProgressReported());
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Without its flag a button is not created and its pointer stays null, which is why the later
    // code tests m_pause and m_stop before use.
    if (flags & SHOW_PAUSE) {
        m_pause = SCA_DialogButtons::MakeButton(this, "Pause", ":/images/pause_16px.png");
        m_pause->setMinimumWidth(84);
        connect(m_pause, &QToolButton::clicked, this, &SCA_ProcessDlg::PauseClicked);
        row->addWidget(m_pause);
    }
    if (flags & SHOW_STOP) {
        m_stop = SCA_DialogButtons::MakeButton(this, "Stop", ":/images/stop_16px.png");
        m_stop->setMinimumWidth(70);
        connect(m_stop, &QToolButton::clicked, this, &SCA_ProcessDlg::StopClicked);
        row->addWidget(m_stop);
    }
    m_close = SCA_DialogButtons::MakeButton(this, "Close", nullptr);
    m_close->setMinimumWidth(70);
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, [this] { done(1); });
    row->addWidget(m_close);
    layout->addLayout(row);
    new SCA_DefaultKeyFilter(this, nullptr);
    FillStatusItems();
    resize(440, (flags & SHOW_STATUS_ITEMS) ? 320 : 150);
}

// A std::thread destroyed while joinable ends the program, and the helper still writes to
// m_controlBusy, so it has to finish before the members go.
SCA_ProcessDlg::~SCA_ProcessDlg()
{
    JoinControl();
}

void SCA_ProcessDlg::FillStatusItems()
{
    m_items->clear();
    m_statusList.clear();
    if (!m_manager)
        return;
    SCA_ULONG list[32];
    SCA_ULONG count = m_manager->GetDefaultStatusList(list, 32);
    // The second bound protects the array should the returned count be larger than the 32 entries
    // offered.
    for (SCA_ULONG i = 0; i < count && i < 32; ++i) {
        auto* item = new QTreeWidgetItem(m_items);
        item->setText(0, SCA_ToQString(m_manager->GetStatusName(list[i])));
        item->setIcon(0, SCA_ThemeIcon(QString(":/images/%1").arg(SCA_ToQString(m_manager->GetStatusIcon(list[i])))));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(list[i]));
        // Appended in step with the rows, so index i means the same status in m_statusList and in
        // the tree; UpdateView relies on that.
        m_statusList.append(list[i]);
    }
}

int SCA_ProcessDlg::StartWorker()
{
    if (!m_manager)
        return 0;
    // A manager the caller has started already is only followed: starting
    // it again would be refused while it runs.
    if (m_processStarted || IsWorkingStatus(m_manager->GetProcessStatus()))
        return 1;
    if (!m_manager->StartProcess())
        return 0;
    // Remembered so that a later call does not start the manager again, even when its status no
    // longer counts as working.
    m_processStarted = 1;
    return 1;
}

bool SCA_ProcessDlg::IsWorking()
{
    if (!m_manager)
        return false;
    // A running control call or a waiting stop counts as work even if the manager has already
    // ended. This keeps the dialog from finishing with the helper thread still inside the manager.
    return m_controlBusy.load() || m_stopPending || IsWorkingStatus(m_manager->GetProcessStatus());
}

void SCA_ProcessDlg::UpdateView()
{
    if (!m_manager)
        return;
    // Comes first so that a stop held back by a Pause or Continue starts on the first update after
    // that call is done.
    StartPendingStop();
    char value[SCA_NAME_SIZE];
    for (int i = 0; i < m_statusList.size(); ++i) {
        m_manager->GetStatusValue(m_statusList[i], value, sizeof(value));
        m_items->topLevelItem(i)->setText(1, SCA_ToQString(value));
    }
    if (m_bar->isVisible()) {
        // Limited to the bar's range before the cast: 130 is shown as 100.
        SCA_ULONG percent = m_manager->GetProgress();
        m_bar->setValue(static_cast<int>(percent > 100 ? 100 : percent));
    }
    SCA_ULONG status = m_manager->GetProcessStatus();
    // m_stopAsked is never reset, so once Stop is requested this text takes precedence over the
    // paused one until the end.
    if (m_stopAsked)
        m_status->SetStatusString(6, "Stopping, Please Wait ...");
    else if (status == SCA_STATUS_PAUSED)
        m_status->SetStatusString(6, "Operation Paused");
    else
        m_status->SetStatusString(2, "Operation In Progress, Please Wait ...");
    if (m_pause) {
        m_pause->setText(status == SCA_STATUS_PAUSED ? "Continue" : "Pause");
        m_pause->setIcon(
            SCA_ThemeIcon(status == SCA_STATUS_PAUSED ? ":/images/play_16px.png" : ":/images/pause_16px.png"));
        // RunControl would ignore a click while a call is under way, so the button is disabled for
        // that time. Stop remains available because StopClicked can queue its request.
        m_pause->setEnabled(!m_controlBusy.load() && !m_stopAsked);
    }
    if (m_stop)
        m_stop->setEnabled(!m_stopAsked);
}

void SCA_ProcessDlg::WorkerEnded()
{
    // Waits for the helper before the log is read, so no control call is still working on the
    // manager.
    JoinControl();
    SCA_ULONG status = m_manager ? m_manager->GetProcessStatus() : SCA_STATUS_FAILED;
    if (m_pause)
        m_pause->setEnabled(false);
    if (m_stop)
        m_stop->setEnabled(false);
    SCA_ProcessLog* log = m_manager ? m_manager->GetProcessLog() : nullptr;
    SCA_List<SCA_ProcessOp*>* ops = log ? log->GetOperationList() : nullptr;
    // A missing manager, log or operation list, or an empty list, falls through to done(1), as
    // does a dialog without SHOW_LOG.
    if ((m_flags & SHOW_LOG) && ops && ops->Count() > 0) {
        // The worker has stopped: its log is no longer written.
        QString text;
        for (SCA_ListItem<SCA_ProcessOp*>& item : *ops)
            text += QString("%1: %2\n")
                        .arg(SCA_ToQString(item.element->GetName()), SCA_ToQString(item.element->GetDescription()));
        m_log->setPlainText(text);
        m_items->hide();
        m_log->show();
        m_close->show();
        m_close->setFocus(Qt::OtherFocusReason);
        // From here on a cancel request closes the dialog, as there is nothing left to stop.
        m_showingLog = 1;
        m_status->SetStatusStringEx(status == SCA_STATUS_COMPLETED ? 4 : 5, "Operation Ended: %lu Message%s",
                                    static_cast<unsigned long>(ops->Count()), ops->Count() == 1 ? "" : "s");
        // A dialog without status items opens only 150 high, too low for the log; one that is
        // already taller keeps its height.
        if (height() < 320)
            resize(width(), 320);
        return;
    }
    done(1);
}

void SCA_ProcessDlg::CancelRequested()
{
    if (m_showingLog) {
        done(1);
        return;
    }
    // While the manager works, a cancel only asks it to stop; the dialog itself closes later
    // through WorkerEnded.
    StopClicked();
}

void SCA_ProcessDlg::StopClicked()
{
    if (!m_manager || m_stopAsked)
        return;
    m_stopAsked = 1;
    // A Pause or Continue under way finishes first; the next poll then
    // starts the stop.
    m_stopPending = 1;
    // With the helper free the stop starts at once; otherwise the flag stays set for UpdateView.
    StartPendingStop();
    UpdateView();
}

void SCA_ProcessDlg::StartPendingStop()
{
    if (!m_stopPending || m_controlBusy.load())
        return;
    // Cleared before the call so that the stop is issued once. The busy test above ensures that
    // RunControl will not drop it.
    m_stopPending = 0;
    SPP_ProcManager* manager = m_manager;
    RunControl([manager] { manager->StopProcess(1); });
}

void SCA_ProcessDlg::PauseClicked()
{
    if (!m_manager || m_stopAsked)
        return;
    SPP_ProcManager* manager = m_manager;
    // The status at the moment of the click decides, not the button's text, which may lag behind
    // until the next update.
    if (manager->GetProcessStatus() == SCA_STATUS_PAUSED)
        RunControl([manager] { manager->Continue(); });
    else
        RunControl([manager] { manager->Pause(); });
    UpdateView();
}

// Called on the GUI thread. The call itself runs on the helper thread, so it must not touch
// widgets.
void SCA_ProcessDlg::RunControl(std::function<void()> call)
{
    if (m_controlBusy.load())
        return;
    // A finished thread remains joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    JoinControl();
    // Set before the thread exists: a quick call could otherwise clear the flag first and leave it
    // stuck at true.
    m_controlBusy.store(true);
    m_control = std::thread([this, call] {
        call();
        m_controlBusy.store(false);
    });
}

void SCA_ProcessDlg::JoinControl()
{
    // Joining a thread that was never started or is already joined would throw, so repeated calls
    // rely on this test.
    if (m_control.joinable())
        m_control.join();
}
