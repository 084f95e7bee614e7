/*
 * Samples processor, memory and disk figures and keeps them as short histories. SCA_PerfMonitor
 * parses the /proc files, subtracts the previous totals from the new ones and marks the counters
 * that got a value as valid. SCA_SystemMonitor::Sample copies those into the report's counters in
 * the report's units and adds the memory and disk space figures it works out itself. StartProcess
 * builds the counters and takes the first sample before the thread begins. A type is a single bit,
 * and its position indexes the name tables and both sets of counters.
 */
#include "SCA_SystemMonitor.h"

#include "SCA_Report.h"
#include "SCA_Time.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Turns a type into a table index: 128 gives 7. Zero, several bits at once or a bit beyond the
// known types gives -1, which the lookups turn into null, "INV" or a default icon.
int BitIndex(SCA_ULONG type)
{
    if (type == 0 || (type & (type - 1)) != 0)
        return -1;
    int i = __builtin_ctz(type);
    return i < static_cast<int>(SCA_SYSMON_COUNTER_TYPES) ? i : -1;
}

constexpr double kBytesPerMegabyte = 1048576.0;

// The report holds what the status poll sends: memory in megabytes and
// transfer rates in megabytes per second; the system counts in bytes.
double InReportUnits(int units, double value)
{
    return units == 1 || units == 2 ? value / kBytesPerMegabyte : value;
}

struct CounterName {
    const char* name;
    const char* icon;
};

// Indexed by bit position, so the rows must stay in the order of the type bits; a row moved or
// left out would rename the types after it.
const CounterName kCounterNames[SCA_SYSMON_COUNTER_TYPES] = {
    {"CPU Usage", ":/images/cpu_usage_16px.png"},
    {"User CPU Usage", ":/images/cpu_usage_16px.png"},
    {"Kernel CPU Usage", ":/images/cpu_usage_16px.png"},
    {"Total Memory", ":/images/mem_usage_16px.png"},
    {"Memory Usage", ":/images/mem_usage_16px.png"},
    {"Used Memory", ":/images/mem_usage_16px.png"},
    {"Free Memory", ":/images/mem_usage_16px.png"},
    {"Disk Activity", ":/images/disk_activity_16px.png"},
    {"Disk Read Activity", ":/images/disk_activity_16px.png"},
    {"Disk Write Activity", ":/images/disk_activity_16px.png"},
    {"Disk Transfer", ":/images/disk_transfer_16px.png"},
    {"Disk Read Rate", ":/images/disk_transfer_16px.png"},
    {"Disk Write Rate", ":/images/disk_transfer_16px.png"},
    {"Disk IOPS", ":/images/disk_iops_16px.png"},
    {"Disk Read IOPS", ":/images/disk_iops_16px.png"},
    {"Disk Write IOPS", ":/images/disk_iops_16px.png"},
    {"Total Disk Space", ":/images/hard_disk_16px.png"},
    {"Disk Space Usage", ":/images/hard_disk_16px.png"},
    {"Used Disk Space", ":/images/hard_disk_16px.png"},
    {"Free Disk Space", ":/images/hard_disk_16px.png"},
};

// The units value is the code GetUnits returns. Types from bit 16 up, the disk space figures, lie
// beyond the table, and Sample computes them itself.
struct PerfName {
    const char* object;
    const char* counter;
    int units;
};

// Index = bit position; null object: no performance counter for the type.
const PerfName kPerfNames[16] = {
    {"Processor", "% Processor Time", 0},       {"Processor", "% User Time", 0},
    {"Processor", "% Privileged Time", 0},      {nullptr, nullptr, -1},
    {"Memory", "% Committed Bytes In Use", 0},  {nullptr, nullptr, -1},
    {"Memory", "Available Bytes", 1},           {"LogicalDisk", "% Disk Time", 0},
    {"LogicalDisk", "% Disk Read Time", 0},     {"LogicalDisk", "% Disk Write Time", 0},
    {"LogicalDisk", "Disk Bytes/sec", 2},       {"LogicalDisk", "Disk Read Bytes/sec", 2},
    {"LogicalDisk", "Disk Write Bytes/sec", 2}, {"LogicalDisk", "Disk Transfers/sec", 3},
    {"LogicalDisk", "Disk Reads/sec", 3},       {"LogicalDisk", "Disk Writes/sec", 3},
};

