/*
 * Edits a chart's title and footer in a small fixed-size window. SCA_BuildChartOptionsWindow
 * creates the controls and wires the buttons for whichever dialog it is given, handing back the
 * edits and the Ok button. FillDialog loads the texts, and after the dialog was accepted the
 * caller stores them with UpdateChartData.
 */
#include "SCA_ChartOptionsDlg.h"

#include "SCA_ChartData.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_StoredTextEdit.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

// The three out pointers must not be null, as they are written without a check. The widgets have
// the dialog as parent, which deletes them, so callers keep plain pointers and must not free them.
void SCA_BuildChartOptionsWindow(QDialog* dialog, unsigned long headerBytes, unsigned long footerBytes,
                                 SCA_StoredTextEdit** header, SCA_StoredTextEdit** footer, QToolButton** ok)
{
    dialog->setWindowTitle(QStringLiteral("Chart Options"));
    dialog->setModal(true);
    dialog->setFixedSize(340, 120);
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout();
    auto* headerLabel = new QLabel(QStringLiteral("Chart Header:"), dialog);
    headerLabel->setMinimumWidth(80);
    headerLabel->setFixedHeight(24);
    auto* footerLabel = new QLabel(QStringLiteral("Chart Footer:"), dialog);
    footerLabel->setFixedHeight(24);
    *header = new SCA_StoredTextEdit(dialog, headerBytes, 260);
    (*header)->setFixedHeight(24);
    headerLabel->setBuddy(*header);
    *footer = new SCA_StoredTextEdit(dialog, footerBytes, 260);
    (*footer)->setFixedHeight(24);
    footerLabel->setBuddy(*footer);
    grid->addWidget(headerLabel, 0, 0);
    grid->addWidget(*header, 0, 1);
    grid->addWidget(footerLabel, 1, 0);
    grid->addWidget(*footer, 1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    auto* line = new QFrame(dialog);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);
    auto* row = new QHBoxLayout();
    row->addStretch();
    *ok = new QToolButton(dialog);
    (*ok)->setText(QStringLiteral("Ok"));
    (*ok)->setMinimumWidth(60);
    (*ok)->setFixedHeight(24);
    auto* cancel = new QToolButton(dialog);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setMinimumWidth(60);
    cancel->setFixedHeight(24);
    row->addWidget(*ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // A text longer than the chart's record holds is refused here, the
    // dialog staying open with it.
    QObject::connect(*ok, &QToolButton::clicked, dialog, [dialog] {
        // Only a closed dialog with all texts in size reaches accept, so the caller's later read
        // is expected to fit.
        if (!SCA_StoredTextEdit::RefuseTooLong(dialog, nullptr, QStringLiteral("the chart")))
            dialog->accept();
    });
    QObject::connect(cancel, &QToolButton::clicked, dialog, &QDialog::reject);
    new SCA_DefaultKeyFilter(dialog, *ok);
    cancel->setFocus(Qt::OtherFocusReason);
}

SCA_ChartOptionsDlg::SCA_ChartOptionsDlg(QWidget* parent) : QDialog(parent)
{
    // These sizes must match the buffers in UpdateChartData; if only one of them changes, Ok could
    // let through a text that GetStored then refuses.
    SCA_BuildChartOptionsWindow(this, SCA_NAME_SIZE, SCA_NAME_SIZE, &m_header, &m_footer, &m_ok);
}

// data is dereferenced at once and must not be null.
int SCA_ChartOptionsDlg::FillDialog(SCA_ChartData* data)
{
    m_header->SetStored(data->GetTitle());
    m_footer->SetStored(data->GetFooter());
    return 1;
}

int SCA_ChartOptionsDlg::UpdateChartData(SCA_ChartData* data)
{
    char title[SCA_NAME_SIZE];
    char footer[SCA_NAME_SIZE];
    // Both texts are read before either is set, so a footer that does not fit leaves the old title
    // in place too.
    if (!m_header->GetStored(title, sizeof(title)) || !m_footer->GetStored(footer, sizeof(footer)))
        return 0;
    data->SetTitle(title);
    data->SetFooter(footer);
    return 1;
}
