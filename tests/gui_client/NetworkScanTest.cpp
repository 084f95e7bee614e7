// The network servers and shares dialogs over a real scan of a Samba server
// with two shares, in private network and mount namespaces (skipped, saying
// why, where they cannot be made), with a real pelmrs on 127.0.0.1 for the
// batch search.
#include "ClientTestSupport.h"
#include "ModalScript.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_BatchCommand.h"
#include "SCA_BatchHost.h"
#include "SCA_DupNetDlg.h"
#include "SCA_DupSharesDlg.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumModeDlg.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_StatusLabel.h"
#include "SmbSandbox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QRegularExpression>

#include <sys/mount.h>

#include <thread>

using namespace client_test;

class NetworkScanTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_window;
    pelmr_test::PrivateNamespaces m_namespaces;
    pelmr_test::SmbSandbox m_smbd;
    std::string m_why;
    SCA_NetEnumManager m_manager;

    std::unique_ptr<SCA_DupNetDlg> ServersDialog()
    {
        auto dlg = std::make_unique<SCA_DupNetDlg>(m_window.get(), m_window.get(), m_window->GetServerConfig(),
                                                   m_window->GetServerUserConfig(), m_window->GetInterface(),
                                                   &m_manager);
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
            for (auto* it = list->GetHead(); it; it = it->next)
                inputs.push_back(it->name);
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
        SCA_DupNetDlg dlg(m_window.get(), m_window.get(), m_window->GetServerConfig(), m_window->GetServerUserConfig(),
                          m_window->GetInterface(), &empty);
        dlg.FillDialog();
        QCOMPARE(dlg.GetSortMode(), SCA_ULONG(7));
        QVERIFY(!dlg.GetView()->header()->isSortIndicatorShown());
        for (int s : sections)
            dlg.ViewSectionClicked(s);
        QCOMPARE(dlg.GetSortMode(), SCA_ULONG(code));
        if (sections.last() != 0) {
            QVERIFY(dlg.GetView()->header()->isSortIndicatorShown());
            QCOMPARE(dlg.GetView()->header()->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }

    void savedListsAreProposedInTheUsersDirectory()
    {
        SCA_NetEnumManager empty;
        SCA_DupNetDlg dlg(m_window.get(), m_window.get(), m_window->GetServerConfig(), m_window->GetServerUserConfig(),
                          m_window->GetInterface(), &empty);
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
        SCA_DupSharesDlg dlg(m_window.get(), m_window.get(), m_window->GetServerConfig(),
                             m_window->GetServerUserConfig(), m_window->GetInterface(), &m_manager);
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
        QString title, banner, taskStatus, shownShares;
        QStringList messages;
        QTimer follow;
        ModalScript script([&](QWidget* w) {
            if (auto* options = qobject_cast<SCA_NetEnumModeDlg*>(w)) {
                options->GetViewBox()->setCurrentIndex(1);
                options->GetModeBox()->setCurrentIndex(0);
                options->GetHostsEdit()->setText("127.0.0.1");
                options->accept();
            } else if (auto* servers = qobject_cast<SCA_DupNetDlg*>(w)) {
                if (stage == kScan) {
                    stage = kServers;
                    shownShares = servers->GetStatusText();
                    QToolButton* batch = nullptr;
                    for (QToolButton* b : servers->findChildren<QToolButton*>())
                        if (b->text() == "Batch ...")
                            batch = b;
                    if (batch)
                        QTimer::singleShot(0, batch, [batch] { QTest::mouseClick(batch, Qt::LeftButton); });
                    else
                        Reject(w);
                } else if (stage == kFollowed) {
                    // Back from the progress window; while the batch is being
                    // started the servers window shows again between calls.
                    stage = kDone;
                    servers->accept();
                }
            } else if (auto* select = qobject_cast<SCA_SelectCommandDlg*>(w)) {
                select->GetCommandList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
                select->GetOptionCombo()->setCurrentIndex(1);
                select->accept();
            } else if (auto* progress = qobject_cast<SCA_BatchProcessDlg*>(w)) {
                stage = kFollowing;
                title = progress->windowTitle();
                follow.setInterval(50);
                QObject::connect(&follow, &QTimer::timeout, progress, [&, progress] {
                    banner = progress->GetBanner()->GetStatusText();
                    QTreeWidgetItem* row = progress->GetList()->topLevelItem(0);
                    taskStatus = row ? row->text(4) : QString();
                    if (banner != "Batch Command Successfully Completed" && !banner.contains("Error") &&
                        !banner.contains("Failed"))
                        return;
                    follow.stop();
                    stage = kFollowed;
                    progress->reject();
                });
                follow.start();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                messages << box->text();
                Press(w, QMessageBox::Ok);
            }
        });
        QAction* network = nullptr;
        for (QAction* a : window->GetToolBar()->actions())
            if (a->text() == "Network")
                network = a;
        QVERIFY(network);
        QTest::mouseClick(window->GetToolBar()->widgetForAction(network), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(stage), static_cast<int>(kDone), 120000);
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
