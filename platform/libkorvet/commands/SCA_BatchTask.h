// One task of a batch command: one search command run on one host (over
// some of its shares), its search task and its report.
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

class SCA_BatchTask : public SCA_Object {
public:
    // The inherited m_status is separate from the state of the run, which is m_processStatus and
    // starts as pending.
    SCA_BatchTask() { m_status = 1; }

    SCA_ULONG GetBatchTaskId() const { return m_batchTaskId; }
    void SetBatchTaskId(SCA_ULONG v) { m_batchTaskId = v; }
    SCA_ULONG GetProcessTaskId() const { return m_processTaskId; }
    void SetProcessTaskId(SCA_ULONG v) { m_processTaskId = v; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus; }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus = v; }
    // The batch command this task belongs to, not the search command it runs.
    SCA_ULONG GetBatchCommandId() const { return m_batchCommandId; }
    void SetBatchCommandId(SCA_ULONG v) { m_batchCommandId = v; }
    SCA_ULONG GetProcessCommandId() const { return m_processCommandId; }
    void SetProcessCommandId(SCA_ULONG v) { m_processCommandId = v; }
    SCA_ULONG GetReportId() const { return m_reportId; }
    void SetReportId(SCA_ULONG v) { m_reportId = v; }
    // SCA_BatchTaskList::AddTask gives this the same search command id as the process command id.
    SCA_ULONG GetParentCommandId() const { return m_parentCommandId; }
    void SetParentCommandId(SCA_ULONG v) { m_parentCommandId = v; }
    const char* GetParentCommandName() const { return m_parentCommandName; }
    void SetParentCommandName(const char* text);
    SCA_ULONG GetHostId() const { return m_hostId; }
    void SetHostId(SCA_ULONG v) { m_hostId = v; }
    const char* GetHostName() const { return m_hostName; }
    void SetHostName(const char* text);
    SCA_List<SCA_ULONG>* GetShareList() { return &m_shares; }
    // Returns the separate counter, not the length of the list as SCA_BatchHost does. The two
    // agree while shares are added through AddShare; code that appends to GetShareList directly
    // has to adjust the count itself.
    SCA_ULONG GetShareCount() const { return m_shareCount; }
    void SetShareCount(SCA_ULONG v) { m_shareCount = v; }
    // Appends a share of that name and counts it.
    int AddShare(const char* shareName);
    // Why the task failed before its search ran ("network share is not
    // mounted - //host/share"); empty otherwise.
    const char* GetErrorText() const { return m_errorText; }
    void SetErrorText(const char* text);

    // 1 when the process status is 0, 1, 17, 22 or 24.
    int IsCompleted() const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    // SCA_BatchTaskList::AddTasksToTail uses this to fill a new task from one in another list.
    int SetContent(SCA_BatchTask* other);

    // Names the plain fields for both saving and loading, so a new member survives a restart only
    // if it is added here. The quoted names are the keys in the saved record; a renamed key no
    // longer matches records saved before. The shares are a list and are handled by Serialize and
    // Deserialize instead.
    template <class B>
    void Bind(B& b)
    {
        b.U32("BatchTaskId", m_batchTaskId);
        b.U32("ProcessTaskId", m_processTaskId);
        b.U32("ProcessStatus", m_processStatus);
        b.U32("BatchCommandId", m_batchCommandId);
        b.U32("ProcessCommandId", m_processCommandId);
        b.U32("ReportId", m_reportId);
        b.U32("ParentCommandId", m_parentCommandId);
        b.Text("ParentCommandName", m_parentCommandName);
        b.U32("HostId", m_hostId);
        b.Text("HostName", m_hostName);
        // Read back as stored, not recounted from the "ShareList" child.
        b.U32("ShareCount", m_shareCount);
        b.Text("ErrorText", m_errorText);
    }

private:
    // SCA_NONE marks an id that has not been given yet.
    SCA_ULONG m_batchTaskId = SCA_NONE;
    SCA_ULONG m_processTaskId = SCA_NONE;
    // Pending is not an end state for IsCompleted, so a fresh task counts as unfinished.
    SCA_ULONG m_processStatus = SCA_STATUS_PENDING;
    SCA_ULONG m_batchCommandId = SCA_NONE;
    SCA_ULONG m_processCommandId = SCA_NONE;
    SCA_ULONG m_reportId = SCA_NONE;
    SCA_ULONG m_parentCommandId = SCA_NONE;
    // Zero-filled like the other text buffers, so it reads as an empty string until it is set.
    char m_parentCommandName[SCA_NAME_SIZE] = {};
    SCA_ULONG m_hostId = SCA_NONE;
    char m_hostName[SCA_NAME_SIZE] = {};
    SCA_List<SCA_ULONG> m_shares;
    SCA_ULONG m_shareCount = 0;
    char m_errorText[SCA_NAME_SIZE] = {};
};
