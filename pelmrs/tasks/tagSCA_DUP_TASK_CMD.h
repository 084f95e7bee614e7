// One request to the task manager's thread, as it waits in the command ring.
#pragma once

#include "SCA_DupTaskData.h"

// Command codes.
constexpr SCA_ULONG SCA_DUP_CMD_STOP_TASK = 0;
constexpr SCA_ULONG SCA_DUP_CMD_START_SCAN = 1;
constexpr SCA_ULONG SCA_DUP_CMD_CREATE_PROC = 2;
constexpr SCA_ULONG SCA_DUP_CMD_PAUSE_TASK = 3;
constexpr SCA_ULONG SCA_DUP_CMD_RESUME_TASK = 4;
constexpr SCA_ULONG SCA_DUP_CMD_GET_RESULTS = 5;
constexpr SCA_ULONG SCA_DUP_CMD_GET_REPORT = 6;
constexpr SCA_ULONG SCA_DUP_CMD_DELETE_TASK = 7;
constexpr SCA_ULONG SCA_DUP_CMD_STOP_ALL = 8;
constexpr SCA_ULONG SCA_DUP_CMD_GET_PROCESS_LOG = 9;
constexpr SCA_ULONG SCA_DUP_CMD_START_BATCH = 10;
constexpr SCA_ULONG SCA_DUP_CMD_STOP_BATCH = 11;

struct tagSCA_DUP_TASK_CMD {
    SCA_ULONG code;
    // A task id, command id, report id or batch command id, by code.
    SCA_ULONG argument;
    // The caller's request record, shared with it; null when nobody waits
    // for the answer.
    SCA_DupTaskDataRef taskData;
};
