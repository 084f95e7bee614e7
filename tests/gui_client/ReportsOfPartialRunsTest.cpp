// The reports dialog, driven by clicks against a real pelmrs whose store holds
// the reports of two commands over one folder ("Photos": report files;
// "Photos DB": its reports also in an SQLite report database) and of Photos
// runs that did not cover their input (one stopped, one completed with
// errors): summaries count an input by its newest complete report and list
// the partial runs with their marks, Delete Old and Archive Old take a report
// as old only for a newer one of its own command, the history names the
// newer runs it leaves out, and a failed export says why.
#include "NextSecond.h"
#include "ReportsTestSupport.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupReport.h"
#include "SCA_ShellExecute.h"
#include "SCA_SummaryReportDlg.h"
#include "SPP_ReportFormat.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <mutex>
#include <optional>

#include <sys/resource.h>

using namespace reports_test;

namespace {

// The errors reported while it lives, whatever thread reports them.
class ErrorCapture {
public:
    ErrorCapture() { SCA_SetErrorCallback(&ErrorCapture::Receive, this); }
    ~ErrorCapture() { SCA_SetErrorCallback(nullptr, nullptr); }
    QStringList Texts() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_texts;
    }

private:
    static int Receive(tagSCA_ERROR_DESCR* descr, void* context)
    {
        auto* self = static_cast<ErrorCapture*>(context);
        std::lock_guard<std::mutex> guard(self->m_mutex);
        if (descr->level >= SCA_LEVEL_ERROR)
            self->m_texts << QString::fromUtf8(descr->text ? descr->text : "");
        return 1;
    }
    mutable std::mutex m_mutex;
    QStringList m_texts;
};

// A file size limit on this process while it lives: a write past it fails
// with EFBIG, as one on a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
};

SCA_ULONG RowId(QTreeWidgetItem* row)
{
    return row ? row->data(0, Qt::UserRole).toUInt() : SCA_NONE;
}

// The dialog's rows of a command label, in list order.
QList<QTreeWidgetItem*> RowsOf(SCA_DupReportsDlg* dialog, const QString& label)
{
    QList<QTreeWidgetItem*> rows;
    QTreeWidget* view = dialog->GetReportsView();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(3) == label)
            rows << view->topLevelItem(i);
    return rows;
}

// Chooses rows as a user does: a click on the first, Ctrl and a click on
// each other one; the last clicked is the current row.
void ClickRows(SCA_DupReportsDlg* dialog, const QList<QTreeWidgetItem*>& rows)
{
    QTreeWidget* view = dialog->GetReportsView();
    for (int i = 0; i < rows.size(); ++i) {
        view->scrollToItem(rows[i]);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                          view->visualItemRect(rows[i]).center());
    }
}

// What summary_facts.py read from a summary: its "Duplicates" value and every
// text it holds; an empty value when the reader refused the file.
struct SummaryFacts {
    QString duplicates;
    QStringList texts;
    QString errors;
};

SummaryFacts ReadSummary(const QString& format, const QString& file)
{
    QProcess reader;
    reader.start("python3", {QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/summary_facts.py", format, file});
    SummaryFacts facts;
    if (!reader.waitForFinished(60000))
        return facts;
    facts.errors = QString::fromUtf8(reader.readAllStandardError());
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("duplicates="))
            facts.duplicates = line.mid(11);
        else if (line.startsWith("text="))
            facts.texts << line.mid(5);
    }
    return facts;
}

// The windows an operation opened, for a failure's message.
QByteArray Windows(const std::vector<Seen>& seen)
{
    QStringList parts;
    for (const Seen& w : seen)
        parts << w.className + " \"" + w.title + "\" " + w.text;
    return parts.join(" | ").toUtf8();
}

} // namespace

class ReportsOfPartialRunsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void SummaryCountsEachInputByItsNewestCompleteRun_data();
    void SummaryCountsEachInputByItsNewestCompleteRun();
    void OldReportsAreThoseOfTheSameCommand_data();
    void OldReportsAreThoseOfTheSameCommand();
    void HistoryNamesTheNewerRunsItLeavesOut();
    void FailedExportSaysWhy_data();
    void FailedExportSaysWhy();
    void DeleteOldKeepsTheNewestCompleteReportOfEachCommand();
    void PdfSummaryShowsTheMarkOfALongNameWhole();

private:
    // A reports dialog on the server, shown and filled.
    std::unique_ptr<DialogSet> OpenDialog()
    {
        auto set = std::make_unique<DialogSet>(m_server->Client());
        if (!set->dialog->FillDialog())
            return nullptr;
        set->dialog->resize(1200, 600);
        set->dialog->show();
        if (!QTest::qWaitForWindowExposed(set->dialog.get()))
            return nullptr;
        return set;
    }
    // A copy of report id as a later run of its command that ended with
    // status, hours after it, with duplicates it found so far.
    SCA_ULONG AddLaterRun(SCA_ULONG id, int hours, SCA_ULONG status, SCA_ULONG duplicates)
    {
        SCA_PelimorInterface* client = m_server->Client();
        SPP_Config config(136);
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupReport report(&config, &user, nullptr);
        if (!client || !client->GetReport(0, id, &report))
            return SCA_NONE;
        report.SetMoment(report.GetAbsTime() + SCA_UINT64(hours) * 3600 * 10000000);
        report.SetProcessStatus(status);
        report.SetDupFiles(duplicates);
        report.SetDiskSpace(SCA_UINT64(duplicates) * 1000);
        SCA_ULONG result = 0, added = SCA_NONE;
        return client->AddReport(0, &report, &result, &added) && result == 1 ? added : SCA_NONE;
    }

    std::unique_ptr<Server> m_server;
    std::vector<SCA_ULONG> m_photos; // the complete runs, oldest first
};

void ReportsOfPartialRunsTest::initTestCase()
{
    m_server = std::make_unique<Server>("partial-runs");
    QVERIFY(m_server->Started());
    SCA_PelimorInterface* client = m_server->Client();
    QVERIFY(client);
    // The server's report database: an SQLite file.
    fs::path db = TestDirs().sandbox() / "partial-runs-db";
    fs::create_directories(db);
    const std::string dsn = "Driver=SQLite3;Database=" + (db / "reports.db").string() + ";Timeout=30000";
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        QVERIFY(client->GetProductConfig(&config) && client->GetUserConfig(&config, &user));
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
        user.SetOdbcUser("");
        QVERIFY(client->SetUserConfig(&user, 0xFFFFFFFF));
    }
    const std::string tree = SmallTree("tree-photos");
    const SCA_ULONG photos = m_server->AddCommand("Photos", {tree});
    const SCA_ULONG photosDb = m_server->AddCommand("Photos DB", {tree});
    QVERIFY(photos != SCA_NONE && photosDb != SCA_NONE);
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        QVERIFY(client->GetCommand(photosDb, &command));
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_SQL);
        QVERIFY(client->SetCommand(photosDb, &command));
    }
    for (int run = 1; run <= 3; ++run)
        QCOMPARE(RunSearch(*m_server, photos, run), run);
    // Photos DB runs last: its database report is the newest complete report
    // of the folder. The database keeps a report's moment to the second, so
    // its run starts in a later second than Photos' last one.
    pelmr_test::WaitForTheNextSecond([](int ms) { QTest::qWait(ms); });
    QCOMPARE(RunSearch(*m_server, photosDb, 4), 4);
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReportIndex index(&config, &user, nullptr);
    SCA_ULONG status = 0;
    QVERIFY(QTest::qWaitFor([&] { return client->GetReportIndex(1, &status, &index) && index.Count() == 1; }, 30000));
    QCOMPARE(QString(index.GetHead()->element->GetLabel()), QString("Photos DB"));
    const SCA_UINT64 databaseMoment = index.GetHead()->element->GetAbsTime();
    QVERIFY(client->GetReportIndex(0, &status, &index));
    for (auto& item : index)
        if (QString(item.element->GetLabel()) == "Photos") {
            m_photos.push_back(item.element->GetReportId());
            QVERIFY(item.element->GetAbsTime() < databaseMoment);
        }
    QCOMPARE(m_photos.size(), size_t(3));
    // Two later Photos runs that did not cover the folder: the one stopped
    // had found 30,093 duplicates, the one with errors 40,044.
    QVERIFY(AddLaterRun(m_photos.back(), 1, SCA_STATUS_CANCELED, 30093) != SCA_NONE);
    QVERIFY(AddLaterRun(m_photos.back(), 2, SCA_STATUS_COMPLETED_ERRORS, 40044) != SCA_NONE);
}

