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
#include <string_view>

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

// The errors (level 5) reported on this thread while the object lives, for a
// caller that tells someone else why an operation failed (the server's
// answer to a client, a run's error list). The reports still reach the
// receiver. Objects nest: each one alive on the thread takes the texts, so
// that an operation naming its callee's reason leaves them to its own
// caller too. At most kMaxBytes of them are kept. Work handed to another
// thread is not seen; that thread needs an object of its own.
class SCA_ThreadErrors {
public:
    static constexpr std::size_t kMaxBytes = 1024;
    SCA_ThreadErrors();
    ~SCA_ThreadErrors();
    SCA_ThreadErrors(const SCA_ThreadErrors&) = delete;
    SCA_ThreadErrors& operator=(const SCA_ThreadErrors&) = delete;
    // The texts in the order they were reported, joined by "; " (the last
    // one cut on a character boundary where the bytes run out).
    const std::string& Text() const { return m_text; }
    // The first of them alone (the reason; what follows is often only its
    // callers saying that they failed too), or "".
    const std::string& First() const { return m_first; }
    void Add(const char* text);
    SCA_ThreadErrors* GetOuter() const { return m_outer; }

private:
    SCA_ThreadErrors* m_outer;
    std::string m_text;
    std::string m_first;
};

// The one form in which a door shows a refusal with its reason: what, then
// the reason in parentheses, made safe to show (SCA_ShownText), in place of
// one full stop that ends what: "Cannot delete user - bob (Permission to
// 'Manage Users' has been denied.)". A reason that begins by saying what
// again (the errors of an operation that reported what itself, joined by
// "; ") keeps only the rest; what alone when nothing else is left.
std::string SCA_WithReason(std::string_view what, std::string_view reason);

// Reports through the report function of the current source file.
#define SCA_REPORT(level, ...) SCA_GetReportFunction(__FILE__, __LINE__)(level, __VA_ARGS__)
