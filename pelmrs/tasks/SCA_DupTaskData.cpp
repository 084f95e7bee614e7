/*
 * Puts a request record into its unanswered state and lets the caller wait on its event, where a
 * time-out and a refused request both come back as 0.
 */
#include "SCA_DupTaskData.h"

SCA_DupTaskData::SCA_DupTaskData(SCA_ULONG agentId)
{
    Reset();
    m_agentId = agentId;
    m_status = 1;
}

SCA_DupTaskData::~SCA_DupTaskData() = default;

int SCA_DupTaskData::Reset()
{
    m_inUse = 1;
    m_result = -1;
    m_debugLevel = 0;
    m_taskId = 0;
    m_startMode = 0;
    m_taskList.reset();
    m_output.reset();
    m_refusal.clear();
    m_event.Reset();
    return 1;
}

int SCA_DupTaskData::WaitForAnswer(SCA_ULONG timeoutMs)
{
    if (m_event.Wait(timeoutMs) == SCA_WAIT_TIMEOUT)
        return 0;
    return m_result.load() == 1 ? 1 : 0;
}
