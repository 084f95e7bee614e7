/*
 * Lets the user choose format, type and output directory for a batch of reports and returns the
 * choices as codes and bytes. The constructor stores each entry's code as item data in the combos,
 * so GetData returns codes and never positions. Ok goes through accept, which checks the directory
 * field before the dialog may close; the caller reads GetData afterwards. Browse writes a chosen
 * directory into the same field that GetData reads.
 */
#include "SCA_SaveReportBatchDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_ReportTypeList.h"
#include "SCA_StatusLabel.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"
#include "SPP_ReportFormat.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SCA_SaveReportBatchDlg::SCA_SaveReportBatchDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, const char* title,
                                               int flags)
    : QDialog(parent), m_flags(flags)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* status = new SCA_StatusLabel(this);
    status->setFixedHeight(48);
    status->SetStatusString(3, "Select Report Format and Output Directory");
    layout->addWidget(status);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    m_format = new QComboBox(this);
    // The table decides which formats are offered for batch saving; a new one there shows up here
    // without a change.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_BATCH_SAVE))
        m_format->addItem(SCA_ThemeIcon(f->icon), f->name, QVariant::fromValue<quint32>(f->code));
    m_type = new QComboBox(this);
    SCA_ULONG count = 0;
    const tagSCA_REPORT_TYPE* types = SCA_ReportTypeList::GetTypes(&count);
    for (SCA_ULONG i = 0; i < count; ++i)
        m_type->addItem(types[i].name, QVariant::fromValue<quint32>(types[i].code));
    // A directory whose name is not plain text is shown escaped and read
    // back to its bytes.
    m_dir = new SCA_StoredTextEdit(this, SCA_PATH_SIZE);
    SCA_ToolButton* browse = SCA_DialogButtons::MakeChooser(this, "Browse Output Directory");
    connect(browse, &QToolButton::clicked, this, &SCA_SaveReportBatchDlg::Browse);
    grid->addWidget(new QLabel("Report Format:", this), 0, 0);
    grid->addWidget(m_format, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Report Type:", this), 1, 0);
    grid->addWidget(m_type, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Output Directory:", this), 2, 0);
    grid->addWidget(m_dir, 2, 1);
    grid->addWidget(browse, 2, 2);
    layout->addLayout(grid);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    setFixedSize(460, 210);
}

int SCA_SaveReportBatchDlg::GetData(SCA_ULONG* format, SCA_ULONG* reportType, char* dir, SCA_ULONG dirSize)
{
    // Each output may be null when the caller does not want it. Format and type are written even
    // if the directory then makes the result 0.
    if (format)
        *format = m_format->currentData().value<quint32>();
    if (reportType)
        *reportType = m_type->currentData().value<quint32>();
    // A field of blanks counts as empty. The buffer is then set to an empty text, provided it has
    // room for the terminator.
    if (m_dir->text().trimmed().isEmpty() || !dir) {
        if (dir && dirSize)
            dir[0] = 0;
        return 0;
    }
    return m_dir->GetStored(dir, dirSize, 1);
}

void SCA_SaveReportBatchDlg::accept()
{
    // Checked first, so a text that is too long keeps the dialog open whatever the flags say.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    // Without flag 1 an empty directory passes, and the caller learns of it when GetData returns
    // 0.
    if ((m_flags & 1) && m_dir->text().trimmed().isEmpty()) {
        SCA_Prompt::Information(this, "Message", "Select a directory to save the reports to.");
        m_dir->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

void SCA_SaveReportBatchDlg::Browse()
{
    // The chooser starts from the stored bytes, not the escaped form on screen. A cancel returns
    // an empty text and leaves the field as it was.
    QString dir = SCA_Prompt::ExistingDirectory(this, "Output Directory", QString::fromStdString(m_dir->GetStored(1)));
    if (!dir.isEmpty())
        m_dir->SetChosen(dir.toUtf8().constData());
}
