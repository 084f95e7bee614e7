// A plain HTTP/1.1 client over a raw socket on the loopback, for tests that
// must send what a browser would not (long URLs, huge headers, declared
// lengths without a body) and see the server's exact answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace pelmr_test {

struct HttpAnswer {
    int status = 0; // 0: closed without an answer
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string Header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A connected socket from the source address (127.0.0.x) to 127.0.0.1:port;
// -1 on failure.
inline int HttpConnect(int port, const char* source = "127.0.0.1")
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, source, &src.sin_addr);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(port));
    dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool HttpSendAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The answer in raw bytes: status, headers and what follows the head.
inline HttpAnswer HttpParseAnswer(const std::string& raw)
{
    HttpAnswer a;
    std::size_t end = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos)
        return a;
    a.status = std::atoi(raw.c_str() + 9);
    std::size_t pos = raw.find("\r\n") + 2;
    while (pos < end) {
        std::size_t eol = raw.find("\r\n", pos);
        std::string line = raw.substr(pos, eol - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::size_t v = line.find_first_not_of(' ', colon + 1);
            a.headers[name] = v == std::string::npos ? "" : line.substr(v);
        }
        pos = eol + 2;
    }
    a.body = raw.substr(end + 4);
    return a;
}

// Reads until the peer closes (at most limitMs of silence) and parses the
// first answer.
inline HttpAnswer HttpReadAnswer(int fd, int limitMs = 30000)
{
    std::string raw;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limitMs) <= 0)
            break;
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        raw.append(buf, static_cast<std::size_t>(n));
    }
    return HttpParseAnswer(raw);
}

// Reads one answer by its Content-Length and leaves the connection open for
// the next request; status 0 when the peer closed (or kept silent limitMs)
// before the answer was whole.
inline HttpAnswer HttpReadOneAnswer(int fd, int limitMs = 30000)
{
    std::string raw;
    char c;
    while (raw.size() < 4 || raw.compare(raw.size() - 4, 4, "\r\n\r\n") != 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limitMs) <= 0 || recv(fd, &c, 1, 0) != 1)
            return {};
        raw += c;
    }
    HttpAnswer head = HttpParseAnswer(raw);
    std::size_t length = static_cast<std::size_t>(std::atoll(head.Header("content-length").c_str()));
    char buf[65536];
    while (head.body.size() < length) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limitMs) <= 0)
            return {};
        ssize_t n = recv(fd, buf, std::min(sizeof(buf), length - head.body.size()), 0);
        if (n <= 0)
            return {};
        head.body.append(buf, static_cast<std::size_t>(n));
    }
    return head;
}

// True when the peer has closed the connection (reads its end of stream
// within limitMs); data still unread counts as open.
inline bool HttpPeerClosed(int fd, int limitMs = 30000)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, limitMs) <= 0)
        return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK) <= 0;
}

// One request on a new connection ("Connection: close" is added).
inline HttpAnswer HttpExchange(int port, const std::string& method, const std::string& target,
                               const std::string& extraHeaders = "", const std::string& body = "",
                               const char* source = "127.0.0.1")
{
    int fd = HttpConnect(port, source);
    if (fd < 0)
        return {};
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
    if (!body.empty() || method == "POST")
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    req += "\r\n" + body;
    HttpAnswer a;
    if (HttpSendAll(fd, req))
        a = HttpReadAnswer(fd);
    close(fd);
    return a;
}

} // namespace pelmr_test
