#include "SCA_CmdTool.h"

#include "SCA_Escape.h"
#include "SCA_ProcessLog.h"
#include "SCA_RecordText.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "SCA_Utf8.h"
#include "SPP_ProcManager.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopSignal(int)
{
    g_stopRequested = 1;
}

// Routes Ctrl-C and SIGTERM to a flag for the life of one wait, so that the
// run can be stopped between items instead of the process dying mid-file.
class StopSignalScope {
public:
    StopSignalScope()
    {
        g_stopRequested = 0;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        m_ok = sigaction(SIGINT, &sa, &m_oldInt) == 0 && sigaction(SIGTERM, &sa, &m_oldTerm) == 0;
    }
    ~StopSignalScope()
    {
        if (m_ok) {
            sigaction(SIGINT, &m_oldInt, nullptr);
            sigaction(SIGTERM, &m_oldTerm, nullptr);
        }
    }

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    bool m_ok = false;
};

bool IsRunningStatus(SCA_ULONG status)
{
    return status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED;
}

// The figures of a run on one line of standard error while it lasts, for a
// user at a terminal: rewritten in place at most four times a second and
// wiped at the end, so that what the tool prints afterwards reads as it
// would without it. Nothing at all when standard error is no terminal (a
// script, a log file).
class ProgressLine {
public:
    explicit ProgressLine(SPP_ProcManager* process)
        : m_process(process), m_shown(isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now())
    {
    }
    ~ProgressLine()
    {
        if (m_written)
            Write("\r\x1b[K");
    }

