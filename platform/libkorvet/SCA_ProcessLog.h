// The log of one process (search, file actions, hashing): its operations in
// order and its error count. Owns the operations.
#pragma once

#include "SCA_List.h"
#include "SCA_ProcessOp.h"

class SCA_ProcessLog : public SCA_Object {
public:
    SCA_ProcessLog() { m_status = 1; }
    ~SCA_ProcessLog() override { ClearAll(); }

    SCA_List<SCA_ProcessOp*>* GetOperationList() { return &m_operationList; }
    SCA_RECORD_VALUE(SCA_ULONG, ErrorCount, m_errorCount)

    // Deletes every operation and zeroes the error count. Always 1.
    int ClearAll()
    {
        for (SCA_ListItem<SCA_ProcessOp*>* it = m_operationList.GetHead(); it; it = it->next) {
            delete it->element;
            it->element = nullptr;
        }
        m_operationList.Clear();
        m_errorCount = 0;
        return 1;
    }

private:
    SCA_List<SCA_ProcessOp*> m_operationList;
    SCA_ULONG m_errorCount = 0;
};
