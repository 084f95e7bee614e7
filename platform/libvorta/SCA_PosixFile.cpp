// The platform file behind SCA_File: a POSIX file descriptor, unbuffered, so
// that every successful write has reached the file when it returns.
#include "SCA_VirtualFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Open refuses a mode with a bit outside this set, so a new flag has to be added here as well.
constexpr SCA_ULONG KNOWN_MODE_BITS = SCA_FILE_OPEN_EXISTING | SCA_FILE_CREATE | SCA_FILE_READ | SCA_FILE_WRITE |
                                      SCA_FILE_APPEND | SCA_FILE_EXCL | SCA_FILE_SHARE_READ | SCA_FILE_SEQUENTIAL;

// Returns 0 so that a failing method can end in one statement; error may be null. Calls that
// succeed leave the caller's error word as it was.
int fail(SCA_ULONG* error, int code)
{
    if (error)
        *error = static_cast<SCA_ULONG>(code);
    return 0;
}

// Length of the longest prefix of text[0..len) that does not end inside a
// UTF-8 sequence.
std::size_t wholeCharLength(const char* text, std::size_t len)
{
    // Step back over the continuation bytes (10xxxxxx) at the end to reach the byte that leads the
    // last sequence.
    std::size_t back = 0;
    while (back < len && back < 4 && (static_cast<unsigned char>(text[len - 1 - back]) & 0xC0) == 0x80)
        ++back;
    // Nothing but continuation bytes: there is no lead byte to cut at, so the length stands.
    if (back == len)
        return len;
    unsigned char lead = static_cast<unsigned char>(text[len - 1 - back]);
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The last sequence is incomplete, so cut before its lead byte. For "ab" followed by E2 82,
    // len is 4 and back is 1; E2 needs 3 bytes but only 2 are there, so the result is 2.
    if (need > 1 && back + 1 < need)
        return len - 1 - back;
    return len;
}

// Owns one descriptor; m_fd is -1 while no file is open, and the methods test for that first. The
// file position lives in the descriptor and nothing here locks, so calls from several threads on
// one object need outside ordering.
class SCA_PosixFile final : public SCA_VirtualFile {
public:
    SCA_PosixFile() { m_status = 1; }
    ~SCA_PosixFile() override { Close(); }

