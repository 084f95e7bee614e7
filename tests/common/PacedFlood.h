#pragma once
// New connections to a control port at a fixed rate, each from the source
// the flood's function names for its number (ever new loopback addresses,
// the /64s of one IPv6 site, or a few addresses in turn; see
// SourceAddress.h), opened as asked and held until the server closes it (at
// most holdSeconds). The tests and bench_server attack both use it.
//
// An attacker's flood keeps its rate whatever the server takes. A flood that
// stands for one the server can keep up with holds each connection back
// while the server's listening socket already holds maxQueued connections it
// has not taken (0: never held back): a server slowed by the sanitizers or a
// busy machine takes connections more slowly than the rate, and the kernel's
// queue of them would grow without end, every client waiting behind it.

#include "SCA_NetFrameReader.h"
#include "SourceAddress.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

// The connections the sockets listening on port (any address, IPv4 and
// IPv6) hold that their server has not taken yet; -1 when none listens
// there or the kernel cannot be asked.
inline long ListenQueue(int port)
{
    int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return -1;
    long queued = -1;
    for (unsigned char family : {AF_INET, AF_INET6}) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } ask{};
        ask.header.nlmsg_len = sizeof(ask);
        ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        ask.request.sdiag_family = family;
        ask.request.sdiag_protocol = IPPROTO_TCP;
        ask.request.idiag_states = 1u << TCP_LISTEN;
        if (send(fd, &ask, sizeof(ask), 0) != static_cast<ssize_t>(sizeof(ask)))
            continue;
        for (bool done = false; !done;) {
            alignas(nlmsghdr) char buf[16384];
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                // Of a listening socket, the receive queue is the number of
                // connections waiting to be accepted.
                const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                if (ntohs(m->id.idiag_sport) == port)
                    queued = (queued < 0 ? 0 : queued) + static_cast<long>(m->idiag_rqueue);
            }
        }
    }
    close(fd);
    return queued;
}

class PacedFlood {
public:
    // How a connection opens: silent from its connect on; the first byte of
    // a TLS record and nothing more; the header of a TLS record and the
    // start of a hello it never finishes; a whole TLS handshake, then
    // silent; or the handshake and the greeting, then silent. Or, one byte
    // every trickleMs: the start of a TLS hello it never finishes (a record
    // header of 512 bytes, then the hello's bytes); after the handshake and
    // the greeting, a request frame of 60,000 bytes, each byte a TLS record
    // of its own.
    enum class Opening { Silent, OneByte, HalfHello, Handshake, Greet, TrickledHello, TrickledRequest };

