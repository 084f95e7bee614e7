/*
 * Writes a zip archive through libzip under a temporary name beside the target and moves it into
 * place when complete; a separate function reads entries back by name suffix. Files and spooled
 * text entries both end in AddSource, which only registers an open descriptor. The data are read
 * later, when Close calls zip_close and libzip pulls them through FdSourceCallback. Stop events,
 * callbacks and user data given to AddFile must therefore stay valid until Close or Discard.
 * Failures are given as errno values.
 */
#include "SCA_ZipFile.h"

#include "SCA_FileActions.h"
#include "SCA_Report.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Code 0 gives 1 and any other code gives 0, so a method can store its error and form its answer
// in one return statement.
int SetError(SCA_ULONG* error, int code)
{
    if (error)
        *error = static_cast<SCA_ULONG>(code);
    return code == 0 ? 1 : 0;
}

// The codes listed here have a fixed errno. For others the system error is passed on if libzip's
// code carries one: ZIP_ER_READ with EBUSY gives EBUSY, while a checksum error, which has none,
// gives EIO.
int MapZipError(zip_error_t* e)
{
    int ze = zip_error_code_zip(e);
    int se = zip_error_code_system(e);
    switch (ze) {
    case ZIP_ER_OK: return 0;
    case ZIP_ER_CANCELLED: return ECANCELED;
    case ZIP_ER_EXISTS: return EEXIST;
    case ZIP_ER_MEMORY: return ENOMEM;
    case ZIP_ER_INVAL: return EINVAL;
    default: break;
    }
    if (zip_error_system_type(e) == ZIP_ET_SYS && se != 0)
        return se;
    return EIO;
}

// "a.zip" gives ".", "/a.zip" gives "/" and "/x/a.zip" gives "/x".
std::string DirName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Entry names are relative and free of "." and ".." components, so that no
// extractor is led outside its target directory.
int NormalizeEntryName(const char* name, std::string* out)
{
    if (!name)
        return EINVAL;
    // Leading slashes are dropped, not refused: "/a/b" is stored as "a/b".
    while (*name == '/')
        ++name;
    std::string n = name;
    // A trailing slash would mark a directory entry.
    if (n.empty() || n.back() == '/')
        return EINVAL;
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos)
            end = n.size();
        std::string part = n.substr(start, end - start);
        // An empty part comes from a doubled slash, so "a//b" is refused just as "a/../b" is.
        if (part.empty() || part == "." || part == "..")
            return EINVAL;
        start = end + 1;
    }
    *out = n;
    return 0;
}

// Data of one entry read from an open descriptor while the archive is
// written; checks the stop event and reports progress on every piece.
struct FdSource {
    // Owned by the source: closed on ZIP_SOURCE_FREE.
    int fd;
    // The size promised to libzip when the entry was added; reading must deliver exactly this many
    // bytes.
    SCA_UINT64 size;
    SCA_UINT64 done;
    time_t mtime;
    SCA_VirtualEvent* stop;
    SCA_ZipProgressCallback progress;
    void* userData;
    zip_error_t error;
};

