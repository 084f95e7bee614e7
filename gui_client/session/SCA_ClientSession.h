// The client's session with one server, between the windows and the
// protocol: the connection, the call helper every server call goes through,
// the update lock and the status the main window polls, and the command the
// user selected in the command list. The main window owns it; panels and
// dialogs get it when they are made, so none of them needs the main window.
#pragma once

#include "SCA_ClientCall.h"
#include "SCA_List.h"
#include "SCA_Types.h"

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class SCA_PelimorInterface;

class SCA_ClientSession {
public:
    SCA_ClientSession() { SetCanceller(); }
    // A session over a connection its owner keeps: Close() forgets it
    // without deleting it.
    explicit SCA_ClientSession(SCA_PelimorInterface* borrowed) : m_interface(borrowed), m_owned(false)
    {
        SetCanceller();
    }
    ~SCA_ClientSession();

    SCA_ClientSession(const SCA_ClientSession&) = delete;
    SCA_ClientSession& operator=(const SCA_ClientSession&) = delete;

    // --- The connection.
    SCA_PelimorInterface* GetInterface() const { return m_interface; }
    // A new connection object in place of the one open (which is closed).
    SCA_PelimorInterface* Open();
    // Deletes the connection. Calls run only from the GUI thread through the
    // call helper, and no poll or reconnect starts while one is in flight,
    // so the connection is never deleted under a call.
    void Close();
    // 1 when connected; else 0, told in a message box over parent's window
    // when showMessage.
    int CheckConnected(QWidget* parent, int showMessage) const;
    // 1 when the user's Cancel on a wait ended the open connection: the
    // user chose to stop waiting on that server, so nothing should try it
    // again by itself. 0 again with the next connection, also one made on
    // the same session.
    int WasStoppedByUser() const;

    // --- Calls.
    // Runs one server call through the call helper; its result, or 0 when
    // the helper is busy with another. alongside runs on the GUI thread
    // meanwhile.
    int Call(const std::function<int()>& call, const std::function<void()>& alongside = nullptr)
    {
        return m_call.Run(call, alongside);
    }
    SCA_ClientCall* GetCallHelper() { return &m_call; }

    // --- The update lock (see SCA_ClientUpdateLock) and the poll.
    // 1 while the update lock is held or a call is in flight: no poll and no
    // reconnect may start.
    int IsBusy() const { return m_updateLock != 0 || m_call.IsBusy(); }
    int GetUpdateLock() const { return m_updateLock; }
    void Lock() { ++m_updateLock; }
    // Never below 0.
    void Unlock()
    {
        if (m_updateLock != 0)
            --m_updateLock;
    }
    // The server's command list version and last debug message id seen by
    // the last poll; SCA_NONE before the first.
    SCA_ULONG GetCommandsStatusId() const { return m_commandsStatusId; }
    void SetCommandsStatusId(SCA_ULONG id) { m_commandsStatusId = id; }
    SCA_ULONG GetLastDebugMessageId() const { return m_lastDebugMessageId; }
    void SetLastDebugMessageId(SCA_ULONG id) { m_lastDebugMessageId = id; }

    // --- The selected command.
    // The list whose rows are the server's commands: the command id as user
    // data of column 0, the name in column 1 as shown (escaped) and its true
    // bytes as column 1's kNameRole data.
    static constexpr int kNameRole = 0x0101; // Qt::UserRole + 1
    void SetCommandList(QTreeWidget* list) { m_commandList = list; }
    // The id (and the name, SCA_NAME_SIZE bytes, when name is given) of the
    // list's current row when it is selected; SCA_NONE else.
    SCA_ULONG GetSelectedCommand(char* name = nullptr) const;
    // Every selected row in list order: the command id as element, the name
    // as item name.
    void GetSelectedCommands(SCA_List<SCA_ULONG>* list) const;

private:
    // A call that lasts shows the wait window whose Cancel interrupts the
    // open connection's wait.
    void SetCanceller();
    // The true name of a command row into name (size bytes); 0 when it
    // does not fit.
    static int RowName(const QTreeWidgetItem* row, char* name, SCA_ULONG size);

    SCA_PelimorInterface* m_interface = nullptr;
    bool m_owned = true;
    int m_stoppedByUser = 0;
    // The connection the Cancel ended (its client connect number).
    SCA_UINT64 m_stoppedConnection = 0;
    SCA_ClientCall m_call;
    int m_updateLock = 0;
    SCA_ULONG m_commandsStatusId = SCA_NONE;
    SCA_ULONG m_lastDebugMessageId = SCA_NONE;
    QTreeWidget* m_commandList = nullptr;
};
