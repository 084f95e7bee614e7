/*
 * Runs a network scan over a shared queue of servers. The list is filled from the browse list and
 * the kept host names, either by the caller or by the first worker, and then copied into m_queue,
 * from which the workers draw by an atomic index. Each worker fills in the server it drew, while
 * counters, status and log carry the progress to other threads. StopAll must join the workers
 * before a new scan can start and before the servers are changed or destroyed.
 */
#include "SCA_NetEnumManager.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_NetEnum.h"
#include "SCA_System.h"
#include "SCA_WipeGuard.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool SameHost(const std::string& a, const char* b)
{
    return b && strcasecmp(a.c_str(), b) == 0;
}

// A host name as it may be asked for: not empty, no path separator, no
// control character, at most 255 bytes.
bool IsHostName(const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace

SCA_NetEnumManager::~SCA_NetEnumManager()
{
    // The workers use the servers and the login strings, so they are joined before either goes
    // away.
    StopAll();
    ClearServers();
    // The password leaves no copy in freed memory.
    SCA_Wipe(m_password);
}

void SCA_NetEnumManager::SetLogin(const char* userName, const char* password, const char* workgroup)
{
    // A scan passes pointers into these strings to the SMB calls, so the login must not change
    // while workers run.
    m_userName = userName ? userName : "";
    // Wiped before the assignment, which may free the old buffer or leave part of the old text in
    // it.
    SCA_Wipe(m_password);
    m_password = password ? password : "";
    m_workgroup = workgroup ? workgroup : "";
}

void SCA_NetEnumManager::SetHostNames(const char* names)
{
    m_hostNames.clear();
    if (!names)
        return;
    std::string word;
    for (const char* p = names;; ++p) {
        char c = *p;
        // The terminating zero counts as a separator too, so the last word is stored before the
        // loop ends: "a;;b" gives a, an empty word that IsHostName rejects, and b.
        if (c == 0 || c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (IsHostName(word) && m_hostNames.size() < MAX_SERVERS)
                m_hostNames.push_back(word);
            word.clear();
            if (!c)
                break;
        } else {
            word += c;
        }
    }
}

int SCA_NetEnumManager::AddServer(SCA_NetEnumServer* server)
{
    if (!server)
        return 0;
    bool listed = false;
    for (auto& item : m_servers)
        if (SameHost(server->GetHostName(), item.name)) {
            listed = true;
            break;
        }
    // The manager takes the server over whatever the outcome: a refused one is destroyed here, so
    // the caller must not use its pointer after a 0.
    if (listed || m_servers.Count() >= MAX_SERVERS || !m_servers.AddItemToTail(server, server->GetHostName())) {
        server->Destroy();
        return 0;
    }
    return 1;
}

void SCA_NetEnumManager::ClearServers()
{
    // The list holds bare pointers, so the servers are destroyed before the items are dropped.
    // m_queue holds the same pointers and is emptied with them.
    for (auto& item : m_servers)
        if (item.element)
            item.element->Destroy();
    m_servers.Clear();
    m_queue.clear();
}

int SCA_NetEnumManager::EnumNetwork()
{
    if (IsRunning())
        return 0;
    ResetServerList();
    return ReadServerList();
}

void SCA_NetEnumManager::ResetServerList()
{
    ClearServers();
    m_log.Clear();
    m_totalNetworks = 0;
    m_totalShares = 0;
}

int SCA_NetEnumManager::ReadServerList()
{
    // Runs on the caller's thread for EnumNetwork and on the first worker for StartNetworkScan. It
    // only appends, so the list must have been reset before.
    int browsed = 0;
    if (m_browse) {
        SCA_SmbLogin login;
        login.userName = m_userName.c_str();
        login.password = m_password.c_str();
        login.workgroup = m_workgroup.c_str();
        login.timeoutMs = m_timeoutMs;
        SCA_ConfigObj hosts("Hosts");
        SCA_ULONG error = 0;
        if (SCA_EnumHosts(&hosts, &error, &login)) {
            browsed = 1;
            AddNetwork();
            for (SCA_Field* f = hosts.GetHead(); f; f = f->GetNext()) {
                auto* server = new SCA_NetEnumServer;
                server->SetHostName(f->GetName());
                server->SetProvider("SMB");
                AddServer(server);
            }
            // Logged before the kept host names are added, so the number covers the browse list
            // alone, without repeated names.
            m_log.AddMessage(3, "%lu - servers in the network's browse list",
                             static_cast<unsigned long>(m_servers.Count()));
        } else {
            // An unreadable browse list is only a warning, since the kept host names below can
            // still be scanned.
            char text[SCA_NAME_SIZE];
            SCA_GetErrorDescr(error, text, sizeof(text));
            m_log.AddMessage(4, "Cannot read the network's browse list - %s", text);
        }
    }
    for (const std::string& name : m_hostNames) {
        auto* server = new SCA_NetEnumServer;
        server->SetHostName(name.c_str());
        server->SetProvider("SMB");
        AddServer(server);
    }
    // A browse list that was read counts as success even when it named no host.
    return browsed || !m_hostNames.empty();
}

int SCA_NetEnumManager::StartProcess(SCA_ULONG mode, SCA_ULONG workers, const char* text)
{
    // Finished threads stay in m_workers until StopAll joins them, so a second scan needs a
    // StopAll first, even after status 1.
    if (IsRunning() || !m_workers.empty())
        return 0;
    m_queue.clear();
    for (auto& item : m_servers)
        m_queue.push_back(item.element);
    m_listing = false;
    m_listFailed = false;
    return StartWorkers(mode, workers, text);
}

int SCA_NetEnumManager::StartNetworkScan(SCA_ULONG mode, SCA_ULONG workers, const char* text)
{
    if (IsRunning() || !m_workers.empty())
        return 0;
    // No worker exists yet, so the old servers can be destroyed here without a lock.
    ResetServerList();
    m_listFailed = false;
    // Must be set before the threads start: a worker that saw false would not wait, would find the
    // queue empty and would end at once.
    m_listing = true;
    if (StartWorkers(mode, workers, text))
        return 1;
    m_listing = false;
    return 0;
}

int SCA_NetEnumManager::StartWorkers(SCA_ULONG mode, SCA_ULONG workers, const char* text)
{
    m_mode = mode;
    m_text = text ? text : "";
    m_next = 0;
    m_scanned = 0;
    m_stop = false;
    // 0 workers becomes 1, and 9 becomes 4.
    SCA_ULONG count = std::clamp<SCA_ULONG>(workers, 1, MAX_WORKERS);
    m_status = 11;
    // The full count is set before the first thread starts. Counting up one by one would let a
    // quick worker take itself for the last and settle the status too early.
    m_running = count;
    for (SCA_ULONG i = 0; i < count; ++i) {
        try {
            m_workers.emplace_back(&SCA_NetEnumManager::Worker, this, i == 0 && m_listing.load());
        } catch (...) {
            m_running -= count - i;
            break;
        }
    }
    if (m_workers.empty()) {
        m_status = 0;
        return 0;
    }
    return 1;
}

void SCA_NetEnumManager::Worker(bool lister)
{
    // The list and the queue have no lock of their own. The lister writes both before it clears
    // m_listing under the mutex, and the other workers read the queue only after seeing that.
    if (lister) {
        // The list is the GUI thread's again only once m_listing is false.
        int listed = ReadServerList();
        for (auto& item : m_servers)
            m_queue.push_back(item.element);
        {
            // Changing the flag under the mutex keeps a worker from testing it, missing the
            // notification and then sleeping on.
            std::lock_guard<std::mutex> guard(m_listMutex);
            m_listFailed = !listed;
            m_listing = false;
        }
        m_listed.notify_all();
    } else {
        std::unique_lock<std::mutex> guard(m_listMutex);
        // A stop ends the wait as well. The loop below then tests m_stop before it touches the
        // queue, which the lister may still be filling.
        m_listed.wait(guard, [this] { return !m_listing.load() || m_stop.load(); });
    }
    for (;;) {
        if (m_stop.load())
            break;
        // fetch_add gives each index to one worker only, so no server is scanned twice. At the end
        // each worker may push the index once past the queue's size.
        std::size_t i = m_next.fetch_add(1);
        if (i >= m_queue.size())
            break;
        ScanServer(m_queue[i]);
        ++m_scanned;
    }
    // The last worker out settles the status.
    if (m_running.fetch_sub(1) == 1) {
        // A stop request yields 17 even if the last server had just been scanned.
        SCA_ULONG expected = 11;
        m_status.compare_exchange_strong(expected, m_stop.load() ? 17u : 1u);
    }
}

void SCA_NetEnumManager::ScanServer(SCA_NetEnumServer* server)
{
    const std::string host = server->GetHostName();
    const std::string shown = SCA_ShownName(host);
    SCA_SmbLogin login;
    login.userName = m_userName.c_str();
    login.password = m_password.c_str();
    login.workgroup = m_workgroup.c_str();
    login.timeoutMs = m_timeoutMs;
    SCA_ConfigObj shares("Shares");
    SCA_ULONG error = 0;
    // The bounded wait for a silent host runs on this worker, beside the
    // others; the listing itself takes the library's one lock.
    if (!SCA_ProbeSmbHost(host.c_str(), m_timeoutMs, &error)) {
        char text[SCA_NAME_SIZE];
        SCA_GetErrorDescr(error, text, sizeof(text));
        server->SetErrorCode(error);
        server->SetStatus(SCA_NETENUM_SERVER_FAILED);
        m_log.AddMessage(5, "Cannot list the network shares of - %s (%s)", shown.c_str(), text);
        return;
    }
    // Any mode other than SCA_NETENUM_MODE_SIZES lists the shares without asking for sizes.
    SCA_ULONG flags = m_mode == SCA_NETENUM_MODE_SIZES ? SCA_NETENUM_SIZES : 0;
    if (!SCA_EnumNetworkDrives(host.c_str(), flags, &shares, &error, &login)) {
        char text[SCA_NAME_SIZE];
        SCA_GetErrorDescr(error, text, sizeof(text));
        server->SetErrorCode(error);
        server->SetStatus(SCA_NETENUM_SERVER_FAILED);
        m_log.AddMessage(5, "Cannot list the network shares of - %s (%s)", shown.c_str(), text);
        return;
    }
    SCA_ULONG found = 0;
    for (SCA_Field* f = shares.GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* obj = static_cast<SCA_ConfigObj*>(f);
        const char* remote = obj->GetFieldText("RemoteName");
        if (!remote || !*remote)
            continue;
        auto* share = new SCA_NetEnumShare;
        share->SetName(remote);
        SCA_UINT64 total = 0, free = 0;
        // Both figures are needed; with one missing the share keeps HasDiskSpace 0 and adds
        // nothing to the server's sums.
        if (obj->GetField("TotalSpace", &total) && obj->GetField("FreeSpace", &free))
            share->SetDiskSpace(total, free);
        SCA_UINT64 volume = 0;
        if (obj->GetField("VolumeId", &volume))
            share->SetVolumeId(volume);
        share->SetStatus(1);
        // Only shares the list accepted are counted, so a server whose shares were all refused
        // ends as having none.
        if (server->GetShareList()->AddShare(share))
            ++found;
    }
    m_totalShares += found;
    server->SetStatus(found ? SCA_NETENUM_SERVER_OK : SCA_NETENUM_SERVER_NO_SHARES);
    m_log.AddMessage(3, "%lu - network share%s detected on - %s", static_cast<unsigned long>(found),
                     found == 1 ? "" : "s", shown.c_str());
}

void SCA_NetEnumManager::RequestStop()
{
    {
        // Set under the mutex for the same reason as m_listing: a worker about to wait must not
        // miss the wake-up.
        std::lock_guard<std::mutex> guard(m_listMutex);
        m_stop = true;
    }
    m_listed.notify_all();
}

void SCA_NetEnumManager::StopAll()
{
    RequestStop();
    for (std::thread& t : m_workers)
        if (t.joinable())
            t.join();
    // Emptying the vector is what allows the next StartProcess or StartNetworkScan.
    m_workers.clear();
    SCA_ULONG expected = 11;
    // Only a status still at 11 changes: a completed scan keeps 1, and a manager that never
    // started keeps 10.
    m_status.compare_exchange_strong(expected, 17u);
}

void SCA_NetEnumManager::SelectAllServers(int selected)
{
    for (auto& item : m_servers)
        item.element->SetSelected(selected);
}

void SCA_NetEnumManager::SelectAllShares(int selected)
{
    for (auto& item : m_servers)
        item.element->SelectAllShares(selected);
}

SCA_ULONG SCA_NetEnumManager::GetSelectedShares() const
{
    SCA_ULONG n = 0;
    for (auto& item : m_servers)
        n += item.element->GetSelectedShareCount();
    return n;
}

int SCA_NetEnumManager::SortServers(SCA_ULONG mode)
{
    // Half the code picks the key and the odd bit the direction: 13 gives key 6, free percent, in
    // descending order.
    if (mode > 15)
        return 0;
    std::vector<SCA_NetEnumServer*> servers;
    for (auto& item : m_servers)
        servers.push_back(item.element);
    // Compares a and b by the mode's key: <0, 0 or >0.
    auto key = [mode](const SCA_NetEnumServer* a, const SCA_NetEnumServer* b) -> int {
        auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (mode / 2) {
        case 0: return strcasecmp(a->GetHostName(), b->GetHostName());
        case 1: return cmp(a->GetShareCount(), b->GetShareCount());
        case 2: return cmp(a->GetSelectedShareCount(), b->GetSelectedShareCount());
        case 3: return cmp(a->GetTotalDiskSpace(0), b->GetTotalDiskSpace(0));
        case 4: return cmp(a->GetUsedDiskSpace(0), b->GetUsedDiskSpace(0));
        case 5: return cmp(a->GetFreeDiskSpace(0), b->GetFreeDiskSpace(0));
        case 6: return cmp(a->GetFreeSpacePercent(), b->GetFreeSpacePercent());
        default: return strcasecmp(a->GetComment(), b->GetComment());
        }
    };
    const bool descending = mode % 2 == 1;
    std::stable_sort(servers.begin(), servers.end(), [&](const SCA_NetEnumServer* a, const SCA_NetEnumServer* b) {
        int c = key(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        // Ties go by ascending host name in both directions.
        return strcasecmp(a->GetHostName(), b->GetHostName()) < 0;
    });
    // Drops the items but not the servers, whose pointers wait in the vector; ClearServers would
    // destroy them.
    m_servers.Clear();
    for (SCA_NetEnumServer* s : servers)
        m_servers.AddItemToTail(s, s->GetHostName());
    return 1;
}
