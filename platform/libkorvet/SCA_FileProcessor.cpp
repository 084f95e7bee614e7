/*
 * Reduces the statuses of all pool workers to a single one by counting how many are in each state
 * and comparing the counts with the number of workers.
 */
#include "SCA_FileProcessor.h"

#include "SCA_Report.h"

SCA_ULONG SCA_FileProcessor::GetWorkersStatus() const
{
    SCA_ULONG failed = 0, completed = 0, idle = 0, running = 0;
    for (SCA_ListItem<SCA_FileProcWorker*>* it = m_workers.GetHead(); it; it = it->next) {
        SCA_ULONG status = it->element->GetProcessStatus();
        switch (status) {
        case SCA_STATUS_FAILED: ++failed; break;
        case SCA_STATUS_COMPLETED: ++completed; break;
        case SCA_STATUS_IDLE: ++idle; break;
        case SCA_STATUS_RUNNING: ++running; break;
        default:
            // An unknown status ends the count at once, even if an earlier worker had failed.
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid SCA_FileProcessor process status - " SCA_FMT_L,
                       static_cast<SCA_LONG>(status));
            return SCA_NONE;
        }
    }
    // One failure outweighs everything else. Completed is tested before idle, so an empty pool,
    // where all counts are 0, is completed. Two completed and one running worker match no test and
    // give SCA_NONE.
    if (failed)
        return SCA_STATUS_FAILED;
    SCA_ULONG workers = m_workers.Count();
    if (completed == workers)
        return SCA_STATUS_COMPLETED;
    if (idle == workers)
        return SCA_STATUS_IDLE;
    if (running == workers)
        return SCA_STATUS_RUNNING;
    return SCA_NONE;
}
