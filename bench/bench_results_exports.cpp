// Taking the report out of the results window, offscreen, over the
// 1,000,000-file report of bench_results: each figure against the worker
// the window drives, measured alone in the same run. Each pair is measured
// over rounds in alternating order (window, alone, alone, window ...) after a
// discarded warm-up round, and the medians are compared: the first of two
// runs pays for what the other left behind (dirty pages, a cold cache).
//   saves      HTML and xlsx saved from the window against SCA_DupReporter
//              alone (<= 1.05x), with the longest gap between 20 ms GUI
//              probe ticks (< 100 ms);
//   chart      an extension chart, from the menu's action to the chart shown,
//              against the classifier alone (<= 1.1x);
//   batch      one report per category for 20 categories against the batch
//              reporter alone (<= 1.1x);
//   sql        10,000 file rows of highlighted sets into SQLite and, when
//              PELMR_PG_DSN names a server, PostgreSQL, against the same bound
//              inserts through SCA_SqlInterface alone (>= 0.8x the rate);
//              both sides connect, check for their new table and make it
//              inside the clock;
//   documents  a document of 10,000 categories in each format (< 1 s).
//
// Usage: bench_results_exports [saves] [chart] [batch] [sql|sqlite|pg]
//        [documents] [rounds=N] [out=DIR]
// (all parts when none is named; 3 measured rounds unless N is given; the
// category documents are kept in DIR when it is given)
// The core's headers come before Qt's: they use "slots" as a name.
#include "BenchCategoryReport.h"
#include "BenchReportShape.h"
#include "SCA_CatExporter.h"
#include "SCA_DupBatchReporter.h"
#include "SCA_DupCategoryRule.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReporter.h"
#include "SCA_DupSet.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SqlInterface.h"
#include "SCA_UserList.h"
#include "SPP_Config.h"
#include "SPP_PathHash.h"
#include "SPP_Product.h"

#include "GuiProbe.h"
#include "SCA_ChartDlg.h"
#include "SCA_DupClsView.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"
#include "SCA_EntryDlg.h"
#include "SCA_SaveReportBatchDlg.h"
#include "SCA_StatusLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window with its saving steps reachable.
class ExportWindow : public SCA_DupResultsDlg {
public:
    using SCA_DupResultsDlg::DoSaveReport;
    using SCA_DupResultsDlg::SCA_DupResultsDlg;
};

// Answers each window as it shows, from the event loop right after: message
// boxes are confirmed, anything else goes to the handler.
class Answers : public QObject {
public:
    explicit Answers(std::function<void(QWidget*)> handler) : m_handler(std::move(handler))
    {
        qApp->installEventFilter(this);
    }
    ~Answers() override { qApp->removeEventFilter(this); }
    std::vector<std::string> messages;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        QWidget* w = static_cast<QWidget*>(object);
        if (!w->isWindow())
            return false;
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [this, guard] {
            if (!guard)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(guard.data())) {
                messages.push_back(box->text().toStdString());
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                (ok ? ok : box->buttons().value(0))->click();
                return;
            }
            m_handler(guard.data());
        });
        return false;
    }

private:
    std::function<void(QWidget*)> m_handler;
};

template <typename Condition>
void RunUntil(Condition condition)
{
    while (!condition())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

bool Settled(SCA_DupResultsDlg& w)
{
    return !w.IsDisplayRunning() && w.GetClassifier()->GetProcessStatus() == SCA_STATUS_IDLE &&
           w.GetClsStatus()->GetStatusText() == "File Categories";
}

template <typename Worker>
void WaitWorker(Worker& worker)
{
    while (worker.GetProcessStatus() == SCA_STATUS_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

const char* Verdict(bool ok)
{
    return ok ? "yes" : "NO";
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figures of one side over the measured rounds.
struct Side {
    std::vector<double> values;
    double Med() const { return Median(values); }
    // "lowest-highest", to judge how far the median can be trusted.
    std::string Spread() const
    {
        if (values.empty())
            return "-";
        char text[64];
        std::snprintf(text, sizeof(text), "%.0f-%.0f", *std::min_element(values.begin(), values.end()),
                      *std::max_element(values.begin(), values.end()));
        return text;
    }
};

// A warm-up round (window then alone, not kept), then rounds in alternating
// order: window, alone | alone, window | ... Each run gives its figure, or a
// negative one when it failed (then the rest is not run). 1 when all ran.
int Alternate(int rounds, const std::function<double()>& window, const std::function<double()>& alone, Side* inWindow,
              Side* byItself)
{
    if (window() < 0 || alone() < 0)
        return 0;
    for (int r = 0; r < rounds; ++r) {
        const bool windowFirst = r % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool isWindow = (k == 0) == windowFirst;
            const double v = isWindow ? window() : alone();
            if (v < 0)
                return 0;
            (isWindow ? inWindow : byItself)->values.push_back(v);
        }
    }
    return 1;
}

std::string LoadAverage()
{
    char text[64] = "";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof(text), f))
            text[0] = 0;
        std::fclose(f);
    }
    text[std::strcspn(text, "\n")] = 0;
    return text;
}