const PerfName* PerfNameOf(SCA_ULONG type)
{
    int i = BitIndex(type);
    if (i < 0 || i >= 16 || !kPerfNames[i].object)
        return nullptr;
    return &kPerfNames[i];
}

bool IsPercentType(SCA_ULONG type)
{
    return type == SCA_SYSMON_CPU_USAGE || type == SCA_SYSMON_USER_CPU_USAGE || type == SCA_SYSMON_KERNEL_CPU_USAGE ||
           type == SCA_SYSMON_MEMORY_USAGE || type == SCA_SYSMON_DISK_ACTIVITY ||
           type == SCA_SYSMON_DISK_READ_ACTIVITY || type == SCA_SYSMON_DISK_WRITE_ACTIVITY ||
           type == SCA_SYSMON_DISK_SPACE_USAGE;
}

// Moves p past spaces and tabs.
const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Reads an unsigned number; p moves past it.
SCA_UINT64 ReadNumber(const char*& p)
{
    p = SkipBlanks(p);
    char* end = nullptr;
    unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p)
        return 0;
    p = end;
    return v;
}

// After a final newline the result points at the terminator, and after a last line without one it
// is null; the parse loops therefore test both p and *p.
const char* NextLine(const char* p)
{
    const char* nl = std::strchr(p, '\n');
    return nl ? nl + 1 : nullptr;
}

bool StartsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// --- SCA_SystemMonitorCounter

SCA_SystemMonitorCounter::SCA_SystemMonitorCounter(SCA_ULONG type) : m_counterType(type)
{
    // Gives percentages a full scale of 100 for as long as no value above zero has come in.
    if (IsPercentType(type))
        m_defaultMaxValue = 100.0;
    m_status = 1;
}

int SCA_SystemMonitorCounter::GetLastValue(tagSCA_SYSTEM_COUNTER_VALUE* out) const
{
    if (!m_totalValues || !out)
        return 0;
    *out = m_values[m_lastIndex];
    return 1;
}

void SCA_SystemMonitorCounter::AddValue(double value, SCA_UINT64 time)
{
    // The first value goes to slot 0; later ones step forward and wrap, so the 61st overwrites
    // slot 0 while m_valueCount stays at 60 and m_totalValues goes on counting.
    m_lastIndex = m_totalValues ? (m_lastIndex + 1) % GetMaxValueCount() : 0;
    m_values[m_lastIndex].value = value;
    m_values[m_lastIndex].time = time;
    ++m_totalValues;
    if (m_valueCount < GetMaxValueCount())
        ++m_valueCount;
    // The maximum also covers values the ring has since dropped, so it doesn't fall when a peak is
    // overwritten.
    if (value > m_maxValue)
        m_maxValue = value;
}

double SCA_SystemMonitorCounter::GetNormalizedMaxValue() const
{
    if (m_fixedMax)
        return m_fixedMaxValue;
    return m_maxValue == 0.0 ? m_defaultMaxValue : m_maxValue;
}

const char* SCA_SystemMonitorCounter::GetName(SCA_ULONG type)
{
    int i = BitIndex(type);
    return i < 0 ? "INV" : kCounterNames[i].name;
}

const char* SCA_SystemMonitorCounter::GetIconName(SCA_ULONG type)
{
    int i = BitIndex(type);
    return i < 0 ? ":/images/ram_disk_16px.png" : kCounterNames[i].icon;
}

// --- SCA_SystemMonitorReport

SCA_SystemMonitorReport::SCA_SystemMonitorReport()
{
    std::snprintf(m_text, sizeof(m_text), "%s", "System Monitor");
    m_status = 1;
}