// Save Summary over Photos' rows, in every format, read back with a reader
// of the format: the folder counts by the newest complete run (one
// duplicate), not by the newest run; the table of included reports lists
// the partial runs with their marks.
void ReportsOfPartialRunsTest::SummaryCountsEachInputByItsNewestCompleteRun_data()
{
    QTest::addColumn<uint>("format");
    QTest::addColumn<QString>("reader");
    // How a listed partial run reads, "%1" standing for its mark.
    QTest::addColumn<QString>("listed");
    QTest::newRow("text") << uint(SPP_REPORT_TEXT) << "txt"
                          << "^\\d{4}/\\d\\d/\\d\\d .* Photos .* \\[%1\\]$";
    QTest::newRow("csv") << uint(SPP_REPORT_CSV) << "csv"
                         << "^Photos \\[%1\\]$";
    QTest::newRow("xml") << uint(SPP_REPORT_XML) << "xml"
                         << "^status=%1$";
    QTest::newRow("html") << uint(SPP_REPORT_HTML) << "html"
                          << "^Photos \\[%1\\]$";
    QTest::newRow("json") << uint(SPP_REPORT_JSON) << "json"
                          << "^%1$";
    QTest::newRow("pdf") << uint(SPP_REPORT_PDF) << "pdf"
                         << "Photos \\[%1\\]";
    QTest::newRow("excel") << uint(SPP_REPORT_XLS) << "xlsx"
                           << "^Photos \\[%1\\]$";
}

void ReportsOfPartialRunsTest::SummaryCountsEachInputByItsNewestCompleteRun()
{
    QFETCH(uint, format);
    QFETCH(QString, reader);
    QFETCH(QString, listed);
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_SUMMARY, format);
    QVERIFY(row);
    auto set = OpenDialog();
    QVERIFY(set);
    SCA_DupReportsDlg* d = set->dialog.get();
    const QList<QTreeWidgetItem*> rows = RowsOf(d, "Photos");
    QCOMPARE(rows.size(), 5);
    ClickRows(d, rows);
    QCOMPARE(d->GetReportsView()->selectedItems().size(), 5);
    QTemporaryDir dir;
    const QString name = QString("summary.") + row->extension;
    Answers answers;
    bool clicked = false;
    auto seen =
        answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Save Summary"), QString("To ") + row->menuText); },
                    {Answers::Accept(), Answers::Choose(dir.path(), name)});
    QVERIFY(clicked);
    QVERIFY2(seen.size() == size_t(2), Windows(seen).constData());
    const QString file = dir.path() + "/" + name;
    QVERIFY2(QFile::exists(file), qPrintable(file));
    const SummaryFacts facts = ReadSummary(reader, file);
    QVERIFY2(!facts.texts.isEmpty(), qPrintable(facts.errors));
    QCOMPARE(facts.duplicates, QString("1"));
    for (const char* mark : {"Completed With Errors", "Partial - Search Stopped"}) {
        const QRegularExpression pattern(listed.arg(QRegularExpression::escape(mark)));
        QVERIFY2(!facts.texts.filter(pattern).isEmpty(), qPrintable(pattern.pattern() + "\n" + facts.texts.join("\n")));
    }
}

