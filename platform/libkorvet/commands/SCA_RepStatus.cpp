/*
 * Reduces a process status to a banner code; several statuses share one, so the status cannot be
 * recovered from it.
 */
#include "SCA_RepStatus.h"

SCA_ULONG SCA_GetRepStatus(SCA_ULONG processStatus)
{
    switch (processStatus) {
    case SCA_STATUS_COMPLETED:
    case SCA_STATUS_COMPLETED_CHANGES: return 1;
    case SCA_STATUS_COMPLETED_ERRORS: return 4;
    case SCA_STATUS_RUNNING: return 2;
    case SCA_STATUS_PAUSED:
    case SCA_STATUS_PENDING: return 3;
    case SCA_STATUS_CANCELED:
    case SCA_STATUS_ABORTED: return 6;
    case SCA_STATUS_FAILED: return 5;
    // Unlisted codes land here.
    default: return 7;
    }
}
