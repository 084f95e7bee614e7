#include "SCA_Report.h"

#include "SCA_Escape.h"
#include "SCA_Utf8.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <mutex>
#include <new>
#include <string>
#include <syslog.h>

namespace {

// The receiver and how many reports are inside a receiver just now: a
// replaced receiver's context stays in use until its calls have returned.
struct Receiver {
    std::mutex lock;
    std::condition_variable idle;
    SCA_ErrorCallback callback = nullptr;
    void* context = nullptr;
    unsigned calls = 0;
};

Receiver& receiver()
{
    static Receiver r;
    return r;
}

thread_local const char* t_source = "";
thread_local int t_line = 0;
thread_local SCA_ThreadErrors* t_errors = nullptr;

void report(SCA_ULONG level, const char* format, ...)
{
    char stackbuf[1024];
    std::string heapbuf;
    const char* text = stackbuf;

    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackbuf, sizeof stackbuf, format, args);
    va_end(args);
    if (n >= static_cast<int>(sizeof stackbuf)) {
        heapbuf.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(heapbuf.data(), heapbuf.size(), format, copy);
        text = heapbuf.c_str();
    } else if (n < 0) {
        text = format;
    }
    va_end(copy);

    if (level >= SCA_LEVEL_ERROR)
        for (SCA_ThreadErrors* errors = t_errors; errors; errors = errors->GetOuter())
            errors->Add(text);

    tagSCA_ERROR_DESCR d{};
    d.level = level;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(d.date, sizeof d.date, "%Y-%m-%d", &tm);
    std::strftime(d.time, sizeof d.time, "%H:%M:%S", &tm);
    d.source = t_source ? t_source : "";
    d.line = t_line;
    d.text = text;

    Receiver& r = receiver();
    SCA_ErrorCallback cb;
    void* ctx;
    {
        std::lock_guard<std::mutex> g(r.lock);
        cb = r.callback;
        ctx = r.context;
        if (cb)
            ++r.calls;
    }
    if (cb) {
        cb(&d, ctx);
        std::lock_guard<std::mutex> g(r.lock);
        if (--r.calls == 0)
            r.idle.notify_all();
        return;
    }
    if (level >= SCA_LEVEL_WARNING)
        std::fprintf(stderr, "%s %s %s %s\n", level == SCA_LEVEL_WARNING ? " W " : "ERR", d.date, d.time, text);
}

} // namespace

namespace {

// The heap policy of the programs, set once before their threads start.
// glibc's default thresholds move with the process's history; fixed ones let
// a thread that loads report after report keep the memory of the last one
// instead of faulting it in again: blocks below 32 MiB come from the heap,
// and each arena keeps up to 8 MiB of free top. Not more, since an arena
// keeps whatever it holds below its threshold after its threads have ended.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 8 * 1024 * 1024;

void SetHeapPolicy()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

} // namespace

int SCA_InitSystem(SCA_ULONG)
{
    static std::once_flag heap;
    std::call_once(heap, SetHeapPolicy);
    receiver();
    return 1;
}

SCA_ThreadErrors::SCA_ThreadErrors() : m_outer(t_errors)
{
    t_errors = this;
}

SCA_ThreadErrors::~SCA_ThreadErrors()
{
    t_errors = m_outer;
}

void SCA_ThreadErrors::Add(const char* text)
{
    const std::string_view separator = m_text.empty() ? "" : "; ";
    if (!text || !*text || m_text.size() + separator.size() >= kMaxBytes)
        return;
    std::string_view piece(text);
    try {
        if (m_first.empty())
            m_first.assign(piece.substr(0, SCA_Utf8CutLength(piece, kMaxBytes)));
        m_text += separator;
        m_text.append(piece.substr(0, SCA_Utf8CutLength(piece, kMaxBytes - m_text.size())));
    } catch (const std::bad_alloc&) {
        // A report never fails for the copy: the receiver still gets it.
    }
}

std::string SCA_WithReason(std::string_view what, std::string_view reason)
{
    auto bare = [](std::string_view text) {
        if (!text.empty() && text.back() == '.')
            text.remove_suffix(1);
        return text;
    };
    const std::string shownWhat(what);
    std::string shown = SCA_ShownText(reason);
    // The door's own words at the head of the reason are said already.
    for (std::string_view head : {std::string_view(shownWhat), bare(shownWhat)}) {
        if (head.empty())
            continue;
        if (shown == head)
            shown.clear();
        else if (shown.compare(0, head.size() + 2, std::string(head) + "; ") == 0)
            shown.erase(0, head.size() + 2);
    }
    if (shown.empty() || bare(shown) == bare(shownWhat))
        return shownWhat;
    return std::string(bare(shownWhat)) + " (" + shown + ")";
}

SCA_ReportFunc SCA_GetReportFunction(const char* source, int line)
{
    t_source = source;
    t_line = line;
    return &report;
}

void SCA_SetErrorCallback(SCA_ErrorCallback callback, void* context)
{
    Receiver& r = receiver();
    std::unique_lock<std::mutex> g(r.lock);
    r.callback = callback;
    r.context = context;
    r.idle.wait(g, [&r] { return r.calls == 0; });
}

void SCA_SystemLog(SCA_ULONG level, const char* format, ...)
{
    int priority = LOG_INFO;
    switch (level) {
    case SCA_LEVEL_DEBUG: priority = LOG_DEBUG; break;
    case SCA_LEVEL_INFO: priority = LOG_INFO; break;
    case SCA_LEVEL_WARNING: priority = LOG_WARNING; break;
    default: priority = LOG_ERR; break;
    }
    va_list args;
    va_start(args, format);
    vsyslog(LOG_DAEMON | priority, format, args);
    va_end(args);
}
