/*
 * Lists the server's disk space monitors under a summary banner and sends the user's changes to
 * the server. A full fill creates the rows, and once the first fill succeeds a timer tick rewrites
 * them in place every second. The rows are the shared state: each keeps its monitor's id and last
 * report status as hidden data, which the ticks and the user's actions read back. Server calls run
 * through one wrapper, and a completed change is followed by a new fill.
 */
#include "SCA_SpaceMonitorsDlg.h"

#include "SCA_ClientSession.h"
#include "SCA_ConfigObj.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_SpaceMonChartDlg.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonList.h"
#include "SCA_ThemeIcon.h"

#include <QMenu>
#include <QMessageBox>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace sca_server_dlg;

namespace {

QString Size(SCA_UINT64 bytes)
{
    char text[64] = {};
    SCA_FormatSize(bytes, text, sizeof(text));
    return QString::fromUtf8(text);
}

// A free percentage as the list shows it; a value that is not a number (a
// zero total read elsewhere) shows as 0.
QString Percent(double value)
{
    // Rounds to one decimal, so 12.34 shows as "12.3 %".
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %c", std::isfinite(value) ? value : 0.0, '%');
    return QString::fromUtf8(text);
}

// Used space is derived as total less free: 100 and 30 give 70. The values are unsigned, so a free
// size above the total, say 120 of 100, would wrap to a huge number; it shows as 0 used instead.
void SetSizes(QTreeWidgetItem* row, SCA_UINT64 total, SCA_UINT64 free)
{
    row->setText(3, Size(total));
    row->setText(4, Size(free < total ? total - free : 0));
    row->setText(5, Size(free));
}

} // namespace

// Each status without a case of its own falls to the idle icon, so a row always has one.
const char* SCA_SpaceMonitorsDlg::GetReportStatusIcon(SCA_ULONG status)
{
    switch (status) {
    case 1: return ":/images/ready_16px.png";
    case 4: return ":/images/warning_16px.png";
    case 5: return ":/images/error_16px.png";
    default: return ":/images/idle_16px.png";
    }
}

namespace {

// Columns 3 to 6 are the three sizes and the free percentage. Dashes keep "no figures" distinct
// from a real zero.
void ClearSizes(QTreeWidgetItem* row)
{
    for (int c = 3; c <= 6; ++c)
        row->setText(c, "--");
}

// Sets the icon and the remembered status together. ApplyStatus compares against the value kept in
// column 1 and skips the row's icon and text when it is equal, so changing one without the other
// would leave a stale icon.
void SetReportStatus(QTreeWidgetItem* row, SCA_ULONG repStatus)
{
    row->setIcon(0, SCA_ThemeIcon(SCA_SpaceMonitorsDlg::GetReportStatusIcon(repStatus)));
    row->setData(1, Qt::UserRole, QVariant::fromValue<quint32>(repStatus));
}

} // namespace

