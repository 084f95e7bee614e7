// Every window of a report that shows a file's name, read through its
// widgets as a person reads it: a real search of a tree holding each of the
// hostile names twice (the name and a twin of the same content in another
// directory), shown in the results window and each window it opens. Each
// row is one window; it checks that every name of the table shows in its
// escaped form, that none shows raw and that no text carries a replacement
// character, which would make two names read alike. A picture of each
// window goes to the build tree's hostile_names directory.
#include "HostileNames.h"
#include "ResultsFixture.h"

#include "SCA_SearchRuleExt.h"

#include "SCA_DirEntryDlg.h"
#include "SCA_DupActionView.h"
#include "SCA_DupPreviewDlg.h"
#include "SCA_DupReportInfoDlg.h"
#include "SCA_DupSaveReportDlg.h"
#include "SCA_DupSetDlg.h"
#include "SCA_DupSetFileView.h"
#include "SCA_FindDialog.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_SearchRules.h"
#include "SCA_StatusLabel.h"

// After the core's headers, which use "slots" as a name, as Qt's come.
#include "HostileNameTexts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include <functional>

using gui_test::ResultsFixture;
using gui_test::Settled;
using pelmr_test::HostileName;
using pelmr_test::HostileNames;
using namespace hostile_names;

namespace {

constexpr int kWaitMs = 20000;

// Calls the handler once with each modal window that becomes active while
// it lives; a window left open for long is rejected, so a test fails rather
// than hangs.
class Modals : public QObject {
public:
    explicit Modals(std::function<void(QWidget*)> handler) : m_handler(std::move(handler))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(10);
    }
    int LeftOpen() const { return m_leftOpen; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal != m_current) {
            m_current = modal;
            m_clock.start();
            m_handler(modal);
            return;
        }
        if (m_clock.elapsed() > 60000) {
            ++m_leftOpen;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
        }
    }

    std::function<void(QWidget*)> m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    QElapsedTimer m_clock;
    int m_leftOpen = 0;
};

// A name a person can type as a path: text that is UTF-8 (a line edit holds
// nothing else) without a backslash (a typed path takes it for a '/').
bool Typeable(const HostileName& name)
{
    return QString::fromUtf8(name.bytes).toUtf8().toStdString() == name.bytes &&
           name.bytes.find('\\') == std::string::npos;
}

} // namespace

class HostileNamesWalkTest : public QObject {
    Q_OBJECT

private:
    ResultsFixture m_fx;
    QString m_shots;

    // The pair of each name: "<n>a/<name>" is the older, kept as the
    // original, "<n>b/<name>" the newer.
    bool WriteTree()
    {
        std::vector<ResultsFixture::File> files;
        int i = 0;
        for (const HostileName& n : HostileNames()) {
            const std::string content(1000 + 37 * i, static_cast<char>('a' + i));
            const std::string dir = std::to_string(i);
            files.push_back({dir + "a/" + n.bytes, content, 10, 10});
            files.push_back({dir + "b/" + n.bytes, content, 5, 5});
            ++i;
        }
        return m_fx.Write(files);
    }

    void Shoot(QWidget* widget, const QString& name)
    {
        const QString path = QDir(m_shots).filePath(name + ".png");
        QVERIFY2(widget->grab().save(path, "PNG"), qPrintable(path));
    }

    // Picks the entry of a tool button's menu with a click on the button.
    static void Pick(SCA_DupResultsDlg& window, const char* button, const char* entry)
    {
        gui_test::MenuEntryPicker picker(entry);
        gui_test::Click(window.GetButton(button));
    }

    // Selects each set's newer file and gives the duplicates that action.
    static void MarkDuplicates(SCA_DupResultsDlg& window, const char* action)
    {
        Pick(window, "Select", "Newest Files as Duplicates");
        Pick(window, "Actions", action);
    }

    // The preview's texts: Execute opens it, Close ends it.
    QStringList PreviewTexts(SCA_DupResultsDlg& window, const QString& shot)
    {
        QStringList texts;
        Modals modals([&](QWidget* w) {
            auto* preview = qobject_cast<SCA_DupPreviewDlg*>(w);
            if (!preview) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
            QTimer::singleShot(0, preview, [&, preview] {
                QTRY_VERIFY_WITH_TIMEOUT(preview->GetActionView()->model()->rowCount() > 0, kWaitMs);
                texts = ModelTexts(preview->GetActionView()->model());
                texts << preview->windowTitle();
                Shoot(preview, shot);
                gui_test::Click(preview->GetCloseButton());
            });
        });
        gui_test::Click(window.GetButton("Execute"));
        return texts;
    }

