// The client's analysis charts, offscreen: the pie, bar and history
// pictures at the dialogs' smallest size and at 1920 x 1080; FillChartData
// of the per-user and per-host dialogs over a view of 1,000 hosts x 10
// inputs and 1,000 users, as the client gets it from the wire, against the
// same at a tenth of that size; the
// history dialog's chart list over 10,000 charts; and a users analysis of
// 1,000 stored reports end to end against a real pelmrs, the client's part
// beside the server's "AnalyzeReports" in the same run.
//
// Usage: bench_charts [--no-server 1] [--rounds N (FillChartData, 7)]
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
#include "SCA_NetLimits.h"
#include "SCA_NetMessage.h"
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
#include <memory>
#include <string>
#include <vector>

using namespace analysis_test;
using namespace client_test;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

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
int g_rounds = 7;

// One figure over several rounds: the median, with the lowest and highest
// to judge how far it can be trusted.
struct Figures {
    std::vector<double> values;
    double Median() const
    {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::string Text(int decimals) const
    {
        if (values.empty())
            return "-";
        char text[96];
        std::snprintf(text, sizeof(text), "%.*f [%.*f-%.*f]", decimals, Median(), decimals,
                      *std::min_element(values.begin(), values.end()), decimals,
                      *std::max_element(values.begin(), values.end()));
        return text;
    }
};

// A users view of hosts x inputs reports (one per input, the last that
// counts), each naming ownersPerReport of users owners. The hosts share
// the same inputs, or with ownInputs each host has inputs of its own (the
// view then lists hosts x inputs of them).
std::unique_ptr<SCA_DupReportView> UsersView(int hosts, int inputs, int users, int ownersPerReport,
                                             bool ownInputs = false)
{
    ViewBuilder b;
    char host[32], input[32], user[32];
    for (int h = 0; h < hosts; ++h) {
        std::snprintf(host, sizeof(host), "host-%04d.example.org", h);
        for (int i = 0; i < inputs; ++i) {
            std::snprintf(input, sizeof(input), "%04X%012X", ownInputs ? h : 0, i);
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

// The view as the client holds it: written by the server's view into a
// "GetReportView" reply, encoded, decoded as the client's transport decodes
// a reply and read back with Deserialize. The client's entries then lie
// where reading the wire puts them, not where building the view by hand
// did (which lays each input between its reports and owner lists).
// readMs, when given, gets the time Deserialize took.
std::unique_ptr<SCA_DupReportView> AsClientGetsIt(std::unique_ptr<SCA_DupReportView> built, double* readMs = nullptr)
{
    std::string wire;
    {
        SCA_NetMessage reply;
        reply.Init("GetReportView");
        SCA_ConfigObj* object = reply.GetData()->AddConfigObj("View");
        if (!object || !built->Serialize(object) || !reply.Encode(&wire))
            return nullptr;
    }
    built.reset();
    SCA_NetLimits limits;
    limits.entryWireBytes = std::min(limits.entryWireBytes, limits.replyEntryWireBytes);
    SCA_NetMessage reply;
    if (!reply.Decode(wire.data(), wire.size(), limits))
        return nullptr;
    SCA_ConfigObj* object = nullptr;
    if (!reply.GetData()->GetField("View", &object) || !object)
        return nullptr;
    auto view = std::make_unique<SCA_DupReportView>(nullptr, 0);
    const auto t0 = Clock::now();
    if (!view->Deserialize(object))
        return nullptr;
    if (readMs)
        *readMs = Ms(Clock::now() - t0);
    return view;
}

// The chart's entries (name, value, share) of a dialog's last fill, to
// compare two views' fills.
std::vector<std::string> ChartEntries(SCA_DupAnalysisDlg* dialog)
{
    std::vector<std::string> entries;
    char text[64];
    for (const tagSCA_CHART_VALUE& v : dialog->GetChartData()->GetValues()) {
        std::snprintf(text, sizeof(text), " %llu %.17g", static_cast<unsigned long long>(v.value), v.percentage);
        entries.push_back(v.label + std::string(text));
    }
    return entries;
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

} // namespace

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
                users.GetChartData()->GetValueCount(), chart->GetReports()->Count());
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
        auto verdict = [&](double ms) {
            return !large ? "" : ms <= 50 ? " (limit 50 ms: within)" : " (limit 50 ms: OVER)";
        };
        std::printf("  %4d x %4d: pie %6.2f ms%s, bars %6.2f ms%s, history %6.2f ms%s\n", size.width(), size.height(),
                    pie, verdict(pie), bars, verdict(bars), line, verdict(line));
    }
    std::fflush(stdout);
}

void BenchCharts::FillChartData()
{
    // Each round builds a fresh view per dialog and size as the client gets
    // it (the first fill then meets data as a fetched view leaves it: just
    // read from the wire, in its own places), times the dialog's first fill,
    // then its refills (best of 5, one a tick). The two sizes take turns
    // going first. The hosts share their 10 inputs, then (a second set of
    // rounds) each has its own. Before the rounds, each fill over the
    // client's copy is checked against the same fill over the view as built.
    SPP_Config config;
    auto makeDialog = [&](int kind, SCA_DupReportView* view) -> std::unique_ptr<SCA_DupAnalysisDlg> {
        if (kind == 0)
            return std::make_unique<SCA_DupUsersDlg>(nullptr, &config, nullptr, view);
        return std::make_unique<SCA_DupHostsDlg>(nullptr, &config, nullptr, view);
    };
    struct Size {
        int hosts, users;
        Figures first[2], refill[2]; // [0] users, [1] hosts
        Figures read; // the client's Deserialize
        SCA_ULONG values[2] = {0, 0};
    };
    const char* names[2] = {"users", "hosts"};
    for (int own = 0; own < 2; ++own) {
        Size sizes[2] = {{100, 100, {}, {}, {}}, {1000, 1000, {}, {}, {}}};
        for (const Size& s : sizes)
            for (int kind = 0; kind < 2; ++kind) {
                auto built = UsersView(s.hosts, 10, s.users, 10, own != 0);
                auto fetched = AsClientGetsIt(UsersView(s.hosts, 10, s.users, 10, own != 0));
                QVERIFY(fetched);
                auto expected = makeDialog(kind, built.get());
                auto got = makeDialog(kind, fetched.get());
                QVERIFY(expected->FillChartData() && got->FillChartData());
                const std::vector<std::string> entries = ChartEntries(expected.get());
                QVERIFY(!entries.empty());
                QCOMPARE(ChartEntries(got.get()), entries);
            }
        for (int round = 0; round < g_rounds; ++round)
            for (int kind = 0; kind < 2; ++kind)
                for (int k = 0; k < 2; ++k) {
                    Size& s = sizes[(k + round) % 2];
                    double readMs = 0;
                    auto view = AsClientGetsIt(UsersView(s.hosts, 10, s.users, 10, own != 0), &readMs);
                    QVERIFY(view);
                    s.read.values.push_back(readMs);
                    auto dialog = makeDialog(kind, view.get());
                    s.first[kind].values.push_back(Best(1, [&] { dialog->FillChartData(); }));
                    s.refill[kind].values.push_back(Best(5, [&] { dialog->FillChartData(); }));
                    s.values[kind] = dialog->GetChartData()->GetValueCount();
                }
        std::printf("FillChartData, %s, median [lowest-highest] of %d rounds, each on a fresh view as the "
                    "client gets it (same charts as the view as built), ms:\n",
                    own ? "each host with 10 inputs of its own" : "the hosts sharing 10 inputs", g_rounds);
        for (const Size& s : sizes)
            for (int kind = 0; kind < 2; ++kind)
                std::printf("  %4d hosts x 10 inputs, %4d users (10 owners a report), %s (%u values): first fill "
                            "%s, refill (best of 5) %s\n",
                            s.hosts, s.users, names[kind], s.values[kind], s.first[kind].Text(3).c_str(),
                            s.refill[kind].Text(4).c_str());
        for (const Size& s : sizes)
            std::printf("  %4d hosts x 10 inputs: reading the view back (Deserialize) %s\n", s.hosts,
                        s.read.Text(2).c_str());
        for (int kind = 0; kind < 2; ++kind) {
            const double refill = sizes[1].refill[kind].Median() / sizes[0].refill[kind].Median();
            const double first = sizes[1].first[kind].Median() / sizes[0].first[kind].Median();
            std::printf("  10x the size, %s: refill %.1fx the time, first fill %.1fx (limit 12x): %s, %s\n",
                        names[kind], refill, first, refill <= 12 ? "within" : "OVER", first <= 12 ? "within" : "OVER");
        }
        std::fflush(stdout);
    }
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
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc) {
            g_rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        args.push_back(argv[i]);
    }
    BenchCharts bench;
    return client_test::RunClientTest(static_cast<int>(args.size()), args.data(), &bench);
}

#include "bench_charts.moc"
