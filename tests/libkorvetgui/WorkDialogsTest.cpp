// Work dialogs end when their worker ends, return at once on Cancel and
// follow a real hashing run with Stop off the GUI thread.
#include "GuiTestSupport.h"

#include "SCA_FilterProgressDlg.h"
#include "SCA_HashCommand.h"
#include "SCA_HashManager.h"
#include "SCA_HashReport.h"
#include "SCA_HashResultsDlg.h"
#include "SCA_ProcessDlg.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"
#include "SCA_ViewClassifier.h"

#include <QDir>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A worker thread that runs for a while and then ends with a status.
class TimedWorker {
public:
    // The status is set to running before the thread starts, so a dialog opened right after this
    // never sees an older one. The progress object is not owned and has to outlive the worker; the
    // tests declare it first, so it is destroyed last.
    TimedWorker(SCA_ProgressObjEx* progress, int runMs, SCA_ULONG finalStatus) : m_progress(progress)
    {
        progress->SetProcessStatus(SCA_STATUS_RUNNING);
        progress->SetStatusString("Working ...");
        m_thread = std::thread([this, runMs, finalStatus] {
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(runMs);
            // Stop is looked at about every 5 ms, so Stop() waits for one short step and not for
            // the rest of the run time.
            while (!m_stop.load() && std::chrono::steady_clock::now() < end) {
                m_progress->SetProgress(50);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A worker that was stopped leaves the status at running. The final status therefore
            // appears only when the time has run out.
            if (!m_stop.load())
                m_progress->SetProcessStatus(finalStatus);
        });
    }
    // Joins in any case, since destroying a std::thread that can still be joined ends the program.
    ~TimedWorker() { Stop(); }
    // May be called again: after the first join the thread is no longer joinable, so the
    // destructor finds nothing left to do.
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    SCA_ProgressObjEx* m_progress;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Stands in for a real classifier. The test changes its status from outside, while its progress
// stays at 30.
class TestClassifier : public SCA_ViewClassifier {
public:
    std::atomic<SCA_ULONG> status{SCA_STATUS_RUNNING};
    SCA_ULONG GetProcessStatus() override { return status.load(); }
    SCA_ULONG GetProgress() override { return 30; }
};

} // namespace

// The dialogs are run with exec(), which blocks, so whatever has to happen while one is open is
// arranged beforehand: a worker thread, a timer or a ModalAnswer. The value exec() returns tells
// how the dialog ended, and the worker's own status is read separately.
class WorkDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void ProgressDialogEndsWithItsWorker_data()
    {
        QTest::addColumn<uint>("finalStatus");
        QTest::newRow("completed") << uint(SCA_STATUS_COMPLETED);
        QTest::newRow("failed") << uint(SCA_STATUS_FAILED);
        QTest::newRow("canceled by the worker") << uint(SCA_STATUS_CANCELED);
    }

    void ProgressDialogEndsWithItsWorker()
    {
        QFETCH(uint, finalStatus);
        SCA_ProgressObjEx progress;
        TimedWorker worker(&progress, 400, finalStatus);
        SCA_ProgressDlgEx dialog(nullptr, &progress, 1, 1);
        QVERIFY(dialog.StartProcess());
        QElapsedTimer clock;
        clock.start();
        // The value is 1 for all three final statuses, a failed run included. It says that the
        // worker ended, not that it succeeded.
        QCOMPARE(dialog.exec(), 1);
        worker.Stop();
        // The caller reads the worker's own status afterwards.
        QCOMPARE(progress.GetProcessStatus(), SCA_ULONG(finalStatus));
        // How soon it returns is measured by bench_gui; here only that it
        // returns with the worker, not long after.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(dialog.GetPollCount() >= 1);
    }

