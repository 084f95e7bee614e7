/*
 * Supplies the report's absolute time and moves its fields to and from a configuration object.
 * Both directions go through the class's Bind, so a field added there is written and read alike.
 */
#include "SCA_SearchReportInfo.h"

#include "SPP_CfgFields.h"

#include <chrono>

SCA_UINT64 SCA_SearchReportInfo::GetAbsTime()
{
    // Zero means not yet computed. Once cached, the time ignores later changes of the start time.
    if (m_absTime == 0)
        m_absTime = CalcAbsTime();
    return m_absTime;
}

SCA_UINT64 SCA_SearchReportInfo::CalcAbsTime() const
{
    if (m_startTime)
        return m_startTime;
    // 100 ns units since 1601-01-01 UTC.
    constexpr SCA_UINT64 kUnixEpoch = 116444736000000000ull;
    // Nanoseconds divided by 100 give the 100 ns units: one second after the Unix epoch adds
    // 10000000 to kUnixEpoch.
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpoch +
           static_cast<SCA_UINT64>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

int SCA_SearchReportInfo::Serialize(SCA_ConfigObj* obj) const
{
    return spp_write_fields(const_cast<SCA_SearchReportInfo*>(this), obj);
}

int SCA_SearchReportInfo::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_SearchReportInfo::Deserialize");
}