// Without a session both the client and the call helper stay null; methods that reach the server
// test the client first.
SCA_SpaceMonitorsDlg::SCA_SpaceMonitorsDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser*, SCA_ConfigObj*,
                                           const char*, SCA_ClientSession* session, const char*)
    : QDialog(parent), m_config(config), m_client(session ? session->GetInterface() : nullptr),
      m_call(session ? session->GetCallHelper() : nullptr)
{
    // Without a parent the dialog stands as a window of its own, so it gets a minimize button as
    // well.
    setWindowFlags(parent ? (windowFlags() | Qt::WindowMaximizeButtonHint)
                          : (windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setModal(true);
    setSizeGripEnabled(true);
    setWindowTitle("Disk Space Monitors");
    auto* layout = new QVBoxLayout(this);
    m_banner = MakeBanner(this, 7, "No Active Disk Space Monitors");
    layout->addWidget(m_banner);
    m_list = new SCA_MonitorsView(this, [this](const QPoint& pos) {
        // The menu is built anew for each request and freed when exec returns. Its parent is the
        // dialog, so without this owner the menus would pile up until the dialog is destroyed.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        menu->exec(pos);
    });
    // Paths and status texts are the long ones: they take the width the
    // dialog has beyond the size columns.
    SetupColumns(m_list,
                 QStringList() << ""
                               << "Path"
                               << "Status"
                               << "Usable"
                               << "Used"
                               << "Free"
                               << "Free (%)",
                 {24, 160, 160, 90, 90, 90, 90});
    m_list->headerItem()->setToolTip(3, kMonitorUsableTip);
    // Paths with a long common start differ at their ends: a path too long
    // for its column keeps both ends, and its row's tip shows it whole.
    m_list->setTextElideMode(Qt::ElideMiddle);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_SpaceMonitorsDlg::ItemDoubleClicked);
    layout->addWidget(m_list, 1);
    ListButtons buttons = AddListButtons(layout, this, "Close", {"Enable All", "Disable All"});
    connect(buttons.add, &QToolButton::clicked, this, &SCA_SpaceMonitorsDlg::AddMonitor);
    connect(buttons.edit, &QToolButton::clicked, this, &SCA_SpaceMonitorsDlg::EditMonitor);
    connect(buttons.del, &QToolButton::clicked, this, &SCA_SpaceMonitorsDlg::DeleteMonitor);
    // The middle buttons come back in the order their texts were given above: 0 is "Enable All", 1
    // is "Disable All". Reordering the texts means reordering these connections.
    connect(buttons.middle[0], &QToolButton::clicked, this, &SCA_SpaceMonitorsDlg::EnableAllMonitors);
    connect(buttons.middle[1], &QToolButton::clicked, this, &SCA_SpaceMonitorsDlg::DisableAllMonitors);
    connect(buttons.close, &QToolButton::clicked, this, &QDialog::reject);
    new SCA_DefaultKeyFilter(this, nullptr);
    setMinimumSize(720, 380);
    resize(720, 380);
}

SCA_SpaceMonitorsDlg::~SCA_SpaceMonitorsDlg()
{
    // The id is still -1 when no fill has succeeded, and then there is no timer to stop.
    if (m_timerId != -1)
        killTimer(m_timerId);
}

int SCA_SpaceMonitorsDlg::Call(const std::function<int()>& call)
{
    return Run(m_call, call);
}

// All entries are offered whatever is selected; the slots that need a row check for one themselves
// and return quietly without it.
QMenu* SCA_SpaceMonitorsDlg::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(SCA_ThemeIcon(":/images/plus_16px.png"), "Add Disk Space Monitor ...", this,
                    &SCA_SpaceMonitorsDlg::AddMonitor);
    menu->addSeparator();
    menu->addAction(SCA_ThemeIcon(":/images/chart_16px.png"), "View Disk Space Monitor ...", this,
                    &SCA_SpaceMonitorsDlg::ViewMonitor);
    menu->addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Edit Disk Space Monitor ...", this,
                    &SCA_SpaceMonitorsDlg::EditMonitor);
    menu->addSeparator();
    menu->addAction("Enable Monitor", this, &SCA_SpaceMonitorsDlg::EnableMonitor);
    menu->addAction("Disable Monitor", this, &SCA_SpaceMonitorsDlg::DisableMonitor);
    menu->addSeparator();
    menu->addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete Monitor", this,
                    &SCA_SpaceMonitorsDlg::DeleteMonitor);
    return menu;
}

int SCA_SpaceMonitorsDlg::FillDialog()
{
    return FillThenPoll(this, &m_timerId, [this] { return FillMonitorList(); });
}

void SCA_SpaceMonitorsDlg::timerEvent(QTimerEvent* event)
{
    // A tick that is held is dropped, not queued. The update's result is ignored: after a failure
    // the rows keep their last values and the next tick tries again.
    if (event->timerId() == m_timerId && !PollHeld(m_client))
        UpdateMonitorList();
}

