// The login cipher keys and signature that both ends of the control
// connection build, each from its own transport: the client in
// SCA_PelimorInterface::Login, the server's agent in LoginEx2. Nothing here
// is ever sent or stored.
#pragma once

#include "SCA_Types.h"

#include <string>

class SCA_NetTransport;

// Which login object a key text enciphers.
constexpr int SCA_LOGIN_KEY_DATA = 0; // "LoginData", client to server
constexpr int SCA_LOGIN_KEY_RESULTS = 1; // "LoginResults", server to client

// Longest user name and password a login carries, in bytes.
constexpr SCA_ULONG SCA_LOGIN_TEXT_MAX = SCA_NAME_SIZE - 1;
// Longest enciphered "LoginData" a server opens, in bytes of its sealed text:
// its three texts of at most SCA_NAME_SIZE bytes take some 1.2 KB sealed.
constexpr SCA_ULONG SCA_LOGIN_SEALED_MAX = 4096;
// The seconds "LoginResults" names when the server refused a login unchecked
// because failed logins came just before ("RetryAfter", u32): the try was
// not looked at, and may be made again after them. Absent otherwise; a
// client that does not read it sees a failed login.
constexpr const char SCA_LOGIN_RETRY_AFTER[] = "RetryAfter";
// The longest wait the server's login throttle asks, in seconds. A client
// believes no longer one: past it, it says "later" (WaitText).
constexpr SCA_ULONG SCA_LOGIN_RETRY_AFTER_MAX = 64;

class SCA_PelimorLogin {
public:
    // The key text of the connection: its four numbers in decimal, run
    // together; for "LoginData" client start, client connect, server start,
    // server connect, for "LoginResults" server start, server connect, client
    // start, client connect. 1, or 0 when the buffer (at least 81 bytes) is
    // too small.
    static int BuildKeyText(SCA_NetTransport* transport, int which, char* buffer, SCA_ULONG size);

    // The "AuthSig" of a user: the SHA-256 signature text of
    // "<user>_<server start><server connect>_<password>". 1, or 0 when the
    // buffer is too small or a text is over SCA_LOGIN_TEXT_MAX bytes. The
    // source text is wiped after use.
    static int BuildSignature(const char* userName, const char* password, SCA_UINT64 serverStart,
                              SCA_UINT64 serverConnect, char* buffer, SCA_ULONG size);

    // What a client tells its user when the server refused a login unchecked
    // and asked it to wait that many seconds (SCA_PelimorInterface::
    // GetLoginWait): not a wrong password, a try too soon; "try again later"
    // for a wait over SCA_LOGIN_RETRY_AFTER_MAX, which no throttle of ours
    // asks.
    static std::string WaitText(SCA_ULONG seconds);
};
