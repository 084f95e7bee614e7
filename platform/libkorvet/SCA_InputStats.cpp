#include "SCA_InputStats.h"

#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

int SCA_InputStats::ClearAll()
{
    spp_clear_list(m_tasks);
    spp_clear_list(m_servers);
    spp_clear_list(m_shares);
    m_totalServers = m_totalShares = m_totalTasks = 0;
    m_totalFiles = m_totalSpace = m_firstTaskTime = m_lastTaskTime = 0;
    return 1;
}

int SCA_InputStats::Serialize(SCA_ConfigObj* obj) const
{
    auto* self = const_cast<SCA_InputStats*>(this);
    return spp_write_fields(self, obj) && spp_write_record_list(obj, "Tasks", m_tasks) &&
                   spp_write_record_list(obj, "Servers", m_servers) && spp_write_record_list(obj, "Shares", m_shares)
               ? 1
               : 0;
}

int SCA_InputStats::Deserialize(SCA_ConfigObj* obj)
{
    ClearAll();
    if (!spp_read_fields(this, obj, "SCA_InputStats::Deserialize") || !spp_read_record_list(obj, "Tasks", &m_tasks) ||
        !spp_read_record_list(obj, "Servers", &m_servers) || !spp_read_record_list(obj, "Shares", &m_shares)) {
        ClearAll();
        return 0;
    }
    return 1;
}