    void ProgressDialogCancelReturnsAtOnceLeavingTheWorkerRunning()
    {
        SCA_ProgressObjEx progress;
        // A minute is far beyond the three seconds allowed below, so a quick return cannot come
        // from the worker finishing. At the end of the test the worker's destructor stops it
        // early.
        TimedWorker worker(&progress, 60000, SCA_STATUS_COMPLETED);
        SCA_ProgressDlgEx dialog(nullptr, &progress, 1, 1);
        QVERIFY(dialog.StartProcess());
        // Runs inside exec(), on the open dialog. A QVERIFY in it leaves only this function, which
        // is why Answered() is checked separately afterwards.
        gui_test::ModalAnswer answer([](QWidget* w) {
            auto* d = qobject_cast<SCA_ProgressDlgEx*>(w);
            QVERIFY(d);
            d->GetCancelButton()->click();
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(dialog.exec(), 0);
        QVERIFY(answer.Answered());
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(dialog.IsCanceled());
        // Cancel closes the dialog and does not touch the worker's status; stopping the worker is
        // left to the caller.
        QCOMPARE(progress.GetProcessStatus(), SCA_STATUS_RUNNING);
    }

    void ProgressDialogWithoutCancelIgnoresEscape()
    {
        SCA_ProgressObjEx progress;
        TimedWorker worker(&progress, 500, SCA_STATUS_COMPLETED);
        SCA_ProgressDlgEx dialog(nullptr, &progress, 0, 1);
        QVERIFY(dialog.GetCancelButton() == nullptr);
        QVERIFY(dialog.StartProcess());
        gui_test::ModalAnswer answer([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        // By default Escape rejects a QDialog, which would give 0. The value 1 and the completed
        // status together show that the dialog stayed until the worker was done.
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(progress.GetProcessStatus(), SCA_STATUS_COMPLETED);
    }

    // The worker's thread rewrites its text as fast as it can all the while;
    // the dialog shows each text it polls whole (a poll that reads the
    // buffer the worker refills shows a text made of two, and the thread run
    // reports it).
    void ProgressDialogShowsTheWorkersChangingTextWhole()
    {
        // The texts differ in length and letters, so a mixture shows: 120 times c followed by a
        // tail of a, for example, equals none of the three.
        const std::vector<std::string> texts = {std::string(240, 'a'), "Please Wait, Exporting Report 2 of 9 ...",
                                                std::string(120, 'c')};
        QStringList whole;
        for (const std::string& text : texts)
            whole << QString::fromStdString(text);
        SCA_ProgressObjEx progress;
        progress.SetProcessStatus(SCA_STATUS_RUNNING);
        progress.SetStatusString(texts[0].c_str());
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            // Starts at 1 because the first text is already set.
            for (std::size_t i = 1; !stop.load(); ++i)
                progress.SetStatusString(texts[i % texts.size()].c_str());
            // Ends the dialog too. Clearing the loop through stop is thus how the watch below
            // brings exec() to return.
            progress.SetProcessStatus(SCA_STATUS_COMPLETED);
        });
        SCA_ProgressDlgEx dialog(nullptr, &progress, 1, 1);
        QVERIFY(dialog.StartProcess());
        // The dialog's own refreshes, watched until it has shown each text
        // and refreshed a good few times.
        QStringList shown;
        QSet<QString> distinct;
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        // The timer fires on the GUI thread within exec(), so the lists need no lock. Only stop is
        // shared with the writer, and it is atomic.
        connect(&watch, &QTimer::timeout, [&] {
            QString text = dialog.GetStatusLabel()->GetStatusText();
            // Records a text only when it differs from the last one, which keeps the list short
            // over many ticks.
            if (shown.isEmpty() || shown.back() != text)
                shown << text;
            if (whole.contains(text))
                distinct.insert(text);
            // A dialog that stopped following ends the test, which then fails.
            if ((distinct.size() == whole.size() && dialog.GetPollCount() >= 10) || clock.elapsed() > 60000)
                stop = true;
        });
        watch.start(5);
        QCOMPARE(dialog.exec(), 1);
        // Joined before the checks, because a failing one returns from the test and the thread
        // must not still be joinable then.
        writer.join();
        // The waiting text is what the dialog may show before its first poll; anything else has to
        // be one of the three in full.
        for (const QString& text : shown)
            QVERIFY2(text == "Operation In Progress, Please Wait ..." || whole.contains(text), qPrintable(text));
        QCOMPARE(distinct.size(), whole.size());
    }

    void ProgressDialogRefusesANullWorker()
    {
        SCA_ProgressDlgEx dialog(nullptr, nullptr, 1, 1);
        QCOMPARE(dialog.StartProcess(), 0);
    }

    void FilterDialogFollowsTheClassifier()
    {
        TestClassifier classifier;
        SCA_FilterProgressDlg dialog(nullptr, &classifier);
        // Fires inside exec(), 300 ms on, so the dialog is first seen running and then has to
        // notice the change by itself.
        QTimer::singleShot(300, [&] { classifier.status.store(SCA_STATUS_COMPLETED); });
        QCOMPARE(dialog.exec(), 1);
        // The bar shows what the classifier reported and is not moved to the end on completion.
        QCOMPARE(dialog.GetProgressBar()->value(), 30);
    }

    void ProcessDialogFollowsAHashRunThatMatchesSha256sum()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath("a.bin"), QByteArray(300000, 'a'));
        WriteFile(dir.filePath("b.txt"), "hello\n");
        QDir().mkpath(dir.filePath("sub"));
        // A single zero byte in a subdirectory: the run has to go down into it, and the content
        // must be hashed by length and not as a C string.
        WriteFile(dir.filePath("sub/c.dat"), QByteArray(1, '\0'));
        SCA_HashManager manager(nullptr, nullptr, nullptr);
        SCA_HashCommand command;
        // Type 0 is SHA-256, which sha256sum below has to confirm.
        command.SetSignatureType(0);
        QVERIFY(command.AddInputDir(dir.path().toUtf8().constData()));
        QVERIFY(manager.Init(&command));
        SCA_ProcessDlg dialog(nullptr, Qt::WindowTitleHint | Qt::WindowSystemMenuHint, nullptr, nullptr, nullptr,
                              nullptr, &manager, "Hash Signatures", 282);
        QVERIFY(dialog.StartProcess());
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(manager.GetProcessStatus(), SCA_STATUS_COMPLETED);
        QCOMPARE(dialog.GetStatusTree()->topLevelItemCount(), 6);

        SCA_HashResultsDlg results(nullptr, nullptr, nullptr, nullptr, manager.GetHashReport());
        QVERIFY(results.UpdateDialog());
        QProcess sha;
        sha.setWorkingDirectory(dir.path());
        // With -c it reads a list of hashes and paths, here from standard input, and hashes the
        // files again itself. The result is thus checked by a second program, along with the
        // format of the list.
        sha.start("sha256sum", {"-c", "-"});
        QVERIFY(sha.waitForStarted());
        sha.write(results.BuildText());
        // sha256sum reads up to the end of its input, so without this it would go on waiting and
        // waitForFinished() would time out.
        sha.closeWriteChannel();
        QVERIFY(sha.waitForFinished());
        QCOMPARE(sha.exitCode(), 0);
        // One OK for each of the three files. The exit code alone would not show that a file is
        // missing from the list.
        QCOMPARE(QString::fromUtf8(sha.readAllStandardOutput()).count(": OK"), 3);
    }