SCA_SystemMonitorReport::~SCA_SystemMonitorReport()
{
    // The list owns the counters; m_byType holds the same pointers and must not be freed as well.
    for (auto& item : m_counters)
        delete item.element;
    m_counters.Clear();
}

int SCA_SystemMonitorReport::Init(SCA_ULONG flags)
{
    for (SCA_ULONG i = 0; i < SCA_SYSMON_COUNTER_TYPES; ++i) {
        SCA_ULONG type = 1u << i;
        // Types already made are skipped, so a later call with more bits adds the new ones and
        // keeps the histories of the rest.
        if (!(flags & type) || m_byType[i])
            continue;
        auto* c = new SCA_SystemMonitorCounter(type);
        if (!m_counters.AddItemToTail(c, c->GetName())) {
            delete c;
            return 0;
        }
        m_byType[i] = c;
    }
    return 1;
}

SCA_SystemMonitorCounter* SCA_SystemMonitorReport::GetCounter(SCA_ULONG type) const
{
    int i = BitIndex(type);
    return i < 0 ? nullptr : m_byType[i];
}

SCA_ULONG SCA_SystemMonitorReport::GetTotalValues() const
{
    auto* head = m_counters.GetHead();
    return head && head->element ? head->element->GetTotalValues() : 0;
}

double SCA_SystemMonitorReport::Last(SCA_ULONG type) const
{
    SCA_SystemMonitorCounter* c = GetCounter(type);
    return c && c->GetTotalValues() ? c->GetLastValue() : 0.0;
}

// --- SCA_PerfMonCounter

const char* SCA_PerfMonCounter::GetObjectName(SCA_ULONG type)
{
    const PerfName* n = PerfNameOf(type);
    return n ? n->object : "INV";
}

const char* SCA_PerfMonCounter::GetCounterName(SCA_ULONG type)
{
    const PerfName* n = PerfNameOf(type);
    return n ? n->counter : "INV";
}

int SCA_PerfMonCounter::GetUnits(SCA_ULONG type)
{
    const PerfName* n = PerfNameOf(type);
    return n ? n->units : -1;
}

// --- SCA_PerfMonitor

SCA_PerfMonitor::SCA_PerfMonitor(const char* procRoot)
{
    SetProcRoot(procRoot);
    m_status = 1;
}

SCA_PerfMonitor::~SCA_PerfMonitor()
{
    for (auto& item : m_counters)
        delete item.element;
    m_counters.Clear();
}

void SCA_PerfMonitor::SetProcRoot(const char* root)
{
    std::snprintf(m_procRoot, sizeof(m_procRoot), "%s", root && *root ? root : "/proc");
}

SCA_PerfMonCounter* SCA_PerfMonitor::GetCounterByType(SCA_ULONG type) const
{
    int i = BitIndex(type);
    return i < 0 ? nullptr : m_byType[i];
}

// Reads stat purely as a test of the root and throws the content away. A repeated call adds
// missing types and also drops the previous totals, so the next Update has to prime the deltas
// anew.
int SCA_PerfMonitor::Init(SCA_ULONG flags, SCA_ULONG* error)
{
    SCA_ULONG length = 0;
    if (!ReadFile("stat", &length)) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno ? errno : EIO);
        return 0;
    }
    for (SCA_ULONG i = 0; i < 16; ++i) {
        SCA_ULONG type = 1u << i;
        if (!(flags & type) || m_byType[i] || !PerfNameOf(type))
            continue;
        auto* c = new SCA_PerfMonCounter(type);
        SCA_ULONG id = SCA_NONE;
        if (!m_counters.AddItemToTail(c, &id)) {
            delete c;
            if (error)
                *error = ENOMEM;
            return 0;
        }
        c->SetId(id);
        m_byType[i] = c;
    }
    m_prev = {};
    m_initialized = 1;
    return 1;
}

