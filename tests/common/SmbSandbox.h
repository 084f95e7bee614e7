// A private Samba server for tests: the test thread enters new network and
// mount namespaces (root only), brings their loopback up and starts smbd on
// port 445 of 127.0.0.1 there, serving the shares the test names. Every
// process left in the namespace is ended when the test leaves it, so
// nothing of the server outlives the test.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_NetEnum.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

// The test thread in new network and mount namespaces, and back in the old
// ones when it ends. Every process left in the new network namespace is
// ended then (Samba's helpers leave the process group of smbd).
class PrivateNamespaces {
public:
    ~PrivateNamespaces() { Leave(); }

    // Empty when entered, else why not.
    std::string Enter()
    {
        if (geteuid() != 0)
            return "private network and mount namespaces need root";
        m_oldNet = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        m_oldMnt = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_oldNet < 0 || m_oldMnt < 0)
            return std::string("cannot open the namespaces of the test: ") + std::strerror(errno);
        if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
            return std::string("unshare of the network and mount namespaces refused: ") + std::strerror(errno);
        m_entered = true;
        // Mounts of the test stay in its namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
        if (s >= 0)
            close(s);
        if (!up)
            return std::string("cannot bring the private loopback up: ") + std::strerror(errno);
        // Helpers that leave their parent are reaped here.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        m_net = ReadLink("/proc/self/ns/net");
        return "";
    }

    bool Entered() const { return m_entered; }

    void Leave()
    {
        if (m_entered) {
            EndProcessesOfNamespace();
            prctl(PR_SET_CHILD_SUBREAPER, 0);
            EXPECT_EQ(setns(m_oldNet, CLONE_NEWNET), 0) << std::strerror(errno);
            EXPECT_EQ(setns(m_oldMnt, CLONE_NEWNS), 0) << std::strerror(errno);
            m_entered = false;
        }
        if (m_oldNet >= 0)
            close(m_oldNet);
        if (m_oldMnt >= 0)
            close(m_oldMnt);
        m_oldNet = m_oldMnt = -1;
    }

private:
    static std::string ReadLink(const std::string& path)
    {
        char text[256];
        ssize_t n = readlink(path.c_str(), text, sizeof(text) - 1);
        return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    }

    std::vector<pid_t> ProcessesOfNamespace() const
    {
        std::vector<pid_t> pids;
        DIR* proc = opendir("/proc");
        if (!proc)
            return pids;
        while (dirent* e = readdir(proc)) {
            char* end = nullptr;
            long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end || pid == getpid())
                continue;
            if (!m_net.empty() && ReadLink("/proc/" + std::string(e->d_name) + "/ns/net") == m_net)
                pids.push_back(static_cast<pid_t>(pid));
        }
        closedir(proc);
        return pids;
    }

    void EndProcessesOfNamespace()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int sig = SIGTERM;
        for (;;) {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {}
            std::vector<pid_t> left = ProcessesOfNamespace();
            if (left.empty())
                return;
            if (std::chrono::steady_clock::now() > deadline)
                sig = SIGKILL;
            for (pid_t pid : left)
                kill(pid, sig);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (sig == SIGKILL && std::chrono::steady_clock::now() > deadline + std::chrono::seconds(10))
                return;
        }
    }

    int m_oldNet = -1;
    int m_oldMnt = -1;
    bool m_entered = false;
    std::string m_net;
};

// smbd on port 445 of the private loopback (the namespaces must be entered).
class SmbSandbox {
public:
    struct Share {
        std::string name;
        std::string path;
        bool guest = true; // else only the test user may open it
        std::string options = {}; // more lines of the share's section ("dfree command = ...")
    };

    ~SmbSandbox() { Stop(); }

