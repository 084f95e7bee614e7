/*
 * Edits an options object that the caller keeps, through widgets built from what that object
 * supports. The constructor decides which formats and flag boxes exist, FillDialog copies the
 * object's values into them and GetOptions copies them back. The dialog calls neither by itself,
 * so accepting it alone changes nothing in the object. m_flags and m_flagBits run in parallel: the
 * box at an index stands for the bit at the same index.
 */
#include "SCA_EmailOptionsDlg.h"

#include "SCA_CheckBox.h"
#include "SCA_DialogButtons.h"
#include "SCA_EmailOptions.h"
#include "SCA_GuiText.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SPP_ReportFormat.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SCA_EmailOptionsDlg::SCA_EmailOptionsDlg(QWidget* parent, const char* title, SCA_EmailOptions* options)
    : QDialog(parent), m_options(options)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    m_subject = new SCA_StoredTextEdit(this, SCA_NAME_SIZE);
    m_format = new QComboBox(this);
    // Without an options object all the mail formats are listed. The code is stored as a quint32,
    // the type FillDialog searches for and GetOptions reads.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_MAIL))
        if (!options || options->IsFormatSupported(f->code))
            m_format->addItem(SCA_ThemeIcon(f->icon), f->name, QVariant::fromValue<quint32>(f->code));
    auto* subjectLabel = new QLabel("Subject:", this);
    subjectLabel->setBuddy(m_subject);
    grid->addWidget(subjectLabel, 0, 0);
    grid->addWidget(m_subject, 0, 1);
    grid->addWidget(new QLabel("Format:", this), 1, 0);
    grid->addWidget(m_format, 1, 1);
    layout->addLayout(grid);
    auto* box = new QGroupBox("Content", this);
    auto* boxLayout = new QVBoxLayout(box);
    SCA_ULONG supported = options ? options->GetSupportedFlags() : 0;
    // The boxes stand in bit order: supported flags of 0x5 give Include Summary and then Include
    // Errors.
    for (SCA_ULONG bit = 0; bit < 32; ++bit) {
        SCA_ULONG flag = 1u << bit;
        if (!(supported & flag))
            continue;
        auto* check = new SCA_CheckBox(GetFlagName(flag), box);
        boxLayout->addWidget(check);
        m_flags.append(check);
        m_flagBits.append(flag);
    }
    if (m_flags.isEmpty())
        boxLayout->addWidget(new QLabel("No content options for this message.", box));
    layout->addWidget(box);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    setMinimumWidth(400);
}

// A bit without a name of its own gets the general text, so each supported bit can have a box.
const char* SCA_EmailOptionsDlg::GetFlagName(SCA_ULONG flag)
{
    switch (flag) {
    case 0x1: return "Include Summary";
    case 0x2: return "Include Inputs";
    case 0x4: return "Include Errors";
    case 0x8: return "Include File Details";
    case 0x10: return "Include Statistics";
    case 0x20: return "Include Charts";
    case 0x40: return "Attach Report File";
    case 0x80: return "Compress Attachment";
    default: return "Additional Content";
    }
}

QCheckBox* SCA_EmailOptionsDlg::GetFlagBox(SCA_ULONG flag) const
{
    // A bit that is not offered has no box, so callers must expect null.
    int i = m_flagBits.indexOf(flag);
    return i >= 0 ? m_flags[i] : nullptr;
}

int SCA_EmailOptionsDlg::FillDialog()
{
    if (!m_options)
        return 0;
    m_subject->SetStored(m_options->GetSubject());
    // A format the combo does not list leaves its current entry selected.
    int index = m_format->findData(QVariant::fromValue<quint32>(m_options->GetFormat()));
    if (index >= 0)
        m_format->setCurrentIndex(index);
    for (int i = 0; i < m_flags.size(); ++i)
        m_flags[i]->setChecked((m_options->GetFlags() & m_flagBits[i]) != 0);
    return 1;
}

int SCA_EmailOptionsDlg::GetOptions()
{
    if (!m_options)
        return 0;
    // The subject is read before anything is written because it is the step that can fail; format
    // and flags are then still untouched.
    char subject[SCA_NAME_SIZE];
    if (!m_subject->GetStored(subject, sizeof(subject)))
        return 0;
    m_options->SetSubject(subject);
    if (m_format->currentIndex() >= 0)
        m_options->SetFormat(m_format->currentData().value<quint32>());
    // Flags the dialog does not offer keep their values.
    SCA_ULONG flags = m_options->GetFlags();
    // With flags 0x105 and boxes for 0x1 and 0x4, of which only the first is ticked, the result is
    // 0x101: 0x4 is cleared, and 0x100 has no box and stays.
    for (int i = 0; i < m_flags.size(); ++i)
        flags = m_flags[i]->isChecked() ? (flags | m_flagBits[i]) : (flags & ~m_flagBits[i]);
    m_options->SetFlags(flags);
    return 1;
}

void SCA_EmailOptionsDlg::accept()
{
    // Checked while the dialog is still open, so the user can shorten the text instead of having
    // GetOptions fail later.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QDialog::accept();
}
