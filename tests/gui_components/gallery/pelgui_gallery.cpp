// Saves one picture of every command dialog and option page, filled from a
// saved command, so their look can be checked without a display.
//
// Usage: pelgui_gallery --out DIR
// The core's headers come before Qt's: they use "slots" as a name.
#include "SCA_DupActionProc.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_Time.h"

#include "SCA_CommandSelectDlg.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupClsView.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTab.h"
#include "SCA_DupCommandTabO.h"
#include "SCA_DupDlg.h"
#include "SCA_DupReportInfoDlg.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"
#include "SCA_InputsWidget.h"
#include "SCA_Report.h"
#include "SCA_StatusLabel.h"

#include "SCA_DupActionView.h"
#include "SCA_DupPreviewDlg.h"
#include "SCA_DupSetDlg.h"
#include "SCA_DupSetFileView.h"

#include "DupDialogFixture.h"

#include "SCA_BarsChartDlg.h"
#include "SCA_ChartDlg.h"
#include "SCA_ChartList.h"
#include "SCA_CheckBox.h"
#include "SCA_DupReportWorker.h"
#include "SCA_DupSaveReportDlg.h"
#include "SCA_EmailOptionsDlg.h"
#include "SCA_SlidesView.h"
#include "SCA_ToolButton.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Set once by main from --out before the first picture is taken. The helpers below, and the timer
// callbacks that capture nothing but a name, build their file paths from it.
QString g_out;
// Counts pictures that could not be made or written. A failure does not end the run: the count
// goes up, later pictures are still tried, and main turns a non-zero count into exit code 1.
int g_failures = 0;

// Takes the picture through grab(), so the widget needs no real screen. It leaves the widget
// hidden, which is why callers that go on working with the same window call show() again
// afterwards. The name is given without ".png", and a second save under the same name replaces the
// first picture.
void Save(QWidget* widget, const char* name)
{
    widget->show();
    // The show, resize and layout events that show() queues are handled here, before the grab, so
    // the picture has the final geometry.
    QApplication::processEvents();
    QPixmap picture = widget->grab();
    QString path = QDir(g_out).filePath(QString("%1.png").arg(name));
    // grab() gives a null pixmap for a widget without an area, so an empty widget is counted as a
    // failure just like an unwritable file.
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "pelgui_gallery: cannot save %s\n", qPrintable(path));
        ++g_failures;
    }
    widget->hide();
}

// Lets the window's timer tick until the condition holds (at most 30 s).
template <typename Condition>
bool RunUntil(Condition condition)
{
    // The time limit keeps a condition that does not come true from hanging the run. Events are
    // handled in slices of up to 20 ms, so the condition is looked at between them and the wait
    // ends soon after it holds.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Tested once more so that the result tells success from a timeout. The callers here do not
    // use the result: after a timeout they go on and picture whatever state has been reached.
    return condition();
}

// The context menu an event brings up, saved while it is open.
void SaveContextMenu(const std::function<void()>& open, const char* name)
{
    // Armed before open() is called, because a handler that runs its menu modally does not return
    // until the menu closes; the timer then fires inside the menu's own event loop. Only the
    // pointer to the name is captured, so the text must outlive the callback. The callers pass
    // string literals.
    QTimer::singleShot(100, [name] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QPixmap picture = menu->grab();
            if (!picture.save(QDir(g_out).filePath(QString("%1.png").arg(name)), "PNG"))
                ++g_failures;
            // Closing the menu ends its event loop, which lets a handler blocked in open() return.
            menu->close();
        } else {
            std::fprintf(stderr, "pelgui_gallery: no menu for %s\n", name);
            ++g_failures;
        }
    });
    open();
}