    // Saves the report's statistics summary in that format to path through
    // the Save dialog, as a user does; the texts of the boxes answered.
    QStringList SaveSummary(SCA_DupResultsDlg& window, const QString& format, const QString& path)
    {
        QStringList boxes;
        Modals modals([&](QWidget* w) {
            if (auto* save = qobject_cast<SCA_DupSaveReportDlg*>(w)) {
                QTimer::singleShot(0, save, [save, format, path] {
                    gui_test::Choose(save->GetFormatCombo(), format);
                    gui_test::Choose(save->GetTypeCombo(), "Statistics Summary Report");
                    save->GetFileName()->setText(path);
                    gui_test::Click(save->GetSaveButton());
                });
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxes << box->text();
                gui_test::Click(box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->buttons().first());
            } else if (auto* d = qobject_cast<QDialog*>(w)) {
                d->reject();
            }
        });
        gui_test::Click(window.GetButton("Save"));
        return boxes;
    }

private slots:
    void initTestCase()
    {
        m_shots = QStringLiteral(HOSTILE_NAMES_SHOTS);
        QVERIFY(QDir().mkpath(m_shots));
    }

    void init() { QVERIFY(m_fx.Init()); }

    void EveryWindowShowsNamesEscaped_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* row : {"set list", "set window", "refreshed rows", "shortcut rows", "removal preview",
                                "move to directory", "in-report search", "save replace question", "report info",
                                "clipboard", "summary text", "summary html", "summary pdf"})
            QTest::newRow(row) << QString(row);
    }

    void EveryWindowShowsNamesEscaped()
    {
        QFETCH(QString, window);
        QVERIFY(WriteTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), static_cast<SCA_ULONG>(HostileNames().size()));

        SCA_DupResultsDlg results(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, report);
        results.resize(1100, 600);
        results.show();
        QVERIFY(results.UpdateDialog());
        QTRY_VERIFY_WITH_TIMEOUT(Settled(results), kWaitMs);
        QTreeWidget* sets = results.GetDupView();
        QCOMPARE(sets->topLevelItemCount(), static_cast<int>(HostileNames().size()));
        const QString shot = "SCA_DupResultsDlg_" + QString(window).replace(' ', '_');
        std::function<bool(const HostileName&)> checked = AllNames;
        QStringList texts;

        if (window == "set list") {
            texts = TreeTexts(sets);
            Shoot(&results, shot);
        } else if (window == "set window") {
            // Each set opened with a double click on its row.
            for (int i = 0; i < sets->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = sets->topLevelItem(i);
                sets->scrollToItem(row);
                const QPoint at = sets->visualItemRect(row).center();
                Modals modals([&, i](QWidget* w) {
                    auto* dialog = qobject_cast<SCA_DupSetDlg*>(w);
                    if (!dialog) {
                        if (auto* d = qobject_cast<QDialog*>(w))
                            d->reject();
                        return;
                    }
                    texts << TreeTexts(dialog->GetFileList()) << dialog->windowTitle();
                    if (i + 1 == sets->topLevelItemCount())
                        Shoot(dialog, "SCA_DupSetDlg");
                    dialog->reject();
                });
                QTest::mouseClick(sets->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(sets->viewport(), Qt::LeftButton, {}, at);
                QCOMPARE(modals.LeftOpen(), 0);
            }
        } else if (window == "refreshed rows" || window == "shortcut rows") {
            MarkDuplicates(results, window == "refreshed rows" ? "Delete All Duplicate Files"
                                                               : "Replace Duplicate Files With Shortcuts");
            QTRY_VERIFY_WITH_TIMEOUT(Settled(results), kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!sets->topLevelItem(0)->text(3).isEmpty(), kWaitMs);
            texts = TreeTexts(sets);
            Shoot(&results, shot);
        } else if (window == "removal preview") {
            MarkDuplicates(results, "Delete All Duplicate Files");
            QTRY_VERIFY_WITH_TIMEOUT(Settled(results), kWaitMs);
            texts = PreviewTexts(results, "SCA_DupPreviewDlg");
        } else if (window == "move to directory") {
            // The target is typed into the directory entry and Return takes
            // it; the rows then name it and the preview shows both.
            const std::string target = m_fx.Root() + "/moved";
            QVERIFY(QDir().mkpath(QString::fromStdString(target)));
            Pick(results, "Select", "Newest Files as Duplicates");
            {
                Modals modals([&](QWidget* w) {
                    auto* entry = qobject_cast<SCA_DirEntryDlg*>(w);
                    if (!entry) {
                        if (auto* d = qobject_cast<QDialog*>(w))
                            d->reject();
                        return;
                    }
                    gui_test::Type(entry->GetEdit(), QString::fromStdString(target));
                    Shoot(entry, "SCA_DirEntryDlg_MoveTo");
                    QTest::keyClick(entry->GetEdit(), Qt::Key_Return);
                });
                Pick(results, "Actions", "Move Duplicate Files to Directory ...");
                QCOMPARE(modals.LeftOpen(), 0);
            }
            QTRY_VERIFY_WITH_TIMEOUT(Settled(results), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(sets->topLevelItem(0)->text(3), QString::fromStdString("Move To: " + target),
                                      kWaitMs);
            texts = TreeTexts(sets);
            Shoot(&results, shot);
            const QStringList previewed = PreviewTexts(results, "SCA_DupPreviewDlg_MoveTo");
            QVERIFY(!previewed.isEmpty());
            texts << previewed;
        } else if (window == "in-report search") {
            // A search for the names' extensions finds both copies of each.
            Modals modals([&](QWidget* w) {
                if (auto* find = qobject_cast<SCA_FindDialog*>(w)) {
                    SCA_SearchRules* rules = find->GetRulesWidget();
                    SCA_SearchRule* rule = nullptr;
                    if (rules->GetWorkList()->AddRule(rules->GetFactory(), SCA_RULE_EXTENSIONS, &rule, SCA_NONE,
                                                      SCA_NONE))
                        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("txt;exe");
                    find->accept();
                } else if (auto* found = qobject_cast<SCA_SearchResultsDlg*>(w)) {
                    QTimer::singleShot(0, found, [&, found] {
                        found->resize(1000, 500);
                        texts = TreeTexts(found->GetTree());
                        texts << found->windowTitle();
                        Shoot(found, "SCA_SearchResultsDlg");
                        found->reject();
                    });
                } else if (auto* d = qobject_cast<QDialog*>(w)) {
                    d->reject();
                }
            });
            gui_test::Click(results.GetButton("Search"));
            QCOMPARE(modals.LeftOpen(), 0);
        } else if (window == "save replace question") {
            // Each name typed as the file to save to: the file is there and
            // is no report, and the refusal names it. Only the names a
            // person can type are.
            checked = Typeable;
            for (std::size_t i = 0; i < HostileNames().size(); ++i) {
                const HostileName& n = HostileNames()[i];
                if (!Typeable(n))
                    continue;
                const std::string existing = m_fx.Root() + "/" + std::to_string(i) + "a/" + n.bytes;
                bool typed = false;
                Modals modals([&](QWidget* w) {
                    if (auto* save = qobject_cast<SCA_DupSaveReportDlg*>(w)) {
                        // Active again once the refusal is answered: closed.
                        if (typed) {
                            save->reject();
                            return;
                        }
                        typed = true;
                        QTimer::singleShot(0, save, [save, existing] {
                            // Pasted: typed keys would take a tab or a line
                            // end for a key of the dialog.
                            save->GetFileName()->setText(QString::fromStdString(existing));
                            gui_test::Click(save->GetSaveButton());
                        });
                    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                        texts << box->text();
                        if (n.label == std::string_view("RightToLeftMark"))
                            Shoot(box, "SCA_DupSaveReportDlg_Refusal");
                        gui_test::Click(box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)
                                                                     : box->buttons().first());
                    } else if (auto* d = qobject_cast<QDialog*>(w)) {
                        d->reject();
                    }
                });
                gui_test::Click(results.GetButton("Save"));
                QCOMPARE(modals.LeftOpen(), 0);
            }
        } else if (window == "report info") {
            // A search per name by a command of that name over a directory
            // of that name: Info names both.
            bool pictured = false;
            for (std::size_t i = 0; i < HostileNames().size(); ++i) {
                const HostileName& n = HostileNames()[i];
                const std::string input = "info" + std::to_string(i) + "/" + n.bytes;
                const std::string content(3000 + i, 'i');
                QVERIFY(m_fx.Write(
                    {{input + "/" + n.bytes, content, 10, 10}, {input + "/twin/" + n.bytes, content, 5, 5}}));
                SCA_DupReport* named = m_fx.Search(false, n.bytes, input);
                QVERIFY2(named, n.label);
                SCA_DupResultsDlg info(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, named);
                info.show();
                QVERIFY(info.UpdateDialog());
                QTRY_VERIFY_WITH_TIMEOUT(Settled(info), kWaitMs);
                QStringList shown;
                Modals modals([&](QWidget* w) {
                    auto* dialog = qobject_cast<SCA_DupReportInfoDlg*>(w);
                    if (dialog) {
                        shown << dialog->GetStatusLabel()->GetStatusText() << TreeTexts(dialog->GetPropList());
                        if (!pictured) {
                            Shoot(dialog, "SCA_DupReportInfoDlg");
                            pictured = true;
                        }
                    }
                    if (auto* d = qobject_cast<QDialog*>(w))
                        d->reject();
                });
                gui_test::Click(info.GetButton("Info"));
                QCOMPARE(modals.LeftOpen(), 0);
                QVERIFY2(!shown.isEmpty(), n.label);
                // The command's name and the input's both.
                const QString escaped = QString::fromStdString(n.shown);
                QVERIFY2(shown.first().contains(escaped), qPrintable(shown.first()));
                texts << shown;
            }
        } else if (window == "clipboard") {
            // Every set highlighted and copied through the list's menu.
            sets->selectAll();
            sets->setCurrentItem(sets->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
            QStringList boxes;
            Modals modals([&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    boxes << box->text();
                    gui_test::Click(box->button(QMessageBox::Ok));
                } else if (auto* d = qobject_cast<QDialog*>(w)) {
                    d->reject();
                }
            });
            gui_test::MenuEntryPicker picker("Copy Duplicate Files to Clipboard");
            const QPoint at = sets->visualItemRect(sets->currentItem()).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, sets->viewport()->mapToGlobal(at));
            QApplication::sendEvent(sets->viewport(), &event);
            QCOMPARE(boxes, QStringList{"Selected information copied to the clipboard."});
            texts << QApplication::clipboard()->text();
        } else if (window.startsWith("summary ")) {
            // The statistics summary saved, read back from its file (the PDF
            // through pdftotext).
            const QString kind = window.mid(8);
            const QString format = kind == "text" ? "Text Format" : kind == "html" ? "HTML Format" : "PDF Format";
            const QString path = QString::fromStdString(m_fx.Root()) + "/summary." + (kind == "text" ? "txt" : kind);
            QCOMPARE(SaveSummary(results, format, path), QStringList());
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QByteArray bytes;
            if (kind == "pdf") {
                QProcess pdftotext;
                pdftotext.start("pdftotext", {"-enc", "UTF-8", path, "-"});
                QVERIFY(pdftotext.waitForFinished(60000));
                QCOMPARE(pdftotext.exitCode(), 0);
                bytes = pdftotext.readAllStandardOutput();
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                bytes = file.readAll();
            }
            texts << QString::fromUtf8(bytes);
            QFile::remove(QDir(m_shots).filePath("summary." + kind));
            QFile::copy(path, QDir(m_shots).filePath("summary." + kind));
            // The text and PDF summaries fit a path to their column, cut in
            // its middle: the longest name shows only in part there.
            if (kind != "html")
                checked = [](const HostileName& n) { return n.label != std::string_view("Longest"); };
        } else {
            QFAIL(qPrintable("no such window: " + window));
        }
        QVERIFY2(!texts.isEmpty(), qPrintable(window + " showed nothing"));
        const QString faults = Misshown(texts, checked);
        QVERIFY2(faults.isEmpty(), qPrintable(window + ": " + faults));
    }
};

QTEST_MAIN(HostileNamesWalkTest)
#include "HostileNamesWalkTest.moc"
