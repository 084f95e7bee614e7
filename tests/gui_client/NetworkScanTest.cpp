// The network servers and shares dialogs over a real scan of a Samba server
// with two shares, in private network and mount namespaces (skipped, saying
// why, where they cannot be made), with a real pelmrs on 127.0.0.1 for the
// batch search.
#include "ClientTestSupport.h"
#include "HostileNames.h"
#include "ModalScript.h"
#include "NameServicePeer.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchHost.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_ClientCall.h"
#include "SCA_DupNetDlg.h"
#include "SCA_DupSharesDlg.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumModeDlg.h"
#include "SCA_NetworkServerDlg.h"
#include "SCA_Report.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_StoredTextEdit.h"
#include "SmbSandbox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

#include <sys/mount.h>

#include <mutex>
#include <thread>

using namespace client_test;

namespace {

const QString kEnumFailed = "SCA_PelimorCln::SearchNetwork: cannot enumerate network servers.";

// The reports made while it lives, whatever thread makes them (the window
// that would show them may be gone).
class ReportCapture {
public:
    ReportCapture() { SCA_SetErrorCallback(&ReportCapture::Receive, this); }
    ~ReportCapture() { SCA_SetErrorCallback(nullptr, nullptr); }
    int Count(const QString& text) const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return static_cast<int>(m_texts.count(text));
    }

private:
    static int Receive(tagSCA_ERROR_DESCR* descr, void* context)
    {
        auto* self = static_cast<ReportCapture*>(context);
        std::lock_guard<std::mutex> guard(self->m_mutex);
        self->m_texts << QString::fromUtf8(descr->text ? descr->text : "");
        return 1;
    }
    mutable std::mutex m_mutex;
    QStringList m_texts;
};

} // namespace

class NetworkScanTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_window;
    pelmr_test::PrivateNamespaces m_namespaces;
    pelmr_test::SmbSandbox m_smbd;
    std::unique_ptr<pelmr_test::ClientSmbConf> m_smbConf;
    // The network's name service: no master browser, unless a test makes
    // 127.0.0.1 one.
    pelmr_test::NameServicePeer m_nameService;
    std::string m_nameServiceWhy;
    std::string m_why;
    SCA_NetEnumManager m_manager;

    // What a scan started from the toolbar's "Network" showed: the options
    // are taken with no kept host, so the network's browse list alone makes
    // the server list.
    struct ScanRun {
        bool progressShown = false;
        bool listingWhenShown = false;
        bool resultsShown = false;
        QStringList messages;
    };

    // Runs SearchNetwork to its end; onProgress gets the progress dialog
    // when it opens.
    ScanRun RunNetworkSearch(const std::function<void(SCA_NetEnumDlg*)>& onProgress)
    {
        ScanRun run;
        ModalScript script([&](QWidget* w) {
            if (auto* options = qobject_cast<SCA_NetEnumModeDlg*>(w)) {
                options->GetHostsEdit()->setText("");
                options->accept();
            } else if (auto* progress = qobject_cast<SCA_NetEnumDlg*>(w)) {
                run.progressShown = true;
                run.listingWhenShown = progress->GetManager()->IsListing();
                onProgress(progress);
            } else if (qobject_cast<SCA_DupNetDlg*>(w) || qobject_cast<SCA_DupSharesDlg*>(w)) {
                run.resultsShown = true;
                Reject(w);
            } else if (qobject_cast<QMessageBox*>(w)) {
                run.messages << static_cast<QMessageBox*>(w)->text();
                Press(w, QMessageBox::Ok);
            }
        });
        m_window->SearchNetwork();
        return run;
    }

    // RunNetworkSearch with the name server holding its status answers:
    // whileHeld runs on the GUI thread once the browse-list read waits on a
    // held answer, and releases it.
    ScanRun RunWhileAnswersAreHeld(const std::function<void(SCA_NetEnumDlg*)>& whileHeld)
    {
        pelmr_test::NameServicePeer& peer = m_nameService;
        peer.AnswerStatusQueries(-1);
        auto refuse = qScopeGuard([&] { peer.RefuseNames(); });
        QTimer waitHeld;
        return RunNetworkSearch([&](SCA_NetEnumDlg* progress) {
            waitHeld.setInterval(20);
            QObject::connect(&waitHeld, &QTimer::timeout, progress, [&, progress] {
                if (!peer.HeldQueries())
                    return;
                waitHeld.stop();
                whileHeld(progress);
            });
            waitHeld.start();
        });
    }

    // A scan's result of one server per hostile name, each with one share
    // "//<name>/<name>" of its comment's name, the shares selected: what a
    // scan of hosts and shares of such names hands the windows.
    static void FillHostileServers(SCA_NetEnumManager* manager)
    {
        for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
            auto* server = new SCA_NetEnumServer;
            server->SetHostName(n.bytes.c_str());
            server->SetComment(n.bytes.c_str());
            server->SetStatus(SCA_NETENUM_SERVER_OK);
            auto* share = new SCA_NetEnumShare;
            share->SetName(("//" + n.bytes + "/" + n.bytes).c_str());
            share->SetSelected(1);
            server->GetShareList()->AddShare(share);
            QVERIFY(manager->AddServer(server));
        }
    }

    // A click on the row's cell of that column, past its check box, as a
    // user picks a row.
    static void ClickRow(QTreeWidget* view, QTreeWidgetItem* row, int column)
    {
        view->scrollToItem(row);
        const QPoint at(view->header()->sectionViewportPosition(column) + view->header()->sectionSize(column) * 3 / 4,
                        view->visualItemRect(row).center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(view->currentItem() == row);
        QCOMPARE(view->currentColumn(), column);
    }

    std::unique_ptr<SCA_DupNetDlg> ServersDialog()
    {
        auto dlg = std::make_unique<SCA_DupNetDlg>(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                                                   m_window->GetServerUserConfig(), &m_manager);
        dlg->FillDialog();
        return dlg;
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<Server>("scan");
        QVERIFY2(m_server->Started(), m_server->Output().c_str());
        m_window = StartWindow("scan", m_server->Port());
        QVERIFY(m_window);
        QVERIFY(WaitConnected(m_window.get()));
        QVERIFY(m_window->LoadServerConfig());
        // The test's own connection and the command, made before the
        // private namespaces, where 127.0.0.1 has no pelmrs.
        QVERIFY(m_server->AddCommand("Share Search", {}) != SCA_NONE);
        // The connection above stays in the first namespaces; the scan's
        // workers start from this thread, in the private ones.
        m_why = m_namespaces.Enter();
        if (!m_why.empty())
            return;
        fs::path root = TestDirs().sandbox() / "smb";
        // Before the first use of libsmbclient, which reads it then only.
        m_smbConf = std::make_unique<pelmr_test::ClientSmbConf>(TestDirs().clientHome(), root / "client");
        m_nameServiceWhy = m_nameService.Start();
        // Each share's directory is also the server's mount of that share:
        // a mount whose source names the share is where a search reads it.
        for (const char* name : {"docs", "media"}) {
            fs::create_directories(root / name);
            const std::string source = std::string("//127.0.0.1/") + name;
            if (mount(source.c_str(), (root / name).c_str(), "tmpfs", 0, "mode=0755,size=4m") != 0) {
                m_why = "cannot mount a tmpfs for a share";
                return;
            }
        }
        m_why = m_smbd.Start((root / "samba").string(),
                             {{"docs", (root / "docs").string(), true}, {"media", (root / "media").string(), true}});
        if (!m_why.empty())
            return;
        m_manager.SetBrowseNetwork(0);
        m_manager.SetHostNames("127.0.0.1");
        QVERIFY(m_manager.EnumNetwork());
        QVERIFY(m_manager.StartProcess(SCA_NETENUM_MODE_SHARES, 4, "Searching Servers and NAS Storage Devices ..."));
        QVERIFY(QTest::qWaitFor([this] { return !m_manager.IsRunning(); }, 120000));
        m_manager.StopAll();
        m_manager.SelectAllServers(1);
        m_manager.SelectAllShares(1);
    }

    void cleanupTestCase()
    {
        m_nameService.Stop();
        m_smbd.Stop();
        m_namespaces.Leave();
        m_window.reset();
        m_server.reset();
    }

    void statusLineCountsServersAndSelectedShares()
    {
        if (!m_why.empty())
            QSKIP(m_why.c_str());
        auto dlg = ServersDialog();
        QCOMPARE(dlg->GetView()->topLevelItemCount(), 1);
        QCOMPARE(dlg->GetView()->topLevelItem(0)->text(1), QString("127.0.0.1"));
        QCOMPARE(dlg->GetView()->topLevelItem(0)->text(2), QString("NA"));
        QCOMPARE(dlg->GetView()->topLevelItem(0)->text(3), QString("2"));
        QCOMPARE(dlg->GetStatusText(), QString("1 Network Server or NAS Storage Device, 2 Selected Shares"));
        QCOMPARE(dlg->GetStatusLabel()->GetStatusCode(), SCA_ULONG(3));
        dlg->UnselectAllShares();
        QCOMPARE(dlg->GetStatusText(), QString("1 Network Server or NAS Storage Device, No Selected Shares"));
        QCOMPARE(dlg->GetStatusLabel()->GetStatusCode(), SCA_ULONG(7));
        // No share chosen: a search asks for none and says so.
        gui_test::ModalAnswer hint(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        int searches = 0;
        dlg->SetSearchHandler([&](SCA_List<SCA_ULONG>*) { ++searches; });
        dlg->SearchDuplicates();
        QCOMPARE(hint.Text(), QString("No accessible network shares in the selected servers."));
        QCOMPARE(searches, 0);
        dlg->SelectAllShares();
        std::vector<std::string> inputs;
        dlg->SetSearchHandler([&](SCA_List<SCA_ULONG>* list) {
            for (auto& item : *list)
                inputs.push_back(item.name);
        });
        dlg->SearchDuplicates();
        QCOMPARE(inputs, (std::vector<std::string>{"//127.0.0.1/docs", "//127.0.0.1/media"}));
    }

    void headerClicksFollowTheSortCodes_data()
    {
        QTest::addColumn<QList<int>>("sections");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("descending");
        QTest::newRow("total from the start is ascending") << QList<int>{5} << 6 << false;
        QTest::newRow("total twice is descending") << QList<int>{5, 5} << 7 << true;
        QTest::newRow("server from a number column") << QList<int>{1} << 0 << false;
        QTest::newRow("server twice") << QList<int>{1, 1} << 1 << true;
        QTest::newRow("comment") << QList<int>{2} << 14 << false;
        QTest::newRow("free percent from another column") << QList<int>{1, 8} << 13 << true;
        QTest::newRow("the icon column changes nothing") << QList<int>{0} << 7 << false;
    }

    void headerClicksFollowTheSortCodes()
    {
        QFETCH(QList<int>, sections);
        QFETCH(int, code);
        QFETCH(bool, descending);
        SCA_NetEnumManager empty;
        SCA_DupNetDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                          m_window->GetServerUserConfig(), &empty);
        dlg.FillDialog();
        QCOMPARE(dlg.GetSortMode(), SCA_ULONG(7));
        QVERIFY(!dlg.GetView()->header()->isSortIndicatorShown());
        for (int s : sections)
            dlg.ViewSectionClicked(s);
        QCOMPARE(dlg.GetSortMode(), SCA_ULONG(code));
        if (sections.last() != 0) {
            QVERIFY(dlg.GetView()->header()->isSortIndicatorShown());
            QCOMPARE(dlg.GetView()->header()->sortIndicatorOrder(),
                     descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }

    // Return presses the button the keyboard focus is on, a tool button of
    // the row too: the dialog opens with the focus on Close.
    void returnPressesTheFocusedButton()
    {
        SCA_NetEnumManager empty;
        SCA_DupNetDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                          m_window->GetServerUserConfig(), &empty);
        dlg.FillDialog();
        bool leftOpen = false;
        gui_test::WindowAnswers press({{"SCA_DupNetDlg", [&leftOpen](QWidget* w) {
                                            QAbstractButton* close = nullptr;
                                            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                                                if (b->text() == "Close")
                                                    close = b;
                                            QVERIFY(close);
                                            close->setFocus(Qt::OtherFocusReason);
                                            QTest::keyClick(close, Qt::Key_Return);
                                            // A dialog Return left open is closed: the test fails, never hangs.
                                            if (w->isVisible()) {
                                                leftOpen = true;
                                                static_cast<QDialog*>(w)->reject();
                                            }
                                        }}});
        const int ended = dlg.exec();
        QCOMPARE(press.Unexpected(), QStringList());
        QVERIFY(!leftOpen);
        QCOMPARE(ended, int(QDialog::Accepted));
    }

    void savedListsAreProposedInTheUsersDirectory()
    {
        SCA_NetEnumManager empty;
        SCA_DupNetDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                          m_window->GetServerUserConfig(), &empty);
        QString name = QString::fromStdString(dlg.BuildDefaultFileName("Network Servers Report", "html"));
        QRegularExpression form("^" + QRegularExpression::escape(TestDirs().clientHome().string().c_str()) +
                                "/\\S.* Network Servers Report \\d{4}-\\d\\d-\\d\\d \\d{6}\\.html$");
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
    }

    void batchSearchSendsOneHostWithItsSelectedShares()
    {
        if (!m_why.empty())
            QSKIP(m_why.c_str());
        auto dlg = ServersDialog();
        dlg->SelectAllShares();
        // The second share is left out.
        SCA_NetEnumServer* server = nullptr;
        QVERIFY(m_manager.GetServer("127.0.0.1", &server));
        server->GetShareList()->GetTail()->element->SetSelected(0);
        // Through the command selector (the report mode per share, not the
        // first entry) and the batch progress dialog the search opens.
        std::string started;
        ModalScript script([&](QWidget* w) {
            if (auto* select = qobject_cast<SCA_SelectCommandDlg*>(w)) {
                select->GetCommandList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
                select->GetOptionCombo()->setCurrentIndex(1);
                select->accept();
            } else if (qobject_cast<SCA_BatchProcessDlg*>(w)) {
                started = w->windowTitle().toStdString();
                QTimer::singleShot(0, w, [w] { Reject(w); });
            } else if (qobject_cast<QMessageBox*>(w)) {
                Press(w, QMessageBox::Ok);
            }
        });
        dlg->BatchSearch();
        QVERIFY2(QString::fromStdString(started).startsWith("Batch Duplicate Files Search ("), started.c_str());
        SPP_Config config;
        SCA_BatchCommand batch;
        QVERIFY(m_server->Client()->GetBatchCommand(started.c_str(), &batch));
        QCOMPARE(batch.GetHostList()->Count(), SCA_ULONG(1));
        SCA_BatchHost* host = batch.GetHostList()->GetHead()->element;
        QCOMPARE(QString(host->GetHostName()), QString("127.0.0.1"));
        QCOMPARE(host->GetShareCount(), SCA_ULONG(1));
        QCOMPARE(QString(host->GetShareList()->GetHead()->name), QString("//127.0.0.1/docs"));
        QCOMPARE(batch.GetProcessMode(), SCA_ULONG(1));
        server->SelectAllShares(1);
    }

    void customBatchCountsEachHostOnce()
    {
        if (!m_why.empty())
            QSKIP(m_why.c_str());
        SCA_DupSharesDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                             m_window->GetServerUserConfig(), &m_manager);
        dlg.FillDialog();
        SCA_List<SCA_NetEnumShare*> shares;
        QCOMPARE(dlg.GetSelectedShares(&shares), SCA_ULONG(2));
        SCA_List<SCA_ULONG> commands;
        commands.AddItemToTail(1, "Share Search");
        SCA_BatchCommand batch;
        QCOMPARE(dlg.BuildBatchCommand(&shares, &commands, "Batch Search (x)", &batch), 1);
        QCOMPARE(batch.GetHostList()->Count(), SCA_ULONG(1));
        QCOMPARE(batch.GetHostList()->GetHead()->element->GetShareCount(), SCA_ULONG(2));
        // Unchecking a row unselects its share in the scan objects.
        QTreeWidgetItem* row = dlg.GetView()->topLevelItem(0);
        row->setCheckState(0, Qt::Unchecked);
        SCA_List<SCA_ULONG> inputs;
        QCOMPARE(dlg.GetSelectedShares(&inputs), SCA_ULONG(1));
        row->setCheckState(0, Qt::Checked);
    }

    // The whole path as a user takes it: the toolbar's scan of the Samba
    // server, both shares chosen, the batch search started from the servers
    // window with the command selector's mode, and its progress window
    // followed until the batch has completed. The server runs in the private
    // namespaces, where the shares are mounted.
    void mainPathFromTheScanToACompletedBatch()
    {
        if (!m_why.empty())
            QSKIP(m_why.c_str());
        fs::path root = TestDirs().sandbox() / "smb";
        WriteFile(root / "docs" / "report.txt", "the same words\n");
        WriteFile(root / "media" / "report-copy.txt", "the same words\n");
        Server inner("scan-inner");
        QVERIFY2(inner.Started(), inner.Output().c_str());
        QVERIFY(inner.AddCommand("Share Search", {}) != SCA_NONE);
        auto window = StartWindow("scan_main", inner.Port());
        QVERIFY(window);
        QVERIFY(WaitConnected(window.get()));

        enum Stage { kScan, kServers, kFollowing, kFollowed, kDone } stage = kScan;
        static const char* const kStageNames[] = {"scan", "servers", "following", "followed", "done"};
        QString title, banner, taskStatus, shownShares;
        QStringList messages;
        QTimer follow, batchClick;
        // Every window this path does not open, or one it opens at another
        // stage, ends the run at once, named: left to the nested loop it
        // runs in, it would hold the test past any bound.
        std::function<void(QWidget*)> unexpected;
        ModalScript script([&](QWidget* w) {
            if (auto* options = qobject_cast<SCA_NetEnumModeDlg*>(w); options && stage == kScan) {
                options->GetViewBox()->setCurrentIndex(1);
                options->GetModeBox()->setCurrentIndex(0);
                options->GetHostsEdit()->setText("127.0.0.1");
                options->accept();
            } else if (qobject_cast<SCA_NetEnumDlg*>(w) && stage == kScan) {
                // The scan's progress closes itself once the scan has ended.
            } else if (auto* servers = qobject_cast<SCA_DupNetDlg*>(w); servers && stage == kScan) {
                stage = kServers;
                shownShares = servers->GetStatusText();
                QToolButton* batch = nullptr;
                for (QToolButton* b : servers->findChildren<QToolButton*>())
                    if (b->text() == "Batch ...")
                        batch = b;
                if (!batch) {
                    unexpected(w);
                    return;
                }
                // A click made while a call of either window is in flight
                // goes to a window that takes no input then, and is
                // dropped as the user's would be: it is made between calls.
                batchClick.setInterval(5);
                QObject::connect(&batchClick, &QTimer::timeout, batch, [&, batch] {
                    if (SCA_ClientCall::InFlight())
                        return;
                    batchClick.stop();
                    QTest::mouseClick(batch, Qt::LeftButton);
                });
                batchClick.start();
            } else if (qobject_cast<SCA_DupNetDlg*>(w) && stage == kServers) {
                // While the batch is being started the servers window
                // shows again between calls.
            } else if (auto* done = qobject_cast<SCA_DupNetDlg*>(w); done && stage == kFollowed) {
                // Back from the progress window.
                stage = kDone;
                done->accept();
            } else if (auto* select = qobject_cast<SCA_SelectCommandDlg*>(w); select && stage == kServers) {
                select->GetCommandList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
                select->GetOptionCombo()->setCurrentIndex(1);
                select->accept();
            } else if (auto* progress = qobject_cast<SCA_BatchProcessDlg*>(w); progress && stage == kServers) {
                stage = kFollowing;
                title = progress->windowTitle();
                follow.setInterval(50);
                QObject::connect(&follow, &QTimer::timeout, progress, [&, progress] {
                    banner = progress->GetBanner()->GetStatusText();
                    QTreeWidgetItem* row = progress->GetList()->topLevelItem(0);
                    taskStatus = row ? row->text(4) : QString();
                    // Followed until the batch has ended, however it ended.
                    if (!banner.startsWith("Batch Command"))
                        return;
                    follow.stop();
                    stage = kFollowed;
                    progress->reject();
                });
                follow.start();
            } else {
                unexpected(w);
            }
        });
        unexpected = [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                messages << box->text();
            script.Fail(QString("at the %1 stage: %2").arg(kStageNames[stage], ModalScript::Describe(w)));
        };
        QAction* network = nullptr;
        for (QAction* a : window->GetToolBar()->actions())
            if (a->text() == "Network")
                network = a;
        QVERIFY(network);
        QTest::mouseClick(window->GetToolBar()->widgetForAction(network), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(stage == kDone || script.Failed() || script.LeftOpen(), 120000);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure() + " after " + script.Seen().join(" / ")));
        QVERIFY2(script.LeftOpen() == 0, qPrintable(script.Failure() + " after " + script.Seen().join(" / ")));
        QCOMPARE(kStageNames[stage], kStageNames[kDone]);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(shownShares, QString("1 Network Server or NAS Storage Device, 2 Selected Shares"));
        QVERIFY2(title.startsWith("Batch Duplicate Files Search ("), qPrintable(title));
        QCOMPARE(banner, QString("Batch Command Successfully Completed"));
        QCOMPARE(taskStatus, QString("Completed"));

        SCA_BatchCommand batch;
        QVERIFY(inner.Client()->GetBatchCommand(title.toUtf8().constData(), &batch));
        QCOMPARE(batch.GetHostList()->Count(), SCA_ULONG(1));
        SCA_BatchHost* host = batch.GetHostList()->GetHead()->element;
        QCOMPARE(QString(host->GetHostName()), QString("127.0.0.1"));
        QCOMPARE(host->GetShareCount(), SCA_ULONG(2));
        QCOMPARE(batch.GetProcessMode(), SCA_ULONG(1));
        window.reset();
    }

    // The browse-list read waits on a name server that holds its answer:
    // the progress dialog is up and the GUI thread delivers a queued event
    // while the read is still going on; once answered, the (empty) list is
    // scanned and the results open.
    void browseListReadLeavesTheGuiThreadFree()
    {
        if (!m_namespaces.Entered())
            QSKIP(m_why.c_str());
        if (!m_nameServiceWhy.empty())
            QSKIP(m_nameServiceWhy.c_str());
        pelmr_test::NameServicePeer& peer = m_nameService;
        const int namesBefore = peer.NameQueries();
        ReportCapture reports;
        bool queuedWhileListing = false;
        QString statusWhileListing;
        ScanRun run = RunWhileAnswersAreHeld([&](SCA_NetEnumDlg* progress) {
            QTimer::singleShot(0, progress, [&, progress] {
                queuedWhileListing = progress->GetManager()->IsListing();
                statusWhileListing = progress->GetStatusLabel()->GetStatusText();
                peer.Release();
            });
        });
        QVERIFY(peer.NameQueries() > namesBefore);
        QVERIFY(run.progressShown);
        QVERIFY(run.listingWhenShown);
        QVERIFY(queuedWhileListing);
        QCOMPARE(statusWhileListing, QString("Searching Servers and NAS Storage Devices ..."));
        QVERIFY(run.resultsShown);
        QVERIFY2(run.messages.isEmpty(), qPrintable(run.messages.join(" | ")));
        QCOMPARE(reports.Count(kEnumFailed), 0);
    }

    // Cancel while the read waits: the dialog stays, the GUI thread still
    // runs, until the read has ended; then the scan is dropped without a
    // message, and the manager outlives its workers.
    void cancelDuringTheBrowseListReadWaitsForItWithoutBlocking()
    {
        if (!m_namespaces.Entered())
            QSKIP(m_why.c_str());
        if (!m_nameServiceWhy.empty())
            QSKIP(m_nameServiceWhy.c_str());
        pelmr_test::NameServicePeer& peer = m_nameService;
        const int namesBefore = peer.NameQueries();
        ReportCapture reports;
        bool openAfterCancel = false, buttonsDisabled = false, listingAfterCancel = false;
        ScanRun run = RunWhileAnswersAreHeld([&](SCA_NetEnumDlg* progress) {
            QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
            QTimer::singleShot(0, progress, [&, progress] {
                openAfterCancel = progress->isVisible();
                buttonsDisabled = !progress->GetCancelButton()->isEnabled();
                listingAfterCancel = progress->GetManager()->IsListing();
                peer.Release();
            });
        });
        QVERIFY(peer.NameQueries() > namesBefore);
        QVERIFY(run.progressShown);
        QVERIFY(openAfterCancel);
        QVERIFY(buttonsDisabled);
        QVERIFY(listingAfterCancel);
        QVERIFY(!run.resultsShown);
        QVERIFY2(run.messages.isEmpty(), qPrintable(run.messages.join(" | ")));
        QCOMPARE(reports.Count(kEnumFailed), 0);
    }

    // The network has no master browser and no host is kept: the dialog
    // closes by itself and the failure is reported.
    void aBrowseListThatCannotBeReadIsReported()
    {
        if (!m_namespaces.Entered())
            QSKIP(m_why.c_str());
        if (!m_nameServiceWhy.empty())
            QSKIP(m_nameServiceWhy.c_str());
        const int namesBefore = m_nameService.NameQueries();
        ReportCapture reports;
        ScanRun run = RunNetworkSearch([](SCA_NetEnumDlg*) {});
        QVERIFY(run.progressShown);
        QVERIFY(!run.resultsShown);
        QCOMPARE(reports.Count(kEnumFailed), 1);
        QVERIFY(m_nameService.NameQueries() > namesBefore);
    }

    // Host names and comments a scan found show in the one shown form, and a
    // row the user picks searches its own server's share, the two hosts
    // that differ in one byte that is not UTF-8 apart. Needs no Samba
    // server: the scan's objects are filled as a scan fills them.
    void serversWindowShowsHostNamesEscapedAndSearchesThePickedHost()
    {
        SCA_NetEnumManager manager;
        FillHostileServers(&manager);
        SCA_DupNetDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                          m_window->GetServerUserConfig(), &manager);
        dlg.FillDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeWidget* view = dlg.GetView();
        QCOMPARE(view->topLevelItemCount(), int(pelmr_test::HostileNames().size()));
        ModalScript script([](QWidget* w) {
            if (qobject_cast<QMessageBox*>(w))
                Press(w, QMessageBox::Ok);
        });
        std::vector<std::string> inputs;
        dlg.SetSearchHandler([&](SCA_List<SCA_ULONG>* list) {
            for (auto& item : *list)
                inputs.push_back(item.name);
        });
        for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                if (view->topLevelItem(i)->text(1) == QString::fromStdString(n.shown))
                    row = view->topLevelItem(i);
            QVERIFY2(row, n.label);
            QCOMPARE(row->text(2), QString::fromStdString(n.shown));
            ClickRow(view, row, 1);
            inputs.clear();
            QVERIFY(ClickButton(&dlg, "Duplicates ..."));
            QCOMPARE(inputs, std::vector<std::string>{"//" + n.bytes + "/" + n.bytes});
        }
        QVERIFY(!script.Saw("QMessageBox"));
    }

    // A double click on a row opens that server's shares, its host and
    // share names shown escaped; the share the user unchecks there is the
    // one left out of the search.
    void serverRowDoubleClickedOpensItsSharesEscaped()
    {
        SCA_NetEnumManager manager;
        FillHostileServers(&manager);
        SCA_DupNetDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                          m_window->GetServerUserConfig(), &manager);
        dlg.FillDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeWidget* view = dlg.GetView();
        for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                if (view->topLevelItem(i)->text(1) == QString::fromStdString(n.shown))
                    row = view->topLevelItem(i);
            QVERIFY2(row, n.label);
            view->scrollToItem(row);
            QString title, share, status;
            ModalScript script([&](QWidget* w) {
                auto* shares = qobject_cast<SCA_NetworkServerDlg*>(w);
                if (!shares)
                    return Reject(w);
                title = w->windowTitle();
                QTreeWidgetItem* first = shares->GetView()->topLevelItem(0);
                share = first->text(0);
                status = w->findChild<SCA_StatusLabel*>()->GetStatusText();
                first->setCheckState(0, Qt::Unchecked);
                QVERIFY(ClickButton(w, "OK") || ClickButton(w, "&OK"));
            });
            // A view takes a double click on the row its press went to.
            const QPoint at = view->visualItemRect(row).center();
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QVERIFY2(script.Saw("SCA_NetworkServerDlg"), n.label);
            QCOMPARE(title, QString::fromStdString(n.shown) + " - Network Server");
            QCOMPARE(share, QString::fromStdString("//" + n.shown + "/" + n.shown));
            QCOMPARE(status, QString::fromStdString(n.shown) + " - 1 Network Share");
            SCA_NetEnumServer* server = nullptr;
            QVERIFY(manager.GetServer(n.bytes.c_str(), &server));
            QCOMPARE(server->GetSelectedShareCount(), SCA_ULONG(0));
        }
    }

    // The shares window shows share and host names escaped, and the check
    // box a user toggles with the keyboard selects that share and no other.
    void sharesWindowShowsNamesEscapedAndChecksThePickedShare()
    {
        SCA_NetEnumManager manager;
        FillHostileServers(&manager);
        SCA_DupSharesDlg dlg(m_window.get(), m_window->GetSession(), m_window->GetServerConfig(),
                             m_window->GetServerUserConfig(), &manager);
        QVERIFY(dlg.FillDialog());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeWidget* view = dlg.GetView();
        QCOMPARE(view->topLevelItemCount(), int(pelmr_test::HostileNames().size()));
        for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                if (view->topLevelItem(i)->text(1) == QString::fromStdString(n.shown))
                    row = view->topLevelItem(i);
            QVERIFY2(row, n.label);
            QCOMPARE(row->text(0), QString::fromStdString("//" + n.shown + "/" + n.shown));
            QVERIFY(!pelmr_test::HoldsRawHostileName(row->text(0).toStdString()));
            SCA_NetEnumServer* server = nullptr;
            QVERIFY(manager.GetServer(n.bytes.c_str(), &server));
            SCA_NetEnumShare* share = server->GetShareList()->GetHead()->element;
            ClickRow(view, row, 0);
            QTest::keyClick(view, Qt::Key_Space);
            QCOMPARE(row->checkState(0), Qt::Unchecked);
            QVERIFY2(!share->IsSelected(), n.label);
            QCOMPARE(manager.GetSelectedShares(), SCA_ULONG(pelmr_test::HostileNames().size() - 1));
            QTest::keyClick(view, Qt::Key_Space);
            QVERIFY2(share->IsSelected(), n.label);
        }
    }

    // The search options show the kept hosts and user name in the one shown
    // form; a search started with them as shown keeps their bytes whole,
    // and an escape the user types is saved as the byte it stands for.
    void searchOptionsShowKeptNamesEscapedAndSaveThemBack()
    {
        SCA_DupConfigUser* user = m_window->GetClientUserConfig();
        const std::string hostsBefore = user->GetNetScanHosts(), userBefore = user->GetNetScanUserName();
        auto restore = qScopeGuard([&] {
            user->SetNetScanHosts(hostsBefore.c_str());
            user->SetNetScanUserName(userBefore.c_str());
        });
        const std::string keptHosts = "caf\xe9 ; zero\xe2\x80\x8bwidth ";
        const std::string keptUser = " ad\tmin\x1b";
        const struct {
            const char* label;
            QString typedHosts; // typed over the hosts; empty: left as shown
            std::string savedHosts;
        } cases[] = {
            {"left as shown", "", keptHosts},
            {"typed with escapes", "nas\\xe8; file\\\\share", "nas\xe8; file\\share"},
        };
        for (const auto& c : cases) {
            user->SetNetScanHosts(keptHosts.c_str());
            user->SetNetScanUserName(keptUser.c_str());
            SCA_NetEnumModeDlg options(m_window.get());
            options.FillDialog(0, 0);
            options.FillProfile(user);
            QString shownHosts, shownUser;
            ModalScript script([&](QWidget* w) {
                if (w != &options)
                    return Reject(w);
                shownHosts = options.GetHostsEdit()->text();
                shownUser = options.GetUserEdit()->text();
                if (!c.typedHosts.isEmpty()) {
                    QTest::keyClick(options.GetHostsEdit(), Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(options.GetHostsEdit(), c.typedHosts);
                }
                QVERIFY(ClickButton(w, "Search"));
            });
            QCOMPARE(options.exec(), int(QDialog::Accepted));
            options.SaveProfile(user);
            QCOMPARE(shownHosts, QString("caf\\xe9 ; zero\\u200bwidth "));
            QCOMPARE(shownUser, QString(" ad\\tmin\\x1b"));
            QVERIFY2(std::string(user->GetNetScanHosts()) == c.savedHosts, c.label);
            QVERIFY2(std::string(user->GetNetScanUserName()) == keptUser, c.label);
        }
    }

    // The scan log shows each entry with the picture of its level, needs no
    // Samba server, and runs where the namespaces cannot start.
    void scanLogShowsEachEntryWithItsLevelsPicture()
    {
        SCA_NetEnumManager manager;
        manager.GetNetEnumLog()->AddMessage(5, "failed %d", 1);
        manager.GetNetEnumLog()->AddMessage(3, "noted %d", 2);
        manager.GetNetEnumLog()->AddMessage(4, "warned %d", 3);
        manager.GetNetEnumLog()->AddMessage(5, "failed %d", 4);
        SCA_NetEnumDlg log(nullptr, &manager, 0, 0);
        QVERIFY(log.StartProcess());
        QListWidget* view = log.GetLogView();
        QCOMPARE(view->count(), 4);
        const struct {
            const char* text;
            const char* picture;
        } rows[] = {{"failed 1", ":/images/error_16px.png"},
                    {"noted 2", ":/images/ready_16px.png"},
                    {"warned 3", ":/images/warning_16px.png"},
                    {"failed 4", ":/images/error_16px.png"}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(view->item(i)->text(), QString(rows[i].text));
            QCOMPARE(view->item(i)->icon().pixmap(16).toImage(), QIcon(rows[i].picture).pixmap(16).toImage());
        }
    }
};

PELMR_CLIENT_TEST_MAIN(NetworkScanTest)
#include "NetworkScanTest.moc"
