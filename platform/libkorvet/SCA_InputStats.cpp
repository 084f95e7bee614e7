/*
 * Keeps running usage statistics of search tasks, broken down by the network servers and shares
 * their input paths name. Update records one task per call: it splits each path, finds or creates
 * the matching server and share records, and refreshes the totals last. The lists and the totals
 * describe the same history, so clearing and loading treat them as one unit. Nothing here takes a
 * lock, so calls that change one object must not overlap.
 */
#include "SCA_InputStats.h"

#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"
#include "SCA_Time.h"

#include <algorithm>
#include <string>
#include <vector>

int SCA_InputStats::ClearAll()
{
    spp_clear_list(m_tasks);
    spp_clear_list(m_servers);
    spp_clear_list(m_shares);
    m_totalServers = m_totalShares = m_totalTasks = 0;
    m_totalFiles = m_totalSpace = m_firstTaskTime = m_lastTaskTime = 0;
    return 1;
}

int SCA_InputStats::Serialize(SCA_ConfigObj* obj) const
{
    auto* self = const_cast<SCA_InputStats*>(this);
    // The chain stops at the first part that fails, so obj may hold a partial record after a 0.
    return spp_write_fields(self, obj) && spp_write_record_list(obj, "Tasks", m_tasks) &&
                   spp_write_record_list(obj, "Servers", m_servers) && spp_write_record_list(obj, "Shares", m_shares)
               ? 1
               : 0;
}

int SCA_InputStats::Deserialize(SCA_ConfigObj* obj)
{
    ClearAll();
    if (!spp_read_fields(this, obj, "SCA_InputStats::Deserialize") || !spp_read_record_list(obj, "Tasks", &m_tasks) ||
        !spp_read_record_list(obj, "Servers", &m_servers) || !spp_read_record_list(obj, "Shares", &m_shares)) {
        // The totals and the earlier lists may already be filled when a later list fails; clearing
        // again leaves an empty object, not a half-loaded one.
        ClearAll();
        return 0;
    }
    return 1;
}

namespace {

// Host and share of "//host/share[/...]" or "\\host\share[\...]"; false for
// any other path.
bool SplitSharePath(const char* path, std::string* host, std::string* share)
{
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    // The tests run left to right and stop at the terminator, so a short text such as "/" is not
    // read past its end. A third separator would mean an empty host.
    if (!path || !sep(path[0]) || !sep(path[1]) || !path[2] || sep(path[2]))
        return false;
    const char* h = path + 2;
    const char* hEnd = h;
    while (*hEnd && !sep(*hEnd))
        ++hEnd;
    // A nonempty share must follow the host: "//nas" and "//nas/" fail, while "//nas/docs/2024"
    // gives "nas" and "docs".
    if (!*hEnd || !hEnd[1] || sep(hEnd[1]))
        return false;
    const char* s = hEnd + 1;
    const char* sEnd = s;
    while (*sEnd && !sep(*sEnd))
        ++sEnd;
    host->assign(h, hEnd);
    share->assign(s, sEnd);
    return true;
}

} // namespace

int SCA_InputStats::Update(SCA_List<SCA_ULONG>* inputs, SCA_ULONG files, SCA_UINT64 space)
{
    if (!inputs)
        return 0;
    SCA_UINT64 now = SCA_GetAbsTime();
    auto* task = new SCA_InputStatsTask();
    // The id is the task count before this one, so the first task gets 0.
    task->SetTaskId(m_totalTasks);
    task->SetAbsTime(now);
    task->SetTotalFiles(files);
    task->SetTotalSpace(space);
    std::vector<SCA_InputStatsServer*> seenServers;
    for (SCA_ListItem<SCA_ULONG>* it = inputs->GetHead(); it; it = it->next) {
        std::string host, shareName;
        if (!SplitSharePath(it->name, &host, &shareName)) {
            // Paths without a host and share only raise the directory count of the task.
            task->SetInputDirs(task->GetInputDirs() + 1);
            continue;
        }
        SCA_InputStatsServer* server = nullptr;
        for (auto* s = m_servers.GetHead(); s; s = s->next)
            if (s->element && host == s->element->GetServerName())
                server = s->element;
        if (!server) {
            server = new SCA_InputStatsServer();
            server->SetServerName(host.c_str());
            server->SetFirstTaskTime(now);
            SCA_ULONG id = SCA_NONE;
            if (!m_servers.AddItemToTail(server, &id)) {
                delete server;
                delete task;
                return 0;
            }
            // The list assigns the id during the append, and new shares use it to refer to their
            // server.
            server->SetServerId(id);
            task->AddNewServer();
        }
        // A server counts once per task: "//nas/a" and "//nas/b" together add one input server but
        // two input shares.
        if (std::find(seenServers.begin(), seenServers.end(), server) == seenServers.end()) {
            seenServers.push_back(server);
            server->AddTask();
            server->SetLastTaskTime(now);
            task->SetInputServers(task->GetInputServers() + 1);
        }
        // The name is rebuilt with forward slashes, so "\\nas\docs" and "//nas/docs/x" both lead
        // to the record "//nas/docs".
        std::string fullName = "//" + host + "/" + shareName;
        SCA_InputStatsShare* share = nullptr;
        for (auto* s = m_shares.GetHead(); s; s = s->next)
            if (s->element && fullName == s->element->GetShareName())
                share = s->element;
        if (!share) {
            share = new SCA_InputStatsShare();
            share->SetShareName(fullName.c_str());
            share->SetServerId(server->GetServerId());
            share->SetFirstTaskTime(now);
            SCA_ULONG id = SCA_NONE;
            if (!m_shares.AddItemToTail(share, &id)) {
                delete share;
                delete task;
                return 0;
            }
            share->SetShareId(id);
            server->AddShare();
            task->AddNewShare();
        }
        share->AddTask();
        share->SetLastTaskTime(now);
        task->SetInputShares(task->GetInputShares() + 1);
    }
    if (!m_tasks.AddItemToTail(task, task->GetTaskId())) {
        delete task;
        return 0;
    }
    m_totalServers = m_servers.Count();
    m_totalShares = m_shares.Count();
    ++m_totalTasks;
    m_totalFiles += files;
    m_totalSpace += space;
    // Zero stands for no task so far, so only the first recorded task sets this time.
    if (m_firstTaskTime == 0)
        m_firstTaskTime = now;
    m_lastTaskTime = now;
    return 1;
}
