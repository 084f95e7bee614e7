// Tool dialogs over real files: comparing, file properties and icons on a
// FIFO, saving hash lists, charts without data, the update notice and the
// images every GUI source names.
#include "GuiTestSupport.h"

#include "SCA_ChartData.h"
#include "SCA_ChartPainter.h"
#include "SCA_FileCompareDlg.h"
#include "SCA_FilePropDlg.h"
#include "SCA_HashReport.h"
#include "SCA_HashResultsDlg.h"
#include "SCA_Pixmap.h"
#include "SCA_PixmapFactory.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchResult.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_StatusLabel.h"
#include "SPP_CheckProductUpdate.h"
#include "SPP_Update.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTreeWidget>

#include <sys/stat.h>

// The tests share one temporary directory and nothing else; each builds its own dialogs and
// reports. A file name used by one test is therefore taken for the others, which matters most for
// the FIFOs and for the check on what a failed save leaves behind.
class ToolDialogsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Creates the file or replaces its content, and returns its full path. A failure ends the
    // program through qFatal, because QVERIFY contains a plain return and cannot be used in a
    // function that returns a value.
    QString Write(const QString& name, const QByteArray& data)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Nobody ever opens the FIFO for writing, so code that opens it for reading in the ordinary
    // way would wait forever. mkfifo fails on a name that exists, so each name can be used once
    // per run.
    QString MakeFifo(const QString& name)
    {
        QString path = m_dir.filePath(name);
        if (mkfifo(path.toLocal8Bit().constData(), 0600) != 0)
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

    // Waits up to ten seconds in steps of 20 ms. qWait keeps the event loop running, so the dialog
    // can go on working meanwhile; a plain sleep would hold up its timers and queued calls. On a
    // timeout the answer is 0 and the caller's QVERIFY fails, instead of the test hanging.
    static bool WaitForResult(SCA_FileCompareDlg& dialog)
    {
        QElapsedTimer clock;
        clock.start();
        while (!dialog.IsResultShown() && clock.elapsed() < 10000)
            QTest::qWait(20);
        return dialog.IsResultShown();
    }

private slots:
    void CompareFindsEachDifference_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<quint64>("changes");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("similarity");
        QByteArray base(200000, 'q');
        QByteArray oneOff = base;
        oneOff[123456] = 'r';
        // Similarity is rounded down: files a byte apart are not "100.00 %".
        QTest::newRow("identical") << base << base << quint64(0) << 0 << "100.00 %";
        QTest::newRow("one byte apart") << base << oneOff << quint64(1) << 1 << "99.99 %";
        // The bytes past the end of the shorter file are changes too: three of them in one run.
        // 200,000 equal bytes out of 200,003 are 99.9985 %, which is cut to 99.99.
        QTest::newRow("second longer") << base << base + "xyz" << quint64(3) << 1 << "99.99 %";
        QTest::newRow("one in three apart") << QByteArray("abc") << QByteArray("abd") << quint64(1) << 1 << "66.66 %";
        // With no bytes at all there is nothing to divide by; two empty files still have to come
        // out as identical.
        QTest::newRow("both empty") << QByteArray() << QByteArray() << quint64(0) << 0 << "100.00 %";
    }

    void CompareFindsEachDifference()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(quint64, changes);
        QFETCH(int, runs);
        QFETCH(QString, similarity);
        SCA_List<SCA_ULONG> files;
        files.AddItemToTail(SCA_ULONG(SCA_NONE), Write("one", first).toUtf8().constData());
        files.AddItemToTail(SCA_ULONG(SCA_NONE), Write("two", second).toUtf8().constData());
        SCA_FileCompareDlg dialog(nullptr);
        QVERIFY(dialog.CompareFiles(&files));
        // CompareFiles() reports only that the comparison was accepted. The comparator's totals,
        // the tree and the labels are read after the result is shown.
        QVERIFY(WaitForResult(dialog));
        QCOMPARE(dialog.GetComparator()->GetProcessStatus(), SCA_STATUS_COMPLETED);
        QCOMPARE(quint64(dialog.GetComparator()->GetTotalChanges()), changes);
        QCOMPARE(dialog.GetChangeTree()->topLevelItemCount(), runs);
        // The code depends on whether there is a difference, not on how many: 4 for one changed
        // byte as for three, 1 for none.
        QCOMPARE(dialog.GetStatusLabel()->GetStatusCode(), changes ? 4u : 1u);
        QVERIFY2(dialog.GetSummaryLabel()->text().endsWith("Similarity: " + similarity),
                 qPrintable(dialog.GetSummaryLabel()->text()));
        // Only the row "one byte apart" passes this condition. Its changed byte is at index 123456
        // and the tree shows 123,456, so offsets count from zero and have their digits grouped.
        if (first.size() == 200000 && second.size() == 200000 && changes == 1)
            QCOMPARE(dialog.GetChangeTree()->topLevelItem(0)->text(0), QString("123,456"));
    }

    void CompareOfAFifoFailsWithoutBlocking()
    {
        SCA_List<SCA_ULONG> files;
        files.AddItemToTail(SCA_ULONG(SCA_NONE), Write("plain", "abc").toUtf8().constData());
        files.AddItemToTail(SCA_ULONG(SCA_NONE), MakeFifo("pipe-compare").toUtf8().constData());
        SCA_FileCompareDlg dialog(nullptr);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(dialog.CompareFiles(&files));
        // Measured before waiting for the result, so that this bounds the call itself: the GUI
        // thread must not be held by the FIFO.
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(WaitForResult(dialog));
        // A comparison that fails also counts as a shown result, which is why WaitForResult()
        // succeeds here. The failure is told by the comparator's status and by a label code of its
        // own.
        QCOMPARE(dialog.GetComparator()->GetProcessStatus(), SCA_STATUS_FAILED);
        QCOMPARE(dialog.GetStatusLabel()->GetStatusCode(), 5u);
    }

    void CompareNeedsTwoFiles()
    {
        SCA_List<SCA_ULONG> files;
        files.AddItemToTail(SCA_ULONG(SCA_NONE), "/only/one");
        SCA_FileCompareDlg dialog(nullptr);
        // Set up before the call, because the message box is modal and CompareFiles() does not
        // return until somebody presses its button.
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        QCOMPARE(dialog.CompareFiles(&files), 0);
        QVERIFY(answer.Answered());
    }

    void PropertiesOfAFifoComeFromItsMetadata()
    {
        QString fifo = MakeFifo("pipe-props");
        SCA_FilePropDlg dialog(nullptr, nullptr, nullptr, nullptr);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(dialog.Init(fifo.toUtf8().constData(), 0));
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(dialog.GetValue("Type"), QString("Named Pipe (FIFO)"));
        QCOMPARE(dialog.GetValue("Name"), QString("pipe-props"));
        // The mode 0600 given to mkfifo reads as rw for the owner and nothing for group and
        // others. Only the start is compared, so the value may carry more after these nine
        // letters.
        QVERIFY(dialog.GetValue("Permissions").startsWith("rw-------"));
    }

    void PropertiesOfAMissingFileAreRefused()
    {
        SCA_FilePropDlg dialog(nullptr, nullptr, nullptr, nullptr);
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        // Init() tells the user in a message box and returns 0, so a caller can drop the dialog
        // without showing it.
        QCOMPARE(dialog.Init(m_dir.filePath("missing").toUtf8().constData(), 0), 0);
        QVERIFY(answer.Answered());
    }

    void IconOfAFifoNamedLikeTextComesFromItsName()
    {
        QString fifo = MakeFifo("x.txt");
        SCA_PixmapFactory factory(nullptr);
        QCOMPARE(factory.GetFileSpecificIcons(), 1);
        SCA_Pixmap pixmap;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(factory.CreateFileTypeIconSmall(fifo.toUtf8().constData(), &pixmap));
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!pixmap.IsNull());
        QCOMPARE(factory.GetIconName(fifo.toUtf8().constData()), QString(":/images/file_text_16px.png"));
        // No such file exists: the extension alone decides the image, and the path need not lead
        // anywhere.
        QCOMPARE(factory.GetIconName("/no/such/report.pdf"), QString(":/images/file_pdf_16px.png"));
        // With specific icons off, the extension no longer counts and the same FIFO gets the
        // general file image.
        factory.SetFileSpecificIcons(0);
        QCOMPARE(factory.GetIconName(fifo.toUtf8().constData()), QString(":/images/file_16px.png"));
        // Each image is loaded once.
        QVERIFY(factory.CreateFileTypeIconSmall("a.txt", &pixmap));
        QVERIFY(factory.CreateFileTypeIconSmall("b.txt", &pixmap));
        // The first call above loaded the text image. With specific icons off, a.txt loaded the
        // general image and b.txt used it again, which makes two. The PDF image was only named by
        // GetIconName() and is not in the cache.
        QCOMPARE(factory.GetCache()->GetCount(), 2);
    }

    void EveryImageTheGuiSourcesNameResolves()
    {
        // Finds names written out in full in the source text. A name put together at run time does
        // not match, so the list of icon names is checked separately below.
        static const QRegularExpression name(":/images/([A-Za-z0-9_]+\\.png)");
        QStringList missing;
        int found = 0;
        // Looks at the files directly in this directory and does not go down into its
        // subdirectories.
        QDirIterator it(QString(PELMR_SOURCE_DIR) + "/platform/libkorvetgui", {"*.cpp", "*.h"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(f.readAll());
            for (auto m = name.globalMatch(text); m.hasNext();) {
                QString resource = ":/images/" + m.next().captured(1);
                ++found;
                if (QPixmap(resource).isNull())
                    missing << resource;
            }
        }
        // Guards the check itself: a wrong directory or a pattern that stopped matching would find
        // nothing and so miss nothing. Repeated mentions of an image count each time.
        QVERIFY(found > 30);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QFile list(QString(PELMR_SOURCE_DIR) + "/platform/libkorvetgui/images/icon_names.txt");
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        int listed = 0;
        while (!list.atEnd()) {
            QString line = QString::fromUtf8(list.readLine()).trimmed();
            // Blank lines and lines starting with # are not names.
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            ++listed;
            QVERIFY2(!QPixmap(":/images/" + line).isNull(), qPrintable(line));
        }
        QVERIFY(listed > 100);
    }

    void HashListIsSavedWholeOrNotAtAll()
    {
        SCA_HashReport report;
        report.SetSignatureType(0);
        unsigned char sig[32];
        // The bytes 0 to 31 give a hex text that runs from 000102 to 1d1e1f, so a byte dropped,
        // swapped or printed with one digit would show.
        for (int i = 0; i < 32; ++i)
            sig[i] = static_cast<unsigned char>(i);
        QVERIFY(report.AddSignature("/data", "a.bin", 10, sig, 32));
        QVERIFY(report.AddSignature("/data", "odd\\name", 20, sig, 32));
        SCA_HashResultsDlg dialog(nullptr, nullptr, nullptr, nullptr, &report);
        QVERIFY(dialog.UpdateDialog());
        QByteArray hex = QByteArray(reinterpret_cast<const char*>(sig), 32).toHex();
        // The line format is that of sha256sum: hash, two blanks, path. A backslash in a name is
        // doubled, and the line then starts with a backslash of its own to say that the name is
        // escaped. The plain name a.bin gets neither.
        QByteArray expected = hex + "  /data/a.bin\n" + "\\" + hex + "  /data/odd\\\\name\n";
        QCOMPARE(dialog.BuildText(), expected);

        // The target exists already, so the save has to replace its content and not add to it.
        QString target = Write("sums.txt", "old content\n");
        QString error;
        QVERIFY(dialog.SaveToFile(target, &error));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), expected);
        // A target in a directory that does not exist is refused and
        // nothing is left behind.
        QCOMPARE(dialog.SaveToFile(m_dir.filePath("nodir/sums.txt"), &error), 0);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath("nodir")));
        // The pattern also catches a temporary file named after the target with something
        // appended, so a save that left one behind would give a second entry.
        QStringList leftovers = QDir(m_dir.path()).entryList({"sums.txt*"}, QDir::Files);
        QCOMPARE(leftovers, QStringList{"sums.txt"});
    }

    void SizesLineUpOnTheRightAndSortByBytes()
    {
        SCA_SearchReport report;
        // A result holds the id of its directory, not the path. The id comes from the hash of this
        // same report, which is where the path can be found again.
        SCA_ULONG dir = report.GetPathHash()->GetPathId("/data");
        const struct {
            const char* name;
            SCA_UINT64 size;
        } files[] = {{"a-big.iso", 5ull << 30}, {"b-small.txt", 900}, {"c-mid.jpg", 1800000}};
        // The results go in by rising name, which is not their order by size. By bytes it is 900,
        // then 1,800,000, then 5,368,709,120, so neither the insertion order nor the name order
        // can pass for a sort by size.
        for (const auto& f : files) {
            auto* r = new tagSCA_FILE_FIND_RESULT;
            r->PathId = dir;
            r->FileName = strdup(f.name);
            r->FileSize = f.size;
            report.GetResultList()->AddItemToTail(r);
        }
        SCA_SearchResultsDlg results(nullptr, nullptr, nullptr, nullptr, nullptr, &report, nullptr);
        QVERIFY(results.UpdateDialog());
        QTreeWidget* tree = results.GetTree();
        QCOMPARE(tree->headerItem()->text(2), QString("Size"));
        // Masked, because the value may also hold a vertical alignment.
        QVERIFY(tree->headerItem()->textAlignment(2) & Qt::AlignRight);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QVERIFY(tree->topLevelItem(i)->textAlignment(2) & Qt::AlignRight);
        // By bytes, not by the text ("5.00 GB" < "900 Bytes").
        tree->sortByColumn(2, Qt::AscendingOrder);
        QStringList order;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            order << tree->topLevelItem(i)->text(0);
        QCOMPARE(order, (QStringList{"b-small.txt", "c-mid.jpg", "a-big.iso"}));

        SCA_HashReport hashes;
        hashes.SetSignatureType(0);
        unsigned char sig[32] = {};
        // 2048 bytes are exactly 2.00 KB in units of 1024, and a single entry makes the heading
        // use the singular.
        QVERIFY(hashes.AddSignature("/data", "a.bin", 2048, sig, 32));
        SCA_HashResultsDlg signatures(nullptr, nullptr, nullptr, nullptr, &hashes);
        QVERIFY(signatures.UpdateDialog());
        // The heading spells units and signatures as the other dialogs do.
        QCOMPARE(signatures.GetStatusLabel()->GetStatusText(), QString("1 SHA-256 Signature, 2.00 KB"));
        QCOMPARE(signatures.GetTree()->headerItem()->text(1), QString("Size"));
        QVERIFY(signatures.GetTree()->headerItem()->textAlignment(1) & Qt::AlignRight);
        QVERIFY(signatures.GetTree()->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
    }

    void ChartWithoutDataDrawsNoSlices_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("pie") << int(SCA_ChartPainter::STYLE_PIE);
        QTest::newRow("bars") << int(SCA_ChartPainter::STYLE_BARS);
    }

    void ChartWithoutDataDrawsNoSlices()
    {
        QFETCH(int, style);
        // Draws the chart into an image and counts the pixels that have exactly the colour of the
        // first entry. Pixels blended at an edge do not match, so the count is a little below the
        // area drawn.
        auto countEntryColour = [style](SCA_ChartData* chart) {
            QImage image(500, 300, QImage::Format_RGB32);
            QPainter p(&image);
            SCA_ChartPainter::Draw(p, image.rect(), chart, SCA_ChartPainter::Style(style));
            // The painter has to be finished before the image's pixels are read.
            p.end();
            QRgb colour = SCA_ChartPainter::EntryColor(0).rgb();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixel(x, y) == colour;
            return n;
        };
        SCA_ChartData empty;
        empty.SetTitle("Nothing");
        // The chart has an entry, but its value is zero, so all shares would be parts of a total
        // of zero.
        QVERIFY(empty.AddValue("Images", 0, 0));
        QVERIFY(empty.CalcChartData(SCA_NONE, 1));
        QCOMPARE(countEntryColour(&empty), 0);
        SCA_ChartData full;
        QVERIFY(full.AddValue("Images", 1000, 0));
        QVERIFY(full.AddValue("Music", 500, 0));
        QVERIFY(full.CalcChartData(SCA_NONE, 1));
        // The same count on a chart with data. Without it, the zero above could simply mean that
        // this colour is never drawn.
        QVERIFY(countEntryColour(&full) > 100);
    }

    void UpdateNoticeInformsWithoutCredentials()
    {
        // Without an update record the call returns 1 and nothing has to be answered: no
        // ModalAnswer stands ready here, so a message box would hold the test up.
        QCOMPARE(SPP_CheckProductUpdate(nullptr, nullptr, nullptr, nullptr), 1);
        SPP_Update update;
        update.SetProductName("pelmr");
        update.SetVersion("2.1.0");
        update.SetDate("2026-11-30");
        update.SetPackageType(1);
        update.SetReleaseNotesUrl("https://example.org/notes");
        update.SetUrl("https://example.org/pelmr.deb");
        // Filled in so that the checks below mean something: the record holds the login, and the
        // notice must still leave it out.
        update.SetFtpUser("ftp-user-name");
        update.SetFtpPassword("ftp-secret");
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        QCOMPARE(SPP_CheckProductUpdate(nullptr, nullptr, nullptr, &update), 1);
        QVERIFY(answer.Answered());
        QVERIFY(answer.Text().contains("2.1.0"));
        // The name shown for package type 1, set above.
        QVERIFY(answer.Text().contains("Setup"));
        QVERIFY(answer.Text().contains("https://example.org/notes"));
        QVERIFY(!answer.Text().contains("ftp-user-name"));
        QVERIFY(!answer.Text().contains("ftp-secret"));
    }

    void UpdateRecordSettersCutOnACharacterBoundary()
    {
        SPP_Update update;
        // 258 ASCII bytes and a two-byte letter: 260 bytes, one too many.
        QByteArray text(258, 'v');
        text += "é";
        update.SetVersion(text.constData());
        // One byte less than 260 would cut the letter in half and leave broken UTF-8. The letter
        // is therefore dropped whole, and 258 bytes remain of the 259 that would fit.
        QCOMPARE(QByteArray(update.GetVersion()), QByteArray(258, 'v'));
        // The type has not been set at this point, so this is the name for a new record.
        QCOMPARE(QString(update.GetPackageTypeName()), QString("Update"));
        update.SetPackageType(2);
        QCOMPARE(QString(update.GetPackageTypeName()), QString("INV"));
        SPP_Update copy(update);
        QCOMPARE(QByteArray(copy.GetVersion()), QByteArray(update.GetVersion()));
    }
};

PELMR_GUI_TEST_MAIN(ToolDialogsTest)
#include "ToolDialogsTest.moc"
