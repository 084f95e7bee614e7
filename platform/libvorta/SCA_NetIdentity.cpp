/*
 * Gives the server its TLS key and self-signed certificate, and lets a client recognise a server
 * by a remembered fingerprint. On the server side LoadOrMakeIdentity reads the two PEM files or
 * makes them, and the result goes into a TLS 1.3 context or out as PEM text. The client context
 * accepts whatever certificate the handshake brings, so the identity of the server rests on
 * SCA_NetCheckPin, which the caller has to ask with the offered fingerprint before it uses the
 * connection. Pins live in a text file, one server per line, changed only under a lock.
 */
#include "SCA_NetIdentity.h"

#include "SCA_DataRoot.h"
#include "SCA_NetErrors.h"
#include "SCA_Report.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void SetIdentityError(SCA_ULONG* error, SCA_ULONG code)
{
    if (error)
        *error = code;
}

// unique_ptr does not call its deleter for a null pointer, so an empty FilePtr never reaches
// fclose, which does not accept null.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using CertPtr = std::unique_ptr<X509, CertFree>;

// Opens path for reading without following a link; null with errno set.
FilePtr OpenRead(const std::string& path)
{
    // With O_NOFOLLOW a symbolic link as the last part of the path fails with ELOOP, not ENOENT,
    // so the callers treat it as an error and not as a missing file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds; after that fclose closes it.
    if (!f)
        close(fd);
    return FilePtr(f);
}

