// The Exclude and Actions pages and the removal-action editor on commands of
// a saved configuration, driven through their buttons, list rows, context
// menus and the modal windows they open.
#include "DupDialogFixture.h"

#include "SCA_DupActionDlg.h"
#include "SCA_DupActionsView.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTabA.h"
#include "SCA_DupCommandTabE.h"
#include "SCA_DupExcludeView.h"
#include "SCA_InputDlg.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRules.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidget>

#include <functional>

using gui_test::Choose;
using gui_test::Click;
using gui_test::ModalAnswer;
using gui_test::Type;

namespace {

// QIcon has no comparison of its own, so both icons are drawn at 16 by 16 and their pixels
// compared.
bool SameIcon(const QIcon& icon, const char* path)
{
    return icon.pixmap(16, 16).toImage() == QIcon(path).pixmap(16, 16).toImage();
}

// Column 1 holds the text of a row; column 0 carries its icon. The texts come in display order, so
// comparing the list checks the order too.
QStringList Rows(QTreeWidget* view)
{
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i)->text(1);
    return rows;
}

// Selects by a real click instead of setCurrentItem, so the view must be shown and the row must
// exist. The position is in viewport coordinates.
void SelectRow(QTreeWidget* view, int row)
{
    QTreeWidgetItem* item = view->topLevelItem(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(item).center());
}

// Answers an input dialog with a typed text (a null text cancels).
ModalAnswer::Action Input(const QString& text, QString* prefilled = nullptr)
{
    // The lambda runs later, when the dialog opens. The text is therefore copied into it, while
    // the string behind prefilled must still exist at that time.
    return [text, prefilled](QWidget* w) {
        auto* d = qobject_cast<SCA_InputDlg*>(w);
        QVERIFY(d);
        // Read before typing, since Type changes what the entry holds.
        if (prefilled)
            *prefilled = d->GetEdit()->text();
        // Only a null string cancels. An empty but non-null text is typed and accepted like any
        // other.
        if (text.isNull()) {
            d->reject();
            return;
        }
        Type(d->GetEdit(), text);
        d->accept();
    };
}

// Opens the view's context menu at a row and triggers the entry of that
// text once the menu is up.
void ContextMenu(QTreeWidget* view, int row, const QString& entry)
{
    // The menu holds up the event sent below until it closes, so the timer that answers it has to
    // be started first. The entry's text is copied because the lambda runs from the event loop.
    QTimer::singleShot(50, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            if (a->text() == entry)
                a->trigger();
        // Triggering an action from code doesn't close the menu, so it is closed here. That also
        // ends the wait when no entry has the given text.
        menu->close();
    });
    QPoint at = view->visualItemRect(view->topLevelItem(row)).center();
    // A mouse's context menu request reaches a list through its viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

} // namespace

