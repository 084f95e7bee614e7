// The log of one process (search, file actions, hashing): its operations in
// order and its error count. Owns the operations.
#pragma once

#include "SCA_List.h"
#include "SCA_ProcessOp.h"

#include <atomic>
#include <mutex>

class SCA_ConfigObj;
class SCA_StringList;
class SCA_VirtualFile;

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

    // The text report: "Errors: N", an empty line, then one line per
    // operation, "date time  name - description". Into an open file at its
    // position, or into a new file of that name (never over an existing
    // file or through a link). 1, or 0 when a write fails.
    int SaveTextReport(SCA_VirtualFile* file);
    int SaveTextReport(const char* path);

    // The report as the body of a mail, appended to body: format 1 plain
    // text, any other format an HTML page. title names the mail, caption the
    // list of errors; summary (or null) is shown above it as in
    // SCA_ExportSummary. 1, or 0 when a line cannot be added.
    int ExportReport(const char* title, const char* caption, SCA_ULONG format, SCA_ConfigObj* summary,
                     SCA_StringList* body);

    // Deletes every operation and zeroes the error count. Always 1.
    int ClearAll()
    {
        std::lock_guard<std::mutex> guard(m_addLock);
        for (SCA_ListItem<SCA_ProcessOp*>& item : m_operationList) {
            delete item.element;
            item.element = nullptr;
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
