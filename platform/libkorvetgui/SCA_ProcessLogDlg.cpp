/*
 * Shows the operations of a process log as a flat table under a banner that gives the error count.
 * The constructor builds the window with an empty table and the no-error text; UpdateLogView then
 * replaces rows and banner from the log, so it can be called again after the log has changed. The
 * log is kept as a bare pointer and never deleted here, so it has to stay alive for as long as
 * refreshes are made.
 */
#include "SCA_ProcessLogDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_ProcessLog.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

SCA_ProcessLogDlg::SCA_ProcessLogDlg(QWidget* parent, SCA_ProcessLog* log) : QDialog(parent), m_log(log)
{
    setWindowTitle("Error Log");
    setModal(true);
    resize(680, 420);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetFontSize(11);
    m_status->SetStatusString(7, "No Errors Reported");
    layout->addWidget(m_status, 0);

    m_view = new QTreeWidget(this);
    m_view->setObjectName("ProcessLogView");
    m_view->setStyleSheet(
        "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
        "1, stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }");
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    // Rows stay in the order of the log; sorting would lose the sequence of events.
    m_view->setSortingEnabled(false);
    m_view->setItemsExpandable(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setColumnCount(4);
    m_view->setHeaderLabels(QStringList() << "Date"
                                          << "Time"
                                          << "Name"
                                          << "Description");
    m_view->setColumnWidth(0, 84);
    m_view->setColumnWidth(1, 70);
    m_view->setColumnWidth(2, 260);
    m_view->header()->setStretchLastSection(true);
    layout->addWidget(m_view, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line, 0);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = SCA_DialogButtons::MakeButton(this, "Close", nullptr);
    m_close->setMinimumWidth(60);
    connect(m_close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    m_close->setFocus(Qt::OtherFocusReason);
}

int SCA_ProcessLogDlg::UpdateLogView()
{
    // Cleared before the log is tested, so a call without a log leaves an empty table.
    m_view->clear();
    if (!m_log)
        return 0;
    // Rows are collected first and handed over in one call, which spares the view an update per
    // row.
    QList<QTreeWidgetItem*> rows;
    for (SCA_ListItem<SCA_ProcessOp*>& item : *m_log->GetOperationList()) {
        const SCA_ProcessOp* op = item.element;
        // Null entries give no row, so the table can be shorter than the list.
        if (!op)
            continue;
        auto* row = new QTreeWidgetItem();
        row->setText(0, SCA_ToQString(op->GetDate()));
        row->setText(1, SCA_ToQString(op->GetTime()));
        row->setText(2, SCA_ToQString(op->GetName()));
        row->setText(3, SCA_ToQString(op->GetDescription()));
        // Names and descriptions may be wider than their columns; the tooltip gives the whole
        // text.
        row->setToolTip(2, row->text(2));
        row->setToolTip(3, row->text(3));
        rows.append(row);
    }
    m_view->addTopLevelItems(rows);
    // The banner takes the log's own error count, not the number of rows, so the two can differ. A
    // count of 1 reads "1 Error Reported", 3 reads "3 Errors Reported".
    SCA_ULONG errors = m_log->GetErrorCount();
    if (errors == 0)
        m_status->SetStatusString(7, "No Errors Reported");
    else
        m_status->SetStatusStringEx(5, "%lu Error%s Reported", static_cast<unsigned long>(errors),
                                    errors == 1 ? "" : "s");
    return 1;
}
