#include "SCA_SmtpClient.h"

#include "SCA_Report.h"
#include "SCA_SharedLibrary.h"
#include "SCA_StringList.h"
#include "SCA_Utf8.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libcurl and the libraries under it take some 4 MB of every process that
// loads them, while most runs send no mail: the library is loaded by the
// first connect and stays for the process.
class CurlLibrary {
public:
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_send) send = nullptr;
    decltype(&curl_easy_recv) recv = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;

    // The loaded and initialised library, or null when it or one of its
    // functions is missing. The first call loads it (curl_global_init is
    // not thread-safe on every build: it runs once, under the static's
    // initialisation).
    static const CurlLibrary* Get()
    {
        static const CurlLibrary library;
        return library.m_loaded ? &library : nullptr;
    }

private:
    CurlLibrary()
    {
        const SCA_SharedLibrary& lib = m_library;
        m_loaded = lib.Bind("curl_global_init", &globalInit) && lib.Bind("curl_easy_init", &init) &&
                   lib.Bind("curl_easy_setopt", &setopt) && lib.Bind("curl_easy_perform", &perform) &&
                   lib.Bind("curl_easy_cleanup", &cleanup) && lib.Bind("curl_easy_getinfo", &getinfo) &&
                   lib.Bind("curl_easy_send", &send) && lib.Bind("curl_easy_recv", &recv) &&
                   lib.Bind("curl_easy_strerror", &strerror);
        if (m_loaded)
            globalInit(CURL_GLOBAL_DEFAULT);
    }

    SCA_SharedLibrary m_library{"libcurl.so.4"}; // curl_global_cleanup would have to run before closing it
    bool m_loaded = false;
};

// The library of a client that has connected: loaded then.
const CurlLibrary& Curl()
{
    return *CurlLibrary::Get();
}

CURL* Handle(void* p)
{
    return static_cast<CURL*>(p);
}

long long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Progress callback of the connect: a nonzero answer aborts it.
int ConnectProgress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* flag = static_cast<const std::atomic<int>*>(cancel);
    return flag && flag->load() != 0 ? 1 : 0;
}

std::string Base64(const unsigned char* data, size_t size)
{
    std::string out(4 * ((size + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Base64 in lines of 76 characters, as MIME bodies want them.
void AppendBase64Lines(std::string& out, const unsigned char* data, size_t size)
{
    for (size_t pos = 0; pos < size; pos += 57) {
        size_t n = size - pos < 57 ? size - pos : 57;
        out += Base64(data + pos, n);
        out += "\r\n";
    }
}

// Header values never carry line ends (a CR or LF would start a header of
// the sender's choosing) nor other control characters.
std::string HeaderSafe(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    }
    return out;
}

bool IsAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// A header text as it may stand in a header: plain when ASCII, otherwise as
// UTF-8 encoded words (RFC 2047), each holding whole characters.
std::string EncodeHeaderText(const char* text)
{
    std::string safe = HeaderSafe(text);
    if (IsAscii(safe))
        return safe;
    std::string utf8 = SCA_Utf8ForDisplay(safe);
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t end = pos;
        // 45 bytes give 60 base64 characters: the word stays under 76.
        while (end < utf8.size()) {
            size_t len = 1;
            unsigned char c = static_cast<unsigned char>(utf8[end]);
            if (c >= 0xF0)
                len = 4;
            else if (c >= 0xE0)
                len = 3;
            else if (c >= 0xC0)
                len = 2;
            if (end + len - pos > 45)
                break;
            end += len;
        }
        if (end == pos)
            end = pos + 1;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(reinterpret_cast<const unsigned char*>(utf8.data() + pos), end - pos) + "?=";
        pos = end;
    }
    return out;
}

// One address as the envelope and the headers take it: no spaces, angle
// brackets, quotes or control characters, one '@' with text on both sides.
bool ValidAddress(const std::string& a)
{
    if (a.empty() || a.size() > 254)
        return false;
    size_t at = a.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == a.size() || a.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == ';' || c == '(' ||
            c == ')' || c == '\\')
            return false;
    return true;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SplitAddresses(const char* text, std::vector<std::string>* out)
{
    std::string all = text ? text : "";
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find_first_of(",;", pos);
        if (end == std::string::npos)
            end = all.size();
        std::string a = Trim(all.substr(pos, end - pos));
        if (!a.empty()) {
            if (!ValidAddress(a))
                return false;
            out->push_back(a);
        }
        pos = end + 1;
    }
    return !out->empty();
}

std::string DateHeader()
{
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char text[64];
    // The names of days and months are fixed English words whatever the locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    long off = tm.tm_gmtoff / 60;
    char sign = off < 0 ? '-' : '+';
    if (off < 0)
        off = -off;
    snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
             months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, off / 60, off % 60);
    return text;
}

