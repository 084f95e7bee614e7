// A script that answers the modal windows a client action opens, for tests
// that drive the client through its own dialogs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace client_test {

// Answers every modal window that opens while it lives: the handler gets
// each new one once. A window the handler leaves open for long is closed
// and counted, so a test fails, never hangs. A handler that meets a window
// it does not expect calls Fail: from then on every modal window is closed
// as it comes up, so the nested loops that hold the test unwind at once.
// Failure() names the first window failed or left open.
class ModalScript : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    explicit ModalScript(Handler handler) : m_handler(std::move(handler))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    // Class names (or message texts) of the windows seen, in order.
    const QStringList& Seen() const { return m_seen; }
    bool Saw(const QString& what) const { return m_seen.contains(what); }
    int LeftOpen() const { return m_leftOpen; }
    // The first failure told, with every window left open; empty while
    // the script went as expected.
    QString Failure() const { return m_failure; }
    bool Failed() const { return m_failing; }
    void Fail(const QString& why)
    {
        Tell(why);
        m_failing = true;
        CloseModal();
    }
    // How a window shows in a failure: its class, title, and a box's text.
    static QString Describe(QWidget* w)
    {
        QString what = w->metaObject()->className();
        if (!w->windowTitle().isEmpty())
            what += " \"" + w->windowTitle() + "\"";
        if (auto* box = qobject_cast<QMessageBox*>(w))
            what += ": " + box->text();
        return what;
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (Failed()) {
            CloseModal();
            return;
        }
        if (modal != m_current) {
            m_current = modal;
            m_clock.start();
            auto* box = qobject_cast<QMessageBox*>(modal);
            m_seen << (box ? box->text() : QString(modal->metaObject()->className()));
            m_handler(modal);
            return;
        }
        if (m_clock.elapsed() > 60000) {
            ++m_leftOpen;
            Tell("left open: " + Describe(modal));
            CloseModal();
        }
    }
    void Tell(const QString& why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
    }
    static void CloseModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    }
    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    QElapsedTimer m_clock;
    QStringList m_seen;
    QString m_failure;
    bool m_failing = false;
    int m_leftOpen = 0;
};

inline void Press(QWidget* w, QMessageBox::StandardButton button)
{
    if (auto* box = qobject_cast<QMessageBox*>(w))
        if (QAbstractButton* b = box->button(button))
            b->click();
}

inline void Reject(QWidget* w)
{
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
}

} // namespace client_test
