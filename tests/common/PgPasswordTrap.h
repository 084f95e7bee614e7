// A PostgreSQL server as far as the password, for the tests that follow
// where a stored database password goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

// A PostgreSQL server as far as the password: every connection is asked
// for the password in clear, and what it sends is noted, one per line.
class PgPasswordTrap {
public:
    // Binds to port 0 of the loopback, so the kernel picks a free port, and getsockname reads back
    // which. The thread starts only once every step has succeeded; otherwise Port() stays 0 and
    // nothing is served.
    PgPasswordTrap()
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // The flag is set before the join, since Run ends only on seeing it, and the listener is
    // closed after the join because the thread polls it until then. An idle thread notices within
    // about 100 ms; one waiting for a client's bytes notices when that wait ends, at most 30 s
    // later.
    ~PgPasswordTrap()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            close(m_listen);
    }
    PgPasswordTrap(const PgPasswordTrap&) = delete;
    PgPasswordTrap& operator=(const PgPasswordTrap&) = delete;

    int Port() const { return m_port; }
    // SSLmode=disable keeps the driver from asking for TLS, which this server refuses anyway.
    std::string DataSource() const
    {
        return "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(m_port) +
               ";Database=trap;SSLmode=disable";
    }
    // Returns a copy made under the lock, as the server thread may be appending meanwhile.
    std::string Passwords()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    // Serves one connection at a time on the one thread; further clients wait in the listen queue.
    // The short poll timeout is what lets the loop look at m_stop.
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 100) != 1)
                continue;
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            Serve(fd);
            close(fd);
        }
    }

    // Fills exactly size bytes or returns false, since recv may hand over less than asked: a head
    // of 8 bytes arriving as 3 and 5 takes two rounds. False covers a stop, 30 s without data, an
    // error and a closed connection.
    bool Read(int fd, void* to, std::size_t size)
    {
        auto* at = static_cast<unsigned char*>(to);
        while (size > 0) {
            pollfd p{fd, POLLIN, 0};
            if (m_stop || poll(&p, 1, 30000) != 1)
                return false;
            ssize_t n = recv(fd, at, size, 0);
            if (n <= 0)
                return false;
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    static uint32_t Be32(const unsigned char* b)
    {
        // The casts come before the shifts because a plain byte would be promoted to int, where a
        // high bit shifted by 24 lands in the sign. The bytes 0, 0, 1, 4 give 260.
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    }

    void Serve(int fd)
    {
        // The start-up, after any number of refused requests for TLS or
        // GSS encryption.
        for (;;) {
            unsigned char head[8];
            if (!Read(fd, head, sizeof(head)))
                return;
            uint32_t length = Be32(head), code = Be32(head + 4);
            // The length counts itself and the code, 8 bytes together. Anything smaller would make
            // length - 8 wrap around to a huge size, and the upper limit bounds what a client can
            // make us allocate.
            if (length < 8 || length > 10000)
                return;
            std::vector<unsigned char> rest(length - 8);
            if (!rest.empty() && !Read(fd, rest.data(), rest.size()))
                return;
            if (code == 80877103 || code == 80877104) {
                (void)!send(fd, "N", 1, MSG_NOSIGNAL);
                // After the refusal the client may go on in clear on the same connection, so the
                // next head is read from it.
                continue;
            }
            break;
        }
        // The length of 8 counts itself and the request code 3, but not the type byte 'R', so 9
        // bytes are sent.
        static const unsigned char kAskClearPassword[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
        (void)!send(fd, kAskClearPassword, sizeof(kAskClearPassword), MSG_NOSIGNAL);
        unsigned char head[5];
        if (!Read(fd, head, sizeof(head)) || head[0] != 'p')
            return;
        uint32_t length = Be32(head + 1);
        // The smallest valid length is 5: the length field itself and the zero ending an empty
        // password.
        if (length < 5 || length > 10000)
            return;
        std::string password(length - 4, '\0');
        if (!Read(fd, password.data(), password.size()))
            return;
        // Cuts the ending zero that was sent along: "secret" comes with length 11, is read as 7
        // bytes and kept as 6. Returning without an answer then lets Run close the connection, so
        // no login ever succeeds.
        password.resize(std::strlen(password.c_str()));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen += password + "\n";
    }

    int m_listen = -1;
    int m_port = 0;
    // Atomic because the destructor sets it while the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_seen;
};

} // namespace pelmr_test
