/*
 * Follows a network scan by polling its manager, or shows the log when there is no progress to
 * follow. StartProcess fills the dialog and starts the timer; each tick refreshes the view and
 * closes the dialog when the scan is over. An early stop passes through done, which only records
 * the result and asks the workers to end, and a later tick then closes with that result.
 */
#include "SCA_NetEnumDlg.h"

#include "SCA_Escape.h"
#include "SCA_NetEnumManager.h"
#include "SCA_StatusLabel.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

SCA_NetEnumDlg::SCA_NetEnumDlg(QWidget* parent, SCA_NetEnumManager* manager, int, int progress)
    : QDialog(parent), m_manager(manager), m_progress(progress), m_errorIcon(":/images/error_16px.png"),
      m_warningIcon(":/images/warning_16px.png"), m_readyIcon(":/images/ready_16px.png")
{
    setWindowTitle(progress ? "Searching Network" : "Network Search Log");
    setSizeGripEnabled(true);
    resize(560, 320);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    layout->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setFixedHeight(18);
    m_bar->setVisible(progress != 0);
    layout->addWidget(m_bar);
    m_log = new QListWidget(this);
    m_log->setUniformItemSizes(true);
    layout->addWidget(m_log);
    auto* buttons = new QDialogButtonBox(this);
    m_buttons = buttons;
    if (progress) {
        m_stop = buttons->addButton("Stop and Show Results", QDialogButtonBox::AcceptRole);
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    } else {
        buttons->addButton(QDialogButtonBox::Close);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_status->SetStatusString(3, progress && manager ? manager->GetProcessText() : "Network Search Log");
}

int SCA_NetEnumDlg::StartProcess()
{
    if (!m_manager)
        return 0;
    UpdateDialog();
    // A second call refreshes the view but starts no second timer, whose id would replace the
    // first one.
    if (m_progress && !m_timerId)
        m_timerId = startTimer(200);
    return 1;
}

void SCA_NetEnumDlg::UpdateDialog()
{
    if (!m_manager)
        return;
    // m_shown is the number of entries already listed, so each call fetches and appends just the
    // newer ones.
    for (const auto& e : m_manager->GetNetEnumLog()->GetMessages(m_shown)) {
        const QIcon& icon = e.level >= 5 ? m_errorIcon : (e.level == 4 ? m_warningIcon : m_readyIcon);
        m_log->addItem(new QListWidgetItem(icon, QString::fromUtf8(SCA_ShownText(e.text).c_str())));
        ++m_shown;
    }
    // While the list is being built it is the worker's: the text the scan
    // started with stays.
    if (m_progress && m_manager->IsListing()) {
        m_status->SetStatusString(11, m_manager->GetProcessText());
        return;
    }
    SCA_ULONG total = m_manager->GetServerCount(), scanned = m_manager->GetScannedServers();
    SCA_ULONG shares = m_manager->GetTotalShares();
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty server list gets 0
    // to 1 with the value 0.
    m_bar->setRange(0, total ? static_cast<int>(total) : 1);
    m_bar->setValue(total ? static_cast<int>(scanned) : 0);
    if (m_progress)
        m_status->SetStatusStringEx(m_manager->IsRunning() ? 11 : 3, "%lu of %lu Servers Searched, %lu Share%s Found",
                                    static_cast<unsigned long>(scanned), static_cast<unsigned long>(total),
                                    static_cast<unsigned long>(shares), shares == 1 ? "" : "s");
    else
        m_status->SetStatusStringEx(3, "%lu Server%s, %lu Share%s", static_cast<unsigned long>(total),
                                    total == 1 ? "" : "s", static_cast<unsigned long>(shares), shares == 1 ? "" : "s");
}

void SCA_NetEnumDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return QDialog::timerEvent(event);
    UpdateDialog();
    // After a stop the dialog waits until the manager is no longer busy; without one, the end of
    // the run is enough and counts as accepted.
    if (m_pending >= 0 ? !m_manager->IsBusy() : !m_manager->IsRunning()) {
        killTimer(m_timerId);
        m_timerId = 0;
        // Calls the base class directly, past the override that puts a close off.
        QDialog::done(m_pending >= 0 ? m_pending : static_cast<int>(Accepted));
    }
}

void SCA_NetEnumDlg::done(int result)
{
    // QDialog's accept and reject both end here. Without a running timer nothing would complete a
    // postponed close, so the dialog then closes at once, as it does when no worker is busy.
    if (!m_progress || !m_manager || !m_manager->IsBusy() || !m_timerId) {
        QDialog::done(result);
        return;
    }
    m_pending = result;
    m_manager->RequestStop();
    m_buttons->setEnabled(false);
}
