// The log of one process (search, file actions, hashing): its operations in
// order and its error count. Owns the operations.
#pragma once

#include "SCA_List.h"
#include "SCA_ProcessOp.h"

#include <atomic>
#include <mutex>

class SCA_ConfigObj;

class SCA_ProcessLog : public SCA_Object {
public:
    SCA_ProcessLog() { m_status = 1; }
    ~SCA_ProcessLog() override { ClearAll(); }

    SCA_List<SCA_ProcessOp*>* GetOperationList() { return &m_operationList; }
    // The count is polled by status displays while workers add errors.
    SCA_ULONG GetErrorCount() const { return m_errorCount.load(std::memory_order_relaxed); }
    void SetErrorCount(SCA_ULONG count) { m_errorCount.store(count, std::memory_order_relaxed); }

    // Appends an error entry (the object it concerns and what went wrong)
    // and raises the error count. Safe to call from several threads at once;
    // 0 when memory is short.
    int AddError(const char* name, const char* description);
    int Clear() { return ClearAll(); }

    // The log as "ErrorCount" and one child "Operation" per operation
    // ("Name", "Description", "Date", "Time"), in order. 1 or 0.
    int Serialize(SCA_ConfigObj* obj);
    // Replaces the log with the one in obj. 1, or 0 (the log emptied) for an
    // object without "ErrorCount".
    int Deserialize(SCA_ConfigObj* obj);

    // Deletes every operation and zeroes the error count. Always 1.
    int ClearAll()
    {
        std::lock_guard<std::mutex> guard(m_addLock);
        for (SCA_ListItem<SCA_ProcessOp*>* it = m_operationList.GetHead(); it; it = it->next) {
            delete it->element;
            it->element = nullptr;
        }
        m_operationList.Clear();
        m_errorCount.store(0, std::memory_order_relaxed);
        return 1;
    }

private:
    SCA_List<SCA_ProcessOp*> m_operationList;
    std::atomic<SCA_ULONG> m_errorCount{0};
    std::mutex m_addLock;
};