// Writes text to a temporary file beside path and links it into place
// without replacing a file that exists (replace == false) or renames it over
// the old one. 1 or 0 (errno set).
int WriteWhole(const std::string& path, const std::string& text, mode_t mode, bool replace)
{
    // The temporary file lies in the same directory because rename and link work only within one
    // file system.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return 0;
    // Sets the mode exactly, whatever the umask, before any text is in the file.
    fchmod(fd, mode);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The text must be on disk before the file gets its real name, or a crash could leave that
    // name on an incomplete file.
    if (ok && fsync(fd) != 0)
        ok = false;
    // close and unlink may change errno, and the callers need the value of the step that failed,
    // EEXIST above all.
    int saved = errno;
    close(fd);
    // link fails with EEXIST when the path exists, which tells a process that another one was
    // first; rename swaps the old file for the new in one step.
    if (ok)
        ok = replace ? rename(tmp.c_str(), path.c_str()) == 0 : link(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        saved = errno;
    // After link this removes the second name of the same file; after rename the temporary name is
    // already gone and the failure does not matter.
    unlink(tmp.c_str());
    errno = saved;
    return ok ? 1 : 0;
}

// Gives the key as PEM without a passphrase, or an empty string on failure. The data pointer
// belongs to the BIO, so the text is copied out before BIO_free, which accepts null.
std::string PemOfKey(EVP_PKEY* key)
{
    BIO* mem = BIO_new(BIO_s_mem());
    std::string out;
    if (mem && PEM_write_bio_PrivateKey(mem, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(mem, &data);
        out.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(mem);
    return out;
}

std::string PemOfCert(X509* cert)
{
    BIO* mem = BIO_new(BIO_s_mem());
    std::string out;
    if (mem && PEM_write_bio_X509(mem, cert) == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(mem, &data);
        out.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(mem);
    return out;
}

// Makes a certificate signed with its own key and named after this machine, or gives null if a
// step fails. The key stays with the caller.
CertPtr MakeCertificate(EVP_PKEY* key)
{
    CertPtr cert(X509_new());
    if (!cert)
        return nullptr;
    // The array starts zeroed and its last byte is not offered to gethostname, so a name cut short
    // still ends in a zero.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0 || !host[0])
        std::strcpy(host, "pelmr");
    BIGNUM* serial = BN_new();
    // Up to 120 random bits make a serial of at most 15 bytes, within the 20 that X.509 allows.
    bool ok = serial && BN_rand(serial, 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(serial);
    X509_NAME* name = X509_get_subject_name(cert.get());
    // Order matters: the subject must hold its name before it is copied as the issuer, and the
    // signature comes last because it covers all the other fields. Version 2 is how X.509 encodes
    // v3; the validity runs from one day ago to 20 years of 365 days ahead.
    ok =
        ok && X509_set_version(cert.get(), 2) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 24 * 3600) != nullptr &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<unsigned char*>(host), -1, -1, 0) == 1 &&
        X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key) == 1 &&
        X509_sign(cert.get(), key, EVP_sha256()) > 0;
    return ok ? std::move(cert) : nullptr;
}

SSL_CTX* NewContext(bool server)
{
    SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (!ctx)
        return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    // SSL_write may return after part of the data, and a repeated write may pass the same bytes
    // from another address, as happens when a send buffer is moved.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that drops the socket without a close notice is a closed
    // connection, not a protocol fault.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (server) {
        // Connections are not resumed: no tickets to send.
        SSL_CTX_set_num_tickets(ctx, 0);
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    }
    return ctx;
}

// Loads the key, or makes a key and certificate when there is no key file.
int LoadOrMakeIdentity(const std::string& keyPath, const std::string& certPath, KeyPtr* key, CertPtr* cert,
                       SCA_ULONG* error)
{
    FilePtr kf = OpenRead(keyPath);
    // Only a missing key file leads to a new key. One that exists but cannot be opened stops here,
    // so the server does not go on under a different identity.
    if (!kf && errno != ENOENT) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot read key file %s (%s)", keyPath.c_str(),
                   std::strerror(errno));
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return 0;
    }
    if (!kf) {
        key->reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
        if (!*key) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot make a key");
            SetIdentityError(error, SCA_NET_ERR_IDENTITY);
            return 0;
        }
        *cert = MakeCertificate(key->get());
        // The key is written first and without replacing, so the process that links it decides the
        // identity. On EEXIST the second call finds the file and takes the reading path below.
        if (!*cert || !WriteWhole(keyPath, PemOfKey(key->get()), 0600, false)) {
            // Another process may have made the key first: use its.
            if (errno == EEXIST)
                return LoadOrMakeIdentity(keyPath, certPath, key, cert, error);
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot write key file %s (%s)", keyPath.c_str(),
                       std::strerror(errno));
            SetIdentityError(error, SCA_NET_ERR_IDENTITY);
            return 0;
        }
        // Replacing is right here: a certificate left over from an earlier key would not match the
        // new one.
        if (!WriteWhole(certPath, PemOfCert(cert->get()), 0644, true)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot write certificate file %s (%s)", certPath.c_str(),
                       std::strerror(errno));
            SetIdentityError(error, SCA_NET_ERR_IDENTITY);
            return 0;
        }
        SCA_REPORT(SCA_LEVEL_INFO, "SCA_VirtualCmdServer: made a new server certificate %s", certPath.c_str());
        return 1;
    }
    struct stat st;
    // The mask covers all group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0
    // and passes. The change goes through the open descriptor, so it hits the very file being
    // read.
    if (fstat(fileno(kf.get()), &st) == 0 && (st.st_mode & 077) != 0) {
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: key file %s was readable by others; mode set to 0600",
                   keyPath.c_str());
        fchmod(fileno(kf.get()), 0600);
    }
    key->reset(PEM_read_PrivateKey(kf.get(), nullptr, nullptr, nullptr));
    if (!*key) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: key file %s is damaged", keyPath.c_str());
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return 0;
    }
    FilePtr cf = OpenRead(certPath);
    // The key is kept and a new certificate is made around it. This also covers a start that ended
    // between the two writes above.
    if (!cf && errno == ENOENT) {
        *cert = MakeCertificate(key->get());
        if (!*cert || !WriteWhole(certPath, PemOfCert(cert->get()), 0644, true)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot write certificate file %s", certPath.c_str());
            SetIdentityError(error, SCA_NET_ERR_IDENTITY);
            return 0;
        }
        return 1;
    }
    if (cf)
        cert->reset(PEM_read_X509(cf.get(), nullptr, nullptr, nullptr));
    // If the certificate could not be opened, *cert is still null, or after the repeated call
    // still the one made for the discarded key; both cases fail here.
    if (!*cert || X509_check_private_key(cert->get(), key->get()) != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: certificate file %s is damaged or does not match %s",
                   certPath.c_str(), keyPath.c_str());
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return 0;
    }
    return 1;
}