// A report of photos, music and documents of two users over several years.
void FillResultsReport(SCA_DupReport* report, SCA_ULONG sets)
{
    // The values in this function are constants or are worked out from the set's index, so a given
    // number of sets gives the same report on each run and pictures can be compared between runs.
    report->SetHostName("workstation");
    report->SetCommandName("Photos");
    report->SetReportTitle("Holiday photos");
    report->SetStatusString("Completed");
    report->SetProcessStatus(SCA_STATUS_COMPLETED);
    report->SetInputDescription("/home/user/Pictures; /mnt/data/photos");
    report->SetInputSignature("SHA-256");
    report->SetGlobalId("5f0c2e8a-3b41-4d7e-9a55-0c1d2e3f4a5b");
    // Agrees with the other figures: 48211 files in 26.154 seconds is about 1843.4 a second.
    // Change the rate, the file count, the stop time and the process time together.
    report->SetFilesPerSec(1843.4);
    report->SetTotalDirs(1240);
    report->SetTotalFiles(48211);
    report->SetTotalSpace(91ull << 30);
    report->SetExcludedDirs(3);
    report->SetExcludedFiles(17);
    report->SetExcludedSpace(123456789);
    // SCA_CalcAbsTimeEx writes its result through the last argument. The stop time is then this
    // value plus 26 seconds in the core's time units.
    SCA_UINT64 start = 0;
    SCA_CalcAbsTimeEx(2024, 3, 18, 9, 41, 7, &start);
    report->SetStartTime(start);
    report->SetStopTime(start + 26ull * SCA_TIME_UNITS_PER_SECOND);
    report->SetProcessTime(26154);
    const char* dirs[] = {"/home/user/Pictures/2019/Summer", "/mnt/data/photos/backup/2019",
                          "/home/user/Music/Albums",         "/mnt/data/music",
                          "/home/user/Documents/Reports",    "/srv/share/docs"};
    const char* exts[] = {"jpg", "mp3", "pdf", "png", "docx", "zip"};
    SCA_UINT64 base = 0;
    SCA_CalcAbsTimeEx(2021, 6, 1, 10, 0, 0, &base);
    char name[64];
    for (SCA_ULONG i = 0; i < sets; ++i) {
        SCA_DupSet* set = nullptr;
        report->AddSet(&set);
        // A multiple of 4096 between 1 and 2500 blocks. Set 0 gets 4096 bytes; set 1 gets 7919 %
        // 2500 = 419, plus one, so 420 blocks or 1720320 bytes. As 7919 and 2500 share no factor,
        // sizes repeat only after 2500 sets, so neighbouring sets differ in size.
        SCA_UINT64 size = 4096ull * (1 + (i * 7919) % 2500);
        set->SetFileSize(size);
        const char* ext = exts[i % 6];
        // Two, three or four files, in turn. SaveActionWindows relies on this when it looks for a
        // set of four files.
        SCA_ULONG copies = 2 + i % 3;
        for (SCA_ULONG k = 0; k < copies; ++k) {
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            std::snprintf(name, sizeof(name), "IMG_%04u%s.%s", i, k ? "-copy" : "", ext);
            f->SetName(name);
            // A file holds the id of its directory, not the text, and the id belongs to this
            // report's path hash. The step of 3 puts neighbouring copies into different
            // directories: set 1 has three files, in dirs[1], dirs[4] and dirs[1] again, where the
            // "-copy" suffix keeps the third apart from the first.
            f->SetPathId(report->GetPathHash()->GetPathId(dirs[(i + k * 3) % 6]));
            f->SetFileSize(size);
            // Goes back one day per set and starts over after 900 sets, so the dates run from June
            // 2021 down to December 2018. That gives the year charts several years to show. The
            // cast makes the multiplication 64 bits wide.
            SCA_UINT64 t = base - static_cast<SCA_UINT64>(i % 900) * SCA_TIME_UNITS_PER_DAY;
            f->SetCreationDate(t);
            f->SetModificationDate(t);
            f->SetAccessDate(t);
            report->AddDupFiles();
        }
        // One file of the set is not counted as wasted space: set 1, with three files of 1720320
        // bytes, adds 3440640. The report's totals are kept in step by hand here, with one
        // AddDupFiles per file and one AddDupSets per set.
        set->SetDiskSpace(size * (copies - 1));
        report->AddDiskSpace(size * (copies - 1));
        report->AddDupSets();
    }
}

