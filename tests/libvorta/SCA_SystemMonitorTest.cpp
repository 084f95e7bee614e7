// The system monitor read from fixture /proc files: exact figures from two
// samples, whole disks only, the 60-value rings and the name tables.
#include "SCA_SystemMonitor.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using pelmr_test::Sandbox;

// Holds bare pointers, so a text built at run time must stay alive until Write has put it on disk.
struct ProcFiles {
    const char* uptime;
    const char* stat;
    const char* meminfo;
    const char* diskstats;
};

// Between the two samples: 2 s; CPU 200 ticks of which 100 idle (90 idle,
// 10 iowait), 60 user (50 + 10 nice), 40 kernel (30 system + 10 softirq);
// sda read 200 ops / 4000 sectors / 400 ms, wrote 100 ops / 2000 sectors /
// 200 ms, busy 1000 ms; nvme0n1 idle; the partition and loop device change
// wildly and must not count.
const ProcFiles kFirst = {
    "1000.00 3000.00\n",
    "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 100 0 50 800 50 0 0 0 0 0\nintr 1 2 3\n",
    "MemTotal:        8000000 kB\nMemFree:          100000 kB\nMemAvailable:    2000000 kB\nBuffers: 1 kB\n",
    "   8       0 sda 100 0 2000 300 50 0 1000 200 0 400 500 0 0 0 0\n"
    "   8       1 sda1 5 0 5 5 5 0 5 5 0 5 5 0 0 0 0\n"
    " 259       0 nvme0n1 10 0 10 10 10 0 10 10 0 10 10 0 0 0 0\n"
    " 259       1 nvme0n1p1 1 0 1 1 1 0 1 1 0 1 1 0 0 0 0\n"
    "   7       0 loop0 1 0 1 1 1 0 1 1 0 1 1 0 0 0 0\n",
};
// MemFree is the same in both samples while MemAvailable doubles, so a memory figure taken from
// MemFree would not move and the test would catch it.
const ProcFiles kSecond = {
    "1002.00 3007.00\n",
    "cpu  150 10 80 890 60 0 10 0 0 0\ncpu0 150 10 80 890 60 0 10 0 0 0\nintr 1 2 3\n",
    "MemTotal:        8000000 kB\nMemFree:          100000 kB\nMemAvailable:    4000000 kB\n",
    "   8       0 sda 300 0 6000 700 150 0 3000 400 0 1400 1500 0 0 0 0\n"
    "   8       1 sda1 99999 0 99999 99999 99999 0 99999 99999 0 99999 99999 0 0 0 0\n"
    " 259       0 nvme0n1 10 0 10 10 10 0 10 10 0 10 10 0 0 0 0\n"
    " 259       1 nvme0n1p1 88888 0 88888 88888 88888 0 88888 88888 0 88888 88888 0 0 0 0\n"
    "   7       0 loop0 77777 0 77777 77777 77777 0 77777 77777 0 77777 77777 0 0 0 0\n",
};

class SystemMonitorTest : public Sandbox {
protected:
    // Replaces the four files together, as one moment in time. The first set has to be in place
    // before StartProcess, which takes the first sample itself; a later set is seen at the next
    // Sample.
    void Write(const ProcFiles& f)
    {
        WriteFile("proc/uptime", f.uptime);
        WriteFile("proc/stat", f.stat);
        WriteFile("proc/meminfo", f.meminfo);
        WriteFile("proc/diskstats", f.diskstats);
    }
    std::string ProcRoot() const { return Path("proc").string(); }
};