struct Pin {
    std::string host;
    unsigned port;
    std::string fingerprint;
};

// Exactly 64 digits, 32 bytes in upper-case hexadecimal. Lower case is refused, so fingerprints
// can be compared as plain strings.
bool IsFingerprint(const std::string& s)
{
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Reads the pin file; 1 (missing file: no pins), 0 when it is damaged, naming
// the line.
int ReadPins(const std::string& path, std::vector<Pin>* pins, std::vector<std::string>* lines)
{
    FilePtr f = OpenRead(path);
    if (!f)
        return errno == ENOENT ? 1 : 0;
    std::string all;
    char buf[4096];
    std::size_t n;
    // The whole file is read before parsing, so a read error cannot pass for a shorter file with
    // fewer pins.
    while ((n = std::fread(buf, 1, sizeof(buf), f.get())) > 0)
        all.append(buf, n);
    if (std::ferror(f.get()))
        return 0;
    std::istringstream in(all);
    std::string line;
    unsigned number = 0;
    while (std::getline(in, line)) {
        ++number;
        lines->push_back(line);
        if (line.empty() || line[0] == '#') {
            // The placeholder keeps pins and lines in step: entry i comes from line i + 1, the
            // number SCA_NetCheckPin reports to the user.
            pins->push_back({"", 0, ""});
            continue;
        }
        std::istringstream fields(line);
        Pin p;
        std::string port, extra;
        // A line needs exactly three fields. The port is checked for one to five digits before
        // std::stoul sees it, so the conversion cannot throw; 65536 passes that check and fails
        // the range.
        if (!(fields >> p.host >> port >> p.fingerprint) || (fields >> extra) || port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535 ||
            !IsFingerprint(p.fingerprint)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_NetTransport::Connect: line %u of %s is damaged", number, path.c_str());
            return 0;
        }
        p.port = static_cast<unsigned>(std::stoul(port));
        pins->push_back(p);
    }
    return 1;
}

} // namespace

// Empty when there is no data root; SCA_NetCheckPin then refuses the server, since it could not
// remember it.
std::string SCA_NetPinFilePath()
{
    std::string root = SCA_GetDataRootPath();
    return root.empty() ? std::string() : root + "/" + SCA_NET_PIN_FILE;
}