std::string RandomToken()
{
    unsigned char bytes[12];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        memset(bytes, 0x5A, sizeof(bytes));
    std::string out;
    char hex[3];
    for (unsigned char b : bytes) {
        snprintf(hex, sizeof(hex), "%02x", b);
        out += hex;
    }
    return out;
}

std::string BaseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The body lines joined by CRLF, as valid UTF-8.
std::string BodyText(SCA_StringList* lines)
{
    std::string body;
    if (!lines)
        return body;
    for (SCA_ULONG i = 0; i < lines->Count(); ++i) {
        const char* line = lines->GetString(i);
        std::string l = line ? line : "";
        if (!SCA_IsValidUtf8(l))
            l = SCA_Utf8ForDisplay(l);
        // A line of the body never ends the message early: line ends inside
        // a line become proper line ends.
        for (char& c : l)
            if (c == '\r')
                c = ' ';
        size_t p = 0;
        while ((p = l.find('\n', p)) != std::string::npos) {
            l.replace(p, 1, "\r\n");
            p += 2;
        }
        body += l;
        body += "\r\n";
    }
    return body;
}

} // namespace

SCA_SmtpClient::SCA_SmtpClient()
{
    m_status = 1;
}

SCA_SmtpClient::~SCA_SmtpClient()
{
    Disconnect();
}

void SCA_SmtpClient::SetTimeouts(SCA_ULONG connectMs, SCA_ULONG answerMs)
{
    m_connectMs = connectMs ? connectMs : 1;
    m_answerMs = answerMs ? answerMs : 1;
}

int SCA_SmtpClient::Fail(const char* format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    m_error = text;
    return 0;
}

int SCA_SmtpClient::Connect(const char* server, SCA_ULONG port, const char* account, const char* password, int login,
                            int secure, SCA_ULONG connectMode)
{
    Disconnect();
    m_error.clear();
    m_pending.clear();
    if (!server || !*server)
        return Fail("no SMTP server given");
    for (const char* p = server; *p; ++p)
        if (static_cast<unsigned char>(*p) <= 0x20 || *p == '/' || *p == '@' || *p == '?' || *p == '#')
            return Fail("invalid SMTP server name");
    if (port == 0 || port > 65535)
        return Fail("invalid SMTP server port - %lu", static_cast<unsigned long>(port));
    if (secure && connectMode > SCA_SMTP_CONNECT_SSL)
        return Fail("invalid SMTP connect mode - %lu", static_cast<unsigned long>(connectMode));

    if (!CurlLibrary::Get())
        return Fail("cannot load libcurl (libcurl.so.4)");
    CURL* curl = Curl().init();
    if (!curl)
        return Fail("cannot create the SMTP session");
    // A mode that names TLS gets it whatever the secure flag says: the flag
    // only decides whether "TLS, If Available" tries STARTTLS at all.
    bool implicitTls = connectMode == SCA_SMTP_CONNECT_SSL;
    // An IPv6 literal needs its brackets in the address.
    std::string host = server;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(port);
    char errbuf[CURL_ERROR_SIZE] = "";
    Curl().setopt(curl, CURLOPT_URL, url.c_str());
    Curl().setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    Curl().setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    Curl().setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectMs));
    // The greeting, EHLO, STARTTLS and the login all happen in the connect.
    Curl().setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_connectMs + m_answerMs));
    Curl().setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (connectMode == SCA_SMTP_CONNECT_TLS || connectMode == SCA_SMTP_CONNECT_SSL)
        Curl().setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    else if (secure)
        Curl().setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    else
        Curl().setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    Curl().setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* ca = getenv("PELMR_SMTP_CA_FILE"); ca && *ca) {
        // The named authorities come on top of the system's own.
        Curl().setopt(curl, CURLOPT_CAINFO, ca);
        Curl().setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    if (m_cancel) {
        Curl().setopt(curl, CURLOPT_NOPROGRESS, 0L);
        Curl().setopt(curl, CURLOPT_XFERINFOFUNCTION, ConnectProgress);
        Curl().setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<int>*>(m_cancel));
    }
    if (login) {
        Curl().setopt(curl, CURLOPT_USERNAME, account ? account : "");
        Curl().setopt(curl, CURLOPT_PASSWORD, password ? password : "");
    }
    CURLcode rc = Curl().perform(curl);
    // The buffer lives in this frame only: the handle kept for the commands
    // after this must not write into it.
    Curl().setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    if (rc != CURLE_OK) {
        // curl's texts name the server and the step, never the password.
        Fail("cannot connect to %s:%lu - %s", server, static_cast<unsigned long>(port),
             errbuf[0] ? errbuf : Curl().strerror(rc));
        Curl().cleanup(curl);
        return 0;
    }
    m_curl = curl;
    return 1;
}

