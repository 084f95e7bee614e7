#pragma once
// A flood of TLS connections that each end their handshake and then send
// nothing, held open until the server closes them: perSecond new ones, the
// n-th from the socket connect(n) gives (its source address is the
// caller's choice). Workers share the pace, so one slow handshake does not
// stall the rest; a worker that falls behind catches up.

#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace pelmr_test {

class HandshakeFlood {
public:
    // connect: a connected socket for the n-th connection, -1 when none
    // could be made; called on the workers' threads at once.
    HandshakeFlood(int perSecond, std::function<int(unsigned)> connect, unsigned workers = 8)
        : m_connect(std::move(connect))
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        const auto start = std::chrono::steady_clock::now();
        const auto step = std::chrono::microseconds(1000000 / std::max(perSecond, 1));
        for (unsigned k = 0; k < workers && m_ctx; ++k)
            m_workers.emplace_back([this, k, workers, start, step] { Work(k, workers, start, step); });
    }
    ~HandshakeFlood() { Stop(); }
    HandshakeFlood(const HandshakeFlood&) = delete;
    HandshakeFlood& operator=(const HandshakeFlood&) = delete;

    // Ends the flood and closes what it holds.
    void Stop()
    {
        m_stop = true;
        for (auto& w : m_workers)
            w.join();
        m_workers.clear();
        if (m_ctx)
            SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
    // Connections whose handshake ended, and of them those the server
    // closed before the flood did.
    long Shaken() const { return m_shaken.load(); }
    long ClosedByServer() const { return m_closedByServer.load(); }

private:
    struct Held {
        int fd;
        SSL* ssl;
    };

    void Work(unsigned k, unsigned workers, std::chrono::steady_clock::time_point start, std::chrono::microseconds step)
    {
        std::vector<Held> held;
        auto drop = [](const Held& h) {
            SSL_free(h.ssl);
            close(h.fd);
        };
        for (unsigned n = k; !m_stop.load(); n += workers) {
            std::this_thread::sleep_until(start + step * n);
            int fd = m_connect(n);
            if (fd >= 0) {
                // A handshake the server drops mid-way ends the try.
                timeval limit{5, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
                SSL* ssl = SSL_new(m_ctx);
                SSL_set_fd(ssl, fd);
                if (SSL_connect(ssl) == 1) {
                    held.push_back({fd, ssl});
                    ++m_shaken;
                } else {
                    drop({fd, ssl});
                }
            }
            // Those the server closed go; the oldest go past 256.
            std::vector<pollfd> polls;
            for (const Held& h : held)
                polls.push_back({h.fd, POLLIN, 0});
            if (!polls.empty() && poll(polls.data(), polls.size(), 0) > 0) {
                std::vector<Held> still;
                for (std::size_t i = 0; i < held.size(); ++i) {
                    if (polls[i].revents) {
                        ++m_closedByServer;
                        drop(held[i]);
                    } else {
                        still.push_back(held[i]);
                    }
                }
                held.swap(still);
            }
            while (held.size() > 256) {
                drop(held.front());
                held.erase(held.begin());
            }
        }
        for (const Held& h : held)
            drop(h);
    }

    std::function<int(unsigned)> m_connect;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_shaken{0};
    std::atomic<long> m_closedByServer{0};
    std::vector<std::thread> m_workers;
};

} // namespace pelmr_test
