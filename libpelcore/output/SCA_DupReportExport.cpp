// Export of a report in another format, for callers that want a plain call.
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"

#include <memory>

int SCA_DupReport::Export(const char* file, SCA_ULONG format, SCA_ULONG mode, SCA_ULONG* error, std::string* reason)
{
    (void)error;
    if (reason)
        reason->clear();
    auto reporter = std::make_unique<SCA_DupReporter>(m_config, m_configUser, m_settings);
    if (!reporter->StartExport(this, format, mode, file))
        return 0;
    while (reporter->GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(100);
    if (reporter->GetProcessStatus() == SCA_STATUS_COMPLETED)
        return 1;
    if (reason)
        *reason = reporter->GetFailureReason();
    return 0;
}
