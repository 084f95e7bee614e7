/*
 * Manages the server's batch commands in memory and carries them to and from one file. Load reads
 * the file into a config object, has Deserialize rebuild the commands from it, then goes over the
 * result to align ids and end interrupted runs. Save takes the opposite way through Serialize.
 * Adding and deleting touch only memory.
 */
#include "SCA_BatchCommandList.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataRoot.h"
#include "SCA_Report.h"
#include "SPP_CfgList.h"

#include <cstdio>
#include <memory>

SCA_BatchCommandList::SCA_BatchCommandList()
{
    m_status = 1;
}

SCA_BatchCommandList::~SCA_BatchCommandList()
{
    ClearAll();
}

int SCA_BatchCommandList::AddCommand(const char* name, SCA_BatchCommand** command)
{
    // Names must be unique because commands are also looked up and deleted by name.
    if (!name || !*name || IsCommandExists(name))
        return 0;
    // The unique_ptr frees the command if the list refuses it; it is released only once the list
    // holds the pointer.
    auto created = std::make_unique<SCA_BatchCommand>(name);
    SCA_ULONG id = SCA_NONE;
    if (!AddItemToTail(created.get(), name, &id))
        return 0;
    SCA_BatchCommand* c = created.release();
    c->SetCommandId(id);
    if (command)
        *command = c;
    return 1;
}

int SCA_BatchCommandList::DeleteCommand(const char* name)
{
    SCA_BatchCommand* c = nullptr;
    if (!GetCommand(name, &c))
        return 0;
    // The pointer was fetched first because the list cannot give it once the item is gone. The
    // command is deleted last, which also keeps name readable here if it points into the command's
    // own buffer.
    DeleteItem(name);
    delete c;
    return 1;
}

int SCA_BatchCommandList::DeleteCommand(SCA_ULONG commandId)
{
    SCA_BatchCommand* c = nullptr;
    if (!GetCommand(commandId, &c))
        return 0;
    DeleteItem(commandId);
    delete c;
    return 1;
}

int SCA_BatchCommandList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_BatchCommandList::GetCommandsInfo(SCA_ConfigObj* obj) const
{
    if (!obj)
        return 0;
    for (auto& item : *this) {
        SCA_BatchCommand* c = item.element;
        if (!c)
            continue;
        // Shares are summed over the hosts: two hosts with 3 and 2 shares give 5.
        SCA_ULONG shares = 0;
        for (auto& h : *c->GetHostList())
            if (h.element)
                shares += h.element->GetShareCount();
        // A 32-bit value has at most ten digits, so 16 bytes hold it with its terminator.
        char name[16], hosts[16], shareText[16], commands[16];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, item.id);
        std::snprintf(hosts, sizeof(hosts), SCA_FMT_UL, c->GetHostList()->Count());
        std::snprintf(shareText, sizeof(shareText), SCA_FMT_UL, shares);
        std::snprintf(commands, sizeof(commands), SCA_FMT_UL, c->GetCommandList()->Count());
        SCA_ConfigObj* child = obj->AddConfigObj(name);
        // A failure ends the whole listing with 0, and the children added so far remain in obj.
        if (!child || !child->AddField("CommandName", c->GetCommandName()) || !child->AddField("HostCount", hosts) ||
            !child->AddField("ShareCount", shareText) || !child->AddField("CommandCount", commands) ||
            !child->AddField("ProcessStatus", c->GetProcessStatus()) ||
            !child->AddField("CommandId", c->GetCommandId()))
            return 0;
    }
    return 1;
}

int SCA_BatchCommandList::Serialize(SCA_ConfigObj* obj)
{
    return spp_write_list(*this, obj, [](SCA_BatchCommand* c, SCA_ConfigObj* child) { return c->Serialize(child); });
}

int SCA_BatchCommandList::Deserialize(SCA_ConfigObj* obj)
{
    ClearAll();
    return spp_read_list(
        *this, obj, [] { return new SCA_BatchCommand(); },
        [](SCA_BatchCommand* c, SCA_ConfigObj* child) { return c->Deserialize(child); },
        [](SCA_BatchCommand* c) { return c->GetCommandName(); });
}

int SCA_BatchCommandList::Load()
{
    // The default applies only when no path was set, and is then kept for later loads and saves.
    if (m_filePath.empty())
        m_filePath = SCA_GetDataRootPath() + "/batch_commands.conf";
    SCA_ConfigObj obj("BatchCommands");
    SCA_ULONG error = 0;
    if (!obj.Load(m_filePath.c_str(), SCA_BATCH_LIST_FILE_TYPE, &error)) {
        // Cleared before the cause is looked at, so a file that cannot be loaded leaves an empty
        // list whether the result is 1 or 0.
        ClearAll();
        if (error == SCA_CFG_ERR_NOT_FOUND)
            return 1;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchCommandList::Load: cannot load batch commands - %s", m_filePath.c_str());
        return 0;
    }
    if (!Deserialize(&obj)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchCommandList::Load: cannot read batch commands - %s", m_filePath.c_str());
        return 0;
    }
    for (auto& item : *this) {
        SCA_BatchCommand* c = item.element;
        if (!c)
            continue;
        // The item id wins over the CommandId stored in the record, so that a lookup by id and the
        // command's own id agree.
        c->SetCommandId(item.id);
        if (c->GetProcessStatus() != SCA_STATUS_RUNNING)
            continue;
        // Tasks that had already ended keep their result: of one completed, one running and one
        // pending task, the last two become canceled. This changes memory only; the file shows it
        // after the next Save.
        for (auto& t : *c->GetTaskList())
            if (t.element && !t.element->IsCompleted())
                t.element->SetProcessStatus(SCA_STATUS_CANCELED);
        c->SetProcessStatus(SCA_STATUS_CANCELED);
        c->UpdateTasksStatus();
    }
    return 1;
}

int SCA_BatchCommandList::Save()
{
    if (m_filePath.empty())
        m_filePath = SCA_GetDataRootPath() + "/batch_commands.conf";
    SCA_ConfigObj obj("BatchCommands");
    SCA_ULONG error = 0;
    // Serialize runs first, so a list that cannot be written out in full never reaches the file.
    if (!Serialize(&obj) ||
        !obj.Save(m_filePath.c_str(), SCA_BATCH_LIST_FILE_TYPE, SCA_BATCH_LIST_FILE_VERSION, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_BatchCommandList::Save: cannot save batch commands - %s", m_filePath.c_str());
        return 0;
    }
    return 1;
}