// --- Saves. ----------------------------------------------------------------

void Saves(ExportWindow& window, SCA_DupReport* report, SPP_Config* product, SCA_DupConfigUser* user,
           const std::string& dir, int rounds)
{
    std::printf("Saving the report (all files of every set), medians of %d rounds (load %s):\n", rounds,
                LoadAverage().c_str());
    const struct {
        SCA_ULONG format;
        const char* name;
    } formats[] = {{SPP_REPORT_HTML, "html"}, {SPP_REPORT_XLS, "xlsx"}};
    for (const auto& f : formats) {
        const std::string alonePath = dir + "/alone." + f.name;
        const std::string windowPath = dir + "/window." + f.name;
        long long aloneBytes = 0, windowBytes = 0;
        double gap = 0;
        // Each run writes a new file: the one before is removed and the
        // dirty pages written out outside the clock, so no run waits for the
        // write-back of another's 300 MB.
        auto alone = [&]() -> double {
            std::remove(alonePath.c_str());
            ::sync();
            SCA_DupReporter reporter(product, user, nullptr);
            reporter.SetMaxSet(1000000);
            // The categories the window hands its writer, so both write the same.
            SCA_DupClassifier* cls = window.GetClassifier();
            reporter.SetCategories(cls->GetCatHash());
            reporter.SetCatSpace(cls->GetTotalSpace());
            reporter.SetCatFiles(cls->GetTotalFiles());
            reporter.SetCatMode(cls->GetClsMode());
            Clock::time_point start = Clock::now();
            if (!reporter.StartExport(report, f.format, SCA_REPORT_MODE_ALL_FILES, alonePath.c_str()))
                return -1;
            WaitWorker(reporter);
            const double ms = Ms(Clock::now() - start);
            aloneBytes = static_cast<long long>(QFileInfo(QString::fromStdString(alonePath)).size());
            return ms;
        };
        auto inWindow = [&]() -> double {
            std::remove(windowPath.c_str());
            ::sync();
            GuiProbe probe;
            probe.Start();
            Clock::time_point start = Clock::now();
            const int saved = window.DoSaveReport(windowPath.c_str(), f.format, SCA_REPORT_MODE_ALL_FILES, 1000000, 0);
            const double ms = Ms(Clock::now() - start);
            gap = std::max(gap, probe.Stop());
            windowBytes = static_cast<long long>(QFileInfo(QString::fromStdString(windowPath)).size());
            return saved ? ms : -1;
        };
        Side w, a;
        const int ok = Alternate(rounds, inWindow, alone, &w, &a);
        std::remove(alonePath.c_str());
        std::remove(windowPath.c_str());
        if (!ok) {
            std::printf("  %-5s FAILED\n", f.name);
            continue;
        }
        std::printf("  %-5s reporter alone %7.0f ms (%s), window %7.0f ms (%s): %.3fx (<= 1.05x: %s); longest probe "
                    "gap %.1f ms (< 100: %s); %lld / %lld bytes\n",
                    f.name, a.Med(), a.Spread().c_str(), w.Med(), w.Spread().c_str(), w.Med() / a.Med(),
                    Verdict(w.Med() <= a.Med() * 1.05), gap, GuiProbe::Verdict(gap), aloneBytes, windowBytes);
    }
}

// --- Chart. ----------------------------------------------------------------

