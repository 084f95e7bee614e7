/*
 * Builds a batch command and moves it to and from a config object. The plain fields go through
 * Bind, while search commands, hosts and tasks each get a child object of their own. Hosts are
 * heap objects held by pointer, created in AddHost or while reading, and released through
 * ClearHosts, which the destructor also runs.
 */
#include "SCA_BatchCommand.h"

#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

SCA_BatchCommand::SCA_BatchCommand(const char* name)
{
    SetCommandName(name);
    m_status = 1;
}

SCA_BatchCommand::~SCA_BatchCommand()
{
    ClearHosts();
}

void SCA_BatchCommand::SetCommandName(const char* text)
{
    sca_set_record_text(m_commandName, text);
}

int SCA_BatchCommand::AddCommand(SCA_ULONG cmdId)
{
    SCA_ListItem<SCA_ULONG>* it = m_commands.GetListItem(cmdId);
    // The command id is both item id and element, so both must match. Adding a command again
    // succeeds without a second entry.
    if (it && it->element == cmdId)
        return 1;
    return m_commands.AddItemToTail(cmdId, static_cast<const char*>(nullptr), cmdId);
}

int SCA_BatchCommand::AddCommand(SCA_ULONG cmdId, const char* cmdName)
{
    SCA_ListItem<SCA_ULONG>* it = m_commands.GetListItem(cmdId);
    // A known command takes the new name, or keeps its old one when cmdName is null: id 5 added as
    // "A" and then as "B" stays one item, named "B".
    if (it && it->element == cmdId)
        return !cmdName || it->SetName(cmdName) ? 1 : 0;
    return m_commands.AddItemToTail(cmdId, cmdName, cmdId);
}

int SCA_BatchCommand::AddHost(const char* name, SCA_BatchHost** host)
{
    auto* h = new SCA_BatchHost(name);
    SCA_ULONG id = SCA_NONE;
    if (!m_hosts.AddItemToTail(h, name, &id)) {
        delete h;
        return 0;
    }
    // The list chooses the id, so the host can learn it only after it was added.
    h->SetHostId(id);
    if (host)
        *host = h;
    return 1;
}

int SCA_BatchCommand::ClearHosts()
{
    spp_clear_list(m_hosts);
    return 1;
}

int SCA_BatchCommand::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!spp_write_fields(this, obj, secretForm))
        return 0;
    SCA_ConfigObj* cmds = obj->AddConfigObj("CommandList");
    SCA_ConfigObj* hosts = cmds ? obj->AddConfigObj("HostList") : nullptr;
    SCA_ConfigObj* tasks = hosts ? obj->AddConfigObj("TaskList") : nullptr;
    // Each child is made only if the one before it was, so testing the last pointer covers all
    // three.
    return tasks && spp_write_value_list(m_commands, cmds) &&
           spp_write_list(m_hosts, hosts,
                          [secretForm](SCA_BatchHost* h, SCA_ConfigObj* c) { return h->Serialize(c, secretForm); }) &&
           m_tasks.Serialize(tasks);
}

int SCA_BatchCommand::Deserialize(SCA_ConfigObj* obj)
{
    if (!spp_read_fields(this, obj, "SCA_BatchCommand::Deserialize"))
        return 0;
    SCA_ConfigObj* child = nullptr;
    // An absent child list is accepted and leaves that member as it was; one that is present but
    // unreadable fails the call, and what was read before it stays in the object.
    if (obj->GetField("CommandList", &child) && !spp_read_value_list(m_commands, child))
        return 0;
    if (obj->GetField("HostList", &child)) {
        if (!spp_read_list(
                m_hosts, child, [] { return new SCA_BatchHost(); },
                [](SCA_BatchHost* h, SCA_ConfigObj* c) { return h->Deserialize(c); },
                [](SCA_BatchHost* h) { return h->GetHostName(); }))
            return 0;
    }
    if (obj->GetField("TaskList", &child) && !m_tasks.Deserialize(child))
        return 0;
    return 1;
}

int SCA_BatchCommand::SetContent(SCA_BatchCommand* other)
{
    return spp_copy_record(this, other);
}
