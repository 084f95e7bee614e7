// A command set up entirely through the dialogs, saved with the user
// configuration and read back, runs a real search over a small tree: its
// excluded directory and its rule decide which duplicates are found.
// The engine's headers come before Qt's: they use "slots" as a name, which
// Qt defines as a word of its own.
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"

#include "DupDialogFixture.h"
#include "ResultsFixture.h"

#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTabE.h"
#include "SCA_DupCommandTabR.h"
#include "SCA_DupDlg.h"
#include "SCA_DupReportInfoDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRules.h"

#include <QDir>
#include <QToolButton>
#include <QTreeWidget>

#include <set>

using gui_test::Click;
using gui_test::ModalAnswer;
using gui_test::Type;

// Qt Test runs both test methods on one object of this class, so m_tree is a single directory for
// the whole run, while init() readies m_fx before each method. The first test writes its files to
// m_tree; the second builds its own ResultsFixture instead.
class EndToEndTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;
    QTemporaryDir m_tree;

    // A failed QVERIFY returns from this helper only, so the calling test runs on although it is
    // already marked as failed. The content is flushed and the file closed when f goes out of
    // scope.
    void Write(const QString& rel, const QByteArray& content)
    {
        QString path = m_tree.filePath(rel);
        // Opening a file for writing doesn't create directories, so docs and docs/sub must exist
        // before a-copy.txt can be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    void DialogMadeCommandSearchesWithItsExcludesAndRules()
    {
        // Text duplicates, a copy of one inside the excluded directory, and
        // binary duplicates the rule leaves out.
        QByteArray text = QByteArray("notes of the meeting\n").repeated(40);
        Write("docs/a.txt", text);
        Write("docs/sub/a-copy.txt", text);
        Write("skip/a-third.txt", text);
        QByteArray other = QByteArray("second text\n").repeated(30);
        Write("docs/b.txt", other);
        // The only twin of b.txt lies in the excluded directory, so b.txt may not appear in the
        // result at all. In the same way a-third.txt may not join the set of a.txt.
        Write("skip/b-copy.txt", other);
        QByteArray binary = QByteArray("\x01\x02\x03\x04", 4).repeated(300);
        Write("docs/x.bin", binary);
        Write("docs/y.bin", binary);
        QString root = m_tree.path();

        SCA_DupCommand command(m_fx.User());
        command.SetName("Tree search");
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), &command, 1);
        dialog.FillDialog(&command);
        // exec() blocks further down, so the steps inside the dialog are prepared beforehand and
        // run while it is open. The nested answers keep the same order: each is created before the
        // click that opens its window.
        ModalAnswer run([&](QWidget*) {
            ModalAnswer chooser(gui_test::ChooseDirectory(root));
            for (QToolButton* b : dialog.GetInputsWidget()->findChildren<QToolButton*>())
                if (b->text() == "Add Directory")
                    Click(b);
            QVERIFY(chooser.Answered());
            ModalAnswer options([&](QWidget* w) {
                auto* d = qobject_cast<SCA_DupCommandDlg*>(w);
                QVERIFY(d);
                // The cast isn't checked, so the tab's name and the page type must stay paired.
                auto* exclude = static_cast<SCA_DupCommandTabE*>(d->GetTab("Exclude"));
                ModalAnswer input([&](QWidget* in) {
                    Type(in->findChild<QLineEdit*>(), root + "/skip");
                    qobject_cast<QDialog*>(in)->accept();
                });
                Click(exclude->GetAddButton());
                QVERIFY(input.Answered());
                auto* rules = static_cast<SCA_DupCommandTabR*>(d->GetTab("Rules"));
                // Emptying the list first makes the extension rule the only one. It takes "txt"
                // alone, so x.bin and y.bin, 1200 equal bytes each, drop out.
                rules->GetRulesWidget()->GetWorkList()->ClearAll();
                ModalAnswer rule([](QWidget* r) {
                    auto* rd = qobject_cast<SCA_SearchRuleDlg*>(r);
                    QVERIFY(rd);
                    qobject_cast<QLineEdit*>(rd->GetEditor("ExtData"))->setText("txt");
                    rd->accept();
                });
                QVERIFY(rules->GetRulesWidget()->AddRule(SCA_RULE_EXTENSIONS));
                QVERIFY(rule.Answered());
                Click(d->GetOkButton());
            });
            Click(dialog.GetOptionsButton());
            QVERIFY(options.Answered());
            Click(dialog.GetActionButton());
        });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(run.Answered());
        // The dialog's contents go to the command after the dialog closes and before AddCommand,
        // so that the saved configuration has them.
        dialog.UpdateCommand(&command);
        SCA_ULONG id = 0;
        QVERIFY(m_fx.User()->GetCommandList()->AddCommand(&command, &id));

        std::unique_ptr<SCA_DupConfigUser> back = m_fx.SaveAndReload();
        QVERIFY(back);
        // read is looked up in back, and the engine works with both, so back must outlive them.
        // Declared before the engine, it is destroyed after it.
        SCA_DupCommand* read = gui_test::DupDialogFixture::Command(back.get(), "Tree search");
        QVERIFY(read);
        SCA_DupManager engine(m_fx.Product(), back.get(), nullptr);
        QVERIFY(engine.GetStatus());
        QVERIFY(engine.Init(read));
        QVERIFY(engine.StartProcess());
        while (engine.GetProcessStatus() == SCA_STATUS_RUNNING)
            engine.Wait(50);
        QCOMPARE(engine.StopProcess(0), 1);

        // Sets of sets compare without regard to the order in which the engine reports sets or the
        // files within one.
        std::set<std::set<QString>> sets;
        SCA_DupReport* report = engine.GetDupReport();
        QVERIFY(report);
        for (SCA_ListItem<SCA_DupSet*>& item : *report->GetSetList()) {
            std::set<QString> files;
            for (SCA_DupFileItem& f : *item.element->GetFileList()) {
                // A file item holds its name and a path id; the directory comes from the report's
                // path hash. Made relative to the root, the joined path no longer depends on the
                // temporary directory's name and reads, for example, docs/sub/a-copy.txt.
                QString dir = QString::fromUtf8(report->GetPathHash()->GetPath(f.element->GetPathId()));
                files.insert(QDir(root).relativeFilePath(dir + "/" + QString::fromUtf8(f.element->GetName())));
            }
            sets.insert(files);
        }
        std::set<std::set<QString>> expected{{"docs/a.txt", "docs/sub/a-copy.txt"}};
        QCOMPARE(sets, expected);
    }

    // A searched tree's report in the results window: it streams in, a
    // category ticked and applied by clicks leaves only its sets, Escape
    // brings every set back, and the Info button shows the properties.
    void SearchedReportInTheResultsWindow()
    {
        gui_test::ResultsFixture results;
        QVERIFY(results.Init());
        QVERIFY(results.WriteStandardTree());
        SCA_DupReport* report = results.Search(false);
        QVERIFY(report);
        SCA_DupResultsDlg window(nullptr, nullptr, results.Product(), results.User(), results.Gui(), nullptr, report);
        window.show();
        QVERIFY(window.UpdateDialog());
        // The sets arrive while events are being processed, so the rows can be counted only once
        // the window has settled.
        QTRY_VERIFY_WITH_TIMEOUT(gui_test::Settled(window), 20000);
        QTreeWidget* tree = window.GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 5);

        QTreeWidgetItem* mp3 = gui_test::CategoryRow(window, "MP3 Files");
        QVERIFY(mp3);
        QTreeWidget* list = window.GetClsView();
        // visualItemRect gives viewport coordinates, so the clicks go to the viewport. The single
        // click has to select the row, the double click to apply the filter.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(mp3).center());
        QVERIFY(mp3->isSelected());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(mp3).center());
        QVERIFY(window.IsFilterActive());
        // Filtering refills the tree in the background; counting before the display stops could
        // catch it half filled.
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsDisplayRunning(), 20000);
        QCOMPARE(tree->topLevelItemCount(), 1);
        SCA_DupSet* set = SCA_DupResultsDlg::SetOf(tree->topLevelItem(0));
        std::set<QString> names;
        for (SCA_DupFileItem& f : *set->GetFileList())
            names.insert(QString::fromUtf8(f.element->GetName()));
        // The filter keeps whole sets: c.txt stays because it shares a set with c.mp3, though its
        // own extension is another.
        QCOMPARE(names, (std::set<QString>{"c.mp3", "c.txt"}));

        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!window.IsFilterActive());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsDisplayRunning(), 20000);
        QCOMPARE(tree->topLevelItemCount(), 5);

        int rows = 0;
        ModalAnswer info([&](QWidget* w) {
            auto* d = qobject_cast<SCA_DupReportInfoDlg*>(w);
            QVERIFY(d);
            // The count is copied out because the assertion runs after the dialog has been closed.
            rows = d->GetPropList()->topLevelItemCount();
            Click(d->GetCloseButton());
        });
        Click(window.GetButton("Info"));
        QVERIFY(info.Answered());
        // The properties have one more row when the report's global id is not empty: 13 rows then,
        // 12 when its first character is the terminating zero.
        QCOMPARE(rows, *report->GetGlobalId() ? 13 : 12);
    }
};

PELMR_GUI_TEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