    // Shows the figures now when the last line is old enough (the first at
    // once, so that even a short run shows that it ran).
    void Update()
    {
        if (!m_shown)
            return;
        auto now = std::chrono::steady_clock::now();
        if (m_written && now - m_last < kInterval)
            return;
        m_last = now;
        std::string line = Build(now);
        // A line wider than the terminal would wrap, and the next \r would
        // rewrite only its last part.
        winsize size{};
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
            line.resize(size.ws_col - 1u);
        // What the tool printed on standard output comes first.
        std::fflush(stdout);
        Write("\r" + line + "\x1b[K");
        m_written = true;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{250};

    // "Files: 1200  Processed: 800 (3.1 MB)  Sets: 12  Elapsed: 00:00:04";
    // a figure the process does not give is left out.
    std::string Build(std::chrono::steady_clock::time_point now)
    {
        SCA_ULONG supported = m_process->GetSupportedStatuses();
        auto value = [&](SCA_ULONG item) {
            char text[SCA_PATH_SIZE] = {};
            if (!(supported & item) || !m_process->GetStatusValue(item, text, sizeof(text)))
                return std::string();
            return std::string(text);
        };
        std::string line;
        auto add = [&line](const char* label, const std::string& text) {
            if (text.empty())
                return;
            if (!line.empty())
                line += "  ";
            line += label;
            line += text;
        };
        add("Files: ", value(4));
        std::string processed = value(32);
        std::string bytes = value(64);
        if (!processed.empty() && !bytes.empty())
            processed += " (" + bytes + ")";
        add("Processed: ", processed);
        add("Sets: ", value(128));
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof(elapsed), "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        add("Elapsed: ", elapsed);
        return line;
    }

    static void Write(const std::string& text)
    {
        // Progress is a courtesy: a terminal that takes no more is left be.
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    SPP_ProcManager* m_process;
    bool m_shown;
    bool m_written = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace

SCA_CmdTool::SCA_CmdTool()
{
    sca_set_record_text(m_toolName, "");
    m_status = 1;
}

SCA_CmdTool::~SCA_CmdTool() = default;

int SCA_CmdTool::IsValueOption(const char* name) const
{
    for (const std::string& n : m_valueOptions)
        if (n == name)
            return 1;
    return 0;
}

int SCA_CmdTool::IsListOption(const char* name) const
{
    for (const std::string& n : m_listOptions)
        if (n == name)
            return 1;
    return 0;
}

int SCA_CmdTool::ParseCommandLine(int argc, char** argv, SCA_List<SCA_ULONG>* freeArgs)
{
    m_options.Clear();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg)
            return 0;
        if (arg[0] != '-') {
            if (freeArgs && !freeArgs->AddItemToTail(SCA_ULONG{0}, arg))
                return 0;
            continue;
        }
        const char* name = arg + 1;
        if (*name == '-')
            ++name;
        if (!*name)
            continue;
        const char* value = "";
        if (IsValueOption(name) && i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-')
            value = argv[++i];
        if (!(IsListOption(name) ? m_options.AddField(name, value) : m_options.SetField(name, value)))
            return 0;
    }
    return 1;
}

int SCA_CmdTool::ParseCommandLine(int argc, char** argv)
{
    return ParseCommandLine(argc, argv, nullptr);
}

int SCA_CmdTool::DoProcess(SPP_ProcManager* process)
{
    if (!process)
        return 0;
    // The engines run on a thread of their own; waiting on its end event
    // wakes as soon as the run is over.
    auto* thread = dynamic_cast<SCA_ThreadObj*>(process);
    StopSignalScope signals;
    int canceled = 0;
    {
        ProgressLine progress(process);
        // The figures show once even when the run has ended already.
        for (progress.Update(); IsRunningStatus(process->GetProcessStatus()); progress.Update()) {
            if (g_stopRequested) {
                canceled = 1;
                break;
            }
            if (thread)
                thread->Wait(100);
            else
                SCA_Sleep(100);
        }
    }
    process->StopProcess(canceled);
    SCA_ULONG status = process->GetProcessStatus();
    if (status == SCA_STATUS_COMPLETED || status == SCA_STATUS_COMPLETED_ERRORS ||
        status == SCA_STATUS_COMPLETED_CHANGES)
        return 1;
    std::printf("\n%s\n", ConsoleText(process->GetStatusString()).c_str());
    return 0;
}

int SCA_CmdTool::ShowResults(SCA_ConfigObj* results)
{
    if (!results)
        return 0;
    std::printf("\n");
    for (SCA_Field* f = results->GetHead(); f; f = f->GetNext()) {
        const char* value = f->GetValue();
        std::string name = ConsoleText(f->GetName());
        if (value && *value)
            std::printf("%-30s - %s\n", name.c_str(), ConsoleText(value).c_str());
        else
            std::printf("%s\n", name.c_str());
    }
    return 1;
}

int SCA_CmdTool::ShowProcessErrors(SCA_ProcessLog* log)
{
    if (!log)
        return 0;
    std::printf("\nProcess Errors (%u):\n\n", log->GetErrorCount());
    for (SCA_ListItem<SCA_ProcessOp*>& item : *log->GetOperationList()) {
        if (!item.element)
            continue;
        // The name is a file's or directory's path: shown as every name is.
        std::printf("%s - %s\n", SCA_ShownName(item.element->GetName()).c_str(),
                    ConsoleText(item.element->GetDescription()).c_str());
    }
    return 1;
}

const char* SCA_CmdTool::GetStatusDescription(SCA_ULONG status)
{
    switch (status) {
    case SCA_STATUS_FAILED:
    case SCA_STATUS_ABORTED: return "Error";
    case SCA_STATUS_COMPLETED:
    case SCA_STATUS_COMPLETED_ERRORS:
    case SCA_STATUS_COMPLETED_CHANGES: return "Ready";
    case SCA_STATUS_IDLE: return "Idle";
    case SCA_STATUS_RUNNING: return "Active";
    case SCA_STATUS_PAUSED: return "Paused";
    case SCA_STATUS_PENDING: return "Pending";
    case SCA_STATUS_CANCELED: return "Canceled";
    default: return "INV";
    }
}

std::string SCA_CmdTool::ConsoleText(const char* text)
{
    return SCA_ShownText(text ? text : "");
}

std::string SCA_CmdTool::ConsoleName(const char* name)
{
    return SCA_ShownName(name ? name : "");
}
