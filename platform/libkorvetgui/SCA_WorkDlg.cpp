/*
 * Follows a worker from three triggers that all lead to Poll: the repeating timer, a single shot
 * after showing, and a notice handed over from another thread. Poll refreshes the view and, once
 * IsWorking turns false, stops the timer and calls WorkerEnded. m_ended makes later triggers do
 * nothing until polling is started again.
 */
#include "SCA_WorkDlg.h"

SCA_WorkDlg::SCA_WorkDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_noticeTarget(std::make_shared<NoticeTarget>())
{
    m_noticeTarget->dialog = this;
    setModal(true);
    m_timer.setInterval(END_CHECK_MS);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SCA_WorkDlg::Poll);
}

SCA_WorkDlg::~SCA_WorkDlg()
{
    // A notice already posted goes with the dialog; none is posted after this.
    std::lock_guard<std::mutex> hold(m_noticeTarget->lock);
    m_noticeTarget->dialog = nullptr;
}

std::function<void()> SCA_WorkDlg::EndNotice()
{
    std::shared_ptr<NoticeTarget> target = m_noticeTarget;
    return [target] {
        std::lock_guard<std::mutex> hold(target->lock);
        if (SCA_WorkDlg* dialog = target->dialog)
            dialog->m_toGui.Post([dialog] { dialog->Poll(); });
    };
}

bool SCA_WorkDlg::IsWorkingStatus(SCA_ULONG status)
{
    return status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED || status == SCA_STATUS_PENDING;
}

int SCA_WorkDlg::StartProcess()
{
    if (!StartWorker())
        return 0;
    StartPolling();
    return 1;
}

void SCA_WorkDlg::StartPolling()
{
    // StartProcess and showEvent both come here; the second call must not reset the clock of a
    // running poll.
    if (m_timer.isActive())
        return;
    m_ended = false;
    m_lastViewMs = -1;
    m_elapsed.start();
    m_timer.start();
}

void SCA_WorkDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    StartPolling();
    // A worker that ended before the dialog showed closes it on the first
    // turn of the event loop, not a whole interval later.
    QTimer::singleShot(0, this, &SCA_WorkDlg::Poll);
}

void SCA_WorkDlg::Poll()
{
    if (m_ended || !isVisible())
        return;
    const bool working = IsWorking();
    const qint64 now = m_elapsed.elapsed();
    // Only a working worker is throttled: after a view at 300 ms, a tick at 440 returns and one at
    // 460 refreshes. An ended worker passes at once, so the view shows its final state.
    if (working && m_lastViewMs >= 0 && now - m_lastViewMs < POLL_MS)
        return;
    m_lastViewMs = now;
    ++m_polls;
    UpdateView();
    if (!working) {
        // Set before WorkerEnded, so a check still queued cannot report the end twice.
        m_ended = true;
        m_timer.stop();
        WorkerEnded();
    }
}

void SCA_WorkDlg::reject()
{
    CancelRequested();
}

void SCA_WorkDlg::CancelRequested()
{
    m_canceled = 1;
    m_ended = true;
    m_timer.stop();
    done(0);
}
