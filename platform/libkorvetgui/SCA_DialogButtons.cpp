#include "SCA_DialogButtons.h"

#include "SCA_ToolButton.h"

#include <QBoxLayout>
#include <QDialog>

SCA_DialogButtons SCA_DialogButtons::Add(QDialog* dialog, QBoxLayout* layout, const char* acceptText,
                                         const char* rejectText, int connectAccept)
{
    SCA_DialogButtons buttons;
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (acceptText) {
        buttons.accept = new SCA_ToolButton(dialog);
        buttons.accept->setText(QString::fromUtf8(acceptText));
        buttons.accept->setMinimumWidth(64);
        buttons.accept->setFixedHeight(24);
        row->addWidget(buttons.accept);
        if (connectAccept)
            QObject::connect(buttons.accept, &QToolButton::clicked, dialog, &QDialog::accept);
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