// A failing command stores its reason in s->error and answers -1; libzip then fetches the reason
// with ZIP_SOURCE_ERROR. ZIP_SOURCE_FREE ends the life of the state.
zip_int64_t FdSourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    FdSource* s = static_cast<FdSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // The rewind is needed for text entries, whose spool descriptor stands at its end after
        // the last write.
        if (lseek(s->fd, 0, SEEK_SET) != 0) {
            zip_error_set(&s->error, ZIP_ER_SEEK, errno);
            return -1;
        }
        s->done = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Looked at before each piece, so a stop takes effect in the middle of a large file;
        // MapZipError turns it into ECANCELED.
        if (s->stop && s->stop->IsSet()) {
            zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        ssize_t n;
        do {
            n = read(s->fd, data, len);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, errno);
            return -1;
        }
        // The entry's size was fixed when the file was added.
        if (s->done + static_cast<SCA_UINT64>(n) > s->size || (n == 0 && len > 0 && s->done != s->size)) {
            // With a size of 100, a piece that brings the total to 120 means the file grew, and an
            // end of file at 80 means it shrank. Either way the entry would not match its promised
            // size, and the caller gets EBUSY.
            zip_error_set(&s->error, ZIP_ER_READ, EBUSY);
            return -1;
        }
        s->done += static_cast<SCA_UINT64>(n);
        if (n > 0 && s->progress)
            s->progress(s->size, s->done, static_cast<SCA_UINT64>(n), s->userData);
        return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = static_cast<zip_stat_t*>(data);
        if (len < sizeof(*st)) {
            zip_error_set(&s->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        zip_stat_init(st);
        // A known size above 4 GiB makes libzip write the entry as ZIP64.
        st->size = s->size;
        st->mtime = s->mtime;
        // Describes the bytes as this source delivers them, uncompressed; the method used in the
        // archive is set in AddSource.
        st->comp_method = ZIP_CM_STORE;
        st->encryption_method = ZIP_EM_NONE;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        close(s->fd);
        zip_error_fini(&s->error);
        delete s;
        return 0;
    // Only sequential reading is offered; seeking is not among the commands handled.
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. Gives 0 or
// the errno value.
int WriteAll(int fd, const char* data, std::size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The name lies in the target's own directory, so the final move stays within it: "/x/a.zip" gives
// "/x/.a.zip.", eight random characters and ".tmp".
std::string TempArchiveName(const std::string& path)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char rnd[8] = {};
    if (getrandom(rnd, sizeof(rnd), 0) != static_cast<ssize_t>(sizeof(rnd))) {
        // Without random bytes the name is mixed from the time and the process id; ZIP_EXCL in
        // Create still refuses a name that exists.
        unsigned long v = static_cast<unsigned long>(time(nullptr)) ^ (static_cast<unsigned long>(getpid()) << 16);
        for (unsigned char& c : rnd) {
            c = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = DirName(path) + "/." + base + ".";
    for (unsigned char c : rnd)
        name += kChars[c % (sizeof(kChars) - 1)];
    return name + ".tmp";
}

} // namespace

SCA_ZipFile::SCA_ZipFile(SCA_ULONG compressionLevel, SCA_ULONG bufferSize, SCA_ULONG /*flags*/)
    : m_compressionLevel(compressionLevel > 9 ? 9 : compressionLevel), m_ready(new SCA_Event(1, 1)),
      m_bufferSize(bufferSize < 4096 ? 4096 : bufferSize)
{
    // The object counts as usable only if its event could be made.
    if (m_ready->GetStatus() == 1)
        SetStatus(1);
}

SCA_ZipFile::~SCA_ZipFile()
{
    Discard();
    delete m_ready;
}

int SCA_ZipFile::Create(const char* path, SCA_ULONG* error)
{
    if (!path || !*path)
        return SetError(error, EINVAL);
    if (m_zip)
        return SetError(error, EBUSY);
    // TempArchiveName lengthens the path by at most 16 bytes (for a bare file name, which gains
    // "./" too), within the 32 kept free here.
    if (std::strlen(path) + 32 >= sizeof(m_zipFileName))
        return SetError(error, ENAMETOOLONG);
    struct stat st;
    // lstat does not follow links, so even a dangling symbolic link at the target counts as
    // existing. ENOENT is the one failure that lets Create go on.
    if (lstat(path, &st) == 0)
        return SetError(error, EEXIST);
    if (errno != ENOENT)
        return SetError(error, errno);

    std::string temp = TempArchiveName(path);
    int ze = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &ze);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, ze);
        int code = MapZipError(&e);
        zip_error_fini(&e);
        return SetError(error, code);
    }
    m_zip = za;
    std::snprintf(m_zipFileName, sizeof(m_zipFileName), "%s", path);
    std::snprintf(m_tempName, sizeof(m_tempName), "%s", temp.c_str());
    m_totalItemsInZipFile = 0;
    return SetError(error, 0);
}

