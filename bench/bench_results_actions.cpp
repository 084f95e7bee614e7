// Selecting and removing from the results window, offscreen, over a
// 1,000,000-file report: the GUI thread's time for "Select Newest Files as
// Duplicates" plus "Delete All Duplicate Files" over 10,000 and 100,000
// shown sets, and the time to fill the removal preview and tick every row
// with "Select All Actions" for 10,000 and 100,000 actions.
//
// Usage: bench_results_actions
// The core's headers come before Qt's: they use "slots" as a name.
#include "BenchReportShape.h"
#include "SCA_DupActionProc.h"
#include "SCA_DupSet.h"
#include "SCA_Report.h"

#include "SCA_DupActionView.h"
#include "SCA_DupPreviewDlg.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Lets the window's timer tick until the condition holds (at most 120 s).
template <typename Condition>
bool RunUntil(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Select and delete over the first `shown` sets of the report: the GUI
// thread's time of the two operations, the tree's rebuild on later ticks
// not counted.
double SelectAndDelete(SCA_DupReport* report, SCA_ULONG shown)
{
    report->SetMaxDisplaySet(shown);
    for (auto* s = report->GetSetList()->GetHead(); s; s = s->next) {
        s->element->UnselectAll();
        s->element->SetActionType(SCA_NONE);
    }
    report->UpdateSelectedCounters();
    SCA_DupResultsDlg window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, report);
    window.show();
    window.UpdateDialog();
    if (!RunUntil([&] { return !window.IsDisplayRunning() && window.GetShownSets() == shown; })) {
        std::fprintf(stderr, "bench_results_actions: the tree did not fill\n");
        return -1;
    }
    Clock::time_point start = Clock::now();
    window.SelectNewestDuplicates();
    double select = Ms(Clock::now() - start);
    RunUntil([&] { return !window.IsDisplayRunning() && window.GetShownSets() == shown; });
    start = Clock::now();
    window.DeleteDuplicates();
    double remove = Ms(Clock::now() - start);
    return select + remove;
}

// Fill and "Select All Actions" over the first `actions` actions.
double PreviewFill(SCA_DupReport* report, SCA_ULONG actions)
{
    SCA_ULONG given = 0;
    for (auto* s = report->GetSetList()->GetHead(); s; s = s->next) {
        SCA_DupSet* set = s->element;
        set->UnselectAll();
        set->SetActionType(SCA_NONE);
        if (given < actions) {
            set->SelectNewestDuplicates();
            SCA_ULONG marked = set->GetSelectedFileCount();
            if (given + marked > actions) {
                set->UnselectAll();
                continue;
            }
            set->SetActionType(2);
            given += marked;
        }
    }
    report->UpdateSelectedCounters();
    SCA_DupActionProc proc(nullptr, nullptr);
    if (!proc.Init(report, nullptr, 1))
        return -1;
    // The list comes ticked: it is unticked, untimed, so that "Select All
    // Actions" has every row to tick.
    Clock::time_point start = Clock::now();
    SCA_DupPreviewDlg preview(nullptr, nullptr, nullptr, nullptr, proc.GetPathHash(), proc.GetActionList());
    preview.UpdateDialog();
    double fill = Ms(Clock::now() - start);
    preview.UnselectAllActions();
    start = Clock::now();
    preview.SelectAllActions();
    double tick = Ms(Clock::now() - start);
    std::printf("  %u actions: fill %.1f ms, Select All Actions %.1f ms\n", proc.GetActionList()->count, fill, tick);
    return fill + tick;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    std::size_t nameBytes = 0;
    std::unique_ptr<SCA_DupReport> report(BuildBenchReport(1000000, &nameBytes));
    if (!report)
        return 1;
    std::printf("report: %u sets, 1000000 files\n", report->GetDupSetCount());

    std::printf("Select Newest Files as Duplicates + Delete All Duplicate Files (GUI thread):\n");
    double small = SelectAndDelete(report.get(), 10000);
    double large = SelectAndDelete(report.get(), 100000);
    std::printf("  10,000 sets: %.1f ms\n  100,000 sets: %.1f ms (%.1fx for 10x the sets)\n", small, large,
                small > 0 ? large / small : 0.0);

    std::printf("Preview fill + Select All Actions:\n");
    double fillSmall = PreviewFill(report.get(), 10000);
    double fillLarge = PreviewFill(report.get(), 100000);
    std::printf("  10,000 actions: %.1f ms\n  100,000 actions: %.1f ms (%.1fx for 10x the actions)\n", fillSmall,
                fillLarge, fillSmall > 0 ? fillLarge / fillSmall : 0.0);
    return 0;
}
