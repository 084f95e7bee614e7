// Listing of one directory with its sub-directories and files, as the
// server's directory browser sends it to a client (Serialize on the server,
// Deserialize on the client).
//
// Entries are kept in two singly linked lists, sub-directories and files,
// each in byte order of the names. Symbolic links are never followed: a link
// is listed as a file with the reparse-point attribute. Directories are
// always listed so that one can go down into them; the file filter (a shell
// pattern, "*" for all) selects the files.
#pragma once

#include "SCA_FileDate.h"
#include "SCA_Object.h"

class SCA_ConfigObj;

// Parse flags: what to list. 0 lists both, as SCA_DIRECTORY_ENTRIES does.
constexpr SCA_ULONG SCA_DIRECTORY_DIRS = 0x1;
constexpr SCA_ULONG SCA_DIRECTORY_FILES = 0x2;
constexpr SCA_ULONG SCA_DIRECTORY_ENTRIES = 0x4;

// One entry of either list.
struct tagSCA_DIR_ITEM {
    tagSCA_DIR_ITEM* next;
    char name[SCA_NAME_SIZE];
    SCA_UINT64 size; // bytes; 0 for a directory
    SCA_UINT64 time; // modification time, absolute
    SCA_ULONG attributes; // as SCA_MakeFileAttributes gives them
};

struct tagSCA_DIR_LIST {
    tagSCA_DIR_ITEM* head;
    tagSCA_DIR_ITEM* tail;
    SCA_ULONG count;
};

// Called for each file that passes the filter: (directory, name, attributes,
// user data); a 0 answer leaves the file out.
typedef int (*SCA_FileMatchCallback)(const char* directory, const char* name, SCA_ULONG attributes, void* userData);

class SCA_Directory : public SCA_Object {
public:
    // The parent is kept for the callers' form; listings stand alone.
    explicit SCA_Directory(SCA_Directory* parent = nullptr);
    ~SCA_Directory() override;

    // Lists path. level is the depth below path to list; only the directory
    // itself is kept, so it is not consulted. With updateAttributes 1 the
    // directory's own times, attributes and owner are read as well. Replaces
    // an earlier listing. 1, or 0 with an errno value in *error.
    int Parse(const char* path, const char* filter, SCA_ULONG flags, SCA_ULONG level, SCA_ULONG updateAttributes,
              SCA_ULONG* error);

    // Writes the listing into obj (fields and the children "Dirs" and
    // "Files"); 1 or 0.
    int Serialize(SCA_ConfigObj* obj);
    // Replaces the listing with what obj holds. An entry whose name is empty,
    // too long, "." or "..", or holds '/', is refused (the whole object is),
    // since a client builds paths from these names. 1 or 0.
    int Deserialize(SCA_ConfigObj* obj);

    // Empties both lists and the fields.
    void Clear();

    // Sum of the files' sizes.
    SCA_UINT64 GetTotalSize() const;

    const tagSCA_FILE_DATE* GetDate() const { return &m_date; }
    void SetDate(const tagSCA_FILE_DATE* date) { m_date = *date; }
    SCA_ULONG GetAttributes() const { return m_attributes; }
    void SetAttributes(SCA_ULONG attributes) { m_attributes = attributes; }
    const char* GetUserNameA() const { return m_userName; }
    void SetUserName(const char* name);
    const char* GetFullPath() const { return m_fullPath; }
    void SetFullPath(const char* path);
    const char* GetFileFilter() const { return m_fileFilter; }
    void SetFileFilter(const char* filter);
    SCA_ULONG GetParseFlags() const { return m_parseFlags; }
    void SetParseFlags(SCA_ULONG flags) { m_parseFlags = flags; }
    // 32 bytes, zeros: no listing carries a signature.
    const unsigned char* GetSignature() const { return m_signature; }
    tagSCA_DIR_LIST* GetDirList() { return &m_dirList; }
    tagSCA_DIR_LIST* GetFileList() { return &m_fileList; }

    void SetFileMatchCallback(SCA_FileMatchCallback callback, void* userData)
    {
        m_matchCallback = callback;
        m_matchUserData = userData;
    }
    SCA_FileMatchCallback GetFileMatchCallback() const { return m_matchCallback; }
    void* GetFileMatchUserData() const { return m_matchUserData; }

    // Exact, case-sensitive lookups by name.
    int IsDirExists(const char* name) const { return Find(m_dirList, name) ? 1 : 0; }
    int IsFileExists(const char* name) const { return Find(m_fileList, name) ? 1 : 0; }
    int GetDir(const char* name, tagSCA_DIR_ITEM** item) const { return Hand(Find(m_dirList, name), item); }
    int GetFile(const char* name, tagSCA_DIR_ITEM** item) const { return Hand(Find(m_fileList, name), item); }

    // Reads the decimal number that starts at pos, ends the text at pos and
    // returns the number; repeated calls peel numbers off the end of a text.
    static SCA_USHORT GetDateTimeValue(char* text, SCA_ULONG pos);

private:
    SCA_Directory(const SCA_Directory&) = delete;
    SCA_Directory& operator=(const SCA_Directory&) = delete;

    static tagSCA_DIR_ITEM* Find(const tagSCA_DIR_LIST& list, const char* name);
    static int Hand(tagSCA_DIR_ITEM* found, tagSCA_DIR_ITEM** out)
    {
        if (!found)
            return 0;
        if (out)
            *out = found;
        return 1;
    }
    static void FreeList(tagSCA_DIR_LIST* list);

    tagSCA_FILE_DATE m_date = {};
    SCA_ULONG m_attributes = 0;
    char m_userName[SCA_NAME_SIZE] = {};
    char m_fullPath[SCA_PATH_SIZE] = {};
    char m_fileFilter[SCA_NAME_SIZE] = {};
    SCA_ULONG m_parseFlags = 0;
    unsigned char m_signature[32] = {};
    tagSCA_DIR_LIST m_dirList = {};
    tagSCA_DIR_LIST m_fileList = {};
    SCA_FileMatchCallback m_matchCallback = nullptr;
    void* m_matchUserData = nullptr;
};