    int Open(const char* name, SCA_ULONG mode, SCA_ULONG* error) override
    {
        // An earlier file is closed even when the new open then fails.
        Close();
        if (!name || !*name)
            return fail(error, ENOENT);
        if ((mode & ~KNOWN_MODE_BITS) != 0)
            return fail(error, EINVAL);
        int flags = O_CLOEXEC | O_NONBLOCK;
        bool rd = (mode & SCA_FILE_READ) != 0;
        bool wr = (mode & SCA_FILE_WRITE) != 0;
        if (rd && wr)
            flags |= O_RDWR;
        else if (wr)
            flags |= O_WRONLY;
        else if (rd)
            flags |= O_RDONLY;
        else
            return fail(error, EINVAL);
        if (mode & SCA_FILE_CREATE) {
            if (!wr)
                return fail(error, EINVAL);
            flags |= O_CREAT;
            // CREATE alone empties an existing file. With OPEN_EXISTING or APPEND its content
            // stays, and with EXCL an existing file makes the open fail.
            if (mode & SCA_FILE_EXCL)
                flags |= O_EXCL;
            else if (!(mode & (SCA_FILE_OPEN_EXISTING | SCA_FILE_APPEND)))
                flags |= O_TRUNC;
        }
        if (mode & SCA_FILE_APPEND)
            flags |= O_APPEND;

        int fd;
        do {
            fd = ::open(name, flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return fail(error, errno);
        // Only regular files: a FIFO or device could block or have effects.
        // O_NONBLOCK made the open itself safe; it is cleared again below.
        struct stat st;
        // The reason is kept in code because the close below may overwrite errno.
        int code = 0;
        if (::fstat(fd, &st) != 0)
            code = errno;
        else if (!S_ISREG(st.st_mode))
            code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (code) {
            ::close(fd);
            return fail(error, code);
        }
        ::fcntl(fd, F_SETFL, (mode & SCA_FILE_APPEND) ? O_APPEND : 0);
        if (mode & SCA_FILE_SEQUENTIAL)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // Set only after every check has passed, so a failed Open leaves the object closed.
        m_fd = fd;
        return 1;
    }

    int Read(void* buffer, SCA_ULONG length, SCA_ULONG* bytesRead, SCA_ULONG* error) override
    {
        if (bytesRead)
            *bytesRead = 0;
        if (m_fd < 0)
            return fail(error, EBADF);
        if (!buffer && length)
            return fail(error, EINVAL);
        SCA_ULONG done = 0;
        // A single read may return fewer bytes than asked for, so loop until the buffer is full or
        // the file ends. Reaching the end is a success with a smaller count; a caller that needs
        // the full length must compare bytesRead.
        while (done < length) {
            ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, length - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (bytesRead)
                    *bytesRead = done;
                return fail(error, errno);
            }
            if (n == 0)
                break;
            done += static_cast<SCA_ULONG>(n);
        }
        if (bytesRead)
            *bytesRead = done;
        return 1;
    }

    int Write(const void* buffer, SCA_ULONG length, SCA_ULONG* bytesWritten, SCA_ULONG* error) override
    {
        if (bytesWritten)
            *bytesWritten = 0;
        if (m_fd < 0)
            return fail(error, EBADF);
        if (!buffer && length)
            return fail(error, EINVAL);
        SCA_ULONG done = 0;
        // On a failure done still tells how many bytes went out before it.
        int code = WriteAll(static_cast<const char*>(buffer), length, &done);
        if (bytesWritten)
            *bytesWritten = done;
        return code ? fail(error, code) : 1;
    }

    // Reads one line without its line end. It reads ahead as far as the buffer allows, looks for
    // the newline, then moves the position back to just after the bytes it used. A line too long
    // for the buffer comes out in pieces over several calls.
    int ReadString(char* buffer, SCA_ULONG length, SCA_ULONG* error) override
    {
        if (m_fd < 0)
            return fail(error, EBADF);
        // Two bytes are the least that hold one character and the terminator; with less, no call
        // could advance.
        if (!buffer || length < 2)
            return fail(error, EINVAL);
        off_t start = ::lseek(m_fd, 0, SEEK_CUR);
        if (start < 0)
            return fail(error, errno);
        SCA_ULONG got = 0;
        if (!Read(buffer, length - 1, &got, error))
            return 0;
        if (got == 0) {
            buffer[0] = '\0';
            // Return 0 with error code 0 marks the end of the file, which tells it apart from a
            // real failure.
            return fail(error, 0);
        }
        std::size_t take; // bytes consumed from the file
        std::size_t textLen; // bytes of the line kept in the buffer
        const char* nl = static_cast<const char*>(std::memchr(buffer, '\n', got));
        if (nl) {
            textLen = static_cast<std::size_t>(nl - buffer);
            take = textLen + 1;
            // A CR LF line end is consumed whole but not handed out: "abc\r\n" gives take 5 and
            // textLen 3.
            if (textLen > 0 && buffer[textLen - 1] == '\r')
                --textLen;
        } else if (got < length - 1) {
            // The last line of the file, without a line end.
            textLen = take = got;
        } else {
            // A line longer than the buffer: hand out a piece that ends on a
            // character boundary and keeps a CR for the next piece's line end.
            take = wholeCharLength(buffer, got);
            if (take > 0 && buffer[take - 1] == '\r')
                --take;
            // The cuts above can leave nothing, as when a buffer of 2 bytes holds just a CR.
            // Taking all that was read keeps the position moving; otherwise a caller's loop would
            // read the same bytes forever.
            if (take == 0)
                take = got;
            textLen = take;
        }
        buffer[textLen] = '\0';
        // Undo the read-ahead. With "one\ntwo\n" read from position 0 into a large buffer, take is
        // 4, so the next call starts at "two".
        if (::lseek(m_fd, start + static_cast<off_t>(take), SEEK_SET) < 0)
            return fail(error, errno);
        return 1;
    }

    int WriteString(const char* text) override
    {
        if (m_fd < 0)
            return 0;
        std::string line = text ? text : "";
        // Text and newline share one buffer, so they normally go out in a single write. A null
        // text writes an empty line.
        line.push_back('\n');
        SCA_ULONG done = 0;
        return WriteAll(line.data(), line.size(), &done) == 0 ? 1 : 0;
    }

    int WriteStringEx(const char* format, ...) override
    {
        if (m_fd < 0 || !format)
            return 0;
        va_list ap;
        va_start(ap, format);
        va_list copy;
        // The measuring pass uses up its argument list, so it gets a copy and ap stays fresh for
        // the second pass.
        va_copy(copy, ap);
        int len = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (len < 0) {
            va_end(ap);
            return 0;
        }
        std::string text(static_cast<std::size_t>(len), '\0');
        // The extra byte is the terminator, which lands on the string's own closing zero.
        std::vsnprintf(text.data(), text.size() + 1, format, ap);
        va_end(ap);
        // WriteString adds the newline, so the format should not end in one unless an empty line
        // is wanted.
        return WriteString(text.c_str());
    }

    int Seek(SCA_ULONG high, SCA_ULONG low, SCA_ULONG* error) override
    {
        if (m_fd < 0)
            return fail(error, EBADF);
        SCA_UINT64 pos = (static_cast<SCA_UINT64>(high) << 32) | low;
        // A larger value would turn negative in the cast to off_t. High 1 with low 0 is position
        // 4294967296. A position past the end is accepted and does not change the file size.
        if (pos > static_cast<SCA_UINT64>(std::numeric_limits<off_t>::max()))
            return fail(error, EINVAL);
        if (::lseek(m_fd, static_cast<off_t>(pos), SEEK_SET) < 0)
            return fail(error, errno);
        return 1;
    }

    int GetCurrentPos(SCA_UINT64* pos) override
    {
        if (m_fd < 0 || !pos)
            return 0;
        off_t cur = ::lseek(m_fd, 0, SEEK_CUR);
        if (cur < 0)
            return 0;
        *pos = static_cast<SCA_UINT64>(cur);
        return 1;
    }

    int GetCurrentPos(SCA_ULONG* high, SCA_ULONG* low) override
    {
        SCA_UINT64 pos = 0;
        if (!high || !low || !GetCurrentPos(&pos))
            return 0;
        *high = static_cast<SCA_ULONG>(pos >> 32);
        *low = static_cast<SCA_ULONG>(pos);
        return 1;
    }

    int GetFileSize(SCA_UINT64* size, SCA_ULONG* error) override
    {
        if (m_fd < 0)
            return fail(error, EBADF);
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            return fail(error, errno);
        if (size)
            *size = static_cast<SCA_UINT64>(st.st_size);
        return 1;
    }

    int SetFileSize(SCA_UINT64 size, SCA_ULONG* error) override
    {
        if (m_fd < 0)
            return fail(error, EBADF);
        // The same bound as in Seek. ftruncate cuts the file or extends it with zeros, and leaves
        // the file position where it was.
        if (size > static_cast<SCA_UINT64>(std::numeric_limits<off_t>::max()))
            return fail(error, EINVAL);
        int rc;
        do {
            rc = ::ftruncate(m_fd, static_cast<off_t>(size));
        } while (rc != 0 && errno == EINTR);
        return rc == 0 ? 1 : fail(error, errno);
    }

    int GetProperties(SCA_ULONG* deviceMajor, SCA_ULONG* deviceMinor, SCA_UINT64* inode) override
    {
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return 0;
        // Each output is optional; device numbers and inode together identify the file, whatever
        // name it was opened by.
        if (deviceMajor)
            *deviceMajor = static_cast<SCA_ULONG>(major(st.st_dev));
        if (deviceMinor)
            *deviceMinor = static_cast<SCA_ULONG>(minor(st.st_dev));
        if (inode)
            *inode = static_cast<SCA_UINT64>(st.st_ino);
        return 1;
    }

    SCA_ULONG GetHardLinks() override
    {
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return 0;
        // 0 stands for a failure, but an open file whose last name was removed also has 0 links.
        return static_cast<SCA_ULONG>(st.st_nlink);
    }

    int Flush() override
    {
        if (m_fd < 0)
            return 0;
        // Write returns once the kernel has taken the bytes; fsync waits until they are passed to
        // the storage device.
        return ::fsync(m_fd) == 0 ? 1 : 0;
    }

    int IsEof() override
    {
        SCA_UINT64 pos = 0;
        SCA_UINT64 size = 0;
        // A closed file or a failed query counts as the end, so that a loop reading until IsEof
        // stops.
        if (!GetCurrentPos(&pos) || !GetFileSize(&size, nullptr))
            return 1;
        return pos >= size ? 1 : 0;
    }

private:
    // Writes every byte; returns 0 or the errno value of the failure.
    int WriteAll(const char* data, std::size_t length, SCA_ULONG* done)
    {
        // A write may take only part of the data; off marks where the next one continues.
        std::size_t off = 0;
        while (off < length) {
            ssize_t n = ::write(m_fd, data + off, length - off);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                *done = static_cast<SCA_ULONG>(off);
                return errno;
            }
            off += static_cast<std::size_t>(n);
        }
        *done = static_cast<SCA_ULONG>(off);
        return 0;
    }

    void Close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            // Reset so that a later Close, from Open or the destructor, cannot close a descriptor
            // number that has since been reused.
            m_fd = -1;
        }
    }

    int m_fd = -1;
};

} // namespace

SCA_VirtualFile* SCA_CreateFile()
{
    // The object starts without an open file and belongs to the caller; the result is null when
    // memory runs out.
    return new (std::nothrow) SCA_PosixFile();
}
