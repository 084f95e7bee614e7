/*
 * Lists, orders, trims and deletes the files of a directory, holding one heap record per file that
 * the list must free itself. Clear drops only the items, so ClearAll deletes the records first,
 * while Sort relies on Clear leaving them alive. For pruning, the calls go Update, Sort,
 * RemoveFilesFromHead, DeleteFiles; whatever is still listed at the last step is unlinked from
 * disk.
 */
#include "SCA_FileList.h"

#include "SCA_Dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

SCA_FileList::~SCA_FileList()
{
    ClearAll();
}

void SCA_FileList::ClearAll()
{
    for (Item& item : *this)
        delete item.element;
    Clear();
}

int SCA_FileList::Update(const char* directory, const char* pattern, SCA_ULONG* error)
{
    // The earlier listing is gone even when the directory then cannot be read.
    ClearAll();
    SCA_Dir dir;
    dir.SetMode(SCA_DIR_MODE_FILES);
    if (!dir.Parse(directory, pattern, error))
        return 0;
    for (SCA_Dir::Item& item : dir) {
        SCA_DirEntry* e = item.element;
        if (!e || e->GetType() != SCA_DIRENTRY_FILE)
            continue;
        SCA_FileInfo* info =
            new (std::nothrow) SCA_FileInfo(e->GetName(), e->GetFullPath(), e->GetSize(), e->GetModificationTime());
        if (!info || !AddItemToTail(info)) {
            // This record never entered the list, so ClearAll would not reach it; the partial
            // listing is dropped too.
            delete info;
            ClearAll();
            if (error)
                *error = ENOMEM;
            return 0;
        }
    }
    if (error)
        *error = 0;
    return 1;
}

int SCA_FileList::Sort(SCA_ULONG field, SCA_ULONG order)
{
    if (field != SCA_FILELIST_SORT_NAME && field != SCA_FILELIST_SORT_SIZE && field != SCA_FILELIST_SORT_TIME)
        return 0;
    std::vector<SCA_FileInfo*> files;
    files.reserve(Count());
    for (Item& item : *this)
        files.push_back(item.element);
    auto key = [field](const SCA_FileInfo* f) -> SCA_UINT64 {
        return field == SCA_FILELIST_SORT_SIZE   ? f->GetSize()
               : field == SCA_FILELIST_SORT_TIME ? f->GetModificationTime()
                                                 : 0;
    };
    const bool descending = order == SCA_FILELIST_DESCENDING;
    // Sorting by name gives every key 0 and falls through to strcmp. Descending order turns ties
    // round as well: with equal times, "b" comes before "a".
    std::stable_sort(files.begin(), files.end(), [&](const SCA_FileInfo* a, const SCA_FileInfo* b) {
        SCA_UINT64 ka = key(a), kb = key(b);
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        int c = std::strcmp(a->GetName(), b->GetName());
        return descending ? c > 0 : c < 0;
    });
    Clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!AddItemToTail(files[i])) {
            // Memory ran out while relinking: free what is no longer listed.
            for (std::size_t j = i; j < files.size(); ++j)
                delete files[j];
            return 0;
        }
    }
    m_sortField = field;
    m_sortMode = order;
    return 1;
}

int SCA_FileList::RemoveFilesFromHead(SCA_ULONG count)
{
    // A count beyond the length just empties the list.
    while (count-- > 0 && GetHead()) {
        delete GetHead()->element;
        DeleteHeadItem();
    }
    return 1;
}

int SCA_FileList::DeleteFiles(SCA_ULONG* deleted)
{
    SCA_ULONG done = 0;
    int all = 1;
    for (Item& item : *this) {
        const char* path = item.element->GetFullPath();
        struct stat st;
        // Never through a link, and never a file that is no longer regular.
        if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(path) != 0) {
            // One failure does not stop the loop, but a file that has already vanished also makes
            // the result 0.
            all = 0;
            continue;
        }
        ++done;
    }
    ClearAll();
    if (deleted)
        *deleted = done;
    return all;
}
