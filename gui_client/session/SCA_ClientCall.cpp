#include "SCA_ClientCall.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

namespace {

// Touched on the GUI thread only.
int g_inFlight = 0;

// A call that takes longer than this shows the busy cursor: the window
// takes no input meanwhile, and the user sees why a click does nothing.
constexpr int kBusySignMs = 300;

// Eats what the user types or clicks while a call keeps the window busy:
// the click was made on a window that said it takes nothing, and acted on
// after the call it would hit whatever the call left there (another row, a
// closed dialog). Only input from the window system is eaten; what the
// program sends itself goes through.
class InputDrop : public QObject {
public:
    InputDrop() { qApp->installEventFilter(this); }
    ~InputDrop() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close: event->ignore(); return true;
        default: return false;
        }
    }
};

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
        std::unique_ptr<InputDrop> drop;
        QTimer sign;
        sign.setSingleShot(true);
        connect(&sign, &QTimer::timeout, &loop, [&drop] {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            drop = std::make_unique<InputDrop>();
        });
        sign.start(kBusySignMs);
        // The window system's input waits while the loop runs: a call too
        // short to notice gets it afterwards, as if it had come then.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
        if (drop) {
            // Once the busy cursor said that the window takes nothing, what
            // the user did meanwhile is dropped here, not acted on now.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            drop.reset();
            QGuiApplication::restoreOverrideCursor();
        }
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
        m_toGui.Post([this] { Finished(); });
    }
}
