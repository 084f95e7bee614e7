/*
 * Picks single pieces out of a path text: its extension, a directory name by depth, and its mount
 * point. The two calls that fill a buffer empty it first, so a failure leaves "" there.
 */
#include "SCA_PathParts.h"

#include "SCA_MountTable.h"
#include "SCA_Text.h"

#include <cstring>

const char* SCA_GetExtension(const char* name)
{
    if (!name)
        return "";
    // The search for the dot starts after the last '/', so a dot in a directory does not count:
    // "/a.b/c" gives "".
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    if (!dot || dot == base || !dot[1])
        return "";
    return dot + 1;
}

int SCA_GetTopDirName(const char* path, SCA_ULONG depth, char* buffer, SCA_ULONG size)
{
    if (buffer && size)
        buffer[0] = 0;
    if (!path || !buffer || !size || depth < 1)
        return 0;
    const char* p = path;
    // Counting starts at 1 for the root, so the first name of "/home/ann" gets level 2 and depth 1
    // matches nothing there.
    SCA_ULONG level = 1;
    if (p[0] == '/' && p[1] == '/')
        level = 0; // the host of a share stands at depth 1
    while (*p) {
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        const char* end = std::strchr(p, '/');
        std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        ++level;
        if (level == depth) {
            if (len + 1 > size)
                return 0;
            std::memcpy(buffer, p, len);
            buffer[len] = 0;
            return 1;
        }
        p += len;
    }
    return 0;
}

int SCA_GetDiskName(const char* path, char* buffer, SCA_ULONG size)
{
    if (buffer && size)
        buffer[0] = 0;
    if (!path || !buffer || !size)
        return 0;
    SCA_MountTable table;
    if (!table.Load())
        return 0;
    const SCA_MountEntry* m = table.FindMount(path);
    // The + 1 is the terminating zero, which the copy below takes along.
    if (!m || m->mountPoint.size() + 1 > size)
        return 0;
    std::memcpy(buffer, m->mountPoint.c_str(), m->mountPoint.size() + 1);
    return 1;
}
