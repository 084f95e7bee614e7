// The system monitor: processor, memory and disk figures of the machine,
// sampled once a second on its own thread, each kept as a counter with a
// ring of the last 60 values.
//
// Sources (under a /proc root that tests aim at fixture files):
// - "stat", first line "cpu": CPU usage is the share of non-idle time (idle
//   and iowait are idle) of all time since the last sample; user CPU adds
//   user and nice, kernel CPU adds system, irq and softirq;
// - "meminfo": MemTotal and MemAvailable (free memory is what is available);
//   memory usage is the used share of the total, in percent;
// - "diskstats": whole disks only (loop, ram, zram and dm- devices, and a
//   partition, whose name begins with that of a disk listed before it, are
//   left out). Activity is the time spent on I/O per disk and second in
//   percent (averaged over the disks, at most 100); rates are bytes
//   (512-byte sectors) per second, IOPS completed operations per second;
// - "uptime": the time between two samples.
// Disk space comes from statvfs of the monitored disk (the system disk).
//
// The report's counters hold the figures as the status poll sends them:
// memory in megabytes (1,048,576 bytes), transfer rates in megabytes per
// second, disk space in bytes. The performance counters and the monitor's
// own memory and disk figures stay in bytes.
//
// Sampling reads each file into a fixed buffer and parses it in place:
// nothing is allocated per sample. The first sample only primes the deltas.
#pragma once

#include "SCA_List.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "SCA_Types.h"

#include <atomic>
#include <mutex>

// Counter types: one bit per quantity.
constexpr SCA_ULONG SCA_SYSMON_CPU_USAGE = 1;
constexpr SCA_ULONG SCA_SYSMON_USER_CPU_USAGE = 2;
constexpr SCA_ULONG SCA_SYSMON_KERNEL_CPU_USAGE = 4;
constexpr SCA_ULONG SCA_SYSMON_TOTAL_MEMORY = 8;
constexpr SCA_ULONG SCA_SYSMON_MEMORY_USAGE = 16;
constexpr SCA_ULONG SCA_SYSMON_USED_MEMORY = 32;
constexpr SCA_ULONG SCA_SYSMON_FREE_MEMORY = 64;
constexpr SCA_ULONG SCA_SYSMON_DISK_ACTIVITY = 128;
constexpr SCA_ULONG SCA_SYSMON_DISK_READ_ACTIVITY = 256;
constexpr SCA_ULONG SCA_SYSMON_DISK_WRITE_ACTIVITY = 512;
constexpr SCA_ULONG SCA_SYSMON_DISK_RATE = 1024;
constexpr SCA_ULONG SCA_SYSMON_DISK_READ_RATE = 2048;
constexpr SCA_ULONG SCA_SYSMON_DISK_WRITE_RATE = 4096;
constexpr SCA_ULONG SCA_SYSMON_DISK_IOPS = 8192;
constexpr SCA_ULONG SCA_SYSMON_DISK_READ_IOPS = 16384;
constexpr SCA_ULONG SCA_SYSMON_DISK_WRITE_IOPS = 32768;
constexpr SCA_ULONG SCA_SYSMON_TOTAL_DISK_SPACE = 65536;
constexpr SCA_ULONG SCA_SYSMON_DISK_SPACE_USAGE = 131072;
constexpr SCA_ULONG SCA_SYSMON_USED_DISK_SPACE = 262144;
constexpr SCA_ULONG SCA_SYSMON_FREE_DISK_SPACE = 524288;
constexpr SCA_ULONG SCA_SYSMON_COUNTER_TYPES = 20;
constexpr SCA_ULONG SCA_SYSMON_ALL_COUNTERS = (1u << SCA_SYSMON_COUNTER_TYPES) - 1;

struct tagSCA_SYSTEM_COUNTER_VALUE {
    double value;
    SCA_UINT64 time; // absolute time of the sample
};

class SCA_SystemMonitorCounter : public SCA_Object {
public:
    explicit SCA_SystemMonitorCounter(SCA_ULONG type = 0);
    SCA_SystemMonitorCounter(const SCA_SystemMonitorCounter&) = default;
    SCA_SystemMonitorCounter& operator=(const SCA_SystemMonitorCounter&) = default;

