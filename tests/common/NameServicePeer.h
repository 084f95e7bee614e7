// A NetBIOS name service on UDP port 137 of 127.0.0.1 in a test's private
// network namespace, standing in for the network's name server and master
// browser when libsmbclient reads the browse list. It either knows no
// master browser (the read fails at once), or names 127.0.0.1 and answers
// its node status queries with a name list without a master browser, so
// that the read ends with an empty list; those answers may be held (until
// Release) or late, which keeps the read waiting on a real peer.
// ClientSmbConf points the browse-list reads of this process at it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

class NameServicePeer {
public:
    ~NameServicePeer() { Stop(); }

    // Binds the port and serves it as a network without a master browser:
    // every name query is answered "no such name", so that the browse list
    // cannot be read (and, unlike a silent server, nothing is marked dead).
    // Empty when it serves, else why not.
    std::string Start()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(137);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
            return std::string("cannot bind UDP port 137 of 127.0.0.1: ") + std::strerror(errno);
        if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return std::string("pipe: ") + std::strerror(errno);
        m_thread = std::thread([this] { Run(); });
        return "";
    }

    // From now on the workgroup's master browser is 127.0.0.1 and its
    // status queries are answered delayMs after they come, or held until
    // Release when delayMs is negative.
    void AnswerStatusQueries(int delayMs)
    {
        m_delayMs = delayMs;
        m_released = false;
        m_answer = true;
        Wake();
    }
    // Back to no master browser (held queries are answered first).
    void RefuseNames()
    {
        Release();
        m_answer = false;
    }
    // Answers the held status queries now and later ones at once.
    void Release()
    {
        m_released = true;
        Wake();
    }

    // Status queries come and not yet answered.
    int HeldQueries() const { return m_held.load(); }
    int NameQueries() const { return m_names.load(); }

    void Stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            Wake();
            m_thread.join();
        }
        for (int* fd : {&m_fd, &m_wake[0], &m_wake[1]})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        std::vector<unsigned char> query;
        sockaddr_in from;
        Clock::time_point due;
    };

    void Wake()
    {
        char c = 1;
        if (m_wake[1] >= 0 && write(m_wake[1], &c, 1) < 0) {}
    }

    void Run()
    {
        std::vector<Held> held;
        while (!m_stop) {
            int timeout = -1;
            const Clock::time_point now = Clock::now();
            const int delayMs = m_delayMs.load();
            for (auto it = held.begin(); it != held.end();) {
                if (m_released || (delayMs >= 0 && it->due <= now)) {
                    AnswerStatus(it->query, it->from);
                    it = held.erase(it);
                    --m_held;
                    continue;
                }
                if (delayMs >= 0) {
                    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(it->due - now).count() + 1;
                    timeout = timeout < 0 ? static_cast<int>(ms) : std::min(timeout, static_cast<int>(ms));
                }
                ++it;
            }
            pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(p, 2, timeout) <= 0)
                continue;
            if (p[1].revents) {
                char buf[64];
                while (read(m_wake[0], buf, sizeof(buf)) > 0) {}
            }
            if (!(p[0].revents & POLLIN))
                continue;
            std::vector<unsigned char> query(576);
            sockaddr_in from{};
            socklen_t len = sizeof(from);
            ssize_t n = recvfrom(m_fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            // A question of one plain encoded name: 12 header bytes, 34
            // name bytes, type and class.
            if (n != 50)
                continue;
            query.resize(50);
            if (query[46] == 0 && query[47] == 0x20) {
                ++m_names;
                AnswerName(query, from);
            } else if (query[46] == 0 && query[47] == 0x21) {
                held.push_back({query, from, Clock::now() + std::chrono::milliseconds(m_delayMs.load())});
                ++m_held;
            }
        }
    }

    // The answer's header and question name, then type, class, TTL and the
    // data's length.
    static std::vector<unsigned char> Answer(const std::vector<unsigned char>& query, unsigned char flags,
                                             unsigned char type, unsigned ttl, std::size_t dataLength)
    {
        std::vector<unsigned char> r(12 + 34 + 10, 0);
        r[0] = query[0];
        r[1] = query[1];
        r[2] = flags;
        r[7] = 1; // one answer
        std::memcpy(&r[12], &query[12], 34);
        unsigned char* tail = &r[46];
        tail[1] = type;
        tail[3] = 1;
        for (int i = 0; i < 4; ++i)
            tail[4 + i] = static_cast<unsigned char>(ttl >> (24 - 8 * i));
        tail[8] = static_cast<unsigned char>(dataLength >> 8);
        tail[9] = static_cast<unsigned char>(dataLength);
        return r;
    }

    static void Append(std::vector<unsigned char>* r, const unsigned char* data, std::size_t size)
    {
        const std::size_t at = r->size();
        r->resize(at + size);
        std::memcpy(r->data() + at, data, size);
    }

    void AnswerName(const std::vector<unsigned char>& query, const sockaddr_in& to)
    {
        if (!m_answer) {
            std::vector<unsigned char> r = Answer(query, 0x85, 0x20, 0, 0);
            r[3] = 0x03; // no such name
            Send(r, to);
            return;
        }
        std::vector<unsigned char> r = Answer(query, 0x85, 0x20, 0, 6);
        const unsigned char data[] = {0, 0, 127, 0, 0, 1};
        Append(&r, data, sizeof(data));
        Send(r, to);
    }

    // One unique name of type 0x20 and no master browser (0x1d).
    void AnswerStatus(const std::vector<unsigned char>& query, const sockaddr_in& to)
    {
        std::vector<unsigned char> data(16, ' ');
        data[0] = 1;
        std::memcpy(data.data() + 1, "PEER", 4);
        data.push_back(0x20);
        data.push_back(0x04);
        data.push_back(0x00);
        data.resize(data.size() + 46);
        std::vector<unsigned char> r = Answer(query, 0x84, 0x21, 0, data.size());
        Append(&r, data.data(), data.size());
        Send(r, to);
    }

    void Send(const std::vector<unsigned char>& r, const sockaddr_in& to)
    {
        sendto(m_fd, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_delayMs{-1};
    std::atomic<bool> m_answer{false};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_held{0};
    std::atomic<int> m_names{0};
};

// $HOME/.smb/smb.conf, which libsmbclient reads once per process, before
// its first use: names are resolved by the name server on 127.0.0.1 only,
// no answer is cached, and the library's state lives in cacheDir. Removed
// again when it ends.
class ClientSmbConf {
public:
    ClientSmbConf(const std::filesystem::path& home, const std::filesystem::path& cacheDir)
        : m_path(home / ".smb" / "smb.conf")
    {
        std::filesystem::create_directories(m_path.parent_path());
        std::filesystem::create_directories(cacheDir);
        std::ofstream out(m_path);
        out << "[global]\n"
               "  workgroup = WORKGROUP\n"
               "  name resolve order = wins\n"
               "  wins server = 127.0.0.1\n"
               "  name cache timeout = 0\n"
            << "  cache directory = " << cacheDir.string() << "\n"
            << "  lock directory = " << cacheDir.string() << "\n"
            << "  state directory = " << cacheDir.string() << "\n";
    }
    ~ClientSmbConf()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }

private:
    std::filesystem::path m_path;
};

} // namespace pelmr_test
