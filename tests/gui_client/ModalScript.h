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
// and counted, so a test fails, never hangs.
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

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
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
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
        }
    }
    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    QElapsedTimer m_clock;
    QStringList m_seen;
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
