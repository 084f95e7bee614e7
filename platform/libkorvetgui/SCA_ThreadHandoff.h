// Hands functions from any thread to the thread of a receiver object (the GUI
// thread, for a window or dialog), where they run in the order they came,
// each once, from its event loop.
//
// The functions cross under a mutex. Qt's queue carries only a wake-up: a
// queued signal over a connection made on the receiver's thread and posted
// to the receiver, so the event holds nothing made on the posting thread. A
// functor posted with QMetaObject::invokeMethod would be made on the posting
// thread and called and freed on the receiver's across Qt's event queue, an
// order the thread sanitizer cannot see (Qt is not instrumented).
//
// Functions still waiting when this object or the receiver goes are dropped,
// as queued calls to a deleted object are. As for any QObject, the owner
// makes sure no thread posts once the destruction has begun.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SCA_ThreadHandoff : public QObject {
    Q_OBJECT
public:
    // The receiver's thread runs the functions and its posted calls carry the
    // wake-ups (delivering them delivers these); null: this object's own.
    explicit SCA_ThreadHandoff(QObject* receiver = nullptr);
    ~SCA_ThreadHandoff() override;

    // Any thread; the function runs later on the receiver's thread, never
    // inside this call (not even when made there).
    void Post(std::function<void()> function);

signals:
    void Posted(QPrivateSignal);

private:
    // Shared with the connection, which a wake-up already posted to the
    // receiver may still call once this object has gone.
    struct Waiting {
        std::mutex lock;
        std::vector<std::function<void()>> functions;
    };
    static void RunWaiting(Waiting& waiting);

    std::shared_ptr<Waiting> m_waiting = std::make_shared<Waiting>();
};
