#include "SCA_StringStor.h"

#include "SCA_FileInformation.h"
#include "SCA_Report.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads and writes go in blocks of this size; lines longer than a block grow
// the read buffer.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kFirstRead = 64 << 10;

// Bytes that the file form escapes.
struct EscapeTable {
    bool special[256] = {};
    EscapeTable()
    {
        special[static_cast<unsigned char>('\\')] = true;
        special[static_cast<unsigned char>('\n')] = true;
        special[static_cast<unsigned char>('\r')] = true;
        special[0] = true;
    }
};
const EscapeTable kEscape;

// The letter after the backslash that stands for an escaped byte.
char EscapeLetter(unsigned char c)
{
    return c == '\n' ? 'n' : c == '\r' ? 'r' : c == 0 ? '0' : '\\';
}

// The process umask, read without changing it (umask(2) cannot only read).
mode_t CurrentUmask()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned int value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

std::string DirectoryOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

SCA_StringStor::SCA_StringStor()
{
    m_status = 1;
}

SCA_StringStor::~SCA_StringStor()
{
    Discard();
}

void SCA_StringStor::SetFileMode(mode_t mode)
{
    m_fileMode = mode & 07777;
    m_hasFileMode = true;
}

void SCA_StringStor::SetLineLimit(std::size_t bytes)
{
    m_lineLimit = bytes ? bytes : SCA_STOR_DEFAULT_LINE_LIMIT;
}

void SCA_StringStor::Reset()
{
    m_mode = Mode::None;
    m_fd = -1;
    m_path.clear();
    m_tempPath.clear();
    m_out.clear();
    std::free(m_in);
    m_in = nullptr;
    m_inCap = m_inLen = m_pos = 0;
    m_eof = false;
    m_lineNumber = 1;
    m_error = SCA_STOR_OK;
    m_errno = 0;
}

void SCA_StringStor::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_mode == Mode::FileWrite && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    Reset();
}

int SCA_StringStor::Fail(SCA_ULONG error, int err)
{
    if (m_error == SCA_STOR_OK) {
        m_error = error;
        m_errno = err;
    }
    return 0;
}

int SCA_StringStor::Create(const char* path, mode_t mode)
{
    SetFileMode(mode);
    return Create(path);
}

int SCA_StringStor::Create(const char* path)
{
    Discard();
    if (!path || !path[0])
        return Fail(SCA_STOR_ERR_STATE, EINVAL);
    m_path = path;
    std::string tmpl = m_path + ".tmpXXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::Create: Cannot create %s: %s", path, std::strerror(err));
        return Fail(SCA_STOR_ERR_IO, err);
    }
    m_fd = fd;
    m_tempPath = tmpl;
    m_mode = Mode::FileWrite;

    mode_t fileMode;
    struct stat st;
    if (m_hasFileMode)
        fileMode = m_fileMode;
    else if (::stat(path, &st) == 0 && S_ISREG(st.st_mode))
        fileMode = st.st_mode & 07777;
    else
        fileMode = 0666 & ~CurrentUmask();
    if (::fchmod(fd, fileMode) != 0) {
        int err = errno;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::Create: Cannot set the mode of %s: %s", path, std::strerror(err));
        Discard();
        return Fail(SCA_STOR_ERR_IO, err);
    }
    m_out.reserve(kBlock + 4096);
    return 1;
}

int SCA_StringStor::CreateMemory()
{
    Discard();
    m_mode = Mode::MemoryWrite;
    return 1;
}

int SCA_StringStor::Open(const char* path)
{
    Discard();
    if (!path || !path[0])
        return Fail(SCA_STOR_ERR_STATE, EINVAL);
    m_path = path;
    // A name that is a FIFO or a device would block the reader or have
    // effects: only a regular file is opened, without waiting.
    int fd = SCA_OpenRegularFile(path, 1);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT)
            return Fail(SCA_STOR_ERR_NOT_FOUND, err);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::Open: Cannot open %s: %s", path, std::strerror(err));
        return Fail(SCA_STOR_ERR_IO, err);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Most stores are small files (configurations, report headers): the
    // buffer starts at the file's size and grows by FillLine if it must.
    std::size_t cap = kBlock;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) < kBlock)
        cap = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
    m_in = static_cast<char*>(std::malloc(cap));
    if (!m_in) {
        ::close(fd);
        return Fail(SCA_STOR_ERR_IO, ENOMEM);
    }
    m_fd = fd;
    m_inCap = cap;
    m_readSize = kFirstRead;
    m_mode = Mode::FileRead;
    return 1;
}