TEST_F(SystemMonitorTest, TwoSamplesGiveExactFigures)
{
    Write(kFirst);
    SCA_SystemMonitor mon(ProcRoot().c_str());
    mon.SetInterval(3600 * 1000); // only the samples taken here
    SCA_ULONG err = 0;
    // With a type of 0 no single counter is picked, and the CPU, memory and disk counters looked
    // up below all exist. The second argument is the path whose file system supplies the disk
    // space figures.
    ASSERT_EQ(mon.StartProcess(0, Root().c_str(), &err), 1) << err;
    EXPECT_EQ(mon.IsInitCompleted(), 1);
    EXPECT_EQ(mon.GetProcessStatus(), SCA_STATUS_RUNNING);

    SCA_SystemMonitorReport* rep = mon.GetReport();
    // After the first sample only the levels are known, no rates yet.
    EXPECT_EQ(rep->GetCpuUsageCounter()->GetTotalValues(), 0u);
    // A rate needs the difference of two samples, so the counter is still empty and the getter
    // answers 0.0.
    EXPECT_DOUBLE_EQ(rep->GetCpuUsage(), 0.0);
    EXPECT_DOUBLE_EQ(rep->GetMemoryUsage(), 75.0);
    EXPECT_DOUBLE_EQ(rep->GetFreeMemory(), 2000000.0 / 1024); // megabytes
    // This getter gives bytes, while the memory counters in the report hold megabytes.
    EXPECT_EQ(mon.GetTotalMemory(), 8000000ull * 1024);
    EXPECT_EQ(mon.GetMemoryUsage(), 75u);

    Write(kSecond);
    ASSERT_EQ(mon.Sample(), 1);
    {
        // The monitor is running, so its figures are read under its own mutex, which keeps a
        // sample from changing them halfway through the checks.
        std::lock_guard<std::mutex> lock(mon.GetLock());
        // The cpu line sums to 1000 ticks and then 1200. Of the 200 between them 100 are idle or
        // iowait, which leaves 50 %; user and nice take 60 (30 %), system and softirq 40 (20 %).
        EXPECT_DOUBLE_EQ(rep->GetCpuUsage(), 50.0);
        EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_USER_CPU_USAGE)->GetLastValue(), 30.0);
        EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_KERNEL_CPU_USAGE)->GetLastValue(), 20.0);
        // 4000000 of 8000000 kB are available, so half is in use; the first sample had 2000000
        // available, hence 75 %.
        EXPECT_DOUBLE_EQ(rep->GetMemoryUsage(), 50.0);
        EXPECT_DOUBLE_EQ(rep->GetFreeMemory(), 4000000.0 / 1024);
        // Two whole disks: busy time is averaged over both, and shared out
        // between reads and writes as their request times are (400 : 200).
        EXPECT_DOUBLE_EQ(rep->GetDiskActivity(), 25.0);
        // In the 2000 ms sda was busy for 1000 (50 %) and nvme0n1 for 0, a mean of 25 %. Reads
        // took 400 of the 600 ms of request time, so they get about 16.67 % and writes the other
        // 8.33 %.
        EXPECT_DOUBLE_EQ(rep->GetDiskReadActivity(), 25.0 * 2 / 3);
        EXPECT_DOUBLE_EQ(rep->GetDiskWriteActivity(), 25.0 / 3);
        // Megabytes per second.
        EXPECT_DOUBLE_EQ(rep->GetDiskReadRate(), 4000.0 * 512 / 2 / 1048576);
        // Sectors in diskstats count 512 bytes whatever the disk. Here 2000 of them in 2 s make
        // 512000 bytes per second, about 0.49 megabytes.
        EXPECT_DOUBLE_EQ(rep->GetDiskWriteRate(), 2000.0 * 512 / 2 / 1048576);
        EXPECT_DOUBLE_EQ(rep->GetDiskRate(), 6000.0 * 512 / 2 / 1048576);
        EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_TOTAL_MEMORY)->GetLastValue(), 8000000.0 / 1024);
        EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_USED_MEMORY)->GetLastValue(), 4000000.0 / 1024);
        // 200 reads and 100 writes completed in 2 s.
        EXPECT_DOUBLE_EQ(rep->GetDiskReadIops(), 100.0);
        EXPECT_DOUBLE_EQ(rep->GetDiskWriteIops(), 50.0);
        EXPECT_DOUBLE_EQ(rep->GetDiskIops(), 150.0);
        // Memory is a level and gains a value at both samples; CPU usage is a rate and gains its
        // first at the second.
        EXPECT_EQ(rep->GetCounter(SCA_SYSMON_MEMORY_USAGE)->GetTotalValues(), 2u);
        EXPECT_EQ(rep->GetCpuUsageCounter()->GetTotalValues(), 1u);
        // Disk space comes from the real file system under the sandbox, not from a fixture, so no
        // exact figure can be expected here.
        EXPECT_GT(mon.GetTotalDiskSpace(), 0u);
        EXPECT_GT(rep->GetCounter(SCA_SYSMON_TOTAL_DISK_SPACE)->GetLastValue(), 0.0);
    }
    EXPECT_EQ(mon.StopAll(), 1);
    // Stopping a monitor that has already stopped also counts as success.
    EXPECT_EQ(mon.StopAll(), 1);
}

