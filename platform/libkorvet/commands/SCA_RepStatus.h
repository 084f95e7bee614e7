// The status-banner code (0 information, 1 done, 2 working, 3 waiting, 4
// warning, 5 error, 6 stopped, 7 idle or no data) that shows a report's or a
// task's process status.
#pragma once

#include "SCA_Types.h"

// Completed 1 and completed with changes 23: done; completed with errors
// 22: warning; running 11: working; paused 12 and pending 14: waiting;
// canceled 17 and aborted 24: stopped; failed 0: error; idle 10 and any
// other code: idle.
SCA_ULONG SCA_GetRepStatus(SCA_ULONG processStatus);
