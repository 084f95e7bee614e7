/*
 * Fills, searches, serializes and frees the listing of one directory, held as two singly linked
 * lists, sub-directories and files. Entries come from the file system (Parse) or from a
 * configuration object (Deserialize). Both begin with Clear, collect the entries in local vectors
 * and move them into the lists through appendSorted once all were read, so a failure on the way
 * leaves both lists empty. The lists own their items, and item pointers obtained from a lookup end
 * with the next Clear, Parse or Deserialize.
 */
#include "SCA_Directory.h"

#include "SCA_AbsTime.h"
#include "SCA_ConfigObj.h"
#include "SCA_FileInformation.h"
#include "SCA_Owner.h"
#include "SCA_Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// More entries than any directory a person browses; a larger object from the
// network is refused rather than allocated.
constexpr SCA_ULONG MAX_ENTRIES = 1000000;

using ItemPtr = std::unique_ptr<tagSCA_DIR_ITEM>;

// Names compare as unsigned bytes: "B" (0x42) comes before "a" (0x61), and both before a name
// starting with 0xC3. The batch is sorted on its own and hung behind what the list holds, so the
// whole list is in order only if it was empty before, as it is after Clear.
void appendSorted(tagSCA_DIR_LIST* list, std::vector<ItemPtr>& items)
{
    std::sort(items.begin(), items.end(),
              [](const ItemPtr& a, const ItemPtr& b) { return std::string_view(a->name) < std::string_view(b->name); });
    for (ItemPtr& p : items) {
        tagSCA_DIR_ITEM* it = p.release();
        it->next = nullptr;
        if (list->tail)
            list->tail->next = it;
        else
            list->head = it;
        list->tail = it;
        ++list->count;
    }
    items.clear();
}

// The size test leaves one byte for the terminator in the item's fixed name array. An embedded
// null byte is refused because the array's text would end there and differ from the name tested.
bool validName(const std::string& name)
{
    return !name.empty() && name.size() < SCA_NAME_SIZE && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int writeList(SCA_ConfigObj* obj, const char* childName, const tagSCA_DIR_LIST& list)
{
    // Added even for an empty list, because readList fails when the child is absent.
    SCA_ConfigObj* child = obj->AddConfigObj(childName);
    if (!child)
        return 0;
    for (const tagSCA_DIR_ITEM* it = list.head; it; it = it->next) {
        SCA_ConfigObj* item = child->AddConfigObj("Item");
        if (!item || !item->AddField("Name", it->name) || !item->AddField("Size", it->size) ||
            !item->AddField("Time", it->time) || !item->AddField("Attributes", it->attributes))
            return 0;
    }
    return 1;
}

// Reads into a vector, so on a 0 return the unique_ptrs free what was read so far. Fields that are
// not objects are skipped, but one bad item fails the whole call.
int readList(SCA_ConfigObj* obj, const char* childName, std::vector<ItemPtr>* out)
{
    SCA_ConfigObj* child = nullptr;
    if (!obj->GetField(childName, &child) || !child)
        return 0;
    for (SCA_Field* f = child->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        if (out->size() >= MAX_ENTRIES)
            return 0;
        auto* item = static_cast<SCA_ConfigObj*>(f);
        std::string name;
        auto entry = std::make_unique<tagSCA_DIR_ITEM>();
        std::memset(entry.get(), 0, sizeof(tagSCA_DIR_ITEM));
        if (!item->GetField("Name", &name) || !validName(name) || !item->GetField("Size", &entry->size) ||
            !item->GetField("Time", &entry->time) || !item->GetField("Attributes", &entry->attributes))
            return 0;
        std::memcpy(entry->name, name.c_str(), name.size() + 1);
        out->push_back(std::move(entry));
    }
    return 1;
}

} // namespace

SCA_Directory::SCA_Directory(SCA_Directory*)
{
    m_status = 1;
}

SCA_Directory::~SCA_Directory()
{
    Clear();
}

void SCA_Directory::FreeList(tagSCA_DIR_LIST* list)
{
    tagSCA_DIR_ITEM* it = list->head;
    while (it) {
        tagSCA_DIR_ITEM* next = it->next;
        delete it;
        it = next;
    }
    *list = tagSCA_DIR_LIST{};
}