// Disk space as df shows it: used and available, the superuser's reserve in
// neither, and the usage the share of used in used plus available. Sampled
// between two statvfs calls that agree, so no write elsewhere moves it.
TEST_F(SystemMonitorTest, DiskSpaceFiguresAreThoseOfDf)
{
    Write(kFirst);
    SCA_SystemMonitor mon(ProcRoot().c_str());
    mon.SetInterval(3600 * 1000);
    SCA_ULONG err = 0;
    ASSERT_EQ(mon.StartProcess(0, Root().c_str(), &err), 1) << err;
    struct statvfs before {
    }, after{};
    bool steady = false;
    for (int i = 0; i < 100 && !steady; ++i) {
        // Each round brackets one sample between two readings. A busy file system gets 100 rounds
        // to hold still before the test gives up.
        ASSERT_EQ(statvfs(Root().c_str(), &before), 0);
        ASSERT_EQ(mon.Sample(), 1);
        ASSERT_EQ(statvfs(Root().c_str(), &after), 0);
        // The expected figures below rest on these three counts, so a change in one of them would
        // make the comparison meaningless.
        steady =
            before.f_blocks == after.f_blocks && before.f_bfree == after.f_bfree && before.f_bavail == after.f_bavail;
    }
    ASSERT_TRUE(steady) << "the file system kept changing";
    const double unit = static_cast<double>(after.f_frsize);
    // f_bfree includes the blocks reserved for the superuser and f_bavail does not, so used plus
    // available can be less than the total.
    const double used = static_cast<double>(after.f_blocks - after.f_bfree) * unit;
    const double avail = static_cast<double>(after.f_bavail) * unit;
    // The loop ended on the sample that two equal readings enclosed, so the last value of each
    // counter belongs to the figures in after.
    std::lock_guard<std::mutex> lock(mon.GetLock());
    SCA_SystemMonitorReport* rep = mon.GetReport();
    // The disk space counters hold bytes, unlike the memory counters, which hold megabytes.
    EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_TOTAL_DISK_SPACE)->GetLastValue(),
                     static_cast<double>(after.f_blocks) * unit);
    EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_FREE_DISK_SPACE)->GetLastValue(), avail);
    EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_USED_DISK_SPACE)->GetLastValue(), used);
    // With 100 blocks, 30 free and 25 of them available, used is 70 and the usage 70 / 95, about
    // 73.7 %, not 70 %.
    EXPECT_DOUBLE_EQ(rep->GetCounter(SCA_SYSMON_DISK_SPACE_USAGE)->GetLastValue(), 100.0 * used / (used + avail));
}

