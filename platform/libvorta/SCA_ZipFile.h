// Writer of ZIP archives (ZIP64 where an entry or the archive needs it).
//
// An archive is written under a temporary name in its directory and put in
// place by Close without replacing anything: Create refuses a path that
// exists, and a failed or abandoned archive (destroyed without a successful
// Close) leaves nothing at the path and no temporary file.
//
// Entries: AddFile takes a file from disk; OpenFileInZip, WriteStringInZip
// and CloseFileInZip write a text entry line by line (each line ends with
// "\n"; text entries are spooled to an unnamed temporary file, not kept in
// memory). Entry names are relative: leading "/" are taken off, and a name
// with a "." or ".." component is refused. The data of added files is read
// and compressed by Close; that is where the progress callback and the stop
// event of AddFile take effect.
//
// Error codes are errno values (EEXIST for an existing archive or entry,
// ECANCELED when a stop event ended Close, EBUSY when an added file changed
// while it was read).
#pragma once

#include "SCA_Object.h"
#include "SCA_Sync.h"

#include <functional>
#include <string>
#include <vector>

// Progress of compressing an added file: its size, the bytes read so far and
// the bytes read just now, with the user data. The result is ignored.
typedef int (*SCA_ZipProgressCallback)(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta, void* userData);

struct zip;

class SCA_ZipFile : public SCA_Object {
public:
    // compressionLevel: 0 stores entries, 1 to 9 deflate (larger values are
    // taken as 9). bufferSize: the piece in which text entries are spooled
    // and files are read (at least 4096). flags: none are defined; pass 0.
    SCA_ZipFile(SCA_ULONG compressionLevel = 6, SCA_ULONG bufferSize = 49152, SCA_ULONG flags = 0);
    ~SCA_ZipFile() override;

    // Starts a new archive at path; fails with EEXIST when anything exists
    // there.
    int Create(const char* path, SCA_ULONG* error = nullptr);

    // Adds a regular file under entryName. The file is opened now (a link,
    // FIFO or device is refused) and read by Close.
    int AddFile(const char* sourcePath, const char* entryName, SCA_VirtualEvent* stopEvent = nullptr,
                SCA_ZipProgressCallback progress = nullptr, void* userData = nullptr, SCA_ULONG* error = nullptr);

    // Text entry, one at a time.
    int OpenFileInZip(const char* entryName, SCA_ULONG* error = nullptr);
    int WriteStringInZip(const char* line, SCA_ULONG* error = nullptr);
    int CloseFileInZip(SCA_ULONG* error = nullptr);

    // Writes the archive and puts it at its path (an open text entry is
    // closed first). On failure nothing is left at the path.
    int Close(SCA_ULONG* error = nullptr);

    // Drops the archive being written; nothing is left behind.
    void Discard();

    const char* GetZipFileName() const { return m_zipFileName; }
    SCA_ULONG GetCompressionLevel() const { return m_compressionLevel; }
    void SetCompressionLevel(SCA_ULONG level) { m_compressionLevel = level > 9 ? 9 : level; }
    SCA_ULONG GetTotalItemsInZipFile() const { return m_totalItemsInZipFile; }
    // Signalled while no archive is being written by Close.
    SCA_Event* GetReady() { return m_ready; }

private:
    SCA_ZipFile(const SCA_ZipFile&) = delete;
    SCA_ZipFile& operator=(const SCA_ZipFile&) = delete;

    int AddSource(int fd, SCA_UINT64 size, long long mtime, SCA_ULONG mode, const char* entryName,
                  SCA_VirtualEvent* stopEvent, SCA_ZipProgressCallback progress, void* userData, SCA_ULONG* error);
    int FlushText(SCA_ULONG* error);
    void DropText();

    char m_zipFileName[SCA_PATH_SIZE] = {};
    SCA_ULONG m_compressionLevel;
    SCA_ULONG m_totalItemsInZipFile = 0;
    SCA_Event* m_ready;

    SCA_ULONG m_bufferSize;
    struct zip* m_zip = nullptr;
    char m_tempName[SCA_PATH_SIZE] = {};
    // The open text entry.
    int m_textFd = -1;
    SCA_UINT64 m_textSize = 0;
    char* m_textName = nullptr;
    std::vector<char> m_textBuffer;
};

// Reads an archive back: every entry whose name ends in suffix (every entry
// for an empty one), in the archive's order, handed whole to visit with its
// name. An entry larger than maxBytes is not read: the reading ends with
// EFBIG. 1, or 0 with an errno value in *error (EINVAL for a file that is no
// archive or an entry that does not inflate, ECANCELED when visit answered
// 0).
int SCA_ReadZipEntries(const char* path, const char* suffix, SCA_UINT64 maxBytes,
                       const std::function<int(const std::string& name, const std::string& data)>& visit,
                       SCA_ULONG* error = nullptr);
