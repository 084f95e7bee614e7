// The results window over a 1,000,000-file report, offscreen: how long the
// GUI thread goes without serving a 20 ms probe timer and how long one tick
// takes while 100,000 rows stream in, while a filter is applied to and
// cleared from the full tree, during a mode change and while 10,000
// categories are listed; the pace of the stream; the memory per shown row;
// a filtered feed under the window against the feeder alone; and a
// classification under the window against the classifier alone.
//
// Usage: bench_results [stream] [filter] [mode] [categories]
// With no argument every figure is measured; filter and mode need the
// drained tree of stream, which runs for them too; categories alone lists
// them without the million-file window open.
// The core's headers come before Qt's: they use "slots" as a name.
#include "BenchCategoryReport.h"
#include "BenchMemory.h"
#include "BenchReportShape.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupDisplay.h"
#include "SCA_DupSet.h"
#include "SCA_Report.h"

#include "GuiProbe.h"
#include "SCA_DupClsView.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"
#include "SCA_StatusLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window with its ticks timed.
class TimedResults : public SCA_DupResultsDlg {
public:
    using SCA_DupResultsDlg::SCA_DupResultsDlg;
    double longestTickMs = 0;

protected:
    void timerEvent(QTimerEvent* event) override
    {
        Clock::time_point start = Clock::now();
        SCA_DupResultsDlg::timerEvent(event);
        longestTickMs = std::max(longestTickMs, Ms(Clock::now() - start));
    }
};

// The probe started afresh for a phase, with the window's longest tick.
void StartPhase(GuiProbe& probe, TimedResults& window)
{
    window.longestTickMs = 0;
    probe.Start();
}

template <typename Condition>
double RunUntil(Condition condition)
{
    Clock::time_point start = Clock::now();
    while (!condition())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return Ms(Clock::now() - start);
}

bool Settled(SCA_DupResultsDlg& w)
{
    return !w.IsDisplayRunning() && w.GetClassifier()->GetProcessStatus() == SCA_STATUS_IDLE &&
           w.GetClsStatus()->GetStatusText() == "File Categories";
}

void Phase(const char* name, GuiProbe& probe, TimedResults& window, double ms)
{
    std::printf("%-34s %9.0f ms   longest probe gap %6.1f ms   longest tick %6.1f ms\n", name, ms, probe.Longest(),
                window.longestTickMs);
}

// The feeder alone, draining its queue on this thread: at once, or at the
// window's pace (at most MAX_ROWS_PER_TICK sets every TICK_MS), which is the
// least time a window can take for the same sets. Returns the time in ms and
// the sets taken in *taken.
double DrainAlone(SCA_DupReport* report, SCA_SearchRuleList* rules, bool paced, SCA_ULONG* taken)
{
    SCA_DupDisplay display(nullptr, nullptr, nullptr);
    display.GetFilter()->SetContent(rules);
    display.GetFilter()->Init(nullptr, nullptr, nullptr);
    Clock::time_point start = Clock::now();
    Clock::time_point nextTick = start + std::chrono::milliseconds(SCA_DupResultsDlg::TICK_MS);
    display.StartProcess(report, 1, 100, report->GetMaxDisplaySet());
    *taken = 0;
    SCA_ULONG inTick = 0;
    SCA_DupSet* set = nullptr;
    for (;;) {
        if (paced && inTick == SCA_DupResultsDlg::MAX_ROWS_PER_TICK) {
            std::this_thread::sleep_until(nextTick);
            nextTick += std::chrono::milliseconds(SCA_DupResultsDlg::TICK_MS);
            inTick = 0;
        }
        if (display.GetDisplayQueue()->Get(&set, paced ? 0 : 100)) {
            ++*taken;
            ++inTick;
            continue;
        }
        if (display.GetProcessStatus() != SCA_STATUS_RUNNING && !display.GetDisplayQueue()->Count())
            break;
        if (paced) {
            std::this_thread::sleep_until(nextTick);
            nextTick += std::chrono::milliseconds(SCA_DupResultsDlg::TICK_MS);
            inTick = 0;
        }
    }
    double ms = Ms(Clock::now() - start);
    display.StopProcess(1);
    return ms;
}

bool Wanted(int argc, char** argv, const char* phase)
{
    if (argc < 2)
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], phase) == 0)
            return true;
    return false;
}

} // namespace

// The million-file report's phases: the stream, then on its drained tree a
// filter applied and cleared and a mode change.
int RunCategoryPhase(GuiProbe& probe);

