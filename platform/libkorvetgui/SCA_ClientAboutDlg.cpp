/*
 * Builds the whole dialog in its constructor: the icon on the left, the name, version and type
 * stacked beside it, and a Close button below. The texts are set once, and the widgets belong to
 * the dialog through Qt's parent links, so no member keeps them.
 */
#include "SCA_ClientAboutDlg.h"

#include "SCA_GuiText.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

SCA_ClientAboutDlg::SCA_ClientAboutDlg(QWidget* parent, const char* iconName, SCA_ULONG productType,
                                       const char* productName, const char* version)
    : QDialog(parent)
{
    setObjectName("ClientAboutDlg");
    setWindowTitle("About " + SCA_ToQString(productName));
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(SCA_ToQString(iconName)));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout();
    // Names and versions come from the server: plain text.
    auto* name = new QLabel(SCA_ToQString(productName), this);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    // Scales the label's own font and not a fixed size: a 10 point base gives 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    auto* versionLabel = new QLabel("Version " + SCA_ToQString(version), this);
    versionLabel->setTextFormat(Qt::PlainText);
    versionLabel->setObjectName("Version");
    auto* typeLabel = new QLabel(QString("Product Type %1").arg(productType), this);
    typeLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    texts->addWidget(versionLabel);
    texts->addWidget(typeLabel);
    // Takes the spare height, so the three lines stay together at the top, level with the
    // top-aligned icon.
    texts->addStretch(1);
    top->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setDefault(true);
    // Close has the reject role, so its click arrives as rejected and ends the dialog just as
    // Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(340);
}
