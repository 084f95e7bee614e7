// The server's file-system browser and the network drive request, offscreen
// against a real pelmrs on 127.0.0.1 that lists a temporary tree.
#include "ClientTestSupport.h"
#include "HostileNames.h"
#include "ModalScript.h"
#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_DupCommand.h"
#include "SCA_DupDlg.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupServerDlg.h"
#include "SCA_StatusLabel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace client_test;

namespace {

QTreeWidgetItem* RowNamed(QTreeWidget* view, const QString& name)
{
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(1) == name)
            return view->topLevelItem(i);
    return nullptr;
}

} // namespace

class ServerBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    std::unique_ptr<SCA_PelimorCln> m_window;
    fs::path m_tree;
    // Why this process could not have mounts of its own ("" when it has):
    // the server shares the test's private mount namespace, so a mount the
    // test makes is one the server lists.
    std::string m_noPrivateMounts;
    // Why this process could not name its host itself ("" when it can): the
    // server shares the test's own host name, so a name the test gives is
    // the one the server reports.
    std::string m_noOwnHostName;

    // "<total> Total" of the disk list's status line.
    static QString TotalOf(const QString& status)
    {
        const QStringList parts = status.split(", ");
        for (const QString& part : parts)
            if (part.endsWith(" Total"))
                return part;
        return QString();
    }

    std::unique_ptr<SCA_DupServerDlg> Browser()
    {
        auto dlg = std::make_unique<SCA_DupServerDlg>(m_window.get(), m_window->GetSession(),
                                                      m_window->GetServerConfig(), m_window->GetServerUserConfig());
        return dlg;
    }

