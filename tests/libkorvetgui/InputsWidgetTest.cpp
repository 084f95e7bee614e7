// The inputs widget sorts inputs into disks, shares, directories and files
// by a mount table, and writes back the exact bytes of every path.
#include "GuiTestSupport.h"

#include "SCA_ConfigObj.h"
#include "SCA_InputsWidget.h"

#include <QSignalSpy>
#include <QTreeWidget>

namespace {

// A mountinfo fixture: root and a data disk, a CIFS share and an NFS export.
const char kMounts[] = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "30 22 8:17 / /mnt/data rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
                       "31 22 0:40 / /mnt/nas rw,relatime shared:3 - cifs //nas/docs rw\n"
                       "32 22 0:41 / /srv/export rw,relatime shared:4 - nfs4 filer:/export rw\n";

} // namespace

// Feeds paths to the inputs widget and checks the kind, host, counts, stored bytes and list layout
// that come back. The slots share one mount table file, written before the first test runs, so
// results depend on that fixture and not on the machine's real mounts. Functions ending in _data
// supply rows to the test of the same name, which runs once per row. Each test builds its own
// widget or mount table, so no test relies on what another one added.
class InputsWidgetTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Path of the fixture inside m_dir; the file lives as long as the test object, because
    // QTemporaryDir deletes its directory when destroyed.
    QString m_mountFile;

