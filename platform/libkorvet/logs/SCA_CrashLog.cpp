/*
 * Appends timestamped lines to one file through a raw descriptor. Init opens it, AddMessage
 * formats a line on the stack and passes it to WriteAll, and Close or the destructor releases it.
 * A descriptor of -1 means a closed log, and m_lock is held around each use, so no line goes to a
 * descriptor another thread is closing.
 */
#include "SCA_CrashLog.h"

#include "SCA_DataRoot.h"
#include "SCA_Report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int WriteAll(int fd, const char* data, std::size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            // A signal that came before any byte was written is no failure; the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            return 0;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return 1;
}

} // namespace

SCA_CrashLog::~SCA_CrashLog()
{
    Close();
}

int SCA_CrashLog::Init(SPP_Config* /*productConfig*/, SPP_ConfigUser* /*userConfig*/)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::string root = SCA_GetDataRootPath();
    if (root.empty())
        return 0; // reported by the data root
    std::string path = root + "/" + SCA_CRASH_LOG_FILE_NAME;
    if (path.size() >= sizeof(m_path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CrashLog::Init: Path too long - %s", path.c_str());
        return 0;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CrashLog::Init: Cannot open %s - %s", path.c_str(), std::strerror(errno));
        return 0;
    }
    // The old descriptor goes only after the new one is open, so a failed second Init leaves the
    // earlier log working.
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
    std::snprintf(m_path, sizeof(m_path), "%s", path.c_str());
    SetStatus(1);
    return 1;
}

int SCA_CrashLog::IsEnabled() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fd >= 0;
}

void SCA_CrashLog::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

int SCA_CrashLog::AddMessage(int start, const char* format, ...)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0 || !format)
        return 0;

    char line[4096 + 64];
    std::size_t pos = 0;
    if (start)
        line[pos++] = '\n';
    std::time_t now = std::time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    pos += std::strftime(line + pos, sizeof(line) - pos, "%Y-%m-%d %H:%M:%S ", &tmv);

    va_list ap;
    va_start(ap, format);
    // One byte is kept back for the newline: after 20 bytes of date and time at most 4138 text
    // bytes fit, and the newline lands at index 4158.
    int n = std::vsnprintf(line + pos, sizeof(line) - pos - 1, format, ap);
    va_end(ap);
    if (n < 0)
        return 0;
    const std::size_t textStart = pos;
    if (static_cast<std::size_t>(n) < sizeof(line) - pos - 1) {
        pos += static_cast<std::size_t>(n);
    } else {
        // Cut on a character boundary: drop a sequence the limit split.
        pos = sizeof(line) - 2;
        // Finds the lead byte and compares the bytes present with the length it announces: of a
        // three-byte character with two bytes kept, 2 < 3, so both go.
        std::size_t lead = pos;
        while (lead > textStart && (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > textStart) {
            unsigned char c = static_cast<unsigned char>(line[lead - 1]);
            std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (pos - (lead - 1) < need)
                pos = lead - 1;
        }
    }
    line[pos++] = '\n';
    return WriteAll(m_fd, line, pos);
}