    // With burstMs, the flood comes in bursts: every burstMs, perSecond
    // connections opened one after another, as fast as they go.
    PacedFlood(int port, std::function<std::string(long)> sourceOf, int perSecond, Opening opening,
               int holdSeconds = 30, int trickleMs = 10, long maxQueued = 0, int burstMs = 0)
        : m_port(port), m_sourceOf(std::move(sourceOf)), m_opening(opening), m_holdSeconds(holdSeconds),
          m_trickle(std::chrono::milliseconds(trickleMs)), m_maxQueued(maxQueued), m_burstMs(burstMs)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        const int threads = 4;
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, t, perSecond, threads] { Run(t, threads, perSecond); });
    }
    ~PacedFlood()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        SSL_CTX_free(m_ctx);
    }
    PacedFlood(const PacedFlood&) = delete;
    PacedFlood& operator=(const PacedFlood&) = delete;

    // TCP connections made so far (the server took them, if only to close
    // them at once).
    long Opened() const { return m_opened.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        int fd;
        SSL* ssl;
        Clock::time_point at;
        // A trickle's next byte: its offset and when it goes.
        std::size_t sent = 0;
        Clock::time_point next{};
    };

    void Run(int thread, int threads, int perSecond)
    {
        std::vector<Held> held;
        auto gap = std::chrono::microseconds(1000000LL * threads / (perSecond > 0 ? perSecond : 1));
        auto next = Clock::now();
        long n = thread;
        while (!m_stop) {
            if (m_burstMs > 0 && Clock::now() >= next) {
                // This thread's share of the burst, then the next burst.
                next += std::chrono::milliseconds(m_burstMs);
                for (int i = thread; i < perSecond && !m_stop; i += threads) {
                    Held h = Open(m_sourceOf(n));
                    n += threads;
                    if (h.fd >= 0)
                        held.push_back(h);
                }
            } else if (Clock::now() >= next && m_maxQueued > 0 && ListenQueue(m_port) > m_maxQueued) {
                next = Clock::now() + gap;
            } else if (Clock::now() >= next) {
                next += gap;
                Held h = Open(m_sourceOf(n));
                n += threads;
                if (h.fd >= 0)
                    held.push_back(h);
            }
            std::vector<pollfd> p;
            for (const Held& h : held)
                p.push_back({h.fd, POLLIN, 0});
            poll(p.data(), p.size(), 1);
            auto now = Clock::now();
            auto old = now - std::chrono::seconds(m_holdSeconds);
            for (std::size_t i = p.size(); i-- > 0;) {
                bool ended = !Trickle(&held[i], now);
                if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    // What the server sends (a welcome, session tickets) is
                    // read and dropped; an end frees the slot.
                    char buf[4096];
                    int got = held[i].ssl ? SSL_read(held[i].ssl, buf, sizeof(buf))
                                          : static_cast<int>(recv(held[i].fd, buf, sizeof(buf), MSG_DONTWAIT));
                    ended = ended || (held[i].ssl ? got <= 0 && SSL_get_error(held[i].ssl, got) != SSL_ERROR_WANT_READ
                                                  : got == 0 || (got < 0 && errno != EAGAIN));
                }
                if (ended || held[i].at < old) {
                    Drop(held[i]);
                    held.erase(held.begin() + static_cast<long>(i));
                }
            }
        }
        for (const Held& h : held)
            Drop(h);
    }

    Held Open(const std::string& source)
    {
        int fd = ConnectFrom(source, m_port);
        if (fd < 0)
            return {-1, nullptr, {}};
        ++m_opened;
        if (m_opening == Opening::OneByte) {
            const char recordStart = 0x16;
            (void)!send(fd, &recordStart, 1, MSG_NOSIGNAL);
        } else if (m_opening == Opening::HalfHello) {
            // A handshake record of 512 bytes, a client hello of 508 of
            // them, and its version: 10 of the 517.
            static const unsigned char kHalf[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xfc, 0x03};
            (void)!send(fd, kHalf, sizeof(kHalf), MSG_NOSIGNAL);
        }
        SSL* ssl = nullptr;
        const bool greet = m_opening == Opening::Greet || m_opening == Opening::TrickledRequest;
        if ((greet || m_opening == Opening::Handshake) && !Greet(fd, &ssl, greet)) {
            close(fd);
            return {-1, nullptr, {}};
        }
        Held h{fd, ssl, Clock::now()};
        h.next = h.at;
        return h;
    }

    // The trickle's next byte when it is due; false when the server closed
    // the connection.
    bool Trickle(Held* h, Clock::time_point now)
    {
        if ((m_opening != Opening::TrickledHello && m_opening != Opening::TrickledRequest) || now < h->next)
            return true;
        h->next = now + m_trickle;
        if (m_opening == Opening::TrickledHello) {
            static const unsigned char kHello[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xfc, 0x03, 0x03};
            unsigned char byte = h->sent < sizeof(kHello) ? kHello[h->sent] : 0;
            ++h->sent;
            return send(h->fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 || errno == EAGAIN;
        }
        unsigned char header[SCA_NET_HEADER_SIZE] = {};
        SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, 1, 60000);
        unsigned char byte = h->sent < sizeof(header) ? header[h->sent] : 0;
        ++h->sent;
        return SSL_write(h->ssl, &byte, 1) == 1;
    }

    // The TLS handshake, and the greeting when greet.
    bool Greet(int fd, SSL** out, bool greet)
    {
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        unsigned char hello[SCA_NET_HEADER_SIZE + 16] = {};
        SCA_NetPutFrameHeader(hello, SCA_NET_HELLO, 0, 16);
        hello[SCA_NET_HEADER_SIZE] = 1;
        hello[SCA_NET_HEADER_SIZE + 8] = 1;
        if (SSL_connect(ssl) == 1 &&
            (!greet || SSL_write(ssl, hello, sizeof(hello)) == static_cast<int>(sizeof(hello)))) {
            *out = ssl;
            return true;
        }
        SSL_free(ssl);
        return false;
    }

    static void Drop(const Held& h)
    {
        if (h.ssl)
            SSL_free(h.ssl);
        close(h.fd);
    }

    int m_port;
    std::function<std::string(long)> m_sourceOf;
    Opening m_opening;
    int m_holdSeconds;
    Clock::duration m_trickle;
    long m_maxQueued;
    int m_burstMs;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_opened{0};
    std::vector<std::thread> m_threads;
};

// The n-th of the loopback addresses the tests keep for connections from
// addresses a server never saw: 127.64.0.1 on, never one of the 127.0.x.y
// the tests name.
inline std::string NeverSeenV4Address(long n)
{
    unsigned long a = 0x7f400001ul + static_cast<unsigned long>(n) % 0x3ffffeul;
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xff) + "." + std::to_string((a >> 8) & 0xff) +
           "." + std::to_string(a & 0xff);
}

} // namespace pelmr_test
