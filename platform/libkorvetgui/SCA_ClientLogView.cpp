#include "SCA_ClientLogView.h"

#include "SCA_DebugLog.h"
#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QScrollBar>

namespace {

// The icons of the information, warning and error levels, in that order.
const char* const kLogViewLevelIcons[3] = {":/images/info_16px.png", ":/images/warning_16px.png",
                                           ":/images/error_16px.png"};

int LogViewLevelIndex(SCA_ULONG level)
{
    return level >= 5 ? 2 : (level == 4 ? 1 : 0);
}

} // namespace

SCA_ClientLogView::SCA_ClientLogView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("ClientLogView");
    setColumnCount(4);
    setHeaderLabels(QStringList() << ""
                                  << "Date"
                                  << "Time"
                                  << "Message");
    setColumnWidth(0, 24);
    setColumnWidth(1, 84);
    setColumnWidth(2, 64);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(true);
    for (int i = 0; i < 3; ++i)
        m_levelIcons[i] = SCA_ThemeIcon(QString::fromLatin1(kLogViewLevelIcons[i]));
}

int SCA_ClientLogView::Update(SCA_DebugLog* log, SCA_ULONG sessionId, SCA_ULONG* lastMessageId)
{
    if (!log)
        return 1;
    bool newSession = m_sessionId != SCA_NONE && sessionId != m_sessionId;
    if (newSession)
        clear();
    m_sessionId = sessionId;
    QScrollBar* bar = verticalScrollBar();
    bool atBottom = !bar || bar->value() == bar->maximum();
    QList<QTreeWidgetItem*> rows;
    // A new session numbers its messages from the start again.
    SCA_ULONG newest = lastMessageId && !newSession ? *lastMessageId : SCA_NONE;
    for (auto& item : *log->GetMessageList()) {
        const tagSCA_ERROR_DESCR* m = item.element;
        if (!m)
            continue;
        auto* row = new QTreeWidgetItem();
        row->setIcon(0, m_levelIcons[LogViewLevelIndex(m->level)]);
        row->setText(1, SCA_ToQString(m->date));
        row->setText(2, SCA_ToQString(m->time));
        row->setText(3, SCA_ToQString(m->text));
        rows.append(row);
        if (newest == SCA_NONE || item.id > newest)
            newest = item.id;
    }
    if (!rows.isEmpty()) {
        setUpdatesEnabled(false);
        addTopLevelItems(rows);
        // The oldest rows go in one removal: one by one, each would move
        // every row after it and tell the view once per row.
        int extra = topLevelItemCount() - kMaxRows;
        if (extra > 0)
            model()->removeRows(0, extra);
        setUpdatesEnabled(true);
        if (atBottom)
            scrollToBottom();
    }
    // The page's newest message; an empty page moves to the log's own last
    // id, so the same poll is not asked again.
    if (lastMessageId)
        *lastMessageId = rows.isEmpty() ? log->GetLastMessageId() : newest;
    return 1;
}

int SCA_ClientLogView::ClearDebugLog()
{
    clear();
    return 1;
}

void SCA_ClientLogView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* clearAction = menu.addAction(SCA_ThemeIcon(":/images/clear_16px.png"), "Clear Log");
    if (menu.exec(event->globalPos()) == clearAction) {
        ClearDebugLog();
        emit ClearLog();
    }
}
