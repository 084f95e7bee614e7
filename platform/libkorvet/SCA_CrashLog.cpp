/*
 * Appends timestamped lines to a log file under the configured root directory. Init opens the
 * file, AddMessage writes one line and flushes it, and the destructor closes it. A null m_file is
 * the off state, in which AddMessage returns 0.
 */
#include "SCA_CrashLog.h"

#include "SCA_Report.h"
#include "SPP_Config.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

SCA_CrashLog::~SCA_CrashLog()
{
    Close();
}

int SCA_CrashLog::Init(SPP_Config* config, SPP_ConfigUser*)
{
    if (!config || !config->GetRootDir()[0])
        return 0;
    SCA_MutexLock guard(&m_lock);
    Close();
    m_path = std::string(config->GetRootDir()) + "/" + SCA_CRASH_LOG_FILE;
    // O_APPEND keeps the lines of earlier runs, and O_NOFOLLOW makes the open fail when crash.log
    // itself is a symbolic link.
    int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CrashLog::Init: cannot open %s (%s)", m_path.c_str(), std::strerror(errno));
        return 0;
    }
    m_file = fdopen(fd, "a");
    if (!m_file) {
        // Without a stream nothing else would release the descriptor; once fdopen succeeds, fclose
        // does it.
        close(fd);
        return 0;
    }
    return 1;
}

int SCA_CrashLog::AddMessage(int start, const char* format, ...)
{
    SCA_MutexLock guard(&m_lock);
    if (!m_file || !format)
        return 0;
    std::time_t now = std::time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &tmv);
    // A start value other than 1 or 0, such as 2, is written as INFO.
    std::fprintf(m_file, "%s %s ", stamp, start == 1 ? "START" : start == 0 ? "STOP" : "INFO");
    va_list ap;
    va_start(ap, format);
    std::vfprintf(m_file, format, ap);
    va_end(ap);
    std::fputc('\n', m_file);
    std::fflush(m_file);
    return 1;
}

void SCA_CrashLog::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
