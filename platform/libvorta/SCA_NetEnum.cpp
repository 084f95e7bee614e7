#include "SCA_NetEnum.h"

#include "SCA_ConfigObj.h"
#include "SCA_SharedLibrary.h"

#include <libsmbclient.h>

#include <cerrno>
#include <cstring>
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
        m_loaded = lib.Bind("smbc_new_context", &newContext) && lib.Bind("smbc_free_context", &freeContext) &&
                   lib.Bind("smbc_init_context", &initContext) && lib.Bind("smbc_setTimeout", &setTimeout) &&
                   lib.Bind("smbc_setFunctionAuthDataWithContext", &setAuth) &&
                   lib.Bind("smbc_setOptionNoAutoAnonymousLogin", &setNoAutoAnonymous) &&
                   lib.Bind("smbc_getFunctionOpendir", &getOpendir) && lib.Bind("smbc_getFunctionReaddir", &getReaddir) &&
                   lib.Bind("smbc_getFunctionClosedir", &getClosedir);
    }

    SCA_SharedLibrary m_library{"libsmbclient.so.0"};  // Samba keeps process-wide state in it
    bool m_loaded = false;
};

// Anonymous browsing: empty user and password, the workgroup as given.
void AnonymousAuth(SMBCCTX*, const char*, const char*, char*, int, char* user, int userLen, char* password,
                   int passwordLen)
{
    if (userLen > 0)
        user[0] = 0;
    if (passwordLen > 0)
        password[0] = 0;
}

class SmbContext {
public:
    SmbContext()
        : m_smb(SmbLibrary::Get())
    {
        if (!m_smb) {
            m_error = ELIBACC;
            return;
        }
        m_ctx = m_smb->newContext();
        if (!m_ctx)
            return;
        m_smb->setTimeout(m_ctx, kTimeoutMs);
        m_smb->setAuth(m_ctx, AnonymousAuth);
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
            entries->emplace_back(std::string(e->name, strnlen(e->name, e->namelen ? e->namelen : 256)),
                                  e->smbc_type);
        closeDir(m_ctx, dir);
        return 1;
    }

private:
    const SmbLibrary* m_smb;
    SMBCCTX* m_ctx = nullptr;
    SCA_ULONG m_error = ENOMEM;
};

} // namespace

int SCA_EnumHosts(SCA_ConfigObj* hosts, SCA_ULONG* error)
{
    if (!hosts)
        return 0;
    SmbContext smb;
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

int SCA_EnumNetworkDrives(const char* host, SCA_ULONG, SCA_ConfigObj* shareList, SCA_ULONG* error)
{
    if (!host || !*host || !shareList || std::strchr(host, '/')) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    SmbContext smb;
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
    }
    return 1;
}
