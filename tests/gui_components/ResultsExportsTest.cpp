// What leaves the results window: the save dialog and saved reports in
// every format, category documents, table exports into SQLite and
// PostgreSQL, clipboard texts, one report per category, charts and slides.
// Every file is read back by a real parser over a search of a tree whose
// names hold markup, quotes, a tab, a newline, a leading '=' and bytes that
// are not UTF-8.
#include "../common/HostileNames.h"
#include "ResultsFixture.h"

#include "SCA_CatExporter.h"
#include "SCA_Escape.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SqlInterface.h"
#include "SCA_Time.h"
#include "SPP_PathHash.h"
#include "SPP_Product.h"

#include "SCA_BarsChartDlg.h"
#include "SCA_ChartData.h"
#include "SCA_ChartDlg.h"
#include "SCA_CheckBox.h"
#include "SCA_DupSaveReportDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_FindDialog.h"
#include "SCA_GuiText.h"
#include "SCA_LoaderProgressDlg.h"
#include "SCA_SaveReportBatchDlg.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_SearchRules.h"
#include "SCA_SlidesSelectDlg.h"
#include "SCA_SlidesView.h"
#include "SCA_WorkDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QToolButton>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <strings.h>

using gui_test::ResultsFixture;
using gui_test::Settled;

namespace {

constexpr int kWaitMs = 20000;
const char* kPython = "/usr/bin/python3";

// Answers every modal window as it comes up: progress dialogs are left to
// close by themselves, message boxes are recorded and confirmed, anything
// else goes to the handler (which returns false for a window it did not
// expect; that window is rejected and recorded).
class Router : public QObject {
public:
    using Handler = std::function<bool(QWidget*)>;

    explicit Router(Handler handler = nullptr) : m_handler(std::move(handler))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    QStringList messages;
    QStringList unexpected;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<SCA_WorkDlg*>(modal) || (m_last == modal && modal->isVisible()))
            return;
        m_last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            (ok ? ok : box->buttons().value(0))->click();
            return;
        }
        if (!m_handler || !m_handler(modal)) {
            unexpected << modal->metaObject()->className();
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
        }
    }

    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// Calls the hook for every widget as it is shown, before the widget's own
// show handling runs.
class ShowHook : public QObject {
public:
    explicit ShowHook(std::function<void(QWidget*)> hook) : m_hook(std::move(hook)) { qApp->installEventFilter(this); }
    ~ShowHook() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType())
            m_hook(static_cast<QWidget*>(object));
        return false;
    }

private:
    std::function<void(QWidget*)> m_hook;
};

// The threads of this process.
int ThreadCount()
{
    return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Picks a file in a file chooser. The name is typed, as a user types it:
// once the chooser is active its name field has the focus, and selectFile
// then leaves the proposed name in place.
bool AnswerFile(QWidget* w, const QString& path)
{
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d)
        return false;
    d->selectFile(path);
    if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
        name->setText(path);
    static_cast<QDialog*>(d)->accept();
    return true;
}

// Runs a program; its exit code, its output in *out.
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
    return p.exitCode();
}

// The text a parser finds in a document, one python program per format.
QString ParsedText(const std::string& path, const char* format)
{
    static const char* script = R"PY(
import sys, json, csv, io, zipfile
fmt, path = sys.argv[1], sys.argv[2]
raw = open(path, 'rb').read()
if fmt == 'html':
    import html5lib
    p = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    doc = p.parse(raw.decode('utf-8'))
    if p.errors:
        # Parse errors of the markup itself fail the check.
        sys.stderr.write(repr(p.errors[:3])); sys.exit(3)
    out = '\n'.join(t for t in doc.itertext())
elif fmt == 'json':
    def strings(v):
        if isinstance(v, dict):
            for k, x in v.items():
                yield k
                yield from strings(x)
        elif isinstance(v, list):
            for x in v:
                yield from strings(x)
        else:
            yield str(v)
    out = '\n'.join(strings(json.loads(raw.decode('utf-8'))))
elif fmt == 'csv':
    rows = list(csv.reader(io.StringIO(raw.decode('utf-8'), newline='')))
    out = '\n'.join('\x1f'.join(r) for r in rows)
elif fmt == 'xml':
    import xml.etree.ElementTree as ET
    root = ET.fromstring(raw)
    out = '\n'.join(list(root.itertext()) + [v for e in root.iter() for v in e.attrib.values()])
elif fmt == 'xlsx':
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    out = '\n'.join(str(c) for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for c in row if c is not None)
else:
    out = raw.decode('utf-8')
sys.stdout.write(out)
)PY";
    QByteArray out;
    if (Run(kPython, {"-c", script, format, QString::fromStdString(path)}, &out) != 0)
        return QString("<parse failed>");
    return QString::fromUtf8(out);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The sets of a report as sorted lists of full paths.
// The file's inode, 0 when there is none: a report replaced by a new file
// has another one.
ino_t InodeOfSaved(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::multiset<std::vector<std::string>> SetsOf(SCA_DupReport* report)
{
    std::multiset<std::vector<std::string>> out;
    char path[4096];
    for (auto& s : *report->GetSetList()) {
        std::vector<std::string> files;
        for (SCA_DupFileItem& f : *s.element->GetFileList()) {
            report->GetPathHash()->BuildFullName(f.element->GetPathId(), f.element->GetName(), path, sizeof(path));
            files.push_back(path);
        }
        std::sort(files.begin(), files.end());
        out.insert(files);
    }
    return out;
}

// Files with hostile names, each with a duplicate a day older than itself,
// so which file of a set is its original does not depend on the scan order.
std::vector<ResultsFixture::File> HostileTree()
{
    return {
        {"h/<&>\"mark.txt", std::string(1200, 'm'), 5, 5},    {"h/copy/<&>\"mark.txt", std::string(1200, 'm'), 6, 6},
        {"h/it's.doc", std::string(2200, 'i'), 6, 6},         {"h/its copy.doc", std::string(2200, 'i'), 7, 7},
        {"h/tab\there.dat", std::string(3300, 't'), 7, 7},    {"h/tabless.dat", std::string(3300, 't'), 8, 8},
        {"h/=SUM(A1).csv", std::string(4400, 'e'), 8, 8},     {"h/eq.csv", std::string(4400, 'e'), 9, 9},
        {"h/new\nline.log", std::string(5500, 'n'), 9, 9},    {"h/nl.log", std::string(5500, 'n'), 10, 10},
        {"bad\xff\xfe/x.bin", std::string(900, 'o'), 10, 10}, {"bad\xff\xfe/y.bin", std::string(900, 'o'), 11, 11}};
}

// The names of the hostile tree a document must show, two per set (the
// newline's set by its other name).
const QStringList kShownNames = {"<&>\"mark.txt", "<&>\"mark.txt", "it's.doc",     "its copy.doc",
                                 "tab\there.dat", "tabless.dat",   "=SUM(A1).csv", "eq.csv",
                                 "nl.log",        "nl.log",        "x.bin",        "y.bin"};

// A name as an HTML report shows it: a tab escaped as the console shows it,
// since a browser would fold it into a blank.
QString HtmlShown(QString name)
{
    return name.replace('\t', "\\t");
}

// Fills the save dialog and clicks Save.
struct SaveChoice {
    QString path;
    QString format;
    QString type;
    bool compress = false;
    QString title = QString("unset");
};

bool AnswerSave(QWidget* w, const SaveChoice& c)
{
    auto* d = qobject_cast<SCA_DupSaveReportDlg*>(w);
    if (!d)
        return false;
    if (!c.format.isEmpty())
        gui_test::Choose(d->GetFormatCombo(), c.format);
    if (!c.type.isEmpty())
        gui_test::Choose(d->GetTypeCombo(), c.type);
    d->GetFileName()->setText(c.path);
    if (c.compress || c.title != "unset") {
        gui_test::Click(d->GetAdvancedButton());
        if (c.compress)
            d->GetOptionsPanel()->GetCompression()->setChecked(true);
        if (c.title != "unset")
            d->GetOptionsPanel()->GetTitle()->setText(c.title);
    }
    gui_test::Click(d->GetSaveButton());
    return true;
}

std::string Content(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Answers the message boxes as they come with the buttons given in turn (Ok
// once they are used up, the box's escape button where it has no such
// button) and records their texts and whether each was a
// modal child of the expected window, so that it shows in front of it.
class BoxAnswers : public QObject {
public:
    BoxAnswers(QWidget* window, QList<QMessageBox::StandardButton> answers)
        : m_window(window), m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    QStringList texts;
    bool allInFront = true;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last)
            return;
        m_last = box;
        texts << box->text();
        allInFront = allInFront && box->isModal() && box->window() != m_window && box->parentWidget() &&
                     box->parentWidget()->window() == m_window;
        const QMessageBox::StandardButton answer = m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
        // A box not expected (a question where a message was due) gets its
        // safe answer, so the test fails on its text instead of waiting.
        QAbstractButton* button = box->button(answer) ? box->button(answer) : box->escapeButton();
        (button ? button : box->buttons().value(0))->click();
    }

    QWidget* m_window;
    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

} // namespace

class ResultsExportsTest : public QObject {
    Q_OBJECT

private:
    ResultsFixture m_fx;
    std::unique_ptr<QTemporaryDir> m_outDir;
    std::unique_ptr<SCA_SearchRuleFactory> m_factory;
    std::unique_ptr<SCA_SearchRuleSet> m_custom;

    std::unique_ptr<SCA_DupResultsDlg> Open(SCA_DupReport* report, SCA_SearchRuleSet* custom = nullptr)
    {
        auto window = std::make_unique<SCA_DupResultsDlg>(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(),
                                                          custom, report);
        window->show();
        if (!window->UpdateDialog())
            return nullptr;
        return window;
    }

    // The results window of a search of the standard tree, shown and
    // settled (the report in *report); null when a step failed.
    std::unique_ptr<SCA_DupResultsDlg> OpenStandard(SCA_DupReport** report = nullptr)
    {
        if (!m_fx.WriteStandardTree())
            return nullptr;
        SCA_DupReport* searched = m_fx.Search(false);
        if (!searched)
            return nullptr;
        auto window = Open(searched);
        if (!window || !QTest::qWaitFor([&] { return Settled(*window); }, kWaitMs))
            return nullptr;
        if (report)
            *report = searched;
        return window;
    }

    std::string Out(const QString& name) const { return m_outDir->filePath(name).toStdString(); }

    // Custom lists for a window shown by category, each a name and the one
    // extension it takes; kept by the fixture for the window's life. Null
    // when one could not be added.
    SCA_SearchRuleSet* CustomLists(std::initializer_list<std::pair<const char*, const char*>> lists)
    {
        m_factory = std::make_unique<SCA_SearchRuleFactory>(m_fx.User(), 1);
        m_custom = std::make_unique<SCA_SearchRuleSet>(m_fx.User());
        for (const auto& [name, extension] : lists) {
            SCA_SearchRuleExt rule;
            rule.SetExtData(extension);
            if (!m_custom->AddRuleList(name, m_factory.get(), &rule))
                return nullptr;
        }
        return m_custom.get();
    }

    // Saves through the dialog as a user does; the messages shown.
    QStringList Save(SCA_DupResultsDlg& window, const SaveChoice& choice)
    {
        Router router([&](QWidget* w) { return AnswerSave(w, choice); });
        window.SaveReport();
        if (!router.unexpected.isEmpty())
            qWarning("unexpected windows: %s", qPrintable(router.unexpected.join(",")));
        return router.messages;
    }

    // "Export Reports ..." from the category list's menu, as a user picks it,
    // into the directory; the texts of the boxes answered in turn.
    QStringList ExportReportsFromMenu(SCA_DupResultsDlg& window, const QString& dir,
                                      QList<QMessageBox::StandardButton> answers = {})
    {
        BoxAnswers boxes(&window, std::move(answers));
        QTimer dialogs;
        dialogs.setInterval(10);
        QObject::connect(&dialogs, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<SCA_SaveReportBatchDlg*>(QApplication::activeModalWidget())) {
                d->GetDirEdit()->setText(dir);
                d->accept();
            }
        });
        dialogs.start();
        // A timer of its own picks the entry: the export runs inside its
        // handler while the others answer the export's windows.
        gui_test::MenuEntryPicker menus("Export Reports ...");
        QTreeWidget* list = window.GetClsView();
        const QPoint at = list->visualItemRect(list->currentItem()).center();
        // A mouse's menu request reaches a list through its viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        return boxes.texts;
    }

    // Opens the category list's menu as a mouse does and reads its "Export
    // Categories" entries (a separator reads ""); picks the entry of that
    // text, if any, as the menu closes.
    QStringList CategoryExportEntries(SCA_DupResultsDlg& window, const QString& pick)
    {
        QStringList texts;
        QTimer menus;
        menus.setInterval(10);
        QObject::connect(&menus, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menus.stop();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (!a->menu() || a->text() != "Export Categories")
                    continue;
                for (QAction* e : a->menu()->actions()) {
                    texts << e->text();
                    if (!pick.isEmpty() && e->text() == pick)
                        chosen = e;
                }
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        menus.start();
        QTreeWidget* list = window.GetClsView();
        const QPoint at = list->visualItemRect(list->currentItem()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        return texts;
    }

    // Clicks the window's Save, picks the format, types the name (or pastes
    // it whole with Ctrl+V) and clicks the dialog's Save, as a user does
    // (Escape when the dialog stays open); the texts of the boxes, answered
    // Yes, and the format the dialog showed once the name was in.
    QStringList SaveByTyping(SCA_DupResultsDlg& window, const QString& chosen, const QString& path, bool paste,
                             QString* shown)
    {
        QPointer<SCA_DupSaveReportDlg> seen;
        BoxAnswers boxes(&window, {QMessageBox::Yes});
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<SCA_DupSaveReportDlg*>(QApplication::activeModalWidget());
            if (!d || seen == d)
                return;
            seen = d;
            gui_test::Choose(d->GetFormatCombo(), chosen);
            if (paste) {
                QApplication::clipboard()->setText(path);
                d->GetFileName()->setFocus();
                d->GetFileName()->selectAll();
                QTest::keyClick(d->GetFileName(), Qt::Key_V, Qt::ControlModifier);
            } else {
                gui_test::Type(d->GetFileName(), path);
            }
            *shown = d->GetFormatCombo()->currentText();
            gui_test::Click(d->GetSaveButton());
            if (d->isVisible())
                QTest::keyClick(d, Qt::Key_Escape);
        });
        poll.start();
        gui_test::Click(window.GetButton("Save"));
        poll.stop();
        return boxes.texts;
    }

    // Highlights the rows, the last one current.
    static void Highlight(QTreeWidget* view, const QList<QTreeWidgetItem*>& rows)
    {
        view->clearSelection();
        for (QTreeWidgetItem* r : rows)
            r->setSelected(true);
        view->setCurrentItem(rows.last(), 0, QItemSelectionModel::NoUpdate);
    }

    // Right-clicks the list's current row and walks its menu with the keys
    // a user presses: each entry of path in turn (a submenu's title opens
    // it, the last entry is picked); the texts of the boxes it raised,
    // answered.
    static QStringList PickFromRowMenu(QTreeWidget* list, const QStringList& path)
    {
        Router router;
        int step = 0;
        QPointer<QMenu> walked;
        QTimer keys;
        keys.setInterval(10);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu == walked || step >= path.size())
                return;
            walked = menu;
            for (QAction* a : menu->actions())
                if (a->text() == path[step] && a->isEnabled()) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, ++step < path.size() ? Qt::Key_Right : Qt::Key_Return);
                    return;
                }
            step = path.size();
            menu->close();
        });
        keys.start();
        const QPoint at = list->visualItemRect(list->currentItem()).center();
        // A mouse's menu request reaches a list through its viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        if (!router.unexpected.isEmpty())
            qWarning("unexpected windows: %s", qPrintable(router.unexpected.join(",")));
        return router.messages;
    }

