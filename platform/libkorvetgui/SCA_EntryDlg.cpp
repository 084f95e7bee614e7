/*
 * Builds a form row by row: the constructor puts an empty grid above the buttons, and each
 * AddEntry appends a label and a field to it. An entry's index is the order in which it was added,
 * and GetData reads by that index. The Ok button leads to accept, which checks the entries before
 * it lets the dialog close.
 */
#include "SCA_EntryDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ToolButton.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SCA_EntryDlg::SCA_EntryDlg(QWidget* parent, const char* title, int flags) : QDialog(parent), m_flags(flags)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_grid->setColumnStretch(1, 1);
    layout->addLayout(m_grid);
    layout->addStretch(1);
    m_ok = SCA_DialogButtons::Add(this, layout, "Ok", "Cancel").accept;
    setMinimumWidth(420);
}

// A maxLength of 80 gives the field a room of 81 bytes; 0 is passed on as 0, not as 1.
int SCA_EntryDlg::AddEntry(const char* label, const char* value, SCA_ULONG maxLength)
{
    if (!label)
        return 0;
    // The number of entries so far is both the new grid row and the index GetData will take, so
    // entries must be appended in step with the rows.
    int row = m_edits.size();
    auto* text = new QLabel(SCA_ToQString(label), this);
    // maxLength counts the text; the field's room includes the terminator.
    auto* edit = new SCA_StoredTextEdit(this, maxLength ? maxLength + 1 : 0);
    edit->setFixedHeight(24);
    edit->SetStored(value);
    text->setBuddy(edit);
    m_grid->addWidget(text, row, 0);
    m_grid->addWidget(edit, row, 1);
    m_edits.append(edit);
    return 1;
}

int SCA_EntryDlg::GetData(SCA_ULONG index, char* buffer, SCA_ULONG size)
{
    if (index >= static_cast<SCA_ULONG>(m_edits.size())) {
        if (buffer && size)
            buffer[0] = 0;
        return 0;
    }
    return m_edits[static_cast<int>(index)]->GetStored(buffer, size);
}

void SCA_EntryDlg::accept()
{
    // The first entry that is empty or all blanks gets the focus, which shows the user what is
    // missing.
    if (m_flags & 1)
        for (QLineEdit* edit : m_edits)
            if (edit->text().trimmed().isEmpty()) {
                edit->setFocus(Qt::OtherFocusReason);
                return;
            }
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}

void SCA_EntryDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // first() must not be called on an empty vector, so a form without entries is passed over.
    if (!m_edits.isEmpty())
        m_edits.first()->setFocus(Qt::OtherFocusReason);
}

void SCA_EntryDlg::keyPressEvent(QKeyEvent* event)
{
    // The buttons are tool buttons, which a dialog never takes as its
    // default: Return is passed to Ok here.
    if (SCA_DialogButtons::IsDefaultKey(event)) {
        m_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
