// Selecting and removing from the results window, offscreen, over a
// 1,000,000-file report: the GUI thread's time for "Select Newest Files as
// Duplicates" plus "Delete All Duplicate Files" over 10,000 and 100,000
// shown sets, and the time to fill the removal preview and tick every row
// with "Select All Actions" for 10,000 and 100,000 actions. Then a delete run
// of 20,000 real duplicates (10,000 sets of three files) under the process
// dialog against the action processor alone on a twin tree, with the longest
// gap between 20 ms GUI probe ticks while it runs, and the time from the
// run's end to a refreshed tree with the classification started again.
//
// Usage: bench_results_actions [select] [preview] [delete] (all when none is
// named)
// The core's headers come before Qt's: they use "slots" as a name.
#include "BenchReportShape.h"
#include "SCA_DupActionProc.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupSet.h"
#include "SCA_Report.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include "GuiProbe.h"
#include "SCA_DupActionView.h"
#include "SCA_DupPreviewDlg.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"
#include "SCA_ProcessDlg.h"
#include "SCA_WorkDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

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
    for (auto& s : *report->GetSetList()) {
        s.element->UnselectAll();
        s.element->SetActionType(SCA_NONE);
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
    for (auto& s : *report->GetSetList()) {
        SCA_DupSet* set = s.element;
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

// --- The delete run. ----------------------------------------------------

constexpr SCA_ULONG kRunSets = 10000;

// 10,000 sets of three 1 KiB files under root, the first of each set the
// oldest, the third the newest.
bool WriteTree(const std::string& root)
{
    std::string content(1024, 'x');
    char name[128];
    for (SCA_ULONG s = 0; s < kRunSets; ++s) {
        std::snprintf(name, sizeof(name), "%s/d%03u", root.c_str(), s / 100);
        if (s % 100 == 0 && ::mkdir(name, 0755) != 0)
            return false;
        std::snprintf(content.data(), 32, "set %010u", s);
        for (int k = 0; k < 3; ++k) {
            std::snprintf(name, sizeof(name), "%s/d%03u/f%05u_%d.dat", root.c_str(), s / 100, s, k);
            int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
            ::close(fd);
            const time_t when = 1600000000 + static_cast<time_t>(s) * 10 + k;
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            if (!ok || ::utimensat(AT_FDCWD, name, times, 0) != 0)
                return false;
        }
    }
    return true;
}

std::unique_ptr<SCA_DupManager> Search(SPP_Config* product, SCA_DupConfigUser* user, const std::string& root)
{
    SCA_DupCommand command(user);
    command.SetName("Delete run");
    command.AddInput(SCA_DUP_INPUT_DIR, root.c_str());
    auto engine = std::make_unique<SCA_DupManager>(product, user, nullptr);
    if (!engine->GetStatus() || !engine->Init(&command) || !engine->StartProcess())
        return nullptr;
    while (engine->GetProcessStatus() == SCA_STATUS_RUNNING)
        engine->Wait(50);
    engine->StopProcess(0);
    return engine;
}

// Answers each window as it shows, from the event loop right after.
class Answers : public QObject {
public:
    explicit Answers(std::function<void(QWidget*)> onShow, std::function<void(QWidget*)> onHide)
        : m_onShow(std::move(onShow)), m_onHide(std::move(onHide))
    {
        qApp->installEventFilter(this);
    }
    ~Answers() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow())
            return false;
        QWidget* w = static_cast<QWidget*>(object);
        if (event->type() == QEvent::Hide)
            m_onHide(w);
        if (event->type() != QEvent::Show)
            return false;
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [this, guard] {
            if (guard)
                m_onShow(guard.data());
        });
        return false;
    }

private:
    std::function<void(QWidget*)> m_onShow;
    std::function<void(QWidget*)> m_onHide;
};

