// Entry dialogs never cut a value silently, stay bounded by the caller's
// buffer in UTF-8 bytes and write back only what the user chose.
#include "GuiTestSupport.h"

#include "SCA_CheckBox.h"
#include "SCA_DataLabelEx.h"
#include "SCA_DataLabelStats.h"
#include "SCA_DirEntryDlg.h"
#include "SCA_EmailOptions.h"
#include "SCA_EmailOptionsDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_GuiText.h"
#include "SCA_HashDlg.h"
#include "SCA_InputDlg.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_NetShareListDlg.h"
#include "SCA_SaveReportBatchDlg.h"
#include "SCA_SearchRule.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SlidesSelectDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SPP_ReportFormat.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Types text key by key, as a keyboard with these letters would.
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class EntryDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void GetDataReturnsZeroForAValueThatDoesNotFit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<uint>("size");
        QTest::addColumn<int>("fits");
        QTest::newRow("ascii with room") << "abc" << 8u << 1;
        QTest::newRow("exact fit with terminator") << "abcdefg" << 8u << 1;
        QTest::newRow("one byte over") << "abcdefgh" << 8u << 0;
        // "é" is two bytes: 3 + 2 + terminator = 6.
        QTest::newRow("multibyte exact") << QString::fromUtf8("abcé") << 6u << 1;
        QTest::newRow("multibyte straddling") << QString::fromUtf8("abcdé") << 6u << 0;
    }

    void GetDataReturnsZeroForAValueThatDoesNotFit()
    {
        QFETCH(QString, value);
        QFETCH(uint, size);
        QFETCH(int, fits);
        char buffer[64];
        std::memset(buffer, 'x', sizeof(buffer));

        SCA_EntryDlg entry(nullptr, "Entry", 0);
        QVERIFY(entry.AddEntry("Name:", value.toUtf8().constData(), 0));
        QCOMPARE(entry.GetData(0, buffer, size), fits);
        QCOMPARE(QString::fromUtf8(buffer), fits ? value : QString());

        SCA_InputDlg input(nullptr, "Input", 0, 0);
        input.FillDialog(value.toUtf8().constData());
        QCOMPARE(input.GetInputValue(buffer, size, 0), fits);
        QCOMPARE(QString::fromUtf8(buffer), fits ? value : QString());

        SCA_DirEntryDlg dir(nullptr, "Directory", value.toUtf8().constData(), 0);
        QCOMPARE(dir.GetData(buffer, size), fits);
    }

    // The entry's room is counted in UTF-8 bytes: five bytes hold two
    // two-byte letters, not a third. The third is taken (nothing is cut
    // behind the person's back) and Ok refuses the text with a message
    // naming the entry and its bound, the dialog staying open with the
    // text; once shortened to fit, Ok takes it.
    void EditsAreBoundedInUtf8Bytes()
    {
        SCA_EntryDlg entry(nullptr, "Entry", 0);
        QVERIFY(entry.AddEntry("Name:", "", 5));
        QLineEdit* edit = entry.GetEdit(0);
        QString told, heldWhenTold, heldAfter;
        bool openAfterRefusal = false;
        gui_test::ModalAnswer answer([&](QWidget* w) {
            Type(edit, QString::fromUtf8("ééé"));
            gui_test::ModalAnswer refusal([&](QWidget*) {
                heldWhenTold = edit->text();
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
            });
            QTest::keyClick(edit, Qt::Key_Return);
            told = refusal.Text();
            openAfterRefusal = w->isVisible();
            heldAfter = edit->text();
            QTest::keyClick(edit, Qt::Key_Backspace);
            Type(edit, "a");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(entry.exec(), int(QDialog::Accepted));
        QVERIFY(answer.Answered());
        QCOMPARE(heldWhenTold, QString::fromUtf8("ééé"));
        QVERIFY2(told.contains("\"Name\" is longer than the server holds: at most 5 bytes") &&
                     told.contains("has 6 bytes"),
                 qPrintable(told));
        QVERIFY(openAfterRefusal);
        QCOMPARE(heldAfter, QString::fromUtf8("ééé"));
        char buffer[6];
        QCOMPARE(entry.GetData(0, buffer, sizeof(buffer)), 1);
        QCOMPARE(QString::fromUtf8(buffer), QString::fromUtf8("ééa"));
    }

    // The name dialogs (commands, jobs, batches, servers, shares) are entry
    // dialogs: Return or Enter in the entry presses Ok, and a required
    // entry left empty still keeps the dialog open.
    void ReturnPressesOk_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << 0 << "Nightly" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("keypad Enter") << 0 << "Nightly" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("required and empty") << 1 << "" << int(Qt::Key_Return) << int(QDialog::Rejected);
    }

    void ReturnPressesOk()
    {
        QFETCH(int, flags);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, result);
        SCA_EntryDlg entry(nullptr, "Add Periodic Job", flags);
        QVERIFY(entry.AddEntry("Job Name:", "", 64));
        bool openAfterKey = false;
        gui_test::ModalAnswer answer([&](QWidget* w) {
            QLineEdit* edit = entry.GetEdit(0);
            Type(edit, typed);
            QTest::keyClick(edit, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            openAfterKey = w->isVisible();
            if (openAfterKey)
                qobject_cast<QDialog*>(w)->reject();
        });
        QCOMPARE(entry.exec(), result);
        QVERIFY(answer.Answered());
        QCOMPARE(openAfterKey, result == QDialog::Rejected);
        char name[64] = {};
        QCOMPARE(entry.GetData(0, name, sizeof(name)), 1);
        QCOMPARE(QString::fromUtf8(name), typed);
    }

    // The network drives list: Return on its focused Delete deletes the
    // selected drive and the list stays open, as a click would; it is not
    // the Ok of the row.
    void ReturnOnTheDrivesListsDeletePressesDelete()
    {
        SCA_NetShareList list;
        SCA_NetShareInfo* share = nullptr;
        QVERIFY(list.AddShare("//nas/docs", &share) && share);
        SCA_NetShareListDlg dlg(nullptr, nullptr, nullptr, &list, nullptr, nullptr, nullptr);
        QVERIFY(dlg.FillDialog());
        bool openAfterKey = false;
        gui_test::WindowAnswers press({{"SCA_NetShareListDlg", [&openAfterKey](QWidget* w) {
                                            auto* d = static_cast<SCA_NetShareListDlg*>(w);
                                            d->GetView()->setCurrentItem(d->GetView()->topLevelItem(0));
                                            QAbstractButton* remove = nullptr;
                                            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                                                if (b->text() == "Delete")
                                                    remove = b;
                                            QVERIFY(remove);
                                            remove->setFocus();
                                            QTest::keyClick(remove, Qt::Key_Return);
                                            openAfterKey = w->isVisible();
                                            if (openAfterKey)
                                                d->reject();
                                        }}});
        const int ended = dlg.exec();
        QCOMPARE(press.Unexpected(), QStringList());
        QVERIFY(openAfterKey);
        QCOMPARE(ended, int(QDialog::Rejected));
        QCOMPARE(list.Count(), SCA_ULONG(0));
    }

    // The dialogs whose buttons are the tool-button row (a move's directory,
    // a rule's editor): Return presses the focused button, else Ok, as a
    // default button would be pressed; a value Ok refuses keeps it open.
    void ReturnPressesTheFocusedButtonOrOk_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancelFocused");
        QTest::addColumn<int>("result");
        for (const char* dialog : {"Move Duplicates To Directory", "File Name rule"}) {
            const char* value = dialog[0] == 'M' ? "/srv/kept" : "report.txt";
            QTest::newRow(qPrintable(QString("%1, Return in the entry").arg(dialog)))
                << dialog << value << false << int(QDialog::Accepted);
            QTest::newRow(qPrintable(QString("%1, Return on Cancel").arg(dialog)))
                << dialog << value << true << int(QDialog::Rejected);
            QTest::newRow(qPrintable(QString("%1, Return with nothing typed").arg(dialog)))
                << dialog << "" << false << int(QDialog::Rejected);
        }
    }

    void ReturnPressesTheFocusedButtonOrOk()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(bool, cancelFocused);
        QFETCH(int, result);
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRule* rule = nullptr;
        std::unique_ptr<QDialog> shown;
        if (dialog.startsWith("Move")) {
            shown = std::make_unique<SCA_DirEntryDlg>(nullptr, "Move Duplicates To Directory", "", 1);
        } else {
            QVERIFY(factory.CreateRule(SCA_RULE_FILE_NAME, &rule));
            shown = std::make_unique<SCA_SearchRuleDlg>(nullptr, &factory, rule);
        }
        bool openAfterKey = false;
        // A value Ok refuses is told in a box, answered here.
        QTimer refusals;
        refusals.setInterval(10);
        QString refused;
        QObject::connect(&refusals, &QTimer::timeout, [&refused] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refused = box->text();
                box->accept();
            }
        });
        refusals.start();
        gui_test::ModalAnswer answer([&](QWidget* w) {
            if (!qobject_cast<QDialog*>(w) || qobject_cast<QMessageBox*>(w))
                return;
            auto* rules = qobject_cast<SCA_SearchRuleDlg*>(w);
            QWidget* value = rules ? rules->GetEditor("Value") : w->findChild<QLineEdit*>();
            auto* edit = qobject_cast<QLineEdit*>(value);
            if (!edit && value)
                edit = value->findChild<QLineEdit*>();
            QVERIFY(edit);
            // The focus a user sets is the active window's: on a busy
            // machine the dialog may not be active yet when it shows.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            edit->setFocus();
            Type(edit, typed);
            QWidget* target = edit;
            if (cancelFocused) {
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                    if (b->text() == "Cancel")
                        target = b;
                QVERIFY(target != edit);
                target->setFocus();
                QTRY_VERIFY(target->hasFocus());
            }
            QTest::keyClick(target, Qt::Key_Return);
            openAfterKey = w->isVisible();
            if (openAfterKey)
                qobject_cast<QDialog*>(w)->reject();
        });
        const int ended = shown->exec();
        QVERIFY2(refused.isEmpty() || result == QDialog::Rejected, qPrintable(refused));
        QCOMPARE(ended, result);
        QVERIFY(answer.Answered());
        QCOMPARE(openAfterKey, !cancelFocused && result == QDialog::Rejected);
        if (auto* entry = dynamic_cast<SCA_DirEntryDlg*>(shown.get())) {
            char path[64] = {};
            QCOMPARE(entry->GetData(path, sizeof(path)), result == QDialog::Accepted ? 1 : (typed.isEmpty() ? 0 : 1));
            QCOMPARE(QString::fromUtf8(path), typed);
        } else {
            SCA_SearchRule* edited = static_cast<SCA_SearchRuleDlg*>(shown.get())->TakeRule();
            QCOMPARE(edited != nullptr, result == QDialog::Accepted);
            if (edited) {
                char text[256] = {};
                edited->BuildDescription(text, sizeof(text));
                QVERIFY2(QString::fromUtf8(text).contains(typed), text);
                edited->Destroy();
            }
        }
        shown.reset();
        if (rule)
            rule->Destroy();
    }

    void UnknownEntryIndexAndEmptyInputGiveZero()
    {
        SCA_EntryDlg entry(nullptr, "Entry", 0);
        char buffer[16] = "keep";
        QCOMPARE(entry.GetData(0, buffer, sizeof(buffer)), 0);
        QCOMPARE(buffer[0], '\0');
        SCA_InputDlg input(nullptr, "Input", 0, 1);
        input.FillDialog("   ");
        QCOMPARE(input.GetInputValue(buffer, sizeof(buffer), 1), 0);
        // A required value keeps the dialog open.
        input.accept();
        QCOMPARE(input.result(), 0);
    }

    // A byte that is not UTF-8 shows as its escape, and comes back as it was.
    void NonUtf8TextShowsItsByteEscaped()
    {
        SCA_InputDlg input(nullptr, "Input", 0, 0);
        input.FillDialog("bad\xff"
                         "name");
        QCOMPARE(input.GetEdit()->text(), QString("bad\\xffname"));
        char buffer[16] = {};
        QVERIFY(input.GetInputValue(buffer, sizeof(buffer), 1));
        QCOMPARE(QByteArray(buffer), QByteArray("bad\xff"
                                                "name"));
    }

    void EmailOptionsOfferOnlySupportedFormatsAndKeepUnofferedFlags()
    {
        // HTML, Text and PDF; flags 0x40 offered, 0x100 kept as it is.
        SCA_EmailOptions options(6, (1u << 0) | (1u << 1) | (1u << 6), 0x40);
        options.SetSubject("Weekly");
        options.SetFlags(0x100);
        SCA_EmailOptionsDlg dialog(nullptr, "Send Report Options", &options);
        QVERIFY(dialog.FillDialog());
        QComboBox* formats = dialog.GetFormatCombo();
        QCOMPARE(formats->count(), 3);
        QCOMPARE(formats->currentText(), QString("PDF"));
        QVERIFY(dialog.GetFlagBox(0x40));
        QVERIFY(!dialog.GetFlagBox(0x100));
        dialog.GetFlagBox(0x40)->setChecked(true);
        formats->setCurrentIndex(formats->findText("Text"));
        dialog.GetSubjectEdit()->setText(QString::fromUtf8("Résumé"));
        QVERIFY(dialog.GetOptions());
        QCOMPARE(options.GetFormat(), 1u);
        QCOMPARE(options.GetFlags(), 0x140u);
        QCOMPARE(QString::fromUtf8(options.GetSubject()), QString::fromUtf8("Résumé"));
    }

    // The mail options and the batch save dialog offer their doors'
    // formats by name, in order, each with the row's code and icon; the
    // mail options only those the message supports.
    void FormatCombosOfferTheirDoorsFormats()
    {
        auto shown = [](QComboBox* combo) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << QString("%1 %2").arg(combo->itemText(i)).arg(combo->itemData(i).toUInt());
            return items;
        };
        auto expected = [](SPP_REPORT_DOOR door, const std::function<bool(SCA_ULONG)>& offered) {
            QStringList items;
            for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(door))
                if (offered(f->code))
                    items << QString("%1 %2").arg(f->name).arg(f->code);
            return items;
        };
        auto sameIcons = [](QComboBox* combo) {
            for (int i = 0; i < combo->count(); ++i) {
                const tagSPP_REPORT_FORMAT* f = SPP_FindReportFormat(combo->itemData(i).toUInt());
                if (!f ||
                    combo->itemIcon(i).pixmap(16, 16).toImage() != SCA_ThemeIcon(f->icon).pixmap(16, 16).toImage())
                    return false;
            }
            return true;
        };
        SCA_SaveReportBatchDlg batch(nullptr, nullptr, nullptr, "Export Reports", 1);
        QCOMPARE(shown(batch.GetFormatCombo()), expected(SPP_DOOR_BATCH_SAVE, [](SCA_ULONG) { return true; }));
        QVERIFY(sameIcons(batch.GetFormatCombo()));

        SCA_EmailOptions every(0, 0xFFFFFFFFu, 0);
        SCA_EmailOptionsDlg all(nullptr, "Send Report Options", &every);
        QCOMPARE(shown(all.GetFormatCombo()), expected(SPP_DOOR_MAIL, [](SCA_ULONG) { return true; }));
        QVERIFY(sameIcons(all.GetFormatCombo()));
        // Excel and XML only.
        SCA_EmailOptions two(0, (1u << SPP_REPORT_XLS) | (1u << SPP_REPORT_XML), 0);
        SCA_EmailOptionsDlg some(nullptr, "Send Report Options", &two);
        QCOMPARE(shown(some.GetFormatCombo()), expected(SPP_DOOR_MAIL, [](SCA_ULONG code) {
                     return code == SPP_REPORT_XLS || code == SPP_REPORT_XML;
                 }));
    }

    void HashDialogOffersTheSixSignatureTypes()
    {
        SCA_HashDlg dialog(nullptr);
        QCOMPARE(dialog.GetCombo()->count(), 6);
        QCOMPARE(dialog.GetSignatureType(), 0u);
        for (SCA_ULONG code : {1u, 2u, 5u, 6u, 7u}) {
            QVERIFY(dialog.SetSignatureType(code));
            QCOMPARE(dialog.GetSignatureType(), code);
        }
        QCOMPARE(dialog.SetSignatureType(3), 0);
    }

    void BatchDialogGivesFormatTypeAndDirectory()
    {
        SCA_SaveReportBatchDlg dialog(nullptr, nullptr, nullptr, "Export Reports", 1);
        dialog.GetFormatCombo()->setCurrentIndex(dialog.GetFormatCombo()->findText("CSV"));
        dialog.GetTypeCombo()->setCurrentIndex(2);
        SCA_ULONG format = 99, type = 99;
        char dir[260];
        QCOMPARE(dialog.GetData(&format, &type, dir, sizeof(dir)), 0);
        // Ok without a directory is refused, and says why.
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text().remove('&') == "Ok")
                ok = b;
        QVERIFY(ok);
        gui_test::ModalAnswer box(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        ok->click();
        QVERIFY(box.Answered());
        QCOMPARE(box.Text(), QString("Select a directory to save the reports to."));
        QCOMPARE(dialog.result(), 0);
        dialog.GetDirEdit()->setText("/tmp/out");
        QCOMPARE(dialog.GetData(&format, &type, dir, sizeof(dir)), 1);
        QCOMPARE(format, 2u);
        QCOMPARE(type, 5u);
        QCOMPARE(QString(dir), QString("/tmp/out"));
        // Typed by the user: a name that only looks like an escape (a
        // printable byte is never shown escaped, a lone backslash is none)
        // stays as typed; a doubled backslash is one; an escape the shown
        // form makes is its byte.
        const struct {
            const char* typed;
            std::string bytes;
        } typedDirs[] = {
            {"/tmp/plain dir", "/tmp/plain dir"}, {"/tmp/a\\b", "/tmp/a\\b"},        {"/tmp/\\x41", "/tmp/\\x41"},
            {"/tmp/\\\\x41", "/tmp/\\x41"},       {"/tmp/caf\\xE9", "/tmp/caf\xE9"}, {"  /tmp/padded  ", "/tmp/padded"},
        };
        for (const auto& t : typedDirs) {
            dialog.GetDirEdit()->clear();
            QTest::keyClicks(dialog.GetDirEdit(), QString::fromUtf8(t.typed));
            QCOMPARE(dialog.GetDirEdit()->text(), QString::fromUtf8(t.typed));
            QCOMPARE(dialog.GetData(&format, &type, dir, sizeof(dir)), 1);
            QCOMPARE(std::string(dir), t.bytes);
        }
    }

    // A directory chosen with the Browse button of Export Reports, of the
    // directory entry and of the input dialog is read back whole: one whose
    // name ends in a blank is that directory, not its neighbour without it;
    // a name with a backslash or a byte that is not UTF-8 too. Typed over,
    // the field reads what is typed.
    void BrowsedDirectoryIsReadBackWhole()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const std::string base = root.path().toStdString();
        const std::string names[] = {"out ", "  both ends  ", "back\\slash"};
        for (const std::string& name : names) {
            const std::string dir = base + "/" + name;
            QVERIFY(QDir().mkpath(QString::fromStdString(dir)));
            // The chooser answered as a user does: into the directory, then
            // its Choose with no name typed. (Selecting the name from the
            // parent would depend on whether the chooser has listed the
            // parent yet: before that, the name goes through its name field,
            // which trims blanks.)
            const auto choose = [&](QWidget* w) {
                auto* chooser = qobject_cast<QFileDialog*>(w);
                if (!chooser)
                    return;
                chooser->setDirectory(QString::fromStdString(dir));
                if (auto* typed = chooser->findChild<QLineEdit*>("fileNameEdit"))
                    typed->clear();
                static_cast<QDialog*>(chooser)->accept();
            };
            SCA_SaveReportBatchDlg batch(nullptr, nullptr, nullptr, "Export Reports", 1);
            batch.show();
            QToolButton* browse = nullptr;
            for (QToolButton* b : batch.findChildren<QToolButton*>())
                if (b->toolTip() == "Browse Output Directory")
                    browse = b;
            QVERIFY(browse);
            {
                gui_test::ModalAnswer answer(choose);
                QTest::mouseClick(browse, Qt::LeftButton);
                QVERIFY(answer.Answered());
            }
            QCOMPARE(batch.GetDirEdit()->text(), SCA_ToShownQString(dir.c_str()));
            SCA_ULONG format = 0, type = 0;
            char got[4096] = {};
            QCOMPARE(batch.GetData(&format, &type, got, sizeof(got)), 1);
            QCOMPARE(std::string(got), dir);
            // Typed over, what is typed counts, trimmed as typing is.
            batch.GetDirEdit()->selectAll();
            QTest::keyClicks(batch.GetDirEdit(), QString::fromStdString(" /tmp/typed "));
            QCOMPARE(batch.GetData(&format, &type, got, sizeof(got)), 1);
            QCOMPARE(std::string(got), std::string("/tmp/typed"));
        }
    }

    // Browse opens its chooser in the directory the field holds, also when
    // the field shows that directory escaped (a backslash doubled, a blank
    // at its end): the directory entry, the input dialog and Export Reports.
    void BrowseOpensInTheFieldsDirectory()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const std::string base = root.path().toStdString();
        const std::string names[] = {"back\\slash", "\\xE9 typed", "ends "};
        for (const std::string& name : names) {
            const std::string dir = base + "/" + name;
            QVERIFY(QDir().mkpath(QString::fromStdString(dir)));
            QString opened;
            const auto cancel = [&](QWidget* w) {
                auto* chooser = qobject_cast<QFileDialog*>(w);
                if (!chooser)
                    return;
                opened = chooser->directory().absolutePath();
                static_cast<QDialog*>(chooser)->reject();
            };
            const auto browseIn = [&](QDialog* dialog, const QString& tip) {
                dialog->show();
                QToolButton* browse = nullptr;
                for (QToolButton* b : dialog->findChildren<QToolButton*>())
                    if (b->toolTip() == tip)
                        browse = b;
                if (!browse)
                    return QString("no button");
                opened.clear();
                gui_test::ModalAnswer answer(cancel);
                QTest::mouseClick(browse, Qt::LeftButton);
                return answer.Answered() ? opened : QString("no chooser");
            };
            const QString want = QString::fromStdString(dir);
            SCA_DirEntryDlg entry(nullptr, "Directory", dir.c_str(), 0);
            QCOMPARE(browseIn(&entry, "Browse Directory"), want);
            SCA_InputDlg input(nullptr, "Input", 1, 0);
            input.FillDialog(dir.c_str());
            QCOMPARE(browseIn(&input, "Browse"), want);
            SCA_SaveReportBatchDlg batch(nullptr, nullptr, nullptr, "Export Reports", 1);
            auto* field = qobject_cast<SCA_StoredTextEdit*>(batch.GetDirEdit());
            QVERIFY(field);
            field->SetStored(dir.c_str());
            QCOMPARE(browseIn(&batch, "Browse Output Directory"), want);

            // A directory rule: its directory browsed to, a second Browse
            // opens in it.
            SCA_SearchRuleFactory factory(nullptr, 1);
            SCA_SearchRule* rule = nullptr;
            QVERIFY(factory.CreateRule(SCA_RULE_DIRECTORY, &rule));
            SCA_SearchRuleDlg ruleDialog(nullptr, &factory, rule);
            ruleDialog.show();
            QToolButton* pick = nullptr;
            for (QToolButton* b : ruleDialog.findChildren<QToolButton*>())
                if (b->toolTip() == "Select Directory")
                    pick = b;
            QVERIFY(pick);
            {
                gui_test::ModalAnswer answer([&](QWidget* w) {
                    auto* chooser = qobject_cast<QFileDialog*>(w);
                    if (!chooser)
                        return;
                    chooser->setDirectory(want);
                    if (auto* typed = chooser->findChild<QLineEdit*>("fileNameEdit"))
                        typed->clear();
                    static_cast<QDialog*>(chooser)->accept();
                });
                QTest::mouseClick(pick, Qt::LeftButton);
                QVERIFY(answer.Answered());
            }
            QCOMPARE(browseIn(&ruleDialog, "Select Directory"), want);
            rule->Destroy();
        }
    }

    void SlidesSelectionWritesBackOnlyTickedModes()
    {
        SCA_List<SCA_ULONG> modes;
        for (SCA_ULONG m : {100u, 101u, 115u})
            modes.AddItemToTail(m);
        SCA_SlidesSelectDlg dialog(nullptr);
        QVERIFY(dialog.FillDialog(&modes, 0));
        dialog.GetTree()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QVERIFY(dialog.GetReportData());
        QCOMPARE(modes.Count(), 2u);
        QCOMPARE(modes.GetHead()->element, 100u);
        QCOMPARE(modes.GetHead()->next->element, 115u);
        for (int i = 0; i < dialog.GetTree()->topLevelItemCount(); ++i)
            dialog.GetTree()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(dialog.GetReportData(), 0);
    }

    void StatusCodesAboveSevenLookLikeSeven()
    {
        SCA_StatusLabel label(nullptr);
        label.SetStatusStringEx(9, "%d Files", 3);
        QCOMPARE(label.GetStatusText(), QString("3 Files"));
        QCOMPARE(SCA_StatusLabel::GetStatusIconName(9), SCA_StatusLabel::GetStatusIconName(7));
        QVERIFY(SCA_StatusLabel::GetStatusColor(5) != SCA_StatusLabel::GetStatusColor(1));
    }

    void DataLabelShowsALongValueWithEllipsisAndWholeInTheTooltip()
    {
        SCA_DataLabelEx label(nullptr, "Total Files", 0, 1, 8);
        label.SetValueString(4, "%s", "1234567890");
        QCOMPARE(label.GetValueLabel()->text(), QString::fromUtf8("1234567…"));
        QCOMPARE(label.GetValueLabel()->toolTip(), QString("1234567890"));
        QVERIFY(!label.GetStatsLabel()->isVisibleTo(&label));
        label.SetMaxValueFontSize(12.5);
        QCOMPARE(label.GetMaxValueFontSize(), 12.5);
        SCA_DataLabelEx stats(nullptr, "Disk", 0, 3, SCA_NONE);
        QVERIFY(stats.GetStatsLabel()->isVisibleTo(&stats));
    }

    // A statistics line in a narrow side-bar tile wraps between its figures,
    // never inside one: at every width, each number is on the line of its
    // unit, and a unit such as "MB/Sec" stays whole.
    void StatisticsLineNeverBreaksAFigure_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("transfer rate") << "Read: 54.6 MB/Sec   Write: 122.3 MB/Sec";
        QTest::newRow("activity") << "Read: 30.5 %   Write: 11.5 %";
        QTest::newRow("operations") << "Read: 1204 IOPS   Write: 87 IOPS";
        QTest::newRow("memory") << "Memory Usage: 61.2 %   Free: 3120.4 MB";
        QTest::newRow("free space") << "Total: 2.74 TB - Free: 10.0 %";
    }

    void StatisticsLineNeverBreaksAFigure()
    {
        QFETCH(QString, line);
        SCA_DataLabelStats stats(nullptr);
        stats.SetStatsString("%s", line.toUtf8().constData());
        QCOMPARE(stats.GetText(), line);
        static const QRegularExpression figure("[0-9.]+ [^ ]+");
        QStringList figures;
        for (const QRegularExpressionMatch& m : figure.globalMatch(line))
            figures << m.captured(0);
        QVERIFY(!figures.isEmpty());
        for (int width = 40; width <= 320; width += 4) {
            // Laid out as the label lays out its text: wrapped at its width.
            QTextLayout layout(stats.text(), stats.font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            QStringList lines;
            layout.beginLayout();
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(width);
                lines << stats.text()
                             .mid(l.textStart(), l.textLength())
                             .replace(QChar(0x00A0), ' ')
                             .remove(QChar(0x2060));
            }
            layout.endLayout();
            for (const QString& f : figures) {
                const bool whole =
                    std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(f); });
                QVERIFY2(whole, qPrintable(QString("%1 px: %2").arg(width).arg(lines.join(" | "))));
            }
        }
    }
};

PELMR_GUI_TEST_MAIN(EntryDialogsTest)
#include "EntryDialogsTest.moc"
