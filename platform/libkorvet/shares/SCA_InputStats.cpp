/*
 * Keeps a running history of the inputs scanned, with records for runs, servers and shares and
 * totals over them. Update splits each input into host and share, finds or creates the matching
 * records, and adds the run's own record last, when its counts are complete. Names are compared in
 * the form the records store, so an entry is found again in later runs. Serialize and Deserialize
 * move the totals and the three record lists as one unit.
 */
#include "SCA_InputStats.h"

#include "SCA_Time.h"
#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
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

// The cast is there because Bind takes its fields by non-const reference. Writing stops at the
// first part that fails, and the result is then 0.
int SCA_InputStats::Serialize(SCA_ConfigObj* obj) const
{
    auto* self = const_cast<SCA_InputStats*>(this);
    return spp_write_fields(self, obj) && spp_write_record_list(obj, "Tasks", m_tasks) &&
                   spp_write_record_list(obj, "Servers", m_servers) && spp_write_record_list(obj, "Shares", m_shares)
               ? 1
               : 0;
}

// Starts from an empty history and empties it again on failure, so the caller gets either the
// whole stored history or none of it.
int SCA_InputStats::Deserialize(SCA_ConfigObj* obj)
{
    ClearAll();
    if (!spp_read_fields(this, obj, "SCA_InputStats::Deserialize") || !spp_read_record_list(obj, "Tasks", &m_tasks) ||
        !spp_read_record_list(obj, "Servers", &m_servers) || !spp_read_record_list(obj, "Shares", &m_shares)) {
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
    // The tests run left to right and stop at the terminator, so a short string is not read past
    // its end. A third separator, as in "///docs", is refused.
    if (!path || !sep(path[0]) || !sep(path[1]) || !path[2] || sep(path[2]))
        return false;
    const char* h = path + 2;
    const char* hEnd = h;
    while (*hEnd && !sep(*hEnd))
        ++hEnd;
    // A share must follow the host: "//srv1", "//srv1/" and "//srv1//docs" all fail, while
    // "//srv1/docs/a" gives "srv1" and "docs".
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

// A name as a record of that class keeps it: cut to the record's buffer.
template <class R>
std::string Kept(const std::string& name, void (R::*set)(const char*), const char* (R::*get)() const)
{
    // Passing the name through a real record's setter and getter avoids repeating the buffer
    // length here.
    R probe;
    (probe.*set)(name.c_str());
    return (probe.*get)();
}

// Host names do not depend on case: the same server or share may be named
// "//SRV1/docs" in one run and "//srv1/docs" in the next. The first hostEnd
// characters of a share name are its "//host" part.
bool SameName(const char* stored, const std::string& kept, std::size_t hostEnd)
{
    std::size_t n = std::strlen(stored);
    if (n != kept.size())
        return false;
    // A cut name may be shorter than its host part, hence the minimum. For "//srv1/docs" hostEnd
    // is 6, so "//SRV1/docs" matches but "//srv1/Docs" does not.
    std::size_t h = std::min(hostEnd, n);
    return strncasecmp(stored, kept.c_str(), h) == 0 && std::memcmp(stored + h, kept.c_str() + h, n - h) == 0;
}

} // namespace

// On an empty history, the inputs "//srv1/docs/a", "//SRV1/docs/b" and "/home" give a task with
// one server, one share, one directory, one new server and one new share. An empty list still
// records a run.
int SCA_InputStats::Update(SCA_List<SCA_ULONG>* inputs, SCA_ULONG files, SCA_UINT64 space)
{
    if (!inputs)
        return 0;
    SCA_UINT64 now = SCA_GetAbsTime();
    auto task = std::make_unique<SCA_InputStatsTask>();
    // The number of runs so far is the id of this one, so the first run gets 0.
    task->SetTaskId(m_totalTasks);
    task->SetAbsTime(now);
    task->SetTotalFiles(files);
    task->SetTotalSpace(space);
    std::vector<SCA_InputStatsServer*> seenServers;
    std::vector<SCA_InputStatsShare*> seenShares;
    for (SCA_ListItem<SCA_ULONG>& item : *inputs) {
        std::string host, shareName;
        if (!SplitSharePath(item.name, &host, &shareName)) {
            // Plain directories are not checked for repeats: the same one listed twice counts
            // twice.
            task->SetInputDirs(task->GetInputDirs() + 1);
            continue;
        }
        // Names are compared as the records keep them, so that a name too
        // long for its record still finds that record in the next run.
        std::string keptHost = Kept(host, &SCA_InputStatsServer::SetServerName, &SCA_InputStatsServer::GetServerName);
        SCA_InputStatsServer* server = nullptr;
        for (auto& item : m_servers)
            if (item.element && SameName(item.element->GetServerName(), keptHost, keptHost.size())) {
                server = item.element;
                break;
            }
        if (!server) {
            auto created = std::make_unique<SCA_InputStatsServer>();
            created->SetServerName(host.c_str());
            created->SetFirstTaskTime(now);
            SCA_ULONG id = SCA_NONE;
            // The list assigns the id. It must be stored in the server before the share step,
            // which links shares to their server by that id.
            if (!m_servers.AddItemToTail(created.get(), &id))
                return 0;
            server = created.release();
            server->SetServerId(id);
            task->AddNewServer();
        }
        // Pointers identify the records here; they stay valid because the lists hold pointers to
        // the records, not the records themselves.
        if (std::find(seenServers.begin(), seenServers.end(), server) == seenServers.end()) {
            seenServers.push_back(server);
            server->AddTask();
            server->SetLastTaskTime(now);
            task->SetInputServers(task->GetInputServers() + 1);
        }
        // Rebuilt with forward slashes and without subdirectories, so "\\srv1\docs\a" and
        // "//srv1/docs" lead to one record.
        std::string fullName =
            Kept("//" + host + "/" + shareName, &SCA_InputStatsShare::SetShareName, &SCA_InputStatsShare::GetShareName);
        SCA_InputStatsShare* share = nullptr;
        for (auto& item : m_shares)
            if (item.element && item.element->GetServerId() == server->GetServerId() &&
                SameName(item.element->GetShareName(), fullName, 2 + host.size())) {
                share = item.element;
                break;
            }
        if (!share) {
            auto created = std::make_unique<SCA_InputStatsShare>();
            created->SetShareName(fullName.c_str());
            created->SetServerId(server->GetServerId());
            created->SetFirstTaskTime(now);
            SCA_ULONG id = SCA_NONE;
            if (!m_shares.AddItemToTail(created.get(), &id))
                return 0;
            share = created.release();
            share->SetShareId(id);
            // Counted only when the share record is created, so the server's total is of distinct
            // shares, not of visits.
            server->AddShare();
            task->AddNewShare();
        }
        // A share reached through several of its directories is one share
        // of the run, as its server is one server of the run.
        if (std::find(seenShares.begin(), seenShares.end(), share) == seenShares.end()) {
            seenShares.push_back(share);
            share->AddTask();
            share->SetLastTaskTime(now);
            task->SetInputShares(task->GetInputShares() + 1);
        }
    }
    if (!m_tasks.AddItemToTail(task.get(), task->GetTaskId()))
        return 0;
    task.release();
    // Servers and shares are counted from the lists, while files and space are summed over the
    // runs.
    m_totalServers = m_servers.Count();
    m_totalShares = m_shares.Count();
    ++m_totalTasks;
    m_totalFiles += files;
    m_totalSpace += space;
    // 0 marks a history without runs, so only the first run sets this time.
    if (m_firstTaskTime == 0)
        m_firstTaskTime = now;
    m_lastTaskTime = now;
    return 1;
}
