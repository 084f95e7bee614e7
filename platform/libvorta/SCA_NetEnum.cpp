#include "SCA_NetEnum.h"

#include "SCA_ConfigObj.h"

#include <libsmbclient.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTimeoutMs = 5000;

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
    {
        m_ctx = smbc_new_context();
        if (!m_ctx)
            return;
        smbc_setTimeout(m_ctx, kTimeoutMs);
        smbc_setFunctionAuthDataWithContext(m_ctx, AnonymousAuth);
        smbc_setOptionNoAutoAnonymousLogin(m_ctx, 0);
        if (!smbc_init_context(m_ctx)) {
            smbc_free_context(m_ctx, 1);
            m_ctx = nullptr;
        }
    }
    ~SmbContext()
    {
        if (m_ctx)
            smbc_free_context(m_ctx, 1);
    }
    SMBCCTX* Get() const { return m_ctx; }

    // Names and types of the entries of an smb:// URL.
    int List(const std::string& url, std::vector<std::pair<std::string, unsigned>>* entries, SCA_ULONG* error)
    {
        smbc_opendir_fn openDir = smbc_getFunctionOpendir(m_ctx);
        smbc_readdir_fn readDir = smbc_getFunctionReaddir(m_ctx);
        smbc_closedir_fn closeDir = smbc_getFunctionClosedir(m_ctx);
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
    SMBCCTX* m_ctx = nullptr;
};

} // namespace

int SCA_EnumHosts(SCA_ConfigObj* hosts, SCA_ULONG* error)
{
    if (!hosts)
        return 0;
    SmbContext smb;
    if (!smb.Get()) {
        if (error)
            *error = ENOMEM;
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
            *error = ENOMEM;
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