// The match callback and its user data are kept, so a callback set before Parse survives the Clear
// that Parse begins with.
void SCA_Directory::Clear()
{
    FreeList(&m_dirList);
    FreeList(&m_fileList);
    m_date = tagSCA_FILE_DATE{};
    m_attributes = 0;
    m_userName[0] = '\0';
    m_fullPath[0] = '\0';
    m_fileFilter[0] = '\0';
    m_parseFlags = 0;
}

void SCA_Directory::SetUserName(const char* name)
{
    SCA_StrnCpy(m_userName, name, sizeof(m_userName));
}

void SCA_Directory::SetFullPath(const char* path)
{
    SCA_StrnCpy(m_fullPath, path, sizeof(m_fullPath));
}

void SCA_Directory::SetFileFilter(const char* filter)
{
    SCA_StrnCpy(m_fileFilter, filter, sizeof(m_fileFilter));
}

tagSCA_DIR_ITEM* SCA_Directory::Find(const tagSCA_DIR_LIST& list, const char* name)
{
    if (!name)
        return nullptr;
    for (tagSCA_DIR_ITEM* it = list.head; it; it = it->next)
        if (std::strcmp(it->name, name) == 0)
            return it;
    return nullptr;
}

SCA_UINT64 SCA_Directory::GetTotalSize() const
{
    SCA_UINT64 total = 0;
    for (const tagSCA_DIR_ITEM* it = m_fileList.head; it; it = it->next)
        total += it->size;
    return total;
}

// The digits are read before the cut, which overwrites the first of them. With "2024-05-17", pos 8
// gives 17 and leaves "2024-05-", then pos 5 gives 5 and pos 0 gives 2024. Without a digit at pos
// the result is 0 and the text is still cut. pos must lie within the text.
SCA_USHORT SCA_Directory::GetDateTimeValue(char* text, SCA_ULONG pos)
{
    if (!text)
        return 0;
    SCA_ULONG value = 0;
    for (const char* p = text + pos; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<SCA_ULONG>(*p - '0');
    text[pos] = '\0';
    return static_cast<SCA_USHORT>(value);
}

// path and filter must not point into this object's own buffers, as Clear empties those before the
// arguments are read.
int SCA_Directory::Parse(const char* path, const char* filter, SCA_ULONG flags, SCA_ULONG, SCA_ULONG updateAttributes,
                         SCA_ULONG* error)
{
    Clear();
    auto fail = [error](int code) {
        if (error)
            *error = static_cast<SCA_ULONG>(code);
        return 0;
    };
    if (!path || !*path)
        return fail(ENOENT);
    const char* pattern = (filter && *filter) ? filter : "*";
    // 0 and 0x4 alone set neither bit and so list both kinds; 0x4 together with 0x1 lists
    // sub-directories only.
    bool both = (flags & (SCA_DIRECTORY_DIRS | SCA_DIRECTORY_FILES)) == 0;
    bool wantDirs = both || (flags & SCA_DIRECTORY_DIRS);
    bool wantFiles = both || (flags & SCA_DIRECTORY_FILES);

    int dfd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return fail(errno);
    if (updateAttributes) {
        SCA_FileInformation info;
        SCA_ULONG code = 0;
        if (!SCA_GetFileInformation(path, &info, 1, &code)) {
            ::close(dfd);
            return fail(static_cast<int>(code));
        }
        m_date.CreationTime = info.CreationTime;
        m_date.ModificationTime = info.ModificationTime;
        m_date.LastAccessTime = info.LastAccessTime;
        m_attributes = info.Attributes;
        SCA_GetUserName(info.Uid, m_userName, sizeof(m_userName));
    }
    // On success dir owns dfd and closedir closes it, so only the failure paths up to here close
    // it by hand. fstatat can use dfd as long as dir is open.
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        int code = errno;
        ::close(dfd);
        return fail(code);
    }
    SetFullPath(path);
    SetFileFilter(pattern);
    m_parseFlags = flags;

    std::vector<ItemPtr> dirs;
    std::vector<ItemPtr> files;
    int code = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        struct dirent* de = ::readdir(dir);
        if (!de) {
            code = errno;
            break;
        }
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Leaving longer names out keeps the strcpy below within the item's name array.
        if (std::strlen(name) >= SCA_NAME_SIZE)
            continue;
        struct stat st;
        if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // removed while listing
        // Links were not followed, so a link to a directory is not a directory here and goes
        // through the file filter.
        bool isDir = S_ISDIR(st.st_mode);
        if (isDir ? !wantDirs : !wantFiles)
            continue;
        SCA_ULONG attrs = SCA_MakeFileAttributes(name, st.st_mode);
        if (!isDir) {
            if (::fnmatch(pattern, name, 0) != 0)
                continue;
            if (m_matchCallback && !m_matchCallback(path, name, attrs, m_matchUserData))
                continue;
        }
        if (dirs.size() + files.size() >= MAX_ENTRIES) {
            code = EFBIG;
            break;
        }
        auto item = std::unique_ptr<tagSCA_DIR_ITEM>(new (std::nothrow) tagSCA_DIR_ITEM());
        if (!item) {
            code = ENOMEM;
            break;
        }
        std::strcpy(item->name, name);
        item->size = isDir ? 0 : static_cast<SCA_UINT64>(st.st_size);
        item->time = SCA_UnixTimeToAbs(st.st_mtim.tv_sec, static_cast<SCA_ULONG>(st.st_mtim.tv_nsec));
        item->attributes = attrs;
        (isDir ? dirs : files).push_back(std::move(item));
    }
    ::closedir(dir);
    if (code) {
        Clear();
        return fail(code);
    }
    appendSorted(&m_dirList, dirs);
    appendSorted(&m_fileList, files);
    return 1;
}

