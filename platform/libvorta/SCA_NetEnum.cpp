#include "SCA_NetEnum.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_SharedLibrary.h"
#include "SCA_Utf8.h"

#include <libsmbclient.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// How long each SMB request may wait for its answer: the library's own
// default. A server may start its share-listing service only when the first
// listing asks for it (Samba does so by default), and on a busy server or a
// slow network that first answer takes well over five seconds; a shorter
// time-out makes a host with shares look like a host without any.
constexpr int kTimeoutMs = 20000;

// libsmbclient and the hundred Samba libraries under it take some 11 MB of
// every process that loads them, while most runs never browse the network:
// the library is loaded on the first browse and stays for the process.
class SmbLibrary {
public:
    decltype(&smbc_new_context) newContext = nullptr;
    decltype(&smbc_free_context) freeContext = nullptr;
    decltype(&smbc_init_context) initContext = nullptr;
    decltype(&smbc_setTimeout) setTimeout = nullptr;
    decltype(&smbc_setFunctionAuthDataWithContext) setAuth = nullptr;
    decltype(&smbc_setOptionNoAutoAnonymousLogin) setNoAutoAnonymous = nullptr;
    decltype(&smbc_getFunctionOpendir) getOpendir = nullptr;
    decltype(&smbc_getFunctionReaddir) getReaddir = nullptr;
    decltype(&smbc_getFunctionClosedir) getClosedir = nullptr;
    decltype(&smbc_getFunctionStatVFS) getStatVfs = nullptr;
    decltype(&smbc_setOptionUserData) setUserData = nullptr;
    decltype(&smbc_getOptionUserData) getUserData = nullptr;

    // The loaded library, or null when it or one of its functions is missing.
    static const SmbLibrary* Get()
    {
        static const SmbLibrary library;
        return library.m_loaded ? &library : nullptr;
    }

private:
    SmbLibrary()
    {
        const SCA_SharedLibrary& lib = m_library;
        m_loaded =
            lib.Bind("smbc_new_context", &newContext) && lib.Bind("smbc_free_context", &freeContext) &&
            lib.Bind("smbc_init_context", &initContext) && lib.Bind("smbc_setTimeout", &setTimeout) &&
            lib.Bind("smbc_setFunctionAuthDataWithContext", &setAuth) &&
            lib.Bind("smbc_setOptionNoAutoAnonymousLogin", &setNoAutoAnonymous) &&
            lib.Bind("smbc_getFunctionOpendir", &getOpendir) && lib.Bind("smbc_getFunctionReaddir", &getReaddir) &&
            lib.Bind("smbc_getFunctionClosedir", &getClosedir) && lib.Bind("smbc_getFunctionStatVFS", &getStatVfs) &&
            lib.Bind("smbc_setOptionUserData", &setUserData) && lib.Bind("smbc_getOptionUserData", &getUserData);
    }

    SCA_SharedLibrary m_library{"libsmbclient.so.0"}; // Samba keeps process-wide state in it
    bool m_loaded = false;
};

void CopyText(char* to, int size, const char* text)
{
    if (size <= 0)
        return;
    std::size_t n = text ? strnlen(text, static_cast<std::size_t>(size) - 1) : 0;
    if (n)
        std::memcpy(to, text, n);
    to[n] = 0;
}

// The scan's login, or anonymous browsing (empty user and password) when the
// context carries none; the workgroup as given unless the login names one.
void LoginAuth(SMBCCTX* ctx, const char*, const char*, char* workgroup, int workgroupLen, char* user, int userLen,
               char* password, int passwordLen)
{
    const SmbLibrary* smb = SmbLibrary::Get();
    const SCA_SmbLogin* login = smb ? static_cast<const SCA_SmbLogin*>(smb->getUserData(ctx)) : nullptr;
    CopyText(user, userLen, login ? login->userName : nullptr);
    CopyText(password, passwordLen, login ? login->password : nullptr);
    if (login && login->workgroup && *login->workgroup)
        CopyText(workgroup, workgroupLen, login->workgroup);
}

// libsmbclient keeps process-wide state that its Debian build cannot guard
// for threads (no smbc_thread_posix): two contexts used at once on two
// threads corrupt the heap. Every use of the library goes through this lock;
// the scan's workers wait for silent hosts outside it (SCA_ProbeSmbHost).
std::mutex& SmbLock()
{
    static std::mutex lock;
    return lock;
}

