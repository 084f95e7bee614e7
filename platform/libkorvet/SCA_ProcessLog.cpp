#include "SCA_ProcessLog.h"

#include "SCA_Report.h"
#include "SCA_TimeFormat.h"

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

    std::lock_guard<std::mutex> guard(m_addLock);
    if (!m_operationList.AddItemToTail(op)) {
        delete op;
        return 0;
    }
    m_errorCount.fetch_add(1, std::memory_order_relaxed);
    return 1;
}
