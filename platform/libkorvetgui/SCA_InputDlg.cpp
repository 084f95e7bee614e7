/*
 * Shows one stored-text field and hands its bytes back once the dialog has been accepted. Ok and
 * the default key both end in accept, which keeps the dialog open while a required text is blank
 * or RefuseTooLong objects. The caller fills the field before exec and reads it with GetInputValue
 * while the dialog object still exists.
 */
#include "SCA_InputDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ToolButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

SCA_InputDlg::SCA_InputDlg(QWidget* parent, const char* title, int browse, int required)
    : QDialog(parent), m_required(required)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_edit = new SCA_StoredTextEdit(this, m_maxSize);
    m_edit->setFixedHeight(24);
    row->addWidget(m_edit, 1);
    if (browse) {
        SCA_ToolButton* button = SCA_DialogButtons::MakeChooser(this, "Browse");
        connect(button, &QToolButton::clicked, this, &SCA_InputDlg::Browse);
        row->addWidget(button);
    }
    layout->addLayout(row);
    layout->addStretch(1);
    m_ok = SCA_DialogButtons::Add(this, layout, "Ok", "Cancel").accept;
    setFixedSize(420, 100);
}

int SCA_InputDlg::FillDialog(const char* text)
{
    m_edit->SetStored(text);
    return 1;
}

void SCA_InputDlg::SetMaxSize(SCA_ULONG size)
{
    m_maxSize = size;
    m_edit->SetRoom(size);
}

int SCA_InputDlg::GetInputValue(char* buffer, SCA_ULONG size, int trim)
{
    // Tested apart from GetStored so that an empty text, or with trim one of blanks only, gives 0
    // and an empty buffer.
    if ((trim ? m_edit->text().trimmed() : m_edit->text()).isEmpty()) {
        if (buffer && size)
            buffer[0] = 0;
        return 0;
    }
    return m_edit->GetStored(buffer, size, trim);
}

void SCA_InputDlg::accept()
{
    // Blanks alone count as empty here, whatever trim the caller later passes to GetInputValue.
    if (m_required && m_edit->text().trimmed().isEmpty())
        return;
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}

void SCA_InputDlg::keyPressEvent(QKeyEvent* event)
{
    if (SCA_DialogButtons::IsDefaultKey(event)) {
        m_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SCA_InputDlg::Browse()
{
    // The chooser opens in the directory the field stands for, not in its
    // shown form.
    QString dir = SCA_Prompt::ExistingDirectory(this, windowTitle(), QString::fromStdString(m_edit->GetStored(1)));
    if (!dir.isEmpty())
        m_edit->SetChosen(dir.toUtf8().constData());
}