// Takes over fd whatever the outcome: the early failures close it here, later ones through
// ZIP_SOURCE_FREE. Callers must not close it again.
int SCA_ZipFile::AddSource(int fd, SCA_UINT64 size, long long mtime, SCA_ULONG mode, const char* entryName,
                           SCA_VirtualEvent* stopEvent, SCA_ZipProgressCallback progress, void* userData,
                           SCA_ULONG* error)
{
    FdSource* s =
        new (std::nothrow) FdSource{fd, size, 0, static_cast<time_t>(mtime), stopEvent, progress, userData, {}};
    if (!s) {
        close(fd);
        return SetError(error, ENOMEM);
    }
    zip_error_init(&s->error);
    zip_source_t* src = zip_source_function(m_zip, FdSourceCallback, s);
    if (!src) {
        zip_error_fini(&s->error);
        delete s;
        close(fd);
        return SetError(error, MapZipError(zip_get_error(m_zip)));
    }
    zip_int64_t idx = zip_file_add(m_zip, entryName, src, ZIP_FL_ENC_GUESS);
    if (idx < 0) {
        // The source still belongs to this method when the add failed; freeing it closes fd and
        // deletes s. The code is read first.
        int code = MapZipError(zip_get_error(m_zip));
        zip_source_free(src);
        return SetError(error, code);
    }
    const zip_uint64_t i = static_cast<zip_uint64_t>(idx);
    // Level 0 stores the data as they are; 1 to 9 are deflate levels.
    int rc = m_compressionLevel == 0 ? zip_set_file_compression(m_zip, i, ZIP_CM_STORE, 0)
                                     : zip_set_file_compression(m_zip, i, ZIP_CM_DEFLATE, m_compressionLevel);
    // The Unix file mode goes into the upper 16 bits: permissions 0644 with the regular-file type
    // make 0x81A4, stored as 0x81A40000.
    if (rc == 0)
        rc = zip_file_set_external_attributes(m_zip, i, 0, ZIP_OPSYS_UNIX,
                                              static_cast<zip_uint32_t>(S_IFREG | (mode & 07777)) << 16);
    if (rc == 0)
        rc = zip_file_set_mtime(m_zip, i, static_cast<time_t>(mtime), 0);
    if (rc != 0) {
        int code = MapZipError(zip_get_error(m_zip));
        // The archive owns the source by now, so the entry is deleted instead of the source being
        // freed.
        zip_delete(m_zip, i);
        return SetError(error, code);
    }
    // Close uses this count to recognize an archive without entries.
    ++m_totalItemsInZipFile;
    return SetError(error, 0);
}

int SCA_ZipFile::AddFile(const char* sourcePath, const char* entryName, SCA_VirtualEvent* stopEvent,
                         SCA_ZipProgressCallback progress, void* userData, SCA_ULONG* error)
{
    if (!m_zip)
        return SetError(error, EBADF);
    if (!sourcePath || !*sourcePath)
        return SetError(error, EINVAL);
    std::string name;
    int rc = NormalizeEntryName(entryName, &name);
    if (rc != 0)
        return SetError(error, rc);
    if (stopEvent && stopEvent->IsSet())
        return SetError(error, ECANCELED);

    // This first look gives a telling code for a directory (EISDIR) or a link (ELOOP).
    struct stat pre;
    if (lstat(sourcePath, &pre) != 0)
        return SetError(error, errno);
    if (!S_ISREG(pre.st_mode))
        return SetError(error, S_ISDIR(pre.st_mode) ? EISDIR : S_ISLNK(pre.st_mode) ? ELOOP : EINVAL);
    // The path may have been replaced since lstat: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a
    // FIFO from hanging the open, and fstat checks the type again.
    int fd = open(sourcePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SetError(error, errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int code = errno;
        close(fd);
        return SetError(error, code);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return SetError(error, EINVAL);
    }
    // Size and time come from the open descriptor. It stays open until Close or Discard, so many
    // added files hold as many descriptors.
    return AddSource(fd, static_cast<SCA_UINT64>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec), st.st_mode,
                     name.c_str(), stopEvent, progress, userData, error);
}

