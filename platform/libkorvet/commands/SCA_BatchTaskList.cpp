/*
 * Creates, copies, stores and frees the tasks of a batch command. A new task stays in a unique_ptr
 * until the list accepts it; from then on the list holds the raw pointer, and ClearAll, also run
 * by the destructor, releases it. Tasks have no item names and are found by id.
 */
#include "SCA_BatchTaskList.h"

#include "SPP_CfgList.h"

#include <memory>

SCA_BatchTaskList::~SCA_BatchTaskList()
{
    ClearAll();
}

int SCA_BatchTaskList::AddTask(SCA_ULONG batchTaskId, SCA_ULONG batchCommandId, SCA_ULONG commandId,
                               const char* commandName, SCA_ULONG hostId, const char* hostName, SCA_BatchTask** task)
{
    auto created = std::make_unique<SCA_BatchTask>();
    SCA_BatchTask* t = created.get();
    t->SetBatchTaskId(batchTaskId);
    t->SetBatchCommandId(batchCommandId);
    t->SetProcessCommandId(commandId);
    t->SetParentCommandId(commandId);
    t->SetParentCommandName(commandName);
    t->SetHostId(hostId);
    t->SetHostName(hostName);
    t->SetProcessTaskId(SCA_NONE);
    t->SetProcessStatus(SCA_STATUS_PENDING);
    // The caller chooses the id here, so item id and BatchTaskId are the same number.
    if (!AddItemToTail(t, static_cast<const char*>(nullptr), batchTaskId))
        return 0;
    created.release();
    if (task)
        *task = t;
    return 1;
}

int SCA_BatchTaskList::AddTasksToTail(SCA_BatchTaskList* other)
{
    if (!other)
        return 0;
    for (auto& item : *other) {
        if (!item.element)
            continue;
        auto t = std::make_unique<SCA_BatchTask>();
        // A copy keeps the item id it had in other, so task 7 arrives as 7. On failure the current
        // copy is freed, while those appended before it stay.
        if (!t->SetContent(item.element) || !AddItemToTail(t.get(), static_cast<const char*>(nullptr), item.id))
            return 0;
        t.release();
    }
    return 1;
}

int SCA_BatchTaskList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_BatchTaskList::Serialize(SCA_ConfigObj* obj, SCA_ULONG)
{
    return spp_write_list(*this, obj, [](SCA_BatchTask* t, SCA_ConfigObj* c) { return t->Serialize(c); });
}

int SCA_BatchTaskList::Deserialize(SCA_ConfigObj* obj)
{
    // The null name matches how AddTask adds its items.
    return spp_read_list(
        *this, obj, [] { return new SCA_BatchTask(); },
        [](SCA_BatchTask* t, SCA_ConfigObj* c) { return t->Deserialize(c); },
        [](SCA_BatchTask*) { return static_cast<const char*>(nullptr); });
}
