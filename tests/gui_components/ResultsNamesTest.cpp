// Names in the results window as a person reads them: a file name that
// holds a right-to-left override ("evil" + U+202E + "txt.exe" reads as
// "evilexe.txt") or a line break is shown with those characters escaped,
// while the report keeps the name's true bytes.
#include "ResultsFixture.h"

using gui_test::ResultsFixture;
using gui_test::Settled;

class ResultsNamesTest : public QObject {
    Q_OBJECT

private:
    ResultsFixture m_fx;

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    void NamesAreShownWithTheirMarksEscaped_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override")
            << QByteArray("evil\xE2\x80\xAEtxt.exe") << QStringLiteral("evil\\u202etxt.exe");
        QTest::newRow("isolate") << QByteArray("a\xE2\x81\xA6z.txt") << QStringLiteral("a\\u2066z.txt");
        QTest::newRow("line break") << QByteArray("two\nlines.txt") << QStringLiteral("two\\nlines.txt");
    }

    void NamesAreShownWithTheirMarksEscaped()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        const std::string content(5000, 'e');
        QVERIFY(m_fx.Write({{"a/" + name.toStdString(), content, 5, 5}, {"b/" + name.toStdString(), content, 9, 9}}));
        SCA_DupReport* report = m_fx.Search(true);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), 1u);

        SCA_DupResultsDlg window(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, report);
        window.show();
        QVERIFY(window.UpdateDialog());
        QTRY_VERIFY_WITH_TIMEOUT(Settled(window), 20000);
        QTreeWidget* tree = window.GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 1);
        const QString text = tree->topLevelItem(0)->text(1);
        QVERIFY2(text.endsWith(shown), qPrintable(text));
        QVERIFY2(!text.contains(QString::fromUtf8(name)), qPrintable(text));

        // The report keeps the true name: actions and exports use it.
        SCA_DupFile* file = nullptr;
        report->GetSetList()->GetHead()->element->GetFileList()->GetHeadItem(&file);
        QVERIFY(file);
        QCOMPARE(QByteArray(file->GetName()), name);
    }
};

QTEST_MAIN(ResultsNamesTest)
#include "ResultsNamesTest.moc"
