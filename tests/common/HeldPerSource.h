#pragma once
// One connection to a control port from each of the given sources (see
// SourceAddress.h), each past its TLS handshake and greeting and then
// silent, opened again as soon as the server closes it: what a user who may
// log in from many addresses can hold of the places before login without
// ever logging in. The connections are opened one at a time, so that they
// never close each other's handshakes for a place. The tests and
// bench_server attack both use it.

#include "SCA_NetFrameReader.h"
#include "SourceAddress.h"

#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

class HeldPerSource {
public:
    HeldPerSource(int port, std::vector<std::string> sources) : m_port(port), m_sources(std::move(sources))
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        m_thread = std::thread([this] { Run(); });
    }
    ~HeldPerSource()
    {
        m_stop = true;
        m_thread.join();
        SSL_CTX_free(m_ctx);
    }
    HeldPerSource(const HeldPerSource&) = delete;
    HeldPerSource& operator=(const HeldPerSource&) = delete;

    // Connections that greeted so far, those held now, and those the server
    // closed after their greeting (each opened again at once).
    long Greeted() const { return m_greeted.load(); }
    long Held() const { return m_held.load(); }
    long ClosedByServer() const { return m_closed.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        std::string source;
        int fd = -1;
        SSL* ssl = nullptr;
        // A source whose last try failed (refused before its greeting, or
        // told the server is busy) waits a little before the next.
        Clock::time_point retryAt{};
    };

    void Run()
    {
        std::vector<Slot> slots;
        for (const std::string& source : m_sources)
            slots.push_back({source});
        while (!m_stop) {
            for (Slot& s : slots)
                if (s.fd < 0 && Clock::now() >= s.retryAt && !m_stop)
                    Open(&s);
            std::vector<pollfd> p;
            std::vector<Slot*> open;
            for (Slot& s : slots)
                if (s.fd >= 0) {
                    p.push_back({s.fd, POLLIN, 0});
                    open.push_back(&s);
                }
            poll(p.data(), p.size(), 10);
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // What the server sends (the welcome, session tickets) is
                // read and dropped; its close ends the connection.
                char buf[4096];
                int got = SSL_read(open[i]->ssl, buf, sizeof(buf));
                if (got <= 0 && SSL_get_error(open[i]->ssl, got) != SSL_ERROR_WANT_READ) {
                    ++m_closed;
                    Drop(open[i]);
                }
            }
        }
        for (Slot& s : slots)
            Drop(&s);
    }

    void Open(Slot* s)
    {
        s->retryAt = Clock::now() + std::chrono::milliseconds(250);
        int fd = ConnectFrom(s->source, m_port);
        if (fd < 0)
            return;
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        unsigned char hello[SCA_NET_HEADER_SIZE + 16] = {};
        SCA_NetPutFrameHeader(hello, SCA_NET_HELLO, 0, 16);
        hello[SCA_NET_HEADER_SIZE] = 1;
        hello[SCA_NET_HEADER_SIZE + 8] = 1;
        // The welcome tells a place from a busy answer: "busy" comes as a
        // welcome of its error code alone, and the connection then ends.
        unsigned char welcome[SCA_NET_HEADER_SIZE + 8] = {};
        if (SSL_connect(ssl) != 1 || SSL_write(ssl, hello, sizeof(hello)) != static_cast<int>(sizeof(hello)) ||
            SSL_read(ssl, welcome, sizeof(welcome)) != static_cast<int>(sizeof(welcome))) {
            SSL_free(ssl);
            close(fd);
            return;
        }
        s->fd = fd;
        s->ssl = ssl;
        ++m_greeted;
        ++m_held;
    }

    void Drop(Slot* s)
    {
        if (s->fd < 0)
            return;
        SSL_free(s->ssl);
        close(s->fd);
        s->fd = -1;
        s->ssl = nullptr;
        --m_held;
    }

    int m_port;
    std::vector<std::string> m_sources;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_greeted{0};
    std::atomic<long> m_held{0};
    std::atomic<long> m_closed{0};
    std::thread m_thread;
};

} // namespace pelmr_test