// The read and write times of /proc/diskstats sum each request's own
// time, so requests in flight together count many times over: the read and
// write figures are the busy time shared out in their proportion, and add up
// to it, never "Read: 100 %" beside a disk busy 1.2 % of the time.
struct DiskShareCase {
    const char* name;
    // Increments over the first sample, not absolute readings. readMs and writeMs may exceed the
    // 2000 ms that pass, since overlapping requests each add their own time.
    int readMs, writeMs, busyMs; // over 2 s, one disk
    // Expected percentages; read and write have to sum to busy, which the test checks as well.
    double busy, read, write;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const DiskShareCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already has a base class, so the cases
// reuse Write and ProcRoot.
class DiskShares : public SystemMonitorTest, public testing::WithParamInterface<DiskShareCase> {};

TEST_P(DiskShares, AddUpToTheBusyTime)
{
    const DiskShareCase& c = GetParam();
    ProcFiles files = kFirst;
    // With a single disk there is no averaging, and the busy share is that disk's own.
    files.diskstats = "   8       0 sda 100 0 2000 300 50 0 1000 200 0 400 500 0 0 0 0\n";
    Write(files);
    SCA_SystemMonitor mon(ProcRoot().c_str());
    mon.SetInterval(3600 * 1000);
    SCA_ULONG err = 0;
    ASSERT_EQ(mon.StartProcess(0, Root().c_str(), &err), 1) << err;
    // The three time columns start from the 300, 200 and 400 ms of the first sample. Operation and
    // sector counts are arbitrary here, as no rate is checked. The string is a named variable
    // because files keeps only its pointer until Write.
    const std::string second = "   8       0 sda 9000 0 90000 " + std::to_string(300 + c.readMs) + " 60 0 1200 " +
                               std::to_string(200 + c.writeMs) + " 0 " + std::to_string(400 + c.busyMs) +
                               " 500 0 0 0 0\n";
    // Taking the other texts from kSecond advances the uptime by the 2 s that the percentages are
    // worked out from.
    files = kSecond;
    files.diskstats = second.c_str();
    Write(files);
    ASSERT_EQ(mon.Sample(), 1);
    std::lock_guard<std::mutex> lock(mon.GetLock());
    SCA_SystemMonitorReport* rep = mon.GetReport();
    EXPECT_DOUBLE_EQ(rep->GetDiskActivity(), c.busy);
    EXPECT_DOUBLE_EQ(rep->GetDiskReadActivity(), c.read);
    EXPECT_DOUBLE_EQ(rep->GetDiskWriteActivity(), c.write);
    EXPECT_DOUBLE_EQ(rep->GetDiskReadActivity() + rep->GetDiskWriteActivity(), c.busy);
    EXPECT_EQ(mon.StopAll(), 1);
}

// 24 ms in 2000 is 1.2 %, all of it for reads despite their 50000 ms. 3000 : 1000 splits 50 % into
// 37.5 and 12.5. A busy time of 2500 ms is capped at 100 % before it is split 600 : 200. With no
// request time at all the shares must be 0, not the result of dividing by zero.
INSTANTIATE_TEST_SUITE_P(Requests, DiskShares,
                         testing::Values(DiskShareCase{"OverlappingReads", 50000, 0, 24, 1.2, 1.2, 0.0},
                                         DiskShareCase{"ReadsAndWrites", 3000, 1000, 1000, 50.0, 37.5, 12.5},
                                         DiskShareCase{"BusyPastTheInterval", 600, 200, 2500, 100.0, 75.0, 25.0},
                                         DiskShareCase{"Idle", 0, 0, 0, 0.0, 0.0, 0.0}),
                         [](const testing::TestParamInfo<DiskShareCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SystemMonitorTest, MissingProcRootFailsTheStartWithItsError)
{
    SCA_SystemMonitor mon(Path("no-such-proc").c_str());
    SCA_ULONG err = 0;
    // StartProcess reads the files itself, so a missing directory shows up here as a 0 and an
    // errno value, not later in the thread.
    EXPECT_EQ(mon.StartProcess(0, "/", &err), 0);
    EXPECT_EQ(err, static_cast<SCA_ULONG>(ENOENT));
    EXPECT_EQ(mon.GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_EQ(mon.StopAll(), 1); // harmless after a failed start
}

TEST_F(SystemMonitorTest, ThreadSamplesOnItsOwnAndStopsAtOnce)
{
    Write(kFirst);
    SCA_SystemMonitor mon(ProcRoot().c_str());
    mon.SetInterval(10);
    SCA_ULONG err = 0;
    ASSERT_EQ(mon.StartProcess(SCA_SYSMON_MEMORY_USAGE, "/", &err), 1);
    // Takes the lock anew for each reading and drops it on return, so the sampling thread can add
    // values between two polls.
    auto total = [&] {
        std::lock_guard<std::mutex> lock(mon.GetLock());
        return mon.GetReport()->GetTotalValues();
    };
    // Ends at the third value; the 2000 rounds of 10 ms are a ceiling of about 20 s for a slow
    // machine.
    for (int i = 0; i < 2000 && total() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(total(), 3u);
    // Only the asked-for counter exists.
    EXPECT_EQ(mon.GetReport()->GetCounters()->Count(), 1u);
    // A counter that was not asked for is null, yet the usage getter still answers 0.0.
    EXPECT_EQ(mon.GetReport()->GetCpuUsageCounter(), nullptr);
    EXPECT_DOUBLE_EQ(mon.GetReport()->GetCpuUsage(), 0.0);
    mon.StopAll();
    EXPECT_EQ(mon.IsRunning(), 0);
}

TEST(SystemMonitorCounterTest, RingKeepsTheLast60AndWraps)
{
    SCA_SystemMonitorCounter c(SCA_SYSMON_DISK_RATE);
    tagSCA_SYSTEM_COUNTER_VALUE v = {};
    // With no value stored, this form reports the lack by returning 0, while the other can only
    // answer 0.0.
    EXPECT_EQ(c.GetLastValue(&v), 0);
    EXPECT_DOUBLE_EQ(c.GetLastValue(), 0.0);
    // Value i lands in slot (i - 1) % 60, so 61 overwrites the 1 in slot 0. The running total goes
    // on to 61 while the count of kept values stays at 60.
    for (int i = 1; i <= 61; ++i)
        c.AddValue(i, static_cast<SCA_UINT64>(i));
    EXPECT_EQ(c.GetTotalValues(), 61u);
    EXPECT_EQ(c.GetValueCount(), 60u);
    EXPECT_EQ(c.GetLastValueIndex(), 0u);
    EXPECT_DOUBLE_EQ(c.GetLastValue(), 61.0);
    // GetValue takes a slot of the ring, not an age: slot 0 now holds the newest value and slot 1
    // the oldest.
    EXPECT_DOUBLE_EQ(c.GetValue(0)->value, 61.0);
    EXPECT_DOUBLE_EQ(c.GetValue(1)->value, 2.0); // the oldest kept
    EXPECT_DOUBLE_EQ(c.GetValue(59)->value, 60.0);
    ASSERT_EQ(c.GetLastValue(&v), 1);
    EXPECT_EQ(v.time, 61u);
    EXPECT_DOUBLE_EQ(c.GetMaxValue(), 61.0);
}

TEST(SystemMonitorCounterTest, NormalizedMax)
{
    SCA_SystemMonitorCounter c(SCA_SYSMON_DISK_RATE);
    c.SetDefaultMaxValue(7.0);
    // The order of precedence is a fixed maximum, then a maximum that is not 0.0, then the
    // default. Each setter below overrides the one before it without clearing it.
    EXPECT_DOUBLE_EQ(c.GetNormalizedMaxValue(), 7.0); // max 0.0: the default
    c.SetMaxValue(3.0);
    EXPECT_DOUBLE_EQ(c.GetNormalizedMaxValue(), 3.0);
    c.SetFixedMaxValue(9.0);
    EXPECT_DOUBLE_EQ(c.GetNormalizedMaxValue(), 9.0);
    EXPECT_DOUBLE_EQ(SCA_SystemMonitorCounter(SCA_SYSMON_CPU_USAGE).GetNormalizedMaxValue(), 100.0);
}

struct NameCase {
    const char* label;
    // A single bit in the valid cases; it is written as a number in the table, so a changed
    // constant does not silently change the expectation.
    SCA_ULONG type;
    const char* name;
    const char* icon;
    const char* object;
    const char* counter;
    // -1 marks a type that has no performance counter.
    int units;
};

class SystemMonitorNames : public testing::TestWithParam<NameCase> {};

TEST_P(SystemMonitorNames, Tables)
{
    const NameCase& c = GetParam();
    // The lookups are static and need only the type, so no monitor has to be started.
    EXPECT_STREQ(SCA_SystemMonitorCounter::GetName(c.type), c.name);
    EXPECT_STREQ(SCA_SystemMonitorCounter::GetIconName(c.type), c.icon);
    EXPECT_STREQ(SCA_PerfMonCounter::GetObjectName(c.type), c.object);
    EXPECT_STREQ(SCA_PerfMonCounter::GetCounterName(c.type), c.counter);
    EXPECT_EQ(SCA_PerfMonCounter::GetUnits(c.type), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SystemMonitorNames,
    testing::Values(
        NameCase{"Cpu", 1, "CPU Usage", ":/images/cpu_usage_16px.png", "Processor", "% Processor Time", 0},
        NameCase{"TotalMemoryHasNoCounter", 8, "Total Memory", ":/images/mem_usage_16px.png", "INV", "INV", -1},
        NameCase{"FreeMemory", 64, "Free Memory", ":/images/mem_usage_16px.png", "Memory", "Available Bytes", 1},
        NameCase{"DiskTransfer", 1024, "Disk Transfer", ":/images/disk_transfer_16px.png", "LogicalDisk",
                 "Disk Bytes/sec", 2},
        NameCase{"WriteIops", 32768, "Disk Write IOPS", ":/images/disk_iops_16px.png", "LogicalDisk", "Disk Writes/sec",
                 3},
        NameCase{"FreeDiskSpace", 524288, "Free Disk Space", ":/images/hard_disk_16px.png", "INV", "INV", -1},
        NameCase{"TwoBits", 12, "INV", ":/images/ram_disk_16px.png", "INV", "INV", -1},
        NameCase{"Zero", 0, "INV", ":/images/ram_disk_16px.png", "INV", "INV", -1},
        NameCase{"BeyondTheTable", 1048576, "INV", ":/images/ram_disk_16px.png", "INV", "INV", -1}),
    [](const testing::TestParamInfo<NameCase>& i) { return pelmr_test::CaseName(i.param.label); });

TEST(PerfMonitorTest, CountersByListId)
{
    SCA_PerfMonitor pm("/proc");
    SCA_ULONG err = 0;
    ASSERT_EQ(pm.Init(SCA_SYSMON_CPU_USAGE | SCA_SYSMON_TOTAL_MEMORY | SCA_SYSMON_DISK_IOPS, &err), 1);
    EXPECT_EQ(pm.IsQueryInitialized(), 1);
    EXPECT_EQ(pm.GetNumOfCounters(), 2u); // total memory is not a performance counter
    SCA_PerfMonCounter* c = nullptr;
    // The id is a position among the counters that were created, not a type bit. Total memory
    // takes no position, so disk IOPS follows CPU usage directly at 1.
    ASSERT_EQ(pm.GetCounter(1, &c), 1);
    EXPECT_EQ(c->GetType(), SCA_SYSMON_DISK_IOPS);
    EXPECT_EQ(pm.GetCounter(7, &c), 0);
    // The live figures can't be known in advance, so only the success of the reading and a total
    // above zero are checked.
    EXPECT_EQ(pm.Update(), 1); // the real /proc parses
    EXPECT_GT(pm.GetTotalMemory(), 0u);
}

} // namespace
