// The General, Advanced and Rules pages of the search options, driven in a
// real options dialog over commands of a saved configuration; every value
// is checked after the configuration is saved and read back.
#include "DupDialogFixture.h"

#include "SCA_CheckBox.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTabO.h"
#include "SCA_DupCommandTabP.h"
#include "SCA_DupCommandTabR.h"
#include "SCA_EmailOptionsDlg.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRules.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"
#include "SPP_ReportFormat.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSpinBox>

#include <functional>

using gui_test::Choose;
using gui_test::Click;
using gui_test::ModalAnswer;
using gui_test::Type;

// Plays a user's clicks and typing against the option pages and compares what ends up in the
// command. Tests of a whole visit go through RunOptions, whose lambda is the user while the modal
// dialog runs, and then mostly through Reloaded, which hands back the command as read from the
// saved configuration. The other tests build a bare page or an unexecuted dialog and look at the
// widgets, some also calling FillTab and UpdateTab directly on a command. Qt Test calls init
// before each test function and each data row, so the fixture is set up anew each time. A failed
// check inside a lambda leaves only that lambda, which is why results are carried out in captured
// variables and compared afterwards.
class OptionPagesTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;
    // Gives the directory chooser a real directory to pick. It lives as long as the test object,
    // so the path stays valid for the whole run.
    QTemporaryDir m_dir;

    // Runs the options dialog on the command as the search dialog does:
    // fill, run (the user's part answers it), and apply after "Ok".
    int RunOptions(SCA_DupCommand* command, const std::function<void(SCA_DupCommandDlg*)>& user)
    {
        // The dialog is a local of this call, so its pages and widgets are gone on return. What a
        // test wants to know of them must be read inside the user's part.
        SCA_DupCommandDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), command);
        dialog.FillDialog(command);
        // Must be in place before exec, which blocks until the dialog closes. The widget handed
        // over is ignored, because the lambda already has the dialog with its full type.
        ModalAnswer run([&](QWidget*) { user(&dialog); });
        int result = dialog.exec();
        // -1 is neither of QDialog's standard results, 0 for rejected and 1 for accepted. A run
        // that nobody answered therefore fails the callers' comparison whether they expect "Ok" or
        // "Cancel".
        if (!run.Answered())
            return -1;
        // Only an accepted dialog is written back; after a cancel, which gives 0, the command is
        // left as the dialog left it.
        if (result == 1)
            dialog.UpdateCommand(command);
        return result;
    }

    // Looks the command up in a freshly reloaded configuration, not in the fixture's own. The
    // configuration is kept in m_back, which the next call replaces, so a pointer from an earlier
    // call must not be used after that.
    SCA_DupCommand* Reloaded(const char* name)
    {
        m_back = m_fx.SaveAndReload();
        return gui_test::DupDialogFixture::Command(m_back.get(), name);
    }

    // Keeps the reloaded configuration alive after Reloaded returns, for as long as the test reads
    // the command found in it.
    std::unique_ptr<SCA_DupConfigUser> m_back;

    // Enters a number as a user does. Selecting first makes the digits replace the old value:
    // without it, typing 200 would add to the digits already there. The Tab at the end moves the
    // focus on, which makes the spin box finish its editing and take the value.
    static void TypeNumber(QSpinBox* spin, int value)
    {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Tab);
    }

