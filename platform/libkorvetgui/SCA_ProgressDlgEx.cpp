#include "SCA_ProgressDlgEx.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_ProgressObj.h"
#include "SCA_StatusLabel.h"
#include "SCA_TimeFormat.h"
#include "SCA_ToolButton.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

SCA_ProgressDlgEx::SCA_ProgressDlgEx(QWidget* parent, SCA_ProgressObj* progress, int cancel, int showProgress)
    : SCA_WorkDlg(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_progress(progress), m_canCancel(cancel)
{
    setWindowTitle("Please Wait");
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(2, "Operation In Progress, Please Wait ...");
    layout->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setFormat("%p %"); // a blank before the sign, as every share is written
    m_bar->setRange(0, 100);
    m_bar->setFixedHeight(20);
    m_bar->setVisible(showProgress != 0);
    layout->addWidget(m_bar);
    m_time = new QLabel(this);
    m_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_time);
    layout->addStretch(1);
    SCA_DialogButtons buttons = SCA_DialogButtons::Add(this, layout, nullptr, cancel ? "Cancel" : nullptr);
    m_cancel = buttons.reject;
    setFixedSize(420, showProgress ? 170 : 140);
}

int SCA_ProgressDlgEx::StartWorker()
{
    return m_progress ? 1 : 0;
}

bool SCA_ProgressDlgEx::IsWorking()
{
    return m_progress && IsWorkingStatus(m_progress->GetProcessStatus());
}

void SCA_ProgressDlgEx::UpdateView()
{
    if (!m_progress)
        return;
    SCA_ULONG status = m_progress->GetProcessStatus();
    // The worker's end closes the dialog on this same poll: a last refresh
    // would only paint it for nobody to see (a progress bar repaints at once
    // when its shown value changes).
    if (!IsWorkingStatus(status))
        return;
    // The worker's thread rewrites the text while this poll reads it.
    char text[SCA_NAME_SIZE];
    m_progress->CopyStatusString(text, sizeof(text));
    m_status->SetStatusString(status == SCA_STATUS_PAUSED ? 6 : 2,
                              *text ? text : "Operation In Progress, Please Wait ...");
    SCA_ULONG percent = m_progress->GetProgress();
    m_bar->setValue(static_cast<int>(percent > 100 ? 100 : percent));
    char elapsed[64];
    SCA_FormatTime(static_cast<SCA_UINT64>(m_elapsed.elapsed()), elapsed, sizeof(elapsed));
    m_time->setText(QString("Elapsed Time: %1").arg(QString::fromUtf8(elapsed)));
}

void SCA_ProgressDlgEx::CancelRequested()
{
    if (m_canCancel)
        SCA_WorkDlg::CancelRequested();
}
