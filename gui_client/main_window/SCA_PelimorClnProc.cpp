// The 500 ms timer, the status poll, the command view's rows and the
// server's debug log.
#include "SCA_ClientLogView.h"
#include "SCA_DebugLog.h"
#include "SCA_DupCmdView.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SideBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTimerEvent>

#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A status poll that gets no reply in this time counts as a lost
// connection.
constexpr SCA_ULONG kPollTimeoutMs = 10000;
constexpr SCA_ULONG kDebugPage = 500;

struct StatusCode {
    SCA_ULONG status;
    const char* name;
    const char* icon;
};

const StatusCode kStatusCodes[] = {
    {SCA_STATUS_FAILED, "Failed", "dup_errors_48px.png"},
    {SCA_STATUS_COMPLETED, "Completed", "dup_ready_48px.png"},
    {SCA_STATUS_IDLE, "Idle", "dup_command_48px.png"},
    {SCA_STATUS_RUNNING, "Running", "dup_task_48px.png"},
    {SCA_STATUS_PAUSED, "Paused", "dup_paused_48px.png"},
    {SCA_STATUS_PENDING, "Pending", "dup_pending_48px.png"},
    {SCA_STATUS_CANCELED, "Canceled", "dup_warning_48px.png"},
    {SCA_STATUS_COMPLETED_ERRORS, "Completed With Errors", "dup_warning_48px.png"},
    {SCA_STATUS_ABORTED, "Aborted", "dup_errors_48px.png"},
};

SCA_ULONG U32(SCA_ConfigObj* obj, const char* name)
{
    SCA_ULONG value = 0;
    if (obj)
        obj->GetField(name, &value);
    return value;
}

} // namespace

const char* SCA_PelimorCln::GetCommandStatusString(SCA_ULONG status)
{
    for (const StatusCode& c : kStatusCodes)
        if (c.status == status)
            return c.name;
    return "Invalid Command Status";
}

const char* SCA_PelimorCln::GetCommandStatusIcon(SCA_ULONG status)
{
    for (const StatusCode& c : kStatusCodes)
        if (c.status == status)
            return c.icon;
    return "dup_command_48px.png";
}

void SCA_PelimorCln::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        SPP_MainWindow::timerEvent(event);
        return;
    }
    // The console waits while a modal dialog is open: shown then, it would
    // stand behind that dialog, out of the user's reach.
    if (GetReportCount() > GetShownReportCount() && !GetSuppressConsole() && !QApplication::activeModalWidget())
        ViewMessageConsole();
    CompleteUpdateCheck();
    // The update lock, and a call in flight, hold polls, reconnects and the
    // tick count alike.
    if (IsBusy())
        return;
    if (m_session.GetInterface() && m_tickCount % 2 == 0)
        PollServerStatus();
    if (m_autoReconnect && !m_session.GetInterface() && !m_connectDlgOpen && m_tickCount != 0 && m_tickCount % 6 == 0)
        QTimer::singleShot(100, this, &SCA_PelimorCln::DefaultConnect);
    ++m_tickCount;
}

int SCA_PelimorCln::PollServerStatus()
{
    if (!CheckConnected(1))
        return 0;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ConfigObj *serverStatus = nullptr, *commandsStatus = nullptr, *monitorsStatus = nullptr;
    int ok = Call([&] {
        client->SetReplyTimeout(kPollTimeoutMs);
        int result = client->GetStatusEx(&serverStatus, &commandsStatus, &monitorsStatus);
        client->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
        return result;
    });
    std::unique_ptr<SCA_ConfigObj> server(serverStatus), commands(commandsStatus), monitors(monitorsStatus);
    if (!ok) {
        Disconnect();
        return 0;
    }
    SCA_ULONG commandsStatusId = U32(server.get(), "CommandsStatusId");
    SCA_ULONG lastDebugId = U32(server.get(), "LastDebugMessageId");
    m_sideBar->UpdateStatus(server.get(), monitors.get());
    server.reset();
    monitors.reset();
    if (commandsStatusId == m_session.GetCommandsStatusId())
        UpdateCommandList(commands.get());
    else
        FillCommandList(commands.get());
    m_session.SetCommandsStatusId(commandsStatusId);
    commands.reset();
    if (lastDebugId == m_session.GetLastDebugMessageId())
        return 1;
    auto log = std::make_unique<SCA_DebugLog>();
    log->SetMaxDebugMessage(kDebugPage);
    SCA_ULONG sessionId = 0;
    SCA_ULONG after = m_session.GetLastDebugMessageId();
    SCA_DebugLog* target = log.get();
    if (Call([&] { return client->GetDebugLog(after, kDebugPage, &sessionId, target); })) {
        SCA_ULONG last = after;
        m_logView->Update(log.get(), sessionId, &last);
        m_session.SetLastDebugMessageId(last);
    }
    return 1;
}