// Takes one results window through a chain of states, each starting from what the one before left
// behind: drained, filtered, resized, given actions, then its menus. Moving a step changes the
// pictures after it. Separate windows cover a feed still under way and an empty report.
void SaveResultsWindow(gui_test::DupDialogFixture& fixture)
{
    {
        // Large enough that the first batches come while the rest is fed.
        SCA_DupReport large(fixture.Product(), fixture.User(), nullptr);
        FillResultsReport(&large, 40000);
        large.SetMaxDisplaySet(40000);
        SCA_DupResultsDlg window(nullptr, nullptr, fixture.Product(), fixture.User(), fixture.Gui(), nullptr, &large);
        window.show();
        window.UpdateDialog();
        // Past the classifier's end, whose tick shows its own 100, to a
        // tick of the feed alone.
        RunUntil([&] { return window.GetClassifier()->GetProcessStatus() == SCA_STATUS_IDLE; });
        // The row count is noted and the picture taken once it has grown, so it shows the window
        // just after a tick that added rows. With no rows left to add, the wait would run to its
        // limit, hence the large report.
        int shown = window.GetDupView()->topLevelItemCount();
        RunUntil([&] { return window.GetDupView()->topLevelItemCount() > shown; });
        Save(&window, "SCA_DupResultsDlg_Streaming");
    }
    // Declared outside the window's block because the information dialog at the end of this
    // function reads the same report.
    SCA_DupReport report(fixture.Product(), fixture.User(), nullptr);
    FillResultsReport(&report, 3000);
    report.SetMaxDisplaySet(3000);
    {
        SCA_DupResultsDlg window(nullptr, nullptr, fixture.Product(), fixture.User(), fixture.Gui(), nullptr, &report);
        window.show();
        window.UpdateDialog();
        // Rows and categories are filled while events run, so three things must hold together: the
        // feed has ended, the category tree has rows, and its status line shows its resting text.
        // Testing the feed alone could picture a half-filled category pane.
        RunUntil([&] {
            return !window.IsDisplayRunning() && window.GetClsView()->topLevelItemCount() > 0 &&
                   window.GetClsStatus()->GetStatusText() == "File Categories";
        });
        Save(&window, "SCA_DupResultsDlg_Drained");
        window.show();
        // Two categories that are not neighbours, so the filter has to combine separate rows. This
        // needs at least four rows in the category tree, as topLevelItem gives null past the end.
        window.GetClsView()->topLevelItem(1)->setSelected(true);
        window.GetClsView()->topLevelItem(3)->setSelected(true);
        window.ClsSetFilters();
        // Setting the filters fills the set list anew, so the picture has to wait for the feed
        // again.
        RunUntil([&] { return !window.IsDisplayRunning(); });
        Save(&window, "SCA_DupResultsDlg_Filtered");
        window.show();
        window.resize(1280, 760);
        QApplication::processEvents();
        Save(&window, "SCA_DupResultsDlg_Wide");
        window.show();
        // Back to the size used before the wide picture, so that the steps below do not inherit
        // its width.
        window.resize(722, 506);
        // Actions of every kind on the first sets, in a window as wide as a
        // maximized one on a 1366 x 768 screen: the action column widens
        // with the window.
        {
            const SCA_ULONG kinds[] = {1, 3, 5, 6, 2, 4};
            SCA_ULONG k = 0;
            // Twelve sets over six kinds show each kind twice: sets 0 to 5, then 6 to 11. Kinds 3
            // and 5 also need a value, here a destination directory. The loop also stops at the
            // end of the list.
            for (auto* s = report.GetSetList()->GetHead(); s && k < 12; s = s->next, ++k) {
                s->element->SelectNewestDuplicates();
                s->element->SetActionType(kinds[k % 6]);
                if (kinds[k % 6] == 3 || kinds[k % 6] == 5)
                    s->element->SetActionValue("/mnt/data/duplicates/2024");
            }
            // Drops the filter of the earlier step, so that the first sets are listed again, and
            // fills the rows anew with the actions just given to the sets.
            window.ClsClearFilters();
            RunUntil([&] { return !window.IsDisplayRunning(); });
            window.resize(1366, 740);
            QApplication::processEvents();
            Save(&window, "SCA_DupResultsDlg_Maximized");
            window.show();
            window.resize(722, 506);
            // The tree hides the scroll bar the wide window needed once it
            // has laid itself out again.
            RunUntil([&] { return !window.GetDupView()->horizontalScrollBar()->isVisible(); });
            Save(&window, "SCA_DupResultsDlg_Actions");
            window.show();
        }
        // The menu is shown by Save as an ordinary widget rather than run modally, so no timer is
        // needed here. The temporary holding the name lives until Save returns, which is long
        // enough because Save does not keep the pointer.
        for (const char* button : {"Select", "Actions"})
            if (QToolButton* b = window.GetButton(button))
                Save(b->menu(), QString("SCA_DupResultsDlg_Menu%1").arg(button).toUtf8().constData());
        window.show();
        QTreeWidget* tree = window.GetDupView();
        // The context menu is asked for with a row both current and selected, as it would be after
        // a right click on that row.
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->topLevelItem(0)->setSelected(true);
        // The event carries the point twice, in the tree's own coordinates and on the screen. The
        // handler is called directly, so both have to be filled in here.
        QContextMenuEvent treeEvent(QContextMenuEvent::Mouse, QPoint(40, 40), tree->mapToGlobal(QPoint(40, 40)));
        SaveContextMenu([&] { window.ContextMenuEvent(&treeEvent); }, "SCA_DupResultsDlg_MenuSets");
        QContextMenuEvent clsEvent(QContextMenuEvent::Mouse, QPoint(40, 10),
                                   window.GetClsView()->mapToGlobal(QPoint(40, 10)));
        SaveContextMenu([&] { window.ContextMenuEventCls(&clsEvent); }, "SCA_DupResultsDlg_MenuCategories");
        window.hide();
    }
    {
        SCA_DupReport empty(fixture.Product(), fixture.User(), nullptr);
        SCA_DupResultsDlg window(nullptr, nullptr, fixture.Product(), fixture.User(), fixture.Gui(), nullptr, &empty);
        window.show();
        window.UpdateDialog();
        // With no sets there may be nothing to feed; the condition is tested before any events are
        // handled, so the wait can end at once.
        RunUntil([&] { return !window.IsDisplayRunning(); });
        Save(&window, "SCA_DupResultsDlg_NoDuplicates");
    }
    {
        SCA_DupReportInfoDlg dialog(nullptr, report.GetReportTitle());
        dialog.InitDialog(&report);
        Save(&dialog, "SCA_DupReportInfoDlg");
    }
}

