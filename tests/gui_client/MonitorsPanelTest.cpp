// The side bar's "Disks and Network Shares" panel against a real pelmrs:
// monitors added, viewed and edited through its entries reach the server,
// and the panel shows them after the next poll.
#include "ClientTestSupport.h"
#include "ModalScript.h"
#include "SCA_CheckBox.h"
#include "SCA_MonitorsViewWidget.h"
#include "SCA_MultiView.h"
#include "SCA_MultiViewMonitors.h"
#include "SCA_SideBar.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonChartDlg.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonList.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

using namespace client_test;

namespace {

// Plain copies of what a monitor holds, so a test can keep and compare them after the
// SCA_SpaceMonList they came from is gone.
struct Stored {
    SCA_ULONG id;
    QString path;
    SCA_ULONG frequency;
};

// Asks the server itself through the test's own client, not the panel, so a stale panel cannot
// hide what was stored. A failed call gives the same empty list as a server without monitors, so
// check the size before indexing.
QList<Stored> ServerMonitors(SCA_PelimorInterface* client)
{
    QList<Stored> out;
    SCA_SpaceMonList list;
    if (!client->GetSpaceMonitorList(&list, 0))
        return out;
    for (auto& item : list)
        out.append(
            {item.element->GetMonitorId(), QString::fromUtf8(item.element->GetPath()), item.element->GetFrequency()});
    return out;
}

// Column 1 holds the path. The rows keep their order on screen, so comparing the result with a
// list also checks their number and order.
QStringList PanelPaths(SCA_MultiViewMonitors* body)
{
    QStringList paths;
    for (int i = 0; i < body->GetList()->topLevelItemCount(); ++i)
        paths << body->GetList()->topLevelItem(i)->text(1);
    return paths;
}

// Fills the monitor editor and presses OK.
ModalScript::Handler FillEditor(const QString& path, int frequency)
{
    // Path and frequency are captured by value because the handler runs later, from the script's
    // timer, when FillEditor has long returned.
    return [path, frequency](QWidget* w) {
        auto* dlg = qobject_cast<SCA_SpaceMonDlg*>(w);
        // Any other window is refused, so that its nested loop ends; the test then fails on the
        // class name in Seen().
        if (!dlg)
            return Reject(w);
        dlg->GetPath()->setText(path);
        dlg->GetEnabled()->setChecked(true);
        dlg->GetFrequency()->setValue(frequency);
        dlg->accept();
    };
}

} // namespace

// The tests share one server, one client window and one panel. Each starts by deleting all
// monitors on the server, so none depends on what an earlier one stored. The panel follows the
// server only after a poll, hence the timed waits before a test uses its rows.
class MonitorsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void AddViewAndEditReachTheServer();
    void CancelledEditorsSendNothing();
    void EntriesWithoutARowDoNothing();
    void ReturnOnDeleteAllKeepsTheMonitors();

private:
    SCA_MultiViewMonitors* m_body = nullptr;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_window;
};

void MonitorsPanelTest::initTestCase()
{
    // The server comes first, since the window is started with its port.
    m_server = std::make_unique<Server>("monitors");
    QVERIFY2(m_server->Started(), m_server->Output().c_str());
    QVERIFY(m_server->Client());
    m_window = StartWindow("monpanel_conf", m_server->Port());
    QVERIFY(m_window);
    QVERIFY(WaitConnected(m_window.get()));
    SCA_MultiView* view = nullptr;
    QVERIFY(m_window->GetSideBar()->AddView(4, nullptr, &view));
    // The cast gives null if the added view has some other body, so the check below stops the run
    // before a test uses m_body.
    m_body = qobject_cast<SCA_MultiViewMonitors*>(view->GetBody());
    QVERIFY(m_body);
}

void MonitorsPanelTest::cleanupTestCase()
{
    // The window goes before the server it is connected to. m_body came from this window and must
    // not be used from here on.
    m_window.reset();
    m_server.reset();
}

void MonitorsPanelTest::AddViewAndEditReachTheServer()
{
    SCA_PelimorInterface* proto = m_server->Client();
    QVERIFY(proto->DeleteAllSpaceMonitors());
    // The two paths differ, as do the frequencies 60 and 120 below, so an edit that was not stored
    // cannot pass for one that was.
    const QString first = QString::fromStdString((TestDirs().sandbox() / "monitors").string());
    const QString second = QString::fromStdString(TestDirs().sandbox().string());

    {
        // The script must exist before AddMonitor, which returns only when the editor has closed.
        // The block ends its life before the next script starts, so two scripts never answer the
        // same window.
        ModalScript script(FillEditor(first, 60));
        m_body->AddMonitor();
        QCOMPARE(script.Seen(), QStringList{"SCA_SpaceMonDlg"});
    }
    QList<Stored> stored = ServerMonitors(proto);
    // A failed QCOMPARE leaves the test, so this also guards the indexing below.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].path, first);
    QCOMPARE(stored[0].frequency, 60u);
    // The entry does not fill the list itself; the poll does.
    QTRY_COMPARE_WITH_TIMEOUT(PanelPaths(m_body), QStringList{first}, 15000);

    // View asks for the run-time reading: the chart shows what the panel
    // shows for the disk's total.
    QTreeWidgetItem* row = m_body->GetList()->topLevelItem(0);
    m_body->GetList()->setCurrentItem(row);
    QString total;
    {
        ModalScript script([&total](QWidget* w) {
            // The label is read before the chart is refused, while the window is certain to exist.
            if (auto* chart = qobject_cast<SCA_SpaceMonChartDlg*>(w))
                total = chart->GetTotalLabel()->text();
            Reject(w);
        });
        emit m_body->GetList()->itemDoubleClicked(row, 1);
        QCOMPARE(script.Seen(), QStringList{"SCA_SpaceMonChartDlg"});
    }
    // The row is looked up again rather than reused, because polls can run while the chart's
    // nested loop is open.
    QCOMPARE(total, m_body->GetList()->topLevelItem(0)->text(2));

    // Edit opens the editor on the stored monitor and sends the change under
    // the same id.
    row = m_body->GetList()->topLevelItem(0);
    m_body->GetList()->setCurrentItem(row);
    row->setSelected(true);
    QString shownPath;
    {
        ModalScript script([&shownPath, second](QWidget* w) {
            // The path is read first, as FillEditor overwrites it. If the window is not the
            // editor, shownPath stays empty and FillEditor refuses the window.
            if (auto* dlg = qobject_cast<SCA_SpaceMonDlg*>(w))
                shownPath = dlg->GetPath()->text();
            FillEditor(second, 120)(w);
        });
        m_body->EditMonitor();
        QCOMPARE(script.Seen(), QStringList{"SCA_SpaceMonDlg"});
    }
    QCOMPARE(shownPath, first);
    QList<Stored> edited = ServerMonitors(proto);
    QCOMPARE(edited.size(), 1);
    // One monitor under the old id means it was changed in place; an edit sent as an addition
    // would give two, and a delete followed by an add could give a new id.
    QCOMPARE(edited[0].id, stored[0].id);
    QCOMPARE(edited[0].path, second);
    QCOMPARE(edited[0].frequency, 120u);
    QTRY_COMPARE_WITH_TIMEOUT(PanelPaths(m_body), QStringList{second}, 15000);
}