void Chart(ExportWindow& window, SCA_DupReport* report, SPP_Config* product, SCA_DupConfigUser* user, int rounds)
{
    Clock::time_point shown{};
    Answers answers([&](QWidget* w) {
        if (qobject_cast<SCA_ChartDlg*>(w)) {
            shown = Clock::now();
            static_cast<QDialog*>(w)->reject();
        }
    });
    QAction action("Extension");
    action.setData(QVariant::fromValue<qulonglong>(100));
    // From the menu's action to the chart on screen; a run that shows no
    // chart failed.
    auto inWindow = [&]() -> double {
        shown = Clock::time_point{};
        const Clock::time_point start = Clock::now();
        window.ChartsMenuTriggered(&action);
        return shown == Clock::time_point{} ? -1 : Ms(shown - start);
    };
    auto alone = [&]() -> double {
        SCA_DupClassifier classifier(product, user, nullptr, nullptr);
        if (!classifier.Init())
            return -1;
        const Clock::time_point start = Clock::now();
        classifier.DoClassify(report, 100, 0, nullptr);
        return Ms(Clock::now() - start);
    };
    Side w, a;
    if (!Alternate(rounds, inWindow, alone, &w, &a)) {
        std::printf("Extension chart: FAILED (no chart shown)\n");
        return;
    }
    std::printf("Extension chart, medians of %d rounds (load %s): classifier alone %.0f ms (%s), window to the shown "
                "chart %.0f ms (%s): %.3fx (<= 1.1x: %s)\n",
                rounds, LoadAverage().c_str(), a.Med(), a.Spread().c_str(), w.Med(), w.Spread().c_str(),
                w.Med() / a.Med(), Verdict(w.Med() <= a.Med() * 1.1));
}

// --- Batch. ----------------------------------------------------------------