int SCA_ZipFile::OpenFileInZip(const char* entryName, SCA_ULONG* error)
{
    if (!m_zip)
        return SetError(error, EBADF);
    // One text entry can be open at a time.
    if (m_textFd >= 0)
        return SetError(error, EBUSY);
    std::string name;
    int rc = NormalizeEntryName(entryName, &name);
    if (rc != 0)
        return SetError(error, rc);

    // Spooled beside the archive: same file system, nothing named to clean.
    std::string dir = DirName(m_zipFileName);
    int fd = open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Used when the unnamed file cannot be made. Unlinked at once, the file lives only as long
        // as its descriptor.
        std::string tmpl = dir + "/.zipentry.XXXXXX";
        fd = mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0)
            return SetError(error, errno);
        unlink(tmpl.c_str());
    }
    m_textName = strdup(name.c_str());
    if (!m_textName) {
        close(fd);
        return SetError(error, ENOMEM);
    }
    // Set last, since a valid m_textFd is what marks an entry as open; a failure above leaves
    // none.
    m_textFd = fd;
    m_textSize = 0;
    m_textBuffer.clear();
    m_textBuffer.reserve(m_bufferSize);
    return SetError(error, 0);
}

int SCA_ZipFile::FlushText(SCA_ULONG* error)
{
    if (m_textBuffer.empty())
        return SetError(error, 0);
    int rc = WriteAll(m_textFd, m_textBuffer.data(), m_textBuffer.size());
    if (rc != 0)
        return SetError(error, rc);
    // Counts the bytes spooled so far; CloseFileInZip passes the sum on as the entry's size.
    m_textSize += m_textBuffer.size();
    m_textBuffer.clear();
    return SetError(error, 0);
}

int SCA_ZipFile::WriteStringInZip(const char* line, SCA_ULONG* error)
{
    if (m_textFd < 0)
        return SetError(error, EBADF);
    // A null line adds just the line break.
    if (line)
        m_textBuffer.insert(m_textBuffer.end(), line, line + std::strlen(line));
    m_textBuffer.push_back('\n');
    // Tested after the append, so the buffer can pass its limit by part of a line: 4090 bytes held
    // at a limit of 4096 plus ten characters and a line break make 4101, written in one go.
    if (m_textBuffer.size() >= m_bufferSize)
        return FlushText(error);
    return SetError(error, 0);
}

// Works in any state, also with no entry open, and can be called twice.
void SCA_ZipFile::DropText()
{
    if (m_textFd >= 0)
        close(m_textFd);
    m_textFd = -1;
    std::free(m_textName);
    m_textName = nullptr;
    m_textBuffer.clear();
    m_textSize = 0;
}

int SCA_ZipFile::CloseFileInZip(SCA_ULONG* error)
{
    if (m_textFd < 0 || !m_zip)
        return SetError(error, EBADF);
    // The rest of the buffer must reach the spool file before m_textSize is used as the entry's
    // size.
    if (!FlushText(error)) {
        DropText();
        return 0;
    }
    int fd = m_textFd;
    m_textFd = -1; // the source owns it from here
    // No stop event or callback is passed, so packing a text entry neither looks for a stop nor
    // reports progress.
    int ok = AddSource(fd, m_textSize, static_cast<long long>(time(nullptr)), 0644, m_textName, nullptr, nullptr,
                       nullptr, error);
    // Must come after AddSource, which still uses m_textName; m_textFd is -1 by now, so the
    // descriptor is left alone.
    DropText();
    return ok;
}

