// The client's analysis charts, offscreen: the pie, bar and history
// pictures at the dialogs' smallest size and at 1920 x 1080; FillChartData
// of the per-user and per-host dialogs over a view of 1,000 hosts x 10
// inputs and 1,000 users against the same at a tenth of that size; the
// history dialog's chart list over 10,000 charts; and a users analysis of
// 1,000 stored reports end to end against a real pelmrs, the client's part
// beside the server's "AnalyzeReports" in the same run.
//
// Usage: bench_charts [--no-server 1]
#include "AnalysisFixture.h"
#include "ClientTestSupport.h"
#include "SCA_ClientCall.h"
#include "SCA_DupAnalysis.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupChartPainter.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupHistoryPainter.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupSet.h"
#include "SPP_Config.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using namespace analysis_test;
using namespace client_test;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Best(int runs, const std::function<void()>& one)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        one();
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

bool g_noServer = false;

// A users view of hosts x inputs reports (one per input, the last that
// counts), each naming ownersPerReport of users owners.
std::unique_ptr<SCA_DupReportView> UsersView(int hosts, int inputs, int users, int ownersPerReport)
{
    ViewBuilder b;
    char host[32], input[32], user[32];
    for (int h = 0; h < hosts; ++h) {
        std::snprintf(host, sizeof(host), "host-%04d.example.org", h);
        for (int i = 0; i < inputs; ++i) {
            std::snprintf(input, sizeof(input), "%016X", i);
            std::vector<Owner> owners;
            for (int o = 0; o < ownersPerReport; ++o) {
                std::snprintf(user, sizeof(user), "user%04d", (h * 7 + i * 13 + o * 101) % users);
                owners.push_back({user, static_cast<SCA_ULONG>(10 + o), 4096ull * static_cast<SCA_UINT64>(10 + o + h)});
            }
            b.Report(host, input, "nightly", 100, 409600ull, owners);
        }
    }
    return b.Take();
}

// A view whose history analysis makes charts charts of reportsPerChart
// reports each: charts / 10 hosts x 10 inputs.
std::unique_ptr<SCA_DupReportView> HistoryView(int charts, int reportsPerChart)
{
    auto view = std::make_unique<SCA_DupReportView>(nullptr, 0);
    char text[64];
    SCA_ULONG id = 0;
    for (int r = 0; r < reportsPerChart; ++r)
        for (int c = 0; c < charts; ++c) {
            auto* info = new SCA_DupReportInfo();
            info->SetReportId(id);
            std::snprintf(text, sizeof(text), "host-%04d.example.org", c / 10);
            info->SetHostName(text);
            std::snprintf(text, sizeof(text), "%016X", c % 10);
            info->SetInputSignature(text);
            std::snprintf(text, sizeof(text), "/srv/data/%d, /home", c % 10);
            info->SetInputDescription(text);
            info->SetLabel("nightly");
            info->SetReportTitle("Nightly Scan");
            info->SetCommandName("scan");
            std::snprintf(text, sizeof(text), "2026/%02d/%02d", 1 + r / 28 % 12, 1 + r % 28);
            info->SetDate(text);
            info->SetTime("02:00:00");
            info->SetDupFiles(1000 + (id * 37) % 1000);
            info->SetDiskSpace(1048576ull * (200 + (id * 53) % 300));
            view->GetReports()->AddItemToTail(info, id);
            ++id;
        }
    view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HISTORY);
    return view;
}

double PictureMs(const std::function<void(QPainter*, int, int)>& paint, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    return Best(5, [&] {
        QPainter painter(&image);
        paint(&painter, width, height);
        painter.end();
    });
}

}  // namespace

class BenchCharts : public QObject {
    Q_OBJECT
private slots:
    void Pictures();
    void FillChartData();
    void HistoryChartList();
    void UsersAnalysisEndToEnd();
};