// The preview of every operation type and of an invalid one, all ticked
// and none; the set window with its original, marks, a move destination
// and a signature; the warning before acting on a report of another
// computer.
void SaveActionWindows(gui_test::DupDialogFixture& fixture)
{
    // The function keeps one report for its blocks and changes it as it goes. The block that gives
    // the report another host name comes last, so the earlier windows are not affected by it.
    SCA_DupReport report(fixture.Product(), fixture.User(), nullptr);
    FillResultsReport(&report, 12);
    report.SetSignatureType(0);
    // One entry for each of the first seven sets; the last value is the invalid type. The other
    // five of the twelve sets are given no action. Types 3 and 5 take a directory as their value.
    const SCA_ULONG types[] = {1, 2, 3, 4, 5, 6, 9};
    SCA_ULONG i = 0;
    for (auto* s = report.GetSetList()->GetHead(); s && i < 7; s = s->next, ++i) {
        SCA_DupSet* set = s->element;
        set->SelectNewestDuplicates();
        set->SetActionType(types[i]);
        if (types[i] == 3 || types[i] == 5)
            set->SetActionValue("/mnt/data/duplicates");
        set->SetSignature("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08");
    }
    // The files were selected set by set above, so the report's own counters of selected files are
    // brought up to date before a window reads them.
    report.UpdateSelectedCounters();
    {
        // The preview is given this object's path hash and action list, so it has to outlive the
        // preview. Being declared first in the block, it is destroyed last.
        SCA_DupActionProc proc(fixture.Product(), fixture.User());
        if (!proc.Init(&report, nullptr, 1)) {
            std::fprintf(stderr, "pelgui_gallery: no actions for the preview\n");
            ++g_failures;
            // Leaves out the remaining pictures of this function only; main still runs the
            // functions after it.
            return;
        }
        SCA_DupPreviewDlg preview(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), proc.GetPathHash(),
                                  proc.GetActionList());
        preview.UpdateDialog();
        Save(&preview, "SCA_DupPreviewDlg_All");
        preview.resize(980, 420);
        Save(&preview, "SCA_DupPreviewDlg_Wide");
        // Returns to a smaller size before the selection is changed, so the next pictures differ
        // from the first in their ticks rather than in the wide layout.
        preview.resize(680, 340);
        preview.UnselectAllActions();
        Save(&preview, "SCA_DupPreviewDlg_None");
        // Starts from the state with nothing ticked that the line before last left, so the picture
        // shows the delete actions as the only ticked ones.
        preview.SelectAllDeleteActions();
        Save(&preview, "SCA_DupPreviewDlg_Delete");
        Save(preview.GetSelectButton()->menu(), "SCA_DupPreviewDlg_MenuSelect");
        preview.show();
        SCA_DupActionView* list = preview.GetActionView();
        list->setCurrentIndex(list->model()->index(0, 0));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 10), list->mapToGlobal(QPoint(40, 10)));
        SaveContextMenu([&] { preview.ContextMenuEvent(&event); }, "SCA_DupPreviewDlg_MenuRow");
        preview.hide();
    }
    {
        SCA_DupSet* set = nullptr;
        // Matches the set with index 2, which has 2 + 2 % 3 = 4 files and got types[2], which is
        // 3. The fallback below takes the third set of the list, so the report must hold at least
        // three.
        for (auto& item : *report.GetSetList())
            if (item.element->GetFileCount() == 4 && item.element->GetActionType() == 3) {
                set = item.element;
                break;
            }
        if (!set)
            set = report.GetSetList()->GetHead()->next->next->element;
        // Unmarks one file, so that the window shows marked and unmarked rows side by side.
        if (SCA_DupFileItem* last = set->GetFileList()->GetTail())
            last->element->SetSelected(0);
        // Already true of a set found by the loop; this matters for the fallback set, which may
        // have another type.
        set->SetActionType(3);
        set->SetActionValue("/mnt/data/duplicates");
        SCA_DupSetDlg window(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), &report, set);
        window.FillDialog();
        Save(&window, "SCA_DupSetDlg");
        window.show();
        QTreeWidget* list = window.GetFileList();
        // The second row stays current after the menu closes, and SetOriginalFile below is called
        // with that row current.
        list->setCurrentItem(list->topLevelItem(1));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 30), list->mapToGlobal(QPoint(40, 30)));
        SaveContextMenu([&] { window.ctxEvent(&event); }, "SCA_DupSetDlg_MenuFile");
        // The second file made the original: the lock moves to its row.
        window.SetOriginalFile();
        Save(&window, "SCA_DupSetDlg_NewOriginal");
        window.hide();
    }
    {
        // A signature of the longest kind (SHA-512, 128 digits) shown whole.
        report.SetSignatureType(7);
        SCA_DupSet* set = report.GetSetList()->GetHead()->element;
        // Two adjacent literals of 64 digits each, which the language joins into one string of
        // 128.
        set->SetSignature("CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
                          "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E");
        SCA_DupSetDlg window(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), &report, set);
        window.FillDialog();
        // As wide as a maximized window on a 1366 x 768 screen, which the
        // window takes at once where the screen is that wide.
        window.resize(1366, 400);
        Save(&window, "SCA_DupSetDlg_LongSignature");
        // The next window uses the same report, so the signature type goes back to what it was.
        report.SetSignatureType(0);
    }
    {
        report.SetHostName("elsewhere");
        report.SetDate("2024-03-18");
        SCA_DupResultsDlg window(nullptr, nullptr, fixture.Product(), fixture.User(), fixture.Gui(), nullptr, &report);
        // CheckReportValid puts up a modal box and does not return while it is open, so the answer
        // is prepared beforehand. The timer fires inside the box's event loop, takes the picture
        // and presses No, which lets the call return.
        QTimer::singleShot(200, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QPixmap picture = box->grab();
                if (!picture.save(QDir(g_out).filePath("SCA_DupResultsDlg_OriginWarning.png"), "PNG"))
                    ++g_failures;
                box->button(QMessageBox::No)->click();
            } else {
                std::fprintf(stderr, "pelgui_gallery: no origin warning\n");
                ++g_failures;
            }
        });
        window.CheckReportValid();
    }
}

