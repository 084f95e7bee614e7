#pragma once
// A raw TLS connection to the web port from a source address of the
// bench's choosing (127.0.0.x, or an address of the test /64), for attacks
// that write requests by hand: slow bodies, uploads, slow readers, floods.

#include "SourceAddress.h"

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace web_bench {

struct SourceTls {
    int fd = -1;
    SSL* ssl = nullptr;
    // The handshake done within seconds (each read and write bounded the
    // same); smallWindow asks for a 4 KiB receive buffer and small segments,
    // as a peer that reads slowly has.
    SourceTls(SSL_CTX* ctx, int port, const std::string& source, bool smallWindow = false, int seconds = 10)
    {
        fd = pelmr_test::ConnectFrom(source, port, [&](int s) {
            if (!smallWindow)
                return;
            int bytes = 4096, segment = 536;
            setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
            setsockopt(s, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
        });
        if (fd < 0)
            return;
        timeval limit{seconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) != 1) {
            SSL_free(ssl);
            ssl = nullptr;
        }
    }
    ~SourceTls()
    {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            close(fd);
    }
    SourceTls(const SourceTls&) = delete;
    SourceTls& operator=(const SourceTls&) = delete;

    // Writes all of data (in pieces of 64 KiB); false when the connection
    // failed or a write did.
    bool Send(const std::string& data)
    {
        for (std::size_t done = 0; ssl && done < data.size();) {
            int n = SSL_write(ssl, data.data() + done,
                              static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 16)));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return ssl != nullptr;
    }
    // The status of the answer's first line (0 when none came).
    int Status()
    {
        std::string got;
        char buf[4096];
        while (ssl && got.find("\r\n") == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof(buf));
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got.compare(0, 5, "HTTP/") == 0 && got.size() > 12 ? std::atoi(got.c_str() + 9) : 0;
    }
};

} // namespace web_bench
