#include "SCA_ChartOptionsDlg.h"

#include "SCA_ChartData.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_GuiText.h"
#include "SCA_Utf8Validator.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

void SCA_BuildChartOptionsWindow(QDialog* dialog, unsigned long headerBytes, unsigned long footerBytes,
                                 QLineEdit** header, QLineEdit** footer, QToolButton** ok)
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
    *header = new QLineEdit(dialog);
    (*header)->setFixedHeight(24);
    (*header)->setMaxLength(260);
    SCA_Utf8Validator::Limit(*header, headerBytes, 260);
    *footer = new QLineEdit(dialog);
    (*footer)->setFixedHeight(24);
    (*footer)->setMaxLength(260);
    SCA_Utf8Validator::Limit(*footer, footerBytes, 260);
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
    QObject::connect(*ok, &QToolButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QToolButton::clicked, dialog, &QDialog::reject);
    new SCA_DefaultKeyFilter(dialog, *ok);
    cancel->setFocus(Qt::OtherFocusReason);
}

SCA_ChartOptionsDlg::SCA_ChartOptionsDlg(QWidget* parent) : QDialog(parent)
{
    SCA_BuildChartOptionsWindow(this, SCA_NAME_SIZE, SCA_NAME_SIZE, &m_header, &m_footer, &m_ok);
}

int SCA_ChartOptionsDlg::FillDialog(SCA_ChartData* data)
{
    SCA_Utf8Validator::ShowStored(m_header, SCA_ToQString(data->GetTitle()));
    SCA_Utf8Validator::ShowStored(m_footer, SCA_ToQString(data->GetFooter()));
    return 1;
}

int SCA_ChartOptionsDlg::UpdateChartData(SCA_ChartData* data)
{
    char title[SCA_NAME_SIZE];
    char footer[SCA_NAME_SIZE];
    if (!SCA_FromQString(m_header->text(), title, sizeof(title)) ||
        !SCA_FromQString(m_footer->text(), footer, sizeof(footer)))
        return 0;
    data->SetTitle(title);
    data->SetFooter(footer);
    return 1;
}