int SCA_SpaceMonitorsDlg::FillMonitorList()
{
    // Cleared before the request, so a refused fill leaves an empty list and not rows that may be
    // out of date.
    m_list->clear();
    SCA_SpaceMonList monitors;
    SCA_PelimorInterface* client = m_client;
    if (!client || !Call([&] { return client->GetSpaceMonitorList(&monitors, 1); })) {
        SCA_ReportRefusal(client, "Cannot get disk space monitor list");
        return 0;
    }
    return ShowMonitors(&monitors);
}

// Also clears the list itself, so it can be called with a monitor list directly. Errors and
// warnings exclude each other, while enabled monitors are counted apart: an enabled one with
// report status 5 counts both as an error and as active.
int SCA_SpaceMonitorsDlg::ShowMonitors(SCA_SpaceMonList* monitors)
{
    m_list->clear();
    SCA_ULONG errors = 0, warnings = 0, active = 0;
    for (auto& item : *monitors) {
        SCA_SpaceMon* mon = item.element;
        auto* row = new QTreeWidgetItem(m_list);
        SetReportStatus(row, mon->GetRepStatus());
        row->setText(1, SCA_ToShownQString(mon->GetPath()));
        row->setToolTip(1, row->text(1));
        row->setText(2, SCA_ToQString(mon->GetStatusString()));
        if (mon->GetStatus() == SCA_STATUS_COMPLETED) {
            SetSizes(row, mon->GetTotalDiskSpace(), mon->GetFreeDiskSpace());
            // A disabled monitor or a zero total still shows its sizes, but dashes for the
            // percentage.
            bool percent = mon->IsEnabled() && mon->GetTotalDiskSpace() != 0;
            row->setText(6, percent ? Percent(mon->GetFreeSpacePercent()) : QString("--"));
        } else {
            ClearSizes(row);
        }
        // RowId reads this back. Ticks and actions find the monitor by this id, not by the row's
        // position.
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(mon->GetMonitorId()));
        if (mon->GetRepStatus() == 5)
            ++errors;
        else if (mon->GetRepStatus() == 4)
            ++warnings;
        if (mon->IsEnabled())
            ++active;
    }
    SetBanner(errors, warnings, active);
    return 1;
}

// Returns 0 without a message, since it runs from the timer and a report here could come every
// second.
int SCA_SpaceMonitorsDlg::UpdateMonitorList()
{
    SCA_ConfigObj* status = nullptr;
    SCA_PelimorInterface* client = m_client;
    if (!client || !Call([&] { return client->GetSpaceMonitorsStatusObj(&status); }) || !status)
        return 0;
    ApplyStatus(status);
    // The status object handed out by the call belongs to this method, and ApplyStatus only reads
    // from it.
    delete status;
    return 1;
}

int SCA_SpaceMonitorsDlg::ApplyStatus(SCA_ConfigObj* status)
{
    SCA_ULONG errors = 0, warnings = 0, active = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        char name[16];
        // The status object holds one child per monitor, named by its decimal id: the row with id
        // 12 looks up "12".
        std::snprintf(name, sizeof(name), SCA_FMT_UL, RowId(row));
        SCA_ConfigObj* m = nullptr;
        // A row without an entry keeps what it shows and adds to none of the banner's counts.
        if (!status->FindConfigObj(name, &m) || !m)
            continue;
        // Preset to zero, so a field that GetField leaves untouched reads as 0 and not as garbage.
        SCA_ULONG monStatus = 0, repStatus = 0;
        SCA_UINT64 total = 0, free = 0;
        double percent = 0.0;
        m->GetField("Status", &monStatus);
        m->GetField("RepStatus", &repStatus);
        m->GetField("Total", &total);
        m->GetField("Free", &free);
        m->GetField("Percent", &percent);
        // Icon and text change only with the report status. A row at 1 that receives 4 gets the
        // warning icon and the new text and remembers 4, so the next tick with 4 skips this block.
        if (repStatus != row->data(1, Qt::UserRole).value<quint32>()) {
            SetReportStatus(row, repStatus);
            char text[SCA_NAME_SIZE] = {};
            m->GetField("RepString", text, sizeof(text));
            row->setText(2, SCA_ToQString(text));
        }
        // The sizes are written on every tick, because they can change while the report status
        // stays the same.
        if (monStatus == SCA_STATUS_COMPLETED) {
            SetSizes(row, total, free);
            row->setText(6, Percent(total ? percent : 0.0));
            ++active;
        } else {
            ClearSizes(row);
        }
        if (repStatus == 5)
            ++errors;
        else if (repStatus == 4)
            ++warnings;
    }
    SetBanner(errors, warnings, active);
    return 1;
}

