// Tasks of a batch command: item id = batch task id. The list owns its
// tasks.
#pragma once

#include "SCA_BatchTask.h"
#include "SCA_List.h"

class SCA_BatchTaskList : public SCA_List<SCA_BatchTask*> {
public:
    SCA_BatchTaskList() = default;
    ~SCA_BatchTaskList() override;

    int GetTask(SCA_ULONG batchTaskId, SCA_BatchTask** task) const { return GetItem(batchTaskId, task); }
    // A new pending task (status 14, no search task yet: process task id
    // SCA_NONE, no report).
    int AddTask(SCA_ULONG batchTaskId, SCA_ULONG batchCommandId, SCA_ULONG commandId, const char* commandName,
                SCA_ULONG hostId, const char* hostName, SCA_BatchTask** task);
    // Appends copies of every task of other.
    int AddTasksToTail(SCA_BatchTaskList* other);
    int ClearAll();

    // flags is reserved (0).
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG flags = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
