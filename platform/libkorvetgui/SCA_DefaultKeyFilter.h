// Return and Enter in a dialog whose button row is made of tool buttons
// (SCA_DialogButtons), which a dialog never takes as its default: the key
// presses the focused button of the dialog, or else the row's accept button,
// as a default push button would be pressed. A widget that takes the key
// itself (a text editor, an open list) keeps it. Every dialog of tool
// buttons installs one; a window that is no form (a list, a results or
// progress window) gives no accept button, and the key presses only a
// focused button there.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QDialog;

class SCA_DefaultKeyFilter : public QObject {
public:
    // Lives as long as the dialog (its child). accept may be null.
    SCA_DefaultKeyFilter(QDialog* dialog, QAbstractButton* accept);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_dialog;
    QPointer<QAbstractButton> m_accept;
};