void SCA_SmtpClient::Disconnect()
{
    if (!m_curl)
        return;
    // A polite QUIT, without waiting long for the answer.
    SCA_ULONG answer = m_answerMs;
    m_answerMs = answer < 2000 ? answer : 2000;
    Command("QUIT\r\n", 221);
    m_answerMs = answer;
    Curl().cleanup(Handle(m_curl));
    m_curl = nullptr;
    m_pending.clear();
}

int SCA_SmtpClient::WaitSocket(int sock, short events, long long deadline)
{
    for (;;) {
        if (Canceled())
            return 0;
        long long left = deadline - NowMs();
        if (left <= 0)
            return 0;
        pollfd pfd{sock, events, 0};
        int n = poll(&pfd, 1, static_cast<int>(left < 100 ? left : 100));
        if (n != 0)
            return 1;
    }
}

int SCA_SmtpClient::Write(const char* data, size_t size)
{
    curl_socket_t sock = CURL_SOCKET_BAD;
    Curl().getinfo(Handle(m_curl), CURLINFO_ACTIVESOCKET, &sock);
    long long deadline = NowMs() + m_answerMs;
    while (size > 0) {
        size_t sent = 0;
        CURLcode rc = Curl().send(Handle(m_curl), data, size, &sent);
        if (rc == CURLE_AGAIN) {
            if (sock == CURL_SOCKET_BAD || !WaitSocket(static_cast<int>(sock), POLLOUT, deadline))
                return Canceled() ? Fail("the mail was canceled") : Fail("the SMTP server takes no data (time-out)");
            continue;
        }
        if (rc != CURLE_OK)
            return Fail("cannot send to the SMTP server - %s", Curl().strerror(rc));
        data += sent;
        size -= sent;
    }
    return 1;
}

int SCA_SmtpClient::TakeReply(std::string* pending, int* code, std::string* text)
{
    // A server that never ends its reply must not make it grow without end.
    constexpr size_t kMaxReply = 65536;
    size_t pos = 0;
    size_t eol;
    while ((eol = pending->find("\r\n", pos)) != std::string::npos && eol < kMaxReply) {
        const char* line = pending->data() + pos;
        size_t length = eol - pos;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (length < 3 || !digit(line[0]) || !digit(line[1]) || !digit(line[2]) ||
            (length > 3 && line[3] != ' ' && line[3] != '-'))
            return -1;
        if (length == 3 || line[3] == ' ') {
            *code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
            text->clear();
            for (size_t at = 0; at <= pos;) {
                size_t end = pending->find("\r\n", at);
                if (!text->empty())
                    *text += ' ';
                if (end - at > 4)
                    text->append(*pending, at + 4, end - at - 4);
                at = end + 2;
            }
            pending->erase(0, eol + 2);
            return 1;
        }
        pos = eol + 2;
    }
    return pending->size() >= kMaxReply ? -1 : 0;
}

int SCA_SmtpClient::ReadReply(int* code, std::string* text)
{
    curl_socket_t sock = CURL_SOCKET_BAD;
    Curl().getinfo(Handle(m_curl), CURLINFO_ACTIVESOCKET, &sock);
    long long deadline = NowMs() + m_answerMs;
    text->clear();
    for (;;) {
        int taken = TakeReply(&m_pending, code, text);
        if (taken > 0)
            return 1;
        if (taken < 0)
            return Fail("the SMTP server answered out of protocol");
        char buf[4096];
        size_t got = 0;
        CURLcode rc = Curl().recv(Handle(m_curl), buf, sizeof(buf), &got);
        if (rc == CURLE_AGAIN) {
            if (sock == CURL_SOCKET_BAD || !WaitSocket(static_cast<int>(sock), POLLIN, deadline))
                return Canceled() ? Fail("the mail was canceled") : Fail("the SMTP server does not answer (time-out)");
            continue;
        }
        if (rc != CURLE_OK)
            return Fail("cannot read from the SMTP server - %s", Curl().strerror(rc));
        if (got == 0)
            return Fail("the SMTP server closed the connection");
        m_pending.append(buf, got);
    }
}

int SCA_SmtpClient::Command(const std::string& line, int expected, std::string* reply)
{
    if (!m_curl)
        return Fail("not connected to an SMTP server");
    if (!Write(line.data(), line.size()))
        return 0;
    int code = 0;
    std::string text;
    if (!ReadReply(&code, &text))
        return 0;
    if (reply)
        *reply = text;
    // 250 and 251 both accept a recipient.
    if (code != expected && !(expected == 250 && code == 251)) {
        std::string verb = line.substr(0, line.find_first_of(" :\r"));
        return Fail("the SMTP server refused %s - %d %s", verb.c_str(), code, text.c_str());
    }
    return 1;
}