int DeleteRun(const std::string& base)
{
    SPP_Config product(SPP_PRODUCT_SERVER);
    SCA_ULONG err = 0;
    if (!product.Init("pelmr", &err))
        return 0;
    SCA_DupConfigUser user(&product, nullptr);
    if (!user.Init(&product, nullptr))
        return 0;
    const std::string aloneRoot = base + "/alone";
    const std::string windowRoot = base + "/window";
    ::mkdir(aloneRoot.c_str(), 0755);
    ::mkdir(windowRoot.c_str(), 0755);
    if (!WriteTree(aloneRoot) || !WriteTree(windowRoot)) {
        std::fprintf(stderr, "bench_results_actions: cannot write the trees\n");
        return 0;
    }
    std::unique_ptr<SCA_DupManager> aloneSearch = Search(&product, &user, aloneRoot);
    std::unique_ptr<SCA_DupManager> windowSearch = Search(&product, &user, windowRoot);
    if (!aloneSearch || !windowSearch)
        return 0;
    SCA_DupReport* aloneReport = aloneSearch->GetDupReport();
    SCA_DupReport* windowReport = windowSearch->GetDupReport();
    std::printf("Delete run: %u sets, %u duplicates per tree\n", windowReport->GetDupSetCount(),
                windowReport->GetDupFiles());

    // The processor alone.
    for (auto& s : *aloneReport->GetSetList()) {
        s.element->SelectNewestDuplicates();
        s.element->SetActionType(2);
    }
    aloneReport->UpdateSelectedCounters();
    double alone = 0;
    {
        SCA_DupActionProc proc(&product, &user);
        if (!proc.Init(aloneReport, nullptr, 1))
            return 0;
        Clock::time_point start = Clock::now();
        if (!proc.StartProcess())
            return 0;
        while (SCA_WorkDlg::IsWorkingStatus(proc.GetProcessStatus()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alone = Ms(Clock::now() - start);
    }

    // The window: every set shown, newest selected, delete, the preview's
    // Execute and Yes, the process dialog to its end.
    windowReport->SetMaxDisplaySet(kRunSets);
    SCA_DupResultsDlg window(nullptr, nullptr, &product, &user, nullptr, nullptr, windowReport);
    window.show();
    window.UpdateDialog();
    RunUntil([&] {
        return !window.IsDisplayRunning() && window.GetShownSets() == windowReport->GetDupSetCount() &&
               window.GetClassifier()->GetProcessStatus() == SCA_STATUS_IDLE;
    });
    // Each step acts on the shown rows: the tree refills between them.
    auto refilled = [&] {
        return !window.IsDisplayRunning() && window.GetShownSets() == windowReport->GetDupSetCount();
    };
    window.SelectNewestDuplicates();
    RunUntil(refilled);
    window.DeleteDuplicates();
    RunUntil(refilled);

    Clock::time_point yes{}, ended{};
    // The probe ticks while the run goes: from Yes to the dialog's end.
    double longestGap = 0;
    GuiProbe probe;
    auto runEnded = [&] {
        if (ended == Clock::time_point{}) {
            ended = Clock::now();
            longestGap = probe.Longest();
            probe.Stop();
        }
    };
    int errorsShown = 0;
    Answers answers(
        [&](QWidget* w) {
            if (auto* preview = qobject_cast<SCA_DupPreviewDlg*>(w)) {
                preview->GetExecuteButton()->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                QAbstractButton* button = box->button(QMessageBox::Yes);
                if (!button)
                    button = box->button(QMessageBox::Ok);
                yes = Clock::now();
                probe.Start();
                (button ? button : box->buttons().value(0))->click();
            }
        },
        [&](QWidget* w) {
            if (qobject_cast<SCA_ProcessDlg*>(w))
                runEnded();
        });
    // A process dialog that stays open (it shows a log after errors) is
    // closed once its run has ended.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<SCA_ProcessDlg*>(QApplication::activeModalWidget()))
            if (dialog->GetLogView()->isVisible()) {
                ++errorsShown;
                runEnded();
                dialog->reject();
            }
    });
    closer.start(50);
    window.PreviewActions();
    const Clock::time_point returned = Clock::now();
    RunUntil([&] { return !window.IsDisplayRunning(); });
    const Clock::time_point refilledAt = Clock::now();
    const SCA_ULONG clsStatus = window.GetClassifier()->GetProcessStatus();
    closer.stop();
    if (ended == Clock::time_point{} || yes == Clock::time_point{}) {
        std::fprintf(stderr, "bench_results_actions: the run did not go through the process dialog\n");
        return 0;
    }
    const double inWindow = Ms(ended - yes);
    SCA_ULONG left = 0;
    for (SCA_ULONG s = 0; s < kRunSets; ++s)
        for (int k = 0; k < 3; ++k) {
            char name[128];
            std::snprintf(name, sizeof(name), "%s/d%03u/f%05u_%d.dat", windowRoot.c_str(), s / 100, s, k);
            struct stat st;
            left += ::stat(name, &st) == 0 ? 1 : 0;
        }
    std::printf("  processor alone %.0f ms; under the process dialog %.0f ms: %.3fx (<= 1.05x: %s)%s\n", alone,
                inWindow, inWindow / alone, inWindow <= alone * 1.05 ? "yes" : "NO",
                errorsShown ? " (the dialog showed a log)" : "");
    std::printf("  longest probe gap during the run %.1f ms (< 100: %s); %u files left on disk, %u sets in the "
                "report\n",
                longestGap, GuiProbe::Verdict(longestGap), left, windowReport->GetDupSetCount());
    std::printf("  run's end to the window's return (classification %s) %.1f ms, to a refilled tree %.1f ms (%u "
                "rows)\n",
                clsStatus == SCA_STATUS_RUNNING || clsStatus == SCA_STATUS_IDLE ? "started again" : "not started",
                Ms(returned - ended), Ms(refilledAt - ended), window.GetShownSets());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::set<std::string> parts;
    for (int i = 1; i < argc; ++i)
        parts.insert(argv[i]);
    auto wanted = [&](const char* part) { return parts.empty() || parts.count(part) != 0; };
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    if (wanted("select") || wanted("preview")) {
        std::size_t nameBytes = 0;
        std::unique_ptr<SCA_DupReport> report(BuildBenchReport(1000000, &nameBytes));
        if (!report)
            return 1;
        std::printf("report: %u sets, 1000000 files\n", report->GetDupSetCount());

        if (wanted("select")) {
            std::printf("Select Newest Files as Duplicates + Delete All Duplicate Files (GUI thread):\n");
            double small = SelectAndDelete(report.get(), 10000);
            double large = SelectAndDelete(report.get(), 100000);
            std::printf("  10,000 sets: %.1f ms\n  100,000 sets: %.1f ms (%.1fx for 10x the sets)\n", small, large,
                        small > 0 ? large / small : 0.0);
        }
        if (wanted("preview")) {
            std::printf("Preview fill + Select All Actions:\n");
            double fillSmall = PreviewFill(report.get(), 10000);
            double fillLarge = PreviewFill(report.get(), 100000);
            std::printf("  10,000 actions: %.1f ms\n  100,000 actions: %.1f ms (%.1fx for 10x the actions)\n",
                        fillSmall, fillLarge, fillSmall > 0 ? fillLarge / fillSmall : 0.0);
        }
    }
    if (wanted("delete") && !DeleteRun(home.path().toStdString()))
        return 1;
    return 0;
}
