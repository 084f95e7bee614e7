/*
 * Lists one directory into a name-sorted list whose entries this object owns. Parse drops the
 * previous result, gathers the matching entries in a temporary vector, sorts them and only then
 * adds them to the list, summing their sizes in m_size. A failure on the way frees what was
 * gathered, leaves the list empty and hands an errno value to the caller.
 */
#include "SCA_Dir.h"

#include "SCA_AbsTime.h"
#include "SCA_FileInformation.h"
#include "SCA_Path.h"
#include "SCA_Text.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

SCA_Dir::SCA_Dir()
{
    m_status = 1;
}

SCA_Dir::~SCA_Dir()
{
    ClearAll();
}

void SCA_Dir::ClearAll()
{
    for (Item& item : *this)
        delete item.element;
    Clear();
    m_size = 0;
}

int SCA_Dir::Parse(const char* directory, const char* pattern, SCA_ULONG* error)
{
    ClearAll();
    auto fail = [error](int code) {
        if (error)
            *error = static_cast<SCA_ULONG>(code);
        return 0;
    };
    if (!directory || !*directory)
        return fail(ENOENT);
    const char* pat = (pattern && *pattern) ? pattern : "*";
    SCA_StrnCpy(m_path, directory, sizeof(m_path));
    SCA_StrnCpy(m_pattern, pat, sizeof(m_pattern));

    int dfd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return fail(errno);
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        // Saved first, since close may change errno. Once fdopendir succeeds, closedir closes the
        // descriptor too.
        int code = errno;
        ::close(dfd);
        return fail(code);
    }
    std::vector<SCA_DirEntry*> found;
    int code = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        struct dirent* de = ::readdir(dir);
        if (!de) {
            code = errno;
            break;
        }
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Without FNM_PERIOD, "*" also matches names that start with a dot.
        if (::fnmatch(pat, name, 0) != 0)
            continue;
        struct stat st;
        // Looks the name up relative to the open directory and does not follow links, so a link is
        // listed as a link.
        if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // removed while listing
        SCA_ULONG type = S_ISREG(st.st_mode)   ? SCA_DIRENTRY_FILE
                         : S_ISDIR(st.st_mode) ? SCA_DIRENTRY_DIRECTORY
                         : S_ISLNK(st.st_mode) ? SCA_DIRENTRY_LINK
                                               : SCA_DIRENTRY_OTHER;
        if (m_mode == SCA_DIR_MODE_FILES && type != SCA_DIRENTRY_FILE)
            continue;
        auto* entry = new (std::nothrow)
            SCA_DirEntry(name, SCA_JoinPath(directory, name), type, static_cast<SCA_UINT64>(st.st_size),
                         SCA_UnixTimeToAbs(st.st_mtim.tv_sec, static_cast<SCA_ULONG>(st.st_mtim.tv_nsec)),
                         SCA_MakeFileAttributes(name, st.st_mode));
        if (!entry) {
            code = ENOMEM;
            break;
        }
        found.push_back(entry);
    }
    ::closedir(dir);
    if (code) {
        for (SCA_DirEntry* e : found)
            delete e;
        return fail(code);
    }
    // Orders by byte value, so "B" comes before "a".
    std::sort(found.begin(), found.end(), [](const SCA_DirEntry* a, const SCA_DirEntry* b) {
        return std::string_view(a->GetName()) < std::string_view(b->GetName());
    });
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!AddItemToTail(found[i], found[i]->GetName())) {
            // Entries before i already belong to the list and are deleted by ClearAll; those from
            // i on are still held only here.
            for (std::size_t j = i; j < found.size(); ++j)
                delete found[j];
            ClearAll();
            return fail(ENOMEM);
        }
        m_size += static_cast<SCA_INT64>(found[i]->GetSize());
    }
    return 1;
}