class SmbContext {
public:
    explicit SmbContext(const SCA_SmbLogin* login) : m_smb(SmbLibrary::Get())
    {
        if (!m_smb) {
            m_error = ELIBACC;
            return;
        }
        m_ctx = m_smb->newContext();
        if (!m_ctx)
            return;
        m_smb->setTimeout(m_ctx, login && login->timeoutMs ? static_cast<int>(login->timeoutMs) : kTimeoutMs);
        m_smb->setUserData(m_ctx, const_cast<SCA_SmbLogin*>(login));
        m_smb->setAuth(m_ctx, LoginAuth);
        m_smb->setNoAutoAnonymous(m_ctx, 0);
        if (!m_smb->initContext(m_ctx)) {
            m_smb->freeContext(m_ctx, 1);
            m_ctx = nullptr;
        }
    }
    ~SmbContext()
    {
        if (m_ctx)
            m_smb->freeContext(m_ctx, 1);
    }
    SMBCCTX* Get() const { return m_ctx; }
    // Why there is no context: the library is missing (ELIBACC), or ENOMEM.
    SCA_ULONG Error() const { return m_error; }

    // Names and types of the entries of an smb:// URL.
    int List(const std::string& url, std::vector<std::pair<std::string, unsigned>>* entries, SCA_ULONG* error)
    {
        smbc_opendir_fn openDir = m_smb->getOpendir(m_ctx);
        smbc_readdir_fn readDir = m_smb->getReaddir(m_ctx);
        smbc_closedir_fn closeDir = m_smb->getClosedir(m_ctx);
        SMBCFILE* dir = openDir(m_ctx, url.c_str());
        if (!dir) {
            if (error)
                *error = static_cast<SCA_ULONG>(errno ? errno : EIO);
            return 0;
        }
        while (struct smbc_dirent* e = readDir(m_ctx, dir))
            entries->emplace_back(std::string(e->name, strnlen(e->name, e->namelen ? e->namelen : 256)), e->smbc_type);
        closeDir(m_ctx, dir);
        return 1;
    }

    // Size and free room of the file system behind an smb:// URL, and its
    // identifier where the server gives one (0 otherwise).
    int StatVfs(const std::string& url, SCA_UINT64* total, SCA_UINT64* free, SCA_UINT64* volume)
    {
        struct statvfs st {};
        std::string path = url; // the library's call takes a writable text
        if (m_smb->getStatVfs(m_ctx)(m_ctx, path.data(), &st) != 0)
            return 0;
        // libsmbclient gives the sector size in f_bsize and the sectors of
        // an allocation unit in f_frsize; f_blocks counts allocation units.
        SCA_UINT64 unit = static_cast<SCA_UINT64>(st.f_bsize) * (st.f_frsize ? st.f_frsize : 1);
        *total = static_cast<SCA_UINT64>(st.f_blocks) * unit;
        *free = static_cast<SCA_UINT64>(st.f_bavail) * unit;
        *volume = static_cast<SCA_UINT64>(st.f_fsid);
        return 1;
    }

private:
    const SmbLibrary* m_smb;
    SMBCCTX* m_ctx = nullptr;
    SCA_ULONG m_error = ENOMEM;
};

} // namespace

int SCA_EnumHosts(SCA_ConfigObj* hosts, SCA_ULONG* error, const SCA_SmbLogin* login)
{
    if (!hosts)
        return 0;
    std::lock_guard<std::mutex> guard(SmbLock());
    SmbContext smb(login);
    if (!smb.Get()) {
        if (error)
            *error = smb.Error();
        return 0;
    }
    std::vector<std::pair<std::string, unsigned>> groups;
    if (!smb.List("smb://", &groups, error))
        return 0;
    for (const auto& group : groups) {
        if (group.second != SMBC_WORKGROUP || group.first.empty())
            continue;
        std::vector<std::pair<std::string, unsigned>> servers;
        // A workgroup that cannot be listed adds no hosts.
        if (!smb.List("smb://" + group.first + "/", &servers, nullptr))
            continue;
        for (const auto& server : servers) {
            if (server.second == SMBC_SERVER && !server.first.empty() && !hosts->IsFieldExists(server.first.c_str()))
                hosts->AddField(server.first.c_str(), "");
        }
    }
    return 1;
}

int SCA_EnumNetworkDrives(const char* host, SCA_ULONG flags, SCA_ConfigObj* shareList, SCA_ULONG* error,
                          const SCA_SmbLogin* login)
{
    if (!host || !*host || !shareList || std::strchr(host, '/')) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    std::lock_guard<std::mutex> guard(SmbLock());
    SmbContext smb(login);
    if (!smb.Get()) {
        if (error)
            *error = smb.Error();
        return 0;
    }
    std::vector<std::pair<std::string, unsigned>> shares;
    if (!smb.List(std::string("smb://") + host + "/", &shares, error))
        return 0;
    for (const auto& share : shares) {
        if (share.second != SMBC_FILE_SHARE || share.first.empty() || share.first.back() == '$')
            continue;
        SCA_ConfigObj* obj = shareList->AddConfigObj("Share");
        if (!obj)
            return 0;
        std::string remote = std::string("//") + host + "/" + share.first;
        obj->AddField("RemoteName", remote.c_str());
        SCA_UINT64 total = 0, free = 0, volume = 0;
        if ((flags & SCA_NETENUM_SIZES) && smb.StatVfs("smb:" + remote, &total, &free, &volume)) {
            obj->AddField("TotalSpace", total);
            obj->AddField("FreeSpace", free);
            if (volume)
                obj->AddField("VolumeId", volume);
        }
    }
    return 1;
}