// Shows only the most serious group: 2 errors, 3 warnings and 5 active monitors give "2 Disk Space
// Monitoring Errors". The casts match the %ld in the format strings.
void SCA_SpaceMonitorsDlg::SetBanner(SCA_ULONG errors, SCA_ULONG warnings, SCA_ULONG active)
{
    if (errors)
        m_banner->SetStatusStringEx(5, "%ld Disk Space Monitoring Error%s", static_cast<long>(errors), Plural(errors));
    else if (warnings)
        m_banner->SetStatusStringEx(4, "%ld Disk Space Monitoring Warning%s", static_cast<long>(warnings),
                                    Plural(warnings));
    else if (active)
        m_banner->SetStatusStringEx(3, "%ld Active Disk Space Monitor%s", static_cast<long>(active), Plural(active));
    else
        m_banner->SetStatusString(7, "No Active Disk Space Monitors");
}

// The clicked item is not needed, as the double click has already made it the current row that
// ViewMonitor reads.
void SCA_SpaceMonitorsDlg::ItemDoubleClicked(QTreeWidgetItem*, int)
{
    ViewMonitor();
}

void SCA_SpaceMonitorsDlg::AddMonitor()
{
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    // The editor and the saver below share this monitor: UpdateMonitor brings the typed values
    // into it and the saver sends it. The saver captures by reference, so the monitor and the
    // editor must both live until exec returns.
    SCA_SpaceMon monitor;
    SCA_SpaceMonDlg dlg(this, m_config);
    dlg.FillDialog(&monitor);
    // Saved from the editor: a refusal is told over it, and it stays open
    // with what was typed.
    dlg.SetSaver([&] {
        SCA_RefusalBox over(&dlg);
        if (!dlg.UpdateMonitor())
            return 0;
        if (Call([&] { return client->AddSpaceMonitor(&monitor); }))
            return 1;
        return over.Show(client, "Cannot add disk space monitor - %s", SCA_ShownName(monitor.GetPath()).c_str());
    });
    // Ticks add no rows, so the new monitor appears only through this refill.
    if (dlg.exec() == QDialog::Accepted)
        FillMonitorList();
}

void SCA_SpaceMonitorsDlg::ViewMonitor()
{
    // Viewing needs only a current row, selected or not; editing asks for a selected one.
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row || !m_client)
        return;
    SCA_RefusalBox refusal(this);
    SCA_ULONG id = RowId(row);
    SCA_SpaceMon monitor;
    SCA_PelimorInterface* client = m_client;
    if (!Call([&] { return client->GetSpaceMonitor(id, 1, &monitor); })) {
        refusal.Show(client, "Cannot get disk space monitor - %s", row->text(1).toUtf8().constData());
        return;
    }
    SCA_SpaceMonChartDlg dlg(this, m_config, &monitor);
    // The chart opens only if it could be filled.
    if (dlg.FillDialog())
        dlg.exec();
}

