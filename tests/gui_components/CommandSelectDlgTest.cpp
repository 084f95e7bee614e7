// The command picker over a saved configuration, and the product update
// check's forwarding.
#include "DupDialogFixture.h"

#include "SCA_CommandSelectDlg.h"
#include "SCA_DupCheckProductUpdate.h"
#include "SCA_ToolButton.h"
#include "SPP_Update.h"

#include <QTreeWidget>

#include <cstring>

using gui_test::Click;
using gui_test::ModalAnswer;

namespace {

// Presses and then double-clicks the centre of one top-level row. The row has to exist and the
// tree has to be on screen already, because neither the item nor its rectangle is checked here.
void DoubleClickRow(QTreeWidget* tree, int row)
{
    QTreeWidgetItem* item = tree->topLevelItem(row);
    // visualItemRect answers in viewport coordinates, so both events go to the viewport and not to
    // the tree itself.
    QPoint at = tree->visualItemRect(item).center();
    // The view takes a double click on the row its press went to.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Each test drives a real picker dialog. Because init() runs before every test and every data row,
// each starts from a freshly saved and loaded configuration with the commands Photos, Music and
// Backups, in that order. Tests that call exec() create their ModalAnswer first, since exec()
// returns only once something inside its event loop has closed the dialog.
class CommandSelectDlgTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    void ListsTheCommandsInOrder()
    {
        SCA_CommandSelectDlg dialog(nullptr, m_fx.User());
        QCOMPARE(dialog.GetCommandList()->topLevelItemCount(), 0); // empty until UpdateDialog
        QCOMPARE(dialog.UpdateDialog(), 1);
        QTreeWidget* list = dialog.GetCommandList();
        // The count is checked before the loop, which reads three rows without testing for null
        // items.
        QCOMPARE(list->topLevelItemCount(), 3);
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names << list->topLevelItem(i)->text(1);
        QCOMPARE(names, (QStringList{"Photos", "Music", "Backups"}));
        // The command id travels with the row as user data of column 0, while the visible name
        // sits in column 1.
        QCOMPARE(list->topLevelItem(2)->data(0, Qt::UserRole).value<quint32>(), m_fx.Command("Backups")->GetId());
        QCOMPARE(dialog.windowTitle(), QString("Duplicate Files Search Commands"));
        QCOMPARE(dialog.size(), QSize(360, 180));
        QCOMPARE(list->headerItem()->text(1), QString("Command Name"));
        // The inner cast moves the pointer to the SCA_Object base before it becomes void*. With
        // several bases that address can differ from the dialog's own, and qt_metacast has to
        // return the base's address.
        QCOMPARE(dialog.qt_metacast("SCA_Object"), static_cast<void*>(static_cast<SCA_Object*>(&dialog)));
    }

    void SelectWithoutARowAsksAndStaysOpen()
    {
        // Initialised but never loaded, so this configuration has no commands to list.
        SCA_DupConfigUser empty(m_fx.Product(), nullptr);
        QVERIFY(empty.Init(m_fx.Product(), nullptr));
        SCA_CommandSelectDlg dialog(nullptr, &empty);
        dialog.UpdateDialog();
        QCOMPARE(dialog.GetCommandList()->topLevelItemCount(), 0);
        QString message;
        bool open = false;
        ModalAnswer run([&](QWidget*) {
            // Made before the click, because Click returns only after the message box has been
            // closed.
            ModalAnswer box(ModalAnswer::Press(QMessageBox::Ok));
            Click(dialog.GetSelectButton());
            message = box.Text();
            open = dialog.isVisible();
            Click(dialog.GetCancelButton());
        });
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(message, QString("Select a command"));
        QVERIFY(open);
        // Both outputs start with marker values: after a cancel, GetData must return 0 and leave
        // the id at 77 and the name at "keep".
        SCA_ULONG id = 77;
        char name[8] = "keep";
        QCOMPARE(dialog.GetData(&id, name, sizeof(name)), 0);
        QCOMPARE(id, 77u);
        QCOMPARE(QByteArray(name), QByteArray("keep"));
    }

    // A double click on row 1 has to accept the dialog without the Select button, and GetData then
    // reports Music.
    void DoubleClickChoosesTheRow()
    {
        SCA_CommandSelectDlg dialog(nullptr, m_fx.User());
        dialog.UpdateDialog();
        ModalAnswer run([&](QWidget*) { DoubleClickRow(dialog.GetCommandList(), 1); });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(run.Answered());
        SCA_ULONG id = 0;
        char name[SCA_NAME_SIZE] = {};
        QCOMPARE(dialog.GetData(&id, name, sizeof(name)), 1);
        QCOMPARE(id, m_fx.Command("Music")->GetId());
        QCOMPARE(QByteArray(name), QByteArray("Music"));
    }

    void PreselectedCommandIsTakenBySelect_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("row");
        QTest::newRow("third") << "Backups" << 2;
        QTest::newRow("first") << "Photos" << 0;
        QTest::newRow("unknown id") << "" << -1;
    }

