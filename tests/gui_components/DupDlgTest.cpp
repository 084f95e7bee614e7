// The search command dialog and its options dialog, driven as a user does
// on commands read from a saved configuration: titles and modes, the
// description line, the refusal of an empty input list, the page protocol
// of the options dialog, and a whole edit saved and read back.
#include "DupDialogFixture.h"

#include "SCA_CommandSelectDlg.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTab.h"
#include "SCA_DupCommandTabA.h"
#include "SCA_DupCommandTabE.h"
#include "SCA_DupCommandTabO.h"
#include "SCA_DupCommandTabP.h"
#include "SCA_DupDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QImage>
#include <QMetaMethod>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

using gui_test::Click;
using gui_test::ModalAnswer;
using gui_test::Type;

namespace {

// A mount table in the format of Linux's mountinfo: the root disk, a second disk at /mnt/data and
// a cifs share at /mnt/nas. With it, /mnt/nas/music lies on a network share and /home/user on the
// root disk, whatever the machine running the test has mounted.
const char kMounts[] = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "30 22 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n"
                       "31 22 0:40 / /mnt/nas rw - cifs //nas/docs rw\n";

// A page that refuses to let the dialog close, and counts what it was
// asked to do.
class RefusingTab : public SCA_DupCommandTab {
public:
    explicit RefusingTab(QWidget* parent) : SCA_DupCommandTab(parent) {}
    // Zero is the refusal. The counter shows whether the dialog asked this page at all, or stopped
    // at an earlier one.
    int ValidateTab() override
    {
        ++validated;
        return 0;
    }
    int FillTab(SCA_DupCommand*) override { return 1; }
    // Writes nothing to the command. The count alone proves whether the dialog went on to its
    // update step.
    int UpdateTab(SCA_DupCommand*) override
    {
        ++updated;
        return 1;
    }
    int validated = 0;
    int updated = 0;
};

// Finds a page's row by its exact name in column 1. The result is null when no row matches, and
// ClickRow does not check for that, so callers have to pass names that exist.
QTreeWidgetItem* TabRow(SCA_DupCommandDlg* dialog, const QString& name)
{
    QList<QTreeWidgetItem*> rows = dialog->GetTabTree()->findItems(name, Qt::MatchExactly, 1);
    return rows.isEmpty() ? nullptr : rows.first();
}

// The tree has to be visible and the row laid out, since the click lands at the centre of the
// row's rectangle in the viewport.
void ClickRow(QTreeWidget* tree, QTreeWidgetItem* row)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(row).center());
}

} // namespace

// The tests open the search dialog and the options dialog on commands of the fixture's
// configuration, which init() rebuilds before every test and data row. The temporary directory and
// the mount table in it last for the whole run. Modal steps are nested: each ModalAnswer is
// created just before the click or exec() that opens its window, because that call blocks until
// the window is closed. A failed check inside such a lambda normally leaves only the lambda, not
// the test around it.
class DupDlgTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;
    QTemporaryDir m_dir;
    QString m_mounts;

