#include "SCA_ClientCall.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace {

// Touched on the GUI thread only.
int g_inFlight = 0;

// A call that takes longer than this shows the busy cursor: the window
// takes no input meanwhile, and the user sees why a click does nothing.
constexpr int kBusySignMs = 300;

} // namespace

SCA_ClientCall::SCA_ClientCall()
{
    m_thread = std::thread([this] { WorkerLoop(); });
}

SCA_ClientCall::~SCA_ClientCall()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int SCA_ClientCall::InFlight()
{
    return g_inFlight;
}

int SCA_ClientCall::Run(const std::function<int()>& call, const std::function<void()>& alongside)
{
    if (m_busy || !call)
        return 0;
    m_busy = 1;
    ++g_inFlight;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = call;
        m_hasJob = true;
        m_done = false;
    }
    m_wake.notify_all();
    if (alongside)
        alongside();
    {
        // Finished() quits the loop. It is posted after the call ended and
        // is delivered inside this loop, never before it runs, so every call
        // consumes its own notice.
        QEventLoop loop;
        m_loop = &loop;
        bool busySign = false;
        QTimer sign;
        sign.setSingleShot(true);
        connect(&sign, &QTimer::timeout, &loop, [&busySign] {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            busySign = true;
        });
        sign.start(kBusySignMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
        if (busySign)
            QGuiApplication::restoreOverrideCursor();
    }
    int result = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
        result = m_result;
        m_job = nullptr;
    }
    --g_inFlight;
    m_busy = 0;
    return result;
}

void SCA_ClientCall::Finished()
{
    if (m_loop)
        m_loop->quit();
}

void SCA_ClientCall::WorkerLoop()
{
    for (;;) {
        std::function<int()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_hasJob; });
            if (m_quit)
                return;
            job = m_job;
            m_hasJob = false;
        }
        int result = job();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = result;
            m_done = true;
        }
        m_wake.notify_all();
        QMetaObject::invokeMethod(
            this, [this] { Finished(); }, Qt::QueuedConnection);
    }
}