// The tests change the "Photos" and "Music" commands freely, because init() sets up the fixture
// again before each test function and each data row.
class ExcludeActionsTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    void ExcludeRowsComeAndGoInTheirOrder()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandTabE page(nullptr);
        page.FillTab(photos);
        page.show();
        SCA_DupExcludeView* view = page.GetListView();
        // These two rows, one path and one pattern, are what the other Exclude tests start from;
        // they count on row 1 being "$Recycle.Bin".
        QCOMPARE(Rows(view), (QStringList{"/home/user/.cache", "$Recycle.Bin"}));
        QVERIFY(SameIcon(view->topLevelItem(0)->icon(0), ":/images/folder_16px.png"));
        QVERIFY(SameIcon(view->topLevelItem(1)->icon(0), ":/images/folder_action_16px.png"));
        QCOMPARE(view->headerItem()->text(1), QString("Exclude Directories"));
        // An empty and a null path both return 0. The stored list checked below shows that neither
        // left a row behind.
        QCOMPARE(page.AddExcludeItem(""), 0);
        QCOMPARE(page.AddExcludeItem(nullptr), 0);
        page.UpdateTab(photos);
        QStringList stored;
        for (SCA_Field* f = photos->GetExcludeDirs()->GetHead(); f; f = f->GetNext()) {
            stored << QString::fromUtf8(f->GetName());
            // A null and an empty QByteArray compare equal, so a field without a value passes
            // either way.
            QCOMPARE(QByteArray(f->GetValue()), QByteArray());
        }
        QCOMPARE(stored, (QStringList{"/home/user/.cache", "$Recycle.Bin"}));
    }

    // Paths are compared exactly as written, with regard to case and without tidying:
    // "/home/user/.cache/" and "/home/user/.CACHE" are both new next to "/home/user/.cache".
    void AddingRefusesAPathListedAlready_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new path") << "/tmp/scratch" << false;
        QTest::newRow("listed path") << "/home/user/.cache" << true;
        QTest::newRow("other case is another path") << "/home/user/.CACHE" << false;
        QTest::newRow("trailing slash is another path") << "/home/user/.cache/" << false;
        QTest::newRow("pattern listed") << "$Recycle.Bin" << true;
    }

    void AddingRefusesAPathListedAlready()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        SCA_DupCommandTabE page(nullptr);
        page.FillTab(m_fx.Command("Photos"));
        page.show();
        // The first answer serves the path entry, the second the message box that opens only on a
        // refusal. For an accepted path the second stays unused and its text is empty, which the
        // message check relies on.
        gui_test::ModalSequence answers({Input(path), ModalAnswer::Press(QMessageBox::Ok)}, 1500);
        Click(page.GetAddButton());
        if (refused)
            QTRY_COMPARE(answers.Answered(), 2);
        QCOMPARE(answers.Title(0), QString("Add Exclude Directory"));
        QString message = answers.Text(1);
        QCOMPARE(message, refused ? QString("The specified exclude directory already exists.") : QString());
        // The page starts with two rows, so a refused path leaves two and an accepted one makes
        // three, with the new row last.
        QCOMPARE(page.GetListView()->topLevelItemCount(), refused ? 2 : 3);
        if (!refused)
            QCOMPARE(page.GetListView()->topLevelItem(2)->text(1), path);
    }

    // Return (or the keypad's Enter) in the path's entry presses Ok, the
    // entry's default button, when adding and when editing.
    void ReturnInThePathEntryPressesOk_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return in Add") << false << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A real keypad sends Enter with the keypad modifier set, so the row passes it along. Key
        // and modifiers travel as int and are cast back where the key is sent.
        QTest::newRow("keypad Enter in Add") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Return in Edit") << true << int(Qt::Key_Return) << int(Qt::NoModifier);
    }

    void ReturnInThePathEntryPressesOk()
    {
        QFETCH(bool, edit);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SCA_DupCommandTabE page(nullptr);
        page.FillTab(m_fx.Command("Photos"));
        page.show();
        SCA_DupExcludeView* view = page.GetListView();
        bool closedByTheKey = false;
        QString title;
        ModalAnswer answer([&](QWidget* w) {
            auto* d = qobject_cast<SCA_InputDlg*>(w);
            QVERIFY(d);
            title = d->windowTitle();
            // When editing, the entry opens with "$Recycle.Bin" in it; selecting all makes the
            // typed path replace that text instead of adding to it.
            d->GetEdit()->selectAll();
            QTest::keyClicks(d->GetEdit(), "/srv/scratch");
            QTest::keyClick(d->GetEdit(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
            // Noted right after the key, while the answer is still running. Nothing here calls
            // accept(), so only the key can have closed the dialog with an accepted result.
            closedByTheKey = !d->isVisible() && d->result() == QDialog::Accepted;
        });
        if (edit) {
            SelectRow(view, 1);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                               view->visualItemRect(view->topLevelItem(1)).center());
        } else {
            Click(page.GetAddButton());
        }
        QVERIFY(answer.Answered());
        QCOMPARE(title, QString(edit ? "Edit Exclude Directory" : "Add Exclude Directory"));
        QVERIFY(closedByTheKey);
        // Editing replaces the text of row 1 in place, while adding puts a third row at the end.
        QCOMPARE(Rows(view), edit ? (QStringList{"/home/user/.cache", "/srv/scratch"})
                                  : (QStringList{"/home/user/.cache", "$Recycle.Bin", "/srv/scratch"}));
    }

    void EditingChecksAgainstTheOtherRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("row");
        // A row isn't compared with itself: accepting the unchanged text raises no message,
        // although that text is in the list.
        QTest::newRow("unchanged") << "$Recycle.Bin" << false << "$Recycle.Bin";
        QTest::newRow("another row's path") << "/home/user/.cache" << true << "$Recycle.Bin";
        QTest::newRow("new path") << "$Trash" << false << "$Trash";
        // The null string makes Input cancel the dialog. The row keeps its text without a message,
        // unlike the refused case, which keeps it with one.
        QTest::newRow("cancelled") << QString() << false << "$Recycle.Bin";
    }

    void EditingChecksAgainstTheOtherRows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, row);
        SCA_DupCommandTabE page(nullptr);
        page.FillTab(m_fx.Command("Photos"));
        page.show();
        SCA_DupExcludeView* view = page.GetListView();
        SelectRow(view, 1);
        QString prefilled;
        gui_test::ModalSequence answers({Input(typed, &prefilled), ModalAnswer::Press(QMessageBox::Ok)}, 1500);
        // A double click on the row opens the editor.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view->visualItemRect(view->topLevelItem(1)).center());
        if (refused)
            QTRY_COMPARE(answers.Answered(), 2);
        QCOMPARE(answers.Title(0), QString("Edit Exclude Directory"));
        QCOMPARE(prefilled, QString("$Recycle.Bin"));
        // One window is answered when the edit is accepted or cancelled, two when the refusal's
        // message box follows the entry.
        QCOMPARE(answers.Answered(), refused ? 2 : 1);
        if (refused)
            QCOMPARE(answers.Text(1), QString("The specified exclude directory already exists."));
        QCOMPARE(view->topLevelItem(1)->text(1), row);
        // An edited row keeps its icon.
        QVERIFY(SameIcon(view->topLevelItem(1)->icon(0), ":/images/folder_action_16px.png"));
    }

    void DeleteKeepsTheOtherRowsWithPlainIcons()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        // The third directory leaves two rows after the first deletion, so the checks can see both
        // their order and their icons.
        photos->GetExcludeDirs()->AddField("/var/tmp", "", 0);
        SCA_DupCommandTabE page(nullptr);
        page.FillTab(photos);
        page.show();
        SCA_DupExcludeView* view = page.GetListView();
        SelectRow(view, 0);
        Click(page.GetDeleteButton());
        QCOMPARE(Rows(view), (QStringList{"$Recycle.Bin", "/var/tmp"}));
        // A deletion resets the icons as well: "$Recycle.Bin" is filled in with the folder_action
        // icon, but shows the plain folder once another row is gone.
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            QVERIFY(SameIcon(view->topLevelItem(i)->icon(0), ":/images/folder_16px.png"));
        // The context menu deletes too; then nothing is left to store.
        SelectRow(view, 0);
        ContextMenu(view, 0, "Delete Exclude Directory");
        QCOMPARE(Rows(view), QStringList{"/var/tmp"});
        SelectRow(view, 0);
        Click(page.GetDeleteButton());
        QCOMPARE(view->topLevelItemCount(), 0);
        // Storing an empty page has to empty the command's list too, not leave the old directories
        // in it. A configuration with no excludes must then still save and load.
        page.UpdateTab(photos);
        QCOMPARE(photos->GetExcludeDirs()->GetFieldCount(), 0u);
        QCOMPARE(m_fx.SaveAndReload() != nullptr, true);
    }

    void PathBytesThatAreNotUtf8AreStoredAsTheyCame()
    {
        SCA_DupCommand* music = m_fx.Command("Music");
        music->GetExcludeDirs()->Clear();
        // The byte e9 followed by the end of the string is not valid UTF-8. Decoding it to a
        // QString gives the replacement character, which encodes back as ef bf bd, so a path that
        // went through the row's text would come back changed.
        music->GetExcludeDirs()->AddField("/srv/caf\xe9", "", 0);
        SCA_DupCommandTabE page(nullptr);
        page.FillTab(music);
        // The lookup works on the original bytes too: it finds the path as it was stored and
        // doesn't find the form with the replacement character.
        QVERIFY(page.ExcludeDirExists("/srv/caf\xe9"));
        QVERIFY(!page.ExcludeDirExists("/srv/caf\xef\xbf\xbd"));
        page.UpdateTab(music);
        QCOMPARE(QByteArray(music->GetExcludeDirs()->GetHead()->GetName()), QByteArray("/srv/caf\xe9"));
    }

    // --- Actions page.

    void ActionRowsShowIconAndDescription()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupAction* odd = nullptr;
        QVERIFY(photos->AddAction(&odd));
        // No icon belongs to type 9, so the row falls back to the general action icon instead of
        // the move or delete one.
        odd->SetActionType(9);
        photos->SetActionsMode(1);
        SCA_DupCommandTabA page(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui());
        page.FillTab(photos);
        QTreeWidget* view = page.GetListView();
        QCOMPARE(view->topLevelItemCount(), 3);
        QCOMPARE(view->headerItem()->text(1), QString("Duplicate Files Removal Actions"));
        QVERIFY(SameIcon(view->topLevelItem(0)->icon(0), ":/images/file_move_16px.png"));
        QVERIFY(SameIcon(view->topLevelItem(1)->icon(0), ":/images/file_delete_16px.png"));
        QVERIFY(SameIcon(view->topLevelItem(2)->icon(0), ":/images/action_16px.png"));
        QVERIFY(
            view->topLevelItem(0)->text(1).startsWith("Original is the oldest file, move all duplicate files to ("));
        QVERIFY(view->topLevelItem(1)->text(1).startsWith("Original is located in ("));
        QVERIFY(view->topLevelItem(1)->text(1).endsWith(", match any file, delete all duplicate files"));
        // Each row leads back to the command's own action object, not to a copy, which is why the
        // pointers can be compared.
        QCOMPARE(SCA_DupCommandTabA::GetItemAction(view->topLevelItem(2)), odd);
        // A description wider than the list reads whole in its tool tip;
        // "Execute Actions" shows whole in its combo.
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            QCOMPARE(view->topLevelItem(i)->toolTip(1), view->topLevelItem(i)->text(1));
        QVERIFY(page.GetModeCombo()->width() >= page.GetModeCombo()->sizeHint().width());
        QCOMPARE(page.GetModeCombo()->currentText(), QString("Execute Actions"));
        // "Select Actions" is stored as mode 0 and "Execute Actions" as mode 1. UpdateTab carries
        // the chosen mode to the command.
        QVERIFY(Choose(page.GetModeCombo(), "Select Actions"));
        page.UpdateTab(photos);
        QCOMPARE(photos->GetActionsMode(), 0u);
    }

    void AddThenCancelLeavesTheActionsAsTheyWere()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandTabA page(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui());
        page.FillTab(photos);
        page.show();
        // Rejecting the editor has to leave both the command and the list at two actions, so
        // nothing of the new action may remain.
        ModalAnswer editor(ModalAnswer::Reject());
        Click(page.GetAddButton());
        QVERIFY(editor.Answered());
        QCOMPARE(photos->GetActionList()->Count(), 2u);
        QCOMPARE(page.GetListView()->topLevelItemCount(), 2);
        ModalAnswer accept([](QWidget* w) {
            auto* d = qobject_cast<SCA_DupActionDlg*>(w);
            QVERIFY(d);
            QVERIFY(Choose(d->GetActionCombo(), "Replace With Hard Links"));
            Click(d->GetOkButton());
        });
        Click(page.GetAddButton());
        QVERIFY(accept.Answered());
        QCOMPARE(photos->GetActionList()->Count(), 3u);
        QCOMPARE(page.GetListView()->topLevelItemCount(), 3);
        // A new action is added at the end, hence row 2. "Replace With Hard Links" is stored as
        // type 6.
        SCA_DupAction* added = SCA_DupCommandTabA::GetItemAction(page.GetListView()->topLevelItem(2));
        QCOMPARE(added->GetActionType(), 6u);
    }

    void MovesStopAtTheEnds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("endRow");
        // The order lists the action ids as they stand after the move, and endRow is where the
        // selection should be. Moving the last row up turns 0, 1, 2 into 0, 2, 1 and leaves the
        // selection on row 1; a move past either end changes nothing.
        QTest::addColumn<QList<uint>>("order");
        QTest::newRow("first up") << 0 << true << 0 << QList<uint>{0, 1, 2};
        QTest::newRow("last down") << 2 << false << 2 << QList<uint>{0, 1, 2};
        QTest::newRow("last up") << 2 << true << 1 << QList<uint>{0, 2, 1};
        QTest::newRow("first down") << 0 << false << 1 << QList<uint>{1, 0, 2};
    }

    void MovesStopAtTheEnds()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(int, endRow);
        QFETCH(QList<uint>, order);
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupAction* third = nullptr;
        // "Photos" comes with two actions; a third gives the list a middle row, so a move by one
        // place differs from a move to the other end.
        QVERIFY(photos->AddAction(&third));
        SCA_DupCommandTabA page(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui());
        page.FillTab(photos);
        page.show();
        QTreeWidget* view = page.GetListView();
        SelectRow(view, row);
        ContextMenu(view, row, up ? "Move Action Up" : "Move Action Down");
        QList<uint> ids;
        // The ids are read from the command without calling UpdateTab: a move changes the
        // command's list at once. The checks after this make sure the view shows the same order
        // and that the selection went along with the moved row.
        for (SCA_ListItem<SCA_DupAction*>& item : *photos->GetActionList())
            ids << item.element->GetActionId();
        QCOMPARE(ids, order);
        QCOMPARE(view->currentItem(), view->topLevelItem(endRow));
        QVERIFY(view->topLevelItem(endRow)->isSelected());
        QCOMPARE(view->selectedItems().size(), 1);
        QCOMPARE(SCA_DupCommandTabA::GetItemAction(view->topLevelItem(endRow))->GetActionId(), order[endRow]);
    }

    void MoveWithoutASelectionAsks()
    {
        SCA_DupCommandTabA page(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui());
        page.FillTab(m_fx.Command("Photos"));
        ModalAnswer box(ModalAnswer::Press(QMessageBox::Ok));
        // Called directly, because the context menu would need a row to open on and the tests
        // select that row first.
        page.MoveActionDown();
        QVERIFY(box.Answered());
        QCOMPARE(box.Title(), QString("Message"));
        QCOMPARE(box.Text(), QString("Select an action to move"));
    }

    void DeleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<uint>("left");
        QTest::newRow("no") << int(QMessageBox::No) << 2u;
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1u;
    }

    void DeleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(uint, left);
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandTabA page(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui());
        page.FillTab(photos);
        page.show();
        SelectRow(page.GetListView(), 0);
        ModalAnswer box(ModalAnswer::Press(QMessageBox::StandardButton(answer)));
        Click(page.GetDeleteButton());
        QVERIFY(box.Answered());
        QCOMPARE(box.Title(), QString("Warning"));
        QCOMPARE(box.Text(), QString("Are you sure you want to delete the selected action?"));
        // Both the command and the view are checked: "No" leaves two actions in each, "Yes" one,
        // and the deletion takes effect without UpdateTab.
        QCOMPARE(photos->GetActionList()->Count(), left);
        QCOMPARE(page.GetListView()->topLevelItemCount(), int(left));
    }

    void ActionAddedStaysWhenTheOptionsAreCancelled()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos);
        dialog.FillDialog(photos);
        // The page edits the command's action list directly, while the mode is held in its combo
        // until the options are accepted. Cancel therefore drops the mode but keeps the added
        // action, which also survives saving and reloading.
        ModalAnswer run([&](QWidget*) {
            auto* page = static_cast<SCA_DupCommandTabA*>(dialog.GetTab("Actions"));
            QVERIFY(Choose(page->GetModeCombo(), "Execute Actions"));
            ModalAnswer editor([](QWidget* w) { Click(qobject_cast<SCA_DupActionDlg*>(w)->GetOkButton()); });
            Click(page->GetAddButton());
            QVERIFY(editor.Answered());
            Click(dialog.GetCancelButton());
        });
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(photos->GetActionList()->Count(), 3u);
        QCOMPARE(photos->GetActionsMode(), 0u); // the mode waits for "Ok"
        std::unique_ptr<SCA_DupConfigUser> back = m_fx.SaveAndReload();
        QCOMPARE(gui_test::DupDialogFixture::Command(back.get(), "Photos")->GetActionList()->Count(), 3u);
    }

    // --- Removal-action editor.

    void EditorRefusesMissingDirectories_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("shortcuts need nothing") << "Oldest File in Set" << "Replace With Shortcuts" << "";
        QTest::newRow("move needs a destination") << "Newest File in Set" << "Move To Directory"
                                                  << "The destination directory to move duplicates to is empty.";
        QTest::newRow("compress and move needs one too") << "Oldest File in Set" << "Compress and Move To"
                                                         << "The destination directory to move duplicates to is empty.";
        // Location and destination are both empty here, so the message shows which is checked
        // first: the original's location.
        QTest::newRow("location first")
            << "Located in Directory" << "Move To Directory" << "The original files location is empty.";
        // clang-format on
    }

    void EditorRefusesMissingDirectories()
    {
        QFETCH(QString, original);
        QFETCH(QString, action);
        QFETCH(QString, message);
        // A new action has neither a location nor a destination, so each refusal comes from the
        // combos chosen below.
        SCA_DupAction target(m_fx.User());
        SCA_DupActionDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), &target);
        dialog.FillDialog();
        QString shown;
        bool open = false;
        ModalAnswer run([&](QWidget*) {
            QVERIFY(Choose(dialog.GetOriginalModeCombo(), original));
            QVERIFY(Choose(dialog.GetActionCombo(), action));
            // Created before the click, since a message box would hold up Click until it is
            // answered. When the editor accepts, no box opens and the text stays empty.
            ModalAnswer box(ModalAnswer::Press(QMessageBox::Ok), 500);
            Click(dialog.GetOkButton());
            shown = box.Text();
            // A refusal must leave the editor open for another try. It then has to be cancelled
            // here, or exec() would never return.
            open = dialog.isVisible();
            if (open)
                Click(dialog.GetCancelButton());
        });
        int result = dialog.exec();
        QCOMPARE(shown, message);
        QCOMPARE(result, message.isEmpty() ? 1 : 0);
        QCOMPARE(open, !message.isEmpty());
        if (message.isEmpty()) {
            // Shortcuts need no destination, so its entry is disabled. The action gets type 1 only
            // through UpdateAction, which the caller runs after an accepted dialog.
            QVERIFY(!dialog.GetValueEdit()->isEnabled());
            dialog.UpdateAction();
            QCOMPARE(target.GetActionType(), 1u);
        }
    }

    void EditorGrowsForRules_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("grown");
        QTest::newRow("no rules") << 0 << false;
        QTest::newRow("with rules") << 1 << true;
    }

    void EditorGrowsForRules()
    {
        QFETCH(int, action);
        QFETCH(bool, grown);
        SCA_DupAction* target = nullptr;
        // The column is the action's index in "Photos": action 0 has no rules, action 1 has one.
        QVERIFY(m_fx.Command("Photos")->GetAction(SCA_ULONG(action), &target));
        SCA_DupActionDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), target);
        dialog.FillDialog();
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Duplicate Files Removal Action"));
        // The rule panel takes 106 pixels of height: 208 without it, 314 with it. The width stays
        // the same.
        QCOMPARE(dialog.size(), QSize(480, grown ? 314 : 208));
        QCOMPARE(dialog.GetRulePanel()->isVisible(), grown);
        QCOMPARE(dialog.GetRuleSeparator()->isVisible(), grown);
        QCOMPARE(dialog.GetMatchModeCombo()->isVisible(), grown);
        QCOMPARE(dialog.GetMoreButton()->isVisible(), !grown);
        // The meta-object cast has to return the address of the SCA_Object base, which can differ
        // from that of the dialog itself. The inner static_cast makes that adjustment before the
        // pointer becomes void.
        QCOMPARE(dialog.qt_metacast("SCA_Object"), static_cast<void*>(static_cast<SCA_Object*>(&dialog)));
        if (!grown) {
            // The button opens the same layout that an action with rules starts with, and then
            // hides itself.
            Click(dialog.GetMoreButton());
            QCOMPARE(dialog.size(), QSize(480, 314));
            QVERIFY(dialog.GetRulePanel()->isVisible());
            QVERIFY(dialog.GetMatchModeCombo()->isVisible());
            QVERIFY(!dialog.GetMoreButton()->isVisible());
        } else {
            QCOMPARE(dialog.GetMatchModeCombo()->currentIndex(), 1);
            QCOMPARE(dialog.GetLocationEdit()->text(), QString("/home/user/Pictures"));
            QVERIFY(dialog.GetLocationEdit()->isEnabled());
        }
        // Each combo's longest entry ("Located in Directory", "Replace With
        // Shortcuts", the match modes) shows whole in the room the fixed
        // sizes leave it.
        dialog.layout()->activate();
        for (QComboBox* combo : {dialog.GetOriginalModeCombo(), dialog.GetActionCombo(), dialog.GetMatchModeCombo()})
            QVERIFY2(
                combo->width() >= combo->sizeHint().width(),
                qPrintable(
                    QString("%1: %2 < %3").arg(combo->itemText(0)).arg(combo->width()).arg(combo->sizeHint().width())));
    }

    void CancelledEditorLeavesTheActionAlone()
    {
        SCA_DupAction* target = nullptr;
        QVERIFY(m_fx.Command("Photos")->GetAction(SCA_ULONG(1), &target));
        QTemporaryDir elsewhere;
        SCA_DupActionDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), target);
        dialog.FillDialog();
        // Each change is made through the controls, but UpdateAction is never called, so the
        // action has to keep type 2, its empty value and its one rule. Clearing the panel's work
        // list must therefore not touch the action's own rules.
        ModalAnswer run([&](QWidget*) {
            QVERIFY(Choose(dialog.GetActionCombo(), "Move To Directory"));
            ModalAnswer chooser(gui_test::ChooseDirectory(elsewhere.path()));
            Click(dialog.GetValueButton());
            QVERIFY(chooser.Answered());
            QCOMPARE(dialog.GetValueEdit()->text(), elsewhere.path());
            dialog.GetRulePanel()->GetWorkList()->ClearAll();
            Click(dialog.GetCancelButton());
        });
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(target->GetActionType(), 2u);
        QCOMPARE(QByteArray(target->GetActionValue()), QByteArray());
        QCOMPARE(target->GetSelectRules()->GetRuleCount(), 1u);
    }

    void AcceptedEditorStoresEveryControl()
    {
        SCA_DupAction* target = nullptr;
        QVERIFY(m_fx.Command("Photos")->GetAction(SCA_ULONG(0), &target));
        SCA_DupActionDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), target);
        dialog.FillDialog();
        ModalAnswer run([&](QWidget*) {
            QVERIFY(Choose(dialog.GetOriginalModeCombo(), "Newest File in Set"));
            // A disabled location is stored as well.
            dialog.GetLocationEdit()->setText("/kept/location");
            QVERIFY(Choose(dialog.GetActionCombo(), "Compress and Move To"));
            Type(dialog.GetValueEdit(), "/srv/archive");
            // The match mode combo is hidden until the editor has grown, since this action has no
            // rules yet.
            Click(dialog.GetMoreButton());
            QVERIFY(Choose(dialog.GetMatchModeCombo(), "Apply action when any file matches the specified rules"));
            ModalAnswer rule([](QWidget* w) {
                auto* rd = qobject_cast<SCA_SearchRuleDlg*>(w);
                QVERIFY(rd);
                qobject_cast<QLineEdit*>(rd->GetEditor("ExtData"))->setText("tmp");
                rd->accept();
            });
            // AddRule opens the rule's own editor and waits for it, so its answer is prepared just
            // before.
            QVERIFY(dialog.GetRulePanel()->AddRule(SCA_RULE_EXTENSIONS));
            Click(dialog.GetOkButton());
        });
        QCOMPARE(dialog.exec(), 1);
        // Accepting only closes the editor; this call writes the controls to the action, and it
        // has to come before the configuration is saved.
        dialog.UpdateAction();
        std::unique_ptr<SCA_DupConfigUser> back = m_fx.SaveAndReload();
        SCA_DupAction* read = nullptr;
        QVERIFY(gui_test::DupDialogFixture::Command(back.get(), "Photos")->GetAction(SCA_ULONG(0), &read));
        // The values are those of the choices made above: "Newest File in Set" is 1, "Compress and
        // Move To" is 5, and matching any file is 1. They are read from the reloaded
        // configuration, so they have passed through the saved form too.
        QCOMPARE(read->GetOriginalMode(), 1u);
        QCOMPARE(QByteArray(read->GetOriginalLocation()), QByteArray("/kept/location"));
        QCOMPARE(read->GetActionType(), 5u);
        QCOMPARE(QByteArray(read->GetActionValue()), QByteArray("/srv/archive"));
        QCOMPARE(read->GetSelectMode(), 1u);
        QCOMPARE(read->GetSelectRules()->GetRuleCount(), 1u);
    }
};

PELMR_GUI_TEST_MAIN(ExcludeActionsTest)
#include "ExcludeActionsTest.moc"
