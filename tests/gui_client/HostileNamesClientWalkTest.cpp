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
#include "ReportsTestSupport.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_ClientSession.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QComboBox>
#include <QDir>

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
        for (const char* row : {"reports list", "history", "job list", "batch progress"})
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

        if (window == "reports list") {
            texts = TreeTexts(reports->GetReportsView());
            Shoot(reports, "SCA_DupReportsDlg");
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
        } else if (window == "job list") {
            // A job named by each name, each running its command.
            SCA_PelimorInterface* client = m_server->Client();
            QVERIFY(client->DeleteAllPeriodicJobs());
            for (std::size_t i = 0; i < HostileNames().size(); ++i) {
                const std::string& name = HostileNames()[i].bytes;
                SCA_PeriodicJob job(name.c_str());
                job.SetEnabled(0);
                job.AddCommand(m_commands[i]);
                QVERIFY2(m_server->AddPeriodicJob(name, &job), HostileNames()[i].label);
            }
            SCA_ClientSession session(client);
            SCA_PeriodicJobsDlg jobs(nullptr, nullptr, &session);
            QCOMPARE(jobs.FillDialog(), 1);
            jobs.resize(700, 400);
            jobs.show();
            texts = TreeTexts(jobs.GetList());
            Shoot(&jobs, "SCA_PeriodicJobsDlg");
            QVERIFY(client->DeleteAllPeriodicJobs());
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
            texts = TreeTexts(progress.GetList());
            texts << progress.windowTitle();
            Shoot(&progress, "SCA_BatchProcessDlg");
            QVERIFY2(progress.windowTitle() == QString::fromStdString(HostileNames().front().shown),
                     qPrintable(progress.windowTitle()));
        } else {
            QFAIL(qPrintable("no such window: " + window));
        }
        QVERIFY2(!texts.isEmpty(), qPrintable(window + " showed nothing"));
        const QString faults = Misshown(texts);
        QVERIFY2(faults.isEmpty(), qPrintable(window + ": " + faults));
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
