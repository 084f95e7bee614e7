// Identities of the control connection: the server's self-signed certificate
// and key, and the certificates a client has pinned.
//
// The server keeps "control.key" (mode 0600) and "control.crt" in its data
// root, makes both at first start and reuses them; a damaged file stops it,
// naming the file. A client keeps "known_servers" (mode 0600) in its data
// root: one line "host port fingerprint" per server it has met, the
// fingerprint being the SHA-256 of the certificate (upper-case hex). The first
// connection to a host and port adds its line; a later certificate that does
// not match is refused until that line is deleted. The file is rewritten
// whole and renamed into place under a lock, and a file that does not read
// cleanly is never taken as empty.
#pragma once

#include "SCA_Types.h"

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

constexpr const char SCA_NET_KEY_FILE[] = "control.key";
constexpr const char SCA_NET_CERT_FILE[] = "control.crt";
constexpr const char SCA_NET_PIN_FILE[] = "known_servers";

// TLS 1.3 server context with the identity kept in dir (made when missing).
// Null with an error code on failure (reported, naming the file).
SSL_CTX* SCA_NetMakeServerContext(const std::string& dir, SCA_ULONG* error);

// The same identity as PEM texts (certificate, and the key in PKCS#8), for
// the web server's TLS library. 1, or 0 with an error code (reported).
int SCA_NetLoadIdentityPem(const std::string& dir, std::string* certPem, std::string* keyPem, SCA_ULONG* error);

// The shared TLS 1.3 client context; it checks no chain, the pin decides.
SSL_CTX* SCA_NetClientContext();

// Checks the fingerprint against the pin of host and port in the current data
// root, adding the pin at first meeting. 1, or 0 with an error code (the
// reason reported).
int SCA_NetCheckPin(const char* host, SCA_USHORT port, const char* fingerprint, SCA_ULONG* error);

// Path of the pin file of the current data root.
std::string SCA_NetPinFilePath();
