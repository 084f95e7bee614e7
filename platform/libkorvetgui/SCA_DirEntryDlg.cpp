/*
 * Runs a modal form with one directory field and a chooser beside it. The initial text enters
 * through the field's SetStored and leaves through GetData, while Browse hands a picked directory
 * to the same field. The Ok button leads to accept, which keeps the dialog open until the text
 * passes its checks.
 */
#include "SCA_DirEntryDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ToolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SCA_DirEntryDlg::SCA_DirEntryDlg(QWidget* parent, const char* title, const char* text, int flags)
    : QDialog(parent), m_flags(flags)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("Directory:", this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    m_edit = new SCA_StoredTextEdit(this, SCA_PATH_SIZE);
    m_edit->setFixedHeight(24);
    m_edit->SetStored(text);
    label->setBuddy(m_edit);
    SCA_ToolButton* browse = SCA_DialogButtons::MakeChooser(this, "Browse Directory");
    connect(browse, &QToolButton::clicked, this, &SCA_DirEntryDlg::Browse);
    row->addWidget(m_edit, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    setFixedSize(440, 120);
}

int SCA_DirEntryDlg::GetData(char* buffer, SCA_ULONG size)
{
    // Blanks alone count as empty here, as they do in accept, and give 0 with an empty string in
    // buffer.
    if (m_edit->text().trimmed().isEmpty()) {
        if (buffer && size)
            buffer[0] = 0;
        return 0;
    }
    return m_edit->GetStored(buffer, size, 1);
}

void SCA_DirEntryDlg::accept()
{
    // The refusal is silent: the dialog just stays open.
    if ((m_flags & 1) && m_edit->text().trimmed().isEmpty())
        return;
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}

void SCA_DirEntryDlg::Browse()
{
    // The chooser opens in the directory the field stands for, not in its
    // shown form, which escapes a backslash or a blank at an end.
    QString dir = SCA_Prompt::ExistingDirectory(this, windowTitle(), QString::fromStdString(m_edit->GetStored(1)));
    // An empty result means that no directory was picked, so the field keeps its text.
    if (!dir.isEmpty())
        m_edit->SetChosen(dir.toUtf8().constData());
}
