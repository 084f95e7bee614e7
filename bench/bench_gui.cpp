// How the GUI platform's work dialogs behave while the core works, run
// offscreen:
//   - GUI-thread CPU while a progress dialog follows a busy worker, and its
//     polls per second;
//   - time from the worker's end to exec() returning;
//   - the largest gap between 20 ms probe ticks on the GUI thread while the
//     process dialog follows a hash of a large file, while Stop is pressed
//     mid-file, and while the compare dialog compares two large files;
//   - hashing throughput under the process dialog over the same manager's
//     without one;
//   - SCA_SearchRules::UpdateWidget and SCA_InputsWidget::AnalyzeInputs at
//     100 and 1,000 rows.
//
// Usage: bench_gui [--busy-seconds N] [--file-mib N] [--dir DIR]
#include "GuiProbe.h"
#include "SCA_ConfigObj.h"
#include "SCA_FileCompareDlg.h"
#include "SCA_HashCommand.h"
#include "SCA_HashManager.h"
#include "SCA_InputsWidget.h"
#include "SCA_ProcessDlg.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRules.h"
#include "SCA_ToolButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time of the calling thread alone, so it has to be called on the GUI thread, and
// the busy worker's time stays out of it. Callers use the difference of two readings.
double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes mib blocks of 1 MiB filled with seed. The marks stay in the reused block, so block number
// 2 starts with the bytes 0, 1, 2 before the seed goes on. Nothing else varies, so equal mib and
// seed give identical files, which the comparison case relies on.
bool WriteBigFile(const QString& path, qint64 mib, char seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, seed);
    for (qint64 i = 0; i < mib; ++i) {
        block[static_cast<int>(i % block.size())] = static_cast<char>(i);
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

// StartProcess returns while the manager works, so the status is polled every 5 ms and the result
// may be late by about that much. Returns 0 seconds when the process does not start; how the hash
// ended is not reported.
double RunHashWithoutDialog(SCA_HashManager& manager)
{
    auto start = Clock::now();
    if (!manager.StartProcess())
        return 0;
    while (SCA_WorkDlg::IsWorkingStatus(manager.GetProcessStatus()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The dialog starts the manager, and exec() then runs the event loop until the dialog closes. The
// probe ticks in that same loop, so a gap means the GUI thread was held up. maxGap is written just
// when the start succeeded.
double RunHashWithDialog(SCA_HashManager& manager, qint64* maxGap, bool stopMidFile)
{
    SCA_ProcessDlg dialog(nullptr, Qt::WindowTitleHint | Qt::WindowSystemMenuHint, nullptr, nullptr, nullptr, nullptr,
                          &manager, "Hash Signatures", 282);
    auto start = Clock::now();
    if (!dialog.StartProcess())
        return 0;
    // Gaps count from here: the dialog's start inside exec() is the user's wait too.
    GuiProbe probe;
    probe.Start();
    // Armed before exec(), which blocks, and fired from inside its event loop. Passing the dialog
    // as context drops the call if the dialog is gone by then. The hash has to last longer than
    // 400 ms for the stop to land mid-file, so --file-mib must not be too small.
    if (stopMidFile)
        QTimer::singleShot(400, &dialog, [&dialog] { dialog.GetStopButton()->click(); });
    dialog.exec();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *maxGap = static_cast<qint64>(probe.Stop());
    return seconds;
}

// Best time in seconds, which the printing code multiplies by 1e3. At least one run is needed, or
// the 1e30 start value comes back.
template <class F>
double BestOf(int runs, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be in the environment before QApplication is constructed, since that is when the
    // platform plugin is loaded.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int busySeconds = 10;
    qint64 fileMib = 1024;
    QString baseDir;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--busy-seconds"))
            busySeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--file-mib"))
            fileMib = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir"))
            baseDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;

    // 1 and 2: a progress dialog over a busy worker.
    {
        // Shared by two threads: the worker writes progress and status into it, and the dialog on
        // the GUI thread follows it.
        SCA_ProgressObjEx progress;
        // Set before either side starts, so that the dialog finds a running process even if the
        // worker thread has not been scheduled yet.
        progress.SetProcessStatus(SCA_STATUS_RUNNING);
        std::atomic<long long> endNs{0};
        std::thread worker([&] {
            auto stop = Clock::now() + std::chrono::seconds(busySeconds);
            // volatile makes each addition a real memory access, so the compiler cannot drop the
            // loop that keeps the worker's core busy.
            volatile unsigned long long spin = 0;
            while (Clock::now() < stop) {
                for (int i = 0; i < 100000; ++i)
                    spin = spin + static_cast<unsigned long long>(i);
                // The remainder stays between 0 and 99, so the progress value never reads as 100
                // while the worker still runs.
                progress.SetProgress(static_cast<SCA_ULONG>(spin % 100));
            }
            // The end time is stored before the status changes. The other way round, the dialog
            // could close and the time be read before it existed, and the lag would come out too
            // short.
            endNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
            progress.SetProcessStatus(SCA_STATUS_COMPLETED);
        });
        SCA_ProgressDlgEx dialog(nullptr, &progress, 1, 1);
        dialog.StartProcess();
        // Read after StartProcess, so the CPU share covers just the time inside exec().
        double cpu0 = ThreadCpuSeconds();
        auto start = Clock::now();
        dialog.exec();
        auto returned = Clock::now();
        double cpu = ThreadCpuSeconds() - cpu0;
        // Joined before endNs is read, and in any case before the thread object goes out of scope,
        // as destroying a joinable std::thread ends the program.
        worker.join();
        double wall = std::chrono::duration<double>(returned - start).count();
        // Both stamps come from the same steady clock, so their nanosecond counts can be
        // subtracted across threads. The lag includes the wait for the dialog's next poll.
        double lagMs =
            (std::chrono::duration_cast<std::chrono::nanoseconds>(returned.time_since_epoch()).count() - endNs.load()) /
            1e6;
        // CPU time is set against wall time: 0.05 s of CPU over 10 s prints 0.50% of a core.
        std::printf("progress dialog, busy worker %d s: GUI thread CPU %.3f s = %.2f%% of a core; %.1f polls/s\n",
                    busySeconds, cpu, 100.0 * cpu / wall, dialog.GetPollCount() / wall);
        std::printf("progress dialog: worker end to exec() return %.1f ms (poll interval %d ms)\n", lagMs,
                    SCA_WorkDlg::POLL_MS);
    }

    // QTemporaryDir replaces the XXXXXX with a unique suffix and deletes the directory with its
    // large files when main returns.
    QTemporaryDir scratch(baseDir.isEmpty() ? QDir::tempPath() + "/bench_gui-XXXXXX" : baseDir + "/bench_gui-XXXXXX");
    // The hash command takes a directory, so big1 gets one to itself and big2 stays outside.
    // Otherwise both files would be hashed and the MiB/s figures, worked out from a single file's
    // size, would be wrong.
    QString hashDir = scratch.filePath("hash");
    QDir().mkpath(hashDir);
    QString big1 = hashDir + "/big1.bin";
    QString big2 = scratch.filePath("big2.bin");
    // The same seed makes the files equal, so the comparison meets no early difference at which it
    // could stop.
    if (!WriteBigFile(big1, fileMib, 'a') || !WriteBigFile(big2, fileMib, 'a')) {
        std::fprintf(stderr, "bench_gui: cannot write the test files in %s\n", qPrintable(scratch.path()));
        return 1;
    }

    // 3 and 4: hashing with and without the process dialog, same manager.
    {
        SCA_HashManager manager(nullptr, nullptr, nullptr);
        SCA_HashCommand command;
        command.SetSignatureType(0);
        command.AddInputDir(hashDir.toUtf8().constData());
        manager.Init(&command);
        RunHashWithoutDialog(manager); // warms the page cache
        double without = 0, with = 0;
        qint64 gap = 0, worstGap = 0;
        const int rounds = 3;
        // The two kinds of run alternate, so a change in the machine's speed is spread over both
        // totals.
        for (int i = 0; i < rounds; ++i) {
            without += RunHashWithoutDialog(manager);
            with += RunHashWithDialog(manager, &gap, false);
            worstGap = qMax(worstGap, gap);
        }
        double mib = static_cast<double>(fileMib);
        // The times are totals over all rounds, hence mib * rounds. The ratio is the dialog run's
        // throughput over the plain one's: 2.0 s without and 2.5 s with print 0.800, and 1.000
        // would mean the dialog costs nothing.
        std::printf("hash %lld MiB: %.1f MiB/s without dialog, %.1f MiB/s under the process dialog; ratio %.3f\n",
                    static_cast<long long>(fileMib), mib * rounds / without, mib * rounds / with, without / with);
        std::printf("process dialog over the hash: largest gap between 20 ms probe ticks %lld ms\n",
                    static_cast<long long>(worstGap));
        // The duration of a stopped run says nothing about throughput, so it is dropped; the gap
        // and the manager's status afterwards are what counts here.
        RunHashWithDialog(manager, &gap, true);
        std::printf("process dialog, Stop pressed mid-file: largest probe gap %lld ms, status %lu\n",
                    static_cast<long long>(gap), static_cast<unsigned long>(manager.GetProcessStatus()));
    }

    // 3: comparing two large files.
    {
        // Started before the dialog exists, so time spent building it and starting the comparison
        // on the GUI thread also counts as a gap.
        GuiProbe probe;
        probe.Start();
        SCA_FileCompareDlg dialog(nullptr);
        SCA_List<SCA_ULONG> pair;
        pair.AddItemToTail(SCA_ULONG(SCA_NONE), big1.toUtf8().constData());
        pair.AddItemToTail(SCA_ULONG(SCA_NONE), big2.toUtf8().constData());
        auto start = Clock::now();
        dialog.CompareFiles(&pair);
        dialog.show();
        // The dialog is shown rather than run with exec(), so the events are pumped here until the
        // result is up. Without this loop neither the dialog nor the probe's ticks would be
        // served.
        while (!dialog.IsResultShown())
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("compare dialog, two %lld MiB files: %.2f s, largest probe gap %lld ms\n",
                    static_cast<long long>(fileMib), seconds, static_cast<long long>(probe.Stop()));
    }

    // 5: filling the editors.
    {
        double rules[2], inputs[2];
        int rowsFor[2] = {100, 1000};
        for (int k = 0; k < 2; ++k) {
            int rows = rowsFor[k];
            SCA_SearchRuleFactory factory(nullptr, 1);
            SCA_SearchRuleList list;
            SCA_SearchRule* made = nullptr;
            // Odd rows are size rules and even rows extension rules, so 100 rows give 50 of each
            // and the widget has to handle two kinds.
            for (int i = 0; i < rows; ++i)
                list.AddRule(&factory, i % 2 ? SCA_RULE_SIZE : SCA_RULE_EXTENSIONS, &made, SCA_NONE, SCA_NONE);
            SCA_SearchRules widget(nullptr, nullptr, nullptr, nullptr, &list, "Rules", 1);
            // The widget is built outside the clock; the five runs refresh the same widget with
            // the same list.
            rules[k] = BestOf(5, [&] { widget.UpdateWidget(); });
            SCA_InputsWidget inputsWidget(nullptr, nullptr, nullptr, nullptr, "Inputs", 0);
            SCA_List<SCA_ULONG> items;
            for (int i = 0; i < rows; ++i)
                items.AddItemToTail(SCA_ULONG(0), QString("/home/user/dir%1").arg(i).toUtf8().constData());
            inputsWidget.FillWidget(&items);
            inputs[k] = BestOf(5, [&] {
                // A new servers object per run, so that entries from one run cannot pile up and
                // slow the next.
                SCA_ConfigObj servers("Servers");
                SCA_ULONG a, b, c, d;
                inputsWidget.AnalyzeInputs(&servers, &a, &b, &c, &d);
            });
        }
        // The rows grow tenfold, so x10 means linear cost and x100 quadratic.
        std::printf("SCA_SearchRules::UpdateWidget: 100 rows %.2f ms, 1000 rows %.2f ms (x%.1f)\n", rules[0] * 1e3,
                    rules[1] * 1e3, rules[1] / rules[0]);
        std::printf("SCA_InputsWidget::AnalyzeInputs: 100 rows %.2f ms, 1000 rows %.2f ms (x%.1f)\n", inputs[0] * 1e3,
                    inputs[1] * 1e3, inputs[1] / inputs[0]);
    }
    return 0;
}