void BenchCharts::Pictures()
{
    std::printf("load average %s (the other processors run builds)\n", LoadAverage().c_str());
    auto view = UsersView(1000, 10, 1000, 10);
    SPP_Config config;
    SCA_DupUsersDlg users(nullptr, &config, nullptr, view.get());
    QVERIFY(users.FillChartData());
    SCA_DupChartPainter* painter = users.GetPainter();
    auto history = HistoryView(10, 365);
    SCA_DupHistoryChart* chart = history->GetHistoryCharts()->GetHead()->element;
    chart->InitTitle();
    const QColor background("#f4f4f4");
    std::printf("pictures (best of 5), users chart of %u values, history chart of %u reports:\n",
                users.GetChartData()->GetValueList()->Count(), chart->GetReports()->Count());
    const QSize sizes[2] = {QSize(800, 453), QSize(1920, 1080)};
    for (const QSize& size : sizes) {
        double pie = PictureMs([&](QPainter* p, int w, int h) { painter->DrawPieChart(p, w, h, background); },
                               size.width(), size.height());
        double bars = PictureMs([&](QPainter* p, int w, int h) { painter->DrawBarsChart(p, w, h, background); },
                                size.width(), size.height());
        double line = PictureMs(
            [&](QPainter* p, int w, int h) { SCA_DupHistoryPainter::DrawChart(chart, 0, p, w, h, background); },
            size.width(), size.height());
        const bool large = size.width() == 1920;
        auto verdict = [&](double ms) { return !large ? "" : ms <= 50 ? " (limit 50 ms: within)" : " (limit 50 ms: OVER)"; };
        std::printf("  %4d x %4d: pie %6.2f ms%s, bars %6.2f ms%s, history %6.2f ms%s\n", size.width(),
                    size.height(), pie, verdict(pie), bars, verdict(bars), line, verdict(line));
    }
    std::fflush(stdout);
}

void BenchCharts::FillChartData()
{
    SPP_Config config;
    struct Size {
        int hosts, users;
        double usersMs = 0, hostsMs = 0, usersFirstMs = 0, hostsFirstMs = 0;
    } sizes[2] = {{100, 100}, {1000, 1000}};
    for (Size& s : sizes) {
        auto view = UsersView(s.hosts, 10, s.users, 10);
        SCA_DupUsersDlg users(nullptr, &config, nullptr, view.get());
        SCA_DupHostsDlg hosts(nullptr, &config, nullptr, view.get());
        // Each dialog reads what can count from the view at its first fill;
        // the later fills (one a tick) walk what it read.
        s.usersFirstMs = Best(1, [&] { users.FillChartData(); });
        s.usersMs = Best(5, [&] { users.FillChartData(); });
        s.hostsFirstMs = Best(1, [&] { hosts.FillChartData(); });
        s.hostsMs = Best(5, [&] { hosts.FillChartData(); });
        std::printf("FillChartData, %4d hosts x 10 inputs, %4d users (10 owners a report): users %8.3f ms (%u "
                    "values), hosts %8.3f ms (%u values)\n",
                    s.hosts, s.users, s.usersMs, users.GetChartData()->GetValueList()->Count(), s.hostsMs,
                    hosts.GetChartData()->GetValueList()->Count());
    }
    const double usersRatio = sizes[1].usersMs / sizes[0].usersMs;
    const double hostsRatio = sizes[1].hostsMs / sizes[0].hostsMs;
    std::printf("  10x the size: users %.1fx the time, hosts %.1fx the time (limit 12x): %s, %s\n", usersRatio,
                hostsRatio, usersRatio <= 12 ? "within" : "OVER", hostsRatio <= 12 ? "within" : "OVER");
    std::printf("  first fills: users %.3f ms and %.3f ms (%.1fx the time), hosts %.3f ms and %.3f ms (%.1fx)\n",
                sizes[0].usersFirstMs, sizes[1].usersFirstMs, sizes[1].usersFirstMs / sizes[0].usersFirstMs,
                sizes[0].hostsFirstMs, sizes[1].hostsFirstMs, sizes[1].hostsFirstMs / sizes[0].hostsFirstMs);
    std::fflush(stdout);
}

void BenchCharts::HistoryChartList()
{
    auto view = HistoryView(10000, 3);
    QCOMPARE(view->GetHistoryCharts()->Count(), 10000u);
    SPP_Config config;
    SCA_DupHistoryDlg dialog(nullptr, &config, nullptr, view.get());
    double fill = Best(3, [&] { dialog.FillDialog(); });
    QCOMPARE(dialog.GetChartsList()->topLevelItemCount(), 10000);
    // A label chosen in the box lists the charts again.
    double relist = Best(3, [&] {
        dialog.GetLabelBox()->setCurrentIndex(1);
        dialog.GetLabelBox()->setCurrentIndex(0);
    });
    std::printf("history chart list over 10,000 charts: FillDialog %.1f ms (limit 200 ms: %s), a label change and "
                "back %.1f ms\n",
                fill, fill <= 200 ? "within" : "OVER", relist);
    std::fflush(stdout);
}

