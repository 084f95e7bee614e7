/*
 * Holds one response body in memory together with the content type and disposition it is sent
 * with. LoadFile opens a path and leaves the checks and the reading to LoadFileFd, which also
 * derives a missing content type from the file name. New content is gathered in a local string and
 * moved into place last, so a failed load or a null line list leaves the earlier body as it was.
 */
#include "SCA_HttpData.h"

#include "SCA_HttpPart.h"
#include "SCA_Report.h"
#include "SCA_StringList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {

constexpr SCA_ULONG kDispositionMax = 4096;

} // namespace

const char* SCA_HttpContentType(const char* fileName)
{
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {
        {"css", "text/css"},
        {"js", "application/javascript"},
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"ico", "image/x-icon"},
        {"svg", "image/svg+xml"},
        {"xml", "text/xml"},
        {"json", "application/json"},
        {"pdf", "application/pdf"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"txt", "text/plain; charset=utf-8"},
    };
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    // The last dot counts only when no slash follows it: "v1.2/readme" has its dot in a directory
    // name and gets the default type, while "a.tar.gz" is looked up as "gz".
    if (dot && !std::strchr(dot, '/')) {
        for (const auto& t : kTypes)
            if (strcasecmp(dot + 1, t.ext) == 0)
                return t.type;
    }
    return "application/octet-stream";
}

SCA_HttpData::SCA_HttpData()
{
    m_status = 1;
}

void SCA_HttpData::SetContentType(const char* text)
{
    SCA_HttpSetText(&m_contentType, text, SCA_HTTP_TEXT_SIZE);
}

int SCA_HttpData::SetContentDisposition(const char* text)
{
    if (!text) {
        m_contentDisposition.clear();
        return 1;
    }
    // The text is checked before it is assigned, so a refusal keeps the former one. Without the
    // unsigned cast, bytes from 0x80 up would be negative where char is signed and be refused as
    // control characters.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return 0;
    if (std::strlen(text) > kDispositionMax)
        return 0;
    m_contentDisposition = text;
    return 1;
}

int SCA_HttpData::LoadFile(const char* path)
{
    if (!path)
        return 0;
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; the regular-file test in
    // LoadFileFd then turns it away.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpData::LoadFile: cannot open %s: %s", path, std::strerror(errno));
        return 0;
    }
    int ok = LoadFileFd(fd, path);
    close(fd);
    return ok;
}

int SCA_HttpData::LoadFileFd(int fd, const char* nameForType)
{
    struct stat st {};
    // The open descriptor is examined, not the path, so the file checked is the one read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpData::LoadFile: %s is not a regular file", nameForType);
        return 0;
    }
    if (static_cast<std::uint64_t>(st.st_size) > SCA_HTTP_LOAD_MAX) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpData::LoadFile: %s is too large to load", nameForType);
        return 0;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        // pread takes its own offset, so the caller's file position neither matters nor moves; a
        // short read goes on at done.
        ssize_t n = pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpData::LoadFile: cannot read %s: %s", nameForType,
                       std::strerror(errno));
            return 0;
        }
        // The file shrank after fstat; the body then keeps just the bytes read. Bytes appended
        // since are not read, as the loop ends at the size first seen.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    m_data = std::move(data);
    if (m_contentType.empty())
        SetContentType(SCA_HttpContentType(nameForType));
    return 1;
}

int SCA_HttpData::SetData(SCA_StringList* lines)
{
    if (!lines)
        return 0;
    std::string data;
    for (SCA_ULONG i = 0; i < lines->Count(); ++i) {
        // A null entry still gives its line end, so line numbers stay in step with the list.
        if (const char* s = lines->GetString(i))
            data += s;
        data += '\n';
    }
    m_data = std::move(data);
    return 1;
}

int SCA_HttpData::SetBytes(const char* bytes, SCA_ULONG length)
{
    // Null bytes empty the body, whatever length says.
    m_data.assign(bytes ? bytes : "", bytes ? length : 0);
    return 1;
}