private slots:
    // Runs once, ahead of all tests. The file object closes at the end of this function, which
    // flushes the table to disk before a dialog reads it.
    void initTestCase()
    {
        m_mounts = m_dir.filePath("mountinfo");
        QFile f(m_mounts);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kMounts);
    }

    void init() { QVERIFY(m_fx.Init()); }

    // The client and the pages reach these slots by their signatures.
    void MetaObjectsNameTheirSlots_data()
    {
        QTest::addColumn<const QMetaObject*>("meta");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QList<QByteArray>>("slotList");
        // clang-format off
        QTest::newRow("search dialog") << &SCA_DupDlg::staticMetaObject << QByteArray("SCA_DupDlg")
                                       << QList<QByteArray>{"Accept()", "AdvancedOptions()",
                                                            "UpdateInputsDescription()"};
        QTest::newRow("picker") << &SCA_CommandSelectDlg::staticMetaObject << QByteArray("SCA_CommandSelectDlg")
                                << QList<QByteArray>{"ItemClicked(QTreeWidgetItem*,int)", "Accept()"};
        QTest::newRow("options") << &SCA_DupCommandDlg::staticMetaObject << QByteArray("SCA_DupCommandDlg")
                                 << QList<QByteArray>{"Accept()", "TabSelected(QTreeWidgetItem*,int)"};
        QTest::newRow("general") << &SCA_DupCommandTabO::staticMetaObject << QByteArray("SCA_DupCommandTabO")
                                 << QList<QByteArray>{"SaveReportClicked()", "SaveReportFormatChanged(int)",
                                                      "BrowseSaveReportFile()", "SendReportClicked()",
                                                      "SendReportOptionsClicked()"};
        QTest::newRow("exclude") << &SCA_DupCommandTabE::staticMetaObject << QByteArray("SCA_DupCommandTabE")
                                 << QList<QByteArray>{"ExcludeDirClicked(QTreeWidgetItem*,int)", "AddExcludeDir()",
                                                      "EditExcludeDir()", "DeleteExcludeDir()"};
        QTest::newRow("actions") << &SCA_DupCommandTabA::staticMetaObject << QByteArray("SCA_DupCommandTabA")
                                 << QList<QByteArray>{"ActionClicked(QTreeWidgetItem*,int)", "AddAction()",
                                                      "EditAction()", "MoveActionUp()", "MoveActionDown()",
                                                      "DeleteAction()"};
        QTest::newRow("editor") << &SCA_DupActionDlg::staticMetaObject << QByteArray("SCA_DupActionDlg")
                                << QList<QByteArray>{"Accept()", "AdvancedOptions()", "OriginalModeChanged(int)",
                                                     "ActionTypeChanged(int)", "BrowseOriginalLocation()",
                                                     "BrowseActionValue()"};
        // clang-format on
    }

    // Compares the complete list of slots in order, so adding, removing, renaming or reordering a
    // slot means changing the table as well. Signatures come back in normalized form, which is why
    // the expected strings have no space after a comma.
    void MetaObjectsNameTheirSlots()
    {
        QFETCH(const QMetaObject*, meta);
        QFETCH(QByteArray, name);
        QFETCH(QList<QByteArray>, slotList);
        QCOMPARE(QByteArray(meta->className()), name);
        QList<QByteArray> own;
        // Starting at methodOffset() leaves out the methods inherited from the base classes, and
        // the type test below drops signals and other invokable methods.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Slot)
                own << meta->method(i).methodSignature();
        QCOMPARE(own, slotList);
    }

    // An image whose resource is not registered loads as a null QImage of size 0 by 0, so the size
    // check also proves that the resource is there.
    void ImagesOfTheLibraryAreRegistered()
    {
        for (const char* name : {":/images/dupset_16px.png", ":/images/dupset_sel_16px.png"}) {
            QImage image(name);
            QCOMPARE(image.size(), QSize(16, 16));
        }
    }

    // An empty name falls back to the general title, while any other name becomes the title
    // unchanged. The mode picks the button's text together with its minimum width, 70 for Search
    // and 60 for Save.
    void TitleAndActionButtonFollowNameAndMode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("saveMode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("width");
        // clang-format off
        QTest::newRow("unnamed search") << "" << 0 << "Search Duplicate Files" << "Search" << 70;
        QTest::newRow("named save") << "Photos" << 1 << "Photos" << "Save" << 60;
        // Mode 7 behaves like mode 1, so the dialog tests for nonzero and not for one value. The
        // name also checks that UTF-8 text reaches the title intact.
        QTest::newRow("any nonzero mode saves") << "Ünïcode" << 7 << "Ünïcode" << "Save" << 60;
        // clang-format on
    }

    void TitleAndActionButtonFollowNameAndMode()
    {
        QFETCH(QString, name);
        QFETCH(int, saveMode);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(int, width);
        SCA_DupCommand command(m_fx.User());
        command.SetName(name.toUtf8().constData());
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), &command, saveMode);
        dialog.FillDialog(&command);
        dialog.show();
        // The focus check below needs the window on screen, as a widget does not hold the
        // application's focus while its window is hidden.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.GetActionButton()->text(), button);
        QCOMPARE(dialog.GetActionButton()->minimumWidth(), width);
        QCOMPARE(dialog.size(), QSize(420, 264));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // The dialog opens with the focus on Cancel and not on the button that starts or saves the
        // search.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.GetCancelButton()));
        QCOMPARE(QByteArray(dialog.metaObject()->className()), QByteArray("SCA_DupDlg"));
    }

    // Each kind of input is counted by itself, and a kind with no entries is left out of the text.
    // One entry takes the singular: two directories and one file give "2 Directories, 1 File". The
    // status code is 0 for an empty list and 3 as soon as there is an input.
    void DescriptionAndIconFollowTheInputs_data()
    {
        QTest::addColumn<QStringList>("dirs");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("icon");
        QTest::newRow("nothing") << QStringList() << QStringList() << "Select Disks or Directories to Search" << 0u;
        QTest::newRow("one directory") << QStringList{"/home/user"} << QStringList()
                                       << "1 Directory Selected for Search" << 3u;
        // A disk, a directory on a share and a plain directory all count as directories, which
        // gives 3.
        QTest::newRow("disk, share and directory with two files")
            << QStringList{"/mnt/data", "/mnt/nas/music", "/home/user"} << QStringList{"/a.txt", "/b.txt"}
            << "3 Directories, 2 Files Selected for Search" << 3u;
        // A path written as //host/share counts as a directory too, although it is not below a
        // mount point of the table.
        QTest::newRow("two directories and a file") << QStringList{"/srv", "//host/share"} << QStringList{"/c.txt"}
                                                    << "2 Directories, 1 File Selected for Search" << 3u;
        QTest::newRow("one file") << QStringList() << QStringList{"/home/user/a.txt"} << "1 File Selected for Search"
                                  << 3u;
    }

    void DescriptionAndIconFollowTheInputs()
    {
        QFETCH(QStringList, dirs);
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        QFETCH(uint, icon);
        SCA_DupCommand command(m_fx.User());
        for (const QString& d : dirs)
            command.AddInput(SCA_DUP_INPUT_DIR, d.toUtf8().constData());
        for (const QString& f : files)
            command.AddInput(SCA_DUP_INPUT_FILE, f.toUtf8().constData());
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), &command, 0);
        // Set before FillDialog brings in the inputs, so that the result does not depend on the
        // mounts of the machine. The dialog need not be shown for the header to be read.
        dialog.GetInputsWidget()->SetMountTableFile(m_mounts.toUtf8().constData());
        dialog.FillDialog(&command);
        QCOMPARE(dialog.GetHeader()->GetStatusText(), text);
        QCOMPARE(dialog.GetHeader()->GetStatusCode(), SCA_ULONG(icon));
    }

    void RemovingTheLastInputAsksForInputsAgain()
    {
        SCA_DupCommand command(m_fx.User());
        command.AddInput(SCA_DUP_INPUT_DIR, "/home/user");
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), &command, 0);
        dialog.FillDialog(&command);
        dialog.show();
        QTreeWidget* tree = dialog.GetInputsWidget()->GetTree();
        tree->topLevelItem(0)->setSelected(true);
        // The button is looked up by its visible text. If that text changes, nothing is clicked
        // and the row count below fails.
        for (QToolButton* b : dialog.GetInputsWidget()->findChildren<QToolButton*>())
            if (b->text() == "Remove")
                Click(b);
        QCOMPARE(tree->topLevelItemCount(), 0);
        QCOMPARE(dialog.GetHeader()->GetStatusText(), QString("Select Disks or Directories to Search"));
        QCOMPARE(dialog.GetHeader()->GetStatusCode(), SCA_ULONG(0));
    }

    // Covers one run of the dialog with two clicks on the action button. The first, with no
    // inputs, brings up the message and leaves the dialog open. The second, after a directory has
    // been added, closes it with 1.
    void EmptyInputsAreRefusedAndTheDialogStaysOpen()
    {
        SCA_DupCommand command(m_fx.User());
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), &command, 0);
        dialog.FillDialog(&command);
        QString message;
        bool stayedOpen = false;
        QString chosen = m_dir.path();
        ModalAnswer run([&](QWidget* w) {
            QCOMPARE(w, static_cast<QWidget*>(&dialog));
            // Has to exist before the click, which does not return while the message box is open.
            ModalAnswer box(ModalAnswer::Press(QMessageBox::Ok));
            Click(dialog.GetActionButton());
            QVERIFY(box.Answered());
            message = box.Text();
            QCOMPARE(box.Title(), QString("Message"));
            stayedOpen = dialog.isVisible();
            // Now add a directory as the user does, and search.
            ModalAnswer chooser(gui_test::ChooseDirectory(chosen));
            for (QToolButton* b : dialog.GetInputsWidget()->findChildren<QToolButton*>())
                if (b->text() == "Add Directory")
                    Click(b);
            QVERIFY(chooser.Answered());
            Click(dialog.GetActionButton());
        });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(run.Answered());
        QCOMPARE(message, QString("Select one or more disks, directories or network shares to search."));
        QVERIFY(stayedOpen);
        QCOMPARE(command.GetInputs()->Count(), 0u); // only UpdateCommand writes them
        // Accepting the dialog is not enough to change the command: the caller has to call
        // UpdateCommand afterwards, and only then does the count go from 0 to 1.
        QVERIFY(dialog.UpdateCommand(&command));
        QCOMPARE(command.GetInputs()->Count(), 1u);
        QCOMPARE(QString::fromUtf8(command.GetInputs()->GetHead()->name), chosen);
    }

    // The two dialogs store at different moments. Ok in the options dialog writes into the command
    // at once, so the new title outlives the cancel of the search dialog. Inputs edited in the
    // search dialog wait for UpdateCommand, which is not called here.
    void ConfirmedOptionsStayWhenTheSearchDialogIsCancelled()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        // The fixture gave Photos two directories and a file, so this is 3, and it has to be 3
        // again after the cancel.
        SCA_ULONG inputs = photos->GetInputs()->Count();
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos, 1);
        dialog.FillDialog(photos);
        ModalAnswer run([&](QWidget*) {
            ModalAnswer options([&](QWidget* w) {
                auto* d = qobject_cast<SCA_DupCommandDlg*>(w);
                QVERIFY(d);
                // GetTab returns the page by its row name, and the static cast relies on "General"
                // being an SCA_DupCommandTabO. Nothing checks this at run time.
                auto* general = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                Type(general->GetTitleEdit(), "Changed title");
                Click(d->GetOkButton());
            });
            Click(dialog.GetOptionsButton());
            QVERIFY(options.Answered());
            // Removing an input and cancelling leaves the inputs alone.
            dialog.GetInputsWidget()->GetTree()->topLevelItem(0)->setSelected(true);
            dialog.GetInputsWidget()->RemoveSelected();
            Click(dialog.GetCancelButton());
        });
        QCOMPARE(dialog.exec(), 0);
        QVERIFY(run.Answered());
        QCOMPARE(QString::fromUtf8(photos->GetReportTitle()), QString("Changed title"));
        QCOMPARE(photos->GetInputs()->Count(), inputs);
    }

    void OptionsDialogOpensOnGeneralAndSwitchesPagesByClick()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos);
        dialog.FillDialog(photos);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(560, 268));
        QCOMPARE(dialog.windowTitle(), QString("Duplicate Files Search Options"));
        QTreeWidget* tree = dialog.GetTabTree();
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(1);
        // The pages are found by these names elsewhere in the tests, so a renamed page breaks
        // those lookups as well as this list.
        QCOMPARE(names, (QStringList{"General", "Advanced", "Rules", "Exclude", "Actions"}));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QVERIFY(tree->topLevelItem(0)->isSelected());
        // The row list and the page stack are separate widgets, so both are checked: the selected
        // row alone would not prove that its page is showing.
        QCOMPARE(dialog.GetTabStack()->currentWidget(), static_cast<QWidget*>(dialog.GetTab("General")));
        ClickRow(tree, TabRow(&dialog, "Exclude"));
        QCOMPARE(dialog.GetTabStack()->currentWidget(), static_cast<QWidget*>(dialog.GetTab("Exclude")));
        // A click below the rows changes nothing.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, tree->viewport()->height() - 3));
        QCOMPARE(dialog.GetTabStack()->currentWidget(), static_cast<QWidget*>(dialog.GetTab("Exclude")));
    }

    // Ok has to work in two passes, validating the pages in order first and updating the command
    // only if none refuses. The first refusing page stops the pass, so it is asked once, the page
    // after it is never asked, and no page is updated, not even those that had already passed.
    void RefusingPageIsShownAndStopsEveryUpdate()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        // The command's stored form before the edit, kept for a comparison of the whole tree at
        // the end.
        std::unique_ptr<SCA_ConfigObj> before = gui_test::DupDialogFixture::Keys(photos);
        SCA_DupCommandDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos);
        // The page stack is the parent of both pages and deletes them along with the dialog. The
        // counters can still be read after exec(), because the dialog itself lives until the test
        // ends.
        auto* refusing = new RefusingTab(dialog.GetTabStack());
        auto* later = new RefusingTab(dialog.GetTabStack());
        dialog.AddTab(refusing, ":/images/options_32px.png", "Refusing");
        dialog.AddTab(later, ":/images/options_32px.png", "Later");
        dialog.FillDialog(photos);
        int result = -1;
        ModalAnswer run([&](QWidget*) {
            auto* general = static_cast<SCA_DupCommandTabO*>(dialog.GetTab("General"));
            // General comes before the refusing page and does not refuse, so a dialog that updated
            // each page right after validating it would already have stored this title.
            Type(general->GetTitleEdit(), "Never stored");
            Click(dialog.GetOkButton());
            QVERIFY(dialog.isVisible());
            // The refusing page is brought to the front so that the user sees what to correct.
            QCOMPARE(dialog.GetTabStack()->currentWidget(), static_cast<QWidget*>(refusing));
            // The row list does not follow that switch: its current row is still General, the one
            // the dialog opened with.
            QCOMPARE(dialog.GetTabTree()->currentItem(), dialog.GetTabTree()->topLevelItem(0));
            Click(dialog.GetCancelButton());
        });
        result = dialog.exec();
        QVERIFY(run.Answered());
        QCOMPARE(result, 0);
        QCOMPARE(refusing->validated, 1);
        QCOMPARE(later->validated, 0);
        QCOMPARE(refusing->updated + later->updated, 0);
        // Comparing the whole stored form catches a change made by any page, not just the title
        // typed above.
        QVERIFY(before->IsEqualTree(gui_test::DupDialogFixture::Keys(photos).get()));
    }

    // The whole way: a stored command edited through both dialogs, saved,
    // and read back into a fresh configuration.
    void EditedCommandSurvivesSaveAndReload()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos, 1);
        dialog.FillDialog(photos);
        ModalAnswer run([&](QWidget*) {
            ModalAnswer options([&](QWidget* w) {
                auto* d = qobject_cast<SCA_DupCommandDlg*>(w);
                QVERIFY(d);
                auto* general = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                Type(general->GetTitleEdit(), "Photos, reviewed");
                ClickRow(d->GetTabTree(), TabRow(d, "Advanced"));
                auto* advanced = static_cast<SCA_DupCommandTabP*>(d->GetTab("Advanced"));
                // Choose returns false when the combo has no such entry, so a renamed entry fails
                // here and not later at the stored values.
                QVERIFY(gui_test::Choose(advanced->GetPerfModeCombo(), "Low Speed"));
                ClickRow(d->GetTabTree(), TabRow(d, "Exclude"));
                auto* exclude = static_cast<SCA_DupCommandTabE*>(d->GetTab("Exclude"));
                // The Add button opens an input dialog of its own, the third modal level inside
                // the search and options dialogs, so its answer has to be ready before the click.
                ModalAnswer input([](QWidget* in) {
                    QCOMPARE(in->windowTitle(), QString("Add Exclude Directory"));
                    auto* edit = in->findChild<QLineEdit*>();
                    QVERIFY(edit);
                    QTest::keyClicks(edit, "/home/user/Pictures/thumbs");
                    qobject_cast<QDialog*>(in)->accept();
                });
                Click(exclude->GetAddButton());
                QVERIFY(input.Answered());
                Click(d->GetOkButton());
            });
            Click(dialog.GetOptionsButton());
            QVERIFY(options.Answered());
            // The widget takes the path first and the kind second, the reverse of AddInput on a
            // command.
            dialog.GetInputsWidget()->AddInput("/srv/photos", SCA_DUP_INPUT_DIR);
            Click(dialog.GetActionButton());
        });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(run.Answered());
        // The options are in the command already, but the added directory is not. Leaving this
        // call out would save the command with its old inputs.
        QVERIFY(dialog.UpdateCommand(photos));

        // The fresh configuration has to stay alive to the end of the test, as the command read
        // below belongs to it.
        std::unique_ptr<SCA_DupConfigUser> back = m_fx.SaveAndReload();
        QVERIFY(back);
        SCA_DupCommand* read = gui_test::DupDialogFixture::Command(back.get(), "Photos");
        QVERIFY(read);
        // Compares everything a command stores, so a key lost while saving or loading fails here
        // even if none of the single checks below covers it.
        QVERIFY(gui_test::DupDialogFixture::Keys(photos)->IsEqualTree(gui_test::DupDialogFixture::Keys(read).get()));
        QCOMPARE(QString::fromUtf8(read->GetReportTitle()), QString("Photos, reviewed"));
        // The one choice "Low Speed" sets three stored values: mode 2, a file delay of 50 and a
        // block delay of 20.
        QCOMPARE(read->GetPerfMode(), 2u);
        QCOMPARE(read->GetFileDelay(), 50u);
        QCOMPARE(read->GetBlockDelay(), 20u);
        // JSON is no entry of the save format combo: the combo stayed on its
        // first entry, and that is what "Ok" stored.
        QCOMPARE(read->GetSaveReportFormat(), 0u);
        QStringList excludes;
        for (SCA_Field* f = read->GetExcludeDirs()->GetHead(); f; f = f->GetNext())
            excludes << QString::fromUtf8(f->GetName());
        // The new directory is added at the end, after the two from the fixture, which keep their
        // order.
        QCOMPARE(excludes, (QStringList{"/home/user/.cache", "$Recycle.Bin", "/home/user/Pictures/thumbs"}));
        // Three inputs from the fixture plus the directory added in the search dialog.
        QCOMPARE(read->GetInputs()->Count(), 4u);
        // The two actions and the one search rule were not edited, so these counts show that
        // passing through the options dialog does not drop or double them.
        QCOMPARE(read->GetActionList()->Count(), 2u);
        QCOMPARE(read->GetSearchRules()->GetRuleCount(), 1u);
    }
};

// As the class has Q_OBJECT and is defined in this source file, the .moc include below has to stay
// and has to carry this file's name.
PELMR_GUI_TEST_MAIN(DupDlgTest)
#include "DupDlgTest.moc"
