// Shared pieces of the GUI tests: a main that runs a Qt Test class offscreen
// in a private data root, a helper that answers the next modal window, and
// a click on a list row's check box.
#pragma once

#include "SCA_Report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace gui_test {

// Answers the next modal window that opens with the given action. When no
// modal window comes within the wait, or the action leaves it open, the
// helper closes it and records the failure: a test fails, it never hangs.
class ModalAnswer : public QObject {
public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswer(Action action, int waitMs = 5000) : m_action(std::move(action)), m_waitMs(waitMs)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    bool Answered() const { return m_answered; }
    bool TimedOut() const { return m_timedOut; }
    // The text of the message box that was answered (empty for others).
    QString Text() const { return m_text; }
    QString Title() const { return m_title; }

    // Actions for message boxes.
    static Action Press(QMessageBox::StandardButton button)
    {
        return [button](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (QAbstractButton* b = box->button(button))
                    b->click();
            }
        };
    }
    static Action Reject()
    {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        };
    }
    // Return pressed where the window's keyboard focus is, as a user
    // presses it without first choosing a button.
    static Action Return()
    {
        return [](QWidget* w) {
            QWidget* target = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(target, Qt::Key_Return);
        };
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!m_answered && modal && modal != m_ignore) {
            m_answered = true;
            m_answeredWidget = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_text = box->text();
            m_title = modal->windowTitle();
            m_action(modal);
            m_afterAnswer.start();
            return;
        }
        if (m_answered) {
            // A window the action left open is closed after a while.
            if (m_answeredWidget && m_answeredWidget->isVisible() && m_afterAnswer.elapsed() > m_waitMs) {
                QTest::qFail("The modal window stayed open after its answer", __FILE__, __LINE__);
                if (auto* d = qobject_cast<QDialog*>(m_answeredWidget.data()))
                    d->reject();
            }
            if (!m_answeredWidget || !m_answeredWidget->isVisible())
                m_timer.stop();
            return;
        }
        if (m_clock.elapsed() > m_waitMs) {
            m_timedOut = true;
            m_timer.stop();
        }
    }

    Action m_action;
    int m_waitMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_afterAnswer;
    bool m_answered = false;
    bool m_timedOut = false;
    QPointer<QWidget> m_answeredWidget;
    QWidget* m_ignore = nullptr;
    QString m_text;
    QString m_title;
};

// Picks the entry of that text in the next popup menu as a user does with
// the keys (the entry made active, then Return), from a timer of its own, so
// that the click opening the menu may wait in its handler meanwhile. A menu
// without the entry is closed: a test fails, it never hangs.
class MenuEntryPicker {
public:
    explicit MenuEntryPicker(QString entry) : m_entry(std::move(entry))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            m_timer.stop();
            for (QAction* a : menu->actions())
                if (a->text() == m_entry) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
        m_timer.start();
    }

private:
    QString m_entry;
    QTimer m_timer;
};

// Answers every modal window that opens while it lives, each once, by its
// class: the handler of that class runs from a timer of its own after the
// window came up, so that a click in it may open another modal window,
// which is answered the same way meanwhile. A window of a class with no
// handler is closed and named in Unexpected(); a window left open for long
// is closed and counted in LeftOpen(): a test fails, it never hangs.
class WindowAnswers : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    explicit WindowAnswers(std::vector<std::pair<QString, Handler>> handlers) : m_handlers(std::move(handlers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    // The classes of the windows answered, in the order they came up.
    const QStringList& Seen() const { return m_seen; }
    const QStringList& Unexpected() const { return m_unexpected; }
    int LeftOpen() const { return m_leftOpen; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        for (auto it = m_answered.begin(); it != m_answered.end();)
            it = it->first ? it + 1 : m_answered.erase(it);
        for (auto& [window, since] : m_answered)
            if (window == modal) {
                if (since.elapsed() > 60000) {
                    ++m_leftOpen;
                    since.restart();
                    if (auto* d = qobject_cast<QDialog*>(modal))
                        d->reject();
                }
                return;
            }
        QElapsedTimer since;
        since.start();
        m_answered.emplace_back(modal, since);
        const QString cls =
            qobject_cast<QMessageBox*>(modal) ? QString("QMessageBox") : QString(modal->metaObject()->className());
        m_seen << cls;
        for (const auto& [name, handler] : m_handlers)
            if (name == cls) {
                QPointer<QWidget> window(modal);
                Handler run = handler;
                QTimer::singleShot(0, modal, [window, run] {
                    if (window)
                        run(window);
                });
                return;
            }
        m_unexpected << (qobject_cast<QMessageBox*>(modal) ? static_cast<QMessageBox*>(modal)->text() : cls);
        if (auto* d = qobject_cast<QDialog*>(modal))
            QTimer::singleShot(0, d, &QDialog::reject);
    }

    std::vector<std::pair<QString, Handler>> m_handlers;
    std::vector<std::pair<QPointer<QWidget>, QElapsedTimer>> m_answered;
    QStringList m_seen;
    QStringList m_unexpected;
    int m_leftOpen = 0;
    QTimer m_timer;
};

// Widgets drawn without a display unless the caller chose a platform.
inline void UseOffscreenPlatform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the test in an application of its own with one fixed font, so that
// sizes and layouts come out alike on every machine; the caller has set the
// environment the application reads.
inline int ExecInApplication(int argc, char** argv, QObject* test)
{
    QApplication app(argc, argv);
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    return QTest::qExec(test, argc, argv);
}

// The place of a row's check box in column 0, as the view's style draws
// it, in the view's viewport.
inline QRect CheckIndicatorRect(QTreeWidget* view, QTreeWidgetItem* item)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualItemRect(item);
    option.rect.setLeft(view->header()->sectionViewportPosition(0));
    option.rect.setWidth(view->header()->sectionSize(0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = item->checkState(0);
    if (!item->icon(0).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    if (!item->text(0).isEmpty())
        option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
}

// Clicks a row's check box with the mouse, as a user does; modifiers as
// given (Ctrl leaves the other highlighted rows as they are).
inline void ClickCheckBox(QTreeWidget* view, QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, CheckIndicatorRect(view, item).center());
}

inline int RunGuiTest(int argc, char** argv, QObject* test)
{
    UseOffscreenPlatform();
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    return ExecInApplication(argc, argv, test);
}

} // namespace gui_test

#define PELMR_GUI_TEST_MAIN(TestClass)                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestClass test;                                                                                                \
        return gui_test::RunGuiTest(argc, argv, &test);                                                                \
    }