// The save dialog (both sizes, the database chosen), the Charts menu, a pie
// and a bars chart and the slide view, over the fixture's report.
void SaveResultsExports(gui_test::DupDialogFixture& fixture)
{
    // A report of its own, so nothing done to the sets in the earlier functions shows up here.
    // Date and time are fixed because the charts below are given them as text.
    SCA_DupReport report(fixture.Product(), fixture.User(), nullptr);
    FillResultsReport(&report, 3000);
    report.SetDate("2024-05-17");
    report.SetTime("14:32:08");
    {
        SCA_DupSaveReportDlg dialog(nullptr, fixture.Product(), fixture.User(), 1);
        dialog.InitDialog(&report);
        Save(&dialog, "SCA_DupSaveReportDlg");
        // The entry is found by its visible text. findText gives -1 for a text that is not in the
        // list, and that index clears the combo, so the text must match the dialog's wording
        // exactly.
        dialog.GetFormatCombo()->setCurrentIndex(dialog.GetFormatCombo()->findText("SQL Database"));
        dialog.AdvancedOptions();
        Save(&dialog, "SCA_DupSaveReportDlg_Advanced");
    }
    {
        SCA_DupResultsDlg window(nullptr, nullptr, fixture.Product(), fixture.User(), fixture.Gui(), nullptr, &report);
        if (QToolButton* b = window.GetButton("Charts"))
            Save(b->menu(), "SCA_DupResultsDlg_MenuCharts");
    }
    {
        // The save refused for a name that is a directory, then a save that
        // fails: each box as the window shows it.
        QTemporaryDir dir;
        // An existing directory, so it cannot be written as a file. The second name used below
        // lies in a directory that is not created, so opening that file fails.
        const QString taken = dir.filePath("reports");
        QDir().mkpath(taken);
        SCA_DupResultsDlg window(nullptr, nullptr, fixture.Product(), fixture.User(), fixture.Gui(), nullptr, &report);
        window.show();
        // The two lists are used up in step: the first name typed leads to the first box, the
        // second name to the second. Names and box titles therefore have to stay in the same
        // order.
        QStringList names = {taken, dir.filePath("missing/report.html")};
        QStringList boxes = {"SCA_DupSaveReportDlg_Directory", "SCA_DupResultsDlg_SaveFailed"};
        // One repeating timer answers whatever modal window is on top while SaveReport blocks: a
        // message box is pictured and confirmed, a save dialog gets the next name. It is declared
        // after the lists its handler refers to, so it is destroyed before them.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (!boxes.isEmpty() && !box->grab().save(QDir(g_out).filePath(boxes.takeFirst() + ".png"), "PNG"))
                    ++g_failures;
                box->button(QMessageBox::Ok)->click();
            } else if (auto* d = qobject_cast<SCA_DupSaveReportDlg*>(modal)) {
                // With no names left, a save dialog that comes up again is cancelled, which lets
                // SaveReport come to an end.
                if (names.isEmpty()) {
                    d->reject();
                    return;
                }
                d->GetFormatCombo()->setCurrentIndex(d->GetFormatCombo()->findText("HTML Format"));
                d->GetFileName()->setText(names.takeFirst());
                // The click can open a message box that blocks. Run from an event of its own, it
                // starts after this handler has returned, so the repeating timer can fire again
                // and answer that box. With the dialog as context, the click is dropped if the
                // dialog is gone.
                QTimer::singleShot(0, d, [d] { d->GetSaveButton()->click(); });
            }
        });
        answer.start(20);
        window.SaveReport();
        // A title still in the list means that its box did not come up.
        if (!boxes.isEmpty()) {
            std::fprintf(stderr, "pelgui_gallery: no save boxes\n");
            ++g_failures;
        }
    }
    // Sorts the report into categories for one mode, then puts two charts of the result into one
    // dialog: disk space and number of files. A return inside it gives up that chart only, and the
    // next call still runs.
    auto chart = [&](SCA_ULONG mode, bool bars, const char* name) {
        SCA_DupClassifier classifier(fixture.Product(), fixture.User(), fixture.Gui(), nullptr);
        if (bars) {
            classifier.SetBuildShortNames(1);
            classifier.SetPreBuildCategories(1);
            // The year range the window's year charts cover.
            if (mode >= 117 && mode <= 119) {
                // Sixteen years counting both ends: in 2030 it would be 2015 to 2030. The range
                // follows the machine's clock, so this picture changes with the calendar although
                // the report's own dates are fixed.
                tagSCA_DATE today = {};
                SCA_GetCurrentDate(&today);
                classifier.SetMinYear(today.Year - 15);
                classifier.SetMaxYear(today.Year);
            }
        }
        if (!classifier.Init() || !classifier.Classify(&report, mode, 0, nullptr)) {
            ++g_failures;
            return;
        }
        // Classify only starts the work, which goes on while events are handled. StopProcess
        // afterwards also covers a wait that ran into its time limit.
        RunUntil([&] { return classifier.GetProcessStatus() != SCA_STATUS_RUNNING; });
        classifier.StopProcess();
        const char* description = SPP_GetClsModeDescription(mode);
        QString first = QString("Duplicate Disk Space Per %1").arg(description);
        QString second = QString("Number of Duplicates Per %1").arg(description);
        std::unique_ptr<SCA_ChartDlg> dialog;
        if (bars)
            dialog = std::make_unique<SCA_BarsChartDlg>(nullptr, fixture.Product(), fixture.User());
        else
            dialog = std::make_unique<SCA_ChartDlg>(nullptr, fixture.Product(), fixture.User());
        // Held in named variables, so that the pointers handed to AddChart stay valid through the
        // whole condition below.
        const QByteArray a = first.toUtf8(), b = second.toUtf8();
        // The order counts: both charts are added before FillDialog lays them out, and the first
        // step that fails skips the rest. The argument before the last tells the charts apart, 0
        // for disk space and 1 for the number of files.
        if (!dialog->AddChart(a.constData(), nullptr, report.GetDate(), report.GetTime(), report.GetHostName(),
                              a.constData(), classifier.GetCatReport(), description, mode, 0, "Duplicate Disk Space") ||
            !dialog->AddChart(b.constData(), nullptr, report.GetDate(), report.GetTime(), report.GetHostName(),
                              b.constData(), classifier.GetCatReport(), description, mode, 1,
                              "Number Of Duplicate Files") ||
            !dialog->FillDialog()) {
            ++g_failures;
            return;
        }
        Save(dialog.get(), name);
    };
    chart(100, false, "SCA_ChartDlg_Extension");
    chart(118, true, "SCA_BarsChartDlg_Year");
    {
        SCA_List<SCA_ULONG> modes;
        for (SCA_ULONG code : {100, 101})
            modes.AddItemToTail(code);
        // Filled by the worker and then read by the view through a pointer. It is declared before
        // both, so it outlives them.
        SCA_ChartList charts;
        SCA_DupReportWorker worker(fixture.Product(), fixture.User(), fixture.Gui(), nullptr);
        if (!worker.BuildChartList(&report, &modes, &charts)) {
            ++g_failures;
            return;
        }
        // The list is complete only once the worker has stopped running, so the view is made after
        // this wait.
        RunUntil([&] { return worker.GetProcessStatus() != SCA_STATUS_RUNNING; });
        SCA_SlidesView view(nullptr, fixture.Product(), fixture.User(), &charts);
        if (!view.Fill()) {
            ++g_failures;
            return;
        }
        Save(&view, "SCA_SlidesView");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the argument after --out; if the option is repeated, the last one counts. The loop
    // stops one short of the end, so --out without a value leaves the directory empty and leads to
    // the usage text and exit code 2. Other arguments are ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0)
            g_out = QString::fromLocal8Bit(argv[i + 1]);
    if (g_out.isEmpty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    // Qt reads this variable when the QApplication is made, so it has to be set before that. A
    // value already in the environment is kept, which allows a run on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the fixture, so the directory is removed only after both
    // are gone.
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // A fixed family and size keep text widths from following the desktop's settings. Where this
    // font is not installed, Qt picks another and the pictures come out different.
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    // mkpath also succeeds when the directory already exists, so a run can write over an earlier
    // one's pictures.
    if (!SCA_InitSystem(SCA_NONE) || !QDir().mkpath(g_out))
        return 1;

    gui_test::DupDialogFixture fixture;
    if (!fixture.Init()) {
        std::fprintf(stderr, "pelgui_gallery: cannot make the fixture configuration\n");
        return 1;
    }
    SCA_DupCommand* photos = fixture.Command("Photos");
    // The inputs are sorted by a fixed mount table, not this machine's.
    QString mounts = home.filePath("mountinfo");
    {
        // The block closes the file, and so writes it out, before a dialog reads it.
        QFile f(mounts);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Two lines in the layout of Linux's /proc/self/mountinfo: the root on one disk and
        // /mnt/data on another, so inputs below /mnt/data count as being on a second device.
        f.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 22 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n");
    }
    {
        SCA_DupDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), photos, 1);
        // Has to come before FillDialog, which puts the inputs in; otherwise they would be sorted
        // by the machine's own mounts.
        dialog.GetInputsWidget()->SetMountTableFile(mounts.toUtf8().constData());
        dialog.FillDialog(photos);
        Save(&dialog, "SCA_DupDlg_Save");
    }
    {
        // A new command with nothing filled in, so the dialog shows its defaults. It is declared
        // before the dialog that points to it and so outlives it.
        SCA_DupCommand fresh(fixture.User());
        SCA_DupDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), &fresh, 0);
        dialog.GetInputsWidget()->SetMountTableFile(mounts.toUtf8().constData());
        dialog.FillDialog(&fresh);
        Save(&dialog, "SCA_DupDlg_Search");
    }
    {
        SCA_DupCommandDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), photos);
        dialog.FillDialog(photos);
        // Used only for the file names. Entry i must name row i of the dialog's tree, so a page
        // added or moved there needs the same change here, along with the count in the loop.
        const char* pages[] = {"General", "Advanced", "Rules", "Exclude", "Actions"};
        for (int i = 0; i < 5; ++i) {
            QTreeWidgetItem* row = dialog.GetTabTree()->topLevelItem(i);
            dialog.GetTabTree()->setCurrentItem(row);
            row->setSelected(true);
            dialog.TabSelected(row, 1);
            Save(&dialog, QString("SCA_DupCommandDlg_%1").arg(pages[i]).toUtf8().constData());
        }
        // The General page's row combos opened, one after the other.
        dialog.show();
        // The cast is not checked at run time, so the page called "General" has to be of this
        // class.
        auto* general = static_cast<SCA_DupCommandTabO*>(dialog.GetTab("General"));
        // The loop above ended on the last page, so the first one is brought back before its
        // combos are opened.
        dialog.GetTabTree()->setCurrentItem(dialog.GetTabTree()->topLevelItem(0));
        dialog.TabSelected(dialog.GetTabTree()->topLevelItem(0), 1);
        // A click toggles the box, so it is made only when the box is off; the aim is to have it
        // on before the send combos are opened.
        if (!general->GetSendCheck()->isChecked())
            general->GetSendCheck()->click();
        const struct {
            QComboBox* combo;
            const char* name;
        } lists[] = {{general->GetSaveFormatCombo(), "SCA_DupCommandDlg_General_SaveFormatList"},
                     {general->GetSaveModeCombo(), "SCA_DupCommandDlg_General_SaveModeList"},
                     {general->GetSendFormatCombo(), "SCA_DupCommandDlg_General_SendFormatList"},
                     {general->GetSendModeCombo(), "SCA_DupCommandDlg_General_SendModeList"}};
        for (const auto& open : lists) {
            open.combo->showPopup();
            QApplication::processEvents();
            // An open combo list lives in a window of its own, so that window is grabbed; a
            // picture of the dialog would not contain it.
            QPixmap picture = open.combo->view()->window()->grab();
            if (picture.isNull() || !picture.save(QDir(g_out).filePath(QString("%1.png").arg(open.name)), "PNG"))
                ++g_failures;
            open.combo->hidePopup();
        }
        dialog.hide();
    }
    {
        // The General page's send options over a CSV mail: the report can
        // only travel attached, and the box says so.
        SCA_DupCommandDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), photos);
        dialog.FillDialog(photos);
        auto* general = static_cast<SCA_DupCommandTabO*>(dialog.GetTab("General"));
        general->GetSendCheck()->click();
        general->GetSendFormatCombo()->setCurrentIndex(general->GetSendFormatCombo()->findText("CSV"));
        // Prepared before the button is clicked, since the modal options dialog holds up the click
        // until it is closed. reject() closes it without accepting changes.
        QTimer::singleShot(200, [] {
            if (auto* options = qobject_cast<SCA_EmailOptionsDlg*>(QApplication::activeModalWidget())) {
                if (!options->grab().save(QDir(g_out).filePath("SCA_EmailOptionsDlg_SendReport.png"), "PNG"))
                    ++g_failures;
                options->reject();
            } else {
                std::fprintf(stderr, "pelgui_gallery: no send options\n");
                ++g_failures;
            }
        });
        dialog.show();
        general->GetSendOptionsButton()->click();
    }
    {
        // The Photos command supplies both cases: its first action gives the compact form of the
        // dialog and its second the form with rules. GetAction hands the action back through its
        // second argument.
        SCA_DupAction* move = nullptr;
        photos->GetAction(0, &move);
        SCA_DupActionDlg compact(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), move);
        compact.FillDialog();
        Save(&compact, "SCA_DupActionDlg_Compact");
        SCA_DupAction* remove = nullptr;
        photos->GetAction(1, &remove);
        SCA_DupActionDlg rules(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), remove);
        rules.FillDialog();
        Save(&rules, "SCA_DupActionDlg_Rules");
    }
    {
        SCA_CommandSelectDlg dialog(nullptr, fixture.User());
        dialog.UpdateDialog();
        dialog.SelectCommand(photos->GetId());
        Save(&dialog, "SCA_CommandSelectDlg");
    }
    SaveResultsWindow(fixture);
    SaveActionWindows(fixture);
    SaveResultsExports(fixture);
    // Pictures that succeeded stay in the directory even when the exit code reports a failure.
    return g_failures ? 1 : 0;
}