void Batch(ExportWindow& window, SCA_DupReport* report, SPP_Config* product, SCA_DupConfigUser* user,
           const std::string& dir, int rounds)
{
    QTreeWidget* cats = window.GetClsView();
    if (cats->topLevelItemCount() < 20) {
        std::printf("Batch export: only %d categories\n", cats->topLevelItemCount());
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(SCA_DupResultsDlg::CategoryOf(cats->topLevelItem(i))->name);
    const QString windowDir = QString::fromStdString(dir + "/batch-window");
    const QString aloneDir = QString::fromStdString(dir + "/batch-alone");
    // Each run writes into an empty directory.
    auto fresh = [](const QString& path) {
        QDir(path).removeRecursively();
        QDir().mkpath(path);
    };
    // Compact HTML reports: the filter pass over the million files is the
    // work, not the writing.
    const char* type = "Compact Duplicate Files Report";
    Answers answers([&](QWidget* w) {
        if (auto* d = qobject_cast<SCA_SaveReportBatchDlg*>(w)) {
            d->GetDirEdit()->setText(windowDir);
            d->GetTypeCombo()->setCurrentIndex(d->GetTypeCombo()->findText(type));
            d->accept();
        }
    });
    int made = 0;
    auto inWindow = [&]() -> double {
        fresh(windowDir);
        // The window clears its category selection after each export.
        cats->clearSelection();
        for (int i = 0; i < 20; ++i)
            cats->topLevelItem(i)->setSelected(true);
        cats->setCurrentItem(cats->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        Clock::time_point start = Clock::now();
        window.BatchExportReports();
        const double ms = Ms(Clock::now() - start);
        made = static_cast<int>(QDir(windowDir).entryList(QDir::Files).size());
        // The tree it feeds again afterwards is not part of either figure.
        RunUntil([&] { return Settled(window); });
        return made == 20 ? ms : -1;
    };

    SCA_SearchRuleSet rules(user);
    SCA_SearchRuleFactory factory(user, 1);
    SCA_SearchRuleList scratch(user);
    for (const std::string& name : names)
        SCA_DupBuildCategoryRule(100, name.c_str(), &scratch, &factory, nullptr, &rules);
    const std::string aloneTarget = aloneDir.toStdString();
    auto alone = [&]() -> double {
        fresh(aloneDir);
        SCA_DupBatchReporter batch(product, user, nullptr);
        Clock::time_point start = Clock::now();
        if (!batch.SaveReports(report, SPP_REPORT_HTML, 1, &rules, aloneTarget.c_str()))
            return -1;
        WaitWorker(batch);
        return Ms(Clock::now() - start);
    };
    Side w, a;
    if (!Alternate(rounds, inWindow, alone, &w, &a)) {
        std::printf("Batch export of 20 categories: FAILED (%d files from the window)\n", made);
        return;
    }
    std::printf("Batch export of 20 categories, medians of %d rounds (load %s): batch reporter alone %.0f ms (%s), "
                "window %.0f ms (%s) (%d files): %.3fx (<= 1.1x: %s)\n",
                rounds, LoadAverage().c_str(), a.Med(), a.Spread().c_str(), w.Med(), w.Spread().c_str(), made,
                w.Med() / a.Med(), Verdict(w.Med() <= a.Med() * 1.1));
}

// --- SQL. ------------------------------------------------------------------

// The window's column list for a table of file rows, on the two kinds run here.
std::string FileRowColumns(SCA_ULONG kind)
{
    const bool lite = kind == SCA_SQL_SERVER_SQLITE;
    const std::string num = lite ? "INTEGER" : "BIGINT";
    return std::string(lite ? "id INTEGER PRIMARY KEY AUTOINCREMENT" : "id BIGSERIAL PRIMARY KEY") + ", setid " + num +
           ", cdt TIMESTAMP, mdt TIMESTAMP, adt TIMESTAMP, size " + num + ", owner TEXT, name TEXT";
}

void Sql(ExportWindow& window, SCA_DupReport* report, SCA_DupConfigUser* user, const char* kind,
         const std::string& connection, int rounds)
{
    user->SetEnableOdbc(1);
    user->SetOdbcDataSource(connection.c_str());
    // Highlighted set rows whose files make 10,000 rows.
    QTreeWidget* tree = window.GetDupView();
    tree->clearSelection();
    std::vector<SCA_DupSet*> sets;
    SCA_ULONG files = 0;
    for (int i = 0; i < tree->topLevelItemCount() && files < 10000; ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        SCA_DupSet* set = SCA_DupResultsDlg::SetOf(row);
        if (!set)
            continue;
        row->setSelected(true);
        sets.push_back(set);
        files += set->GetFileCount();
    }
    if (sets.empty())
        return;
    tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);

    // Every run fills a table of its own, dropped afterwards outside the clock.
    std::vector<std::string> made;
    int runs = 0;
    auto nextTable = [&](const char* side) {
        made.push_back(std::string("bench_") + side + "_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
        return made.back();
    };
    std::string table;
    Answers answers([&](QWidget* w) {
        if (auto* d = qobject_cast<SCA_EntryDlg*>(w)) {
            if (QLineEdit* edit = d->GetEdit(0))
                edit->setText(QString::fromStdString(table));
            d->accept();
        }
    });
    const std::string expected = std::to_string(files) + " Duplicate Files Exported to SQL Database";
    std::string told = "no message";
    auto inWindow = [&]() -> double {
        table = nextTable("w");
        answers.messages.clear();
        Clock::time_point start = Clock::now();
        window.ExportToDatabase();
        const double ms = Ms(Clock::now() - start);
        told = answers.messages.empty() ? "no message" : answers.messages.back();
        return told == expected ? files / (ms / 1000.0) : -1;
    };

    // The same statement and values through the interface alone: connected,
    // its new table checked for and made, all inside the clock as in the
    // window.
    SPP_PathHash* paths = report->GetPathHash();
    SCA_UserList* users = report->GetUserList();
    const int showUsers = report->GetShowUsers();
    std::vector<char> path(SCA_CatExporter::MAX_PATH_BYTES + 1);
    SCA_ULONG rows = 0;
    std::string failure;
    auto alone = [&]() -> double {
        const std::string own = nextTable("a");
        Clock::time_point start = Clock::now();
        SCA_SqlInterface db;
        char error[1024] = "";
        SCA_ULONG st = 0;
        if (!db.Connect(connection.c_str(), nullptr, nullptr, error, sizeof(error)) || !db.CreateSqlStatement(&st)) {
            failure = std::string("cannot connect: ") + error;
            return -1;
        }
        if (!db.IsTableExists(own.c_str()) &&
            !db.ExecuteSqlStatement(
                st, ("CREATE TABLE " + own + " ( " + FileRowColumns(db.GetServerType()) + " );").c_str())) {
            failure = "cannot create the table";
            return -1;
        }
        const std::string text =
            "INSERT INTO " + own + " ( setid, cdt, mdt, adt, size, owner, name ) VALUES ( ?, ?, ?, ?, ?, ?, ? );";
        if (!db.PrepareSqlStatement(st, text.c_str())) {
            failure = "cannot prepare the insert";
            return -1;
        }
        rows = 0;
        for (SCA_DupSet* set : sets)
            for (SCA_DupFileItem& item : *set->GetFileList()) {
                SCA_DupFile* file = item.element;
                tagSCA_SQL_TIMESTAMP cdt = {}, mdt = {}, adt = {};
                SCA_AbsTimeToSqlTimestamp(file->GetCreationDate(), &cdt);
                SCA_AbsTimeToSqlTimestamp(file->GetModificationDate(), &mdt);
                SCA_AbsTimeToSqlTimestamp(file->GetAccessDate(), &adt);
                const char* owner = showUsers ? users->GetUserName(file->GetUserId()) : nullptr;
                path[0] = 0;
                paths->BuildFullName(file->GetPathId(), file->GetName(), path.data(),
                                     static_cast<SCA_ULONG>(path.size()));
                if (!(db.BindParameter(st, 1, static_cast<SCA_ULONG>(set->GetSetId())) &&
                      db.BindParameter(st, 2, &cdt) && db.BindParameter(st, 3, &mdt) && db.BindParameter(st, 4, &adt) &&
                      db.BindParameter(st, 5, static_cast<SCA_UINT64>(set->GetFileSize())) &&
                      db.BindParameter(st, 6, owner ? owner : "---") && db.BindParameter(st, 7, path.data()) &&
                      db.ExecutePreparedStatement(st))) {
                    failure = "insert failed";
                    return -1;
                }
                ++rows;
            }
        db.DeleteSqlStatement(st);
        db.Disconnect();
        return rows / (Ms(Clock::now() - start) / 1000.0);
    };
    Side w, a;
    const int ok = Alternate(rounds, inWindow, alone, &w, &a);
    {
        SCA_SqlInterface db;
        char error[1024] = "";
        SCA_ULONG st = 0;
        if (db.Connect(connection.c_str(), nullptr, nullptr, error, sizeof(error)) && db.CreateSqlStatement(&st)) {
            for (const std::string& name : made)
                db.ExecuteSqlStatement(st, ("DROP TABLE IF EXISTS " + name + ";").c_str());
            db.DeleteSqlStatement(st);
        }
    }
    tree->clearSelection();
    if (!ok) {
        std::printf("  %-10s FAILED: window \"%s\"; alone %s\n", kind, told.c_str(),
                    failure.empty() ? "ran" : failure.c_str());
        return;
    }
    std::printf("  %-10s %u rows, medians of %d rounds (load %s): interface alone %.0f rows/s (%s), window %.0f "
                "rows/s (%s) (\"%s\"): %.3fx the rate (>= 0.8x: %s)\n",
                kind, rows, rounds, LoadAverage().c_str(), a.Med(), a.Spread().c_str(), w.Med(), w.Spread().c_str(),
                told.c_str(), w.Med() / a.Med(), Verdict(w.Med() >= a.Med() * 0.8));
}

// --- Category documents. ---------------------------------------------------

void Documents(SPP_Config* product, SCA_DupConfigUser* user, const std::string& dir)
{
    // 10,000 extensions, one set each.
    std::unique_ptr<SCA_DupReport> many(BuildCategoryReport(10000));
    SCA_DupClassifier classifier(product, user, nullptr, nullptr);
    classifier.Init();
    classifier.DoClassify(many.get(), 100, 0, nullptr);
    std::printf("A document of %u categories:\n", classifier.GetCatReport()->GetCatCount());
    const struct {
        SCA_ULONG format;
        const char* ext;
    } formats[] = {{0, "html"}, {1, "txt"}, {2, "csv"}, {5, "xml"}, {6, "pdf"}, {9, "xlsx"}, {14, "json"}};
    for (const auto& f : formats) {
        SCA_CatExporter exporter(product, user, 0, 0, classifier.GetTotalFiles(), classifier.GetTotalSpace());
        exporter.SetClsModeDescr(SPP_GetClsModeDescription(100));
        const std::string path = dir + "/categories." + f.ext;
        Clock::time_point start = Clock::now();
        const int ok =
            exporter.ExportCategories(classifier.GetCatHash(), "Duplicate Files Categories", f.format, path.c_str());
        const double ms = Ms(Clock::now() - start);
        std::printf("  %-5s %7.1f ms (< 1000: %s)%s, %lld bytes\n", f.ext, ms, Verdict(ms < 1000), ok ? "" : " FAILED",
                    static_cast<long long>(QFileInfo(QString::fromStdString(path)).size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::set<std::string> parts;
    int rounds = 3;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "rounds=", 7) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "out=", 4) == 0)
            keep = argv[i] + 4;
        else
            parts.insert(argv[i]);
    }
    auto wanted = [&](const char* part) { return parts.empty() || parts.count(part) != 0; };

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    SPP_Config product(SPP_PRODUCT_SERVER);
    SCA_ULONG err = 0;
    if (!product.Init("pelmr", &err))
        return 1;
    SCA_DupConfigUser user(&product, nullptr);
    if (!user.Init(&product, nullptr))
        return 1;
    const std::string out = home.path().toStdString() + "/out";
    QDir().mkpath(QString::fromStdString(out));

    if (wanted("documents"))
        Documents(&product, &user, keep.empty() ? out : keep);
    if (!wanted("saves") && !wanted("chart") && !wanted("batch") && !wanted("sql") && !parts.count("sqlite") &&
        !parts.count("pg"))
        return 0;

    std::size_t nameBytes = 0;
    std::unique_ptr<SCA_DupReport> report(BuildBenchReport(1000000, &nameBytes));
    if (!report)
        return 1;
    // The window acts on a report with files only.
    for (SCA_ULONG i = 0; i < 1000000; ++i)
        report->AddTotalFiles();
    // 25 extensions, one per set in turn: 20 categories for the batch.
    char name[64];
    SCA_ULONG index = 0;
    for (auto& item : *report->GetSetList()) {
        for (SCA_DupFileItem& f : *item.element->GetFileList()) {
            std::snprintf(name, sizeof(name), "%.*s.e%02u", static_cast<int>(std::strlen(f.element->GetName()) - 4),
                          f.element->GetName(), index % 25);
            f.element->SetName(name);
        }
        ++index;
    }
    // A tree of 5,000 sets: enough for the table export's rows.
    report->SetMaxDisplaySet(5000);
    std::printf("report: %u sets, 1,000,000 files, %u duplicates (load %s)\n", report->GetDupSetCount(),
                report->GetDupFiles(), LoadAverage().c_str());

    ExportWindow window(nullptr, nullptr, &product, &user, nullptr, nullptr, report.get());
    window.show();
    window.UpdateDialog();
    RunUntil([&] { return Settled(window) && window.GetClsView()->topLevelItemCount() > 0; });

    if (wanted("saves"))
        Saves(window, report.get(), &product, &user, out, rounds);
    if (wanted("chart"))
        Chart(window, report.get(), &product, &user, rounds);
    if (wanted("batch"))
        Batch(window, report.get(), &product, &user, out, rounds);
    // "sql" runs both databases, "sqlite" or "pg" one.
    const bool lite = wanted("sql") || parts.count("sqlite");
    const bool pg = wanted("sql") || parts.count("pg");
    if (lite || pg)
        std::printf("Set rows into a table:\n");
    if (lite)
        Sql(window, report.get(), &user, "SQLite", "Driver=SQLite3;Database=" + out + "/rows.db;Timeout=30000", rounds);
    if (pg) {
        const char* dsn = std::getenv("PELMR_PG_DSN");
        if (dsn && *dsn)
            Sql(window, report.get(), &user, "PostgreSQL", dsn, rounds);
        else
            std::printf("  PostgreSQL: PELMR_PG_DSN not set, skipped\n");
    }
    return 0;
}
