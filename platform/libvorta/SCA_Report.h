// Reporting: the report function handed out per source file, the receiver a
// program installs, and the system log.
//
// A report is a level (2 debug, 3 information, 4 warning, 5 error) and a
// printf-style text that begins with "Class::Operation: ". With no receiver
// installed, warnings and errors go to stderr so that a program's failures are
// seen; debug and information reports are dropped.
#pragma once

#include "SCA_Types.h"

#include <string>

// What a receiver gets for one report.
struct tagSCA_ERROR_DESCR {
    SCA_ULONG level;
    char date[12]; // "YYYY-MM-DD"
    char time[12]; // "HH:MM:SS"
    const char* source; // source file the report function was handed out for
    int line;
    const char* text; // the formatted message
};

// Receiver of reports; the result is ignored. Called on the reporting thread.
typedef int (*SCA_ErrorCallback)(tagSCA_ERROR_DESCR* descr, void* context);

// Report function: level and printf-style text.
typedef void (*SCA_ReportFunc)(SCA_ULONG level, const char* format, ...);

// Initialises the platform library (the argument selects subsystems; -1 all):
// the report receiver and, once per process, the heap policy (memory freed by
// one report is kept for the next; see SCA_Report.cpp). Programs call it first,
// before they start threads. Returns 1 on success.
int SCA_InitSystem(SCA_ULONG flags);

// Hands out the report function for a source file and line. The source and
// line are kept per thread until the returned function is called.
SCA_ReportFunc SCA_GetReportFunction(const char* source, int line = 0);

// Installs a receiver with its context; (nullptr, nullptr) removes it.
// Returns once no other thread is still inside the receiver it replaced, so
// the old context may be freed then. Never call it from a receiver.
void SCA_SetErrorCallback(SCA_ErrorCallback callback, void* context);

// Writes a message to the system log (syslog) with a report level.
void SCA_SystemLog(SCA_ULONG level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Keeps the text of the first error report (level 5) made on the thread
// that made it while it lives, so that a caller can name the reason of a
// failure its callee reported deep down (a file that could not be written,
// the database's answer). Reports still go to the receiver as ever. Traps
// on one thread nest: each keeps the first error made while it lives. Work
// handed to another thread is not seen; that thread needs a trap of its own.
class SCA_ReportTrap {
public:
    SCA_ReportTrap();
    ~SCA_ReportTrap();

    SCA_ReportTrap(const SCA_ReportTrap&) = delete;
    SCA_ReportTrap& operator=(const SCA_ReportTrap&) = delete;

    // The first error's text, or "" when none was reported.
    const std::string& GetFirstError() const { return m_first; }
    // Called by the report function for each error of the thread.
    void Keep(const char* text);
    SCA_ReportTrap* GetOuter() const { return m_outer; }

private:
    SCA_ReportTrap* m_outer;
    std::string m_first;
};

// Reports through the report function of the current source file.
#define SCA_REPORT(level, ...) SCA_GetReportFunction(__FILE__, __LINE__)(level, __VA_ARGS__)