    SCA_ULONG GetCounterType() const { return m_counterType; }
    void SetCounterType(SCA_ULONG v) { m_counterType = v; }
    SCA_ULONG GetValueCount() const { return m_valueCount; }
    void SerValueCount(SCA_ULONG v) { m_valueCount = v; }
    SCA_ULONG GetTotalValues() const { return m_totalValues; }
    void SetTotalValues(SCA_ULONG v) { m_totalValues = v; }
    SCA_ULONG GetLastValueIndex() const { return m_lastIndex; }
    SCA_ULONG GetRepStatus() const { return m_repStatus; }
    void SetRepStatus(SCA_ULONG v) { m_repStatus = v; }

    static SCA_ULONG GetMaxValueCount() { return 60; }
    // No bound check: callers pass 0 to 59.
    tagSCA_SYSTEM_COUNTER_VALUE* GetValue(SCA_ULONG index) { return &m_values[index]; }
    double GetLastValue() const { return m_totalValues ? m_values[m_lastIndex].value : 0.0; }
    int GetLastValue(tagSCA_SYSTEM_COUNTER_VALUE* out) const;
    // Stores a value after the last one, over the oldest once 60 are held.
    void AddValue(double value, SCA_UINT64 time);

    double GetMaxValue() const { return m_maxValue; }
    void SetMaxValue(double v) { m_maxValue = v; }
    double GetDefaultMaxValue() const { return m_defaultMaxValue; }
    void SetDefaultMaxValue(double v) { m_defaultMaxValue = v; }
    double GetFixedMaxValue() const { return m_fixedMaxValue; }
    void SetFixedMaxValue(double v)
    {
        m_fixedMaxValue = v;
        m_fixedMax = 1;
    }
    int IsFixedMaxValue() const { return m_fixedMax; }
    double GetNormalizedMaxValue() const;

    const char* GetName() const { return GetName(m_counterType); }
    const char* GetIconName() const { return GetIconName(m_counterType); }
    static const char* GetName(SCA_ULONG type);
    static const char* GetIconName(SCA_ULONG type);

private:
    SCA_ULONG m_counterType = 0;
    SCA_ULONG m_valueCount = 0;
    SCA_ULONG m_totalValues = 0;
    SCA_ULONG m_lastIndex = 0;
    SCA_ULONG m_repStatus = SCA_STATUS_IDLE;
    double m_maxValue = 0.0;
    double m_defaultMaxValue = 0.0;
    double m_fixedMaxValue = 0.0;
    int m_fixedMax = 0;
    tagSCA_SYSTEM_COUNTER_VALUE m_values[60] = {};
};

class SCA_SystemMonitorReport : public SCA_Object {
public:
    SCA_SystemMonitorReport();
    ~SCA_SystemMonitorReport() override;
    SCA_SystemMonitorReport(const SCA_SystemMonitorReport&) = delete;
    SCA_SystemMonitorReport& operator=(const SCA_SystemMonitorReport&) = delete;

    // Makes the counters of the types whose bits are set (once). 1.
    int Init(SCA_ULONG flags);

    const char* GetText() const { return m_text; }
    SCA_ULONG GetRepStatus() const { return m_repStatus; }
    void SetRepStatus(SCA_ULONG v) { m_repStatus = v; }

    // The counter of one type (a single bit); null when not made.
    SCA_SystemMonitorCounter* GetCounter(SCA_ULONG type) const;
    SCA_List<SCA_SystemMonitorCounter*>* GetCounters() { return &m_counters; }

    double GetCpuUsage() const { return Last(SCA_SYSMON_CPU_USAGE); }
    double GetFreeMemory() const { return Last(SCA_SYSMON_FREE_MEMORY); }
    double GetMemoryUsage() const { return Last(SCA_SYSMON_MEMORY_USAGE); }
    double GetDiskActivity() const { return Last(SCA_SYSMON_DISK_ACTIVITY); }
    double GetDiskReadActivity() const { return Last(SCA_SYSMON_DISK_READ_ACTIVITY); }
    double GetDiskWriteActivity() const { return Last(SCA_SYSMON_DISK_WRITE_ACTIVITY); }
    double GetDiskIops() const { return Last(SCA_SYSMON_DISK_IOPS); }
    double GetDiskReadIops() const { return Last(SCA_SYSMON_DISK_READ_IOPS); }
    double GetDiskWriteIops() const { return Last(SCA_SYSMON_DISK_WRITE_IOPS); }
    double GetDiskRate() const { return Last(SCA_SYSMON_DISK_RATE); }
    double GetDiskReadRate() const { return Last(SCA_SYSMON_DISK_READ_RATE); }
    double GetDiskWriteRate() const { return Last(SCA_SYSMON_DISK_WRITE_RATE); }
    SCA_SystemMonitorCounter* GetCpuUsageCounter() const { return GetCounter(SCA_SYSMON_CPU_USAGE); }
    SCA_SystemMonitorCounter* GetDiskActivityCounter() const { return GetCounter(SCA_SYSMON_DISK_ACTIVITY); }
    SCA_SystemMonitorCounter* GetDiskIopsCounter() const { return GetCounter(SCA_SYSMON_DISK_IOPS); }
    SCA_SystemMonitorCounter* GetDiskRateCounter() const { return GetCounter(SCA_SYSMON_DISK_RATE); }