int SCA_StringStor::OpenMemory(const char* data, std::size_t length)
{
    Discard();
    if (!data && length)
        return Fail(SCA_STOR_ERR_STATE, EINVAL);
    m_in = static_cast<char*>(std::malloc(length + 1));
    if (!m_in)
        return Fail(SCA_STOR_ERR_IO, ENOMEM);
    if (length)
        std::memcpy(m_in, data, length);
    m_inCap = length + 1;
    m_inLen = length;
    m_eof = true;
    m_mode = Mode::MemoryRead;
    return 1;
}

int SCA_StringStor::AppendEscaped(const char* bytes, std::size_t length)
{
    const char* p = bytes;
    const char* end = bytes + length;
    const char* run = p;
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!kEscape.special[c]) {
            ++p;
            continue;
        }
        m_out.append(run, static_cast<std::size_t>(p - run));
        const char esc[2] = {'\\', EscapeLetter(c)};
        m_out.append(esc, 2);
        run = ++p;
    }
    m_out.append(run, static_cast<std::size_t>(end - run));
    m_out.push_back('\n');
    if (m_mode == Mode::FileWrite && m_out.size() >= kBlock)
        return FlushOut();
    return 1;
}

std::size_t SCA_StringStor::EscapeSlowly(char* out, const char* src, std::size_t n)
{
    char* p = out;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        if (!kEscape.special[c]) {
            *p++ = static_cast<char>(c);
            continue;
        }
        *p++ = '\\';
        *p++ = EscapeLetter(c);
    }
    return static_cast<std::size_t>(p - out);
}

int SCA_StringStor::WriteRaw(const char* bytes, std::size_t length)
{
    if (!IsWriting() || m_error != SCA_STOR_OK)
        return Fail(SCA_STOR_ERR_STATE, 0);
    if (!bytes && length)
        return 0;
    return AppendEscaped(bytes, length);
}

int SCA_StringStor::WriteEscaped(const char* bytes, std::size_t length)
{
    if (!IsWriting() || m_error != SCA_STOR_OK)
        return Fail(SCA_STOR_ERR_STATE, 0);
    if (!bytes && length)
        return 0;
    m_out.append(bytes, length);
    if (m_mode == Mode::FileWrite && m_out.size() >= kBlock)
        return FlushOut();
    return 1;
}

int SCA_StringStor::WriteString(const char* format, ...)
{
    if (!IsWriting() || m_error != SCA_STOR_OK || !format)
        return Fail(SCA_STOR_ERR_STATE, 0);
    char stackbuf[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackbuf, sizeof stackbuf, format, args);
    va_end(args);
    int ok = 0;
    if (n < 0) {
        ok = 0;
    } else if (static_cast<std::size_t>(n) < sizeof stackbuf) {
        ok = AppendEscaped(stackbuf, static_cast<std::size_t>(n));
    } else {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, copy);
        ok = AppendEscaped(big.data(), static_cast<std::size_t>(n));
    }
    va_end(copy);
    return ok;
}

int SCA_StringStor::FlushOut()
{
    const char* p = m_out.data();
    std::size_t left = m_out.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::WriteString: Cannot write %s: %s", m_path.c_str(),
                       std::strerror(err));
            m_out.clear();
            return Fail(SCA_STOR_ERR_IO, err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    m_out.clear();
    return 1;
}

bool SCA_StringStor::RefuseLongLine()
{
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::GetNextString: Line %zu of %s is longer than %zu bytes", m_lineNumber,
               m_path.empty() ? "memory store" : m_path.c_str(), m_lineLimit);
    Fail(SCA_STOR_ERR_TOO_LONG, 0);
    return false;
}

