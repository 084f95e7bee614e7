#include "SCA_ExcludeDirs.h"

#include "SCA_ConfigObj.h"

#include <algorithm>
#include <cstring>

SCA_ExcludeDirs::SCA_ExcludeDirs()
{
    m_status = 1;
}

SCA_ExcludeDirs::~SCA_ExcludeDirs() = default;

int SCA_ExcludeDirs::NormalizePath(const char* path, std::string* out)
{
    if (!path || path[0] != '/')
        return 0;
    std::vector<std::string> parts;
    const char* p = path;
    while (*p) {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        std::string part(start, static_cast<std::size_t>(p - start));
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out->clear();
    for (const std::string& part : parts) {
        *out += '/';
        *out += part;
    }
    if (out->empty())
        out->assign(1, '/');
    return 1;
}

int SCA_ExcludeDirs::AddExcludeDir(const char* path)
{
    std::string norm;
    if (!NormalizePath(path, &norm))
        return 0;
    if (std::find(m_dirs.begin(), m_dirs.end(), norm) == m_dirs.end())
        m_dirs.push_back(norm);
    return 1;
}

int SCA_ExcludeDirs::AddExcludeDirs(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext())
        if (!field->IsConfigObj() && !AddExcludeDir(field->GetName()))
            return 0;
    return 1;
}

int SCA_ExcludeDirs::RemoveExcludeDir(const char* path)
{
    std::string norm;
    if (!NormalizePath(path, &norm))
        return 0;
    auto it = std::find(m_dirs.begin(), m_dirs.end(), norm);
    if (it == m_dirs.end())
        return 0;
    m_dirs.erase(it);
    return 1;
}

int SCA_ExcludeDirs::ClearAll()
{
    m_dirs.clear();
    return 1;
}

const char* SCA_ExcludeDirs::GetExcludeDir(SCA_ULONG index) const
{
    return index < m_dirs.size() ? m_dirs[index].c_str() : nullptr;
}

namespace {

// 1 when dir is path or a directory above it; both in the normal form.
bool Holds(const std::string& dir, const std::string& path)
{
    if (dir == "/")
        return true;
    return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}

} // namespace

int SCA_ExcludeDirs::IsExcluded(const char* dirPath) const
{
    return FindExclusion(dirPath) ? 1 : 0;
}

const char* SCA_ExcludeDirs::FindExclusion(const char* dirPath) const
{
    if (!dirPath || m_dirs.empty())
        return nullptr;
    std::string norm;
    if (!NormalizePath(dirPath, &norm))
        return nullptr;
    for (const std::string& dir : m_dirs)
        if (Holds(dir, norm))
            return dir.c_str();
    return nullptr;
}

void SCA_ExcludeDirs::ReleaseSystemDirsOver(const char* inputPath)
{
    std::string norm;
    if (!NormalizePath(inputPath, &norm))
        return;
    auto isSystemOver = [&norm](const std::string& dir) {
        for (const char* system : kSystemDirs)
            if (dir == system)
                return Holds(dir, norm);
        return false;
    };
    m_dirs.erase(std::remove_if(m_dirs.begin(), m_dirs.end(), isSystemOver), m_dirs.end());
}
