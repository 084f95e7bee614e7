/*
 * Displays the progress of a classifier that runs elsewhere: the dialog only reads its status and
 * percentage. A null classifier counts as not working and leaves the bar alone.
 */
#include "SCA_FilterProgressDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_StatusLabel.h"
#include "SCA_ViewClassifier.h"

#include <QProgressBar>
#include <QVBoxLayout>

SCA_FilterProgressDlg::SCA_FilterProgressDlg(QWidget* parent, SCA_ViewClassifier* classifier)
    : SCA_WorkDlg(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_classifier(classifier)
{
    setWindowTitle("Please Wait");
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(2, "Classifying Files, Please Wait ...");
    layout->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setFormat("%p %"); // a blank before the sign, as every share is written
    m_bar->setRange(0, 100);
    m_bar->setFixedHeight(20);
    layout->addWidget(m_bar);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, nullptr, "Cancel");
    setFixedSize(400, 150);
}

bool SCA_FilterProgressDlg::IsWorking()
{
    return m_classifier && IsWorkingStatus(m_classifier->GetProcessStatus());
}

void SCA_FilterProgressDlg::UpdateView()
{
    if (!m_classifier)
        return;
    // Capped while still unsigned, so a huge value cannot turn negative in the cast. QProgressBar
    // ignores a value outside its range, so an uncapped 101 would leave the bar at its old
    // position.
    SCA_ULONG percent = m_classifier->GetProgress();
    m_bar->setValue(static_cast<int>(percent > 100 ? 100 : percent));
}
