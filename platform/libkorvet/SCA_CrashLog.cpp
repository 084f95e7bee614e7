#include "SCA_CrashLog.h"

#include "SCA_Report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The data root as every part of the system finds it: $PELMR_HOME, else
// $XDG_DATA_HOME/pelmr, else ~/.local/share/pelmr.
std::string DataRoot()
{
    const char* home = std::getenv("PELMR_HOME");
    if (home && *home)
        return home;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + "/pelmr";
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : ".") + "/.local/share/pelmr";
}

int MakeDirs(const std::string& dir)
{
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return 0;
    }
    return 1;
}

int WriteAll(int fd, const char* data, std::size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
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
    std::string root = DataRoot();
    std::string path = root + "/" + SCA_CRASH_LOG_FILE_NAME;
    if (path.size() >= sizeof(m_path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CrashLog::Init: Path too long - %s", path.c_str());
        return 0;
    }
    if (!MakeDirs(root)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CrashLog::Init: Cannot create directory %s - %s", root.c_str(),
                   std::strerror(errno));
        return 0;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CrashLog::Init: Cannot open %s - %s", path.c_str(), std::strerror(errno));
        return 0;
    }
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
