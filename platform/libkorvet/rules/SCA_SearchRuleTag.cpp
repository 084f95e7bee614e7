/*
 * Compares one EXIF tag of a JPEG file with the rule's text. Evaluate in the base class calls
 * GetSubject, where ReadExifTag loads the head of the file, walks the JPEG segments to the EXIF
 * block and starts FindTag at its first directory. FindTag writes the value as text into the
 * caller's scratch buffer, which becomes the subject. A file without the tag yields no subject and
 * so matches under no operator, not even a negative one.
 */
#include "SCA_SearchRuleTag.h"

#include "SCA_FileInformation.h"
#include "SCA_FileTask.h"
#include "SCA_SearchRuleIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The APP1 segment of a JPEG holding the EXIF block lies near the start and
// is at most 64 KiB long.
constexpr std::size_t kHeadBytes = 128 * 1024;

// A view into the read buffer that owns nothing; offsets count from base. A read that would pass
// size gives 0 instead of touching the bytes behind the block.
struct Tiff {
    const unsigned char* base;
    std::size_t size;
    int little;

    unsigned U16(std::size_t at) const
    {
        if (at + 2 > size)
            return 0;
        return little ? base[at] | (base[at + 1] << 8) : (base[at] << 8) | base[at + 1];
    }
    unsigned long U32(std::size_t at) const
    {
        if (at + 4 > size)
            return 0;
        unsigned long a = base[at], b = base[at + 1], c = base[at + 2], d = base[at + 3];
        return little ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
    }
};

// Writes the value of the tag found in the IFD at offset ifd (or in the
// Exif and GPS sub-IFDs it points to) into out. 1 when found.
int FindTag(const Tiff& t, std::size_t ifd, unsigned tag, char* out, std::size_t outSize, int depth)
{
    // The depth limit ends the recursion when a sub-IFD points back to a directory already
    // visited.
    if (depth > 2 || ifd + 2 > t.size)
        return 0;
    unsigned count = t.U16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t e = ifd + 2 + i * 12u;
        if (e + 12 > t.size)
            return 0;
        unsigned id = t.U16(e), type = t.U16(e + 2);
        unsigned long n = t.U32(e + 4);
        if (id == tag) {
            static const unsigned kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8};
            std::size_t unit = type < 11 ? kSizes[type] : 0;
            // Capping n at the block size keeps unit * n below from wrapping.
            if (!unit || n == 0 || n > t.size)
                return 0;
            std::size_t bytes = unit * n;
            // Values of up to four bytes sit in the entry itself, longer ones at the offset stored
            // there: one type 3 number takes 2 bytes in place, one type 5 fraction takes 8 and is
            // reached through the offset.
            std::size_t at = bytes <= 4 ? e + 8 : t.U32(e + 8);
            if (at > t.size || bytes > t.size - at)
                return 0;
            switch (type) {
            case 2: {
                // The stored text need not end in a zero, so one byte of out is kept for it.
                std::size_t len = bytes < outSize ? bytes : outSize - 1;
                std::memcpy(out, t.base + at, len);
                out[len] = 0;
                // Trailing zeros and blanks are padding.
                while (len && (out[len - 1] == 0 || out[len - 1] == ' '))
                    out[--len] = 0;
                return 1;
            }
            // Numeric types give their first value only, even when n is larger.
            case 1:
            case 7: std::snprintf(out, outSize, "%u", static_cast<unsigned>(t.base[at])); return 1;
            case 3: std::snprintf(out, outSize, "%u", t.U16(at)); return 1;
            case 8: std::snprintf(out, outSize, "%d", static_cast<short>(t.U16(at))); return 1;
            case 4: std::snprintf(out, outSize, "%lu", t.U32(at)); return 1;
            case 9: std::snprintf(out, outSize, "%ld", static_cast<long>(static_cast<int>(t.U32(at)))); return 1;
            case 5: std::snprintf(out, outSize, "%lu/%lu", t.U32(at), t.U32(at + 4)); return 1;
            case 10:
                std::snprintf(out, outSize, "%ld/%ld", static_cast<long>(static_cast<int>(t.U32(at))),
                              static_cast<long>(static_cast<int>(t.U32(at + 4))));
                return 1;
            default: return 0;
            }
        }
    }
    // Runs only when this directory itself lacks the tag. The first loop has already returned if
    // an entry ran past the block, so the entries are not checked again.
    for (unsigned i = 0; i < count; ++i) {
        std::size_t e = ifd + 2 + i * 12u;
        unsigned id = t.U16(e);
        if ((id == 0x8769 || id == 0x8825) && FindTag(t, t.U32(e + 8), tag, out, outSize, depth + 1))
            return 1;
    }
    return 0;
}

