#include "SCA_DefaultKeyFilter.h"

#include "SCA_DialogButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

SCA_DefaultKeyFilter::SCA_DefaultKeyFilter(QDialog* dialog, QAbstractButton* accept)
    : QObject(dialog), m_dialog(dialog), m_accept(accept)
{
    dialog->installEventFilter(this);
}

bool SCA_DefaultKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The key reaches the dialog only when the focused widget left it.
    if (watched != m_dialog || event->type() != QEvent::KeyPress ||
        !SCA_DialogButtons::IsDefaultKey(static_cast<QKeyEvent*>(event)))
        return false;
    // A focused button is pressed as a focused push button would be; a
    // focused tick box is no button to press.
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (focused && (focused->isCheckable() || !m_dialog->isAncestorOf(focused)))
        focused = nullptr;
    QAbstractButton* pressed = focused ? focused : m_accept.data();
    if (!pressed || !pressed->isVisible() || !pressed->isEnabled())
        return false;
    pressed->click();
    return true;
}
