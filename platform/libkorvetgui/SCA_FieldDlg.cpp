/*
 * Shows a bold field name above its value, in a read-only text box that takes the spare height of
 * the window.
 */
#include "SCA_FieldDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

SCA_FieldDlg::SCA_FieldDlg(QWidget* parent, const char* caption, const char* fieldName, const char* value)
    : QDialog(parent)
{
    setWindowTitle(SCA_ToQString(caption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(SCA_ToQString(fieldName), this);
    // Changing a copy of the label's font keeps its family and size.
    QFont font = name->font();
    font.setBold(true);
    name->setFont(font);
    m_value = new QPlainTextEdit(SCA_ToQString(value), this);
    m_value->setReadOnly(true);
    layout->addWidget(name);
    layout->addWidget(m_value, 1);
    // Without an accept text the row holds Close alone, which calls reject.
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    resize(440, 200);
}