    // Total values of the first counter in the list; 0 when empty.
    SCA_ULONG GetTotalValues() const;

private:
    double Last(SCA_ULONG type) const;

    char m_text[64] = {};
    SCA_ULONG m_repStatus = SCA_STATUS_IDLE;
    SCA_SystemMonitorCounter* m_byType[SCA_SYSMON_COUNTER_TYPES] = {};
    SCA_List<SCA_SystemMonitorCounter*> m_counters;
};

// One performance counter: a quantity read from the system's counters.
class SCA_PerfMonCounter : public SCA_Object {
public:
    explicit SCA_PerfMonCounter(SCA_ULONG type = 0) : m_type(type) { m_status = 1; }
    SCA_PerfMonCounter(const SCA_PerfMonCounter&) = default;
    SCA_PerfMonCounter& operator=(const SCA_PerfMonCounter&) = default;

    SCA_ULONG GetId() const { return m_id; }
    void SetId(SCA_ULONG v) { m_id = v; }
    SCA_ULONG GetType() const { return m_type; }
    void SetType(SCA_ULONG v) { m_type = v; }
    SCA_ULONG GetUpdateCount() const { return m_updateCount; }
    void SetUpdateCount(SCA_ULONG v) { m_updateCount = v; }
    double GetValue() const { return m_value; }
    void SetValue(double v) { m_value = v; }
    int IsValid() const { return m_valid; }
    void SetValid(int v) { m_valid = v; }
    // There is no query handle here: the counters are read from /proc.
    void* GetPdhCounter() const { return nullptr; }

    const char* GetObjectName() const { return GetObjectName(m_type); }
    const char* GetCounterName() const { return GetCounterName(m_type); }
    int GetUnits() const { return GetUnits(m_type); }
    static const char* GetObjectName(SCA_ULONG type);
    static const char* GetCounterName(SCA_ULONG type);
    // 0 a percentage, 1 bytes, 2 bytes per second, 3 operations per second;
    // -1 for a type without a counter.
    static int GetUnits(SCA_ULONG type);

private:
    SCA_ULONG m_id = SCA_NONE;
    SCA_ULONG m_type = 0;
    SCA_ULONG m_updateCount = 0;
    double m_value = 0.0;
    int m_valid = 0;
};

// Reads the performance counters from /proc.
class SCA_PerfMonitor : public SCA_Object {
public:
    explicit SCA_PerfMonitor(const char* procRoot = "/proc");
    ~SCA_PerfMonitor() override;
    SCA_PerfMonitor(const SCA_PerfMonitor&) = delete;
    SCA_PerfMonitor& operator=(const SCA_PerfMonitor&) = delete;

    const char* GetProcRoot() const { return m_procRoot; }
    // Set before Init.
    void SetProcRoot(const char* root);

    // Checks that the /proc root can be read and adds one counter per type
    // bit of flags that has a performance counter. 1, or 0 with errno.
    int Init(SCA_ULONG flags, SCA_ULONG* error);
    // Reads all counters once; the counters that have a value since the
    // last call are valid afterwards. 1, or 0 when a file cannot be read.
    int Update();

    int IsQueryInitialized() const { return m_initialized; }
    int IsPdhLibLoaded() const { return m_initialized; }
    int IsAddCounterFuncSet() const { return m_initialized; }
    int IsAddEnglishCounterAvailable() const { return m_initialized; }
    int GetVerboseMessages() const { return m_verbose; }
    void SetVerboseMessages(int v) { m_verbose = v; }