private slots:
    void initTestCase()
    {
        m_mountFile = m_dir.filePath("mountinfo");
        // The local QFile flushes and closes on leaving this function, so the tests that load the
        // path later see the whole table.
        QFile f(m_mountFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kMounts);
    }

    void ClassifiesEachInput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<uint>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::newRow("root mount point") << "/" << 0u << int(SCA_InputsWidget::KIND_DISK) << "";
        QTest::newRow("data mount point") << "/mnt/data" << 0u << int(SCA_InputsWidget::KIND_DISK) << "";
        QTest::newRow("mount point with slash") << "/mnt/data/" << 0u << int(SCA_InputsWidget::KIND_DISK) << "";
        QTest::newRow("directory on a disk") << "/mnt/data/photos" << 0u << int(SCA_InputsWidget::KIND_DIRECTORY) << "";
        QTest::newRow("unc share") << "//server/music" << 0u << int(SCA_InputsWidget::KIND_SHARE) << "server";
        QTest::newRow("backslash share") << "\\\\server\\music" << 0u << int(SCA_InputsWidget::KIND_SHARE) << "server";
        // The path itself names no server here: the host has to come from the mount's source,
        // //nas/docs giving nas, and in the NFS row filer:/export giving filer.
        QTest::newRow("cifs mount") << "/mnt/nas" << 0u << int(SCA_InputsWidget::KIND_SHARE) << "nas";
        QTest::newRow("inside cifs mount") << "/mnt/nas/2024" << 0u << int(SCA_InputsWidget::KIND_SHARE) << "nas";
        QTest::newRow("nfs mount") << "/srv/export" << 0u << int(SCA_InputsWidget::KIND_SHARE) << "filer";
        QTest::newRow("single file") << "/mnt/data/a.txt" << 1u << int(SCA_InputsWidget::KIND_FILE) << "";
    }

    void ClassifiesEachInput()
    {
        QFETCH(QString, path);
        QFETCH(uint, type);
        QFETCH(int, kind);
        QFETCH(QString, host);
        SCA_MountTable mounts;
        QVERIFY(mounts.Load(m_mountFile.toUtf8().constData()));
        // Starts empty, so the rows that expect no host pass only if nothing is left in it for a
        // disk, directory or file.
        std::string gotHost;
        QCOMPARE(int(SCA_InputsWidget::ClassifyInput(mounts, path.toUtf8().constData(), type, &gotHost)), kind);
        QCOMPARE(QString::fromStdString(gotHost), host);
    }

    void AnalyzeCountsAndListsEachHostOnce()
    {
        SCA_InputsWidget widget(nullptr, nullptr, nullptr, nullptr, "Inputs", 0);
        widget.SetMountTableFile(m_mountFile.toUtf8().constData());
        QVERIFY(!widget.HasInputs());
        for (const char* p : {"/mnt/data", "/mnt/nas", "/mnt/nas/b", "//nas/other", "/mnt/data/x", "/srv/export"})
            QVERIFY(widget.AddInput(p, 0));
        QVERIFY(widget.AddInput("/mnt/data/f.bin", 1));
        // The refused duplicate must not count either: the disk total below stays 1.
        QCOMPARE(widget.AddInput("/mnt/data", 0), 0); // listed already
        SCA_ConfigObj servers("Servers");
        // Start values that match no expected count, so a counter left unwritten fails the
        // comparison.
        SCA_ULONG disks = 9, shares = 9, dirs = 9, files = 9;
        QVERIFY(widget.AnalyzeInputs(&servers, &disks, &shares, &dirs, &files));
        QCOMPARE(disks, 1u);
        // The four are /mnt/nas, /mnt/nas/b, //nas/other and /srv/export. The first three share
        // the host nas and the last has filer, hence two fields in servers.
        QCOMPARE(shares, 4u);
        QCOMPARE(dirs, 1u);
        QCOMPARE(files, 1u);
        QCOMPARE(servers.GetFieldCount(), 2u);
        QVERIFY(widget.HasInputs());
        // A null counter makes the call return 0, even with inputs listed.
        QCOMPARE(widget.AnalyzeInputs(&servers, nullptr, &shares, &dirs, &files), 0);
    }

    void FillAndUpdateKeepThePathBytes()
    {
        SCA_List<SCA_ULONG> inputs;
        inputs.AddItemToTail(SCA_ULONG(0), "/tmp/caf\xe9"); // Latin-1, not UTF-8
        inputs.AddItemToTail(SCA_ULONG(1), "/tmp/file.txt");
        SCA_InputsWidget widget(nullptr, nullptr, nullptr, nullptr, "Inputs", 0);
        QSignalSpy changed(&widget, &SCA_InputsWidget::InputsChanged);
        QVERIFY(widget.FillWidget(&inputs));
        // One signal for the whole fill, although two inputs went in.
        QCOMPARE(changed.count(), 1);
        // The tree shows the byte that is not UTF-8 as the four characters \xe9, so the display
        // text differs from the stored path; the bytes are compared separately below.
        QCOMPARE(widget.GetTree()->topLevelItem(0)->text(0), QString("/tmp/caf\\xe9"));
        SCA_List<SCA_ULONG> back;
        QVERIFY(widget.UpdateInputs(&back));
        QCOMPARE(back.Count(), 2u);
        QCOMPARE(QByteArray(back.GetHead()->name), QByteArray("/tmp/caf\xe9"));
        QCOMPARE(back.GetHead()->next->element, 1u);
    }

    void ListShowsWholeRowsAtAnyHeight_data()
    {
        QTest::addColumn<int>("height");
        for (int height : {130, 150, 171, 190, 213, 260})
            QTest::newRow(qPrintable(QString("%1 pixels").arg(height))) << height;
    }

    void ListShowsWholeRowsAtAnyHeight()
    {
        QFETCH(int, height);
        SCA_List<SCA_ULONG> inputs;
        for (int i = 0; i < 12; ++i)
            inputs.AddItemToTail(SCA_ULONG(0), QString("/data/dir%1").arg(i).toUtf8().constData());
        SCA_InputsWidget widget(nullptr, nullptr, nullptr, nullptr, "Inputs", 0);
        QVERIFY(widget.FillWidget(&inputs));
        widget.resize(400, height);
        // Sizes are read only after the window is shown and its pending events are handled, since
        // layout is settled there.
        widget.show();
        QApplication::processEvents();
        QTreeWidget* tree = widget.GetTree();
        const int room = tree->viewport()->height();
        const int row = tree->visualItemRect(tree->topLevelItem(0)).height();
        // Also keeps the division below from having a zero divisor.
        QVERIFY(row > 0 && room >= row);
        // What is left below the last whole row is a few pixels (less than
        // one per row), never part of another row.
        QVERIFY2(room % row < room / row, qPrintable(QString("room %1, row %2").arg(room).arg(row)));
    }
};

// The test object is constructed before the QApplication, so its members must not be widgets; the
// tests create theirs locally.
PELMR_GUI_TEST_MAIN(InputsWidgetTest)
#include "InputsWidgetTest.moc"