    // Starts smbd with its state under root and the shares; with a user
    // name, that local user (which must exist) gets the Samba password.
    // Waits until an anonymous listing names the first share. Empty when
    // it runs, else why not.
    std::string Start(const std::string& root, const std::vector<Share>& shares, const std::string& user = "",
                      const std::string& password = "")
    {
        namespace fs = std::filesystem;
        if (access(kSmbd, X_OK) != 0)
            return "Samba's smbd is not installed (package samba)";
        for (const char* d : {"private", "lock", "state", "cache", "log", "run"})
            fs::create_directories(root + "/" + d);
        std::string conf = root + "/smb.conf";
        std::ofstream out(conf);
        out << "[global]\n"
               "  workgroup = WORKGROUP\n"
               "  server role = standalone server\n"
               "  interfaces = 127.0.0.1\n"
               "  bind interfaces only = yes\n"
               "  smb ports = 445\n"
               "  disable netbios = yes\n"
               "  map to guest = Bad User\n"
               "  guest account = nobody\n"
               "  load printers = no\n"
               "  printing = bsd\n"
               "  printcap name = /dev/null\n"
               "  disable spoolss = yes\n"
               "  passdb backend = tdbsam\n"
            << "  private dir = " << root << "/private\n"
            << "  lock directory = " << root << "/lock\n"
            << "  state directory = " << root << "/state\n"
            << "  cache directory = " << root << "/cache\n"
            << "  pid directory = " << root << "/run\n"
            << "  ncalrpc dir = " << root << "/run/ncalrpc\n"
            << "  log file = " << root << "/log/log.%m\n";
        for (const Share& s : shares)
            out << "[" << s.name << "]\n  path = " << s.path << "\n  guest ok = " << (s.guest ? "yes" : "no")
                << "\n  read only = yes\n"
                << s.options;
        out.close();
        if (!user.empty()) {
            std::string cmd = "printf '%s\\n%s\\n' '" + password + "' '" + password + "' | " + kSmbpasswd + " -c " +
                              conf + " -s -a " + user + " >" + root + "/smbpasswd.out 2>&1";
            if (std::system(cmd.c_str()) != 0)
                return "smbpasswd cannot add the test user: " + ReadAll(root + "/smbpasswd.out");
        }
        std::string log = root + "/smbd.out";
        m_smbd = fork();
        if (m_smbd == 0) {
            setpgid(0, 0);
            // Not left behind by a test program that dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(kSmbd, kSmbd, "--foreground", "--no-process-group", "--debug-stdout", "-d", "1", "-s", conf.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Listening is not yet answering a share listing: smbd starts the
        // service that lists shares when the first listing asks for it, which
        // takes seconds on a busy machine; the wait ends when one listing
        // names the first share.
        const std::string first = shares.empty() ? "" : "//127.0.0.1/" + shares.front().name;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        SCA_ULONG error = 0;
        while (!Accepts445() || (!first.empty() && !ListsShare(first, &error))) {
            if (error == ELIBACC)
                return "libsmbclient is not installed (package libsmbclient)";
            int status = 0;
            if (waitpid(m_smbd, &status, WNOHANG) != 0) {
                m_smbd = -1;
                return "smbd ended at its start: " + ReadAll(log);
            }
            if (std::chrono::steady_clock::now() > deadline)
                return "smbd does not list its share on 127.0.0.1 after 180 s (last error " + std::to_string(error) +
                       "): " + ReadAll(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    // Whether an anonymous listing of the shares of 127.0.0.1 names the
    // share; else the listing's error, if any, in *error.
    static bool ListsShare(const std::string& remoteName, SCA_ULONG* error)
    {
        SCA_ConfigObj shares("ShareList");
        if (!SCA_EnumNetworkDrives("127.0.0.1", 0, &shares, error))
            return false;
        for (SCA_Field* f = shares.GetHead(); f; f = f->GetNext()) {
            const char* name = f->IsConfigObj() ? static_cast<SCA_ConfigObj*>(f)->GetFieldText("RemoteName") : nullptr;
            if (name && remoteName == name)
                return true;
        }
        return false;
    }

    void Stop()
    {
        if (m_smbd <= 0)
            return;
        kill(-m_smbd, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(m_smbd, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-m_smbd, SIGKILL);
                waitpid(m_smbd, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_smbd = -1;
    }

private:
    static constexpr const char* kSmbd = "/usr/sbin/smbd";
    static constexpr const char* kSmbpasswd = "/usr/bin/smbpasswd";

    static bool Accepts445()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(445);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        return ok;
    }

    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    pid_t m_smbd = -1;
};

} // namespace pelmr_test
