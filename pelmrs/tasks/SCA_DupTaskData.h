// The record of one request to the task manager: its inputs, its outputs and
// the event on which the caller waits for the answer.
//
// Every request gets a record of its own (SCA_DupTaskManager::
// GetAgentTaskData), shared by the caller and the queued command. A caller
// that gives up (time-out) only drops its share: an answer that comes later
// lands in a record nobody reads and is freed with the last share, never in
// memory that was given back. The output objects belong to the record, so
// they live as long as the thread may still write into them.
//
// Order of use: the caller fills the inputs and output objects before it
// sends; the task manager's thread writes the outputs and the result and
// then sets the event; the caller reads outputs only after the event was set
// (WaitForAnswer).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Object.h"
#include "SCA_Sync.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

class SCA_DupTaskData : public SCA_Object {
public:
    explicit SCA_DupTaskData(SCA_ULONG agentId);
    ~SCA_DupTaskData() override;

    SCA_DupTaskData(const SCA_DupTaskData&) = delete;
    SCA_DupTaskData& operator=(const SCA_DupTaskData&) = delete;

    // In use, result -1, inputs and outputs cleared, event reset. 1.
    int Reset();

    SCA_ULONG GetAgentId() const { return m_agentId; }
    int IsInUse() const { return m_inUse.load(); }
    void SetInUse(int v) { m_inUse.store(v); }
    // -1 until the thread has answered, then 1 or 0.
    int GetResult() const { return m_result.load(); }
    void SetResult(int v) { m_result.store(v); }

    // Inputs of codes 1 and 2.
    SCA_ULONG GetDebugLevel() const { return m_debugLevel; }
    void SetDebugLevel(SCA_ULONG v) { m_debugLevel = v; }
    SCA_ULONG GetStartMode() const { return m_startMode; }
    void SetStartMode(SCA_ULONG v) { m_startMode = v; }
    // Output of codes 1 and 2.
    SCA_ULONG GetTaskId() const { return m_taskId; }
    void SetTaskId(SCA_ULONG v) { m_taskId = v; }

    // Output objects; the record takes ownership of what it is given.
    SCA_ConfigObj* GetTaskList() const { return m_taskList.get(); }
    void SetTaskList(std::unique_ptr<SCA_ConfigObj> obj) { m_taskList = std::move(obj); }
    SCA_ConfigObj* GetOutput() const { return m_output.get(); }
    void SetOutput(std::unique_ptr<SCA_ConfigObj> obj) { m_output = std::move(obj); }
    // Hands an output object over to the caller.
    SCA_ConfigObj* DetachOutput() { return m_output.release(); }
    SCA_ConfigObj* DetachTaskList() { return m_taskList.release(); }

    // Why the thread refused, in its own words, where it has them (a stop,
    // pause or resume of a run that is finishing its report save, a start
    // whose command cannot run); "" otherwise. Written before the result,
    // read once the result is 0.
    const std::string& GetRefusal() const { return m_refusal; }
    void SetRefusal(std::string text) { m_refusal = std::move(text); }
    // What a Stop All that answered 1 could not do whole: one line per run
    // it did not stop ("NAME - the report is being saved; ..."), joined by
    // ". "; "" when every run stopped. Written before the result.
    const std::string& GetNotStopped() const { return m_notStopped; }
    void SetNotStopped(std::string text) { m_notStopped = std::move(text); }

    SCA_Event* GetEvent() { return &m_event; }

    // Waits for the answer: 1 when it came within the time and was a
    // success, 0 on a time-out or a failure.
    int WaitForAnswer(SCA_ULONG timeoutMs);

private:
    SCA_ULONG m_agentId;
    std::atomic<int> m_inUse{1};
    std::atomic<int> m_result{-1};
    SCA_ULONG m_debugLevel = 0;
    SCA_ULONG m_taskId = 0;
    SCA_ULONG m_startMode = 0;
    std::unique_ptr<SCA_ConfigObj> m_taskList;
    std::unique_ptr<SCA_ConfigObj> m_output;
    std::string m_refusal;
    std::string m_notStopped;
    SCA_Event m_event{0, 0};
};

typedef std::shared_ptr<SCA_DupTaskData> SCA_DupTaskDataRef;