bool SCA_StringStor::FillLine(char** lineEnd)
{
    std::size_t scanned = m_pos;
    for (;;) {
        if (scanned < m_inLen) {
            void* nl = std::memchr(m_in + scanned, '\n', m_inLen - scanned);
            if (nl) {
                *lineEnd = static_cast<char*>(nl);
                return true;
            }
        }
        // Already more than a line may hold and no line end: nothing more
        // of it is read.
        if (m_inLen - m_pos > m_lineLimit)
            return RefuseLongLine();
        if (m_eof) {
            if (m_pos < m_inLen) {
                SCA_REPORT(SCA_LEVEL_DEBUG, "SCA_StringStor::GetNextString: Last string of %s is cut",
                           m_path.empty() ? "memory store" : m_path.c_str());
                Fail(SCA_STOR_ERR_FORMAT, 0);
            }
            return false;
        }
        // Keep the unread part at the front and read behind it.
        if (m_pos > 0) {
            std::memmove(m_in, m_in + m_pos, m_inLen - m_pos);
            m_inLen -= m_pos;
            m_pos = 0;
        }
        scanned = m_inLen;
        if (m_inCap - m_inLen < kBlock / 2) {
            std::size_t cap = m_inCap * 2;
            char* grown = static_cast<char*>(std::realloc(m_in, cap));
            if (!grown) {
                Fail(SCA_STOR_ERR_IO, ENOMEM);
                return false;
            }
            m_in = grown;
            m_inCap = cap;
        }
        // One byte stays free for the terminating zero of the last line.
        std::size_t want = std::min(m_inCap - m_inLen - 1, std::max(m_readSize, kFirstRead));
        ssize_t n = ::read(m_fd, m_in + m_inLen, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::GetNextString: Cannot read %s: %s", m_path.c_str(),
                       std::strerror(err));
            Fail(SCA_STOR_ERR_IO, err);
            return false;
        }
        if (n == 0)
            m_eof = true;
        m_inLen += static_cast<std::size_t>(n);
        if (m_readSize < kBlock)
            m_readSize *= 2;
    }
}

const char* SCA_StringStor::GetNextString(std::size_t* length)
{
    if (m_mode != Mode::FileRead && m_mode != Mode::MemoryRead) {
        Fail(SCA_STOR_ERR_STATE, 0);
        return nullptr;
    }
    if (m_error != SCA_STOR_OK)
        return nullptr;
    char* end;
    if (!FillLine(&end))
        return nullptr;
    char* start = m_in + m_pos;
    if (static_cast<std::size_t>(end - start) > m_lineLimit) {
        RefuseLongLine();
        return nullptr;
    }
    m_pos = static_cast<std::size_t>(end - m_in) + 1;
    ++m_lineNumber;

    // Undo the escapes in place: the text only gets shorter.
    char* out = static_cast<char*>(std::memchr(start, '\\', static_cast<std::size_t>(end - start)));
    if (out) {
        const char* in = out;
        while (in < end) {
            char c = *in++;
            if (c != '\\') {
                *out++ = c;
                continue;
            }
            char e = in < end ? *in++ : 0;
            switch (e) {
            case '\\': *out++ = '\\'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case '0': *out++ = '\0'; break;
            default:
                SCA_REPORT(SCA_LEVEL_DEBUG, "SCA_StringStor::GetNextString: Bad escape in %s",
                           m_path.empty() ? "memory store" : m_path.c_str());
                Fail(SCA_STOR_ERR_FORMAT, 0);
                return nullptr;
            }
        }
        end = out;
    }
    *end = 0;
    if (length)
        *length = static_cast<std::size_t>(end - start);
    return start;
}

int SCA_StringStor::GetNextString(char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    std::size_t len;
    const char* s = GetNextString(&len);
    if (!s) {
        buffer[0] = 0;
        return 0;
    }
    std::size_t copy = len;
    if (copy > size - 1) {
        copy = size - 1;
        while (copy > 0 && (static_cast<unsigned char>(s[copy]) & 0xC0) == 0x80)
            --copy;
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_StringStor::GetNextString: String of %zu bytes cut to %zu bytes in %s", len,
                   copy, m_path.empty() ? "memory store" : m_path.c_str());
    }
    std::memcpy(buffer, s, copy);
    buffer[copy] = 0;
    return 1;
}

int SCA_StringStor::Close()
{
    switch (m_mode) {
    case Mode::None: return 0;
    case Mode::MemoryWrite: {
        // The written strings stay readable through GetMemory.
        std::string data = std::move(m_out);
        SCA_ULONG error = m_error;
        Reset();
        m_out = std::move(data);
        return error == SCA_STOR_OK ? 1 : 0;
    }
    case Mode::FileRead:
    case Mode::MemoryRead: Discard(); return 1;
    case Mode::FileWrite: break;
    }

    if (m_error != SCA_STOR_OK || !FlushOut()) {
        SCA_ULONG error = m_error;
        int err = m_errno;
        Discard();
        Fail(error, err);
        return 0;
    }
    const char* step = nullptr;
    if (::fsync(m_fd) != 0)
        step = "sync";
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !step)
        step = "close";
    if (!step && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        step = "rename";
    if (step) {
        int err = errno;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_StringStor::Close: Cannot %s %s: %s", step, m_path.c_str(),
                   std::strerror(err));
        Discard();
        return Fail(SCA_STOR_ERR_IO, err);
    }
    // The rename itself must survive a crash too.
    int dirFd = ::open(DirectoryOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    Reset();
    return 1;
}
