// Base of the dialogs that follow a worker of the core: a QTimer polls the
// worker every POLL_MS milliseconds on the GUI thread, the view follows, and
// the dialog closes with 1 as soon as the worker has left its working state
// (looked for every END_CHECK_MS, or at once when the worker posts its end
// through EndNotice).
// Cancel (the button, Esc or the close box) returns 0 at once; the worker is
// left as it is and the caller decides (it reads status 11 and stops it).
// Nothing here sleeps, spins the event loop or reads a file.
#pragma once

#include "SCA_ThreadHandoff.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

class SCA_WorkDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int POLL_MS = 150;
    // How often the worker's end is looked for: a status read, so a run's
    // end closes the dialog within this, while the view still refreshes
    // every POLL_MS.
    static constexpr int END_CHECK_MS = 20;

    SCA_WorkDlg(QWidget* parent, Qt::WindowFlags flags = {});
    ~SCA_WorkDlg() override;

    // A call for the worker's thread to make once the worker has ended (its
    // status set): it posts the dialog's end check to the dialog's thread,
    // so the dialog closes without waiting for its next poll. The check does
    // what a poll would, so a notice from a worker since stopped or replaced
    // ends nothing early. Once the dialog is being destroyed the call posts
    // nothing; it may outlive the dialog.
    std::function<void()> EndNotice();

    // Gets the worker going (where the dialog starts it) and the polling;
    // nonzero on success. exec() without it polls too.
    int StartProcess();
    // Polls done so far, and whether the user cancelled.
    SCA_ULONG GetPollCount() const { return m_polls; }
    int IsCanceled() const { return m_canceled; }

    // Working process statuses: running, paused, pending.
    static bool IsWorkingStatus(SCA_ULONG status);

public slots:
    void reject() override;

protected:
    // Starts the worker; 0 when it cannot. The default has nothing to start.
    virtual int StartWorker() { return 1; }
    // 1 while the worker works; asked on every poll.
    virtual bool IsWorking() = 0;
    // Refreshes the view from the worker.
    virtual void UpdateView() {}
    // The worker has stopped: the default closes with 1.
    virtual void WorkerEnded() { done(1); }
    // Cancel was asked for: the default closes with 0 at once.
    virtual void CancelRequested();

    void showEvent(QShowEvent* event) override;
    void StopPolling() { m_timer.stop(); }
    QElapsedTimer m_elapsed;

private slots:
    void Poll();

private:
    void StartPolling();
    // The dialog a worker's end notice posts to; cleared by the destructor
    // under the lock, so a post never reaches a dialog that is going.
    struct NoticeTarget {
        std::mutex lock;
        SCA_WorkDlg* dialog = nullptr;
    };
    std::shared_ptr<NoticeTarget> m_noticeTarget;
    // Takes a worker's end notice to the dialog's thread.
    SCA_ThreadHandoff m_toGui{this};
    QTimer m_timer;
    SCA_ULONG m_polls = 0;
    qint64 m_lastViewMs = -1;
    int m_canceled = 0;
    bool m_ended = false;
};
