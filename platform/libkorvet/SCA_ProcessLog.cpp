/*
 * Collects the errors of a process from several threads and converts the log to and from a
 * configuration object. One mutex guards the appends, the clearing and the walk in Serialize,
 * while the error count is atomic so it can be read without the mutex. The list owns an operation
 * once it is appended; until then the creating method must delete it.
 */
#include "SCA_ProcessLog.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_TimeFormat.h"

#include <cstring>
#include <new>

int SCA_ProcessLog::AddError(const char* name, const char* description)
{
    SCA_ProcessOp* op = new (std::nothrow) SCA_ProcessOp;
    if (!op) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory",
                   static_cast<SCA_LONG>(sizeof(SCA_ProcessOp)));
        return 0;
    }
    if (!op->SetName(name) || !op->SetDescription(description)) {
        delete op;
        return 0;
    }
    char text[32];
    SCA_GetDateString(text, sizeof(text));
    op->SetDate(text);
    SCA_GetTimeString(text, sizeof(text));
    op->SetTime(text);

    // The entry is built before the lock is taken, so threads wait only for the append itself.
    std::lock_guard<std::mutex> guard(m_addLock);
    if (!m_operationList.AddItemToTail(op)) {
        delete op;
        return 0;
    }
    m_errorCount.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int SCA_ProcessLog::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // Keeps ClearAll from deleting operations during the walk.
    std::lock_guard<std::mutex> guard(m_addLock);
    if (!obj->AddField("ErrorCount", m_errorCount, 0))
        return 0;
    for (SCA_ListItem<SCA_ProcessOp*>* it = m_operationList.GetHead(); it; it = it->next) {
        SCA_ProcessOp* op = it->element;
        SCA_ConfigObj* child = obj->AddConfigObj("Operation");
        if (!child || !child->AddField("Name", op->GetName(), 0) || !child->AddField("Description", op->GetDescription(), 0)
            || !child->AddField("Date", op->GetDate(), 0) || !child->AddField("Time", op->GetTime(), 0))
            return 0;
    }
    return 1;
}

int SCA_ProcessLog::Deserialize(SCA_ConfigObj* obj)
{
    // ClearAll takes m_addLock itself and the mutex is not recursive, so this method must not hold
    // it here or at the later call.
    ClearAll();
    SCA_ULONG errors = 0;
    if (!obj || !obj->GetField("ErrorCount", &errors))
        return 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj() || std::strcmp(f->GetName(), "Operation") != 0)
            continue;
        auto* child = static_cast<SCA_ConfigObj*>(f);
        SCA_ProcessOp* op = new (std::nothrow) SCA_ProcessOp;
        const char* name = child->GetFieldText("Name");
        const char* description = child->GetFieldText("Description");
        if (!op || !op->SetName(name ? name : "") || !op->SetDescription(description ? description : "")) {
            // Also reached when the allocation failed; deleting a null pointer does nothing.
            delete op;
            ClearAll();
            return 0;
        }
        if (const char* t = child->GetFieldText("Date"))
            op->SetDate(t);
        if (const char* t = child->GetFieldText("Time"))
            op->SetTime(t);
        std::lock_guard<std::mutex> guard(m_addLock);
        if (!m_operationList.AddItemToTail(op)) {
            delete op;
            return 0;
        }
    }
    std::lock_guard<std::mutex> guard(m_addLock);
    // The stored count is taken as it is, not derived from the number of operations read.
    m_errorCount = errors;
    return 1;
}
