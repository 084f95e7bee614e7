// The client's windows that name a search's command, its inputs and its
// reports, read through their widgets as a person reads them: a real pelmrs
// holds one command per hostile name, each over a tree with a file of that
// name and its twin, each run once to its report. Each row is one window; it
// checks that every name of the table shows in its escaped form, that none
// shows raw and that no text carries a replacement character, which would
// make two names read alike. A picture of each window goes to the build
// tree's hostile_names directory.
#include "HostileNameTexts.h"
#include "HostileNames.h"
#include "ModalSteps.h"
#include "ReportsTestSupport.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandDlg.h"
#include "SCA_BatchCommandsDlg.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_ClientConnectDlg.h"
#include "SCA_ClientSession.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupSelectorDlg.h"
#include "SCA_ListDlg.h"
#include "SCA_PelimorCln.h"
#include "SCA_PeriodicJobDlg.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SpaceMonitorsDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <set>

using namespace reports_test;
using pelmr_test::HostileName;
using pelmr_test::HostileNames;
using namespace hostile_names;

class HostileNamesClientWalkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Server> m_server;
    std::vector<SCA_ULONG> m_commands;
    QString m_shots;

    void Shoot(QWidget* widget, const QString& name)
    {
        const QString path = QDir(m_shots).filePath(name + ".png");
        QVERIFY2(widget->grab().save(path, "PNG"), qPrintable(path));
    }

    // A job named by each name, each running its command.
    bool AddJobs()
    {
        SCA_PelimorInterface* client = m_server->Client();
        if (!client->DeleteAllPeriodicJobs())
            return false;
        for (std::size_t i = 0; i < HostileNames().size(); ++i) {
            const std::string& name = HostileNames()[i].bytes;
            SCA_PeriodicJob job(name.c_str());
            job.SetEnabled(0);
            job.AddCommand(m_commands[i]);
            if (!m_server->AddPeriodicJob(name, &job))
                return false;
        }
        return true;
    }

    // A click on the list's row, as a user picks it: within the view, as
    // the longest name makes the row wider than the list.
    static void ClickListRow(QTreeWidget* list, QTreeWidgetItem* row)
    {
        list->scrollToItem(row);
        const QRect rect = list->visualItemRect(row);
        const QPoint at(std::min(rect.center().x(), list->viewport()->width() / 2), rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Opens the menu bar's menu that holds the entry with a click on its
    // title and picks the entry with the keyboard (a mouse's pick would
    // leave the mouse with the menu bar in the window it opens).
    static bool PickMenuEntry(QMainWindow* window, const QString& text)
    {
        QMenuBar* bar = window->menuBar();
        for (QAction* title : bar->actions()) {
            QMenu* menu = title->menu();
            for (QAction* entry : menu ? menu->actions() : QList<QAction*>()) {
                if (entry->text() != text || !entry->isEnabled())
                    continue;
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
                if (!QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 5000))
                    return false;
                menu->setActiveAction(entry);
                QTest::keyClick(menu, Qt::Key_Return);
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        m_shots = QStringLiteral(HOSTILE_NAMES_SHOTS);
        QVERIFY(QDir().mkpath(m_shots));
        m_server = std::make_unique<Server>("store");
        QVERIFY(m_server->Started());
        // Each command is named by its name and searches a directory of
        // that name holding the name and its twin.
        int reports = 0;
        int trees = 0;
        for (const HostileName& n : HostileNames()) {
            const fs::path tree = TestDirs().sandbox() / ("tree" + std::to_string(trees)) / n.bytes;
            const std::string content(100 + trees++, 'c');
            WriteFile(tree / n.bytes, content);
            WriteFile(tree / "twin" / n.bytes, content);
            const SCA_ULONG command = m_server->AddCommand(n.bytes, {tree.string()});
            QVERIFY2(command != SCA_NONE, n.label);
            m_commands.push_back(command);
            // Twice: a history chart follows an input over its reports.
            for (int run = 0; run < 2; ++run) {
                ++reports;
                QCOMPARE(RunSearch(*m_server, command, reports), reports);
            }
        }
    }

    void EveryWindowShowsNamesEscaped_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* row :
             {"reports list", "filter picker", "history", "analysis", "main window", "command editors", "job list",
              "job editors", "monitor editors", "batch list", "batch progress"})
            QTest::newRow(row) << QString(row);
    }

    void EveryWindowShowsNamesEscaped()
    {
        QFETCH(QString, window);
        DialogSet set(m_server->Client());
        SCA_DupReportsDlg* reports = set.dialog.get();
        reports->resize(1100, 500);
        reports->show();
        QVERIFY(reports->FillDialog());
        QCOMPARE(reports->GetReportsView()->topLevelItemCount(), 2 * static_cast<int>(HostileNames().size()));
        QStringList texts;
        // The names the window must show: all, unless the server refused some.
        std::function<bool(const HostileName&)> checked = AllNames;

        if (window == "reports list") {
            texts = WidgetTexts(reports);
            Shoot(reports, "SCA_DupReportsDlg");
        } else if (window == "filter picker") {
            // The value picker of the command names: each name shown, and
            // the direction mark's picked filters to that command's two
            // reports (the field shows the shown form; the filter reads its
            // bytes back).
            reports->GetFieldCombo()->setCurrentText("Command Name");
            reports->GetOperatorCombo()->setCurrentText("Equals");
            const HostileName& mark = HostileNames().front();
            Answers answers;
            const std::vector<Seen> seen = answers.Run(
                [&] { Click(reports->GetSelectButton()); }, {[&](QWidget* w) {
                    auto* picker = qobject_cast<SCA_ListDlg*>(w);
                    if (!picker)
                        return static_cast<QDialog*>(w)->reject();
                    texts << WidgetTexts(picker);
                    Shoot(picker, "SCA_ListDlg");
                    QTreeWidget* tree = picker->GetTree();
                    QTreeWidgetItem* row =
                        tree->findItems(QString::fromStdString(mark.shown), Qt::MatchExactly, 0).value(0);
                    if (!row)
                        return picker->reject();
                    tree->scrollToItem(row);
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
                    if (auto* buttons = picker->findChild<QDialogButtonBox*>())
                        Click(buttons->button(QDialogButtonBox::Ok));
                }});
            QCOMPARE(seen.size(), size_t{1});
            QCOMPARE(reports->GetValueEdit()->text(), QString::fromStdString(mark.shown));
            QCOMPARE(reports->GetReportsView()->topLevelItemCount(), 2);
            texts << WidgetTexts(reports);
        } else if (window == "analysis") {
            // The analysis of every report per host: the inputs and labels
            // it was made of.
            Answers answers;
            bool clicked = false;
            const std::vector<Seen> seen = answers.Run(
                [&] { clicked = ClickMenuEntry(reports->GetButton("Analyze"), "Duplicate Files Per Host ..."); },
                {[&](QWidget* w) {
                    if (auto* analysis = dynamic_cast<SCA_DupAnalysisDlg*>(w)) {
                        analysis->resize(1000, 600);
                        texts << WidgetTexts(analysis);
                        Shoot(analysis, "SCA_DupAnalysisDlg");
                        // Its pickers of the inputs and of the labels, by
                        // their "..." buttons.
                        int picked = 0;
                        for (QAbstractButton* more : analysis->findChildren<QAbstractButton*>()) {
                            if (more->text() != "..." || !more->isVisible())
                                continue;
                            Answers pickers;
                            const std::vector<Seen> opened = pickers.Run(
                                [&] { Click(more); }, {[&](QWidget* p) {
                                    auto* picker = dynamic_cast<SCA_DupSelectorDlg*>(p);
                                    if (picker) {
                                        picker->resize(700, 400);
                                        texts << WidgetTexts(picker);
                                        Shoot(picker, QString("%1_%2").arg(p->metaObject()->className()).arg(picked));
                                    }
                                    static_cast<QDialog*>(p)->reject();
                                }});
                            picked += static_cast<int>(opened.size());
                        }
                        QCOMPARE(picked, 2);
                    }
                    static_cast<QDialog*>(w)->accept();
                }});
            QVERIFY(clicked);
            QCOMPARE(seen.size(), size_t{1});
            QVERIFY2(seen[0].className.startsWith("SCA_Dup"), qPrintable(seen[0].className));
        } else if (window == "history") {
            // One chart per command's input: its label list and its rows.
            Answers answers;
            bool clicked = false;
            const std::vector<Seen> seen = answers.Run(
                [&] { clicked = ClickMenuEntry(reports->GetButton("Analyze"), "Duplicate Files History ..."); },
                {[&](QWidget* w) {
                    auto* history = dynamic_cast<SCA_DupHistoryDlg*>(w);
                    if (history) {
                        texts << ComboTexts(history->GetLabelBox()) << ComboTexts(history->GetInputBox())
                              << TreeTexts(history->GetChartsList());
                        // The chart of the direction mark's command.
                        for (int i = 0; i < history->GetChartsList()->topLevelItemCount(); ++i) {
                            QTreeWidgetItem* row = history->GetChartsList()->topLevelItem(i);
                            if (row->text(1).contains("\\u202e"))
                                history->GetChartsList()->setCurrentItem(row);
                        }
                        Shoot(history, "SCA_DupHistoryDlg");
                    }
                    static_cast<QDialog*>(w)->accept();
                }});
            QVERIFY(clicked);
            QCOMPARE(seen.size(), size_t{1});
            QCOMPARE(seen[0].className, QString("SCA_DupHistoryDlg"));
        } else if (window == "main window") {
            // The command list names each command, and the question of
            // Delete from the menu bar over every command selected names the
            // jobs that run them, a job per name.
            QVERIFY(AddJobs());
            auto main = StartWindow("walk_main", m_server->Port());
            QVERIFY(main);
            QVERIFY(WaitConnected(main.get()));
            main->resize(1100, 600);
            QTreeWidget* commands = main->GetCommandView();
            QTRY_COMPARE_WITH_TIMEOUT(commands->topLevelItemCount(), static_cast<int>(HostileNames().size()), 30000);
            texts << WidgetTexts(main.get());
            Shoot(main.get(), "SCA_PelimorCln");
            ClickListRow(commands, commands->topLevelItem(0));
            commands->setFocus();
            QTest::keyClick(commands, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(commands->selectedItems().size(), commands->topLevelItemCount());
            for (const char* entry : {"Delete Command"}) {
                Answers answers;
                const std::vector<Seen> seen =
                    answers.Run([&] { QVERIFY(PickMenuEntry(main.get(), entry)); }, {[&](QWidget* w) {
                                    if (auto* box = qobject_cast<QMessageBox*>(w)) {
                                        texts << box->text();
                                        Shoot(box, QString("SCA_PelimorCln_") + entry);
                                        if (QAbstractButton* no = box->button(QMessageBox::Cancel))
                                            return Click(no);
                                    }
                                    Answers::Ok()(w);
                                }});
                QVERIFY2(seen.size() == 1 && seen[0].className == "QMessageBox", entry);
            }
            QCOMPARE(commands->topLevelItemCount(), static_cast<int>(HostileNames().size()));
            QVERIFY(m_server->Client()->DeleteAllPeriodicJobs());
        } else if (window == "command editors") {
            // Each command's editor and its rename box, from the menu bar
            // with the command's row clicked.
            auto main = StartWindow("walk_editors", m_server->Port());
            QVERIFY(main);
            QVERIFY(WaitConnected(main.get()));
            main->resize(1100, 600);
            QTreeWidget* commands = main->GetCommandView();
            QTRY_COMPARE_WITH_TIMEOUT(commands->topLevelItemCount(), static_cast<int>(HostileNames().size()), 30000);
            for (int i = 0; i < commands->topLevelItemCount(); ++i) {
                for (const char* entry : {"Edit Command ...", "Rename Command ..."}) {
                    ClickListRow(commands, commands->topLevelItem(i));
                    Answers answers;
                    const std::vector<Seen> seen =
                        answers.Run([&] { QVERIFY(PickMenuEntry(main.get(), entry)); }, {[&](QWidget* w) {
                                        texts << WidgetTexts(w);
                                        if (i == 0)
                                            Shoot(w, QString(w->metaObject()->className()) + "_" + entry[0]);
                                        static_cast<QDialog*>(w)->reject();
                                    }});
                    QVERIFY2(seen.size() == 1, entry);
                }
            }
        } else if (window == "job list") {
            SCA_PelimorInterface* client = m_server->Client();
            QVERIFY(AddJobs());
            SCA_ClientSession session(client);
            SCA_PeriodicJobsDlg jobs(nullptr, nullptr, &session);
            QCOMPARE(jobs.FillDialog(), 1);
            jobs.resize(700, 400);
            jobs.show();
            texts = WidgetTexts(&jobs);
            Shoot(&jobs, "SCA_PeriodicJobsDlg");
            QVERIFY(client->DeleteAllPeriodicJobs());
        } else if (window == "job editors") {
            // Each job's editor, opened by its row's Edit button, and the
            // refusal of its Save once the job is gone from the server: both
            // name the job.
            SCA_PelimorInterface* client = m_server->Client();
            QVERIFY(AddJobs());
            SCA_ClientSession session(client);
            SCA_PeriodicJobsDlg jobs(nullptr, nullptr, &session);
            QCOMPARE(jobs.FillDialog(), 1);
            jobs.resize(700, 400);
            jobs.show();
            QVERIFY(QTest::qWaitForWindowExposed(&jobs));
            QTreeWidget* list = jobs.GetList();
            QCOMPARE(list->topLevelItemCount(), static_cast<int>(HostileNames().size()));
            QStringList refusals;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                const SCA_ULONG id = row->data(0, Qt::UserRole).toUInt();
                ClickListRow(list, row);
                Answers answers;
                const std::vector<Seen> seen = answers.Run([&] { QVERIFY(ClickButton(&jobs, "Edit")); },
                                                           {[&](QWidget* w) {
                                                                auto* editor = qobject_cast<SCA_PeriodicJobDlg*>(w);
                                                                if (!editor)
                                                                    return static_cast<QDialog*>(w)->reject();
                                                                texts << WidgetTexts(editor);
                                                                if (i == 0)
                                                                    Shoot(editor, "SCA_PeriodicJobDlg");
                                                                // Gone behind the editor's back.
                                                                client->DeletePeriodicJob(id);
                                                                // Later, so that the refusal's box is
                                                                // answered while Save waits.
                                                                QTimer::singleShot(0, editor, [editor] {
                                                                    // A change: an unchanged job is not sent.
                                                                    editor->GetValueBox()->setFocus();
                                                                    QTest::keyClick(editor->GetValueBox(), Qt::Key_Up);
                                                                    Click(editor->GetSaveButton());
                                                                    Click(editor->GetCancelButton());
                                                                });
                                                            },
                                                            [&](QWidget* w) {
                                                                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                                                                    refusals << box->text();
                                                                    if (i == 0)
                                                                        Shoot(box, "SCA_PeriodicJobDlg_refusal");
                                                                }
                                                                Answers::Ok()(w);
                                                            }});
                QCOMPARE(seen.size(), size_t{2});
                QCOMPARE(seen[1].className, QString("QMessageBox"));
            }
            for (const QString& refusal : refusals)
                QVERIFY2(refusal.startsWith("Cannot update periodic job - "), qPrintable(refusal));
            texts << refusals;
            QVERIFY(client->DeleteAllPeriodicJobs());
        } else if (window == "monitor editors") {
            // A disk space monitor on each name's directory the server
            // takes: the list, each monitor's editor opened by its row's
            // Edit button, and the refusal of its Save once the monitor is
            // gone from the server name the directory.
            SCA_PelimorInterface* client = m_server->Client();
            QVERIFY(client->DeleteAllSpaceMonitors());
            std::set<std::string> taken;
            for (std::size_t i = 0; i < HostileNames().size(); ++i) {
                const fs::path dir = TestDirs().sandbox() / ("tree" + std::to_string(i)) / HostileNames()[i].bytes;
                // A monitor's path holds fewer bytes than a name's.
                if (dir.native().size() >= SCA_NAME_SIZE)
                    continue;
                SCA_SpaceMon monitor(dir.c_str());
                monitor.SetEnabled(0);
                if (client->AddSpaceMonitor(&monitor))
                    taken.insert(HostileNames()[i].label);
            }
            QVERIFY(!taken.empty());
            checked = [taken](const HostileName& n) { return taken.count(n.label) != 0; };
            SCA_ClientSession session(client);
            SCA_SpaceMonitorsDlg monitors(nullptr, nullptr, nullptr, nullptr, "pelmr", &session, "host");
            QCOMPARE(monitors.FillDialog(), 1);
            monitors.resize(800, 400);
            monitors.show();
            QVERIFY(QTest::qWaitForWindowExposed(&monitors));
            texts << WidgetTexts(&monitors);
            Shoot(&monitors, "SCA_SpaceMonitorsDlg");
            QTreeWidget* list = monitors.GetList();
            QCOMPARE(list->topLevelItemCount(), static_cast<int>(taken.size()));
            QStringList refusals;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                const SCA_ULONG id = row->data(0, Qt::UserRole).toUInt();
                ClickListRow(list, row);
                Answers answers;
                const std::vector<Seen> seen = answers.Run([&] { QVERIFY(ClickButton(&monitors, "Edit")); },
                                                           {[&](QWidget* w) {
                                                                auto* editor = qobject_cast<SCA_SpaceMonDlg*>(w);
                                                                if (!editor)
                                                                    return static_cast<QDialog*>(w)->reject();
                                                                texts << WidgetTexts(editor);
                                                                if (i == 0)
                                                                    Shoot(editor, "SCA_SpaceMonDlg");
                                                                // Gone behind the editor's back.
                                                                client->DeleteSpaceMonitor(id);
                                                                // Later, so that the refusal's box is answered
                                                                // while Save waits.
                                                                QTimer::singleShot(0, editor, [editor] {
                                                                    // A change: an unchanged monitor is not sent.
                                                                    editor->GetFrequency()->setFocus();
                                                                    QTest::keyClick(editor->GetFrequency(), Qt::Key_Up);
                                                                    ClickButton(editor, "Save");
                                                                    ClickButton(editor, "Cancel");
                                                                });
                                                            },
                                                            [&](QWidget* w) {
                                                                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                                                                    refusals << box->text();
                                                                    if (i == 0)
                                                                        Shoot(box, "SCA_SpaceMonDlg_refusal");
                                                                }
                                                                Answers::Ok()(w);
                                                            }});
                QCOMPARE(seen.size(), size_t{2});
                QCOMPARE(seen[1].className, QString("QMessageBox"));
            }
            for (const QString& refusal : refusals)
                QVERIFY2(refusal.startsWith("Cannot update disk space monitor - "), qPrintable(refusal));
            texts << refusals;
            QVERIFY(client->DeleteAllSpaceMonitors());
        } else if (window == "batch list") {
            // A batch named by each name, each running its command.
            SCA_PelimorInterface* client = m_server->Client();
            QVERIFY(client->DeleteAllBatchCommands());
            for (std::size_t i = 0; i < HostileNames().size(); ++i) {
                const std::string& name = HostileNames()[i].bytes;
                SCA_BatchCommand batch(name.c_str());
                SCA_BatchHost* host = nullptr;
                QVERIFY(batch.AddHost("localhost", &host));
                host->AddShare((TestDirs().sandbox() / ("tree" + std::to_string(i))).c_str());
                batch.AddCommand(m_commands[i], name.c_str());
                QVERIFY2(client->AddBatchCommand(name.c_str(), &batch), HostileNames()[i].label);
            }
            // The list opened from the main window's menu, and each batch's
            // editor by its row's Edit button.
            auto main = StartWindow("walk_batches", m_server->Port());
            QVERIFY(main);
            QVERIFY(WaitConnected(main.get()));
            int rows = -1;
            int editors = 0;
            Answers answers;
            const std::vector<Seen> seen = answers.Run(
                [&] { QVERIFY(PickMenuEntry(main.get(), "Manage Batch Search Commands ...")); }, {[&](QWidget* w) {
                    auto* batches = qobject_cast<SCA_BatchCommandsDlg*>(w);
                    if (!batches)
                        return static_cast<QDialog*>(w)->reject();
                    batches->resize(800, 400);
                    QVERIFY(QTest::qWaitForWindowExposed(batches));
                    QTRY_COMPARE(batches->GetList()->viewport()->width() > 600, true);
                    texts << WidgetTexts(batches);
                    Shoot(batches, "SCA_BatchCommandsDlg");
                    QTreeWidget* list = batches->GetList();
                    rows = list->topLevelItemCount();
                    for (int i = 0; i < rows; ++i) {
                        ClickListRow(list, list->topLevelItem(i));
                        Answers inner;
                        const std::vector<Seen> opened =
                            inner.Run([&] { ClickButton(batches, "Edit"); }, {[&](QWidget* e) {
                                          if (qobject_cast<SCA_BatchCommandDlg*>(e)) {
                                              ++editors;
                                              texts << WidgetTexts(e);
                                              if (i == 0)
                                                  Shoot(e, "SCA_BatchCommandDlg");
                                          }
                                          if (!ClickButton(e, "Cancel"))
                                              static_cast<QDialog*>(e)->reject();
                                      }});
                        if (opened.size() != 1 || opened[0].className != "SCA_BatchCommandDlg") {
                            for (const Seen& o : opened)
                                qWarning("opened %s: %s", qPrintable(o.className), qPrintable(o.text));
                            break;
                        }
                    }
                    ClickButton(batches, "Close");
                }});
            QCOMPARE(seen.size(), size_t{1});
            QCOMPARE(seen[0].className, QString("SCA_BatchCommandsDlg"));
            QCOMPARE(rows, static_cast<int>(HostileNames().size()));
            QCOMPARE(editors, rows);
            QVERIFY(client->DeleteAllBatchCommands());
        } else if (window == "batch progress") {
            // A batch named with a direction mark runs every command on one
            // host: its title and its task rows name them.
            SCA_PelimorInterface* client = m_server->Client();
            QVERIFY(client->DeleteAllBatchCommands());
            const std::string batchName = HostileNames().front().bytes;
            SCA_BatchCommand batch(batchName.c_str());
            SCA_BatchHost* host = nullptr;
            QVERIFY(batch.AddHost("localhost", &host));
            host->AddShare((TestDirs().sandbox() / "tree0").c_str());
            for (std::size_t i = 0; i < HostileNames().size(); ++i)
                batch.AddCommand(m_commands[i], HostileNames()[i].bytes.c_str());
            QVERIFY(client->AddBatchCommand(batchName.c_str(), &batch));
            SCA_ClientSession session(client);
            SCA_BatchProcessDlg progress(nullptr, nullptr, nullptr, &session, batchName.c_str());
            QCOMPARE(progress.FillDialog(), 1);
            progress.resize(800, 450);
            progress.show();
            QVERIFY(QTest::qWaitForWindowExposed(&progress));
            Click(progress.GetStartButton());
            // The longest name too: its task's own copy of the command gets a
            // name that fits.
            QTRY_VERIFY_WITH_TIMEOUT(progress.GetBanner()->GetStatusText().contains("Completed"), 240000);
            QCOMPARE(progress.GetBanner()->GetStatusText(), QString("Batch Command Successfully Completed"));
            QTRY_COMPARE_WITH_TIMEOUT(progress.GetList()->topLevelItemCount(), static_cast<int>(HostileNames().size()),
                                      10000);
            texts = WidgetTexts(&progress);
            Shoot(&progress, "SCA_BatchProcessDlg");
            QVERIFY2(progress.windowTitle() == QString::fromStdString(HostileNames().front().shown),
                     qPrintable(progress.windowTitle()));
        } else {
            QFAIL(qPrintable("no such window: " + window));
        }
        QVERIFY2(!texts.isEmpty(), qPrintable(window + " showed nothing"));
        const QString faults = Misshown(texts, checked);
        QVERIFY2(faults.isEmpty(), qPrintable(window + ": " + faults));
    }

    // A login as each name, typed in the connect dialog in its shown form,
    // is refused: the console names the user in that form. After the
    // windows, as the server holds back logins after failures.
    void RefusedLoginsNameTheUserEscaped()
    {
        QStringList texts;
        auto main = StartWindow("walk_logins", m_server->Port());
        QVERIFY(main);
        QVERIFY(WaitConnected(main.get()));
        for (const HostileName& n : HostileNames()) {
            // The user tries again while the server holds logins back
            // or does not take the connection in time.
            const QString line = " as " + QString::fromStdString(n.shown) + "\n";
            for (int attempt = 0; attempt < 30 && !(main->GetConsoleText() + "\n").contains(line); ++attempt) {
                if (attempt)
                    QTest::qWait(1000);
                const QString before = main->GetConsoleText();
                Answers answers;
                const std::vector<Seen> seen =
                    answers.Run([&] { QVERIFY(ClickToolButton(main.get(), "Connect")); }, {[&](QWidget* w) {
                                    auto* dialog = qobject_cast<SCA_ClientConnectDlg*>(w);
                                    if (!dialog)
                                        return static_cast<QDialog*>(w)->reject();
                                    dialog->GetHostEdit()->setText("127.0.0.1");
                                    dialog->GetPortEdit()->setValue(m_server->Port());
                                    dialog->GetUserEdit()->setText(QString::fromStdString(n.shown));
                                    dialog->GetPasswordEdit()->setText("not the password");
                                    Click(dialog->findChild<QPushButton*>("ConnectButton"));
                                }});
                QVERIFY2(!seen.empty() && seen[0].className == "SCA_ClientConnectDlg", n.label);
                QTRY_VERIFY_WITH_TIMEOUT(main->GetConsoleText() != before, 30000);
            }
            QVERIFY2((main->GetConsoleText() + "\n").contains(line), n.label);
        }
        texts << main->GetConsoleText();
        const QString faults = Misshown(texts);
        QVERIFY2(faults.isEmpty(), qPrintable("login refusals: " + faults));
    }

    // The connect dialog with each name as the server's host: the host the
    // window keeps shows in the dialog in its shown form, that form typed
    // again reads back to the name's bytes, and the refusal names the host
    // in that form. No such host resolves: each connect fails at its name.
    void ConnectDialogShowsHostsEscaped()
    {
        // No server behind the remembered port: after the refused logins
        // before, the server holds logins back, and none is needed here.
        auto main = StartWindow("walk_hosts", 1);
        QVERIFY(main);
        SCA_DupConfigUser* user = main->GetClientUserConfig();
        QStringList texts;
        for (const HostileName& n : HostileNames()) {
            const QString shown = QString::fromStdString(n.shown);
            const QString told = QString("Cannot connect to Pelimor Server @ %1:%2\n").arg(shown).arg(m_server->Port());
            for (const bool typed : {false, true}) {
                // Kept: the host remembered is the name; typed: the user
                // types its shown form over a plain host.
                user->SetConnectHostName(typed ? "127.0.0.1" : n.bytes.c_str());
                // A silent reconnect in flight takes no click: the user
                // clicks once it has ended.
                QVERIFY(QTest::qWaitFor([&] { return !main->IsBusy(); }, 60000));
                const int before = CountOf(main->GetConsoleText() + "\n", told);
                QString inDialog;
                Answers answers;
                const std::vector<Seen> seen = answers.Run(
                    [&] { QVERIFY(ClickToolButton(main.get(), "Connect")); }, {[&](QWidget* w) {
                        auto* dialog = qobject_cast<SCA_ClientConnectDlg*>(w);
                        if (!dialog)
                            return static_cast<QDialog*>(w)->reject();
                        QLineEdit* host = dialog->GetHostEdit();
                        inDialog = host->text();
                        if (!typed && (std::string(n.label) == "RightToLeftMark" || std::string(n.label) == "Longest"))
                            Shoot(w, QString("connect dialog ") + n.label);
                        if (typed) {
                            host->setFocus();
                            host->selectAll();
                            QTest::keyClick(host, Qt::Key_Delete);
                            QTest::keyClicks(host, shown);
                        }
                        dialog->GetPortEdit()->setValue(m_server->Port());
                        Click(dialog->findChild<QPushButton*>("ConnectButton"));
                    }});
                QVERIFY2(!seen.empty() && seen[0].className == "SCA_ClientConnectDlg", n.label);
                if (!typed) {
                    QVERIFY2(inDialog == shown, qPrintable(QString(n.label) + ": " + inDialog));
                    texts << inDialog;
                }
                QTRY_VERIFY2_WITH_TIMEOUT(CountOf(main->GetConsoleText() + "\n", told) == before + 1,
                                          qPrintable(QString(n.label) + (typed ? " typed" : " kept")), 60000);
                QVERIFY(!main->GetInterface());
                QCOMPARE(main->GetConnectionText()->text(),
                         QString("Press the 'Connect' button to connect to Pelimor Server"));
            }
        }
        user->SetConnectHostName("127.0.0.1");
        texts << main->GetConsoleText();
        const QString faults = Misshown(texts);
        QVERIFY2(faults.isEmpty(), qPrintable("connect dialog: " + faults));
    }

    // The trees go by their bytes: the temporary directory's own removal
    // cannot name what is not UTF-8.
    void cleanupTestCase()
    {
        m_server.reset();
        for (int i = 0; i < static_cast<int>(HostileNames().size()); ++i)
            fs::remove_all(TestDirs().sandbox() / ("tree" + std::to_string(i)));
    }
};

PELMR_CLIENT_TEST_MAIN(HostileNamesClientWalkTest)
#include "HostileNamesClientWalkTest.moc"
