// A batch command: saved search commands run over many hosts, with the
// tasks of its current session and their counters. The command owns its
// hosts (item id = host id, item name = host name) and its tasks.
#pragma once

#include "SCA_BatchHost.h"
#include "SCA_BatchTaskList.h"
#include "SCA_List.h"
#include "SCA_Object.h"

class SCA_ConfigObj;

class SCA_BatchCommand : public SCA_Object {
public:
    explicit SCA_BatchCommand(const char* name = "");
    ~SCA_BatchCommand() override;

    const char* GetCommandName() const { return m_commandName; }
    void SetCommandName(const char* text);
    SCA_ULONG GetCommandId() const { return m_commandId; }
    void SetCommandId(SCA_ULONG v) { m_commandId = v; }
    SCA_ULONG GetProcessMode() const { return m_processMode; }
    void SetProcessMode(SCA_ULONG v) { m_processMode = v; }
    // Search commands: item id and element the command id, item name the
    // command name (the server finds the commands by these names; an item
    // without a name by its id).
    SCA_List<SCA_ULONG>* GetCommandList() { return &m_commands; }
    int AddCommand(SCA_ULONG cmdId);
    int AddCommand(SCA_ULONG cmdId, const char* cmdName);
    SCA_List<SCA_BatchHost*>* GetHostList() { return &m_hosts; }
    int GetHost(SCA_ULONG hostId, SCA_BatchHost** host) const { return m_hosts.GetItem(hostId, host); }
    int GetHost(const char* name, SCA_BatchHost** host) const { return m_hosts.GetItem(name, host); }
    int IsHostExists(const char* name) const { return name && m_hosts.GetListItem(name) ? 1 : 0; }
    // A new host of that name under the host list's next id (also its HostId).
    int AddHost(const char* name, SCA_BatchHost** host);
    int ClearHosts();
    SCA_BatchTaskList* GetTaskList() { return &m_tasks; }

    SCA_ULONG GetSessionId() const { return m_sessionId; }
    void SetSessionId(SCA_ULONG v) { m_sessionId = v; }
    void UpdateSessionId() { ++m_sessionId; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus; }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus = v; }
    SCA_ULONG GetTasksStatus() const { return m_tasksStatus; }
    void SetTasksStatus(SCA_ULONG v) { m_tasksStatus = v; }
    void UpdateTasksStatus() { ++m_tasksStatus; }
    SCA_ULONG GetSubmittedTasks() const { return m_submittedTasks; }
    void SetSubmittedTasks(SCA_ULONG v) { m_submittedTasks = v; }
    void AddSubmittedTask() { ++m_submittedTasks; }
    SCA_ULONG GetCompletedTasks() const { return m_completedTasks; }
    void SetCompletedTasks(SCA_ULONG v) { m_completedTasks = v; }
    void AddCompletedTask() { ++m_completedTasks; }
    SCA_ULONG GetErrorTasks() const { return m_errorTasks; }
    void SetErrorTasks(SCA_ULONG v) { m_errorTasks = v; }
    void AddErrorTask() { ++m_errorTasks; }
    // Settles the status once every submitted task has completed: completed
    // without errors, completed with errors while some succeeded, failed when
    // all failed. Nothing changes before that, nor for an error count above
    // the completed count, which no run can produce.
    void UpdateProcessStatus()
    {
        if (m_submittedTasks == 0 || m_completedTasks != m_submittedTasks)
            return;
        if (m_errorTasks == 0)
            m_processStatus = SCA_STATUS_COMPLETED;
        else if (m_errorTasks < m_completedTasks)
            m_processStatus = SCA_STATUS_COMPLETED_ERRORS;
        else if (m_errorTasks == m_completedTasks)
            m_processStatus = SCA_STATUS_FAILED;
    }

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_BatchCommand* other);

    template <class B>
    void Bind(B& b)
    {
        b.Text("CommandName", m_commandName);
        b.U32("CommandId", m_commandId);
        b.U32("ProcessMode", m_processMode);
        b.U32("SessionId", m_sessionId);
        b.U32("ProcessStatus", m_processStatus);
        b.U32("TasksStatus", m_tasksStatus);
        b.U32("SubmittedTasks", m_submittedTasks);
        b.U32("CompletedTasks", m_completedTasks);
        b.U32("ErrorTasks", m_errorTasks);
    }

private:
    char m_commandName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_commandId = SCA_NONE;
    SCA_ULONG m_processMode = 0;
    SCA_List<SCA_ULONG> m_commands;
    SCA_List<SCA_BatchHost*> m_hosts;
    SCA_BatchTaskList m_tasks;
    SCA_ULONG m_sessionId = 0;
    SCA_ULONG m_processStatus = SCA_STATUS_IDLE;
    SCA_ULONG m_tasksStatus = 0;
    SCA_ULONG m_submittedTasks = 0;
    SCA_ULONG m_completedTasks = 0;
    SCA_ULONG m_errorTasks = 0;
};