    void ProcessDialogFollowsAManagerTheCallerStarted()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath("a.bin"), QByteArray(1000, 'x'));
        SCA_HashManager manager(nullptr, nullptr, nullptr);
        SCA_HashCommand command;
        QVERIFY(command.AddInputDir(dir.path().toUtf8().constData()));
        QVERIFY(manager.Init(&command));
        QVERIFY(manager.StartProcess());
        SCA_ProcessDlg dialog(nullptr, {}, nullptr, nullptr, nullptr, nullptr, &manager, "Hash Signatures", 282);
        // Set before StartProcess(), so that the dialog follows the run already under way and does
        // not start a second one.
        dialog.SetProcessStarted(1);
        QVERIFY(dialog.StartProcess());
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(manager.GetProcessStatus() == SCA_STATUS_COMPLETED);
    }

    void ProcessDialogRefusesAWorkerThatCannotStart()
    {
        SCA_HashManager manager(nullptr, nullptr, nullptr);
        SCA_HashCommand command; // no input: the run cannot start
        manager.Init(&command);
        SCA_ProcessDlg dialog(nullptr, {}, nullptr, nullptr, nullptr, nullptr, &manager, "Hash Signatures", 282);
        QCOMPARE(dialog.StartProcess(), 0);
    }

    void ProcessDialogStopEndsARunningHashWhileTheWindowPaints()
    {
        QTemporaryDir dir;
        // Enough data that the run is still going when Stop is pressed.
        for (int i = 0; i < 40; ++i)
            WriteFile(dir.filePath(QString("f%1.bin").arg(i)), QByteArray(4 << 20, char('a' + i % 26)));
        SCA_HashManager manager(nullptr, nullptr, nullptr);
        SCA_HashCommand command;
        // The run uses another signature type than the test against sha256sum; nothing here
        // compares the hashes themselves.
        command.SetSignatureType(7);
        QVERIFY(command.AddInputDir(dir.path().toUtf8().constData()));
        QVERIFY(manager.Init(&command));
        SCA_ProcessDlg dialog(nullptr, {}, nullptr, nullptr, nullptr, nullptr, &manager, "Hash Signatures", 282);
        QVERIFY(dialog.StartProcess());
        gui_test::ModalAnswer answer(
            [](QWidget* w) {
                auto* d = qobject_cast<SCA_ProcessDlg*>(w);
                QVERIFY(d);
                d->GetStopButton()->click();
            },
            5000);
        // Stop gives 1, unlike Cancel in the progress dialog: the manager is told to stop and the
        // dialog closes when the run has ended.
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(answer.Answered());
        QCOMPARE(manager.GetProcessStatus(), SCA_STATUS_CANCELED);
        // Fewer than the 40 files written means that the run was cut short and did not merely get
        // its status changed at the end.
        QVERIFY(manager.GetProcessFiles() < 40);
    }

private:
    // The checks in here return from this function only. A failure is recorded, but the calling
    // test goes on.
    static void WriteFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(data), data.size());
    }
};

PELMR_GUI_TEST_MAIN(WorkDialogsTest)
#include "WorkDialogsTest.moc"
