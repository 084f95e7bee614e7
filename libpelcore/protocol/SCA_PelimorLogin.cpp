/*
 * Turns the two ends' start and connect times, and for the signature also the user's credentials,
 * into texts that client and server must derive byte for byte alike. No state is kept between
 * calls, so equal inputs give equal texts. Both builders refuse null pointers and a zero size with
 * 0.
 */
#include "SCA_PelimorLogin.h"

#include "SCA_Digest.h"
#include "SCA_NetTransport.h"
#include "SCA_WipeGuard.h"

#include <cstdio>
#include <cstring>
#include <string>

int SCA_PelimorLogin::BuildKeyText(SCA_NetTransport* transport, int which, char* buffer, SCA_ULONG size)
{
    if (!transport || !buffer || size == 0)
        return 0;
    SCA_UINT64 server[2] = {transport->GetServerStartTime(), transport->GetServerConnectTime()};
    SCA_UINT64 client[2] = {transport->GetClientStartTime(), transport->GetClientConnectTime()};
    // Any value other than SCA_LOGIN_KEY_DATA selects the server-first order.
    const SCA_UINT64* first = which == SCA_LOGIN_KEY_DATA ? client : server;
    const SCA_UINT64* second = which == SCA_LOGIN_KEY_DATA ? server : client;
    int n = std::snprintf(buffer, size, SCA_FMT_U64 SCA_FMT_U64 SCA_FMT_U64 SCA_FMT_U64, first[0], first[1], second[0],
                          second[1]);
    // snprintf returns the full length wanted, so 80 digits pass with size 81 but fail with 80; a
    // cut key text is emptied.
    if (n < 0 || static_cast<SCA_ULONG>(n) >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

int SCA_PelimorLogin::BuildSignature(const char* userName, const char* password, SCA_UINT64 serverStart,
                                     SCA_UINT64 serverConnect, char* buffer, SCA_ULONG size)
{
    if (!userName || !password || !buffer || size == 0 || std::strlen(userName) > SCA_LOGIN_TEXT_MAX ||
        std::strlen(password) > SCA_LOGIN_TEXT_MAX)
        return 0;
    // Two 64-bit numbers take at most 40 digits, so 48 bytes always suffice.
    char numbers[48];
    std::snprintf(numbers, sizeof(numbers), SCA_FMT_U64 SCA_FMT_U64, serverStart, serverConnect);
    std::string source;
    // Declared after source, hence destroyed first, while the string still exists.
    SCA_WipeGuard wipeSource(source);
    // Sized once, so no copy of the password is left behind by growing.
    source.reserve(std::strlen(userName) + std::strlen(password) + sizeof(numbers) + 2);
    source.append(userName).append("_").append(numbers).append("_").append(password);
    return SCA_CalcSigSHA256(source.data(), static_cast<SCA_ULONG>(source.size()), buffer, size);
}

std::string SCA_PelimorLogin::WaitText(SCA_ULONG seconds)
{
    const std::string told = "Too many failed logins from this address: try again ";
    // 64 still reads "in 64 s"; 65 reads "later".
    if (seconds > SCA_LOGIN_RETRY_AFTER_MAX)
        return told + "later";
    return told + "in " + std::to_string(seconds) + " s";
}
