// The crash log: a plain text file in the data root to which long operations
// write a line when they start and when they stop, so that after a crash the
// last operation in progress can be seen.
//
// Each line is "YYYY-MM-DD HH:MM:SS " followed by the formatted text and is
// written with one append, unbuffered, so a crash right after AddMessage still
// leaves the line on disk. Until Init has succeeded AddMessage writes nothing.
// Safe to use from several threads.
#pragma once

#include "SCA_Object.h"

#include <mutex>

class SPP_Config;
class SPP_ConfigUser;

// Name of the crash log in the data root (SCA_GetDataRoot).
constexpr const char* SCA_CRASH_LOG_FILE_NAME = "crash.log";

class SCA_CrashLog : public SCA_Object {
public:
    SCA_CrashLog() = default;
    ~SCA_CrashLog() override;

    // Opens (creating, mode 0600) the crash log in the data root for
    // appending. The configurations identify the owner; they are not kept.
    // 1 on success, 0 when the file cannot be opened (reported).
    int Init(SPP_Config* productConfig, SPP_ConfigUser* userConfig);

    // Appends one line. start is 1 for the line that opens an operation,
    // which is preceded by an empty line so that operations stand apart.
    // 1 when the line was written, 0 when the log is not open or the write
    // failed.
    int AddMessage(int start, const char* format, ...) __attribute__((format(printf, 3, 4)));

    int IsEnabled() const;
    const char* GetFileName() const { return m_path; }
    void Close();

private:
    SCA_CrashLog(const SCA_CrashLog&) = delete;
    SCA_CrashLog& operator=(const SCA_CrashLog&) = delete;

    mutable std::mutex m_lock;
    int m_fd = -1;
    char m_path[SCA_PATH_SIZE] = {};
};
