/*
 * Makes the closing button row of a dialog and single tool buttons for use elsewhere in one. Add
 * creates the buttons as children of the dialog, connects them to its accept and reject slots and
 * puts a key filter on the dialog, which asks IsDefaultKey which key presses count. Nothing is
 * kept between calls: the returned struct only points at buttons the dialog owns.
 */
#include "SCA_DialogButtons.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_GuiTheme.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QBoxLayout>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>

SCA_DialogButtons SCA_DialogButtons::Add(QDialog* dialog, QBoxLayout* layout, const char* acceptText,
                                         const char* rejectText, int connectAccept)
{
    // A null text leaves its member null, so a caller that passes one must not use that pointer.
    SCA_DialogButtons buttons;
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (acceptText) {
        buttons.accept = new SCA_ToolButton(dialog);
        buttons.accept->setText(QString::fromUtf8(acceptText));
        buttons.accept->setMinimumWidth(64);
        buttons.accept->setFixedHeight(24);
        row->addWidget(buttons.accept);
        // QDialog::accept is virtual: a dialog's own accept runs here and can refuse to close.
        if (connectAccept)
            QObject::connect(buttons.accept, &QToolButton::clicked, dialog, &QDialog::accept);
        // The filter clicks the button itself, so the key also reaches a connection the caller
        // makes with connectAccept 0. The dialog owns the filter as its child.
        new SCA_DefaultKeyFilter(dialog, buttons.accept);
    }
    if (rejectText) {
        buttons.reject = new SCA_ToolButton(dialog);
        buttons.reject->setText(QString::fromUtf8(rejectText));
        buttons.reject->setMinimumWidth(64);
        buttons.reject->setFixedHeight(24);
        row->addWidget(buttons.reject);
        QObject::connect(buttons.reject, &QToolButton::clicked, dialog, &QDialog::reject);
    }
    layout->addLayout(row);
    return buttons;
}

int SCA_DialogButtons::IsDefaultKey(const QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, which is masked out so that it counts too.
    return event && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                   (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
               ? 1
               : 0;
}

SCA_ToolButton* SCA_DialogButtons::MakeButton(QWidget* parent, const char* text, const char* icon)
{
    auto* button = new SCA_ToolButton(parent);
    button->setText(QString::fromUtf8(text));
    if (icon) {
        button->setIcon(SCA_ThemeIcon(QString::fromUtf8(icon)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setFixedHeight(24);
    return button;
}

SCA_ToolButton* SCA_DialogButtons::MakeChooser(QWidget* parent, const char* toolTip)
{
    auto* button = new SCA_ToolButton(parent);
    button->setText("...");
    button->setFixedSize(24, 24);
    button->setToolTip(QString::fromUtf8(toolTip));
    if (!SCA_IsGuiThemed())
        button->setStyleSheet(ChooserStyleSheet());
    return button;
}

const char* SCA_DialogButtons::ChooserStyleSheet()
{
    return "QToolButton { border: 1px solid #88A4B8; border-radius: 2px; background-color: qlineargradient(x1: 0, "
           "y1: 0, x2: 0, y2: 1, stop: 0.0 #f8fdff, stop: 0.5 #d8dddf, stop: 0.7 #d8dddf, stop: 1.0 #f8fdff); } "
           "QToolButton:hover { background-color: #f4f8fd; } QToolButton:disabled { background-color: #d0d0d0; "
           "border: 1px solid #a0a0a0; }";
}