namespace {

// 1 when a TCP connection to host:port is accepted within the time-out;
// else 0 with ECONNREFUSED, ETIMEDOUT or another errno value.
int ConnectWithin(const addrinfo* ai, unsigned short port, int timeoutMs, SCA_ULONG* error)
{
    sockaddr_storage addr{};
    std::memcpy(&addr, ai->ai_addr, ai->ai_addrlen);
    if (addr.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(port);
    else if (addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(port);
    int fd = socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = static_cast<SCA_ULONG>(errno);
        return 0;
    }
    int ok = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), ai->ai_addrlen) == 0) {
        ok = 1;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, timeoutMs);
        int soError = 0;
        socklen_t len = sizeof(soError);
        if (n == 0)
            *error = ETIMEDOUT;
        else if (n < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
            *error = static_cast<SCA_ULONG>(errno);
        else if (soError)
            *error = static_cast<SCA_ULONG>(soError);
        else
            ok = 1;
    } else {
        *error = static_cast<SCA_ULONG>(errno);
    }
    close(fd);
    return ok;
}

} // namespace

int SCA_ProbeSmbHost(const char* host, SCA_ULONG timeoutMs, SCA_ULONG* error)
{
    SCA_ULONG dummy = 0;
    if (!error)
        error = &dummy;
    if (!host || !*host) {
        *error = EINVAL;
        return 0;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A name the system cannot resolve may still be a NetBIOS name that
    // only Samba resolves: the listing decides then.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 1;
    int timeout = timeoutMs ? static_cast<int>(timeoutMs) : kTimeoutMs;
    int ok = 0;
    for (unsigned short port : {static_cast<unsigned short>(445), static_cast<unsigned short>(139)}) {
        if (ConnectWithin(found, port, timeout, error)) {
            ok = 1;
            break;
        }
        // A silent host is waited for once, not once per port.
        if (*error == ETIMEDOUT)
            break;
    }
    freeaddrinfo(found);
    return ok;
}

namespace {

// A character beyond ASCII that a host name may hold: a well-formed one
// that is neither a blank, a format or separator character nor a
// noncharacter.
bool IsHostNameLetter(char32_t cp)
{
    if (cp < 0xA1 || SCA_IsHiddenFormatChar(cp) || SCA_IsNoncharacter(cp))
        return false;
    // The invisible format characters outside the general punctuation
    // block: a soft hyphen, Arabic number signs, the Mongolian vowel
    // separator, variation selectors, the interlinear annotation marks and
    // the tags would make two names that look alike.
    const bool invisible = cp == 0xAD || (cp >= 0x600 && cp <= 0x605) || cp == 0x6DD || cp == 0x70F || cp == 0x180E ||
                           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
                           (cp >= 0xE0000 && cp <= 0xE0FFF);
    return !(invisible || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF);
}

bool IsIpv6Literal(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name.empty() || name.size() > 45)
        return false;
    int colons = 0;
    for (char c : name) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == ':')
            ++colons;
        else if (!hex && c != '.')
            return false;
    }
    return colons >= 2;
}

} // namespace

int SCA_IsHostName(const char* name)
{
    if (!name || !*name)
        return 0;
    std::string_view text(name);
    if (text.find(':') != std::string_view::npos || text.front() == '[')
        return IsIpv6Literal(text) ? 1 : 0;
    if (text.size() > 253)
        return 0;
    std::size_t label = 0; // bytes of the label so far
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        bool valid = false;
        std::size_t n = SCA_Utf8Decode(text.substr(pos), &cp, &valid);
        if (!valid)
            return 0;
        if (cp == '.') {
            if (label == 0)
                return 0;
            label = 0;
        } else {
            bool ascii = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
                         cp == '_' || (cp == '-' && label > 0);
            if (!ascii && !IsHostNameLetter(cp))
                return 0;
            label += n;
            if (label > 63)
                return 0;
        }
        pos += n;
    }
    // A trailing dot (a fully qualified name) ends the last label.
    return 1;
}
