// The call helper: runs one server call at a time on its own worker thread
// while the GUI thread goes on repainting in a local event loop; a call that
// lasts shows the busy cursor until it ends. What the user clicks or types
// during a short call comes after it; once the busy cursor shows, what goes
// to the windows that were open when the call began is dropped, never
// replayed after the call. A window opened while the call runs (a message
// box a report raised) takes its input, under the normal cursor: the call
// cannot end before it closes. The caller gets the call's result when it
// has ended, as if it had run the call itself.
//
// While a call is in flight, IsBusy() holds every poll (the main window's
// timer and the polling dialogs test it as they test the update lock), so
// calls never overlap and the connection is never deleted under a call.
#pragma once

#include "SCA_ThreadHandoff.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QEventLoop;

class SCA_ClientCall : public QObject {
    Q_OBJECT
public:
    SCA_ClientCall();
    ~SCA_ClientCall() override;

    // Runs call on the worker and returns its result; 0 at once when another
    // call of this helper is still in flight (GUI thread only). alongside,
    // when given, runs on the GUI thread while the call runs, before the
    // wait: work the caller needs after the call and that does not touch
    // what the call does.
    int Run(const std::function<int()>& call, const std::function<void()>& alongside = nullptr);
    int IsBusy() const { return m_busy; }
    // How a call of this helper is ended before its answer (the
    // connection's interrupt): given, a call that lasts shows a wait window
    // with Cancel over the window the user acted in, and Cancel ends the
    // call that way (it then fails; WasCancelled says so). The window is
    // not modal: a window the call opens comes above it.
    // cleared runs on the GUI thread after a call Cancel ended, once the
    // worker is done with it (the connection's interrupt taken back).
    void SetCanceller(std::function<void()> cancel, std::function<void()> cleared = nullptr)
    {
        m_cancel = std::move(cancel);
        m_cleared = std::move(cleared);
    }
    // Whether the user ended the last call with the wait window's Cancel.
    int WasCancelled() const { return m_cancelled; }
    // Calls in flight in the whole process: the polling dialogs hold their
    // polls while any helper runs a call.
    static int InFlight();

private:
    void WorkerLoop();
    void Finished();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<int()> m_job;
    bool m_hasJob = false;
    bool m_done = false;
    bool m_quit = false;
    int m_result = 0;
    int m_busy = 0;
    int m_cancelled = 0;
    // The call's end reached the GUI thread (set there).
    int m_ended = 0;
    std::function<void()> m_cancel;
    std::function<void()> m_cleared;
    QEventLoop* m_loop = nullptr;
    // Takes the end of each call to the GUI thread; made before the worker
    // starts and gone after it has ended.
    SCA_ThreadHandoff m_toGui{this};
};
