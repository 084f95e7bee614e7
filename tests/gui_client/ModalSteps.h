// Steps of a script that answers a client's modal windows as a user does:
// one step per window as it becomes the active one, each step waiting until
// the window's calls to the server have ended; and the clicks a step makes
// once the window is idle.
#pragma once

#include "ClientTestSupport.h"
#include "ModalScript.h"
#include "SCA_ClientCall.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <vector>

namespace client_test {

// A click in a list or tree on the row that shows text.
inline bool ClickRow(QAbstractItemView* view, const QString& text)
{
    const QModelIndexList found =
        view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found.first()).center());
    return true;
}

// Chooses the entry of the window's menu bar with the mouse: the menu's title,
// then the entry. false when no menu holds it.
inline bool ChooseMenuEntry(QMainWindow* window, const QString& text)
{
    QMenuBar* bar = window->menuBar();
    for (QAction* title : bar->actions()) {
        QMenu* menu = title->menu();
        QAction* entry = nullptr;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->text() == text && a->isEnabled())
                entry = a;
        if (!entry)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        if (!QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 5000))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        return true;
    }
    return false;
}

// Whether no call to the server is in flight in the process.
inline bool NoCallInFlight()
{
    return SCA_ClientCall::InFlight() == 0;
}

// Runs fn once no call to the server is in flight: a user's click lands
// between the window's calls (a test's click would be taken inside one).
inline void WhenIdle(QObject* context, std::function<void()> fn)
{
    QTimer::singleShot(NoCallInFlight() ? 0 : 10, context, [context, fn] {
        if (NoCallInFlight())
            fn();
        else
            WhenIdle(context, fn);
    });
}

// A click on the dialog's button of that object name (or, failing that,
// that text), after the script's handler has returned: the button may open
// a window of its own.
inline void ClickLater(QWidget* dialog, const QString& name)
{
    WhenIdle(dialog, [dialog, name] {
        auto* b = dialog->findChild<QAbstractButton*>(name);
        for (QAbstractButton* each : dialog->findChildren<QAbstractButton*>())
            if (!b && each->text() == name)
                b = each;
        if (b)
            Click(b);
    });
}

inline void ClickOkLater(QWidget* dialog)
{
    WhenIdle(dialog, [dialog] {
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            Click(box->button(QDialogButtonBox::Ok));
    });
}

// The steps of a script, one per modal window as it becomes the active one
// (the options dialog again each time a window it opened has closed). A
// step on a window seen before waits until the windows opened over it are
// gone, so the slot that opened them has returned, and every step waits
// until the window's calls to the server have ended. A window the script
// does not expect ends it: that one and all after it are refused and
// counted.
struct Steps {
    // A step: the class of the window it expects ("QMessageBox" for any
    // message box), and what the user does there.
    struct Step {
        const char* on;
        std::function<void(QWidget*)> act;
    };
    std::vector<Step> steps;
    std::size_t next = 0;
    QStringList extra;
    // The windows in the order they were first seen.
    std::vector<QPointer<QWidget>> seen;
    bool OpenedOverItStillThere(QWidget* w) const
    {
        auto it = std::find(seen.begin(), seen.end(), QPointer<QWidget>(w));
        for (; it != seen.end(); ++it)
            if (*it && *it != w)
                return true;
        return false;
    }
    // The windows whose step waits; a window that becomes active again
    // meanwhile still gets one step. Guarded pointers: a window closed and
    // deleted while its step waited (its retry goes with it) must not stand
    // for a later window that the allocator puts at the same address.
    std::vector<QPointer<QWidget>> waiting;
    // The windows a step has acted on.
    std::vector<QPointer<QWidget>> acted;
    void Run(QWidget* w)
    {
        if (std::find(seen.begin(), seen.end(), QPointer<QWidget>(w)) == seen.end())
            seen.push_back(w);
        std::erase_if(waiting, [](const QPointer<QWidget>& p) { return p.isNull(); });
        if (std::find(waiting.begin(), waiting.end(), QPointer<QWidget>(w)) != waiting.end())
            return;
        waiting.push_back(w);
        Try(w);
    }
    void Try(QWidget* w)
    {
        if (!NoCallInFlight() || OpenedOverItStillThere(w)) {
            QTimer::singleShot(10, w, [this, w] { Try(w); });
            return;
        }
        std::erase(waiting, QPointer<QWidget>(w));
        const QString cls = qobject_cast<QMessageBox*>(w) ? "QMessageBox" : w->metaObject()->className();
        if (next < steps.size() && cls == steps[next].on) {
            acted.push_back(w);
            steps[next++].act(w);
            return;
        }
        // A window a step acted on before, active again while the next step
        // is for another one, is back only between two others (a dialog it
        // opened has closed, the message its slot shows is not open yet):
        // its step comes when it is active again after that one.
        if (next < steps.size() && std::find(acted.begin(), acted.end(), QPointer<QWidget>(w)) != acted.end())
            return;
        // The window the last step acted on, seen again while that step's
        // click (a Cancel, a reject) is still on its way: it is closing.
        if (next == steps.size() && !acted.empty() && acted.back() == w)
            return;
        // Off the script: this window and every one after it are refused.
        auto* box = qobject_cast<QMessageBox*>(w);
        extra << (box ? box->text() : QString(w->metaObject()->className()));
        next = steps.size();
        QTimer::singleShot(0, w, [w] { Reject(w); });
    }
    ModalScript::Handler Handler()
    {
        return [this](QWidget* w) { Run(w); };
    }
};

} // namespace client_test
