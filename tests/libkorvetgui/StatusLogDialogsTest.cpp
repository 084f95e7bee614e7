// The working banner and the error-log window.
#include "GuiTestSupport.h"
#include "SCA_ProcessLog.h"
#include "SCA_ProcessLogDlg.h"
#include "SCA_StatusLabelEx.h"
#include "SCA_ToolButton.h"

#include <QLabel>
#include <QTreeWidget>

// Checks when the banner's ring turns and how the log window presents its errors. The ring needs
// two conditions at once, an active banner and a visible one, so the first test changes them one
// at a time. The second test fills a log, lets the dialog build its rows from it with
// UpdateLogView, and compares the rows, the banner text and the status code for several error
// counts.
class StatusLogDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void RingTurnsOnlyWhileActiveAndShown();
    void LogRowsAndBanner_data();
    void LogRowsAndBanner();
};

void StatusLogDialogsTest::RingTurnsOnlyWhileActiveAndShown()
{
    QWidget parent;
    auto* banner = new SCA_StatusLabelEx(&parent);
    banner->SetStatusString(4, "Please Wait, Search Operation In Progress ...");
    banner->SetActive(true);
    QVERIFY(!banner->IsTurning()); // not shown yet
    parent.show();
    QVERIFY(banner->IsTurning());
    QVERIFY(banner->GetActivityLabel()->isVisible());
    // The phase moves only as the event loop runs, so this waits for the first step.
    QTRY_VERIFY(banner->GetPhase() != 0);
    parent.hide();
    QVERIFY(!banner->IsTurning());
    parent.show();
    // The banner stayed active while hidden, so showing the parent is enough to start the ring
    // again.
    QVERIFY(banner->IsTurning());
    banner->SetActive(false);
    QVERIFY(!banner->IsTurning());
    QVERIFY(!banner->GetActivityLabel()->isVisible());
    // The banner's own text and code are those of the plain banner.
    QCOMPARE(banner->GetStatusText(), QString("Please Wait, Search Operation In Progress ..."));
    QCOMPARE(banner->GetStatusCode(), 4u);
}

void StatusLogDialogsTest::LogRowsAndBanner_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("code");
    QTest::newRow("none") << 0 << "No Errors Reported" << 7;
    // One error has a row of its own because the banner then uses the singular.
    QTest::newRow("one") << 1 << "1 Error Reported" << 5;
    QTest::newRow("three") << 3 << "3 Errors Reported" << 5;
}

void StatusLogDialogsTest::LogRowsAndBanner()
{
    QFETCH(int, errors);
    QFETCH(QString, banner);
    QFETCH(int, code);
    SCA_ProcessLog log;
    // Names come from the disks searched: markup and bytes that are not
    // UTF-8 are shown as they are, never interpreted.
    const char* names[] = {"/srv/<b>bold</b>", "/srv/bad \xff name", "/srv/third"};
    // The count also picks the names: one error uses only the markup name, three add the invalid
    // byte.
    for (int i = 0; i < errors; ++i)
        QVERIFY(log.AddError(names[i], "Permission denied"));
    SCA_ProcessLogDlg dialog(nullptr, &log);
    QCOMPARE(dialog.UpdateLogView(), 1);
    QCOMPARE(dialog.GetStatusLabel()->GetStatusText(), banner);
    QCOMPARE(dialog.GetStatusLabel()->GetStatusCode(), static_cast<SCA_ULONG>(code));
    QTreeWidget* view = dialog.GetLogView();
    QCOMPARE(view->topLevelItemCount(), errors);
    for (int i = 0; i < errors; ++i) {
        // A byte that is not UTF-8 is expected as U+FFFD, whose UTF-8 form is the three bytes put
        // in here.
        QCOMPARE(view->topLevelItem(i)->text(2),
                 QString::fromUtf8(QByteArray(names[i]).replace('\xff', "\xef\xbf\xbd")));
        QCOMPARE(view->topLevelItem(i)->text(3), QString("Permission denied"));
        QVERIFY(!view->topLevelItem(i)->text(0).isEmpty());
    }
    // Filling again does not repeat rows.
    dialog.UpdateLogView();
    QCOMPARE(view->topLevelItemCount(), errors);
    dialog.show();
    // The dialog is shown first, since otherwise the check for a closed window would pass without
    // the click.
    dialog.GetCloseButton()->click();
    QVERIFY(!dialog.isVisible());
}

PELMR_GUI_TEST_MAIN(StatusLogDialogsTest)
#include "StatusLogDialogsTest.moc"
