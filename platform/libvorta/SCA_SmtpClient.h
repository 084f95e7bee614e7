// Mail through an SMTP server, over libcurl.
//
// Connect opens one connection and carries it through the greeting, EHLO,
// STARTTLS and the login, so a wrong server, port, certificate or password
// fails there; SendMessage then writes the envelope and the message on that
// same connection. Each client is one connection for one message: a failed
// send is not retried.
//
// Connect modes: 1 "TLS" (STARTTLS required) and 2 "SSL" (TLS from the
// first byte) use TLS whatever the secure flag says; a server without it
// is never sent the login. 0 "TLS, If Available" with the secure flag set
// uses STARTTLS when the server offers it, else the session stays in clear,
// the login included; with the flag off (and for a mode not known) the
// session is plain SMTP. Certificates are verified against the system
// store and, when PELMR_SMTP_CA_FILE names one, that file's authorities as
// well.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

#include <atomic>
#include <string>

class SCA_StringList;
class SCA_ProgressObj;

enum {
    SCA_SMTP_CONNECT_TLS_IF_AVAILABLE = 0,
    SCA_SMTP_CONNECT_TLS = 1,
    SCA_SMTP_CONNECT_SSL = 2,
};

// Body format of SendMessage: 1 plain text, anything else HTML.
enum {
    SCA_SMTP_BODY_HTML = 0,
    SCA_SMTP_BODY_TEXT = 1,
};

class SCA_SmtpClient : public SCA_Object {
public:
    SCA_SmtpClient();
    ~SCA_SmtpClient() override;

    // Connects and logs in (login nonzero: with account and password).
    // 1 on success; 0 with the reason in GetErrorText, which never holds the
    // password.
    int Connect(const char* server, SCA_ULONG port, const char* account, const char* password, int login, int secure,
                SCA_ULONG connectMode);

    // Sends one message to the recipients of to (separated by ',' or ';')
    // with the lines as its body, joined by line ends. 1 when the server took
    // it. The progress object is not used.
    int SendMessage(const char* from, const char* to, const char* subject, SCA_StringList* lines, int format,
                    SCA_ProgressObj* progress);
    // The same with a file attached; the body is HTML unless format is 1.
    // attachType is the attachment's content type ("application/pdf"),
    // application/octet-stream when null or empty; a type holding a control
    // character is refused and nothing is sent.
    int SendMessage(const char* from, const char* to, const char* subject, SCA_StringList* lines, int format,
                    const char* attachPath, const char* attachType, SCA_ProgressObj* progress);
    int SendMessageA(const char* from, const char* to, const char* subject, SCA_StringList* lines, int format,
                     SCA_ProgressObj* progress)
    {
        return SendMessage(from, to, subject, lines, format, progress);
    }
    int SendMessageA(const char* from, const char* to, const char* subject, SCA_StringList* lines, int format,
                     const char* attachPath, const char* attachType, SCA_ProgressObj* progress)
    {
        return SendMessage(from, to, subject, lines, format, attachPath, attachType, progress);
    }

    // Says goodbye and closes the connection; harmless when not connected.
    void Disconnect();
    int IsConnected() const { return m_curl != nullptr; }

    const char* GetErrorText() const { return m_error.c_str(); }

    // Takes the first whole reply from the bytes received so far: one or
    // more lines "NNN-text", the last "NNN text" or "NNN", each ended by
    // CR LF. 1 with its code and its lines' texts joined by spaces, the reply
    // removed from pending; 0 when pending holds no whole reply yet; -1 when
    // the bytes break the protocol (a line without its three-digit code, or
    // a reply longer than 64 KiB).
    static int TakeReply(std::string* pending, int* code, std::string* text);

    // Time limits of the connection and of each answer the server owes, in
    // milliseconds (defaults 20 s and 60 s).
    void SetTimeouts(SCA_ULONG connectMs, SCA_ULONG answerMs);

    // A flag of the owner's: once it is nonzero, a connect or an answer
    // being waited for gives up within about 100 ms (a stop of the server
    // does not wait for a stalled mail server).
    void SetCancelFlag(const std::atomic<int>* cancel) { m_cancel = cancel; }

private:
    int Send(const char* from, const char* to, const char* subject, SCA_StringList* lines, int format,
             const char* attachPath, const char* attachType);
    int Command(const std::string& line, int expected, std::string* reply = nullptr);
    int Write(const char* data, size_t size);
    int ReadReply(int* code, std::string* text);
    int Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Canceled() const { return m_cancel && m_cancel->load() != 0; }
    // Waits for the socket as poll does, in slices, giving up when canceled.
    int WaitSocket(int sock, short events, long long deadline);

    void* m_curl = nullptr;
    std::string m_pending; // bytes received past the last reply
    std::string m_error;
    SCA_ULONG m_connectMs = 20000;
    SCA_ULONG m_answerMs = 60000;
    const std::atomic<int>* m_cancel = nullptr;

    SCA_SmtpClient(const SCA_SmtpClient&) = delete;
    SCA_SmtpClient& operator=(const SCA_SmtpClient&) = delete;
};