void MonitorsPanelTest::CancelledEditorsSendNothing()
{
    SCA_PelimorInterface* proto = m_server->Client();
    QVERIFY(proto->DeleteAllSpaceMonitors());
    SCA_SpaceMon mon(TestDirs().sandbox().string().c_str());
    QVERIFY(proto->AddSpaceMonitor(&mon));
    const QList<Stored> before = ServerMonitors(proto);
    QTRY_COMPARE_WITH_TIMEOUT(PanelPaths(m_body), QStringList{before[0].path}, 15000);

    // A path is typed before the refusal so that a leak would show: sent from Add it would make
    // two monitors, sent from Edit it would turn the stored path into "/changed".
    auto cancel = [](QWidget* w) {
        if (auto* dlg = qobject_cast<SCA_SpaceMonDlg*>(w))
            dlg->GetPath()->setText("/changed");
        Reject(w);
    };
    {
        ModalScript script(cancel);
        m_body->AddMonitor();
        QCOMPARE(script.Seen(), QStringList{"SCA_SpaceMonDlg"});
    }
    QTreeWidgetItem* row = m_body->GetList()->topLevelItem(0);
    m_body->GetList()->setCurrentItem(row);
    row->setSelected(true);
    {
        ModalScript script(cancel);
        m_body->EditMonitor();
        QCOMPARE(script.Seen(), QStringList{"SCA_SpaceMonDlg"});
    }
    const QList<Stored> after = ServerMonitors(proto);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].path, before[0].path);
}

void MonitorsPanelTest::EntriesWithoutARowDoNothing()
{
    SCA_PelimorInterface* proto = m_server->Client();
    QVERIFY(proto->DeleteAllSpaceMonitors());
    SCA_SpaceMon mon(TestDirs().sandbox().string().c_str());
    QVERIFY(proto->AddSpaceMonitor(&mon));
    QTRY_COMPARE_WITH_TIMEOUT(m_body->GetList()->topLevelItemCount(), 1, 15000);
    // A current row that is not selected: Edit needs a selection, View only
    // the current row.
    m_body->GetList()->setCurrentItem(m_body->GetList()->topLevelItem(0));
    // Making a row current normally selects it too, so the selection is cleared afterwards; the
    // current row stays.
    m_body->GetList()->clearSelection();
    ModalScript script([](QWidget* w) { Reject(w); });
    m_body->EditMonitor();
    // A window opened by EditMonitor would have held the call until the script answered it, so an
    // empty list here means none opened.
    QVERIFY(script.Seen().isEmpty());
    m_body->ViewMonitor();
    // Seen() covers both calls, so the chart alone must be in it.
    QCOMPARE(script.Seen(), QStringList{"SCA_SpaceMonChartDlg"});
}

// "Delete All Monitors" chosen from the list's menu with the keys, and a
// reflex Return on its question: the monitors stay.
void MonitorsPanelTest::ReturnOnDeleteAllKeepsTheMonitors()
{
    SCA_PelimorInterface* proto = m_server->Client();
    QVERIFY(proto->DeleteAllSpaceMonitors());
    SCA_SpaceMon mon(TestDirs().sandbox().string().c_str());
    QVERIFY(proto->AddSpaceMonitor(&mon));
    QTRY_COMPARE_WITH_TIMEOUT(m_body->GetList()->topLevelItemCount(), 1, 15000);
    QString asked;
    ModalScript script([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return Reject(w);
        // The text is kept before Return is sent, since that may close the box.
        asked = box->text();
        gui_test::ModalAnswer::Return()(w);
    });
    // The picker and the script are both in place before the event is sent: menu and question are
    // expected to run inside sendEvent, and the checks follow it without a wait.
    gui_test::MenuEntryPicker pick("Delete All Monitors");
    QWidget* viewport = m_body->GetList()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &event);
    // Without this check the test would also pass if the menu or the question never came up, since
    // the monitor would remain then too.
    QCOMPARE(asked, QString("Are you sure you want to delete all monitors?"));
    QCOMPARE(ServerMonitors(proto).size(), 1);
}

PELMR_CLIENT_TEST_MAIN(MonitorsPanelTest)
#include "MonitorsPanelTest.moc"