// error is written only when the file cannot be examined or opened. A file that is no JPEG or
// lacks the tag returns 0 and leaves error alone.
int ReadExifTag(const char* path, unsigned tag, char* out, std::size_t outSize, SCA_ULONG* error)
{
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno ? errno : EINVAL);
        return 0;
    }
    // The name may have been swapped for a FIFO since the look: the open
    // neither blocks nor accepts anything but a regular file.
    int fd = SCA_OpenRegularFile(path, 0);
    if (fd < 0) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno);
        return 0;
    }
    // One read buffer per thread, made on its first tag read.
    static thread_local std::unique_ptr<unsigned char[]> t_buffer;
    if (!t_buffer)
        t_buffer.reset(new (std::nothrow) unsigned char[kHeadBytes]);
    unsigned char* buf = t_buffer.get();
    if (!buf) {
        close(fd);
        return 0;
    }
    std::size_t have = 0;
    // read may deliver less than asked. An error other than EINTR ends the loop like the end of
    // the file, and the bytes read so far are still parsed.
    while (have < kHeadBytes) {
        ssize_t n = read(fd, buf + have, kHeadBytes - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    close(fd);
    if (have < 4 || buf[0] != 0xFF || buf[1] != 0xD8)
        return 0;
    std::size_t at = 2;
    while (at + 4 <= have && buf[at] == 0xFF) {
        unsigned marker = buf[at + 1];
        // The length counts its own two bytes but not the marker, hence the step of 2 + len: a
        // segment at 2 with length 16 is followed by one at 20.
        std::size_t len = (static_cast<std::size_t>(buf[at + 2]) << 8) | buf[at + 3];
        if (marker == 0xDA || marker == 0xD9 || len < 2)
            return 0;
        if (marker == 0xE1 && at + 4 + 6 <= have && std::memcmp(buf + at + 4, "Exif\0\0", 6) == 0) {
            // Skips 2 marker bytes, 2 length bytes and the 6 of the signature. The offsets inside
            // the TIFF block count from here.
            std::size_t start = at + 10;
            std::size_t end = at + 2 + len < have ? at + 2 + len : have;
            if (end < start + 8)
                return 0;
            Tiff t{buf + start, end - start, buf[start] == 'I'};
            if (t.U16(2) != 42)
                return 0;
            return FindTag(t, t.U32(4), tag, out, outSize, 0);
        }
        at += 2 + len;
    }
    return 0;
}

} // namespace

const char* SCA_SearchRuleTag::GetSubject(SCA_FileTask* task, char* scratch, SCA_ULONG size, SCA_ULONG* error)
{
    if (!ReadExifTag(task->GetFullName(), m_tag, scratch, size, error))
        return nullptr;
    return scratch;
}

int SCA_SearchRuleTag::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    // The number is shown in hex: tag 271 reads as EXIF Tag 10F.
    std::snprintf(buffer, size, "EXIF Tag %lX %s '%s'", static_cast<unsigned long>(m_tag),
                  GetOpDescriptor(GetOperator()), GetValue());
    return 1;
}

int SCA_SearchRuleTag::ExchangeValues(SCA_SearchRuleIo& io)
{
    return io.Ulong("TagNumber", m_tag) && SCA_SearchRuleText::ExchangeValues(io);
}