void SCA_PelimorCln::FillCommandList(SCA_ConfigObj* statusList)
{
    // A rebuild shows what a cleared and refilled view would show, but it
    // keeps the row of every command that is still there: a command set that
    // changes every second (commands added and deleted in a stream) must not
    // cost a thousand new rows, icons and layouts each time.
    if (!statusList) {
        m_commandView->clear();
        return;
    }
    std::unordered_map<quint32, QTreeWidgetItem*> kept;
    kept.reserve(static_cast<std::size_t>(m_commandView->topLevelItemCount()));
    for (int i = 0; i < m_commandView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_commandView->topLevelItem(i);
        QVariant id = row->data(0, Qt::UserRole);
        // A row without an id or a status is never matched; of two rows with
        // one id the first is kept, the second goes.
        if (id.isValid() && row->data(1, Qt::UserRole).isValid())
            kept.emplace(id.toUInt(), row);
    }
    std::vector<QTreeWidgetItem*> target;
    std::unordered_set<QTreeWidgetItem*> reused;
    for (SCA_Field* f = statusList->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* status = static_cast<SCA_ConfigObj*>(f);
        SCA_ULONG id = 0, value = 0;
        bool hasId = status->GetField("Id", &id) != 0;
        bool hasStatus = status->GetField("Status", &value) != 0;
        const char* name = status->GetFieldText("Name");
        auto old = hasId && hasStatus ? kept.find(static_cast<quint32>(id)) : kept.end();
        if (old != kept.end()) {
            // The same command: the name may have changed; the status and
            // icon follow as for a row updated in place.
            QTreeWidgetItem* row = old->second;
            kept.erase(old);
            QString text = name ? SCA_ToShownQString(name) : QString();
            if (row->text(1) != text)
                row->setText(1, text);
            SetCommandRow(row, status, 0);
            target.push_back(row);
            reused.insert(row);
            continue;
        }
        auto* row = new QTreeWidgetItem();
        if (hasId)
            row->setData(0, Qt::UserRole, static_cast<quint32>(id));
        // The name as a person reads it: direction marks would show it
        // reordered, control characters break it.
        if (name) {
            row->setText(1, SCA_ToShownQString(name));
            // The true name, for what is done with the command.
            row->setData(1, SCA_ClientSession::kNameRole, QByteArray(name));
        }
        if (hasStatus)
            row->setData(1, Qt::UserRole, static_cast<quint32>(value));
        SetCommandRow(row, status, 1);
        target.push_back(row);
    }
    m_commandView->clearSelection();
    m_commandView->selectionModel()->clearCurrentIndex();
    // Rows of commands that are gone, from the end so the indexes hold.
    for (int i = m_commandView->topLevelItemCount() - 1; i >= 0; --i)
        if (!reused.count(m_commandView->topLevelItem(i)))
            delete m_commandView->takeTopLevelItem(i);
    // The kept rows are in their old order; new rows go in by runs, a row
    // that moved is taken out and put in its place.
    std::size_t at = 0;
    while (at < target.size()) {
        int index = static_cast<int>(at);
        QTreeWidgetItem* row = target[at];
        if (m_commandView->topLevelItem(index) == row) {
            ++at;
            continue;
        }
        if (!reused.count(row)) {
            QList<QTreeWidgetItem*> run;
            while (at < target.size() && !reused.count(target[at]))
                run.append(target[at++]);
            m_commandView->insertTopLevelItems(index, run);
            continue;
        }
        int from = m_commandView->indexOfTopLevelItem(row);
        m_commandView->insertTopLevelItem(index, m_commandView->takeTopLevelItem(from));
        ++at;
    }
}

