// The rule editor: a dialog for every rule type, refusals with the rule's
// own message, nested lists, and a widget that leaves the caller's list
// alone until it is written back.
#include "GuiTestSupport.h"

#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRules.h"
#include "SCA_SearchRulesSetDlg.h"
#include "SCA_ToolButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the rule dialogs, the rule tree widget and the rule set dialog through their editors,
// buttons and menus, then compares what reaches the rules. A dialog is opened on a rule and hands
// over an edited one through TakeRule, which gives null until the dialog has been accepted. The
// tree widget and the set dialog hold their changes until UpdateSearchOperation or UpdateSet
// writes them back. Tests that open a modal dialog or message box prepare a ModalAnswer first,
// since it has to be in place when the window appears.
void SetOperator(SCA_SearchRuleDlg& dialog, SCA_ULONG op)
{
    QComboBox* ops = dialog.GetOperatorCombo();
    // findData gives -1 for an operator the box does not list, and setCurrentIndex(-1) then leaves
    // nothing selected.
    ops->setCurrentIndex(ops->findData(QVariant::fromValue<quint32>(op)));
}

} // namespace

class SearchRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The rows come from the factory's own rule list, so a type added there is tested without a
    // change here. The type number in the row name keeps two types with the same name apart.
    // Nested lists are left out.
    void EveryRuleTypeGetsADialogThatKeepsItsValues_data()
    {
        QTest::addColumn<uint>("type");
        SCA_SearchRuleFactory factory(nullptr, 1);
        for (auto& item : *factory.GetRuleList())
            if (item.element->RuleType != SCA_RULE_NESTED)
                QTest::newRow(QString("%1 %2").arg(item.element->RuleType).arg(item.element->RuleName).toUtf8())
                    << uint(item.element->RuleType);
    }

    void EveryRuleTypeGetsADialogThatKeepsItsValues()
    {
        QFETCH(uint, type);
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        // The factory hands the rule out through the pointer, and the test destroys it at the end.
        QVERIFY(factory.CreateRule(type, &rule));
        SCA_SearchRuleDlg dialog(nullptr, &factory, rule);
        QVERIFY(dialog.IsReady());
        QVERIFY(dialog.GetOperatorCombo()->count() > 0);
        // Writing the untouched editors back changes nothing.
        QString message;
        QVERIFY2(dialog.ApplyValues(&message), qPrintable(message));
        // The two descriptions stand in for a field by field comparison, so one check serves every
        // type whatever values it holds.
        char before[1024] = {}, after[1024] = {};
        rule->BuildDescription(before, sizeof(before));
        dialog.GetRule()->BuildDescription(after, sizeof(after));
        QCOMPARE(QString::fromUtf8(after), QString::fromUtf8(before));
        QVERIFY(dialog.TakeRule() == nullptr); // not accepted
        rule->Destroy();
    }

    // Takes one value of each sort through the dialog: an operator, a number and a unit. Picking
    // "MB" must arrive in the rule as unit 2, and the text "10" as the number 10.
    void SizeRuleValuesAndUnitsReachTheRule()
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleSize size;
        SCA_SearchRuleDlg dialog(nullptr, &factory, &size);
        SetOperator(dialog, SCA_RULE_OP_GT);
        qobject_cast<QLineEdit*>(dialog.GetEditor("LowBound"))->setText("10");
        auto* units = qobject_cast<QComboBox*>(dialog.GetEditor("Units"));
        QVERIFY(units);
        units->setCurrentIndex(units->findText("MB"));
        dialog.accept();
        SCA_SearchRule* edited = dialog.TakeRule();
        // The rule taken must be destroyed by the test; size itself lives on the stack and is
        // never passed to Destroy.
        QVERIFY(edited);
        // The cast is unchecked and relies on the dialog having been opened on a size rule.
        auto* result = static_cast<SCA_SearchRuleSize*>(edited);
        QCOMPARE(result->GetOperator(), SCA_RULE_OP_GT);
        QCOMPARE(result->GetLowBound(), SCA_UINT64(10));
        QCOMPARE(result->GetUnits(), 2u);
        edited->Destroy();
    }

    // Each row names a rule type, the key of its upper bound editor, an operator, and whether that
    // editor should be enabled. Only the range operators, SCA_RULE_OP_IN and SCA_RULE_OP_NI,
    // expect true.
    void RangeUpperBoundIsEditableOnlyForRanges_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<uint>("op");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("date equals") << uint(SCA_RULE_CREATION_DATE) << "Date2" << uint(SCA_RULE_OP_EQ) << false;
        QTest::newRow("date before") << uint(SCA_RULE_MODIFICATION_DATE) << "Date2" << uint(SCA_RULE_OP_LT) << false;
        QTest::newRow("date in range") << uint(SCA_RULE_CREATION_DATE) << "Date2" << uint(SCA_RULE_OP_IN) << true;
        QTest::newRow("date not in range") << uint(SCA_RULE_ACCESS_DATE) << "Date2" << uint(SCA_RULE_OP_NI) << true;
        QTest::newRow("size greater") << uint(SCA_RULE_SIZE) << "HighBound" << uint(SCA_RULE_OP_GT) << false;
        QTest::newRow("size in range") << uint(SCA_RULE_SIZE) << "HighBound" << uint(SCA_RULE_OP_IN) << true;
        QTest::newRow("age equals") << uint(SCA_RULE_MODIFICATION_TIME) << "Value2" << uint(SCA_RULE_OP_EQ) << false;
        QTest::newRow("age in range") << uint(SCA_RULE_MODIFICATION_TIME) << "Value2" << uint(SCA_RULE_OP_IN) << true;
    }

    // Checks the state both when a dialog opens and when its operator changes. For "size in
    // range", HighBound is enabled in a dialog opened on SCA_RULE_OP_IN, disabled in one opened on
    // SCA_RULE_OP_EQ, and enabled again once that dialog is switched to SCA_RULE_OP_IN.
    void RangeUpperBoundIsEditableOnlyForRanges()
    {
        QFETCH(uint, type);
        QFETCH(QString, key);
        QFETCH(uint, op);
        QFETCH(bool, enabled);
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        QVERIFY(factory.CreateRule(type, &rule));
        // Opened on the operator, and switched to it from the other kind.
        rule->SetOperator(op);
        {
            // The block ends this dialog before the rule gets another operator and a second dialog
            // is opened on it.
            SCA_SearchRuleDlg dialog(nullptr, &factory, rule);
            QWidget* bound = dialog.GetEditor(key.toUtf8().constData());
            QVERIFY(bound);
            QCOMPARE(bound->isEnabled(), enabled);
            // Not every bound has a chooser beside it, so a null one is skipped. Where there is
            // one, it must follow its editor.
            if (QWidget* chooser = dialog.GetChooser(key.toUtf8().constData()))
                QCOMPARE(chooser->isEnabled(), enabled);
        }
        // Starts from the opposite kind, so the switch below has to change the editor's state and
        // cannot pass by leaving it alone.
        rule->SetOperator(enabled ? SCA_RULE_OP_EQ : SCA_RULE_OP_IN);
        SCA_SearchRuleDlg dialog(nullptr, &factory, rule);
        QWidget* bound = dialog.GetEditor(key.toUtf8().constData());
        QCOMPARE(bound->isEnabled(), !enabled);
        SetOperator(dialog, op);
        QCOMPARE(bound->isEnabled(), enabled);
        if (QWidget* chooser = dialog.GetChooser(key.toUtf8().constData()))
            QCOMPARE(chooser->isEnabled(), enabled);
        rule->Destroy();
    }

    // Add Rule, a type from its menu: the dialog offers the type's own
    // operators (those the web's rule form offers it), and Cancel adds
    // nothing.
    void AddRuleOffersEachTypeItsOwnOperators_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("has");
        QTest::addColumn<QStringList>("lacks");
        QTest::newRow("file name") << "File Name" << QStringList{"Equals", "Contains", "RegEx", "Wildcard"}
                                   << QStringList{"Today", "In Range", "In Future"};
        QTest::newRow("file size") << "File Size" << QStringList{"Less Than", "In Range", "Empty"}
                                   << QStringList{"Today", "RegEx", "Contains"};
        QTest::newRow("modification date")
            << "Modification Date" << QStringList{"Today", "During This Week", "In Future", "In Range"}
            << QStringList{"RegEx", "Contains", "Wildcard"};
        QTest::newRow("file attributes") << "File Attributes"
                                         << QStringList{"Equals", "Not Equal", "Contains", "Not Contain"}
                                         << QStringList{"Less Than", "Today", "RegEx", "In Range"};
    }

    void AddRuleOffersEachTypeItsOwnOperators()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, has);
        QFETCH(QStringList, lacks);
        SCA_SearchRuleList list;
        SCA_SearchRules widget(nullptr, nullptr, nullptr, nullptr, &list, "Rules", 1);
        widget.show();
        // Filled inside the callback and checked after the dialog has closed, because a failed
        // check in the callback would return from the lambda only and leave the dialog open.
        QStringList offered;
        QString title;
        gui_test::ModalAnswer answer([&](QWidget* w) {
            auto* dialog = qobject_cast<SCA_SearchRuleDlg*>(w);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            for (int i = 0; i < dialog->GetOperatorCombo()->count(); ++i)
                offered << dialog->GetOperatorCombo()->itemText(i);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Has to exist before the click, since the click is what brings up the menu it picks from.
        gui_test::MenuEntryPicker pick(type);
        QTest::mouseClick(widget.GetAddButton(), Qt::LeftButton, Qt::NoModifier,
                          widget.GetAddButton()->rect().center());
        // Polls instead of checking once, so the test does not depend on the dialog having opened
        // and closed by the time the click returns.
        QTRY_VERIFY(answer.Answered());
        QCOMPARE(title, type + " Rule");
        for (const QString& op : has)
            QVERIFY2(offered.contains(op), qPrintable(type + " does not offer " + op + ": " + offered.join(", ")));
        for (const QString& op : lacks)
            QVERIFY2(!offered.contains(op), qPrintable(type + " offers " + op + ": " + offered.join(", ")));
        QCOMPARE(widget.GetTree()->topLevelItemCount(), 0);
        // Writing back after the cancel shows that the widget held no hidden rule: the list still
        // counts 0.
        QVERIFY(widget.UpdateSearchOperation());
        QCOMPARE(list.GetRuleCount(), 0u);
    }

    // A rule stored with an operator its type refuses shows it, and Ok
    // refuses the rule with its own message.
    void ARefusedRuleShowsItsOwnMessageAndStaysOpen()
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleSize size;
        size.SetOperator(SCA_RULE_OP_CS); // "contains" means nothing for a size
        SCA_SearchRuleDlg dialog(nullptr, &factory, &size);
        QCOMPARE(dialog.GetOperatorCombo()->currentText(), QString("Contains"));
        char expected[512] = {};
        // A second rule with the same operator supplies the expected wording, so the test keeps no
        // copy of the message. IsValid returns 0 for a refused rule and fills the buffer with the
        // reason.
        SCA_SearchRuleSize probe;
        probe.SetOperator(SCA_RULE_OP_CS);
        QCOMPARE(probe.IsValid(expected, sizeof(expected)), 0);
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        dialog.accept();
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Title(), QString("Message"));
        QCOMPARE(answer.Text(), QString::fromUtf8(expected));
        QVERIFY(dialog.TakeRule() == nullptr);
    }

    // The editor takes an extension list as long as the rule holds, however
    // many extensions it names; a longer one is refused on Ok with the
    // rule's reason, and the dialog stays open.
    void ExtensionListIsTakenWholeOrRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<uint>("count");
        QTest::addColumn<QString>("message");
        // Nine two-letter entries and eight separators make 26 characters, far below the limit, so
        // only the number of entries is put to the test.
        QTest::newRow("nine extensions") << "a1;b2;c3;d4;e5;f6;g7;h8;i9" << 9u << QString();
        // 90 + 1 + 90 + 1 + 92 gives the 274 bytes named in the message, 15 more than the 259 a
        // rule holds. The count of 0 is not used in this row, because an expected message leads to
        // the other branch.
        QTest::newRow("three long ones, 274 bytes")
            << QString(90, 'a') + ";" + QString(90, 'b') + ";" + QString(92, 'c') << 0u
            << "The extensions take 274 bytes; a rule holds at most 259.";
    }
    // An empty message column means that the list must be taken, a filled one that it must be
    // refused with exactly that text.
    void ExtensionListIsTakenWholeOrRefusedWithItsReason()
    {
        QFETCH(QString, list);
        QFETCH(uint, count);
        QFETCH(QString, message);
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleExt ext;
        ext.SetOperator(SCA_RULE_OP_NE);
        SCA_SearchRuleDlg dialog(nullptr, &factory, &ext);
        dialog.show();
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetEditor("ExtData"));
        QVERIFY(edit);
        edit->setFocus();
        // Typed key by key, so a validator or length limit on the edit would show up as missing
        // characters in the comparison below.
        QTest::keyClicks(edit, list);
        QCOMPARE(edit->text(), list);
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text() == "Ok")
                ok = b;
        QVERIFY(ok);
        // Prepared for the accepted row too. A box that should not appear is then answered and
        // recorded, and does not block the test.
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        QTest::mouseClick(ok, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(!answer.Answered());
            SCA_SearchRule* taken = dialog.TakeRule();
            QVERIFY(taken);
            auto* rule = static_cast<SCA_SearchRuleExt*>(taken);
            // The values are copied out and the rule destroyed before the comparisons, because a
            // failed QCOMPARE returns at once and would skip Destroy. For the nine extensions held
            // is 9, and GetExt(8) is "I9", as the rule keeps extensions in upper case.
            const SCA_ULONG held = rule->GetExtCount();
            const QString last = QString(rule->GetExt(held - 1));
            taken->Destroy();
            QCOMPARE(held, SCA_ULONG(count));
            QCOMPARE(last, list.section(';', -1).toUpper());
        } else {
            QTRY_VERIFY(answer.Answered());
            QCOMPARE(answer.Text(), message);
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.TakeRule() == nullptr);
        }
    }

    void NumbersThatAreNotNumbersAreRefused()
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleSize size;
        SCA_SearchRuleDlg dialog(nullptr, &factory, &size);
        // Past 64 bits: the edit accepts the digits, the rule does not.
        qobject_cast<QLineEdit*>(dialog.GetEditor("LowBound"))->setText("99999999999999999999");
        // The number is just under 10^20, while 64 bits end at 18446744073709551615. ApplyValues
        // returns 0 and names the field in its message.
        QString message;
        QCOMPARE(dialog.ApplyValues(&message), 0);
        QVERIFY(message.contains("LowBound"));
    }

    // Makes the same kind of edit twice, first dropped and then kept. The list starts with a size
    // rule and a file name rule.
    void WidgetEditsACopyUntilItIsWrittenBack()
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleList list;
        SCA_SearchRule* made = nullptr;
        QVERIFY(list.AddRule(&factory, SCA_RULE_SIZE, &made, SCA_NONE, SCA_NONE));
        QVERIFY(list.AddRule(&factory, SCA_RULE_FILE_NAME, &made, SCA_NONE, SCA_NONE));
        SCA_SearchRules widget(nullptr, nullptr, nullptr, nullptr, &list, "Rules", 1);
        QCOMPARE(widget.GetTree()->topLevelItemCount(), 2);
        QTreeWidgetItem* first = widget.GetTree()->topLevelItem(0);
        widget.GetTree()->setCurrentItem(first);
        // The item is made both current and selected, so DeleteRule finds its target whichever of
        // the two it goes by.
        first->setSelected(true);
        QVERIFY(widget.DeleteRule());
        widget.GetLogicCombo()->setCurrentIndex(2);
        // Cancel: nothing written back.
        QCOMPARE(list.GetRuleCount(), 2u);
        // The combo now stands at index 2, yet the list still has its logic of 1 and both rules.
        QCOMPARE(list.GetRuleLogic(), 1u);
        // UpdateWidget loads the tree from the list again, which brings the deleted row back and
        // drops the edit.
        QVERIFY(widget.UpdateWidget());
        QCOMPARE(widget.GetTree()->topLevelItemCount(), 2);
        // Ok: the edit reaches the list.
        widget.GetTree()->setCurrentItem(widget.GetTree()->topLevelItem(0));
        widget.GetTree()->topLevelItem(0)->setSelected(true);
        QVERIFY(widget.DeleteRule());
        widget.GetLogicCombo()->setCurrentIndex(3);
        // Only this call changes the list. The size rule in the first row is gone, the file name
        // rule is left as the head, and combo index 3 arrives as logic 3.
        QVERIFY(widget.UpdateSearchOperation());
        QCOMPARE(list.GetRuleCount(), 1u);
        QCOMPARE(list.GetRuleLogic(), 3u);
        QCOMPARE(list.GetRuleList()->GetHead()->element->GetRuleType(), SCA_ULONG(SCA_RULE_FILE_NAME));
    }

    // The outer list must end with one entry, the nested list, and the extension rule must be
    // counted inside that one. Had the rule gone to the top level, the outer count would be 2.
    void RulesGoIntoTheSelectedNestedList()
    {
        SCA_SearchRuleList list;
        SCA_SearchRules widget(nullptr, nullptr, nullptr, nullptr, &list, "Rules", 1);
        QVERIFY(widget.AddNestedList());
        // The new list is current: a rule added now goes inside it.
        gui_test::ModalAnswer answer([](QWidget* w) {
            auto* d = qobject_cast<SCA_SearchRuleDlg*>(w);
            QVERIFY(d);
            qobject_cast<QLineEdit*>(d->GetEditor("ExtData"))->setText("jpg;png");
            d->accept();
        });
        QVERIFY(widget.AddRule(SCA_RULE_EXTENSIONS));
        QVERIFY(answer.Answered());
        QVERIFY(widget.UpdateSearchOperation());
        QCOMPARE(list.GetRuleCount(), 1u);
        SCA_SearchRule* nested = list.GetRuleList()->GetHead()->element;
        QCOMPARE(nested->GetRuleType(), SCA_ULONG(SCA_RULE_NESTED));
        // The cast is valid only because the type was compared with SCA_RULE_NESTED just before.
        QCOMPARE(static_cast<SCA_SearchRuleList*>(nested)->GetRuleCount(), 1u);
    }

    void ACancelledRuleDialogAddsNothing()
    {
        SCA_SearchRuleList list;
        SCA_SearchRules widget(nullptr, nullptr, nullptr, nullptr, &list, "Rules", 1);
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Reject());
        // AddRule returns 0 when its dialog is rejected, the same value a caller sees when no rule
        // was added.
        QCOMPARE(widget.AddRule(SCA_RULE_SIZE), 0);
        QVERIFY(answer.Answered());
        QCOMPARE(widget.GetTree()->topLevelItemCount(), 0);
    }

    // The set keeps its single list while the dialog adds and renames another, and grows to two at
    // UpdateSet. "Images" must come through with its one rule.
    void RuleSetDialogWritesBackOnlyOnUpdateSet()
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleSet set;
        SCA_SearchRuleList images;
        SCA_SearchRule* made = nullptr;
        QVERIFY(images.AddRule(&factory, SCA_RULE_EXTENSIONS, &made, SCA_NONE, SCA_NONE));
        QVERIFY(set.AddRuleList("Images", &images));
        SCA_SearchRulesSetDlg dialog(nullptr, nullptr, nullptr, nullptr, "Custom File Filters", "Custom Filter");
        QVERIFY(dialog.FillDialog(&set));
        QVERIFY(dialog.AddList());
        // The rename applies to the list just added, so "Images" keeps its name and both can be
        // looked up at the end.
        QVERIFY(dialog.RenameList("Documents"));
        QCOMPARE(set.Count(), 1u);
        QVERIFY(dialog.UpdateSet(&set));
        QCOMPARE(set.Count(), 2u);
        SCA_SearchRuleList* docs = nullptr;
        QVERIFY(set.GetRuleList("Documents", &docs));
        SCA_SearchRuleList* kept = nullptr;
        QVERIFY(set.GetRuleList("Images", &kept));
        QCOMPARE(kept->GetRuleCount(), 1u);
    }
};

PELMR_GUI_TEST_MAIN(SearchRulesTest)
#include "SearchRulesTest.moc"
