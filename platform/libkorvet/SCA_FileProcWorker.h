// One worker of the hashing pool, as the pool sees it: its process status
// (0 failed, 1 completed, 10 idle, 11 running).
#pragma once

#include "SCA_Object.h"

class SCA_FileProcWorker : public SCA_Object {
public:
    SCA_FileProcWorker() { m_status = 1; }

    SCA_ULONG GetProcessStatus() const { return m_processStatus; }
    void SetProcessStatus(SCA_ULONG status) { m_processStatus = status; }

private:
    SCA_ULONG m_processStatus = 10;
};
