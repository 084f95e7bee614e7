#include "SCA_ProcessLog.h"

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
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
    ++m_errorCount;
    return 1;
}

int SCA_ProcessLog::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    std::lock_guard<std::mutex> guard(m_addLock);
    SCA_ConfigObj* ops = nullptr;
    if (!obj->AddField("ErrorCount", m_errorCount) || !(ops = obj->AddConfigObj("Operations")))
        return 0;
    SCA_ULONG n = 0;
    for (SCA_ListItem<SCA_ProcessOp*>* it = m_operationList.GetHead(); it; it = it->next, ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, n);
        SCA_ConfigObj* c = ops->AddConfigObj(name);
        SCA_ProcessOp* op = it->element;
        if (!c || !op || !c->AddField("Name", op->GetName()) || !c->AddField("Description", op->GetDescription()) ||
            !c->AddField("Date", op->GetDate()) || !c->AddField("Time", op->GetTime()))
            return 0;
    }
    return 1;
}

int SCA_ProcessLog::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    ClearAll();
    SCA_ConfigObj* ops = nullptr;
    if (obj->GetField("Operations", &ops)) {
        for (SCA_Field* f = ops->GetHead(); f; f = f->GetNext()) {
            if (!f->IsConfigObj())
                continue;
            auto* c = static_cast<SCA_ConfigObj*>(f);
            SCA_ProcessOp* op = new (std::nothrow) SCA_ProcessOp;
            if (!op)
                return 0;
            const char* date = c->GetFieldText("Date");
            const char* time = c->GetFieldText("Time");
            op->SetDate(date ? date : "");
            op->SetTime(time ? time : "");
            if (!op->SetName(c->GetFieldText("Name")) || !op->SetDescription(c->GetFieldText("Description")) ||
                !m_operationList.AddItemToTail(op)) {
                delete op;
                return 0;
            }
        }
    }
    SCA_ULONG errors = 0;
    m_errorCount = obj->GetField("ErrorCount", &errors) ? errors : 0;
    return 1;
}
