// The error log of a process (a search, file actions) in a modal window: a
// banner with the error count, one row per logged operation (date, time,
// the object and what went wrong) and Close.
//
// Construction: parent and the log, which the caller keeps; UpdateLogView
// fills the window from the log, then the caller runs exec().
#pragma once

#include "SCA_Types.h"

#include <QDialog>

class QTreeWidget;
class SCA_ProcessLog;
class SCA_StatusLabel;
class SCA_ToolButton;

class SCA_ProcessLogDlg : public QDialog {
    Q_OBJECT
public:
    SCA_ProcessLogDlg(QWidget* parent, SCA_ProcessLog* log);

    // Rows for every operation of the log, in order. 1, or 0 without a log.
    int UpdateLogView();

    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QTreeWidget* GetLogView() const { return m_view; }
    SCA_ToolButton* GetCloseButton() const { return m_close; }

private:
    SCA_ProcessLog* m_log;
    SCA_StatusLabel* m_status;
    QTreeWidget* m_view;
    SCA_ToolButton* m_close;
};
