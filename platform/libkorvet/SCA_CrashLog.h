// The crash log: a file in the data root to which a running operation
// writes where it starts and stops, so that the last line tells what was
// running when the process died. Off until Init.
#pragma once

#include "SCA_Object.h"
#include "SCA_Sync.h"

#include <cstdio>
#include <string>

class SPP_Config;
class SPP_ConfigUser;

constexpr const char SCA_CRASH_LOG_FILE[] = "crash.log";

class SCA_CrashLog : public SCA_Object {
public:
    SCA_CrashLog() { m_status = 1; }
    ~SCA_CrashLog() override;

    SCA_CrashLog(const SCA_CrashLog&) = delete;
    SCA_CrashLog& operator=(const SCA_CrashLog&) = delete;

    // Opens "crash.log" in the product configuration's root directory for
    // appending (mode 0600). 1 or 0 (reported).
    int Init(SPP_Config* config, SPP_ConfigUser* user);
    int IsActive() const { return m_file ? 1 : 0; }
    const char* GetPath() const { return m_path.c_str(); }
    // One line "<date> <time> <START|STOP|INFO> <text>", flushed at once;
    // start 1 marks an operation's start, 0 its end. Ignored while off.
    int AddMessage(int start, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Close();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    SCA_Mutex m_lock;
};