SSL_CTX* SCA_NetMakeServerContext(const std::string& dir, SCA_ULONG* error)
{
    std::string keyPath = dir + "/" + SCA_NET_KEY_FILE;
    std::string certPath = dir + "/" + SCA_NET_CERT_FILE;
    KeyPtr key;
    CertPtr cert;
    if (dir.empty()) {
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return nullptr;
    }
    if (!LoadOrMakeIdentity(keyPath, certPath, &key, &cert, error))
        return nullptr;
    SSL_CTX* ctx = NewContext(true);
    // The context takes its own references to certificate and key, so both pointers may free
    // theirs on return. The caller owns the context.
    if (!ctx || SSL_CTX_use_certificate(ctx, cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) {
        SSL_CTX_free(ctx);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot use the identity in %s", certPath.c_str());
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return nullptr;
    }
    return ctx;
}

// Makes the files on first use, just as the server context does. The two texts are to be used only
// after a 1, because a failed conversion can leave one of them filled.
int SCA_NetLoadIdentityPem(const std::string& dir, std::string* certPem, std::string* keyPem, SCA_ULONG* error)
{
    KeyPtr key;
    CertPtr cert;
    if (dir.empty()) {
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return 0;
    }
    if (!LoadOrMakeIdentity(dir + "/" + SCA_NET_KEY_FILE, dir + "/" + SCA_NET_CERT_FILE, &key, &cert, error))
        return 0;
    *certPem = PemOfCert(cert.get());
    *keyPem = PemOfKey(key.get());
    if (certPem->empty() || keyPem->empty()) {
        SetIdentityError(error, SCA_NET_ERR_IDENTITY);
        return 0;
    }
    return 1;
}

SSL_CTX* SCA_NetClientContext()
{
    // Made once, at the first call, even when threads race for it, and shared from then on, so
    // callers must not free it. A failure is kept too: later calls also get null.
    static SSL_CTX* ctx = [] {
        SSL_CTX* c = NewContext(false);
        // A self-signed certificate leads to no known authority, so the chain check is off and the
        // pin takes its place.
        if (c)
            SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
        return c;
    }();
    return ctx;
}

// Accepts and remembers a host and port met for the first time, and afterwards accepts only the
// same fingerprint. The host is compared byte for byte, so a name and its address are two entries.
// It must hold no blanks, because ReadPins splits the line at them.
int SCA_NetCheckPin(const char* host, SCA_USHORT port, const char* fingerprint, SCA_ULONG* error)
{
    if (!fingerprint || !IsFingerprint(fingerprint)) {
        SetIdentityError(error, SCA_NET_ERR_TLS);
        return 0;
    }
    std::string path = SCA_NetPinFilePath();
    if (path.empty()) {
        SetIdentityError(error, SCA_NET_ERR_PIN_FILE);
        return 0;
    }
    // Clients of one data root may meet a server at once: the check and the
    // update are done under one lock.
    std::string lockPath = path + ".lock";
    // The lock is on a file of its own because WriteWhole puts a new file in place of the pin
    // file; a lock on that one would stay with the old file and not hold back the next client.
    int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0 || flock(lockFd, LOCK_EX) != 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_NetTransport::Connect: cannot lock %s (%s)", lockPath.c_str(),
                   std::strerror(errno));
        if (lockFd >= 0)
            close(lockFd);
        SetIdentityError(error, SCA_NET_ERR_PIN_FILE);
        return 0;
    }
    std::vector<Pin> pins;
    std::vector<std::string> lines;
    int result = 1;
    // A damaged file refuses the connection instead of counting as empty, or a changed certificate
    // would be accepted as a first meeting.
    if (!ReadPins(path, &pins, &lines)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_NetTransport::Connect: the file of known servers %s cannot be read",
                   path.c_str());
        SetIdentityError(error, SCA_NET_ERR_PIN_FILE);
        result = 0;
    } else {
        bool found = false;
        for (std::size_t i = 0; i < pins.size() && !found; ++i) {
            if (pins[i].host != host || pins[i].port != port)
                continue;
            found = true;
            // The stored pin stays as it is, so the refusal repeats until the user deletes the
            // line.
            if (pins[i].fingerprint != fingerprint) {
                SCA_REPORT(
                    SCA_LEVEL_ERROR,
                    "SCA_NetTransport::Connect: the certificate of %s port %u has changed: known fingerprint %s, "
                    "offered fingerprint %s. If the change is expected, delete line %u of %s to accept the new "
                    "certificate",
                    host, static_cast<unsigned>(port), pins[i].fingerprint.c_str(), fingerprint,
                    static_cast<unsigned>(i + 1), path.c_str());
                SetIdentityError(error, SCA_NET_ERR_CERT_CHANGED);
                result = 0;
            }
        }
        if (!found) {
            std::string text;
            // The file is replaced as a whole, so the old lines, comments and blank ones included,
            // are copied in front of the new entry.
            for (const std::string& l : lines)
                text += l + "\n";
            text += std::string(host) + " " + std::to_string(port) + " " + fingerprint + "\n";
            if (!WriteWhole(path, text, 0600, true)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_NetTransport::Connect: cannot write %s (%s)", path.c_str(),
                           std::strerror(errno));
                SetIdentityError(error, SCA_NET_ERR_PIN_FILE);
                result = 0;
            }
        }
    }
    // Closing the descriptor releases the lock, and only after the new file is in place, so the
    // next client reads the added line.
    close(lockFd);
    return result;
}