// Photos' three complete runs and the newer database report of Photos DB
// over the same folder: Photos' newest run is old to no one, and of its three
// runs the two older ones are old, whichever operation asks and however the
// question is answered (No here: nothing changes).
void ReportsOfPartialRunsTest::OldReportsAreThoseOfTheSameCommand_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("allRuns");
    QTest::addColumn<QString>("said");
    QTest::newRow("delete old, newest run") << "Delete Old Reports" << false << "No old reports to delete.";
    QTest::newRow("delete old, every run")
        << "Delete Old Reports" << true << "Are you sure you want to delete 2 selected reports?";
    QTest::newRow("archive old, newest run") << "Archive Old Reports ..." << false << "No old reports to archive.";
    QTest::newRow("archive old, every run")
        << "Archive Old Reports ..." << true << "Are you sure you want to archive 2 old reports?";
}

void ReportsOfPartialRunsTest::OldReportsAreThoseOfTheSameCommand()
{
    QFETCH(QString, entry);
    QFETCH(bool, allRuns);
    QFETCH(QString, said);
    auto set = OpenDialog();
    QVERIFY(set);
    SCA_DupReportsDlg* d = set->dialog.get();
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* row : RowsOf(d, "Photos"))
        if (std::find(m_photos.begin(), m_photos.end(), RowId(row)) != m_photos.end() &&
            (allRuns || RowId(row) == m_photos.back()))
            rows << row;
    QCOMPARE(rows.size(), allRuns ? 3 : 1);
    ClickRows(d, rows);
    QTemporaryDir archive;
    std::vector<Answers::Action> answers;
    if (entry.startsWith("Archive"))
        answers.push_back(Answers::ChooseDir(archive.path()));
    answers.push_back([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->button(QMessageBox::No))
            box->button(QMessageBox::No)->click();
        else if (box)
            box->button(QMessageBox::Ok)->click();
    });
    Answers script;
    bool clicked = false;
    auto seen = script.Run([&] { clicked = ClickMenuEntry(d->GetButton("Delete"), entry); }, answers);
    QVERIFY(clicked);
    QVERIFY2(seen.size() == answers.size(), Windows(seen).constData());
    // A question names each old report by its command and moment.
    QString text = seen.back().text;
    QCOMPARE(text.section("\n\n", 0, 0), said);
    QCOMPARE(text.count("\nPhotos - "), allRuns ? 2 : 0);
    for (std::size_t i = 0; allRuns && i + 1 < m_photos.size(); ++i) {
        SCA_DupReportInfo* info = nullptr;
        QVERIFY(d->GetReportIndex()->GetReportInfo(0, m_photos[i], &info) && info);
        if (d->GetReportIndex()->IsNewerReportExists(info))
            QVERIFY2(text.contains(QString("\nPhotos - %1 %2").arg(info->GetDate(), info->GetTime())),
                     qPrintable(text));
    }
    QCOMPARE(RowsOf(d, "Photos").size(), 5);
    QVERIFY(QDir(archive.path()).isEmpty());
}

// The history of Photos' folder ends at its last complete run; the window
// says under the chart that the two newer runs are left out and why.
void ReportsOfPartialRunsTest::HistoryNamesTheNewerRunsItLeavesOut()
{
    auto set = OpenDialog();
    QVERIFY(set);
    SCA_DupReportsDlg* d = set->dialog.get();
    QString chart, note;
    bool noteShown = false;
    Answers answers;
    bool clicked = false;
    auto seen = answers.Run(
        [&] { clicked = ClickMenuEntry(d->GetButton("Analyze"), "Duplicate Files History ..."); }, {[&](QWidget* w) {
            auto* history = dynamic_cast<SCA_DupHistoryDlg*>(w);
            if (!history)
                return;
            QTreeWidget* charts = history->GetChartsList();
            for (int i = 0; i < charts->topLevelItemCount(); ++i)
                chart += charts->topLevelItem(i)->text(1) + ":" + charts->topLevelItem(i)->text(3) + ";";
            note = history->GetLeftOutNote()->text();
            noteShown = history->GetLeftOutNote()->isVisible();
            for (QToolButton* b : history->findChildren<QToolButton*>())
                if (b->text() == "Close History Charts")
                    QTest::mouseClick(b, Qt::LeftButton);
        }});
    QVERIFY(clicked);
    QVERIFY2(seen.size() == size_t(1), Windows(seen).constData());
    QCOMPARE(seen[0].className, QString("SCA_DupHistoryDlg"));
    QCOMPARE(chart, QString("Photos:3;"));
    QVERIFY(noteShown);
    QCOMPARE(note, QString("2 newer reports are left out: 1 completed with errors (some input could not be read), "
                           "1 stopped before the end. The history shows complete searches only."));
}