    SCA_ULONG GetNumOfCounters() const { return m_counters.Count(); }
    SCA_List<SCA_PerfMonCounter*>* GetCounters() { return &m_counters; }
    // 1 and the first counter whose list id is id, else 0.
    int GetCounter(SCA_ULONG id, SCA_PerfMonCounter** counter) const { return m_counters.GetItem(id, counter); }
    // The counter of a type; null when there is none.
    SCA_PerfMonCounter* GetCounterByType(SCA_ULONG type) const;

    // Memory from the last read (bytes).
    SCA_UINT64 GetTotalMemory() const { return m_memTotal; }
    SCA_UINT64 GetAvailableMemory() const { return m_memAvailable; }

private:
    struct Raw {
        SCA_UINT64 cpu[8]; // user nice system idle iowait irq softirq steal
        SCA_UINT64 disk[8]; // reads, read sectors, read ms, writes, write sectors, write ms, io ms, disks
        double uptime;
        int valid;
    };
    int ReadFile(const char* name, SCA_ULONG* length);
    int ReadStat(Raw* raw);
    int ReadMemInfo();
    int ReadDiskStats(Raw* raw);
    int ReadUptime(Raw* raw);
    void Set(SCA_ULONG type, double value);

    char m_procRoot[256] = "/proc";
    char m_pathBuffer[320] = {};
    char m_buffer[65536] = {};
    int m_initialized = 0;
    int m_verbose = 0;
    SCA_UINT64 m_memTotal = 0;
    SCA_UINT64 m_memAvailable = 0;
    Raw m_prev = {};
    SCA_PerfMonCounter* m_byType[SCA_SYSMON_COUNTER_TYPES] = {};
    SCA_List<SCA_PerfMonCounter*> m_counters;
};

class SCA_SystemMonitor : public SCA_ThreadObj {
public:
    explicit SCA_SystemMonitor(const char* procRoot = "/proc");
    ~SCA_SystemMonitor() override;

    // Set before the start.
    void SetProcRoot(const char* root) { m_perfMonitor.SetProcRoot(root); }
    // How often the thread samples (1000 ms).
    void SetInterval(SCA_ULONG ms) { m_intervalMs = ms; }

    // Makes the counters (flags 0: all), takes the first sample and starts
    // the thread. disk: the disk whose space is watched ("/" when empty).
    // 1, or 0 with an errno value in *error.
    int StartProcess(SCA_ULONG flags, const char* disk, SCA_ULONG* error);
    // Stops the thread; harmless when it never started. 1.
    int StopAll();
    // Takes one sample now and stores it into the counters (the thread does
    // this once per interval). 1, or 0 when /proc could not be read.
    int Sample();

    SCA_ULONG ThreadFunc() override;

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    SCA_ULONG GetStatusCode() const { return m_statusCode.load(); }
    int IsInitCompleted() const { return m_initCompleted.load(); }
    SCA_ULONG GetMonitorFlags() const { return m_monitorFlags; }

    // Figures of the last sample; read them under GetLock() for a
    // consistent set, like the report.
    SCA_UINT64 GetTotalMemory() const { return m_totalMemory; }
    SCA_UINT64 GetFreeMemory() const { return m_freeMemory; }
    SCA_ULONG GetMemoryUsage() const { return m_memoryUsage; }
    SCA_UINT64 GetTotalDiskSpace() const { return m_totalDiskSpace; }
    SCA_UINT64 GetFreeDiskSpace() const { return m_freeDiskSpace; }

    SCA_PerfMonitor* GetPerfMonitor() { return &m_perfMonitor; }
    SCA_SystemMonitorReport* GetReport() { return &m_report; }
    // Held while a sample is stored.
    std::mutex& GetLock() { return m_lock; }

private:
    SCA_PerfMonitor m_perfMonitor;
    SCA_SystemMonitorReport m_report;
    std::mutex m_lock;
    char m_disk[4096] = "/";
    SCA_ULONG m_intervalMs = 1000;
    SCA_ULONG m_monitorFlags = 0;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_statusCode{0};
    std::atomic<int> m_initCompleted{0};
    SCA_UINT64 m_totalMemory = 0;
    SCA_UINT64 m_freeMemory = 0;
    SCA_ULONG m_memoryUsage = 0;
    SCA_UINT64 m_totalDiskSpace = 0;
    SCA_UINT64 m_freeDiskSpace = 0;
};
