/*
 * Turns mount records into answers about paths: which mount holds a local path, and which local
 * directory a network share path stands for. Load or AddMount fills m_mounts in mount order, and
 * both lookups rely on that order, as a later equal match replaces an earlier one.
 * ResolveSharePath splits its path with SplitSharePath, then runs each stored source through
 * ParseNetworkSource and compares host and share.
 */
#include "SCA_MountTable.h"

#include <strings.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The digits are limited to 000 to 377, so the value fits a byte: \040 gives 0 * 64 + 4 *
        // 8 + 0 = 32, a space. A backslash without three such digits is kept as it is.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0' &&
            text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int SCA_MountTable::Load(const char* file)
{
    // Cleared before the open, so a failed read leaves no stale mounts; entries from AddMount go
    // too.
    m_mounts.clear();
    std::ifstream in(file ? file : "/proc/self/mountinfo");
    if (!in)
        return 0;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, dev, root, mountPoint, options, word;
        if (!(fields >> id >> parent >> dev >> root >> mountPoint >> options))
            continue;
        // The number of optional fields varies, so words are skipped up to the lone "-"; a line
        // that ends without one is dropped below.
        while (fields >> word && word != "-") {}
        std::string type, source;
        if (word != "-" || !(fields >> type >> source))
            continue;
        m_mounts.push_back({Unescape(mountPoint), Unescape(source), type});
    }
    return 1;
}

void SCA_MountTable::AddMount(const char* mountPoint, const char* source, const char* fsType)
{
    m_mounts.push_back({mountPoint ? mountPoint : "", source ? source : "", fsType ? fsType : ""});
}

const SCA_MountEntry* SCA_MountTable::FindMount(const char* path) const
{
    if (!path || path[0] != '/')
        return nullptr;
    std::size_t pathLen = std::strlen(path);
    const SCA_MountEntry* best = nullptr;
    std::size_t bestLen = 0;
    for (const SCA_MountEntry& m : m_mounts) {
        std::size_t len = m.mountPoint.size();
        // Trailing slashes are not counted, so a mount point "/mnt/a/" still matches the path
        // "/mnt/a"; the root keeps its single one.
        while (len > 1 && m.mountPoint[len - 1] == '/')
            --len;
        if (len == 0 || len > pathLen || std::strncmp(path, m.mountPoint.c_str(), len) != 0)
            continue;
        // "/mnt/a" holds "/mnt/a" and "/mnt/a/x", not "/mnt/ab".
        if (len > 1 && path[len] != 0 && path[len] != '/')
            continue;
        // With >= a later mount on the same point wins, since it hides the earlier one.
        if (!best || len >= bestLen) {
            best = &m;
            bestLen = len;
        }
    }
    return best;
}

int SCA_MountTable::ParseNetworkSource(const std::string& source, std::string* host, std::string* share)
{
    std::string h, s;
    if (source.size() > 2 && (source.compare(0, 2, "//") == 0 || source.compare(0, 2, "\\\\") == 0)) {
        std::size_t hostEnd = source.find_first_of("/\\", 2);
        if (hostEnd == std::string::npos || hostEnd == 2)
            return 0;
        h = source.substr(2, hostEnd - 2);
        std::size_t shareEnd = source.find_first_of("/\\", hostEnd + 1);
        s = source.substr(hostEnd + 1, shareEnd == std::string::npos ? std::string::npos : shareEnd - hostEnd - 1);
        if (s.empty())
            return 0;
    } else {
        std::size_t colon = source.find(":/");
        // A slash before the colon means a local path such as "/dev/x:/y", not a host.
        if (colon == std::string::npos || colon == 0 || source.find('/') < colon)
            return 0;
        h = source.substr(0, colon);
        s = source.substr(colon + 1);
        // An IPv6 host is written in brackets: "[fe80::1]:/export".
        if (h.size() > 2 && h.front() == '[' && h.back() == ']')
            h = h.substr(1, h.size() - 2);
    }
    if (host)
        *host = h;
    if (share)
        *share = s;
    return 1;
}

int SCA_MountTable::SplitSharePath(const char* path, std::string* host, std::string* share, std::string* rest)
{
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    if (!path || !sep(path[0]) || !sep(path[1]))
        return 0;
    const char* p = path + 2;
    std::string h, s, r;
    while (*p && !sep(*p))
        h += *p++;
    while (*p && sep(*p))
        ++p;
    while (*p && !sep(*p))
        s += *p++;
    if (h.empty() || s.empty())
        return 0;
    // The folders inside the share, one '/' between them, none at the end.
    while (*p) {
        // Separators are skipped before a name is added, so "//srv/docs//a/b/" gives the rest
        // "/a/b".
        while (*p && sep(*p))
            ++p;
        if (!*p)
            break;
        r += '/';
        while (*p && !sep(*p))
            r += *p++;
    }
    if (host)
        *host = h;
    if (share)
        *share = s;
    if (rest)
        *rest = r;
    return 1;
}

int SCA_MountTable::ResolveSharePath(const char* path, std::string* directory, std::string* share) const
{
    std::string host, name, rest;
    if (!SplitSharePath(path, &host, &name, &rest)) {
        // An empty share tells the caller that the path named no share, unlike the unmounted case
        // below.
        if (share)
            share->clear();
        return 0;
    }
    const SCA_MountEntry* found = nullptr;
    for (const SCA_MountEntry& m : m_mounts) {
        std::string mountHost, mountShare;
        if (!ParseNetworkSource(m.source, &mountHost, &mountShare) || strcasecmp(mountHost.c_str(), host.c_str()) != 0)
            continue;
        bool smb = m.source.size() > 1 && (m.source[0] == '/' || m.source[0] == '\\');
        // An NFS share carries its leading slash, so "docs" is compared as "/docs". The loop goes
        // on after a match, so the last mount wins.
        if (smb ? strcasecmp(mountShare.c_str(), name.c_str()) == 0 : mountShare == "/" + name)
            found = &m;
    }
    if (!found) {
        if (share)
            *share = "//" + host + "/" + name;
        return 0;
    }
    std::string top = found->mountPoint;
    while (top.size() > 1 && top.back() == '/')
        top.pop_back();
    // With the mount at "/", top + rest would give "//a"; rest alone gives "/a".
    if (directory)
        *directory = top == "/" && !rest.empty() ? rest : top + rest;
    return 1;
}