int SCA_ZipFile::Close(SCA_ULONG* error)
{
    if (!m_zip)
        return SetError(error, EBADF);
    // A text entry left open is finished first; if that fails, the whole archive is dropped.
    if (m_textFd >= 0 && !CloseFileInZip(error)) {
        Discard();
        return 0;
    }

    // The event is reset while the archive is packed and moved; there is no return before it is
    // set again.
    m_ready->Reset();
    int rc = 0;
    // The added files are read here, so stops, progress calls and EBUSY for changed files happen
    // in this call. A failed zip_close leaves the handle alive: its error is read, then it must be
    // discarded.
    if (zip_close(m_zip) != 0) {
        rc = MapZipError(zip_get_error(m_zip));
        zip_discard(m_zip);
    }
    m_zip = nullptr;

    // An archive without entries is not written by libzip; it is still an
    // archive: the end record alone.
    if (rc == 0 && m_totalItemsInZipFile == 0) {
        static const char kEmpty[22] = {'P', 'K', 5, 6};
        int fd = open(m_tempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            rc = errno;
        } else {
            rc = WriteAll(fd, kEmpty, sizeof(kEmpty));
            close(fd);
        }
    }
    // The archive must be on disk before a caller deletes what it holds.
    if (rc == 0) {
        int fd = open(m_tempName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0)
            rc = errno;
        if (fd >= 0)
            close(fd);
    }
    SCA_ULONG moveErr = 0;
    if (rc == 0 && !SCA_MoveFileEx(m_tempName, m_zipFileName, SCA_MOVEFILE_WRITE_THROUGH, &moveErr))
        rc = static_cast<int>(moveErr);
    if (rc != 0)
        unlink(m_tempName);
    // An empty name keeps a later Discard, such as the destructor's, from unlinking anything.
    m_tempName[0] = 0;
    m_ready->Set();
    return SetError(error, rc);
}

void SCA_ZipFile::Discard()
{
    DropText();
    if (m_zip) {
        // Frees the registered sources too, which closes their descriptors, and writes nothing.
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    if (m_tempName[0])
        unlink(m_tempName);
    m_tempName[0] = 0;
}

// Visits the matching entries in archive order, each held whole in memory; a null suffix matches
// every name. The first failure, or a 0 from visit (ECANCELED), ends the walk, but entries already
// visited have been handed over.
int SCA_ReadZipEntries(const char* path, const char* suffix, SCA_UINT64 maxBytes,
                       const std::function<int(const std::string& name, const std::string& data)>& visit,
                       SCA_ULONG* error)
{
    int ze = 0;
    zip_t* za = path ? zip_open(path, ZIP_RDONLY, &ze) : nullptr;
    if (!za) {
        // A null path leaves ze at 0 and so gives EINVAL.
        if (error)
            *error = ze == ZIP_ER_OPEN || ze == ZIP_ER_NOENT ? ENOENT : EINVAL;
        return 0;
    }
    const std::string end = suffix ? suffix : "";
    int rc = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; rc == 0 && i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
            rc = EINVAL;
            break;
        }
        const std::string name = st.name;
        // The length test comes first so that the subtraction cannot wrap. For "a/b.xml" and
        // ".xml" the comparison starts at 7 - 4 = 3.
        if (name.size() < end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0)
            continue;
        // The limit applies to each entry's unpacked size, before memory is taken for it. A
        // matching entry above it ends the walk instead of being skipped.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes) {
            rc = EFBIG;
            break;
        }
        std::string data;
        try {
            data.resize(static_cast<std::size_t>(st.size));
        } catch (const std::bad_alloc&) {
            rc = ENOMEM;
            break;
        }
        zip_file_t* entry = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!entry) {
            rc = EINVAL;
            break;
        }
        const zip_int64_t read = data.empty() ? 0 : zip_fread(entry, data.data(), data.size());
        zip_fclose(entry);
        // A count other than the stated size is an error, so visit gets complete data only.
        if (read < 0 || static_cast<zip_uint64_t>(read) != st.size) {
            rc = EINVAL;
            break;
        }
        if (!visit(name, data))
            rc = ECANCELED;
    }
    // Opened only for reading, the archive has nothing to write back.
    zip_discard(za);
    return SetError(error, rc);
}