// An export that cannot write its file fails; the run's last message names
// the file and gives the reason, never "(ERR:0)". The causes: the report's
// name taken by a directory (a written format, whose exporter says why, and
// the report file, which the transfer writes to the target), and a disk
// that takes no more bytes (the process's file size limit stands for a full
// disk: the written file outgrows it, the downloaded report file does not).
void ReportsOfPartialRunsTest::FailedExportSaysWhy_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("full");
    QTest::newRow("html, directory in the way") << "HTML Format ..."
                                                << "html" << false;
    QTest::newRow("report file, directory in the way") << "Pelimor Format ..."
                                                       << "bkr" << false;
    QTest::newRow("html, full disk") << "HTML Format ..."
                                     << "html" << true;
}

void ReportsOfPartialRunsTest::FailedExportSaysWhy()
{
    QFETCH(QString, entry);
    QFETCH(QString, extension);
    QFETCH(bool, full);
    auto set = OpenDialog();
    QVERIFY(set);
    SCA_DupReportsDlg* d = set->dialog.get();
    QTemporaryDir dir;
    const QString taken =
        QString("%1/pelimor_report_%2.%3").arg(dir.path()).arg(m_photos.front(), 6, 10, QChar('0')).arg(extension);
    for (QTreeWidgetItem* row : RowsOf(d, "Photos"))
        if (RowId(row) == m_photos.front())
            ClickRows(d, {row});
    QCOMPARE(d->GetReportsView()->selectedItems().size(), 1);
    auto exportOnce = [&](std::vector<Answers::Action> actions) {
        Answers answers;
        bool clicked = false;
        auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Export"), entry); }, actions);
        return clicked && seen.size() == actions.size();
    };
    std::optional<FileSizeLimit> limit;
    if (full) {
        // The limit: one byte short of the file a first export writes.
        QTemporaryDir first;
        QVERIFY(exportOnce({Answers::ChooseDir(first.path())}));
        const qint64 written = QFileInfo(first.path() + "/" + QFileInfo(taken).fileName()).size();
        char served[SCA_PATH_SIZE] = {};
        QVERIFY(m_server->Client()->GetReportFileName(m_photos.front(), served));
        const qint64 downloaded = QFileInfo(QString::fromUtf8(served)).size();
        QVERIFY2(downloaded > 0 && downloaded < written - 1, qPrintable(QString("%1 %2").arg(downloaded).arg(written)));
        limit.emplace(written - 1);
    } else {
        QVERIFY(QDir().mkpath(taken));
    }
    ErrorCapture errors;
    // The failure shows at once in a box over the reports dialog, which is
    // still open under it.
    QString boxText;
    bool overDialog = false;
    const Answers::Action failure = [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        boxText = box->text();
        overDialog = box->parentWidget() == d && d->isVisible();
        Answers::Ok()(w);
    };
    const bool exported = full
                              ? exportOnce({Answers::ChooseDir(dir.path()), failure})
                              : exportOnce({Answers::ChooseDir(dir.path()), Answers::Press(QMessageBox::Yes), failure});
    limit.reset();
    QVERIFY(exported);
    const QStringList failed = errors.Texts().filter("SCA_DupReportsDlg::ExportReports: Cannot export reports");
    QVERIFY2(failed.size() == 1, qPrintable(errors.Texts().join("\n")));
    // A code, when the failing step gave one, is never 0; a reason follows.
    const QRegularExpression form(
        "^SCA_DupReportsDlg::ExportReports: Cannot export reports( \\(ERR:[1-9]\\d*\\))? - .");
    QVERIFY2(form.match(failed[0]).hasMatch(), qPrintable(failed[0]));
    QVERIFY2(failed[0].contains(taken), qPrintable(failed[0]));
    QVERIFY2(!failed[0].contains("(ERR:0)"), qPrintable(failed[0]));
    QCOMPARE(boxText, failed[0]);
    QVERIFY(overDialog);
    QCOMPARE(QFileInfo(taken).isDir(), !full);
    QCOMPARE(QFileInfo(taken).exists(), !full);
}