void BenchCharts::UsersAnalysisEndToEnd()
{
    if (g_noServer)
        QSKIP("--no-server 1");
    // The server's data root holds 1,000 stored reports: 100 hosts x 10
    // inputs, each with 10 of 200 owners.
    Server server("charts");
    QVERIFY2(server.Started(), server.Output().c_str());
    server.Kill();
    {
        const QByteArray clientHome = qgetenv("PELMR_HOME");
        qputenv("PELMR_HOME", server.Home().string().c_str());
        SPP_Config config;
        SCA_ULONG error = 0;
        QVERIFY(config.Init("pelmr", &error) && config.LoadConfig(&error));
        SCA_DupConfigUser user(&config, nullptr);
        QVERIFY(user.Init(&config, nullptr) && user.LoadOrCreateConfig(&config));
        SCA_DupReportManager store(&config, &user, nullptr);
        QVERIFY(store.Init());
        char text[64];
        for (int r = 0; r < 1000; ++r) {
            SCA_DupReport report(&config, &user, nullptr);
            SCA_DupSet* set = nullptr;
            QVERIFY(report.AddSet(&set));
            set->SetFileSize(4096);
            for (int f = 0; f < 2; ++f) {
                SCA_DupFile* file = nullptr;
                set->AddFile(SCA_NONE, &file);
                std::snprintf(text, sizeof(text), "file-%d.bin", f);
                file->SetName(text);
                file->SetFileSize(4096);
                file->SetPathId(report.GetPathHash()->GetPathId("/srv/data"));
            }
            set->SetDiskSpace(4096);
            std::snprintf(text, sizeof(text), "host-%03d.example.org", r / 10);
            report.SetHostName(text);
            std::snprintf(text, sizeof(text), "%016X", r % 10);
            report.SetInputSignature(text);
            report.SetLabel("nightly");
            for (int o = 0; o < 10; ++o) {
                SCA_UserInfo* owner = nullptr;
                std::snprintf(text, sizeof(text), "user%03d", (r * 7 + o * 19) % 200);
                report.GetUserList()->AddUser(text, &owner);
                owner->SetTotalFiles(static_cast<SCA_ULONG>(1 + o));
                owner->SetTotalSpace(4096ull * static_cast<SCA_UINT64>(1 + o));
            }
            SCA_ULONG id = SCA_NONE;
            QVERIFY(store.AddReportEx(0, &report, &id));
        }
        qputenv("PELMR_HOME", clientHome);
    }
    server.Start();
    QVERIFY2(server.Started(), server.Output().c_str());
    SCA_PelimorInterface* client = server.Client();
    QVERIFY(client);

    SPP_Config config;
    SCA_ClientCall call;
    SCA_DupAnalysis analysis(&call, client, &config, nullptr);
    // Each request of the analysis timed on its own: add the view, analyse,
    // fetch the view, delete it.
    std::vector<double> steps;
    analysis.SetCallRunner([&](const std::function<int()>& one) {
        auto t0 = Clock::now();
        int ok = call.Run(one);
        steps.push_back(Ms(Clock::now() - t0));
        return ok;
    });
    double best = 1e300, analyze = 0, fetch = 0, add = 0, drop = 0, dialogMs = 0;
    SCA_ULONG users = 0;
    for (int run = 0; run < 3; ++run) {
        steps.clear();
        SCA_DupReportView view(nullptr, 0);
        auto t0 = Clock::now();
        QVERIFY(analysis.Request(1, {}, &view));
        auto t1 = Clock::now();
        SCA_DupUsersDlg dialog(nullptr, &config, nullptr, &view);
        dialog.FillDialog();
        auto t2 = Clock::now();
        const double total = Ms(t2 - t0);
        QCOMPARE(steps.size(), size_t{4});
        if (total < best) {
            best = total;
            add = steps[0];
            analyze = steps[1];
            fetch = steps[2];
            drop = steps[3];
            dialogMs = Ms(t2 - t1);
            users = view.GetUsers()->Count();
        }
    }
    const double clientPart = best - analyze;
    std::printf("users analysis of 1,000 reports (%u users), end to end %.1f ms (best of 3): the server's "
                "\"AnalyzeReports\" %.1f ms; the client's part %.1f ms = \"AddReportView\" %.1f + \"GetReportView\" "
                "%.1f + \"DeleteReportView\" %.1f + the dialog's FillDialog %.1f; client / server %.2f\n",
                users, best, analyze, clientPart, add, fetch, drop, dialogMs, clientPart / analyze);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-server" && i + 1 < argc) {
            g_noServer = std::atoi(argv[++i]) != 0;
            continue;
        }
        args.push_back(argv[i]);
    }
    BenchCharts bench;
    return client_test::RunClientTest(static_cast<int>(args.size()), args.data(), &bench);
}

#include "bench_charts.moc"