void SCA_PelimorCln::UpdateCommandList(SCA_ConfigObj* statusList)
{
    if (!statusList)
        return;
    // One pass over the children, then one look-up per row: a poll of a
    // thousand commands costs ten times one of a hundred. Of two children
    // with one name the first counts, as a look-up by name finds it.
    std::unordered_map<std::string_view, SCA_ConfigObj*> byName;
    for (SCA_Field* f = statusList->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            byName.emplace(f->GetName(), static_cast<SCA_ConfigObj*>(f));
    for (int i = 0; i < m_commandView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_commandView->topLevelItem(i);
        char name[16];
        std::snprintf(name, sizeof(name), "%u", row->data(0, Qt::UserRole).toUInt());
        auto found = byName.find(name);
        if (found != byName.end() && found->second)
            SetCommandRow(row, found->second, 0);
    }
}

void SCA_PelimorCln::SetCommandRow(QTreeWidgetItem* row, SCA_ConfigObj* status, int newRow)
{
    SCA_ULONG shown = row->data(1, Qt::UserRole).toUInt();
    auto setText = [row](int column, const QString& text) {
        if (row->text(column) != text)
            row->setText(column, text);
    };
    const char* date = status->GetFieldText("LastSearchDate");
    const char* time = status->GetFieldText("LastSearchTime");
    if (date && time && *date && *time)
        setText(2, SCA_ToQString(date) + "\n" + SCA_ToQString(time));
    else
        setText(2, "NA");
    SCA_ULONG dupFiles = 0;
    SCA_UINT64 dupSpace = 0;
    if (status->GetField("DupFiles", &dupFiles) && status->GetField("DupSpace", &dupSpace) && dupFiles != 0) {
        char size[64] = {};
        SCA_FormatSize(dupSpace, size, sizeof(size));
        setText(3, QString("%1 Duplicate%2\n%3").arg(dupFiles).arg(dupFiles == 1 ? "" : "s").arg(size));
    } else {
        setText(3, "NA");
    }
    SCA_ULONG value = 0;
    if (!status->GetField("Status", &value))
        return;
    setText(4, GetCommandStatusString(value));
    if (value != shown || newRow) {
        row->setData(1, Qt::UserRole, static_cast<quint32>(value));
        row->setIcon(0, m_commandView->StatusIcon(GetCommandStatusIcon(value)));
    }
}

int SCA_PelimorCln::ReloadCommandList()
{
    m_commandView->clear();
    if (!m_session.GetInterface())
        return 1;
    return RefreshCommandList();
}

int SCA_PelimorCln::RefreshCommandList()
{
    if (!m_session.GetInterface())
        return 1;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG statusId = 0;
    SCA_ConfigObj* list = nullptr;
    int ok = Call([&] { return client->GetCommandStatusList(&statusId, &list); });
    std::unique_ptr<SCA_ConfigObj> owned(list);
    if (!ok)
        return 0;
    m_session.SetCommandsStatusId(statusId);
    if (m_commandView->topLevelItemCount() == 0)
        FillCommandList(owned.get());
    else
        UpdateCommandList(owned.get());
    return 1;
}

void SCA_PelimorCln::ClearCommandSelection()
{
    m_commandView->clearSelection();
    m_commandView->clearFocus();
}

void SCA_PelimorCln::ClearServerDebugLog()
{
    if (m_session.GetInterface() && !IsBusy()) {
        SCA_PelimorInterface* client = m_session.GetInterface();
        Call([&] { return client->ClearDebugLog(); });
    }
    m_session.SetLastDebugMessageId(SCA_NONE);
}

int SCA_PelimorCln::BuildCommandView()
{
    m_commandView = new SCA_DupCmdView(
        m_vSplitter, [this](QKeyEvent* event) { return HandleShortcut(event) != 0; },
        [this](QContextMenuEvent* event) { ShowCommandMenu(event); });
    m_session.SetCommandList(m_commandView);
    m_commandView->setStyleSheet(
        "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
        "1, stop: 0.0 #b0c8d8, stop: 0.05 #dae8f4, stop: 0.92 #dae8f4, stop: 1.0 #b0c8d8); }");
    m_commandView->setRootIsDecorated(false);
    m_commandView->setUniformRowHeights(true);
    m_commandView->setSortingEnabled(false);
    m_commandView->setItemsExpandable(false);
    m_commandView->setAllColumnsShowFocus(true);
    m_commandView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_commandView->setIconSize(QSize(48, 48));
    m_commandView->header()->setSectionsMovable(false);
    m_commandView->setColumnCount(5);
    m_commandView->setHeaderLabels(QStringList() << ""
                                                 << "Command"
                                                 << "Last Search"
                                                 << "Duplicates"
                                                 << "Status");
    static const int widths[] = {56, 192, 120, 120, 100};
    for (int i = 0; i < 5; ++i)
        m_commandView->setColumnWidth(i, widths[i]);
    connect(m_commandView, &QTreeWidget::itemDoubleClicked, this, &SCA_PelimorCln::CommandClicked);
    return 1;
}
