#include "SCA_SearchDisplay.h"

SCA_SearchDisplay::SCA_SearchDisplay(SPP_ConfigUser* user) : m_clsFilter(user)
{
    m_status =
        m_outputQueue.GetQueue()->GetStatus() == 1 && m_outputQueue.GetMutex() && m_outputQueue.GetSemaphore() ? 1 : 0;
}

// Results still queued belong to the search report, not to the feed.
SCA_SearchDisplay::~SCA_SearchDisplay() = default;
