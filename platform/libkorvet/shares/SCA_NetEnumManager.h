// The network scan: finds SMB servers (the network's browse list and the
// host names the user keeps) and lists each one's file shares and their
// sizes, on worker threads, with the scan's credentials.
//
// EnumNetwork builds the server list, StartProcess starts the workers,
// StopAll ends them (a worker finishes the host it is on, bounded by the
// connect time-out). StartNetworkScan does both with the list built on the
// first worker, so that the browse-list read never holds up the caller.
// While the scan runs the GUI thread reads only the counters, the status
// and the log (the server count only once IsListing is 0); after StopAll it
// owns the servers.
// The password goes to libsmbclient only: no log entry, report or file
// holds it.
#pragma once

#include "SCA_List.h"
#include "SCA_NetEnumLog.h"
#include "SCA_NetEnumServer.h"
#include "SCA_Object.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Scan modes of StartProcess.
constexpr SCA_ULONG SCA_NETENUM_MODE_SIZES = 0; // shares and their sizes
constexpr SCA_ULONG SCA_NETENUM_MODE_SHARES = 1; // shares only

class SCA_NetEnumManager : public SCA_Object {
public:
    // The most servers one scan keeps; the most workers it runs.
    static constexpr SCA_ULONG MAX_SERVERS = 4096;
    static constexpr SCA_ULONG MAX_WORKERS = 4;
    static constexpr SCA_ULONG DEFAULT_TIMEOUT_MS = 5000;

    SCA_NetEnumManager() = default;
    ~SCA_NetEnumManager() override;
    SCA_NetEnumManager(const SCA_NetEnumManager&) = delete;
    SCA_NetEnumManager& operator=(const SCA_NetEnumManager&) = delete;

    // --- Before EnumNetwork.
    // Empty user and password: anonymous.
    void SetLogin(const char* userName, const char* password, const char* workgroup = nullptr);
    // How long one SMB request may wait (connect included); 0 keeps the
    // default.
    void SetTimeout(SCA_ULONG timeoutMs) { m_timeoutMs = timeoutMs ? timeoutMs : DEFAULT_TIMEOUT_MS; }
    SCA_ULONG GetTimeout() const { return m_timeoutMs; }
    // Host names the user keeps, split at ';', ',' and blanks; names with a
    // slash or a backslash, and names over 255 bytes, are left out.
    void SetHostNames(const char* names);
    // Whether EnumNetwork asks the network's browse list (default 1).
    void SetBrowseNetwork(int browse) { m_browse = browse ? 1 : 0; }

    // Replaces the server list by the hosts of the browse list and the kept
    // host names, each once (names compared without case). 1, or 0 when the
    // browse list cannot be read and no host name is kept.
    int EnumNetwork();
    // Starts min(workers, 4) workers (at least 1) over the servers. 1, or 0
    // when a scan runs already or no worker could start.
    int StartProcess(SCA_ULONG mode, SCA_ULONG workers, const char* text);
    // Builds the server list as EnumNetwork does, on the first of
    // min(workers, 4) workers (at least 1), then scans it as StartProcess
    // does. 1, or 0 when a scan runs already or no worker could start; a list
    // that cannot be built ends the scan with IsListFailed 1.
    int StartNetworkScan(SCA_ULONG mode, SCA_ULONG workers, const char* text);
    // Ends the scan and waits for the workers.
    void StopAll();
    // Asks the workers to end without waiting for them: each finishes the
    // request it is in (the browse-list read included). StopAll waits.
    void RequestStop();

    // 11 while running, 1 when every server was scanned, 17 when stopped
    // before, 10 before the first start.
    SCA_ULONG GetProcessStatus() const { return m_status.load(); }
    int IsRunning() const { return m_status.load() == 11; }
    // Whether a worker has not ended yet (after RequestStop too).
    int IsBusy() const { return m_running.load() != 0; }
    // Whether StartNetworkScan's worker is still building the server list.
    int IsListing() const { return m_listing.load() ? 1 : 0; }
    // Whether StartNetworkScan's server list could not be built (EnumNetwork
    // would have answered 0).
    int IsListFailed() const { return m_listFailed.load() ? 1 : 0; }
    const char* GetProcessText() const { return m_text.c_str(); }
    SCA_ULONG GetWorkerCount() const { return static_cast<SCA_ULONG>(m_workers.size()); }
    SCA_ULONG GetScannedServers() const { return m_scanned.load(); }
    SCA_ULONG GetTotalNetworks() const { return m_totalNetworks; }
    void SetTotalNetworks(SCA_ULONG n) { m_totalNetworks = n; }
    void AddNetwork() { ++m_totalNetworks; }
    SCA_ULONG GetTotalShares() const { return m_totalShares.load(); }
    void SetTotalShares(SCA_ULONG n) { m_totalShares = n; }

    SCA_List<SCA_NetEnumServer*>* GetServerList() { return &m_servers; }
    SCA_ULONG GetServerCount() const { return m_servers.Count(); }
    int GetServer(const char* name, SCA_NetEnumServer** server) const
    {
        if (!name)
            return 0;
        for (auto& item : m_servers)
            if (item.name && std::string_view(item.name) == name) {
                if (server)
                    *server = item.element;
                return 1;
            }
        return 0;
    }
    SCA_NetEnumLog* GetNetEnumLog() { return &m_log; }

    // --- After StopAll (GUI thread only).
    void SelectAllServers(int selected);
    void SelectAllShares(int selected);
    // Selected shares over all servers.
    SCA_ULONG GetSelectedShares() const;
    // Reorders the servers: 0/1 host name, 2/3 share count, 4/5 selected
    // shares, 6/7 total space, 8/9 used, 10/11 free, 12/13 free percent,
    // 14/15 comment; even ascending, odd descending, ties by host name.
    // 0 for an unknown code (the order is kept).
    int SortServers(SCA_ULONG mode);
    // Adds a server by hand (tests and the kept host names); the manager
    // owns it. 0 when it is null, already listed or the list is full.
    int AddServer(SCA_NetEnumServer* server);
    void ClearServers();

private:
    // The first worker of StartNetworkScan builds the list; the others wait
    // for it.
    void Worker(bool lister);
    // EnumNetwork's reads into the emptied list.
    int ReadServerList();
    void ResetServerList();
    int StartWorkers(SCA_ULONG mode, SCA_ULONG workers, const char* text);
    void ScanServer(SCA_NetEnumServer* server);

    SCA_List<SCA_NetEnumServer*> m_servers;
    std::vector<SCA_NetEnumServer*> m_queue;
    std::vector<std::thread> m_workers;
    std::atomic<std::size_t> m_next{0};
    std::atomic<SCA_ULONG> m_status{10};
    std::atomic<SCA_ULONG> m_scanned{0};
    std::atomic<SCA_ULONG> m_totalShares{0};
    std::atomic<SCA_ULONG> m_running{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listing{false};
    std::atomic<bool> m_listFailed{false};
    std::mutex m_listMutex;
    std::condition_variable m_listed;
    SCA_ULONG m_totalNetworks = 0;
    SCA_ULONG m_mode = SCA_NETENUM_MODE_SIZES;
    SCA_ULONG m_timeoutMs = DEFAULT_TIMEOUT_MS;
    int m_browse = 1;
    std::string m_text;
    std::string m_userName;
    std::string m_password;
    std::string m_workgroup;
    std::vector<std::string> m_hostNames;
    SCA_NetEnumLog m_log;
};