// Delete Old over every row, answered Yes: the two older Photos runs go;
// Photos' newest complete run, its partial runs and Photos DB's report stay.
void ReportsOfPartialRunsTest::DeleteOldKeepsTheNewestCompleteReportOfEachCommand()
{
    auto set = OpenDialog();
    QVERIFY(set);
    SCA_DupReportsDlg* d = set->dialog.get();
    QTreeWidget* view = d->GetReportsView();
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i);
    QCOMPARE(rows.size(), 6);
    ClickRows(d, rows);
    Answers answers;
    bool clicked = false;
    auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Delete"), "Delete Old Reports"); },
                            {Answers::Press(QMessageBox::Yes)});
    QVERIFY(clicked);
    QVERIFY2(seen.size() == size_t(1), Windows(seen).constData());
    QCOMPARE(seen[0].text.section("\n\n", 0, 0), QString("Are you sure you want to delete 2 selected reports?"));
    QStringList left;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        left << view->topLevelItem(i)->text(3) + (RowId(view->topLevelItem(i)) == m_photos.back() ? " (newest)" : "");
    left.sort();
    QCOMPARE(left, QStringList({"Photos", "Photos", "Photos (newest)", "Photos DB"}));
}

// A failed run of a command whose name fills its cell in the PDF summary's
// table of included reports: the name gives way, its mark stays whole.
void ReportsOfPartialRunsTest::PdfSummaryShowsTheMarkOfALongNameWhole()
{
    const QString name = "Quarterly Photo Archive Of The Wid"; // as long as a listed name gets
    {
        SCA_PelimorInterface* client = m_server->Client();
        SPP_Config config(136);
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupReport report(&config, &user, nullptr);
        QVERIFY(client->GetReport(0, m_photos.back(), &report));
        report.SetMoment(report.GetAbsTime() + SCA_UINT64(5) * 3600 * 10000000);
        report.SetProcessStatus(SCA_STATUS_ABORTED);
        report.SetCommandName(name.toUtf8().constData());
        report.SetLabel(name.toUtf8().constData());
        SCA_ULONG result = 0, added = SCA_NONE;
        QVERIFY(client->AddReport(0, &report, &result, &added) && result == 1);
    }
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_SUMMARY, SPP_REPORT_PDF);
    QVERIFY(row);
    auto set = OpenDialog();
    QVERIFY(set);
    SCA_DupReportsDlg* d = set->dialog.get();
    const QList<QTreeWidgetItem*> rows = RowsOf(d, name);
    QCOMPARE(rows.size(), 1);
    ClickRows(d, rows);
    QTemporaryDir dir;
    Answers answers;
    bool clicked = false;
    auto seen =
        answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Save Summary"), QString("To ") + row->menuText); },
                    {Answers::Accept(), Answers::Choose(dir.path(), "long.pdf")});
    QVERIFY(clicked);
    QVERIFY2(seen.size() == size_t(2), Windows(seen).constData());
    const SummaryFacts facts = ReadSummary("pdf", dir.path() + "/long.pdf");
    QVERIFY2(!facts.texts.isEmpty(), qPrintable(facts.errors));
    const QRegularExpression listed("\\bQuarterly\\b.*\\[Partial - Search Failed\\]");
    QVERIFY2(!facts.texts.filter(listed).isEmpty(), qPrintable(facts.texts.join("\n")));
}

PELMR_CLIENT_TEST_MAIN(ReportsOfPartialRunsTest)
#include "ReportsOfPartialRunsTest.moc"