int SCA_SmtpClient::SendMessage(const char* from, const char* to, const char* subject, SCA_StringList* lines,
                                int format, SCA_ProgressObj*)
{
    return Send(from, to, subject, lines, format, nullptr, nullptr);
}

int SCA_SmtpClient::SendMessage(const char* from, const char* to, const char* subject, SCA_StringList* lines,
                                int format, const char* attachPath, const char* attachType, SCA_ProgressObj*)
{
    if (!attachPath || !*attachPath)
        return Fail("no attachment given");
    if (!attachType || !*attachType)
        attachType = "application/octet-stream";
    // The type goes into a header line as it is: a line end in it would
    // start a header of its own.
    if (HeaderSafe(attachType) != attachType)
        return Fail("invalid attachment type - %s", HeaderSafe(attachType).c_str());
    return Send(from, to, subject, lines, format, attachPath, attachType);
}

int SCA_SmtpClient::Send(const char* from, const char* to, const char* subject, SCA_StringList* lines, int format,
                         const char* attachPath, const char* attachType)
{
    m_error.clear();
    if (!m_curl)
        return Fail("not connected to an SMTP server");
    std::string sender = Trim(from ? from : "");
    if (!ValidAddress(sender))
        return Fail("invalid sender address - %s", HeaderSafe(from).c_str());
    std::vector<std::string> recipients;
    if (!SplitAddresses(to, &recipients))
        return Fail("invalid recipient address - %s", HeaderSafe(to).c_str());

    // The attachment is read whole before the envelope starts, so a file that
    // cannot be read sends nothing.
    std::string attachment;
    if (attachPath) {
        int fd = open(attachPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0)
            return Fail("cannot open the attachment %s - %s", attachPath, strerror(errno));
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return Fail("the attachment %s is not a regular file", attachPath);
        }
        attachment.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < attachment.size()) {
            ssize_t n = read(fd, attachment.data() + done, attachment.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        if (done != attachment.size())
            return Fail("cannot read the attachment %s", attachPath);
    }

    std::string body = BodyText(lines);
    const char* bodyType = format == SCA_SMTP_BODY_TEXT ? "text/plain; charset=UTF-8" : "text/html; charset=UTF-8";
    std::string toHeader;
    for (const std::string& r : recipients)
        toHeader += (toHeader.empty() ? "" : ", ") + r;
    const char* at = strchr(sender.c_str(), '@');

    std::string msg;
    msg += "Date: " + DateHeader() + "\r\n";
    msg += "From: " + sender + "\r\n";
    msg += "To: " + toHeader + "\r\n";
    msg += "Subject: " + EncodeHeaderText(subject) + "\r\n";
    msg += "Message-ID: <" + RandomToken() + (at ? at : "@localhost") + ">\r\n";
    msg += "MIME-Version: 1.0\r\n";
    if (!attachPath) {
        msg += std::string("Content-Type: ") + bodyType + "\r\n";
        msg += "Content-Transfer-Encoding: base64\r\n\r\n";
        AppendBase64Lines(msg, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    } else {
        std::string boundary = "=_pelmr_" + RandomToken();
        std::string name = EncodeHeaderText(BaseName(attachPath).c_str());
        msg += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        msg += "--" + boundary + "\r\n";
        msg += std::string("Content-Type: ") + bodyType + "\r\n";
        msg += "Content-Transfer-Encoding: base64\r\n\r\n";
        AppendBase64Lines(msg, reinterpret_cast<const unsigned char*>(body.data()), body.size());
        msg += "--" + boundary + "\r\n";
        msg += std::string("Content-Type: ") + attachType + "; name=\"" + name + "\"\r\n";
        msg += "Content-Transfer-Encoding: base64\r\n";
        msg += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        AppendBase64Lines(msg, reinterpret_cast<const unsigned char*>(attachment.data()), attachment.size());
        msg += "--" + boundary + "--\r\n";
    }
    // Every line of the message is header text or base64: none starts with a
    // dot, so the data needs no dot-stuffing.
    msg += ".\r\n";

    if (!Command("MAIL FROM:<" + sender + ">\r\n", 250))
        return 0;
    for (const std::string& r : recipients)
        if (!Command("RCPT TO:<" + r + ">\r\n", 250))
            return 0;
    if (!Command("DATA\r\n", 354))
        return 0;
    return Command(msg, 250);
}
