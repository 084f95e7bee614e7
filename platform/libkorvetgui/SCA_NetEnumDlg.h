// The progress of a network scan, and afterwards its log. While the scan
// runs, a 200 ms timer shows the servers scanned and the shares found and
// appends new log entries; the dialog is accepted when the scan ends by
// itself or when the user stops it to go on with what was found, rejected
// by Cancel. A stop or Cancel asks the workers to end and closes the dialog
// once they have, so that the GUI thread never waits for a silent host or
// the browse-list read. Opened on a stopped scan (progress 0) it shows the
// log only.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QIcon>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class SCA_NetEnumManager;
class SCA_StatusLabel;

class SCA_NetEnumDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_NetEnumDlg(QWidget* parent, SCA_NetEnumManager* manager, int flags, int progress);

    // Starts following the running scan; 0 without a manager.
    int StartProcess();
    // Shows the scan's state and the log entries not yet shown.
    void UpdateDialog();
    QListWidget* GetLogView() const { return m_log; }
    QPushButton* GetStopButton() const { return m_stop; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    SCA_NetEnumManager* GetManager() const { return m_manager; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    // Closes the dialog with result once no worker runs; until then the
    // workers are asked to end and the buttons are disabled.
    void done(int result) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    SCA_NetEnumManager* m_manager;
    int m_progress;
    int m_timerId = 0;
    // The result a stop or Cancel closes with once the workers have ended;
    // -1 while none is pending.
    int m_pending = -1;
    std::size_t m_shown = 0;
    // Made once: an icon made from its file decodes the image again, on the
    // GUI thread, for every log entry.
    QIcon m_errorIcon;
    QIcon m_warningIcon;
    QIcon m_readyIcon;
    SCA_StatusLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QListWidget* m_log = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_cancel = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