    void PreselectedCommandIsTakenBySelect()
    {
        QFETCH(QString, command);
        QFETCH(int, row);
        SCA_CommandSelectDlg dialog(nullptr, m_fx.User());
        dialog.UpdateDialog();
        // 999 serves as an id that no fixture command has. SelectCommand is expected to return 1
        // for it as well, so its result does not tell whether a row was found.
        SCA_ULONG id = command.isEmpty() ? 999u : m_fx.Command(command.toUtf8().constData())->GetId();
        QCOMPARE(dialog.SelectCommand(id), 1);
        QTreeWidget* list = dialog.GetCommandList();
        // Ends here without running the dialog: with no row selected, Select would bring up its
        // message instead of closing.
        if (row < 0) {
            QVERIFY(list->selectedItems().isEmpty());
            return;
        }
        QCOMPARE(list->currentItem(), list->topLevelItem(row));
        QCOMPARE(list->selectedItems(), (QList<QTreeWidgetItem*>{list->topLevelItem(row)}));
        ModalAnswer run([&](QWidget*) { Click(dialog.GetSelectButton()); });
        QCOMPARE(dialog.exec(), 1);
        SCA_ULONG got = 0;
        char name[SCA_NAME_SIZE] = {};
        QCOMPARE(dialog.GetData(&got, name, sizeof(name)), 1);
        QCOMPARE(got, id);
        QCOMPARE(QString::fromUtf8(name), command);
    }

    // Sizes are in bytes and include the terminator. "Fotos Ä" takes 8 bytes in UTF-8, two of them
    // for the last letter. A size of 8 leaves room for 7, which would split that letter, so it is
    // dropped whole and "Fotos " remains.
    void GetDataShortensOnACharacterBoundary_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "Photos" << 7 << "Photos";
        QTest::newRow("one byte short") << "Photos" << 6 << "Photo";
        QTest::newRow("inside a two-byte character") << "Fotos Ä" << 8 << "Fotos ";
        QTest::newRow("after a two-byte character") << "Fotos Äx" << 9 << "Fotos Ä";
        QTest::newRow("only the terminator") << "Photos" << 1 << "";
    }

    void GetDataShortensOnACharacterBoundary()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, expected);
        SCA_DupConfigUser user(m_fx.Product(), nullptr);
        QVERIFY(user.Init(m_fx.Product(), nullptr));
        SCA_ULONG id = 0;
        QVERIFY(user.GetCommandList()->AddCommand(name.toUtf8().constData(), &id));
        SCA_CommandSelectDlg dialog(nullptr, &user);
        dialog.UpdateDialog();
        dialog.SelectCommand(id);
        ModalAnswer run([&](QWidget*) { Click(dialog.GetSelectButton()); });
        QCOMPARE(dialog.exec(), 1);
        char buffer[16];
        // Filling the buffer first means a missing terminator cannot pass unnoticed. The largest
        // size in the table is 9, so buffer[size] stays within the 16 bytes.
        std::memset(buffer, 'Z', sizeof(buffer));
        SCA_ULONG got = 99;
        QCOMPARE(dialog.GetData(&got, buffer, static_cast<SCA_ULONG>(size)), 1);
        QCOMPARE(got, id);
        QCOMPARE(QString::fromUtf8(buffer), expected);
        QCOMPARE(buffer[size], 'Z'); // nothing past the given size
    }

    // The rows sit on both sides of each limit: 2 and 3 at the lower end, 5 and 6 at the upper.
    void UpdateCheckForwardsOnlyCodesThreeToFive_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0") << 0u << false;
        QTest::newRow("2") << 2u << false;
        QTest::newRow("3") << 3u << true;
        QTest::newRow("4") << 4u << true;
        QTest::newRow("5") << 5u << true;
        QTest::newRow("6") << 6u << false;
    }

    void UpdateCheckForwardsOnlyCodesThreeToFive()
    {
        QFETCH(uint, code);
        QFETCH(bool, shown);
        SPP_Update update;
        update.SetOpCode(code);
        update.SetProductName("pelmr");
        update.SetVersion("2.4.1");
        update.SetFtpPassword("not-for-eyes");
        QWidget parent;
        ModalAnswer answer(ModalAnswer::Press(QMessageBox::Ok), shown ? 5000 : 300);
        // The result is 1 whether or not a message appears, so only the answer object can tell the
        // two cases apart.
        QCOMPARE(SCA_DupCheckProductUpdate(&parent, m_fx.Product(), m_fx.User(), &update, nullptr), 1);
        QCOMPARE(answer.Answered(), shown);
        if (shown) {
            QCOMPARE(answer.Title(), QString("Product Update"));
            QVERIFY(answer.Text().contains("2.4.1"));
            QVERIFY(!answer.Text().contains("not-for-eyes"));
        }
    }

    void UpdateCheckWithoutARecordShowsNothing()
    {
        ModalAnswer answer(ModalAnswer::Press(QMessageBox::Ok), 300);
        QCOMPARE(SCA_DupCheckProductUpdate(nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        // Keeps the event loop running after the call, so that a message opened with a delay would
        // also be noticed.
        QTest::qWait(400);
        QVERIFY(!answer.Answered());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file; without it the class's meta object would be undefined when linking.
PELMR_GUI_TEST_MAIN(CommandSelectDlgTest)
#include "CommandSelectDlgTest.moc"