int SCA_Directory::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    if (!obj->AddField("FullPath", m_fullPath) || !obj->AddField("FileFilter", m_fileFilter) ||
        !obj->AddField("ParseFlags", m_parseFlags) || !obj->AddField("Attributes", m_attributes) ||
        !obj->AddField("UserName", m_userName) || !obj->AddField("CreationTime", m_date.CreationTime) ||
        !obj->AddField("ModificationTime", m_date.ModificationTime) ||
        !obj->AddField("LastAccessTime", m_date.LastAccessTime))
        return 0;
    return writeList(obj, "Dirs", m_dirList) && writeList(obj, "Files", m_fileList) ? 1 : 0;
}

int SCA_Directory::Deserialize(SCA_ConfigObj* obj)
{
    Clear();
    if (!obj)
        return 0;
    // Members are set only after all fields and both lists were accepted, so a refused object
    // leaves the cleared state. Texts too long for their buffers are refused because the setters
    // would cut them.
    std::string fullPath, filter, user;
    SCA_ULONG parseFlags = 0, attributes = 0;
    tagSCA_FILE_DATE date = {};
    if (!obj->GetField("FullPath", &fullPath) || fullPath.size() >= SCA_PATH_SIZE ||
        !obj->GetField("FileFilter", &filter) || filter.size() >= SCA_NAME_SIZE || !obj->GetField("UserName", &user) ||
        user.size() >= SCA_NAME_SIZE || !obj->GetField("ParseFlags", &parseFlags) ||
        !obj->GetField("Attributes", &attributes) || !obj->GetField("CreationTime", &date.CreationTime) ||
        !obj->GetField("ModificationTime", &date.ModificationTime) ||
        !obj->GetField("LastAccessTime", &date.LastAccessTime))
        return 0;
    std::vector<ItemPtr> dirs;
    std::vector<ItemPtr> files;
    if (!readList(obj, "Dirs", &dirs) || !readList(obj, "Files", &files))
        return 0;
    SetFullPath(fullPath.c_str());
    SetFileFilter(filter.c_str());
    SetUserName(user.c_str());
    m_parseFlags = parseFlags;
    m_attributes = attributes;
    m_date = date;
    appendSorted(&m_dirList, dirs);
    appendSorted(&m_fileList, files);
    return 1;
}
