#include "SCA_ClientCall.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

namespace {

// Touched on the GUI thread only.
int g_inFlight = 0;
// Input drops installed, the innermost last.
int g_drops = 0;

// A call that takes longer than this shows the busy cursor: the window
// takes no input meanwhile, and the user sees why a click does nothing.
constexpr int kBusySignMs = 300;
// A call that takes longer than this, on a helper that can end one, shows
// the wait window with Cancel: the server may not answer before its reply
// time-out, and the user need not wait for that.
constexpr int kWaitWindowMs = 1500;

// The wait window: what is waited for, and Cancel. Its parent is the
// window the user acted in, so that it stands over that one (a modal
// dialog too, whose children alone take input).
class WaitWindow : public QDialog {
public:
    WaitWindow(QWidget* over, std::function<void()> cancel) : QDialog(over, Qt::Tool | Qt::WindowTitleHint)
    {
        setObjectName("ServerWaitWindow");
        setWindowTitle("Waiting for the Server");
        setModal(false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Waiting for the server to answer ...", this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, [this, cancel] {
            if (auto* b = findChild<QDialogButtonBox*>())
                b->setEnabled(false);
            cancel();
        });
    }

protected:
    // Closing the window is not Cancel: the wait goes on until the call
    // ends, Cancel or not.
    void reject() override {}
};

// Eats what the user types or clicks while a call keeps the window busy:
// the click was made on a window that said it takes nothing, and acted on
// after the call it would hit whatever the call left there (another row, a
// closed dialog). Only input from the window system is eaten; what the
// program sends itself goes through.
//
// Only the windows that were open when the call began are held. A window
// opened while the call runs (a message box a worker's report raised, a
// handler's failure told) stands above them: it takes its input, and while
// it is the modal one the cursor is the normal one. Its own event loop runs
// inside the call, which cannot end before it closes: were it held too,
// neither could ever end.
class InputDrop : public QObject {
public:
    explicit InputDrop(std::vector<QPointer<QWindow>> held) : m_held(std::move(held)), m_depth(++g_drops)
    {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        qApp->installEventFilter(this);
        ShowCursor(nullptr);
    }
    ~InputDrop() override
    {
        qApp->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
        --g_drops;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->isWindow())
            ShowCursor(type == QEvent::Hide ? static_cast<QWidget*>(receiver) : nullptr);
        if (!event->spontaneous() || !IsInput(type))
            return false;
        // A window's close reaches its QWindow as from the window system
        // also when the program closes it (a dialog's done, a progress
        // dialog the work's end closes): only the user's, which reaches the
        // widget as from the window system too, is eaten.
        if (type == QEvent::Close && !receiver->isWidgetType())
            return false;
        if (!IsHeld(receiver))
            return false;
        event->ignore();
        return true;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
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
        case QEvent::Close: return true;
        default: return false;
        }
    }

    // The top-level window of a widget or window.
    static QWindow* WindowOf(QObject* receiver)
    {
        QWindow* window = nullptr;
        if (receiver->isWidgetType())
            window = static_cast<QWidget*>(receiver)->window()->windowHandle();
        else if (receiver->isWindowType())
            window = static_cast<QWindow*>(receiver);
        while (window && window->parent())
            window = window->parent();
        return window;
    }

    bool IsHeld(QObject* receiver) const
    {
        // What goes to no window (an action's shortcut) is held.
        if (!receiver->isWidgetType() && !receiver->isWindowType())
            return true;
        // A widget whose window was never shown came after the call began.
        QWindow* window = WindowOf(receiver);
        if (!window)
            return false;
        for (const QPointer<QWindow>& held : m_held)
            if (held == window)
                return true;
        return false;
    }

    // The busy cursor, or the normal one while a modal window opened during
    // the call is up (leaving, when it is being hidden). Only the innermost
    // of nested calls sets it: the cursor shown is its own.
    void ShowCursor(QWidget* leaving)
    {
        if (m_depth != g_drops)
            return;
        bool above = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == leaving || !top->isVisible() || !top->isModal())
                continue;
            QWindow* window = top->windowHandle();
            bool held = false;
            for (const QPointer<QWindow>& w : m_held)
                held = held || (window && w == window);
            above = above || !held;
        }
        QGuiApplication::changeOverrideCursor(above ? Qt::ArrowCursor : Qt::BusyCursor);
    }

    std::vector<QPointer<QWindow>> m_held;
    const int m_depth;
};

// The windows that are up as a call begins: those its busy sign holds.
std::vector<QPointer<QWindow>> OpenWindows()
{
    std::vector<QPointer<QWindow>> open;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            open.emplace_back(window);
    return open;
}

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
    m_cancelled = 0;
    m_ended = 0;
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
        // What was up before the call is held; what opens after it is not,
        // also when it opened before the sign.
        connect(&sign, &QTimer::timeout, &loop,
                [&drop, held = OpenWindows()] { drop = std::make_unique<InputDrop>(held); });
        sign.start(kBusySignMs);
        std::unique_ptr<WaitWindow> wait;
        QTimer waitSign;
        waitSign.setSingleShot(true);
        if (m_cancel) {
            // Over the window the user acted in: the active modal one, else
            // the active window.
            QPointer<QWidget> over =
                QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
            // The window's Cancel needs the input the loop holds back: the
            // loop is left and run again taking it (the busy sign, up by
            // then, still drops what goes to the windows held).
            connect(&waitSign, &QTimer::timeout, &loop, [this, &wait, &loop, over] {
                wait = std::make_unique<WaitWindow>(over.data(), [this] {
                    m_cancelled = 1;
                    m_cancel();
                });
                wait->show();
                loop.quit();
            });
            waitSign.start(kWaitWindowMs);
        }
        // The window system's input waits while the loop runs: a call too
        // short to notice gets it afterwards, as if it had come then.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (wait && !m_ended)
            loop.exec(QEventLoop::AllEvents);
        m_loop = nullptr;
        wait.reset();
        if (drop) {
            // Once the busy cursor said that the window takes nothing, what
            // the user did meanwhile is dropped here, not acted on now.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            drop.reset();
        }
    }
    int result = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
        result = m_result;
        m_job = nullptr;
    }
    if (m_cancelled && m_cleared)
        m_cleared();
    --g_inFlight;
    m_busy = 0;
    return result;
}

void SCA_ClientCall::Finished()
{
    m_ended = 1;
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
