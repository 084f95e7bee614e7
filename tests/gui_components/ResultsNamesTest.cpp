// Names in the results window as a person reads them: a file name that
// holds a right-to-left override ("evil" + U+202E + "txt.exe" reads as
// "evilexe.txt"), a line break or a byte that is not UTF-8 is shown with
// those escaped, as the exports write them, in the set list (also once its
// row is refreshed) and in the removal preview, the last look before a
// delete; the report keeps the name's true bytes.
#include "ResultsFixture.h"
#include "SCA_DupActionView.h"
#include "SCA_DupPreviewDlg.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <QToolButton>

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
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9.txt") << QStringLiteral("caf\\xe9.txt");
        QTest::newRow("noncharacter") << QByteArray("x\xEF\xBF\xBE.txt") << QStringLiteral("x\\ufffe.txt");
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

        // A row refreshed by an action shows the name the same way.
        auto entry = [&](const char* button, const char* text) -> QAction* {
            for (QAction* a : window.GetButton(button)->menu()->actions())
                if (a->text() == QLatin1String(text))
                    return a;
            return nullptr;
        };
        entry("Select", "Newest Files as Duplicates")->trigger();
        entry("Actions", "Delete All Duplicate Files")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(Settled(window), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!tree->topLevelItem(0)->text(3).isEmpty(), 20000);
        const QString refreshed = tree->topLevelItem(0)->text(1);
        QVERIFY2(refreshed.endsWith(shown), qPrintable(refreshed));

        // The removal preview lists the duplicate to delete as it is shown.
        QString previewed;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<SCA_DupPreviewDlg*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            QAbstractItemModel* model = preview->GetActionView()->model();
            if (model->rowCount() == 0)
                return;
            look.stop();
            previewed = model->index(0, 1).data().toString();
            preview->GetCloseButton()->click();
        });
        look.start();
        window.GetButton("Execute")->click();
        QVERIFY2(previewed.endsWith(shown), qPrintable(previewed));
        QVERIFY2(!previewed.contains(QString::fromUtf8(name)), qPrintable(previewed));

        // The report keeps the true name: actions and exports use it.
        SCA_DupFile* file = nullptr;
        report->GetSetList()->GetHead()->element->GetFileList()->GetHeadItem(&file);
        QVERIFY(file);
        QCOMPARE(QByteArray(file->GetName()), name);
    }
};

QTEST_MAIN(ResultsNamesTest)
#include "ResultsNamesTest.moc"
