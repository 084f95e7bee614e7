// Custom filters made in the results window reach the server when the
// window closes, whatever happened to the connection while it was open: the
// server closed it for its silence, the server restarted, or the server is
// gone (then the user is told in a message box). Driven as a user drives the
// client: the command row clicked, "View Last Report ...", the category
// mode, the category list's context menu, the filter dialog's buttons and
// the results window's Close button, against a real pelmrs.
#include "ClientTestSupport.h"
#include "ReportsTestSupport.h"
#include "SCA_DupClsView.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRulesSetDlg.h"
#include "TestSandbox.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <functional>

using namespace client_test;

namespace {

// What happens to the server while the results window is open.
enum class Meanwhile { IdleLimitPasses, ServerRestarts, ServerGoes };

// The names of the server's custom rule lists; "<none>" when it cannot be
// asked.
QStringList ServerRules(Server& server)
{
    server.DropClient();
    SCA_PelimorInterface* client = server.Client();
    SCA_SearchRuleSet rules(nullptr);
    if (!client || !client->GetCustomRules(&rules))
        return {"<none>"};
    QStringList names;
    for (auto& item : rules)
        names << QString::fromUtf8(item.name ? item.name : "");
    return names;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Meanwhile)

class ClientCustomFiltersTest : public QObject {
    Q_OBJECT
private slots:
    void FiltersReachTheServerOrTheUserIsTold_data();
    void FiltersReachTheServerOrTheUserIsTold();
};

void ClientCustomFiltersTest::FiltersReachTheServerOrTheUserIsTold_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("the server closes the silent connection") << Meanwhile::IdleLimitPasses;
    QTest::newRow("the server restarts") << Meanwhile::ServerRestarts;
    QTest::newRow("the server is gone") << Meanwhile::ServerGoes;
}

void ClientCustomFiltersTest::FiltersReachTheServerOrTheUserIsTold()
{
    QFETCH(Meanwhile, meanwhile);
    const std::string name = "filters-" + std::to_string(static_cast<int>(meanwhile));
    // A short idle limit: the window stays open past it without a sleep.
    Server server(name, meanwhile == Meanwhile::ServerRestarts ? Server::kDrawnPort : 0, {"-idle_timeout", "3"});
    QVERIFY2(server.Started(), server.Output().c_str());
    SCA_ULONG command = server.AddCommand("Filters", {SmallTree(name + "-tree")});
    QVERIFY(command != SCA_NONE);
    QCOMPARE(reports_test::RunSearch(server, command, 1), 1);
    QCOMPARE(ServerRules(server), QStringList());
    server.DropClient();

    auto window = StartWindow((name + "-conf").c_str(), server.Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QTreeWidget* commands = window->GetCommandView();
    QTRY_COMPARE(commands->topLevelItemCount(), 1);
    QTreeWidgetItem* row = commands->topLevelItem(0);
    QTest::mouseClick(commands->viewport(), Qt::LeftButton, {}, commands->visualItemRect(row).center());
    QVERIFY(row->isSelected());
    QAction* viewLast = nullptr;
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (a->text() == "View Last Report ..." && !viewLast)
            viewLast = a;
    QVERIFY(viewLast);

    // The steps inside the results window, one per tick of the script.
    int stage = 0;
    int idleClosesBefore = 0;
    SCA_DupClsView* categories = nullptr;
    bool rightClickRunning = false;
    bool menuClickPending = false;
    QStringList boxes;
    QString failure;
    QTimer script;
    script.setInterval(20);
    connect(&script, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        auto* results = qobject_cast<SCA_DupResultsDlg*>(modal);
        if (stage == 0 && results && results->isVisible()) {
            idleClosesBefore = Occurrences(server.Output(), "closed: idle for 3000 ms");
            QComboBox* mode = results->GetModeCombo();
            mode->setCurrentIndex(mode->findData(113));
            categories = results->GetClsView();
            stage = 1;
            return;
        }
        if (stage == 1 && qobject_cast<SCA_SearchRulesSetDlg*>(modal)) {
            if (!ClickButton(modal, "Add") || !ClickButton(modal, "Ok"))
                failure = "the filter dialog lacks Add or Ok";
            stage = 2;
            return;
        }
        if (stage == 1) {
            // The category list's menu: its entry is clicked once the menu
            // offers it; a menu shown before the list is ready is closed and
            // the list right-clicked again on a later tick.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QAction* edit = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text() == "Edit Custom Filters ..." && a->isEnabled())
                        edit = a;
                if (!edit)
                    menu->close();
                else if (!menuClickPending) {
                    // From a timer of its own too: the click opens the
                    // filter dialog, and this script must go on meanwhile.
                    menuClickPending = true;
                    QTimer::singleShot(0, menu, [&menuClickPending, menu, edit] {
                        menuClickPending = false;
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(edit).center());
                    });
                }
                return;
            }
            if (!rightClickRunning) {
                // From a timer of its own: the menu and the dialog it opens
                // run while this script goes on.
                rightClickRunning = true;
                QTimer::singleShot(0, categories, [&] {
                    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                            categories->viewport()->mapToGlobal(QPoint(5, 5)));
                    QApplication::sendEvent(categories->viewport(), &event);
                    rightClickRunning = false;
                });
            }
            return;
        }
        if (stage == 2 && results) {
            if (meanwhile == Meanwhile::IdleLimitPasses) {
                // The server tells when it closes the window's connection,
                // and the close reaches the client's end.
                if (Occurrences(server.Output(), "closed: idle for 3000 ms") == idleClosesBefore ||
                    !window->GetInterface()->GetNetTransport()->IsClosedByPeer())
                    return;
            } else {
                server.Kill();
                if (meanwhile == Meanwhile::ServerRestarts) {
                    server.Start();
                    if (!server.Started())
                        failure = "the server did not start again";
                }
            }
            stage = 3;
            if (!ClickButton(results, "Close"))
                failure = "the results window has no Close button";
        }
    });
    script.start();
    pelmr_test::ReportCatcher catcher;
    viewLast->trigger();
    script.stop();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(stage, 3);

    if (meanwhile == Meanwhile::ServerGoes) {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(
            boxes[0].startsWith(QString("The custom filters could not be saved on\nPelimor Server @ 127.0.0.1:%1.\n"
                                        "The server cannot be reached (")
                                    .arg(server.Port())),
            qPrintable(boxes[0]));
        QVERIFY2(boxes[0].endsWith("The changes made to them in the results window are lost."), qPrintable(boxes[0]));
        return;
    }
    // Saved without a word: no box, no failed send reported.
    QCOMPARE(boxes, QStringList());
    QVERIFY(!catcher.HasText("Cannot set custom rules"));
    QCOMPARE(ServerRules(server), QStringList{"Custom Filter 1"});
    // The window goes on with the connection it logged in again.
    QCOMPARE(window->GetUpdateLock(), 0);
    QVERIFY(window->GetInterface());
    QVERIFY(window->PollServerStatus());
    QVERIFY(window->GetInterface());
}

PELMR_CLIENT_TEST_MAIN(ClientCustomFiltersTest)
#include "ClientCustomFiltersTest.moc"
