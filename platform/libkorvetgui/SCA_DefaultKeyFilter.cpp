#include "SCA_DefaultKeyFilter.h"

#include "SCA_DialogButtons.h"

#include <QAbstractButton>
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
    // focused tick box is no button to press. The dialog's own focus child
    // is the one the key came from.
    auto* focused = qobject_cast<QAbstractButton*>(m_dialog->focusWidget());
    if (focused && (focused->isCheckable() || !m_dialog->isAncestorOf(focused)))
        focused = nullptr;
    QAbstractButton* pressed = focused ? focused : m_accept.data();
    if (!pressed || !pressed->isVisible() || !pressed->isEnabled())
        return false;
    pressed->click();
    return true;
}