int RunReportPhases(GuiProbe& probe, bool filter, bool mode, bool categories)
{
    std::size_t nameBytes = 0;
    std::unique_ptr<SCA_DupReport> report(BuildBenchReport(1000000, &nameBytes));
    if (!report)
        return 1;
    // One set in a hundred holds a PNG: the filter's share.
    SCA_ULONG index = 0;
    for (auto& item : *report->GetSetList()) {
        if (index % 100 == 0) {
            SCA_DupFile* first = nullptr;
            item.element->GetFileList()->GetHeadItem(&first);
            first->SetName("picture.png");
        }
        ++index;
    }
    report->SetMaxDisplaySet(100000);
    std::printf("report: %u sets, %u files\n", report->GetDupSetCount(), report->GetDupFiles());

    long rssBefore = BenchStatusKb("VmRSS");
    TimedResults window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, report.get());
    window.show();
    QApplication::processEvents();

    // 1. 100,000 rows stream in (the extension run goes meanwhile).
    StartPhase(probe, window);
    window.UpdateDialog();
    double drain = RunUntil([&] { return !window.IsDisplayRunning(); });
    Phase("stream 100,000 rows", probe, window, drain);
    long rssAfter = BenchStatusKb("VmRSS");
    std::printf("  drain %.2f s against %.2f s at 5,000 rows/s: %.3fx (<= 1.1x)\n", drain / 1000.0,
                window.GetShownSets() / 5000.0, drain / 1000.0 / (window.GetShownSets() / 5000.0));
    std::printf("  RSS growth per shown row: %.0f bytes (< 2048)\n",
                (rssAfter - rssBefore) * 1024.0 / std::max<SCA_ULONG>(1, window.GetShownSets()));
    RunUntil([&] { return Settled(window); });

    if (filter) {
        // 2. A PNG filter (1 % of the sets) applied to the full tree, drained.
        QTreeWidget* list = window.GetClsView();
        QTreeWidgetItem* png = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == "PNG Files")
                png = list->topLevelItem(i);
        if (!png)
            return 1;
        png->setSelected(true);
        StartPhase(probe, window);
        window.ClsSetFilters();
        double filtered = RunUntil([&] { return !window.IsDisplayRunning(); });
        Phase("apply a filter (1 % of sets)", probe, window, filtered);
        SCA_ULONG shown = window.GetShownSets();
        std::printf("  %u sets shown\n", shown);

        // The same rules through the feeder alone. Drained at once it shows
        // the feeder's own speed; drained at the window's pace (at most 500
        // sets a tick, with the feeder's pause while 1000 sets wait) it is
        // the least any window can take, and the figure the window is held to.
        SCA_ULONG taken = 0;
        double alone = DrainAlone(report.get(), window.GetFilterRules(), false, &taken);
        std::printf("  feeder alone, drained at once: %.0f ms for %u sets\n", alone, taken);
        double paced = DrainAlone(report.get(), window.GetFilterRules(), true, &taken);
        std::printf("  feeder alone, drained at 500 sets a tick: %.0f ms for %u sets\n", paced, taken);
        std::printf("  window %.0f ms: %.2fx the paced feeder (<= 1.2x + 200 ms: %s); %.2fx the feeder at once\n",
                    filtered, filtered / paced, filtered <= paced * 1.2 + 200 ? "yes" : "no", filtered / alone);

        // 3. The filter cleared: the full tree streams again.
        StartPhase(probe, window);
        window.ClsClearFilters();
        double cleared = RunUntil([&] { return !window.IsDisplayRunning(); });
        Phase("clear the filter (refill)", probe, window, cleared);
    }

    if (mode) {
        // 4. A mode change: the size run over a million files, under the
        // window and alone.
        RunUntil([&] { return Settled(window); });
        StartPhase(probe, window);
        Clock::time_point changed = Clock::now();
        window.GetModeCombo()->setCurrentIndex(window.GetModeCombo()->findData(QVariant::fromValue<quint32>(102)));
        // When the run itself ended, to tell its own time from the window's
        // taking of it.
        double runEnded = -1;
        double classified = RunUntil([&] {
            if (runEnded < 0 && window.GetClassifier()->GetProcessStatus() != SCA_STATUS_RUNNING)
                runEnded = Ms(Clock::now() - changed);
            return Settled(window);
        });
        Phase("mode change (size run)", probe, window, classified);
        std::printf("  the run under the window ended after %.0f ms\n", runEnded);
        // The classifier alone, on this thread, and on its own thread as
        // the window runs it (polled every millisecond): the window is held
        // to the second, which pays the same thread start and fresh memory.
        SCA_DupClassifier alone(nullptr, nullptr, nullptr, nullptr);
        alone.Init();
        Clock::time_point start = Clock::now();
        alone.DoClassify(report.get(), 102, 1, nullptr);
        double ms = Ms(Clock::now() - start);
        SCA_DupClassifier threaded(nullptr, nullptr, nullptr, nullptr);
        threaded.Init();
        start = Clock::now();
        threaded.Classify(report.get(), 102, 0, nullptr);
        while (threaded.GetProcessStatus() == SCA_STATUS_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double threadedMs = Ms(Clock::now() - start);
        threaded.StopProcess();
        std::printf("  classifier alone: %.0f ms on this thread, %.0f ms on its own; window %.0f ms (<= 1.1x + %d ms "
                    "of the threaded run: %s)\n",
                    ms, threadedMs, classified, SCA_DupResultsDlg::TICK_MS,
                    classified <= threadedMs * 1.1 + SCA_DupResultsDlg::TICK_MS ? "yes" : "no");
    }
    // The categories are listed while this window stays open, as a user
    // with two reports would see them.
    return categories ? RunCategoryPhase(probe) : 0;
}

// 5. 10,000 categories listed at once.
int RunCategoryPhase(GuiProbe& probe)
{
    std::unique_ptr<SCA_DupReport> many(BuildCategoryReport(10000));
    TimedResults small(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, many.get());
    small.show();
    StartPhase(probe, small);
    small.UpdateDialog();
    double listed = RunUntil([&] { return Settled(small) && small.GetClsView()->topLevelItemCount() == 10000; });
    Phase("list 10,000 categories", probe, small, listed);
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    GuiProbe probe;
    bool filter = Wanted(argc, argv, "filter");
    bool mode = Wanted(argc, argv, "mode");
    bool categories = Wanted(argc, argv, "categories");
    if (Wanted(argc, argv, "stream") || filter || mode)
        return RunReportPhases(probe, filter, mode, categories);
    return categories ? RunCategoryPhase(probe) : 0;
}