private slots:
    void init()
    {
        QVERIFY(m_fx.Init());
        m_outDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_outDir->isValid());
    }

    // The main path: a search, its window, the save dialog clicked to HTML
    // and to the native format; the HTML parses and names every duplicate,
    // the native file loads back with the same sets.
    void MainPathHtmlAndNative()
    {
        QVERIFY(m_fx.Write(HostileTree()));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), 6u);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);

        const std::string html = Out("main.html");
        QCOMPARE(Save(*window, {QString::fromStdString(html), "HTML Format", "Detailed Duplicate Files Report"}),
                 QStringList());
        const QString text = ParsedText(html, "html");
        for (const QString& name : kShownNames)
            QVERIFY2(text.contains(HtmlShown(name)), qPrintable(name));

        const std::string native = Out("main.bkr");
        QCOMPARE(Save(*window, {QString::fromStdString(native), "BKR Format", "Statistics Summary Report"}),
                 QStringList());
        SCA_DupReport loaded(m_fx.Product(), m_fx.User(), nullptr);
        SCA_ULONG error = 0;
        QVERIFY(loaded.Load(native.c_str(), nullptr, 1, &error));
        QCOMPARE(SetsOf(&loaded), SetsOf(report));
    }

    void EveryFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("parser");
        // clang-format off
        QTest::newRow("html detailed") << "HTML Format" << "Detailed Duplicate Files Report" << "r.html" << "html";
        QTest::newRow("html compact") << "HTML Format" << "Compact Duplicate Files Report" << "c.html" << "html";
        QTest::newRow("text") << "Text Format" << "Detailed Duplicate Files Report" << "r.txt" << "text";
        QTest::newRow("csv") << "CSV Format" << "Detailed Duplicate Files Report" << "r.csv" << "csv";
        QTest::newRow("xml") << "XML Format" << "Detailed Duplicate Files Report" << "r.xml" << "xml";
        QTest::newRow("json") << "JSON Format" << "Detailed Duplicate Files Report" << "r.json" << "json";
        QTest::newRow("xlsx") << "Excel Format" << "Detailed Duplicate Files Report" << "r.xlsx" << "xlsx";
        QTest::newRow("pdf") << "PDF Format" << "Detailed Duplicate Files Report" << "r.pdf" << "pdf";
        QTest::newRow("summary json") << "JSON Format" << "Statistics Summary Report" << "s.json" << "json";
        // clang-format on
    }

    // Every format saved from the window reads back with its parser and
    // names the duplicates (a summary holds only the counts).
    void EveryFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(QString, parser);
        QVERIFY(m_fx.Write(HostileTree()));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        const std::string path = Out(file);
        QCOMPARE(Save(*window, {QString::fromStdString(path), format, type}), QStringList());
        QVERIFY(Exists(path));
        QString text;
        if (parser == "pdf") {
            QByteArray out;
            QCOMPARE(Run("pdftotext", {QString::fromStdString(path), "-"}, &out), 0);
            text = QString::fromUtf8(out);
        } else {
            text = ParsedText(path, parser.toUtf8().constData());
        }
        QVERIFY2(!text.startsWith("<parse failed>"), qPrintable(file));
        if (type == "Statistics Summary Report") {
            // A summary names each set by its original only: of two equal
            // files one is named, whichever the set holds as its original.
            QVERIFY2(text.contains("eq.csv") != text.contains("=SUM(A1).csv"), qPrintable(text));
            return;
        }
        // A compact report names one file per set. Text, sheets and PDF
        // show control characters in their own way (escaped or dropped);
        // HTML shows a tab escaped.
        const bool compact = type == "Compact Duplicate Files Report";
        const bool plain = parser == "csv" || parser == "xml" || parser == "json";
        for (int i = 0; i + 1 < kShownNames.size(); i += 2) {
            const QString& a = kShownNames[i];
            const QString& b = kShownNames[i + 1];
            auto shown = [&](const QString& name) {
                if (parser == "html")
                    return text.contains(HtmlShown(name));
                return text.contains(name) || (!plain && name.contains('\t'));
            };
            if (compact)
                QVERIFY2(shown(a) || shown(b), qPrintable(file + ": " + a));
            else
                QVERIFY2(shown(a) && shown(b), qPrintable(file + ": " + a + " / " + b));
        }
    }

    // Compression puts "r.html" into "r.html.zip" (a zip name stays), the
    // native format never compresses, an empty title gives the default.
    void CompressionAndTitle()
    {
        QVERIFY(m_fx.Write(HostileTree()));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);

        // An empty title (an emptied field keeps it) gives the default one.
        report->SetReportTitle("");
        SaveChoice zipped{QString::fromStdString(Out("r.html")), "HTML Format", "Detailed Duplicate Files Report", true,
                          ""};
        QCOMPARE(Save(*window, zipped), QStringList());
        QVERIFY(!Exists(Out("r.html")));
        QVERIFY(Exists(Out("r.html.zip")));
        QByteArray listing;
        QCOMPARE(Run("unzip", {"-l", QString::fromStdString(Out("r.html.zip"))}, &listing), 0);
        QVERIFY(listing.contains(".html"));
        QCOMPARE(QString(report->GetReportTitle()), QString("Duplicate Files Search Report"));

        SaveChoice keeps{QString::fromStdString(Out("k.ZIP")), "HTML Format", "Detailed Duplicate Files Report", true};
        QCOMPARE(Save(*window, keeps), QStringList());
        QVERIFY(Exists(Out("k.ZIP")));
        QVERIFY(!Exists(Out("k.ZIP.zip")));

        SaveChoice native{QString::fromStdString(Out("n.bkr")), "BKR Format", "", true, "Mine"};
        // The check box is disabled for the native format: it reads as off.
        QCOMPARE(Save(*window, native), QStringList());
        QVERIFY(Exists(Out("n.bkr")));
        QVERIFY(!Exists(Out("n.bkr.zip")));
        QCOMPARE(QString(report->GetReportTitle()), QString("Mine"));
    }

    // A title that reads as another unless shown escaped (a byte that is
    // not UTF-8, a direction mark, a backslash) shows in the one shown form
    // in the save dialog; saved as it shows, the report keeps its bytes.
    void TitleShowsEscapedAndSavesUnchanged()
    {
        QVERIFY(m_fx.Write(HostileTree()));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        const std::string title = "caf\xe9 \xe2\x80\xae"
                                  "eltit\\x";
        report->SetReportTitle(title.c_str());
        QString shown;
        Router router([&](QWidget* w) {
            auto* d = qobject_cast<SCA_DupSaveReportDlg*>(w);
            if (!d)
                return false;
            gui_test::Choose(d->GetFormatCombo(), "BKR Format");
            d->GetFileName()->setText(QString::fromStdString(Out("titled.bkr")));
            gui_test::Click(d->GetAdvancedButton());
            shown = d->GetOptionsPanel()->GetTitle()->text();
            gui_test::Click(d->GetSaveButton());
            return true;
        });
        gui_test::Click(window->GetButton("Save"));
        QCOMPARE(router.unexpected, QStringList());
        QCOMPARE(shown, QString("caf\\xe9 \\u202eeltit\\\\x"));
        QVERIFY(Exists(Out("titled.bkr")));
        QCOMPARE(std::string(report->GetReportTitle()), title);
    }

    // A save that fails leaves the file that was there as it was.
    void FailedSaveKeepsTarget()
    {
        QVERIFY(m_fx.Write(HostileTree()));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        // A path longer than the limit is refused whole, and the user is
        // told.
        const std::string longPath = Out("") + std::string(4100, 'a') + ".html";
        const QStringList shown = Save(*window, {QString::fromStdString(longPath), "HTML Format", ""});
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Cannot save report file - " + QString::fromStdString(Out(""))),
                 qPrintable(shown[0].left(200)));
        QVERIFY(!Exists(longPath));
    }

    // "No data to display." for charts of a report without duplicates, "No
    // slides to display." for one without files.
    void NothingToShow()
    {
        QVERIFY(m_fx.Write({{"u/a", "one", 1, 1}, {"u/b", "two", 1, 1}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QVERIFY(!window->GetButton("Charts")->isEnabled());
        QAction action("x");
        action.setData(QVariant::fromValue<qulonglong>(100));
        {
            Router router;
            window->ChartsMenuTriggered(&action);
            QCOMPARE(router.messages, QStringList{"No data to display."});
        }
        // Files without duplicates still offer slides: the selection opens.
        {
            Router router([](QWidget* w) {
                return qobject_cast<SCA_SlidesSelectDlg*>(w) && (static_cast<QDialog*>(w)->reject(), true);
            });
            window->ViewSlides();
            QCOMPARE(router.messages, QStringList());
            QCOMPARE(router.unexpected, QStringList());
        }
        window.reset();
        SCA_DupReport empty(m_fx.Product(), m_fx.User(), nullptr);
        auto none = Open(&empty);
        QVERIFY(none);
        Router router;
        none->ViewSlides();
        QCOMPARE(router.messages, QStringList{"No slides to display."});
    }

    // Cancel pressed while the slides are built: the build is stopped, the
    // user is told, no slide view opens and the builder's thread is gone.
    // The cancel is queued when the progress dialog shows, ahead of its
    // first look at the build, which takes at least a tenth of a second per
    // chosen mode (it waits that long on its stop event after each).
    void CancelledSlides()
    {
        auto window = OpenStandard();
        QVERIFY(window);
        const int threadsBefore = ThreadCount();
        int progressShown = 0;
        ShowHook cancel([&](QWidget* w) {
            if (!qobject_cast<SCA_LoaderProgressDlg*>(w))
                return;
            ++progressShown;
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
        Router router([](QWidget* w) {
            auto* select = qobject_cast<SCA_SlidesSelectDlg*>(w);
            if (!select)
                return false;
            // Every mode stays ticked: the longest build.
            select->accept();
            return true;
        });
        window->ViewSlides();
        QCOMPARE(progressShown, 1);
        QCOMPARE(router.messages, QStringList{"Operation Canceled"});
        QCOMPARE(router.unexpected, QStringList());
        QCOMPARE(ThreadCount(), threadsBefore);
    }

    // Ok over an empty choice stays in its window and says why: "Export
    // Reports ..." without a directory, the slides with none ticked ("Clear
    // All" first). The user then cancels; nothing was made.
    void EmptyChoiceIsRefusedWithItsReason_data()
    {
        QTest::addColumn<bool>("slides");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Export Reports without a directory") << false << "Select a directory to save the reports to.";
        QTest::newRow("Select Slides with none ticked") << true << "Select at least one slide to display.";
    }

    void EmptyChoiceIsRefusedWithItsReason()
    {
        QFETCH(bool, slides);
        QFETCH(QString, reason);
        auto window = OpenStandard();
        QVERIFY(window);
        auto press = [](QWidget* dialog, const QString& text) {
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == text && b->isVisible()) {
                    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
                    return true;
                }
            return false;
        };
        bool refused = false, stayed = false;
        QStringList said;
        Router router([&](QWidget* w) {
            const bool ours = slides ? qobject_cast<SCA_SlidesSelectDlg*>(w) != nullptr
                                     : qobject_cast<SCA_SaveReportBatchDlg*>(w) != nullptr;
            if (!ours)
                return false;
            const bool empty = slides ? press(w, "Clear All")
                                      : static_cast<SCA_SaveReportBatchDlg*>(w)->GetDirEdit()->text().isEmpty();
            // The refusal's box is answered while Ok waits (the router's
            // own timer waits for this handler to return).
            QTimer boxes;
            boxes.setInterval(10);
            QObject::connect(&boxes, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    said << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            });
            boxes.start();
            refused = empty && press(w, "Ok");
            boxes.stop();
            stayed = w->isVisible();
            press(w, "Cancel");
            return true;
        });
        if (slides) {
            QTest::mouseClick(window->GetButton("Slides"), Qt::LeftButton);
        } else {
            gui_test::MenuEntryPicker menus("Export Reports ...");
            QTreeWidget* list = window->GetClsView();
            list->setCurrentItem(list->topLevelItem(0));
            const QPoint at = list->visualItemRect(list->currentItem()).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        }
        QVERIFY(refused);
        QVERIFY(stayed);
        QCOMPARE(said, QStringList{reason});
        QCOMPARE(router.messages, QStringList());
        QCOMPARE(router.unexpected, QStringList());
        QVERIFY(QDir(QString::fromStdString(Out(""))).entryList(QDir::Files).isEmpty());
    }

    // The Charts menu holds 21 modes in its groups; an extension chart opens
    // a pie of two charts, a year chart a bar chart whose years span at most
    // the current year and the 15 before.
    void Charts()
    {
        auto window = OpenStandard();
        QVERIFY(window);
        QMenu* menu = window->GetButton("Charts")->menu();
        QVERIFY(menu);
        QList<QAction*> modes;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                modes << a;
        QCOMPARE(modes.size(), 21);
        QCOMPARE(modes.first()->text(), QString("Duplicate Files Per Category ..."));
        QCOMPARE(modes.first()->data().toULongLong(), 101ull);
        QCOMPARE(modes.last()->data().toULongLong(), 123ull);
        QVERIFY(menu->actions().last()->isSeparator());

        auto chartOf = [&](SCA_ULONG code, QStringList* tabs, bool* bars) {
            QAction* action = nullptr;
            for (QAction* a : modes)
                if (a->data().toULongLong() == code)
                    action = a;
            Router router([&](QWidget* w) {
                auto* chart = qobject_cast<SCA_ChartDlg*>(w);
                if (!chart)
                    return false;
                *bars = qobject_cast<SCA_BarsChartDlg*>(w) != nullptr;
                QTabWidget* t = chart->GetTabs();
                for (int i = 0; t && i < t->count(); ++i)
                    *tabs << t->tabText(i);
                chart->reject();
                return true;
            });
            window->ChartsMenuTriggered(action);
            QCOMPARE(router.unexpected, QStringList());
        };
        QStringList tabs;
        bool bars = true;
        chartOf(100, &tabs, &bars);
        QCOMPARE(tabs.size(), 2);
        QVERIFY(!bars);
        tabs.clear();
        chartOf(118, &tabs, &bars);
        QCOMPARE(tabs.size(), 2);
        QVERIFY(bars);
    }

    // With a category filter clicked on, a save holds the sets the filter
    // passes, and a chart counts exactly what the category list shows for
    // the chosen category, nothing an earlier filter left on the files.
    void FilterReachesSavesAndCharts()
    {
        auto window = OpenStandard();
        QVERIFY(window);
        QVERIFY(gui_test::ChooseMode(*window, 100));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && gui_test::CategoryRow(*window, "MP3 Files"), kWaitMs);

        auto filterOn = [&](const QString& name) {
            QTreeWidget* list = window->GetClsView();
            QTreeWidgetItem* row = gui_test::CategoryRow(*window, name);
            QVERIFY(row);
            list->scrollToItem(row);
            // Chosen with a click, applied with a double click.
            const QPoint at = list->visualItemRect(row).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY(row->isSelected() && list->selectedItems().size() == 1);
            QTRY_VERIFY_WITH_TIMEOUT(window->IsFilterActive() && !window->IsDisplayRunning(), kWaitMs);
        };
        // The chart of mode 100: the non-zero values of both charts by label.
        auto chart = [&](std::map<QString, SCA_UINT64>* space, std::map<QString, SCA_UINT64>* files) {
            QAction* entry = nullptr;
            for (QAction* a : window->GetButton("Charts")->menu()->actions())
                if (a->data().toULongLong() == 100)
                    entry = a;
            QVERIFY(entry);
            Router router([&](QWidget* w) {
                auto* dialog = qobject_cast<SCA_ChartDlg*>(w);
                if (!dialog)
                    return false;
                SCA_ChartList* list = dialog->GetChartList();
                for (const tagSCA_CHART_VALUE& v : list->GetHead()->element->GetValues())
                    if (v.value)
                        (*space)[QString::fromUtf8(v.label)] = v.value;
                for (const tagSCA_CHART_VALUE& v : list->GetTail()->element->GetValues())
                    if (v.value)
                        (*files)[QString::fromUtf8(v.label)] = v.value;
                dialog->reject();
                return true;
            });
            entry->trigger();
            QCOMPARE(router.unexpected, QStringList());
        };
        auto listed = [&](const QString& name, SCA_UINT64* space, SCA_UINT64* files) {
            tagSCA_CLS_CATEGORY* cat = SCA_DupResultsDlg::CategoryOf(gui_test::CategoryRow(*window, name));
            QVERIFY(cat);
            *space = cat->diskSpace;
            *files = cat->fileCount;
        };

        // "TXT Files": both files of the docs set and the text of the music
        // set, three files in two sets.
        filterOn("TXT Files");
        SCA_UINT64 txtSpace = 0, txtFiles = 0;
        listed("TXT Files", &txtSpace, &txtFiles);
        QCOMPARE(txtFiles, SCA_UINT64{3});
        std::map<QString, SCA_UINT64> space, files;
        chart(&space, &files);
        QCOMPARE(files, (std::map<QString, SCA_UINT64>{{"TXT Files", txtFiles}}));
        QCOMPARE(space, (std::map<QString, SCA_UINT64>{{"TXT Files", txtSpace}}));

        // The save button, the dialog filled and saved as a user does.
        const std::string saved = Out("filtered.txt");
        QStringList shown;
        {
            SaveChoice choice{QString::fromStdString(saved), "Text Format", "Detailed Duplicate Files Report"};
            Router router([&](QWidget* w) { return AnswerSave(w, choice); });
            gui_test::Click(window->GetButton("Save"));
            QCOMPARE(router.unexpected, QStringList());
            shown = router.messages;
        }
        QCOMPARE(shown, QStringList());
        const QString text = ParsedText(saved, "txt");
        for (const char* name : {"docs/a.txt", "docs/copy/a.txt", "music/c.mp3", "music/c.txt"})
            QVERIFY2(text.contains(QString::fromUtf8(name)), name);
        for (const char* name : {"b.jpg", "x.bin", "quotes/q"})
            QVERIFY2(!text.contains(QString::fromUtf8(name)), name);

        // Another category: its own figures only.
        filterOn("MP3 Files");
        SCA_UINT64 mp3Space = 0, mp3Files = 0;
        listed("MP3 Files", &mp3Space, &mp3Files);
        space.clear();
        files.clear();
        chart(&space, &files);
        QCOMPARE(files, (std::map<QString, SCA_UINT64>{{"MP3 Files", mp3Files}}));
        QCOMPARE(space, (std::map<QString, SCA_UINT64>{{"MP3 Files", mp3Space}}));
    }

    void CategoryDocuments_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("parser");
        // clang-format off
        QTest::newRow("html") << 0 << "c.html" << "html";
        QTest::newRow("text") << 1 << "c.txt" << "text";
        QTest::newRow("csv") << 2 << "c.csv" << "csv";
        QTest::newRow("xml") << 5 << "c.xml" << "xml";
        QTest::newRow("pdf") << 6 << "c.pdf" << "pdf";
        QTest::newRow("xlsx") << 9 << "c.xlsx" << "xlsx";
        QTest::newRow("json") << 14 << "c.json" << "json";
        // clang-format on
    }

    // The category document of each format parses and holds the title, the
    // mode, every category with a hostile name, largest first.
    void CategoryDocuments()
    {
        QFETCH(int, slot);
        QFETCH(QString, file);
        QFETCH(QString, parser);
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet* custom = CustomLists({{"<&>\"'=pics", "jpg"}, {"../texts", "txt"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() == 3, kWaitMs);

        const std::string path = Out(file);
        Router router([&](QWidget* w) { return AnswerFile(w, QString::fromStdString(path)); });
        switch (slot) {
        case 0: window->ClsExportCategoriesHtml(); break;
        case 1: window->ClsExportCategoriesText(); break;
        case 2: window->ClsExportCategoriesCsv(); break;
        case 5: window->ClsExportCategoriesXml(); break;
        case 6: window->ClsExportCategoriesPdf(); break;
        case 9: window->ClsExportCategoriesExcel(); break;
        case 14: window->ClsExportCategoriesJson(); break;
        }
        QCOMPARE(router.unexpected, QStringList());
        QCOMPARE(router.messages, QStringList{"Operation Successfully Completed"});
        QString text;
        if (parser == "pdf") {
            QByteArray out;
            QCOMPARE(Run("pdftotext", {"-raw", QString::fromStdString(path), "-"}, &out), 0);
            text = QString::fromUtf8(out);
        } else {
            text = ParsedText(path, parser.toUtf8().constData());
        }
        QVERIFY2(!text.startsWith("<parse failed>"), qPrintable(file));
        QVERIFY(text.contains("Duplicate Files Categories"));
        // Pictures (three of 150,000 bytes) before the texts (two of 3,000)
        // before the rest.
        const int pics = text.indexOf("<&>\"'=pics");
        const int txt = text.indexOf("../texts");
        QVERIFY2(pics >= 0 && txt > pics, qPrintable(text.left(600)));
    }

    // A classification that has not finished (here: none run) gives no
    // document.
    void NoCategoriesBeforeClassification()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupResultsDlg window(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, report);
        Router router;
        window.ClsExportCategoriesJson();
        QCOMPARE(router.messages, QStringList{"No file categories to export."});
    }

    void TableExports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }

    // Two sets of three files into a table: six rows with the paths exactly
    // (an apostrophe kept, a Latin-1 name in the escaped form that leads
    // back to its bytes), a name that is not a plain name refused with
    // nothing written, a second export into a mixed-case name appends;
    // categories go into a table of their own.
    void TableExports()
    {
        QFETCH(QString, kind);
        std::string conn;
        std::string pgName;
        SCA_SqlInterface admin;
        if (kind == "sqlite") {
            conn = "Driver=SQLite3;Database=" + Out("t.db") + ";Timeout=30000";
        } else {
            const QByteArray dsn = qgetenv("PELMR_PG_DSN");
            if (dsn.isEmpty())
                QSKIP("no PostgreSQL server (PELMR_PG_DSN not set; ./test.sh starts one)");
            char error[1024] = "";
            QVERIFY2(admin.Connect(dsn.constData(), nullptr, nullptr, error, sizeof(error)), error);
            pgName = "pelmr_x_" + std::to_string(::getpid());
            SCA_ULONG st = 0;
            admin.CreateSqlStatement(&st);
            admin.ExecuteSqlStatement(st, ("DROP DATABASE IF EXISTS " + pgName + ";").c_str());
            QVERIFY(admin.ExecuteSqlStatement(st, ("CREATE DATABASE " + pgName + ";").c_str()));
            admin.DeleteSqlStatement(st);
            for (const QString& part : QString::fromUtf8(dsn).split(';', Qt::SkipEmptyParts))
                if (!part.startsWith("Database=", Qt::CaseInsensitive))
                    conn += part.toStdString() + ";";
            conn += "Database=" + pgName;
        }
        QVERIFY(m_fx.Write({{"t/it's one.dat", std::string(1000, 'a'), 1, 1},
                            {"t/tw\xf6.dat", std::string(1000, 'a'), 1, 1},
                            {"t/three.dat", std::string(1000, 'a'), 1, 1},
                            {"u/x.bin", std::string(2000, 'b'), 2, 2},
                            {"u/y.bin", std::string(2000, 'b'), 2, 2},
                            {"u/z.bin", std::string(2000, 'b'), 2, 2}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), 2u);
        m_fx.User()->SetEnableOdbc(1);
        m_fx.User()->SetOdbcDataSource(conn.c_str());
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 2);
        Highlight(tree, {tree->topLevelItem(0), tree->topLevelItem(1)});

        auto exportAs = [&](const char* table, bool categories) {
            Router router([&](QWidget* w) {
                auto* entry = qobject_cast<SCA_EntryDlg*>(w);
                if (!entry)
                    return false;
                entry->GetEdit(0)->setText(QString::fromUtf8(table));
                entry->accept();
                return true;
            });
            if (categories)
                window->ClsExportToDatabase();
            else
                window->ExportToDatabase();
            if (!router.unexpected.isEmpty())
                qWarning("unexpected: %s", qPrintable(router.unexpected.join(",")));
            return router.messages;
        };
        const QStringList refused = exportAs("t; DROP TABLE x", false);
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0].startsWith("Invalid table name"));
        QCOMPARE(exportAs("MixedCase", false), QStringList{"6 Duplicate Files Exported to SQL Database"});
        QCOMPARE(exportAs("MixedCase", false), QStringList{"6 Duplicate Files Exported to SQL Database"});

        {
            SCA_SqlInterface db;
            char error[1024] = "";
            QVERIFY2(db.Connect(conn.c_str(), nullptr, nullptr, error, sizeof(error)), error);
            QVERIFY(!db.IsTableExists("t"));
            SCA_ULONG st = 0;
            QVERIFY(db.CreateSqlStatement(&st));
            std::string name, owner;
            SCA_ULONG setid = 0;
            QVERIFY(db.ExecuteSqlStatement(st, "SELECT setid, owner, name FROM MixedCase ORDER BY id;"));
            db.BindResultColumn(st, 1, &setid);
            db.BindResultColumn(st, 2, &owner);
            db.BindResultColumn(st, 3, &name);
            std::multiset<std::string> names;
            while (db.GetNextRowData(st) == 1) {
                names.insert(name);
                QCOMPARE(QString::fromStdString(owner), QString("---"));
            }
            QCOMPARE(names.size(), 12u);
            QCOMPARE(names.count(m_fx.Root() + "/t/it's one.dat"), 2u);
            QCOMPARE(names.count(m_fx.Root() + "/t/tw\\xf6.dat"), 2u);
            QCOMPARE(names.count(m_fx.Root() + "/u/z.bin"), 2u);
            db.DeleteSqlStatement(st);
        }

        QTreeWidget* cats = window->GetClsView();
        QVERIFY(cats->topLevelItemCount() >= 2);
        Highlight(cats, {cats->topLevelItem(0), cats->topLevelItem(1)});
        QCOMPARE(exportAs("cats", true), QStringList{"Selected categories exported to the SQL database."});
        {
            SCA_SqlInterface db;
            char error[1024] = "";
            QVERIFY(db.Connect(conn.c_str(), nullptr, nullptr, error, sizeof(error)));
            SCA_ULONG st = 0;
            QVERIFY(db.CreateSqlStatement(&st));
            std::string category;
            SCA_UINT64 fcount = 0, dspace = 0;
            QVERIFY(db.ExecuteSqlStatement(st, "SELECT category, fcount, dspace FROM cats ORDER BY id;"));
            db.BindResultColumn(st, 1, &category);
            db.BindResultColumn(st, 2, &fcount);
            db.BindResultColumn(st, 3, &dspace);
            int rows = 0;
            while (db.GetNextRowData(st) == 1) {
                const tagSCA_CLS_CATEGORY* c = SCA_DupResultsDlg::CategoryOf(cats->topLevelItem(rows));
                QCOMPARE(QString::fromStdString(category), QString::fromUtf8(c->name));
                QCOMPARE(fcount, SCA_UINT64(c->fileCount));
                QCOMPARE(dspace, c->diskSpace);
                ++rows;
            }
            QCOMPARE(rows, 2);
            db.DeleteSqlStatement(st);
        }
        if (!pgName.empty()) {
            window.reset();
            SCA_ULONG st = 0;
            admin.CreateSqlStatement(&st);
            admin.ExecuteSqlStatement(st, ("DROP DATABASE IF EXISTS " + pgName + " WITH (FORCE);").c_str());
            admin.DeleteSqlStatement(st);
        }
    }

    // The clipboard texts, byte for byte: sets numbered in tree order with
    // "*" for the original, categories with four decimals.
    void Clipboard()
    {
        QVERIFY(m_fx.Write({{"c/a.txt", std::string(100, 'a'), 3, 3},
                            {"c/b.txt", std::string(100, 'a'), 3, 3},
                            {"c/it's.dat", std::string(300, 'z'), 4, 4},
                            {"c/z.dat", std::string(300, 'z'), 4, 4}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 2);
        // The current row not highlighted: nothing is copied.
        tree->clearSelection();
        tree->topLevelItem(0)->setSelected(true);
        tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        {
            Router router;
            window->CopyToClipboard();
            QCOMPARE(router.messages, QStringList{"Select one or more duplicate file sets to copy to the clipboard."});
        }
        Highlight(tree, {tree->topLevelItem(0), tree->topLevelItem(1)});
        std::string expected;
        char line[512];
        for (int i = 0; i < 2; ++i) {
            SCA_DupSet* set = SCA_DupResultsDlg::SetOf(tree->topLevelItem(i));
            std::snprintf(line, sizeof(line), "Set #%d - Duplicate Files 2, File Size %llu, Disk Space %llu\n\n", i + 1,
                          static_cast<unsigned long long>(set->GetFileSize()),
                          static_cast<unsigned long long>(set->GetDiskSpace()));
            expected += line;
            for (SCA_DupFileItem& f : *set->GetFileList()) {
                const std::string path = m_fx.Root() + "/c/" + f.element->GetName();
                struct stat st;
                QVERIFY(::stat(path.c_str(), &st) == 0);
                struct tm tm;
                localtime_r(&st.st_mtime, &tm);
                char when[64];
                std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &tm);
                expected +=
                    std::string(f.element == set->GetOriginalFile() ? "*" : "-") + "\t" + path + "\t" + when + "\n";
            }
            expected += "\n";
        }
        QCOMPARE(PickFromRowMenu(tree, {"Copy Duplicate Files to Clipboard"}),
                 QStringList{"Selected information copied to the clipboard."});
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(expected));

        QTreeWidget* cats = window->GetClsView();
        QCOMPARE(cats->topLevelItemCount(), 2);
        Highlight(cats, {cats->topLevelItem(0), cats->topLevelItem(1)});
        QCOMPARE(PickFromRowMenu(cats, {"Export Categories", "Copy To Clipboard"}),
                 QStringList{"Selected categories copied to the clipboard."});
        // 600 of 800 bytes, then 200.
        const QString first = SCA_DupResultsDlg::CategoryOf(cats->topLevelItem(0))->name;
        const QString second = SCA_DupResultsDlg::CategoryOf(cats->topLevelItem(1))->name;
        QCOMPARE(QApplication::clipboard()->text(), first + "\t2\t600\t75.0000\n" + second + "\t2\t200\t25.0000\n");
    }

    // The clipboard holds names as the window shows them: two names that
    // differ in a byte that is not UTF-8 stay two, a direction mark is
    // escaped, and a category named after such an extension too.
    void ClipboardKeepsNamesInTheShownForm()
    {
        const std::string e9 = "c/caf\xe9.t\xe9x", e8 = "c/caf\xe8.t\xe9x", mark = "c/\u200Fmark.t\xe9x";
        QVERIFY(m_fx.Write({{e9, std::string(100, 'a'), 3, 3},
                            {e8, std::string(100, 'a'), 3, 3},
                            {mark, std::string(100, 'a'), 3, 3}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 1);
        Highlight(tree, {tree->topLevelItem(0)});
        QCOMPARE(PickFromRowMenu(tree, {"Copy Duplicate Files to Clipboard"}),
                 QStringList{"Selected information copied to the clipboard."});
        const QString copied = QApplication::clipboard()->text();
        for (const std::string& name : {e9, e8, mark}) {
            const QString shown = QString::fromStdString(SCA_ShownName(m_fx.Root() + "/" + name));
            QVERIFY2(copied.contains("\t" + shown + "\t"), qPrintable(shown + "\n" + copied));
        }
        QVERIFY(!copied.contains(QChar(0xFFFD)));
        QVERIFY(!copied.contains(QChar(0x200F)));

        // The category of the extension ".t\xe9x": its shown name.
        QTreeWidget* cats = window->GetClsView();
        QVERIFY(cats->topLevelItemCount() >= 1);
        Highlight(cats, {cats->topLevelItem(0)});
        QCOMPARE(PickFromRowMenu(cats, {"Export Categories", "Copy To Clipboard"}),
                 QStringList{"Selected categories copied to the clipboard."});
        const char* category = SCA_DupResultsDlg::CategoryOf(cats->topLevelItem(0))->name;
        QVERIFY(category);
        const QString cat = QApplication::clipboard()->text();
        QVERIFY2(cat.startsWith(QString::fromStdString(SCA_ShownName(category)) + "\t"), qPrintable(cat));
        QVERIFY(!cat.contains(QChar(0xFFFD)));
    }

    // A summary names each set by its original, a detailed report every
    // file: both must name the song and nothing of the pictures.
    void BatchExport_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("summary") << "Statistics Summary Report";
        QTest::newRow("detailed") << "Detailed Duplicate Files Report";
    }

    // One report per highlighted category: files named after the
    // categories inside the chosen directory, each with only its sets, the
    // filters cleared after; a category named "../x" stays inside too.
    void BatchExport()
    {
        QFETCH(QString, type);
        QVERIFY(m_fx.WriteStandardTree());
        // The song's copy is a day younger, so the song is its set's original
        // whatever order the search found the two in (a summary names the
        // original only).
        const std::string copy = m_fx.Root() + "/music/c.txt";
        const struct timespec younger[2] = {{std::time(nullptr) - 86400, 0}, {std::time(nullptr) - 19 * 86400, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, copy.c_str(), younger, 0), 0);
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet* custom = CustomLists({{"../x", "jpg"}, {"songs", "mp3"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() == 3, kWaitMs);
        QTreeWidget* cats = window->GetClsView();
        Highlight(cats, {gui_test::CategoryRow(*window, "../x"), gui_test::CategoryRow(*window, "songs")});

        const QString dir = QString::fromStdString(Out("batch"));
        QVERIFY(QDir().mkpath(dir));
        Router router([&](QWidget* w) {
            auto* d = qobject_cast<SCA_SaveReportBatchDlg*>(w);
            if (!d)
                return false;
            d->GetDirEdit()->setText(dir);
            d->GetTypeCombo()->setCurrentIndex(d->GetTypeCombo()->findText(type));
            d->accept();
            return true;
        });
        window->BatchExportReports();
        QCOMPARE(router.unexpected, QStringList());
        QCOMPARE(router.messages, QStringList());
        QVERIFY(!window->IsFilterActive());
        const QStringList made = QDir(dir).entryList(QDir::Files);
        QCOMPARE(made.size(), 2);
        QVERIFY(QDir(QString::fromStdString(Out(""))).entryList(QStringList{"*Report*"}).isEmpty());
        const QString family = QString::fromUtf8(SPP_GetFamilyNameEx(m_fx.Product()->GetProductType()));
        const QString songsFile = dir + "/" + family + " Report songs.html";
        QVERIFY2(made.contains(family + " Report songs.html"), qPrintable(made.join(",")));
        QVERIFY2(made.contains(family + " Report .._x.html"), qPrintable(made.join(",")));
        const QString text = ParsedText(songsFile.toStdString(), "html");
        QVERIFY2(text.contains("c.mp3"), qPrintable(text.left(400)));
        QVERIFY(!text.contains("b.jpg"));
        for (const QString& f : made)
            QVERIFY(!f.contains('/'));
    }

    // "Export Reports ..." of categories named each hostile name: each
    // report file bears its name's bytes (a control and a backslash as '_',
    // a name too long for a file name cut), the title inside shows the name
    // escaped.
    void BatchExportOfCategoriesNamedEachHostileName()
    {
        // A pair of equal files of its own extension for each category.
        const auto& names = pelmr_test::HostileNames();
        std::vector<ResultsFixture::File> files;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string content(500 + 11 * i, static_cast<char>('a' + i));
            const std::string ext = "e" + std::to_string(i);
            files.push_back({"a/f." + ext, content, 10, 10});
            files.push_back({"b/f." + ext, content, 5, 5});
        }
        QVERIFY(m_fx.Write(files));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        m_factory = std::make_unique<SCA_SearchRuleFactory>(m_fx.User(), 1);
        m_custom = std::make_unique<SCA_SearchRuleSet>(m_fx.User());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const pelmr_test::HostileName& n = names[i];
            SCA_SearchRuleExt rule;
            rule.SetExtData(("e" + std::to_string(i)).c_str());
            QVERIFY2(m_custom->AddRuleList(n.bytes.c_str(), m_factory.get(), &rule), n.label);
        }
        auto window = Open(report, m_custom.get());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(
            Settled(*window) && gui_test::CategoryRow(*window, QString::fromStdString(names[0].shown)), kWaitMs);
        QList<QTreeWidgetItem*> rows;
        for (const pelmr_test::HostileName& n : names) {
            QTreeWidgetItem* row = gui_test::CategoryRow(*window, QString::fromStdString(n.shown));
            QStringList shown;
            for (int i = 0; !row && i < window->GetClsView()->topLevelItemCount(); ++i)
                shown << window->GetClsView()->topLevelItem(i)->text(1).toUtf8().toPercentEncoding();
            QVERIFY2(row, qPrintable(QString(n.label) + ": " + shown.join(" | ")));
            rows << row;
        }
        const QString dir = QString::fromStdString(Out("hostile_batch"));
        QVERIFY(QDir().mkpath(dir));
        Highlight(window->GetClsView(), rows);
        QCOMPARE(ExportReportsFromMenu(*window, dir), QStringList());
        const std::string family = SPP_GetFamilyNameEx(m_fx.Product()->GetProductType());
        const std::size_t room = 255 - (family + " Report .html").size();
        std::set<std::string> expected, made;
        for (const pelmr_test::HostileName& n : names) {
            std::string file = n.bytes;
            for (char& c : file)
                if (static_cast<unsigned char>(c) < 0x20 || c == '\\')
                    c = '_';
            file = family + " Report " + file.substr(0, room) + ".html";
            expected.insert(file);
            const std::string text = Content(dir.toStdString() + "/" + file);
            QVERIFY2(text.find("Duplicate Files Report - " + n.shown.substr(0, 200)) != std::string::npos, n.label);
            QVERIFY2(pelmr_test::RawHostileChar(text).empty(), n.label);
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.toStdString()))
            made.insert(e.path().filename().string());
        QVERIFY(made == expected);
    }

    // "Export Reports ..." into a directory of each hostile name, typed as
    // the field shows it: the report goes into that very directory (its
    // bytes), and nowhere else.
    // "Export Reports ..." of two categories whose names differ only past
    // the room of a file name: each gets a file of its own, and an export
    // again asks to replace both, by the names the run writes.
    void BatchExportOfNamesThatMeetPastTheCutKeepsEach()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        const std::string longName(250, 'n');
        const std::string first = longName + "1", second = longName + "2";
        SCA_SearchRuleSet* custom = CustomLists({{first.c_str(), "jpg"}, {second.c_str(), "mp3"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && gui_test::CategoryRow(*window, QString::fromStdString(second)),
                                 kWaitMs);
        QTreeWidget* cats = window->GetClsView();
        const std::filesystem::path dir = Out("meet");
        QVERIFY(std::filesystem::create_directories(dir));
        const auto written = [&] {
            QStringList made;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                made << QString::fromStdString(e.path().filename().string());
            made.sort();
            return made;
        };
        Highlight(cats, {gui_test::CategoryRow(*window, QString::fromStdString(first)),
                         gui_test::CategoryRow(*window, QString::fromStdString(second))});
        QCOMPARE(ExportReportsFromMenu(*window, QString::fromStdString(dir.string())), QStringList());
        const QStringList made = written();
        QCOMPARE(made.size(), 2);
        for (const QString& name : made)
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
        // Again: both files are named in the question, and still two.
        Highlight(cats, {gui_test::CategoryRow(*window, QString::fromStdString(first)),
                         gui_test::CategoryRow(*window, QString::fromStdString(second))});
        const QStringList boxes =
            ExportReportsFromMenu(*window, QString::fromStdString(dir.string()), {QMessageBox::Yes});
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith("2 files of this export already exist"), qPrintable(boxes.first()));
        for (const QString& name : made)
            QVERIFY2(boxes.first().contains(name), qPrintable(boxes.first()));
        QCOMPARE(written(), made);
    }

    void BatchExportIntoADirectoryOfEachName()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet* custom = CustomLists({{"songs", "mp3"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && gui_test::CategoryRow(*window, "songs"), kWaitMs);
        QTreeWidget* cats = window->GetClsView();
        const std::filesystem::path top = Out("names");
        const auto& names = pelmr_test::HostileNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const pelmr_test::HostileName& n = names[i];
            const std::filesystem::path dir = top / std::to_string(i) / n.bytes;
            QVERIFY2(std::filesystem::create_directories(dir), n.label);
            Highlight(cats, {gui_test::CategoryRow(*window, "songs")});
            const QString typed = SCA_ToShownQString(dir.string().c_str());
            QCOMPARE(ExportReportsFromMenu(*window, typed), QStringList());
            QStringList made;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                made << QString::fromStdString(e.path().filename().string());
            QVERIFY2(made.size() == 1 && made.first().endsWith(" Report songs.html"),
                     qPrintable(QString(n.label) + ": " + made.join(",")));
            // Nothing beside the named directory.
            int beside = 0;
            for (const auto& e : std::filesystem::directory_iterator(top / std::to_string(i)))
                beside += e.path().filename() != n.bytes ? 1 : 0;
            QVERIFY2(beside == 0, n.label);
        }
        int numbered = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(top))
            ++numbered;
        QCOMPARE(numbered, static_cast<int>(names.size()));
    }

    // An export into a directory that holds an earlier one's files asks
    // first: No leaves them as they were, Yes replaces them; a directory in
    // place of one file is refused before anything is written.
    void ExportAsksBeforeReplacing()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet* custom = CustomLists({{"pictures", "jpg"}, {"songs", "mp3"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() == 3, kWaitMs);
        QTreeWidget* cats = window->GetClsView();
        const QString dir = QString::fromStdString(Out("batch"));
        QVERIFY(QDir().mkpath(dir));
        const QString family = QString::fromUtf8(SPP_GetFamilyNameEx(m_fx.Product()->GetProductType()));
        const std::string pictureFile = (dir + "/" + family + " Report pictures.html").toStdString();
        const std::string songFile = (dir + "/" + family + " Report songs.html").toStdString();
        auto highlight = [&] {
            Highlight(cats, {gui_test::CategoryRow(*window, "pictures"), gui_test::CategoryRow(*window, "songs")});
        };

        highlight();
        const std::string title = report->GetReportTitle();
        QCOMPARE(ExportReportsFromMenu(*window, dir), QStringList());
        QVERIFY(Content(songFile).find("Duplicate Files Report - songs") != std::string::npos);
        QVERIFY(Content(pictureFile).find("Duplicate Files Report - pictures") != std::string::npos);
        // The report has its own title back, and a later save carries it.
        QCOMPARE(std::string(report->GetReportTitle()), title);
        const std::string later = Out("later.html");
        QCOMPARE(Save(*window, {QString::fromStdString(later), "HTML Format", "Detailed Duplicate Files Report"}),
                 QStringList());
        QVERIFY(Content(later).find(title) != std::string::npos);
        QVERIFY(Content(later).find("Duplicate Files Report - ") == std::string::npos);

        {
            std::ofstream(songFile) << "earlier songs";
        }
        {
            std::ofstream(pictureFile) << "earlier pictures";
        }
        highlight();
        const QStringList asked = ExportReportsFromMenu(*window, dir, {QMessageBox::No});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith("2 files of this export already exist:\n\n"), qPrintable(asked[0]));
        QVERIFY(asked[0].contains(QString::fromStdString(songFile)));
        QVERIFY(asked[0].contains(QString::fromStdString(pictureFile)));
        QVERIFY(asked[0].endsWith("\n\nDo you want to replace them?"));
        QCOMPARE(Content(songFile), std::string("earlier songs"));
        QCOMPARE(Content(pictureFile), std::string("earlier pictures"));
        QVERIFY(!window->IsFilterActive());

        highlight();
        QCOMPARE(ExportReportsFromMenu(*window, dir, {QMessageBox::Yes}), QStringList{asked[0]});
        QVERIFY(Content(songFile).find("Duplicate Files Report - songs") != std::string::npos);
        QVERIFY(Content(pictureFile).find("Duplicate Files Report - pictures") != std::string::npos);

        QVERIFY(QFile::remove(QString::fromStdString(pictureFile)));
        QVERIFY(QDir().mkpath(QString::fromStdString(pictureFile)));
        {
            std::ofstream(songFile) << "earlier songs";
        }
        highlight();
        QCOMPARE(ExportReportsFromMenu(*window, dir),
                 QStringList{QString("\"%1\" is a directory and is not replaced.\nChoose another directory for the "
                                     "reports.")
                                 .arg(QString::fromStdString(pictureFile))});
        QCOMPARE(Content(songFile), std::string("earlier songs"));
        QVERIFY(!window->IsFilterActive());
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    // The report saved into the database once; a second save of the same
    // report is refused with its message and writes nothing.
    void DatabaseSaveTwice()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        const std::string conn = "Driver=SQLite3;Database=" + Out("r.db") + ";Timeout=30000";
        m_fx.User()->SetEnableOdbc(1);
        m_fx.User()->SetOdbcDataSource(conn.c_str());
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        const SaveChoice database{"", "SQL Database", ""};
        QCOMPARE(Save(*window, database), QStringList());
        QCOMPARE(Save(*window, database), QStringList{"This report is already in the database."});
        SCA_SqlInterface db;
        char error[1024] = "";
        QVERIFY(db.Connect(conn.c_str(), nullptr, nullptr, error, sizeof(error)));
        SCA_ULONG st = 0;
        QVERIFY(db.CreateSqlStatement(&st));
        SCA_UINT64 count = 0;
        QVERIFY(db.ExecuteSqlStatement(st, "SELECT COUNT(*) FROM rp_reports;"));
        db.BindResultColumn(st, 1, &count);
        QCOMPARE(db.GetNextRowData(st), 1);
        QCOMPARE(count, SCA_UINT64(1));
        db.DeleteSqlStatement(st);
    }

    void FileSearch_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("hits");
        QTest::newRow("hits") << "jpg" << 2;
        QTest::newRow("no hits") << "nothing" << 0;
    }

    // A file search within the report: its results in the results dialog,
    // or "No search results to display.".
    void FileSearch()
    {
        QFETCH(QString, extension);
        QFETCH(int, hits);
        auto window = OpenStandard();
        QVERIFY(window);
        int shown = -1;
        Router router([&](QWidget* w) {
            if (auto* find = qobject_cast<SCA_FindDialog*>(w)) {
                SCA_SearchRules* rules = find->GetRulesWidget();
                SCA_SearchRule* rule = nullptr;
                if (!rules->GetWorkList()->AddRule(rules->GetFactory(), SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE))
                    return false;
                static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(extension.toUtf8().constData());
                find->accept();
                return true;
            }
            if (auto* results = qobject_cast<SCA_SearchResultsDlg*>(w)) {
                shown = results->GetTree()->topLevelItemCount();
                results->reject();
                return true;
            }
            return false;
        });
        window->SearchFiles();
        QCOMPARE(router.unexpected, QStringList());
        if (hits == 0) {
            QCOMPARE(router.messages, QStringList{"No search results to display."});
            QCOMPARE(shown, -1);
        } else {
            QCOMPARE(router.messages, QStringList());
            QVERIFY2(shown >= hits, qPrintable(QString::number(shown)));
        }
    }

    // A year chart shows the current year and the 15 before it, in order,
    // the empty ones too: a file of 30 years ago has no bar of its own.
    void YearChartSpan()
    {
        QVERIFY(m_fx.Write({{"y/old.txt", std::string(500, 'o'), 30 * 366, 1},
                            {"y/old copy.txt", std::string(500, 'o'), 30 * 366, 1},
                            {"y/new.txt", std::string(700, 'n'), 1, 1},
                            {"y/new copy.txt", std::string(700, 'n'), 1, 1}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QStringList labels;
        Router router([&](QWidget* w) {
            auto* chart = qobject_cast<SCA_BarsChartDlg*>(w);
            if (!chart)
                return false;
            SCA_ChartData* data = nullptr;
            if (chart->GetChartList()->GetHead())
                data = chart->GetChartList()->GetHead()->element;
            // The bars as they are drawn.
            chart->grab();
            if (data)
                for (const tagSCA_CHART_VALUE& v : data->GetDisplay())
                    labels << QString::fromUtf8(v.label);
            chart->reject();
            return true;
        });
        QAction* entry = nullptr;
        for (QAction* a : window->GetButton("Charts")->menu()->actions())
            if (a->data().toULongLong() == 118)
                entry = a;
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(router.unexpected, QStringList());
        tagSCA_DATE today{};
        SCA_GetCurrentDate(&today);
        QStringList sixteen;
        for (int y = today.Year - 15; y <= today.Year; ++y)
            sixteen << QString::number(y);
        QCOMPARE(labels, sixteen);
    }

    void DocumentOverDirectory_data()
    {
        QTest::addColumn<uint>("format");
        for (uint f : {0u, 1u, 2u, 5u, 6u, 9u, 14u})
            QTest::newRow(qPrintable(QString("format %1").arg(f))) << f;
    }

    // A category document that cannot replace its target (here a
    // directory) fails, leaves the target as it was and no temporary file
    // beside it; a path over the limit is refused.
    void DocumentOverDirectory()
    {
        QFETCH(uint, format);
        tagSCA_CLS_CATEGORY cat;
        char name[] = "<&>\"'\t=x";
        cat.name = name;
        cat.fileCount = 2;
        cat.diskSpace = 600;
        SCA_NameHashTable<tagSCA_CLS_CATEGORY*> table;
        QVERIFY(table.AddItem(&cat, cat.name));
        const QString target = QString::fromStdString(Out("target"));
        QVERIFY(QDir().mkpath(target));
        {
            std::ofstream(Out("target/inside")) << "kept";
        }
        SCA_CatExporter exporter(m_fx.Product(), m_fx.User(), 0, 0, 2, 600);
        QCOMPARE(exporter.ExportCategories(&table, "Title", format, target.toUtf8().constData()), 0);
        QCOMPARE(
            QDir(QString::fromStdString(Out(""))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"target"});
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{"inside"});
        const std::string tooLong = Out("") + std::string(4096, 'l');
        QCOMPARE(exporter.ExportCategories(&table, "Title", format, tooLong.c_str()), 0);
        // The same table written where it can be.
        QCOMPARE(exporter.ExportCategories(&table, "Title", format, Out("ok").c_str()), 1);
        QVERIFY(Exists(Out("ok")));
    }

    void SaveDialogCases_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nameEnabled");
        QTest::addColumn<uint>("gotType");
        QTest::addColumn<bool>("compressible");
        // clang-format off
        QTest::newRow("excel replaces html") << "/d/r.html" << "Excel Format" << "Compact Duplicate Files Report"
                                             << "/d/r.xlsx" << true << 1u << false;
        QTest::newRow("no dot gets one") << "/d/report" << "JSON Format" << "Detailed Duplicate Files Report"
                                         << "/d/report.json" << true << 5u << false;
        QTest::newRow("trailing dot") << "/d/report." << "CSV Format" << "Detailed Duplicate Files Report"
                                      << "/d/report.csv" << true << 5u << true;
        QTest::newRow("dot in directory only") << "/d.x/report" << "XML Format" << "Compact Duplicate Files Report"
                                               << "/d.x/report.xml" << true << 1u << true;
        QTest::newRow("empty name stays") << "" << "SQL Database" << "Compact Duplicate Files Report" << ""
                                          << true << 5u << false;
        QTest::newRow("database forces detailed") << "/d/r.html" << "SQL Database" << "Statistics Summary Report"
                                                  << "/d/r.sql" << false << 5u << false;
        QTest::newRow("native forces detailed") << "/d/r.html" << "BKR Format" << "Compact Duplicate Files Report"
                                                << "/d/r.bkr" << true << 5u << false;
        QTest::newRow("summary not compressible") << "/d/r.txt" << "Text Format" << "Statistics Summary Report"
                                                  << "/d/r.txt" << true << 0u << false;
        QTest::newRow("pdf not compressible") << "/d/r.html" << "PDF Format" << "Detailed Duplicate Files Report"
                                              << "/d/r.pdf" << true << 5u << false;
        // clang-format on
    }

    // The dialog's answers per choice: the name follows the format, the
    // database format needs no name, the native and database formats are
    // always detailed, compression only for four formats of two types.
    void SaveDialogCases()
    {
        QFETCH(QString, start);
        QFETCH(QString, format);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(bool, nameEnabled);
        QFETCH(uint, gotType);
        QFETCH(bool, compressible);
        SCA_DupSaveReportDlg dialog(nullptr, m_fx.Product(), m_fx.User(), 1);
        QVERIFY(dialog.InitDialog(nullptr));
        dialog.GetFileName()->setText(start);
        QVERIFY(gui_test::Choose(dialog.GetTypeCombo(), type));
        // The format is chosen after a change, so that a first entry counts.
        gui_test::Choose(dialog.GetFormatCombo(), "HTML Format");
        dialog.GetFileName()->setText(start);
        QVERIFY(gui_test::Choose(dialog.GetFormatCombo(), format));
        QCOMPARE(dialog.GetFileName()->text(), name);
        QCOMPARE(dialog.GetFileName()->isEnabled(), nameEnabled);
        QCOMPARE(dialog.GetBrowseButton()->isEnabled(), nameEnabled);
        gui_test::Click(dialog.GetAdvancedButton());
        QVERIFY(dialog.GetOptionsPanel());
        QCOMPARE(dialog.GetOptionsPanel()->GetCompression()->isEnabled(), compressible);
        dialog.GetOptionsPanel()->GetCompression()->setChecked(true);
        SCA_ULONG gotFormat = 0, got = 0;
        char path[4096];
        QVERIFY(dialog.GetData(&gotFormat, &got, path, sizeof(path)));
        QCOMPARE(uint(got), gotType);
        QCOMPARE(dialog.GetReportOptions()->compression != 0, compressible);
    }

    // The save dialog offers the table's formats in its door's order (the
    // database only where the caller offers it), and browses each file
    // format with the row's caption and filter.
    void SaveDialogOffersTheTablesFormats()
    {
        for (int offerDatabase : {0, 1}) {
            SCA_DupSaveReportDlg dialog(nullptr, m_fx.Product(), m_fx.User(), offerDatabase);
            QComboBox* combo = dialog.GetFormatCombo();
            QStringList shown, expected;
            for (int i = 0; i < combo->count(); ++i)
                shown << QString("%1 %2").arg(combo->itemText(i)).arg(combo->itemData(i).toULongLong());
            for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SAVE_DIALOG))
                if (f->file || offerDatabase)
                    expected << QString("%1 %2").arg(f->formatText).arg(f->code);
            QCOMPARE(shown, expected);
        }
        SCA_DupSaveReportDlg dialog(nullptr, m_fx.Product(), m_fx.User(), 1);
        QVERIFY(dialog.InitDialog(nullptr));
        dialog.show();
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SAVE_DIALOG)) {
            if (!f->file)
                continue;
            QVERIFY(gui_test::Choose(dialog.GetFormatCombo(), f->formatText));
            QVERIFY(dialog.GetFileName()->text().endsWith(QString(".") + f->extension));
            QString caption;
            QStringList filters;
            Router router([&](QWidget* w) {
                auto* chooser = qobject_cast<QFileDialog*>(w);
                if (!chooser)
                    return false;
                caption = chooser->windowTitle();
                filters = chooser->nameFilters();
                chooser->reject();
                return true;
            });
            gui_test::Click(dialog.GetBrowseButton());
            QCOMPARE(router.unexpected, QStringList());
            QCOMPARE(caption, QString(f->saveCaption));
            QCOMPARE(filters, QStringList{f->filter});
        }
    }

    // "Export Categories" offers the table's formats in its door's order,
    // before the database and the clipboard; each entry asks for a file of
    // its format.
    void CategoryMenuOffersTheTablesFormats()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet* custom = CustomLists({{"pictures", "jpg"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && gui_test::CategoryRow(*window, "pictures"), kWaitMs);
        window->GetClsView()->setCurrentItem(gui_test::CategoryRow(*window, "pictures"));

        QStringList expected;
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_CATEGORIES))
            expected << f->exportText;
        expected << ""
                 << "To SQL Database ..."
                 << "Copy To Clipboard";
        QCOMPARE(CategoryExportEntries(*window, QString()), expected);

        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_CATEGORIES)) {
            QStringList filters;
            QString proposed;
            Router router([&](QWidget* w) {
                auto* chooser = qobject_cast<QFileDialog*>(w);
                if (!chooser)
                    return false;
                filters = chooser->nameFilters();
                proposed = chooser->selectedFiles().value(0);
                chooser->reject();
                return true;
            });
            CategoryExportEntries(*window, f->exportText);
            QTRY_VERIFY_WITH_TIMEOUT(!filters.isEmpty(), kWaitMs);
            QCOMPARE(router.unexpected, QStringList());
            QCOMPARE(filters, QStringList{f->filter});
            QVERIFY2(proposed.endsWith(QString(".") + f->extension), qPrintable(proposed));
        }
    }

    // "Export Categories" writes what the typed name says: a typed
    // extension of another format of the menu chooses that format, a name
    // without one gets the entry's, and so does a name whose extension names
    // no format.
    void CategoryExportFollowsTheTypedName_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("starts"); // the file's first bytes
        QTest::newRow("csv entry, json name") << "To CSV Report ..."
                                              << "mismatch.json"
                                              << "mismatch.json"
                                              << "{";
        QTest::newRow("json entry, upper-case csv name") << "To JSON Report ..."
                                                         << "Upper.CSV"
                                                         << "Upper.CSV"
                                                         << "Title,";
        QTest::newRow("csv entry, no extension") << "To CSV Report ..."
                                                 << "plain"
                                                 << "plain.csv"
                                                 << "Title,";
        QTest::newRow("pdf entry, unknown extension") << "To PDF Report ..."
                                                      << "notes.bak"
                                                      << "notes.bak.pdf"
                                                      << "%PDF";
    }

    void CategoryExportFollowsTheTypedName()
    {
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, starts);
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet* custom = CustomLists({{"pictures", "jpg"}});
        QVERIFY(custom);
        auto window = Open(report, custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(gui_test::ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && gui_test::CategoryRow(*window, "pictures"), kWaitMs);
        window->GetClsView()->setCurrentItem(gui_test::CategoryRow(*window, "pictures"));
        const QString dir = QString::fromStdString(Out("categories"));
        QVERIFY(QDir().mkpath(dir));
        bool asked = false;
        Router router([&](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            if (!chooser)
                return false;
            asked = true;
            chooser->setDirectory(dir);
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            if (!name)
                return false;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
            return true;
        });
        CategoryExportEntries(*window, entry);
        QTRY_VERIFY_WITH_TIMEOUT(asked && !QApplication::activeModalWidget(), kWaitMs);
        QCOMPARE(router.unexpected, QStringList());
        QCOMPARE(router.messages, QStringList{"Operation Successfully Completed"});
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{written});
        const std::string content = Content((dir + "/" + written).toStdString());
        QVERIFY2(content.rfind(starts.toStdString(), 0) == 0, content.substr(0, 80).c_str());
    }

    // Empty name: Save warns and the dialog stays; the panel's values
    // survive hiding; an emptied title keeps the last one.
    void SaveDialogPanelAndEmptyName()
    {
        SCA_DupSaveReportDlg dialog(nullptr, m_fx.Product(), m_fx.User(), 0);
        QCOMPARE(dialog.GetFormatCombo()->findText("SQL Database"), -1);
        dialog.InitDialog(nullptr);
        dialog.show();
        gui_test::Click(dialog.GetAdvancedButton());
        QCOMPARE(dialog.size(), QSize(380, 246));
        dialog.GetOptionsPanel()->GetMaxSets()->setValue(77);
        dialog.GetOptionsPanel()->GetTitle()->setText("First");
        gui_test::Click(dialog.GetAdvancedButton());
        QCOMPARE(dialog.size(), QSize(380, 158));
        QCOMPARE(dialog.GetReportOptions()->maxSets, 77u);
        QCOMPARE(QString(dialog.GetReportOptions()->title), QString("First"));
        gui_test::Click(dialog.GetAdvancedButton());
        dialog.GetOptionsPanel()->GetTitle()->clear();
        gui_test::Click(dialog.GetAdvancedButton());
        QCOMPARE(QString(dialog.GetReportOptions()->title), QString("First"));

        dialog.GetFileName()->clear();
        Router router;
        gui_test::Click(dialog.GetSaveButton());
        QTRY_COMPARE(router.messages, QStringList{"Please, specify a report file name."});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
    }

    // Nothing remembered: PDF first, and the proposed name ends in ".pdf";
    // a saved choice comes back through a saved and reloaded configuration.
    void SaveDialogRemembers()
    {
        QCOMPARE(m_fx.User()->GetLastSaveFormat(), -1);
        {
            SCA_DupSaveReportDlg dialog(nullptr, m_fx.Product(), m_fx.User(), 1);
            QCOMPARE(dialog.GetFormatCombo()->currentText(), QString("PDF Format"));
            QVERIFY(dialog.GetFileName()->text().endsWith(".pdf"));
            QVERIFY(dialog.GetFileName()->text().contains("/Duplicate Files Report "));
            gui_test::Choose(dialog.GetFormatCombo(), "JSON Format");
            gui_test::Choose(dialog.GetTypeCombo(), "Statistics Summary Report");
            dialog.show();
            gui_test::Click(dialog.GetSaveButton());
            QCOMPARE(dialog.result(), 1);
        }
        auto reloaded = m_fx.Dialogs().SaveAndReload();
        QVERIFY(reloaded);
        QCOMPARE(reloaded->GetLastSaveFormat(), 14);
        QCOMPARE(reloaded->GetLastSaveType(), 0);
        SCA_DupSaveReportDlg again(nullptr, m_fx.Product(), reloaded.get(), 1);
        QCOMPARE(again.GetFormatCombo()->currentText(), QString("JSON Format"));
        QCOMPARE(again.GetTypeCombo()->currentText(), QString("Statistics Summary Report"));
        QVERIFY(again.GetFileName()->text().endsWith(".json"));
    }

    // The first save of a session: a name typed with an extension chooses
    // that format, and the file holds it; the choice is kept in the
    // program's own settings, not in the report's configuration.
    void FirstSaveFollowsTheTypedName()
    {
        auto window = OpenStandard();
        QVERIFY(window);
        SCA_DupConfigUser settings(m_fx.Product(), nullptr);
        window->SetSettingsUser(&settings);
        const std::string path = Out("first.html");
        QString proposed;
        Router router([&](QWidget* w) {
            auto* d = qobject_cast<SCA_DupSaveReportDlg*>(w);
            if (!d)
                return false;
            proposed = d->GetFileName()->text();
            gui_test::Type(d->GetFileName(), QString::fromStdString(path));
            gui_test::Click(d->GetSaveButton());
            return true;
        });
        gui_test::Click(window->GetButton("Save"));
        QCOMPARE(router.unexpected, QStringList());
        QCOMPARE(router.messages, QStringList());
        QVERIFY2(proposed.endsWith(".pdf"), qPrintable(proposed));
        const QString text = ParsedText(path, "html");
        QVERIFY2(text.contains("a.txt"), qPrintable(text.left(200)));
        QCOMPARE(settings.GetLastSaveFormat(), 0);
        QCOMPARE(m_fx.User()->GetLastSaveFormat(), -1);
    }

    void SaveRefusesWhatItMayNotReplace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("message");
        const QString isDirectory = "\"%1\" is a directory.\nEnter the name of a file to save the report to.";
        QTest::newRow("a directory") << "reports" << true << isDirectory;
        QTest::newRow("a directory with a report's name") << "old.html" << true << isDirectory;
        QTest::newRow("a file of another kind")
            << "notes.doc" << false
            << "The file \"%1\" is not a report of this format and is not replaced.\nEnter another file name.";
    }

    // A typed name that holds a directory or a file a report may not
    // replace: the dialog says so, asks nothing and stays open; nothing on
    // disk changes.
    void SaveRefusesWhatItMayNotReplace()
    {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        QFETCH(QString, message);
        auto window = OpenStandard();
        QVERIFY(window);
        const std::string path = Out(name);
        if (directory)
            QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        else
            std::ofstream(path) << "kept";
        QPointer<SCA_DupSaveReportDlg> dialogSeen;
        bool stayedOpen = false;
        // Two timers: a timer does not fire again while its own handler
        // waits in the box the other one answers.
        BoxAnswers boxes(window.get(), {});
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<SCA_DupSaveReportDlg*>(QApplication::activeModalWidget());
            if (!d || dialogSeen == d)
                return;
            dialogSeen = d;
            gui_test::Choose(d->GetFormatCombo(), "HTML Format");
            gui_test::Type(d->GetFileName(), QString::fromStdString(path));
            gui_test::Click(d->GetSaveButton());
            stayedOpen = d->isVisible() && d->result() == 0;
            QTest::keyClick(d, Qt::Key_Escape);
        });
        poll.start();
        gui_test::Click(window->GetButton("Save"));
        poll.stop();
        QVERIFY(dialogSeen.isNull() || !dialogSeen->isVisible());
        QCOMPARE(boxes.texts, QStringList{message.arg(QString::fromStdString(path))});
        QVERIFY(stayedOpen);
        const QFileInfo after(QString::fromStdString(path));
        QCOMPARE(after.isDir(), directory);
        if (!directory)
            QCOMPARE(Content(path), std::string("kept"));
        QCOMPARE(
            QDir(QString::fromStdString(Out(""))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{name});
    }

    void SaveToTypedZipName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("paste");
        // clang-format off
        QTest::newRow("html in zip over pdf") << "PDF Format" << "x.html.zip" << "HTML Format" << "x.html"
                                              << QByteArray("<") << true;
        QTest::newRow("csv in upper-case zip") << "HTML Format" << "x.csv.ZIP" << "CSV Format" << "x.csv"
                                               << QByteArray() << true;
        QTest::newRow("json in zip") << "HTML Format" << "x.json.zip" << "JSON Format" << "x.json" << QByteArray("{")
                                     << false;
        QTest::newRow("bare zip keeps the chosen format") << "XML Format" << "x.zip" << "XML Format" << "x.xml"
                                                          << QByteArray("<?xml") << false;
        // Formats that cannot be zipped are refused under a zip name before
        // anything is written, as pelimor and a command's save refuse them.
        QTest::newRow("pdf under a zip name") << "HTML Format" << "x.pdf.zip" << "PDF Format" << ""
                                              << QByteArray() << true;
        QTest::newRow("native under a zip name") << "HTML Format" << "x.bkr.zip" << "BKR Format" << ""
                                                 << QByteArray() << false;
        // clang-format on
    }

    // A typed name ending in ".zip", compression off: the dialog shows the
    // format the name before ".zip" says, the file is a ZIP archive holding
    // that one report under the format's extension, and a second save to the
    // name replaces it after the usual question. A format that cannot be
    // zipped is refused with the reason, and nothing is written.
    void SaveToTypedZipName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, entry);
        QFETCH(QByteArray, head);
        QFETCH(bool, paste);
        SCA_DupReport* report = nullptr;
        auto window = OpenStandard(&report);
        QVERIFY(window);
        const std::string path = Out(name);
        const QString file = QString::fromStdString(path);
        auto checkFile = [&] {
            if (entry.isEmpty()) {
                QVERIFY2(QByteArray::fromStdString(Content(path)).startsWith(head), qPrintable(name));
                return;
            }
            QByteArray listing;
            QCOMPARE(Run("unzip", {"-Z1", file}, &listing), 0);
            QCOMPARE(QString::fromUtf8(listing).split('\n', Qt::SkipEmptyParts), QStringList{entry});
            QByteArray inside;
            QCOMPARE(Run("unzip", {"-p", file, entry}, &inside), 0);
            QVERIFY2(!inside.isEmpty() && inside.startsWith(head), inside.left(80).constData());
        };
        QString seen;
        const QStringList first = SaveByTyping(*window, chosen, file, paste, &seen);
        QCOMPARE(seen, shown);
        if (entry.isEmpty()) {
            const QString format = shown.section(' ', 0, 0);
            QCOMPARE(first, QStringList{QString("The report is not saved as \"%1\": a %2 report is not written into a "
                                                "ZIP archive: end the name in .%3.")
                                            .arg(file, format, format.toLower())});
            QCOMPARE(QDir(QString::fromStdString(Out(""))).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QCOMPARE(first, QStringList());
        checkFile();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QDir(QString::fromStdString(Out(""))).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        const ino_t firstInode = InodeOfSaved(path);

        const QStringList again = SaveByTyping(*window, chosen, file, paste, &seen);
        QCOMPARE(again, QStringList{QString("The file \"%1\" already exists.\nDo you want to replace it?").arg(file)});
        QVERIFY(InodeOfSaved(path) != firstInode);
        checkFile();
        QCOMPARE(QDir(QString::fromStdString(Out(""))).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void SaveCompletesNameWithoutExtension_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("pdf") << "PDF Format"
                             << "report"
                             << "report.pdf" << QByteArray("%PDF");
        QTest::newRow("csv") << "CSV Format"
                             << "report"
                             << "report.csv" << QByteArray();
        // A dot anywhere in the name is the user's own extension; the
        // name rule then holds it to the format's.
        QTest::newRow("html in a dotted directory") << "HTML Format"
                                                    << "d.v2/report"
                                                    << "d.v2/report.html" << QByteArray("<");
    }

    // A typed name with no extension is saved under the format's extension,
    // as a command's own save and pelimor complete it; a second save to the
    // same typed name asks before replacing that file, and nothing is ever
    // written under the bare name.
    void SaveCompletesNameWithoutExtension()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, head);
        auto window = OpenStandard();
        QVERIFY(window);
        QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(Out(typed))).path()));
        const std::string path = Out(written);
        QString shown;
        QCOMPARE(SaveByTyping(*window, format, QString::fromStdString(Out(typed)), false, &shown), QStringList());
        QCOMPARE(shown, format);
        QVERIFY2(Exists(path), path.c_str());
        QVERIFY(!Exists(Out(typed)));
        QVERIFY(QByteArray::fromStdString(Content(path)).startsWith(head));
        const ino_t firstInode = InodeOfSaved(path);
        const QStringList again = SaveByTyping(*window, format, QString::fromStdString(Out(typed)), false, &shown);
        QCOMPARE(again, QStringList{QString("The file \"%1\" already exists.\nDo you want to replace it?")
                                        .arg(QString::fromStdString(path))});
        QVERIFY(InodeOfSaved(path) != firstInode);
        QVERIFY(!Exists(Out(typed)));
    }

    void ReplaceQuestionShowsEscapedName_data()
    {
        QTest::addColumn<QString>("label");
        for (const char* label : {"RightToLeftMark", "Escape", "C1Control"})
            QTest::newRow(label) << QString(label);
    }

    // The question before replacing a file shows its name escaped: a
    // direction mark or a control character in it reads as an escape, never
    // as a name it is not.
    void ReplaceQuestionShowsEscapedName()
    {
        QFETCH(QString, label);
        const auto& names = pelmr_test::HostileNames();
        const auto row = std::find_if(names.begin(), names.end(), [&](const auto& n) { return label == n.label; });
        QVERIFY(row != names.end());
        auto window = OpenStandard();
        QVERIFY(window);
        const std::string dir = m_outDir->path().toStdString() + "/";
        const std::string path = dir + row->bytes + ".csv";
        std::ofstream(path) << "kept";
        QString shown;
        const QStringList asked = SaveByTyping(*window, "CSV Format", QString::fromUtf8(path.c_str()), true, &shown);
        const QString question = QString("The file \"%1\" already exists.\nDo you want to replace it?")
                                     .arg(QString::fromStdString(dir + row->shown + ".csv"));
        QCOMPARE(asked, QStringList{question});
        QVERIFY(Content(path) != "kept");
    }

    // A save that fails while the window is maximized is told in a box in
    // front of the window, with the path and what is wrong with its
    // directory; nothing is written.
    void FailedSaveShownInFront()
    {
        QVERIFY(m_fx.WriteStandardTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        const std::string path = Out("missing/r.html");
        BoxAnswers boxes(window.get(), {});
        QTimer dialogs;
        dialogs.setInterval(10);
        QObject::connect(&dialogs, &QTimer::timeout, [&] {
            AnswerSave(QApplication::activeModalWidget(), {QString::fromStdString(path), "HTML Format", ""});
        });
        dialogs.start();
        gui_test::Click(window->GetButton("Save"));
        dialogs.stop();
        QCOMPARE(boxes.texts,
                 QStringList{QString("Cannot save report file - %1\n\n%2: No such file or directory")
                                 .arg(QString::fromStdString(path), QString::fromStdString(Out("missing")))});
        QVERIFY(boxes.allInFront);
        QVERIFY(window->isMaximized());
        QVERIFY(!Exists(Out("missing")));
    }

    // A typed name of a file that exists: the user is asked; No keeps the
    // dialog open and the file as it was, Yes replaces it.
    void SaveAsksBeforeReplacing()
    {
        auto window = OpenStandard();
        QVERIFY(window);
        const std::string path = Out("kept.csv");
        {
            std::ofstream(path) << "kept";
        }
        auto content = [&] {
            std::ifstream in(path);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        QStringList asked;
        QList<QMessageBox::StandardButton> answers{QMessageBox::No, QMessageBox::Yes};
        bool stayedOpen = false;
        QPointer<QWidget> dialogSeen;
        // Two timers: a timer does not fire again while its own handler
        // waits in the question the other one answers.
        QTimer boxes;
        boxes.setInterval(10);
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || answers.isEmpty())
                return;
            asked << box->text();
            box->button(answers.takeFirst())->click();
        });
        boxes.start();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* d = qobject_cast<SCA_DupSaveReportDlg*>(modal);
            if (!d || dialogSeen == d)
                return;
            dialogSeen = d;
            gui_test::Type(d->GetFileName(), QString::fromStdString(path));
            gui_test::Click(d->GetSaveButton());
            stayedOpen = d->isVisible() && d->result() == 0 && content() == "kept";
            gui_test::Click(d->GetSaveButton());
        });
        poll.start();
        gui_test::Click(window->GetButton("Save"));
        poll.stop();
        boxes.stop();
        const QString question =
            QString("The file \"%1\" already exists.\nDo you want to replace it?").arg(QString::fromStdString(path));
        QCOMPARE(asked, (QStringList{question, question}));
        QVERIFY(stayedOpen);
        QVERIFY(content() != "kept" && !content().empty());
    }
};

PELMR_GUI_TEST_MAIN(ResultsExportsTest)
#include "ResultsExportsTest.moc"
