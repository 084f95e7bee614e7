/*
 * Fills a two-part list, name and counter, from one fixed table. The constructor makes a row for
 * each table entry, and UpdateStatus later walks the same table to read each counter from the
 * server status, so rows and values match by position alone.
 */
#include "SCA_MultiViewStatus.h"

#include "SCA_StatusList.h"

#include <QHeaderView>

namespace {

// One counter: the text and icon of its row, and the status field its number is read from.
struct Row {
    const char* label;
    const char* icon;
    const char* field;
};

// The order here is the order on screen. An entry can be added or moved without touching other
// code, since both loops run over the whole table.
const Row kRows[] = {
    {"Commands", ":/images/file_attr_16px.png", "CommandCount"},
    {"Reports", ":/images/file_attr_16px.png", "Reports"},
    {"Jobs", ":/images/file_attr_16px.png", "Jobs"},
    {"Tasks", ":/images/file_attr_16px.png", "TaskCount"},
    {"Running", ":/images/file_process_16px.png", "RunningTasks"},
    {"Pending", ":/images/file_pending_16px.png", "PendingTasks"},
    {"Completed", ":/images/file_ready_16px.png", "CompletedTasks"},
    {"Failed Tasks", ":/images/file_action_16px.png", "ErrorTasks"},
    {"Search Errors", ":/images/file_action_16px.png", "TotalErrors"},
};

} // namespace

SCA_MultiViewStatus::SCA_MultiViewStatus(SCA_MultiView* view) : SCA_MultiViewTool(view)
{
    m_list = new SCA_StatusList(this, 80, 1, "Status");
    m_list->setStyleSheet(
        "QTreeView { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
        "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }");
    m_list->header()->hide();
    for (const Row& r : kRows)
        AddStatusRow(r.icon, r.label);
    SetDisplay(m_list);
}

void SCA_MultiViewStatus::AddStatusRow(const char* icon, const char* label)
{
    m_list->AddStatusRow(icon, label);
}

int SCA_MultiViewStatus::UpdateStatus(SCA_ConfigObj* serverStatus)
{
    int i = 0;
    // "Running" is the fifth entry, so its number goes to row 4. A null status shows 0 in every
    // row, unlike ClearView.
    for (const Row& r : kRows)
        m_list->SetStatusValue(i++, QString::number(SCA_StatusU32(serverStatus, r.field)));
    return 1;
}

int SCA_MultiViewStatus::ClearView()
{
    m_list->ClearValues();
    return 1;
}