// Loads one file into the shared m_buffer. Each call overwrites the text of the one before, so a
// parser must be done before the next file is loaded. Content past 65535 bytes is not read, and
// the last byte is kept for the terminator the parsers stop at.
int SCA_PerfMonitor::ReadFile(const char* name, SCA_ULONG* length)
{
    std::snprintf(m_pathBuffer, sizeof(m_pathBuffer), "%s/%s", m_procRoot, name);
    int fd = ::open(m_pathBuffer, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t used = 0;
    while (used < sizeof(m_buffer) - 1) {
        ssize_t n = ::read(fd, m_buffer + used, sizeof(m_buffer) - 1 - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    m_buffer[used] = '\0';
    *length = static_cast<SCA_ULONG>(used);
    return 1;
}

int SCA_PerfMonitor::ReadStat(Raw* raw)
{
    SCA_ULONG length = 0;
    if (!ReadFile("stat", &length))
        return 0;
    for (const char* p = m_buffer; p && *p; p = NextLine(p)) {
        // The blank in the prefix picks the line of totals and passes over cpu0, cpu1 and so on.
        // The eight numbers land in the order of Raw::cpu.
        if (StartsWith(p, "cpu ")) {
            p += 4;
            for (int i = 0; i < 8; ++i)
                raw->cpu[i] = ReadNumber(p);
            return 1;
        }
    }
    return 0;
}

int SCA_PerfMonitor::ReadMemInfo()
{
    SCA_ULONG length = 0;
    if (!ReadFile("meminfo", &length))
        return 0;
    int found = 0;
    for (const char* p = m_buffer; p && *p; p = NextLine(p)) {
        if (StartsWith(p, "MemTotal:")) {
            p += 9;
            m_memTotal = ReadNumber(p) * 1024;
            found |= 1;
        } else if (StartsWith(p, "MemAvailable:")) {
            p += 13;
            m_memAvailable = ReadNumber(p) * 1024;
            found |= 2;
        }
    }
    // Bit 1 stands for the total and bit 2 for the available amount, so 3 means both lines were
    // found.
    return found == 3;
}

int SCA_PerfMonitor::ReadDiskStats(Raw* raw)
{
    SCA_ULONG length = 0;
    if (!ReadFile("diskstats", &length))
        return 0;
    // The last whole disk seen: a partition's name begins with it.
    char disk[64] = {};
    size_t diskLength = 0;
    for (const char* p = m_buffer; p && *p; p = NextLine(p)) {
        const char* q = p;
        ReadNumber(q);
        ReadNumber(q);
        q = SkipBlanks(q);
        const char* name = q;
        while (*q && *q != ' ' && *q != '\t' && *q != '\n')
            ++q;
        size_t nameLength = static_cast<size_t>(q - name);
        if (nameLength == 0 || nameLength >= sizeof(disk))
            continue;
        // These devices live in memory or on top of other storage; counting them would add
        // transfers that reach no disk or count the same one twice.
        if (std::strncmp(name, "loop", 4) == 0 || std::strncmp(name, "ram", 3) == 0 ||
            std::strncmp(name, "zram", 4) == 0 || std::strncmp(name, "dm-", 3) == 0)
            continue;
        // The variable disk keeps the last accepted name, and a skipped partition doesn't replace
        // it: after sda, both sda1 and sda2 match. Otherwise their requests would be counted again
        // on top of the disk's own. This relies on a disk's line coming before those of its
        // partitions.
        if (diskLength && nameLength > diskLength && std::strncmp(name, disk, diskLength) == 0)
            continue;
        std::memcpy(disk, name, nameLength);
        disk[nameLength] = '\0';
        diskLength = nameLength;
        SCA_UINT64 f[10];
        for (SCA_UINT64& v : f)
            v = ReadNumber(q);
        // reads merged sectors ms, writes merged sectors ms, in-flight, io ms
        raw->disk[0] += f[0];
        raw->disk[1] += f[2];
        raw->disk[2] += f[3];
        raw->disk[3] += f[4];
        raw->disk[4] += f[6];
        raw->disk[5] += f[7];
        raw->disk[6] += f[9];
        raw->disk[7] += 1;
    }
    return 1;
}

int SCA_PerfMonitor::ReadUptime(Raw* raw)
{
    SCA_ULONG length = 0;
    if (!ReadFile("uptime", &length))
        return 0;
    char* end = nullptr;
    raw->uptime = std::strtod(m_buffer, &end);
    return end != m_buffer;
}

// A type that was not asked for has no counter and is dropped here, so Update can work out its
// figures without looking at the flags.
void SCA_PerfMonitor::Set(SCA_ULONG type, double value)
{
    SCA_PerfMonCounter* c = GetCounterByType(type);
    if (!c)
        return;
    c->SetValue(value);
    c->SetValid(1);
    c->SetUpdateCount(c->GetUpdateCount() + 1);
}

int SCA_PerfMonitor::Update()
{
    if (!m_initialized)
        return 0;
    // Cleared before reading, so after a failed read no counter passes an old value off as
    // current. m_prev is kept in that case, and the next good sample covers the longer span.
    for (auto& item : m_counters)
        item.element->SetValid(0);
    Raw now = {};
    if (!ReadUptime(&now) || !ReadStat(&now) || !ReadMemInfo() || !ReadDiskStats(&now))
        return 0;
    now.valid = 1;
    if (m_memTotal) {
        Set(SCA_SYSMON_MEMORY_USAGE, 100.0 * static_cast<double>(m_memTotal - std::min(m_memAvailable, m_memTotal)) /
                                         static_cast<double>(m_memTotal));
    }
    Set(SCA_SYSMON_FREE_MEMORY, static_cast<double>(m_memAvailable));
    // Memory is a level and valid from the first sample; the figures below need an earlier one to
    // subtract.
    if (m_prev.valid) {
        SCA_UINT64 d[8];
        SCA_UINT64 total = 0;
        for (int i = 0; i < 8; ++i) {
            // A total that went backwards, as iowait can, counts as no change instead of wrapping
            // to a huge unsigned difference.
            d[i] = now.cpu[i] >= m_prev.cpu[i] ? now.cpu[i] - m_prev.cpu[i] : 0;
            total += d[i];
        }
        if (total) {
            double t = static_cast<double>(total);
            // With 100 ticks, 70 of them idle and 10 iowait, usage is 20%. Steal time counts as
            // usage here although neither the user nor the kernel share includes it, so the two
            // can add up to less.
            Set(SCA_SYSMON_CPU_USAGE, 100.0 * static_cast<double>(total - d[3] - d[4]) / t);
            Set(SCA_SYSMON_USER_CPU_USAGE, 100.0 * static_cast<double>(d[0] + d[1]) / t);
            Set(SCA_SYSMON_KERNEL_CPU_USAGE, 100.0 * static_cast<double>(d[2] + d[5] + d[6]) / t);
        }
        double seconds = now.uptime - m_prev.uptime;
        // The totals are sums over the disks, so when their number changed, the difference says
        // nothing about activity; the disk counters then stay invalid for this round.
        if (seconds > 0.0 && now.disk[7] == m_prev.disk[7] && now.disk[7] > 0) {
            SCA_UINT64 dd[7];
            for (int i = 0; i < 7; ++i)
                dd[i] = now.disk[i] >= m_prev.disk[i] ? now.disk[i] - m_prev.disk[i] : 0;
            // With two disks and one second, 100 / (1 * 1000 * 2) makes 0.05% per busy
            // millisecond, so 500 ms in all give 25%.
            double busyScale = 100.0 / (seconds * 1000.0 * static_cast<double>(now.disk[7]));
            const double busy = std::min(100.0, static_cast<double>(dd[6]) * busyScale);
            Set(SCA_SYSMON_DISK_ACTIVITY, busy);
            // The read and write times sum every request's own time, and
            // requests in flight together overlap: those sums can pass the
            // busy time many times over. The busy time is shared out in
            // their proportion, so the two shares add up to it.
            const SCA_UINT64 requestMs = dd[2] + dd[5];
            // At 40% busy, 300 ms of reads and 100 ms of writes split into 30% and 10%. With no
            // request time both shares are 0, whatever the busy time.
            const double readShare = requestMs ? static_cast<double>(dd[2]) / static_cast<double>(requestMs) : 0.0;
            Set(SCA_SYSMON_DISK_READ_ACTIVITY, requestMs ? busy * readShare : 0.0);
            Set(SCA_SYSMON_DISK_WRITE_ACTIVITY, requestMs ? busy - busy * readShare : 0.0);
            // The kernel counts 512-byte sectors here whatever the device's own sector size: 4096
            // sectors in 2 seconds are 1048576 bytes per second, which the report shows as 1.0.
            Set(SCA_SYSMON_DISK_READ_RATE, static_cast<double>(dd[1]) * 512.0 / seconds);
            Set(SCA_SYSMON_DISK_WRITE_RATE, static_cast<double>(dd[4]) * 512.0 / seconds);
            Set(SCA_SYSMON_DISK_RATE, static_cast<double>(dd[1] + dd[4]) * 512.0 / seconds);
            Set(SCA_SYSMON_DISK_READ_IOPS, static_cast<double>(dd[0]) / seconds);
            Set(SCA_SYSMON_DISK_WRITE_IOPS, static_cast<double>(dd[3]) / seconds);
            Set(SCA_SYSMON_DISK_IOPS, static_cast<double>(dd[0] + dd[3]) / seconds);
        }
    }
    m_prev = now;
    return 1;
}

// --- SCA_SystemMonitor

SCA_SystemMonitor::SCA_SystemMonitor(const char* procRoot) : m_perfMonitor(procRoot)
{
    m_status = 1;
}

SCA_SystemMonitor::~SCA_SystemMonitor()
{
    // The thread samples into the members, so it has to end before they are destroyed.
    StopAll();
}

int SCA_SystemMonitor::StartProcess(SCA_ULONG flags, const char* disk, SCA_ULONG* error)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING) {
        if (error)
            *error = EBUSY;
        return 0;
    }
    m_monitorFlags = flags ? flags & SCA_SYSMON_ALL_COUNTERS : SCA_SYSMON_ALL_COUNTERS;
    std::snprintf(m_disk, sizeof(m_disk), "%s", disk && *disk ? disk : "/");
    SCA_ULONG err = 0;
    // After a stop the performance counters still exist and are used again. The previous totals
    // survive as well, so the first new sample averages over the pause.
    if (!m_perfMonitor.IsQueryInitialized() && !m_perfMonitor.Init(m_monitorFlags, &err)) {
        m_statusCode.store(err);
        m_processStatus.store(SCA_STATUS_FAILED);
        if (error)
            *error = err;
        return 0;
    }
    if (!m_report.Init(m_monitorFlags)) {
        if (error)
            *error = ENOMEM;
        return 0;
    }
    // Primes the deltas, so the thread's first round can already give rates. The result is not
    // looked at: a failed read shows as EIO in the status code, and the start goes on.
    Sample();
    m_initCompleted.store(1);
    if (!Lock(&err)) {
        m_statusCode.store(err);
        m_processStatus.store(SCA_STATUS_FAILED);
        if (error)
            *error = err;
        return 0;
    }
    m_processStatus.store(SCA_STATUS_RUNNING);
    return 1;
}

int SCA_SystemMonitor::StopAll()
{
    Unlock("SCA_SystemMonitor::StopAll");
    // A failed start keeps its FAILED status; a running one goes back to idle.
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        m_processStatus.store(SCA_STATUS_IDLE);
    return 1;
}

SCA_ULONG SCA_SystemMonitor::ThreadFunc()
{
    // The wait is both timer and stop signal: any result but SCA_WAIT_OK makes a sample due, and a
    // stop ends the loop without sitting out the interval. The time spent sampling comes on top of
    // the interval, which does no harm to the rates, as they divide by measured uptime.
    while (GetStopEvent()->Wait(m_intervalMs) != SCA_WAIT_OK)
        Sample();
    return 0;
}

int SCA_SystemMonitor::Sample()
{
    // Held for the whole sample, file reads included, so a direct call and the thread can't mix in
    // the shared read buffer and the previous totals.
    std::lock_guard<std::mutex> lock(m_lock);
    // Lets Sample work without StartProcess: what has not been built yet is made on first use,
    // with all types when no flags were set.
    if (!m_perfMonitor.IsQueryInitialized()) {
        SCA_ULONG err = 0;
        if (!m_perfMonitor.Init(m_monitorFlags ? m_monitorFlags : SCA_SYSMON_ALL_COUNTERS, &err))
            return 0;
    }
    if (!m_report.GetCounters()->Count())
        m_report.Init(m_monitorFlags ? m_monitorFlags : SCA_SYSMON_ALL_COUNTERS);
    if (!m_perfMonitor.Update()) {
        m_statusCode.store(EIO);
        return 0;
    }
    SCA_UINT64 now = SCA_GetAbsTime();
    m_totalMemory = m_perfMonitor.GetTotalMemory();
    m_freeMemory = std::min(m_perfMonitor.GetAvailableMemory(), m_totalMemory);
    m_memoryUsage = m_totalMemory ? static_cast<SCA_ULONG>((m_totalMemory - m_freeMemory) * 100 / m_totalMemory) : 0;
    struct statvfs vfs = {};
    int haveDisk = ::statvfs(m_disk, &vfs) == 0;
    SCA_UINT64 usedDiskSpace = 0;
    // If statvfs fails, the disk figures keep their last values and no disk space entry is added.
    // f_bavail leaves out the superuser's reserve while f_bfree includes it, so used plus free can
    // be less than the total.
    if (haveDisk) {
        m_totalDiskSpace = static_cast<SCA_UINT64>(vfs.f_blocks) * vfs.f_frsize;
        m_freeDiskSpace = static_cast<SCA_UINT64>(vfs.f_bavail) * vfs.f_frsize;
        usedDiskSpace = static_cast<SCA_UINT64>(vfs.f_blocks - std::min(vfs.f_bfree, vfs.f_blocks)) * vfs.f_frsize;
    }
    for (auto& pc : *m_perfMonitor.GetCounters()) {
        SCA_PerfMonCounter* p = pc.element;
        // Values not set by this Update are passed over, so a rate counter gets its first entry
        // one sample later than memory, and the histories can differ in length.
        SCA_SystemMonitorCounter* c = p && p->IsValid() ? m_report.GetCounter(p->GetType()) : nullptr;
        if (c)
            c->AddValue(InReportUnits(p->GetUnits(), p->GetValue()), now);
    }
    auto put = [&](SCA_ULONG type, double v) {
        if (SCA_SystemMonitorCounter* c = m_report.GetCounter(type))
            c->AddValue(v, now);
    };
    if (m_totalMemory) {
        put(SCA_SYSMON_TOTAL_MEMORY, static_cast<double>(m_totalMemory) / kBytesPerMegabyte);
        put(SCA_SYSMON_USED_MEMORY, static_cast<double>(m_totalMemory - m_freeMemory) / kBytesPerMegabyte);
    }
    if (haveDisk && m_totalDiskSpace) {
        put(SCA_SYSMON_TOTAL_DISK_SPACE, static_cast<double>(m_totalDiskSpace));
        put(SCA_SYSMON_FREE_DISK_SPACE, static_cast<double>(m_freeDiskSpace));
        put(SCA_SYSMON_USED_DISK_SPACE, static_cast<double>(usedDiskSpace));
        // As df counts it: the blocks kept for the superuser are neither
        // used nor free to the users, so they are left out of the whole.
        SCA_UINT64 usable = usedDiskSpace + m_freeDiskSpace;
        // Of 100 blocks with 10 free, 5 of those reserved, 90 are used and 5 are open to users: 90
        // / 95 gives 94.7%, not 90%.
        put(SCA_SYSMON_DISK_SPACE_USAGE,
            usable ? 100.0 * static_cast<double>(usedDiskSpace) / static_cast<double>(usable) : 0.0);
    }
    m_statusCode.store(0);
    return 1;
}