void SCA_SpaceMonitorsDlg::EditMonitor()
{
    // Edits the current row alone, even when several are selected.
    QTreeWidgetItem* row = SelectedCurrent(m_list);
    if (!row || !m_client)
        return;
    SCA_RefusalBox refusal(this);
    SCA_ULONG id = RowId(row);
    SCA_SpaceMon monitor;
    SCA_PelimorInterface* client = m_client;
    if (!Call([&] { return client->GetSpaceMonitor(id, 0, &monitor); })) {
        refusal.Show(client, "Cannot get disk space monitor - %s", row->text(1).toUtf8().constData());
        return;
    }
    // The monitor as the server gave it: one accepted unchanged is not sent.
    SCA_ConfigObj fetched("SpaceMonitor");
    monitor.Serialize(&fetched, 0);
    SCA_SpaceMonDlg dlg(this, m_config);
    dlg.FillDialog(&monitor);
    dlg.SetSaver([&] {
        SCA_RefusalBox over(&dlg);
        if (!dlg.UpdateMonitor())
            return 0;
        // Serialized with the same name and argument as the fetched copy, so only the user's
        // changes can make the trees differ. If this fails, the comparison is skipped and the
        // monitor is sent.
        SCA_ConfigObj edited("SpaceMonitor");
        if (monitor.Serialize(&edited, 0) && edited.IsEqualTree(&fetched))
            return 1;
        if (Call([&] { return client->SetSpaceMonitor(id, &monitor); }))
            return 1;
        return over.Show(client, "Cannot update disk space monitor - %s", SCA_ShownName(monitor.GetPath()).c_str());
    });
    if (dlg.exec() == QDialog::Accepted)
        FillMonitorList();
}

void SCA_SpaceMonitorsDlg::EnableSelected(int enable)
{
    // The current row must itself be selected, although the loop then covers all selected rows.
    if (!SelectedCurrent(m_list) || !m_client)
        return;
    SCA_RefusalBox refusal(this);
    SCA_PelimorInterface* client = m_client;
    for (QTreeWidgetItem* row : SelectedRows(m_list)) {
        SCA_ULONG id = RowId(row);
        // The first refusal ends the loop: with three rows selected and the second refused, the
        // first stays changed on the server and the third is never asked for.
        if (!Call([&] { return client->EnableSpaceMonitor(id, enable ? 1 : 0); })) {
            refusal.Show(client,
                         enable ? "Cannot enable disk space monitor - %s" : "Cannot disable disk space monitor - %s",
                         row->text(1).toUtf8().constData());
            return;
        }
    }
    FillMonitorList();
}

void SCA_SpaceMonitorsDlg::EnableMonitor()
{
    EnableSelected(1);
}
void SCA_SpaceMonitorsDlg::DisableMonitor()
{
    EnableSelected(0);
}

void SCA_SpaceMonitorsDlg::EnableAll(int enable)
{
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    SCA_RefusalBox refusal(this);
    SCA_ULONG count = 0;
    if (!Call([&] { return client->EnableAllSpaceMonitors(enable ? 1 : 0, &count); }))
        refusal.Show(client, enable ? "Cannot enable disk space monitors" : "Cannot disable disk space monitors");
    // Runs after a refusal too, so the list shows the state the server now has.
    FillMonitorList();
}

void SCA_SpaceMonitorsDlg::EnableAllMonitors()
{
    EnableAll(1);
}
void SCA_SpaceMonitorsDlg::DisableAllMonitors()
{
    EnableAll(0);
}

void SCA_SpaceMonitorsDlg::DeleteMonitor()
{
    if (!SelectedCurrent(m_list) || !m_client)
        return;
    // One question covers the whole selection, and nothing is sent before a Yes. Ticks may run
    // while it is open, but they only rewrite rows and never remove them.
    if (SCA_Prompt::Question(this, "Warning", "Are you sure you want to delete selected monitors?") != QMessageBox::Yes)
        return;
    SCA_RefusalBox refusal(this);
    SCA_PelimorInterface* client = m_client;
    // The selection is collected after the answer. Rows stay in the list until the refill below,
    // so these pointers and the path used in the message remain valid while monitors are deleted
    // on the server.
    for (QTreeWidgetItem* row : SelectedRows(m_list)) {
        SCA_ULONG id = RowId(row);
        if (!Call([&] { return client->DeleteSpaceMonitor(id); })) {
            refusal.Show(client, "Cannot delete disk space monitor - %s", row->text(1).toUtf8().constData());
            return;
        }
    }
    FillMonitorList();
}