private slots:
    // When this check fails, Qt Test does not run the test function, so the tests can rely on a
    // fixture that has been set up.
    void init() { QVERIFY(m_fx.Init()); }

    // Sets the page's controls by mouse and keyboard, with two further modal dialogs opened from
    // inside the first, and then reads each setting from the reloaded command.
    void GeneralControlsRoundTrip()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        QString path = m_dir.path();
        QCOMPARE(RunOptions(photos,
                            [&](SCA_DupCommandDlg* d) {
                                // The cast is not checked at run time: the name given to GetTab
                                // has to be that of the page with this type.
                                auto* g = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                                Type(g->GetTitleEdit(), "Trip 2024");
                                TypeNumber(g->GetMaxSetsSpin(), 5000);
                                TypeNumber(g->GetDisplaySetsSpin(), 200);
                                Click(g->GetShowUsersCheck());
                                // Saving is already on for Photos, so it is checked and not
                                // clicked; a click would switch it off.
                                QVERIFY(g->GetSaveCheck()->isChecked());
                                // A file format has to be in force before the mode, path and
                                // browse controls are used, since these are disabled while the
                                // format is SQL.
                                QVERIFY(Choose(g->GetSaveFormatCombo(), "PDF"));
                                QVERIFY(Choose(g->GetSaveModeCombo(), "Full Report"));
                                // Set up before the browse button is clicked, because the chooser
                                // is modal and the user's part has to be waiting when it opens.
                                ModalAnswer chooser([&](QWidget* w) {
                                    auto* fd = qobject_cast<QFileDialog*>(w);
                                    QVERIFY(fd);
                                    QCOMPARE(fd->windowTitle(), QString("Select Destination Directory"));
                                    // Both sides go through QDir, so a difference in spelling
                                    // only, such as a trailing slash in HOME, does not count.
                                    QCOMPARE(fd->directory().absolutePath(),
                                             QDir(qEnvironmentVariable("HOME")).absolutePath());
                                    // ChooseDirectory returns a callable, applied here at once to
                                    // the dialog that has just been checked.
                                    gui_test::ChooseDirectory(path)(w);
                                });
                                Click(g->GetBrowseButton());
                                // Without this, a button that opens no chooser would go unnoticed,
                                // since the checks inside the lambda would simply not run.
                                QVERIFY(chooser.Answered());
                                QCOMPARE(g->GetSavePathEdit()->text(), path);
                                // A path longer than its field is read whole in the tool tip.
                                QCOMPARE(g->GetSavePathEdit()->toolTip(), path);
                                // Sending has to be on first: the format, mode, address and
                                // options controls of the row are enabled only with it.
                                Click(g->GetSendCheck());
                                QVERIFY(Choose(g->GetSendFormatCombo(), "CSV"));
                                QVERIFY(Choose(g->GetSendModeCombo(), "Compact"));
                                Type(g->GetSendAddressEdit(), "ops@example.org");
                                ModalAnswer mail([](QWidget* w) {
                                    auto* m = qobject_cast<SCA_EmailOptionsDlg*>(w);
                                    QVERIFY(m);
                                    QCOMPARE(m->windowTitle(), QString("Send Report Options"));
                                    Type(m->GetSubjectEdit(), "Duplicates found");
                                    m->accept();
                                });
                                // Opens the options dialog and comes back after the lambda has
                                // accepted it, so the subject is in place before "Ok" closes the
                                // outer dialog.
                                Click(g->GetSendOptionsButton());
                                QVERIFY(mail.Answered());
                                Click(d->GetOkButton());
                            }),
                 1);
        SCA_DupCommand* read = Reloaded("Photos");
        QVERIFY(read);
        QCOMPARE(QString::fromUtf8(read->GetReportTitle()), QString("Trip 2024"));
        QCOMPARE(read->GetMaxDupFileSet(), 5000u);
        QCOMPARE(read->GetMaxDisplaySet(), 200u);
        QCOMPARE(read->GetShowUsers(), 1);
        QCOMPARE(read->GetSaveReport(), 1);
        // The codes are written as plain numbers because they are what a saved configuration
        // holds: PDF is 6 and "Full Report" is 5 here, CSV is 2 and "Compact" is 1 for the mail
        // below. A changed numbering would fail here even if the combos still showed the right
        // names.
        QCOMPARE(read->GetSaveReportFormat(), 6u);
        QCOMPARE(read->GetSaveReportMode(), 5u);
        // The chosen directory is stored as it is, with no file name added to it.
        QCOMPARE(QString::fromUtf8(read->GetSaveReportFile()), path);
        QCOMPARE(read->GetSendReport(), 1);
        QCOMPARE(read->GetSendReportFormat(), 2u);
        QCOMPARE(read->GetSendReportMode(), 1u);
        QCOMPARE(QString::fromUtf8(read->GetSendReportAddress()), QString("ops@example.org"));
        QCOMPARE(QString::fromUtf8(read->GetSendReportOptions()->GetSubject()), QString("Duplicates found"));
    }

    // The save writes the format its typed name's extension says: the
    // format combo follows the name as it is typed, and keeps its choice for
    // a name that says none.
    void SaveFormatFollowsTheTypedName()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        // The order matters, as all names are typed into one dialog and each starts from the
        // format the one before left. "auto.CSV.zip" gives CSV, so the case is ignored and the
        // .zip is looked through. "auto.v2" names no format and is expected to show CSV only
        // because the name before it set that.
        const struct {
            const char* typed;
            const char* shown;
        } cases[] = {{"/srv/auto.html", "HTML"},
                     {"/srv/auto.CSV.zip", "CSV"},
                     {"/srv/auto.v2", "CSV"},
                     {"/srv/auto.pdf", "PDF"}};
        // Filled while the dialog is open and compared after it has closed, so one comparison
        // shows the whole sequence when a step goes wrong.
        QStringList seen;
        QCOMPARE(RunOptions(photos,
                            [&](SCA_DupCommandDlg* d) {
                                auto* g = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                                if (!g->GetSaveCheck()->isChecked())
                                    Click(g->GetSaveCheck());
                                // XML is the result of none of the names, so the first expected
                                // HTML can come only from the typing.
                                QVERIFY(Choose(g->GetSaveFormatCombo(), "XML"));
                                for (const auto& c : cases) {
                                    g->GetSavePathEdit()->selectAll();
                                    Type(g->GetSavePathEdit(), c.typed);
                                    seen << g->GetSaveFormatCombo()->currentText();
                                }
                                Click(d->GetOkButton());
                            }),
                 1);
        QCOMPARE(seen, (QStringList{"HTML", "CSV", "CSV", "PDF"}));
        SCA_DupCommand* read = Reloaded("Photos");
        QVERIFY(read);
        // 6 is PDF, the format of the last name typed. The combo followed without being touched,
        // and "Ok" stored what it showed.
        QCOMPARE(read->GetSaveReportFormat(), 6u);
        QCOMPARE(QString::fromUtf8(read->GetSaveReportFile()), QString("/srv/auto.pdf"));
    }

    // The mail's format is one setting, shown in the row and in the "..."
    // dialog: the dialog opens on the row's and its choice comes back to the
    // row. "Attach Report File" is ticked and fixed for a report that can
    // only travel attached, and the user's own choice counts for a summary
    // in HTML or text.
    void SendOptionsFormatIsTheRowsAndAttachIsWhatTheMailDoes()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        // A snapshot of the mail dialog's format combo and attach box. It is taken inside the
        // modal answer, as the checks on it come after the dialogs have closed.
        struct Seen {
            QString format;
            bool attachEnabled = false, attachChecked = false;
        } opened, reopened;
        // Reads the dialog without changing it, so it can be called as the first step of either
        // visit. If the box is missing, the check returns early and the snapshot keeps its false
        // values.
        auto look = [](SCA_EmailOptionsDlg* m, Seen* seen) {
            seen->format = m->GetFormatCombo()->currentText();
            QCheckBox* attach = m->GetFlagBox(SCA_EMAIL_ATTACH_REPORT);
            QVERIFY(attach);
            seen->attachEnabled = attach->isEnabled();
            seen->attachChecked = attach->isChecked();
        };
        QCOMPARE(RunOptions(photos,
                            [&](SCA_DupCommandDlg* d) {
                                auto* g = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                                if (!g->GetSendCheck()->isChecked())
                                    Click(g->GetSendCheck());
                                QVERIFY(Choose(g->GetSendFormatCombo(), "CSV"));
                                QVERIFY(Choose(g->GetSendModeCombo(), "Summary"));
                                Type(g->GetSendAddressEdit(), "ops@example.org");
                                // CSV: attached whatever the box says; PDF chosen.
                                ModalAnswer first([&](QWidget* w) {
                                    auto* m = qobject_cast<SCA_EmailOptionsDlg*>(w);
                                    QVERIFY(m);
                                    // Taken before the format is changed, so it shows what the row
                                    // passed in, which is CSV, and not the PDF chosen next.
                                    look(m, &opened);
                                    QVERIFY(Choose(m->GetFormatCombo(), "PDF"));
                                    m->accept();
                                });
                                Click(g->GetSendOptionsButton());
                                QVERIFY(first.Answered());
                                // Accepting the mail dialog has already moved the row to PDF,
                                // before the outer dialog is accepted.
                                QCOMPARE(g->GetSendFormatCombo()->currentText(), QString("PDF"));
                                // HTML: the box is the user's; ticked, and
                                // then the dialog goes to PDF and back.
                                QVERIFY(Choose(g->GetSendFormatCombo(), "HTML"));
                                ModalAnswer second([&](QWidget* w) {
                                    auto* m = qobject_cast<SCA_EmailOptionsDlg*>(w);
                                    QVERIFY(m);
                                    look(m, &reopened);
                                    QCheckBox* attach = m->GetFlagBox(SCA_EMAIL_ATTACH_REPORT);
                                    // Clicks 8 pixels from the left edge at half height, where the
                                    // box itself is drawn. A check box reacts only over its
                                    // indicator and label, so a click in the middle of a wide one
                                    // could fall on empty space.
                                    QTest::mouseClick(attach, Qt::LeftButton, Qt::NoModifier,
                                                      QPoint(8, attach->height() / 2));
                                    QVERIFY(attach->isChecked());
                                    QVERIFY(Choose(m->GetFormatCombo(), "PDF"));
                                    // PDF takes the choice away: the box is disabled but shows a
                                    // tick.
                                    QVERIFY(!attach->isEnabled() && attach->isChecked());
                                    QVERIFY(Choose(m->GetFormatCombo(), "HTML"));
                                    // Back on HTML the box is free again and still has the tick
                                    // the user made before the detour.
                                    QVERIFY(attach->isEnabled() && attach->isChecked());
                                    m->accept();
                                });
                                Click(g->GetSendOptionsButton());
                                QVERIFY(second.Answered());
                                QCOMPARE(g->GetSendFormatCombo()->currentText(), QString("HTML"));
                                Click(d->GetOkButton());
                            }),
                 1);
        QCOMPARE(opened.format, QString("CSV"));
        // For CSV the box is ticked by the format and not by the user, hence ticked and disabled
        // together.
        QVERIFY(!opened.attachEnabled && opened.attachChecked);
        QCOMPARE(reopened.format, QString("HTML"));
        // The first visit was accepted on PDF with a forced tick, yet the box comes up unticked
        // here. The forced tick was therefore not kept as the user's own choice.
        QVERIFY(reopened.attachEnabled && !reopened.attachChecked);
        SCA_DupCommand* read = Reloaded("Photos");
        QVERIFY(read);
        // HTML and "Summary" both have code 0. The format is checked on the command and again on
        // its mail options, which have to agree.
        QCOMPARE(read->GetSendReportFormat(), 0u);
        QCOMPARE(read->GetSendReportMode(), 0u);
        QCOMPARE(read->GetSendReportOptions()->GetFormat(), 0u);
        // The mask leaves the other flags out of the comparison, so only the attach flag decides.
        QCOMPARE(read->GetSendReportOptions()->GetFlags() & SCA_EMAIL_ATTACH_REPORT, SCA_EMAIL_ATTACH_REPORT);
    }

    // An empty title does not keep the dialog open: "Ok" accepts it and the default text is what
    // the command holds after the reload.
    void EmptyTitleIsStoredAsTheDefault()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        QCOMPARE(RunOptions(photos,
                            [](SCA_DupCommandDlg* d) {
                                Type(static_cast<SCA_DupCommandTabO*>(d->GetTab("General"))->GetTitleEdit(), "");
                                Click(d->GetOkButton());
                            }),
                 1);
        QCOMPARE(QString::fromUtf8(Reloaded("Photos")->GetReportTitle()), QString("Pelimor Analysis Report"));
    }

    // formatOn is the expected state of the format combo, fileOn that of the mode, path and browse
    // controls. The two differ only for SQL with saving on: the format can still be changed, but
    // there is no file to name. With saving off both are false, whatever the format.
    void SaveControlsFollowSaveAndFormat_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("formatOn");
        QTest::addColumn<bool>("fileOn");
        QTest::newRow("save to the database") << true << "SQL" << true << false;
        QTest::newRow("save as PDF") << true << "PDF" << true << true;
        QTest::newRow("no saving") << false << "PDF" << false << false;
        QTest::newRow("no saving, database") << false << "SQL" << false << false;
    }

    // Works on a page without its dialog and never calls UpdateTab, so the command is not changed;
    // only the enabled states count.
    void SaveControlsFollowSaveAndFormat()
    {
        QFETCH(bool, save);
        QFETCH(QString, format);
        QFETCH(bool, formatOn);
        QFETCH(bool, fileOn);
        SCA_DupCommandTabO page(nullptr, m_fx.Product(), m_fx.User());
        page.FillTab(m_fx.Command("Music"));
        page.show();
        // Format first, then the check box: both orders end in one state.
        QVERIFY(Choose(page.GetSaveFormatCombo(), format));
        // A click toggles the box, so it is made only when the stored state is not already the
        // wanted one.
        if (page.GetSaveCheck()->isChecked() != save)
            Click(page.GetSaveCheck());
        QCOMPARE(page.GetSaveFormatCombo()->isEnabled(), formatOn);
        // The report mode goes with the file controls and not with the format: for SQL it is
        // disabled as well.
        QCOMPARE(page.GetSaveModeCombo()->isEnabled(), fileOn);
        QCOMPARE(page.GetSavePathEdit()->isEnabled(), fileOn);
        QCOMPARE(page.GetBrowseButton()->isEnabled(), fileOn);
        // With saving on, the format is switched to the other kind and the path must follow at
        // once. In the SQL row fileOn is false, so after changing to PDF the path is expected to
        // be enabled; the PDF row goes the other way.
        if (save) {
            QVERIFY(Choose(page.GetSaveFormatCombo(), format == "SQL" ? "PDF" : "SQL"));
            QCOMPARE(page.GetSavePathEdit()->isEnabled(), !fileOn);
        }
    }

    // The command's save and send combos offer their doors' formats by
    // name, in order, with the row's icon; each chosen format is the one the
    // command keeps.
    void FormatCombosOfferTheirDoorsFormats()
    {
        SCA_DupCommand* music = m_fx.Command("Music");
        SCA_DupCommandTabO page(nullptr, m_fx.Product(), m_fx.User());
        page.FillTab(music);
        // Ties each combo to the door whose formats it must offer and to the getter that reads the
        // stored code. The getter is a pointer to member, so one loop body serves both rows.
        const struct {
            QComboBox* combo;
            SPP_REPORT_DOOR door;
            SCA_ULONG (SCA_DupCommand::*kept)() const;
        } combos[] = {{page.GetSaveFormatCombo(), SPP_DOOR_COMMAND_SAVE, &SCA_DupCommand::GetSaveReportFormat},
                      {page.GetSendFormatCombo(), SPP_DOOR_MAIL, &SCA_DupCommand::GetSendReportFormat}};
        for (const auto& c : combos) {
            // Entries are compared as "name code" strings, for example "PDF 6" in the save combo.
            // One list comparison then covers the names, the codes held as item data, the order
            // and the number of entries.
            QStringList shown, expected;
            for (int i = 0; i < c.combo->count(); ++i)
                shown << QString("%1 %2").arg(c.combo->itemText(i)).arg(c.combo->itemData(i).toUInt());
            for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(c.door)) {
                expected << QString("%1 %2").arg(f->name).arg(f->code);
                const int index = c.combo->findText(f->name);
                QVERIFY(index >= 0);
                // QIcon has no equality operator, so both icons are drawn at 16 by 16 and their
                // images compared.
                QCOMPARE(c.combo->itemIcon(index).pixmap(16, 16).toImage(),
                         SCA_ThemeIcon(f->icon).pixmap(16, 16).toImage());
                QVERIFY(Choose(c.combo, f->name));
                // Writes the page straight into the command, without a dialog or a reload, so the
                // stored code can be read after each choice.
                page.UpdateTab(music);
                QCOMPARE((music->*c.kept)(), f->code);
            }
            QCOMPARE(shown, expected);
        }
    }

    // In a desktop's larger font the row combos still show their longest
    // entries ("HTML", "Full Report") whole: the dialog grows, the path and
    // address fields give way.
    void RowCombosShowTheirEntriesWholeInALargerFont()
    {
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPointSize(13);
        QApplication::setFont(large);
        // The font belongs to the whole application. The guard puts the old one back even when a
        // failed check returns early; otherwise the tests that follow would be measured in the
        // larger font.
        auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos);
        dialog.FillDialog(photos);
        // Shown and not run with exec, so the test goes on while the window is open and can
        // measure it. Real widths exist only once it is on the screen.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* g = static_cast<SCA_DupCommandTabO*>(dialog.GetTab("General"));
        QVERIFY(Choose(g->GetSaveModeCombo(), "Full Report"));
        QVERIFY(Choose(g->GetSendModeCombo(), "Full Report"));
        // A layout change is normally carried out by a later event. Activating the layout does it
        // now, so the widths below are the current ones.
        dialog.layout()->activate();
        for (QComboBox* combo :
             {g->GetSaveFormatCombo(), g->GetSaveModeCombo(), g->GetSendFormatCombo(), g->GetSendModeCombo()})
            QVERIFY2(combo->width() >= combo->sizeHint().width(), qPrintable(QString("%1: %2 < %3")
                                                                                 .arg(combo->currentText())
                                                                                 .arg(combo->width())
                                                                                 .arg(combo->sizeHint().width())));
    }

    // Opened with a click, each row combo's list shows every entry whole
    // ("HTML", not "H…L"; "Full Report", not "Full…port"): the list, drawn
    // as a menu, is as wide as its widest entry needs, in the test's font
    // and in a desktop's larger one.
    void RowCombosOpenListsShowEveryEntryWhole_data()
    {
        // The size is set by the test itself for both rows, so the result does not rest on the
        // font the machine starts with.
        QTest::addColumn<int>("pointSize");
        QTest::newRow("9 points") << 9;
        QTest::newRow("13 points") << 13;
    }

    void RowCombosOpenListsShowEveryEntryWhole()
    {
        QFETCH(int, pointSize);
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        // Uses Photos from the fixture only as something to fill the dialog with; the dialog is
        // never accepted, so nothing is written back.
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommandDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos);
        dialog.FillDialog(photos);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* g = static_cast<SCA_DupCommandTabO*>(dialog.GetTab("General"));
        if (!g->GetSaveCheck()->isChecked())
            Click(g->GetSaveCheck());
        // A file format is needed here, because with SQL the save mode combo would be disabled and
        // its list could not be opened.
        QVERIFY(Choose(g->GetSaveFormatCombo(), "HTML"));
        if (!g->GetSendCheck()->isChecked())
            Click(g->GetSendCheck());
        for (QComboBox* combo :
             {g->GetSaveFormatCombo(), g->GetSaveModeCombo(), g->GetSendFormatCombo(), g->GetSendModeCombo()}) {
            // A disabled combo ignores the click. Checking first gives a clear failure here
            // instead of a timeout while waiting for the list.
            QVERIFY(combo->isEnabled());
            QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
            QAbstractItemView* list = combo->view();
            QTRY_VERIFY(list->isVisible());
            for (int i = 0; i < combo->count(); ++i) {
                const QModelIndex entry = list->model()->index(i, 0);
                // What the open list shows of a row is its visible width.
                const int shown = list->viewport()->width();
                // The width the list's delegate asks for to draw this entry whole. If it were 70
                // with 60 visible, the HTML entry would be reported as "HTML: 60 < 70".
                const int needed = list->sizeHintForIndex(entry).width();
                QVERIFY2(shown >= needed,
                         qPrintable(QString("%1: %2 < %3").arg(combo->itemText(i)).arg(shown).arg(needed)));
            }
            // Escape closes the list without choosing another entry. The wait after it is needed
            // because an open popup takes the mouse, and the click on the next combo would go to
            // it.
            QTest::keyClick(list, Qt::Key_Escape);
            QTRY_VERIFY(!list->isVisible());
        }
    }

    void SendControlsFollowSendRightAfterFill_data()
    {
        QTest::addColumn<int>("send");
        QTest::newRow("off") << 0;
        QTest::newRow("on") << 1;
    }

    // Sets the value on the command and only fills the page, with no click. A check box signals
    // only a change, so in the row that matches its initial state no signal may come, and the fill
    // has to leave the row's controls right by itself.
    void SendControlsFollowSendRightAfterFill()
    {
        QFETCH(int, send);
        SCA_DupCommand* music = m_fx.Command("Music");
        music->SetSendReport(send);
        SCA_DupCommandTabO page(nullptr, m_fx.Product(), m_fx.User());
        page.FillTab(music);
        // The casts give the list one element type; a braced list of different widget pointers
        // could not be looped over.
        for (QWidget* w :
             {static_cast<QWidget*>(page.GetSendFormatCombo()), static_cast<QWidget*>(page.GetSendModeCombo()),
              static_cast<QWidget*>(page.GetSendAddressEdit()), static_cast<QWidget*>(page.GetSendOptionsButton())})
            QCOMPARE(w->isEnabled(), send != 0);
        // Disabled fields are stored too.
        page.GetSendAddressEdit()->setText("kept@example.org");
        page.UpdateTab(music);
        QCOMPARE(QString::fromUtf8(music->GetSendReportAddress()), QString("kept@example.org"));
    }

    // Stored values that no control can show. Filling moves a number to the nearest end of its
    // range, and UpdateTab then writes what the controls hold, so opening the pages and accepting
    // them changes such values: 0 becomes 1 set, a threshold of 5 becomes 10, and 500 streams
    // become 32.
    void StoredValuesOutsideTheControls()
    {
        SCA_DupCommand* music = m_fx.Command("Music");
        music->SetSaveReportFormat(14); // JSON: no entry
        music->SetSignatureType(99);
        music->SetMaxDupFileSet(0);
        music->SetSigThreshold(5);
        music->SetStreamCount(500);
        SCA_DupCommandTabO general(nullptr, m_fx.Product(), m_fx.User());
        SCA_DupCommandTabP advanced(nullptr, m_fx.Product(), m_fx.User());
        // Put on a known entry first, to show what the fill does with a code that has no entry.
        general.GetSaveFormatCombo()->setCurrentIndex(2); // Excel before the fill
        general.FillTab(music);
        advanced.FillTab(music);
        // The unknown format leaves the combo on the entry it had, whereas the unknown signature
        // type below clears its combo to no entry at all.
        QCOMPARE(general.GetSaveFormatCombo()->currentText(), QString("Excel"));
        QCOMPARE(advanced.GetSignatureTypeCombo()->currentIndex(), -1);
        QCOMPARE(general.GetMaxSetsSpin()->value(), 1);
        QCOMPARE(advanced.GetSigThresholdSpin()->value(), 10);
        // The server's cap, not this computer's processors.
        QCOMPARE(advanced.GetStreamCountSpin()->maximum(), 32);
        QCOMPARE(advanced.GetStreamCountSpin()->value(), 32);
        general.UpdateTab(music);
        advanced.UpdateTab(music);
        // 9 is Excel, the entry left standing, so the stored 14 is replaced. The cleared signature
        // combo is stored as 0.
        QCOMPARE(music->GetSaveReportFormat(), 9u);
        QCOMPARE(music->GetSignatureType(), 0u);
        QCOMPARE(music->GetMaxDupFileSet(), 1u);
        QCOMPARE(music->GetSigThreshold(), 10u);
        QCOMPARE(music->GetStreamCount(), 32u);
    }

    // Both the spin boxes and the combos of the page are given values, then read by code from the
    // reloaded command.
    void AdvancedControlsRoundTrip()
    {
        QCOMPARE(RunOptions(m_fx.Command("Music"),
                            [](SCA_DupCommandDlg* d) {
                                auto* p = static_cast<SCA_DupCommandTabP*>(d->GetTab("Advanced"));
                                TypeNumber(p->GetStreamCountSpin(), 8);
                                TypeNumber(p->GetDirScanThreadsSpin(), 4);
                                QVERIFY(Choose(p->GetDirScanModeCombo(), "High Performance"));
                                QVERIFY(Choose(p->GetPerfModeCombo(), "Medium Speed"));
                                QVERIFY(Choose(p->GetSignatureTypeCombo(), "BLAKE2-B Signature"));
                                QVERIFY(Choose(p->GetSignatureModeCombo(), "Adaptive Hash Signature"));
                                TypeNumber(p->GetSigThresholdSpin(), 250);
                                Click(d->GetOkButton());
                            }),
                 1);
        SCA_DupCommand* read = Reloaded("Music");
        QCOMPARE(read->GetStreamCount(), 8u);
        QCOMPARE(read->GetDirScanThreads(), 4u);
        QCOMPARE(read->GetDirScanMode(), 1u);
        QCOMPARE(read->GetPerfMode(), 1u);
        // Type and mode are separate settings with their own codes: 6 is the BLAKE2-B entry of the
        // type combo, and the 1 below is the adaptive entry of the mode combo.
        QCOMPARE(read->GetSignatureType(), 6u);
        QCOMPARE(read->GetSignatureMode(), 1u);
        QCOMPARE(read->GetSigThreshold(), 250u);
    }

    // Each row names a mode, its stored code, and the file and block delays that must come with
    // it, for example 5 and 1 for medium speed.
    void PerformanceModeSetsTheDelays_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<uint>("perf");
        QTest::addColumn<uint>("fileDelay");
        QTest::addColumn<uint>("blockDelay");
        QTest::newRow("full") << "Full Speed" << 0u << 0u << 0u;
        QTest::newRow("medium") << "Medium Speed" << 1u << 5u << 1u;
        QTest::newRow("low") << "Low Speed" << 2u << 50u << 20u;
    }

    void PerformanceModeSetsTheDelays()
    {
        QFETCH(QString, mode);
        QFETCH(uint, perf);
        QFETCH(uint, fileDelay);
        QFETCH(uint, blockDelay);
        SCA_DupCommand* music = m_fx.Command("Music");
        // Starts from a mode other than the one to be chosen: the row with code 0 starts at 2, the
        // others at 0. The choice is then a real change in every row.
        music->SetPerfMode(perf == 0 ? 2 : 0);
        QCOMPARE(RunOptions(music,
                            [&](SCA_DupCommandDlg* d) {
                                // Only the mode is chosen; the delays are not entered anywhere, so
                                // the stored ones must follow from it.
                                QVERIFY(Choose(
                                    static_cast<SCA_DupCommandTabP*>(d->GetTab("Advanced"))->GetPerfModeCombo(), mode));
                                Click(d->GetOkButton());
                            }),
                 1);
        SCA_DupCommand* read = Reloaded("Music");
        QCOMPARE(read->GetPerfMode(), perf);
        QCOMPARE(read->GetFileDelay(), fileDelay);
        QCOMPARE(read->GetBlockDelay(), blockDelay);
    }

    // Typing stops at a field's character limit; a longer text put in at
    // once (a paste) is refused whole, never cut. A text past the field's
    // room in UTF-8 bytes is taken whole, and Ok refuses it with a message
    // naming the room, the dialog staying open with the text; shortened to
    // fit, Ok takes it.
    void TextLimitsRefuseLongerInput_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("unit");
        // The longest count of the unit the field accepts; one more must be refused, by the field
        // itself or by "Ok".
        QTest::addColumn<int>("fits");
        // The title's 260 characters never fit its 259 bytes.
        // clang-format off
        QTest::newRow("title, UTF-8 bytes of ASCII") << "title" << "a" << 259;
        // This letter takes two bytes in UTF-8: 129 of them make 258 and fit into 259, while 130
        // make 260 and do not.
        QTest::newRow("title, UTF-8 bytes") << "title" << "é" << 129;
        QTest::newRow("address, characters") << "address" << "a" << 130;
        QTest::newRow("save path, characters") << "path" << "a" << 2048;
        // The euro sign takes three bytes: 1365 of them fill the 4095 exactly and 1366 need 4098.
        // Both counts are well under the 2048 characters of the field, so only the byte limit can
        // refuse.
        QTest::newRow("save path, UTF-8 bytes") << "path" << "€" << 1365;
        // clang-format on
    }

    void TextLimitsRefuseLongerInput()
    {
        QFETCH(QString, field);
        QFETCH(QString, unit);
        QFETCH(int, fits);
        // The row's name picks the branch: a name with "bytes" in it goes through the dialog and
        // "Ok", the others test the field alone. Renaming a row can therefore change what is
        // tested.
        if (QString(QTest::currentDataTag()).contains("bytes")) {
            QString told, held;
            bool open = false;
            QCOMPARE(RunOptions(m_fx.Command("Photos"),
                                [&](SCA_DupCommandDlg* d) {
                                    auto* g = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                                    QLineEdit* edit = field == "title" ? g->GetTitleEdit() : g->GetSavePathEdit();
                                    // The path field may be disabled by the stored save settings,
                                    // and a disabled field cannot take the focus.
                                    edit->setEnabled(true);
                                    edit->setFocus();
                                    edit->selectAll();
                                    // Puts the whole text in at once, as a paste would, one unit
                                    // over the byte limit but within the character limit, so the
                                    // field itself accepts it.
                                    edit->insert(unit.repeated(fits + 1));
                                    {
                                        // Answers only the first "Ok". It goes out of scope with
                                        // the block, before the second "Ok", which has to close
                                        // the dialog without a message.
                                        ModalAnswer refusal(ModalAnswer::Press(QMessageBox::Ok));
                                        Click(d->GetOkButton());
                                        told = refusal.Text();
                                    }
                                    // Read after the message is closed and before the shorter text
                                    // goes in, so both values show the state the refusal left.
                                    open = d->isVisible();
                                    held = edit->text();
                                    edit->selectAll();
                                    edit->insert(unit.repeated(fits));
                                    Click(d->GetOkButton());
                                }),
                     1);
            QVERIFY2(told.startsWith(field == "title" ? "\"Default Report Title\"" : "\"Save Report File\""),
                     qPrintable(told));
            // The message gives the room in bytes and not in characters, so both title rows expect
            // 259, although the two-byte letter can use only 258 of them.
            QVERIFY2(told.contains(
                         QString("longer than the server holds: at most %1 bytes").arg(field == "title" ? 259 : 4095)),
                     qPrintable(told));
            QVERIFY(open);
            QCOMPARE(held, unit.repeated(fits + 1));
            return;
        }
        // The page is not filled from a command, so the fields start empty; the first comparison
        // below relies on that.
        SCA_DupCommandTabO page(nullptr, m_fx.Product(), m_fx.User());
        page.show();
        QLineEdit* edit = field == "title"     ? page.GetTitleEdit()
                          : field == "address" ? page.GetSendAddressEdit()
                                               : page.GetSavePathEdit();
        edit->setEnabled(true);
        edit->setFocus();
        // One character too many in a single insert: nothing may arrive, not even the part that
        // would fit.
        edit->insert(unit.repeated(fits + 1));
        QCOMPARE(edit->text(), QString());
        edit->insert(unit.repeated(fits));
        QCOMPARE(edit->text().size(), unit.size() * fits);
        // One more character typed (a key press carrying its text).
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, unit);
        QApplication::sendEvent(edit, &key);
        QCOMPARE(edit->text().size(), unit.size() * fits);
        edit->backspace();
        // After the backspace one place is free and the same key now goes in. This shows that the
        // first press was refused for the limit and not because the event has no effect.
        QApplication::sendEvent(edit, &key);
        QCOMPARE(edit->text().size(), unit.size() * fits);
    }

    // The address has 200 + 12 = 212 characters, more than the 130 that can be typed. The limit is
    // for input only: filling has to show a stored address whole, and UpdateTab must write it back
    // uncut.
    void LongerStoredAddressIsKeptWhole()
    {
        SCA_DupCommand* music = m_fx.Command("Music");
        QByteArray address = QByteArray(200, 'x') + "@example.org";
        music->SetSendReportAddress(address.constData());
        SCA_DupCommandTabO page(nullptr, m_fx.Product(), m_fx.User());
        page.FillTab(music);
        QCOMPARE(page.GetSendAddressEdit()->text().toUtf8(), address);
        page.UpdateTab(music);
        QCOMPARE(QByteArray(music->GetSendReportAddress()), address);
    }

    void CancelledChooserChangesNothing()
    {
        SCA_DupCommandTabO page(nullptr, m_fx.Product(), m_fx.User());
        page.FillTab(m_fx.Command("Photos"));
        page.show();
        // An empty path stands for a user who leaves the chooser without a directory.
        ModalAnswer chooser(gui_test::ChooseDirectory(QString()));
        Click(page.GetBrowseButton());
        QVERIFY(chooser.Answered());
        // The path Photos had when the page was filled, still there after the cancel.
        QCOMPARE(page.GetSavePathEdit()->text(), QString("/home/user/reports"));
    }

    // The rules are edited through the widget's copy: only "Ok" writes them
    // into the command the dialog was built with.
    void RulesReachTheCommandOnlyThroughOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }

    void RulesReachTheCommandOnlyThroughOk()
    {
        QFETCH(bool, ok);
        SCA_DupCommand* photos = m_fx.Command("Photos");
        QCOMPARE(RunOptions(photos,
                            [&](SCA_DupCommandDlg* d) {
                                auto* r = static_cast<SCA_DupCommandTabR*>(d->GetTab("Rules"));
                                // Has to be waiting before AddRule is called, because the rule
                                // dialog opens inside that call, and AddRule returns only after it
                                // has been answered.
                                ModalAnswer rule([](QWidget* w) {
                                    auto* rd = qobject_cast<SCA_SearchRuleDlg*>(w);
                                    QVERIFY(rd);
                                    qobject_cast<QLineEdit*>(rd->GetEditor("ExtData"))->setText("gif");
                                    rd->accept();
                                });
                                QVERIFY(r->GetRulesWidget()->AddRule(SCA_RULE_EXTENSIONS));
                                QVERIFY(rule.Answered());
                                Click(ok ? d->GetOkButton() : d->GetCancelButton());
                            }),
                 ok ? 1 : 0);
        // Photos starts with one rule, so 2 means the new one arrived and 1 that it was dropped.
        // The count is checked on the command in memory and again after the reload, so a cancelled
        // rule cannot slip into the saved configuration either.
        QCOMPARE(photos->GetSearchRules()->GetRuleCount(), ok ? 2u : 1u);
        QCOMPARE(Reloaded("Photos")->GetSearchRules()->GetRuleCount(), ok ? 2u : 1u);
    }

    // The list is fixed when the page is built, here to that of Photos. Passing Music to FillTab
    // and UpdateTab does not redirect it: the page still shows the one rule of Photos.
    void RulesPageStaysBoundToTheDialogsCommand()
    {
        SCA_DupCommand* photos = m_fx.Command("Photos");
        SCA_DupCommand* music = m_fx.Command("Music");
        SCA_DupCommandTabR page(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos->GetSearchRules());
        page.FillTab(music);
        QCOMPARE(page.GetRulesWidget()->GetWorkList()->GetRuleCount(), 1u);
        // Clears the widget's working copy; the rules of Photos are emptied by the UpdateTab that
        // follows.
        page.GetRulesWidget()->GetWorkList()->ClearAll();
        page.UpdateTab(music);
        QCOMPARE(photos->GetSearchRules()->GetRuleCount(), 0u);
        QCOMPARE(music->GetSearchRules()->GetRuleCount(), 0u);
    }

    // A save name the command's run would refuse is refused on Ok with the
    // reason, the dialog open on the name; the command keeps its save until
    // a name its run takes is typed.
    void AMisnamedSaveIsRefusedOnOk_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // The extension .v2 names no format, so typing it leaves the combo on PDF and the mismatch
        // lasts until "Ok". A name ending in .csv would have moved the combo to CSV instead.
        QTest::newRow("other extension") << "PDF"
                                         << "/srv/auto.v2"
                                         << "the name's extension .v2 is not the .pdf of a PDF report";
        QTest::newRow("zipped PDF") << "PDF"
                                    << "/srv/auto.pdf.zip"
                                    << "a PDF report is not written into a ZIP archive";
        // Here the name has no inner extension to go by. It is refused for the same reason as the
        // zipped PDF above, by the format in the combo.
        QTest::newRow("ZIP of a PDF") << "PDF"
                                      << "/srv/auto.zip"
                                      << "a PDF report is not written into a ZIP archive";
    }

    void AMisnamedSaveIsRefusedOnOk()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        SCA_DupCommand* photos = m_fx.Command("Photos");
        // Remembered so that the end of the test can show the accepted name was not already stored
        // at the start.
        const QString kept = QString::fromUtf8(photos->GetSaveReportFile());
        QString refusal;
        bool stayed = false;
        QCOMPARE(RunOptions(photos,
                            [&](SCA_DupCommandDlg* d) {
                                auto* g = static_cast<SCA_DupCommandTabO*>(d->GetTab("General"));
                                // The format is chosen before the name is typed, because typing a
                                // name can change the format.
                                QVERIFY(Choose(g->GetSaveFormatCombo(), format));
                                Type(g->GetSavePathEdit(), typed);
                                ModalAnswer box(ModalAnswer::Press(QMessageBox::Ok));
                                Click(d->GetOkButton());
                                // Waits with the event loop running until the message has been
                                // answered; only then is its text read.
                                QTRY_VERIFY(box.Answered());
                                refusal = box.Text();
                                stayed = d->isVisible();
                                // Replaces the refused name in the same open dialog, so the second
                                // "Ok" must close it and give the result 1.
                                Type(g->GetSavePathEdit(), "/srv/auto.pdf");
                                Click(d->GetOkButton());
                            }),
                 1);
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        // The message has to quote the typed name as well as give the reason.
        QVERIFY2(refusal.contains(typed), qPrintable(refusal));
        QVERIFY(stayed);
        QVERIFY(kept != "/srv/auto.pdf");
        SCA_DupCommand* read = Reloaded("Photos");
        QVERIFY(read);
        QCOMPARE(QString::fromUtf8(read->GetSaveReportFile()), QString("/srv/auto.pdf"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included here, after the class is complete.
PELMR_GUI_TEST_MAIN(OptionPagesTest)
#include "OptionPagesTest.moc"