private slots:
    void initTestCase()
    {
        if (unshare(CLONE_NEWNS) != 0)
            m_noPrivateMounts = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            m_noPrivateMounts = std::string("making / private: ") + std::strerror(errno);
        if (unshare(CLONE_NEWUTS) != 0)
            m_noOwnHostName = std::string("unshare(CLONE_NEWUTS): ") + std::strerror(errno);
        m_server = std::make_unique<Server>("browser");
        QVERIFY2(m_server->Started(), m_server->Output().c_str());
        m_window = StartWindow("browser", m_server->Port());
        QVERIFY(m_window);
        QVERIFY(WaitConnected(m_window.get()));
        // A tree whose "three" holds three files.
        m_tree = TestDirs().sandbox() / "tree";
        WriteFile(m_tree / "alpha/x.txt", "x");
        WriteFile(m_tree / "one.bin", std::string(1024, 'k'));
        WriteFile(m_tree / "three/a.txt", "a");
        WriteFile(m_tree / "three/b.txt", "b");
        WriteFile(m_tree / "three/c.txt", "c");
        // Two equal files and one other: a search over them finds one pair.
        WriteFile(m_tree / "pair/p.txt", "same");
        WriteFile(m_tree / "pair/q.txt", "same");
        WriteFile(m_tree / "pair/r.txt", "other");
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_server.reset();
    }

    void opensWithTheServersNameAndItsDisks()
    {
        auto dlg = Browser();
        QCOMPARE(dlg->FillDialog(), 1);
        QVERIFY(dlg->windowTitle().endsWith(" - Server File System"));
        // The host as the server names itself, in the case it has.
        char version[SCA_NAME_SIZE] = {}, host[SCA_NAME_SIZE] = {};
        SCA_ULONG product = 0;
        QVERIFY(m_server->Client()->GetServerInfo(&product, version, host));
        QCOMPARE(dlg->windowTitle(), QString::fromUtf8(host) + " - Server File System");
        QVERIFY(dlg->GetView()->topLevelItemCount() > 0);
        QCOMPARE(dlg->GetView()->headerItem()->text(1), QString("Disk"));
        QVERIFY(!dlg->GetHomeButton()->isEnabled());
        // The disk list's own status line.
        QVERIFY2(dlg->GetStatusText().contains("Volume"), qPrintable(dlg->GetStatusText()));
    }

    // A server whose host bears a hostile name: the title names it in its
    // shown form, never raw.
    void titleShowsAHostileHostNameEscaped()
    {
        if (!m_noOwnHostName.empty())
            QSKIP(qPrintable(QString::fromStdString("no host name of the test's own: " + m_noOwnHostName)));
        char before[256] = {};
        QCOMPARE(gethostname(before, sizeof(before) - 1), 0);
        int tried = 0;
        for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
            // A host name holds 64 bytes at most.
            if (n.bytes.size() > 64)
                continue;
            QVERIFY2(sethostname(n.bytes.data(), n.bytes.size()) == 0, n.label);
            auto dlg = Browser();
            QCOMPARE(dlg->FillDialog(), 1);
            QVERIFY2(dlg->windowTitle() == QString::fromStdString(n.shown) + " - Server File System",
                     qPrintable(QString(n.label) + ": " + dlg->windowTitle()));
            ++tried;
        }
        QCOMPARE(sethostname(before, std::strlen(before)), 0);
        QVERIFY(tried > 10);
    }

    // A file system mounted a second time (a bind mount of one of its
    // folders) is a second row, but its room counts once in the status line.
    void aSecondMountOfOneFileSystemCountsOnceInTheTotal()
    {
        if (!m_noPrivateMounts.empty())
            QSKIP(qPrintable(QString::fromStdString("no mounts of the test's own: " + m_noPrivateMounts)));
        auto before = Browser();
        QCOMPARE(before->FillDialog(), 1);
        const int rows = before->GetView()->topLevelItemCount();
        const QString total = TotalOf(before->GetStatusText());
        QVERIFY2(!total.isEmpty(), qPrintable(before->GetStatusText()));
        before.reset();

        const fs::path source = TestDirs().sandbox() / "bound/source", target = TestDirs().sandbox() / "bound/target";
        fs::create_directories(source);
        fs::create_directories(target);
        QVERIFY2(mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0, std::strerror(errno));
        struct Unmount {
            fs::path at;
            ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
        } unmount{target};

        auto after = Browser();
        QCOMPARE(after->FillDialog(), 1);
        if (const char* shots = std::getenv("PELMR_GUI_SHOTS"))
            after->grab().save(QString::fromUtf8(shots) + "/browser_bind_mount.png");
        QTreeWidgetItem* bound = RowNamed(after->GetView(), QString::fromStdString(target.string()));
        QVERIFY2(bound, qPrintable(after->GetStatusText()));
        QCOMPARE(after->GetView()->topLevelItemCount(), rows + 1);
        QVERIFY2(after->GetStatusText().startsWith(QString::number(rows + 1) + " Volumes, "),
                 qPrintable(after->GetStatusText()));
        QCOMPARE(TotalOf(after->GetStatusText()), total);
    }

    void directoryViewCountsAndJoinsWithSlashes()
    {
        auto dlg = Browser();
        dlg->FillDialog();
        fs::path two = TestDirs().sandbox() / "two";
        WriteFile(two / "d1/f", "f");
        WriteFile(two / "d2/f", "f");
        WriteFile(two / "file.bin", std::string(1024, 'k'));
        QCOMPARE(dlg->OpenDirectory(two.c_str()), 1);
        QVERIFY2(dlg->GetStatusText().startsWith("2 Directories, 1 File, "), qPrintable(dlg->GetStatusText()));
        QCOMPARE(dlg->GetView()->headerItem()->text(1), QString("Name"));
        QVERIFY(dlg->GetHomeButton()->isEnabled() && dlg->GetUpButton()->isEnabled());
        QCOMPARE(dlg->GetLocation()->text(), QString::fromStdString(two.string()));
        // Directories first, each row with its icon, type and size.
        QTreeWidget* view = dlg->GetView();
        QCOMPARE(view->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem* row = view->topLevelItem(i);
            const bool isDir = i < 2;
            QCOMPARE(row->text(2), QString(isDir ? "Directory" : "File"));
            QCOMPARE(row->text(3), QString(isDir ? "--" : "1.00 KB"));
            QCOMPARE(row->data(0, Qt::UserRole).toUInt(), isDir ? 0u : 1u);
            QVERIFY2(!row->icon(0).isNull(), qPrintable(row->text(1)));
            QVERIFY2(!row->text(4).isEmpty(), qPrintable(row->text(1)));
        }

        // A double click on a file does nothing; on a directory it opens
        // the path joined by '/'.
        QTreeWidgetItem* file = RowNamed(dlg->GetView(), "file.bin");
        QVERIFY(file);
        dlg->GetView()->setCurrentItem(file);
        dlg->ItemClicked(file, 1);
        QCOMPARE(QString(dlg->GetCurrentPath()), QString::fromStdString(two.string()));
        QTreeWidgetItem* d1 = RowNamed(dlg->GetView(), "d1");
        dlg->GetView()->setCurrentItem(d1);
        dlg->ItemClicked(d1, 1);
        QCOMPARE(QString(dlg->GetCurrentPath()), QString::fromStdString((two / "d1").string()));
        QVERIFY(dlg->GetStatusText().startsWith("No Directories, 1 File, "));

        // Up goes to the parent.
        dlg->GoUp();
        QCOMPARE(QString(dlg->GetCurrentPath()), QString::fromStdString(two.string()));
    }

    // Directory names that read as others unless shown escaped (a byte
    // that is not UTF-8, a backslash, a direction mark) show in the one
    // shown form, in the rows and in the location; a double click on a row,
    // its shown path typed in the location and a search of the chosen rows
    // each reach the directory of those bytes.
    void namesThatReadAsOthersShowEscapedAndReachTheirDirectories()
    {
        const std::string base = (TestDirs().sandbox() / "shown").string();
        const std::vector<std::pair<std::string, QString>> names = {
            {"caf\xe9", "caf\\xe9"},
            {"back\\slash", "back\\\\slash"},
            {"rtl\xe2\x80\xae"
             "fdp",
             "rtl\\u202efdp"},
            // Blanks at the end of a name are part of it.
            {"trail  ", "trail  "},
            // A name that is itself an escape form.
            {"\\x41", "\\\\x41"},
        };
        for (const auto& [bytes, shown] : names)
            WriteFile(fs::path(base) / bytes / "f.txt", "f");
        auto dlg = Browser();
        QCOMPARE(dlg->FillDialog(), 1);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTreeWidget* view = dlg->GetView();
        std::vector<std::pair<std::string, SCA_ULONG>> got;
        dlg->SetSearchHandler([&](SCA_List<SCA_ULONG>* inputs) {
            for (auto& item : *inputs)
                got.emplace_back(item.name, item.element);
        });

        // A refusal would be a box: answered, so that the test fails on it.
        gui_test::ModalAnswer refusal(gui_test::ModalAnswer::Press(QMessageBox::Ok), 60000);

        // The first directory's path typed in the location as it shows.
        const QString shownBase = QString::fromStdString(base);
        QLineEdit* location = dlg->GetLocation();
        location->setFocus(Qt::OtherFocusReason);
        location->selectAll();
        QTest::keyClicks(location, shownBase + "/" + names[0].second);
        QTest::keyClick(location, Qt::Key_Return);
        QVERIFY2(!refusal.Answered(), qPrintable(refusal.Text()));
        QCOMPARE(std::string(dlg->GetCurrentPath()), base + "/" + names[0].first);
        QCOMPARE(location->text(), shownBase + "/" + names[0].second);
        QVERIFY(RowNamed(view, "f.txt"));
        QTest::mouseClick(dlg->GetUpButton(), Qt::LeftButton);
        QCOMPARE(std::string(dlg->GetCurrentPath()), base);

        // Each row shows its name escaped and opens its directory.
        QCOMPARE(view->topLevelItemCount(), int(names.size()));
        if (const char* shots = std::getenv("PELMR_GUI_SHOTS"))
            dlg->grab().save(QString::fromUtf8(shots) + "/browser_shown_names.png");
        for (const auto& [bytes, shown] : names) {
            QTreeWidgetItem* row = RowNamed(view, shown);
            QVERIFY2(row, qPrintable(shown));
            const QPoint at = view->visualItemRect(row).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QVERIFY2(!refusal.Answered(), qPrintable(refusal.Text()));
            QCOMPARE(std::string(dlg->GetCurrentPath()), base + "/" + bytes);
            QCOMPARE(location->text(), shownBase + "/" + shown);
            // Return on the location as it shows opens the same directory.
            location->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(location, Qt::Key_Return);
            QVERIFY2(!refusal.Answered(), qPrintable(refusal.Text()));
            QCOMPARE(std::string(dlg->GetCurrentPath()), base + "/" + bytes);
            QTest::mouseClick(dlg->GetUpButton(), Qt::LeftButton);
        }

        // All of them chosen and searched: the inputs are their paths.
        view->selectAll();
        view->setCurrentItem(view->topLevelItem(0), 1, QItemSelectionModel::Select);
        dlg->SearchDuplicates();
        std::vector<std::string> inputs, expected;
        for (const auto& [path, type] : got)
            inputs.push_back(path);
        for (const auto& [bytes, shown] : names)
            expected.push_back(base + "/" + bytes);
        std::sort(inputs.begin(), inputs.end());
        std::sort(expected.begin(), expected.end());
        QVERIFY(inputs == expected);

        // A long path of bytes that are not UTF-8 shows whole in the
        // location, though its shown form takes four characters a byte, and
        // Return there opens that path again.
        std::string deep = base;
        for (int i = 0; i < 3; ++i)
            deep += "/" + std::string(200, '\xe9');
        fs::create_directories(deep);
        QCOMPARE(dlg->OpenDirectory(deep.c_str()), 1);
        QCOMPARE(location->text(), shownBase + QString("/" + QString("\\xe9").repeated(200)).repeated(3));
        location->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(location, Qt::Key_Return);
        QVERIFY2(!refusal.Answered(), qPrintable(refusal.Text()));
        QCOMPARE(std::string(dlg->GetCurrentPath()), deep);
    }

    void upFromADiskRootAndAnEmptyLocationShowTheDisks()
    {
        auto dlg = Browser();
        dlg->FillDialog();
        QCOMPARE(dlg->OpenDirectory("/"), 1);
        dlg->GoUp();
        QCOMPARE(QString(dlg->GetCurrentPath()), QString());
        QCOMPARE(dlg->GetView()->headerItem()->text(1), QString("Disk"));
        QVERIFY(!dlg->GetUpButton()->isEnabled());

        QCOMPARE(dlg->OpenDirectory(m_tree.c_str()), 1);
        dlg->GetLocation()->clear();
        dlg->SetLocation();
        QCOMPARE(QString(dlg->GetCurrentPath()), QString());
        QCOMPARE(dlg->GetView()->headerItem()->text(1), QString("Disk"));
    }

    void refusalsLeaveTheViewAsItWas()
    {
        auto dlg = Browser();
        dlg->FillDialog();
        QCOMPARE(dlg->OpenDirectory(m_tree.c_str()), 1);
        int rows = dlg->GetView()->topLevelItemCount();
        const std::string missing = (m_tree / "no such dir").string();
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        QCOMPARE(dlg->OpenDirectory(missing.c_str()), 0);
        QVERIFY(answer.Answered());
        QVERIFY2(answer.Text().startsWith("Cannot open directory ("), qPrintable(answer.Text()));
        QVERIFY2(answer.Text().endsWith(") - " + QString::fromStdString(missing)), qPrintable(answer.Text()));
        QCOMPARE(QString(dlg->GetCurrentPath()), QString::fromStdString(m_tree.string()));
        QCOMPARE(dlg->GetView()->topLevelItemCount(), rows);

        // A location of a path's bytes (2048 two-byte characters, which
        // the line takes whole) is refused, never cut.
        dlg->GetLocation()->setText(QString(2048, QChar(0xE9)));
        QCOMPARE(dlg->GetLocation()->text().toUtf8().size(), 4096);
        gui_test::ModalAnswer tooLong(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        dlg->SetLocation();
        QVERIFY(tooLong.Answered());
        QCOMPARE(tooLong.Text(), QString("The path is too long."));
        QCOMPARE(QString(dlg->GetCurrentPath()), QString::fromStdString(m_tree.string()));
    }

    void searchOnThreeFilesGivesThreeFileInputs()
    {
        auto dlg = Browser();
        dlg->FillDialog();
        std::vector<std::pair<std::string, SCA_ULONG>> got;
        dlg->SetSearchHandler([&](SCA_List<SCA_ULONG>* inputs) {
            for (auto& item : *inputs)
                got.emplace_back(item.name, item.element);
        });
        QCOMPARE(dlg->OpenDirectory((m_tree / "three").c_str()), 1);
        QTreeWidget* view = dlg->GetView();
        QCOMPARE(view->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            view->topLevelItem(i)->setSelected(true);
        view->setCurrentItem(view->topLevelItem(0), 0, QItemSelectionModel::Select);
        dlg->SearchDuplicates();
        QCOMPARE(got.size(), std::size_t(3));
        const char* names[] = {"a.txt", "b.txt", "c.txt"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QString::fromStdString(got[i].first),
                     QString::fromStdString((m_tree / "three" / names[i]).string()));
            QCOMPARE(got[i].second, SCA_ULONG(1));
        }
        // Nothing selected: the hint, and no inputs.
        view->clearSelection();
        got.clear();
        gui_test::ModalAnswer hint(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        dlg->SearchDuplicates();
        QCOMPARE(hint.Text(), QString("Select one or more disks or directories."));
        QVERIFY(got.empty());
    }

    // The user's path: View Server, three files chosen, Search: the one-off
    // search the server runs has exactly those files as its inputs.
    void searchFromTheBrowserRunsOverTheChosenFiles()
    {
        SCA_PelimorInterface* check = m_server->Client();
        QVERIFY(check);
        SCA_List<SCA_ULONG> before;
        QVERIFY(check->GetCommandInfoList(&before));

        const fs::path dir = m_tree / "pair";
        bool searched = false, resultsShown = false;
        ModalScript script([&](QWidget* w) {
            if (auto* browser = qobject_cast<SCA_DupServerDlg*>(w)) {
                QTimer::singleShot(0, browser, [&, browser] {
                    if (browser->OpenDirectory(dir.c_str()) == 1) {
                        QTreeWidget* view = browser->GetView();
                        for (int i = 0; i < view->topLevelItemCount(); ++i)
                            view->topLevelItem(i)->setSelected(true);
                        view->setCurrentItem(view->topLevelItem(0), 0, QItemSelectionModel::Select);
                        browser->SearchDuplicates();
                        searched = true;
                    }
                    browser->reject();
                });
            } else if (auto* command = qobject_cast<SCA_DupDlg*>(w)) {
                command->Accept();
            } else if (qobject_cast<SCA_DupResultsDlg*>(w)) {
                resultsShown = true;
                QTimer::singleShot(0, w, [w] { Reject(w); });
            } else if (qobject_cast<QMessageBox*>(w)) {
                Press(w, QMessageBox::Ok);
            }
        });
        m_window->ViewServer();
        QVERIFY2(searched, qPrintable(script.Seen().join(" | ")));
        // The progress dialog closed itself on the pair and the results opened.
        QVERIFY2(resultsShown, qPrintable(script.Seen().join(" | ")));
        QCOMPARE(script.LeftOpen(), 0);

        SCA_List<SCA_ULONG> after;
        QVERIFY(check->GetCommandInfoList(&after));
        QCOMPARE(int(after.Count()), int(before.Count()) + 1);
        SCA_ULONG id = SCA_NONE;
        for (auto& item : after) {
            bool known = false;
            for (auto& b : before)
                if (b.element == item.element) {
                    known = true;
                    break;
                }
            if (!known)
                id = item.element;
        }
        QVERIFY(id != SCA_NONE);
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        QVERIFY(check->GetCommand(id, &command));
        QStringList inputs;
        for (auto& item : *command.GetInputs()) {
            QCOMPARE(item.element, SCA_ULONG(1));
            inputs << QString::fromUtf8(item.name);
        }
        QStringList expected;
        for (const char* name : {"p.txt", "q.txt", "r.txt"})
            expected << QString::fromStdString((dir / name).string());
        QCOMPARE(inputs, expected);
        SCA_ULONG status = 0, lastTask = 0, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
        QVERIFY(check->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errors));
        // The pair: one file and its one duplicate.
        QCOMPARE(dupFiles, SCA_ULONG(1));
    }

    void disconnectNeedsANetworkDriveRow()
    {
        auto dlg = Browser();
        dlg->FillDialog();
        QTreeWidget* view = dlg->GetView();
        QTreeWidgetItem* local = nullptr;
        for (int i = 0; i < view->topLevelItemCount() && !local; ++i)
            if (view->topLevelItem(i)->data(0, Qt::UserRole).toUInt() != 4)
                local = view->topLevelItem(i);
        QVERIFY(local);
        view->setCurrentItem(local);
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        dlg->DisconnectNetworkShare();
        QCOMPARE(answer.Text(), QString("Select a network drive to disconnect and try again."));
        // In a directory view too.
        QCOMPARE(dlg->OpenDirectory(m_tree.c_str()), 1);
        view->setCurrentItem(view->topLevelItem(0));
        gui_test::ModalAnswer again(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        dlg->DisconnectNetworkShare();
        QCOMPARE(again.Text(), QString("Select a network drive to disconnect and try again."));
    }

    void driveRequestTheServerCannotMountShowsItsText()
    {
        QString boxText;
        bool masked = false;
        std::unique_ptr<gui_test::ModalAnswer> box;
        gui_test::ModalAnswer form([&](QWidget* w) {
            auto* dlg = qobject_cast<SCA_ConnectNetworkDriveDlg*>(w);
            if (!dlg)
                return;
            masked = dlg->GetPasswordEdit()->echoMode() == QLineEdit::Password;
            dlg->GetRemoteEdit()->setText("//127.0.0.1/nothing-here");
            dlg->GetUserEdit()->setText("someone");
            dlg->GetPasswordEdit()->setText("drive-secret-word");
            box = std::make_unique<gui_test::ModalAnswer>(gui_test::ModalAnswer::Press(QMessageBox::Ok), 60000);
            dlg->accept();
        });
        QCOMPARE(m_window->DoConnectNetworkDrive(), 0);
        QVERIFY(form.Answered());
        QVERIFY(masked);
        QVERIFY(box && box->Answered());
        QVERIFY2(box->Text().startsWith("Unable to connect to the specified network share ("), qPrintable(box->Text()));
        QVERIFY(!box->Text().contains("drive-secret-word"));
        // The server never writes the password to its output.
        QVERIFY(m_server->Output().find("drive-secret-word") == std::string::npos);
    }

    void driveFormRefusesANameThatIsNoShare()
    {
        SCA_ConnectNetworkDriveDlg dlg(nullptr, nullptr, nullptr);
        dlg.GetRemoteEdit()->setText("not a share");
        gui_test::ModalAnswer hint(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        dlg.accept();
        QVERIFY(hint.Answered());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // The letter list shows only when the server offers letters.
        SCA_ConfigObj none("Letters");
        dlg.UpdateAvailableDiskLetters(&none);
        QVERIFY(dlg.GetLetterBox()->isHidden());
    }
};

PELMR_CLIENT_TEST_MAIN(ServerBrowserTest)
#include "ServerBrowserTest.moc"
