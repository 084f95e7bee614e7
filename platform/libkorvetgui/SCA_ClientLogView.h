// The client's view of the server's debug log: one row per message (level
// icon, date, time, text), newest at the bottom.
//
// It keeps the newest kMaxRows rows: a long-running client never grows it
// without bound. Texts come from the server and show as plain text.
#pragma once

#include "SCA_Types.h"

#include <QIcon>
#include <QTreeWidget>

class SCA_DebugLog;

class SCA_ClientLogView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 5000;

    explicit SCA_ClientLogView(QWidget* parent);

    // Appends the messages of log (one page of the server's log) and moves
    // *lastMessageId to the newest id it held. A new log session (the
    // server restarted) clears the rows first. 1.
    int Update(SCA_DebugLog* log, SCA_ULONG sessionId, SCA_ULONG* lastMessageId);
    // Removes every row. 1.
    int ClearDebugLog();

signals:
    // The user asked to clear the log (the server's too).
    void ClearLog();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_ULONG m_sessionId = SCA_NONE;
    // The level icons, read once and shared by every row: a QIcon made from
    // a file decodes the image at once, which over a page of 500 messages
    // kept the GUI thread from its events for tens of milliseconds.
    QIcon m_levelIcons[3];
};
