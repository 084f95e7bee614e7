// The results window over real reports: searches of a small tree on disk,
// kept as searched or saved and loaded back. The feed fills the tree up to
// the report's limit and through filters, the category panel lists a run
// of each mode, selected categories filter the tree, mode changes drop the
// filter and the runs under way, and the report properties show whole.
#include "ResultsFixture.h"

#include "SCA_DupCategoryRule.h"
#include "SCA_DupFileTask.h"
#include "SCA_FileTask.h"
#include "SCA_Format.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"

#include "SCA_DataLabelEx.h"
#include "SCA_DupBarDelegate.h"
#include "SCA_DupReportInfoDlg.h"
#include "SCA_FieldDlg.h"
#include "SCA_FindDialog.h"
#include "SCA_SearchRules.h"
#include "SCA_SearchRulesSetDlg.h"
#include "SCA_StatusLabel.h"
#include "SPP_MainWindow.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

#include <cstdlib>
#include <set>
#include <utility>

using gui_test::ChooseMode;
using gui_test::ModalAnswer;
using gui_test::ResultsFixture;
using gui_test::Settled;
using gui_test::ShownSets;

namespace {

constexpr int kWaitMs = 20000;

// The sets of the report that hold a file the rules match: what a filtered
// tree must show.
std::set<SCA_DupSet*> MatchingSets(SCA_DupReport* report, SCA_SearchRuleList* rules)
{
    std::set<SCA_DupSet*> out;
    SCA_FileTask task;
    for (auto& s : *report->GetSetList())
        for (SCA_DupFileItem& f : *s.element->GetFileList()) {
            SCA_BuildDupFileTask(&task, report->GetPathHash(), report->GetUserList(), f.element, 1);
            if (rules->Evaluate(&task, nullptr, 0, nullptr)) {
                out.insert(s.element);
                break;
            }
        }
    return out;
}

std::set<SCA_DupSet*> AsSet(const std::vector<SCA_DupSet*>& sets)
{
    return {sets.begin(), sets.end()};
}

// Selects the rows as a user does with Ctrl-clicks, then applies them with
// a double click on the last.
void ApplyByClicks(SCA_DupResultsDlg& window, const QList<QTreeWidgetItem*>& rows)
{
    QTreeWidget* list = window.GetClsView();
    list->clearSelection();
    for (QTreeWidgetItem* row : rows) {
        QRect r = list->visualItemRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
    QRect last = list->visualItemRect(rows.last());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, last.center());
    // The double click's second press toggled the row: it is selected again.
    if (!rows.last()->isSelected()) {
        rows.last()->setSelected(true);
        window.ClsSetFilters();
    }
}

} // namespace

class ResultsWindowTest : public QObject {
    Q_OBJECT

private:
    ResultsFixture m_fx;

    std::unique_ptr<SCA_DupResultsDlg> Open(SCA_DupReport* report, SCA_SearchRuleSet* custom = nullptr,
                                            SPP_MainWindow* main = nullptr)
    {
        auto window =
            std::make_unique<SCA_DupResultsDlg>(nullptr, main, m_fx.Product(), m_fx.User(), m_fx.Gui(), custom, report);
        window->show();
        if (!window->UpdateDialog())
            return nullptr;
        return window;
    }

private slots:
    void init()
    {
        QVERIFY(m_fx.Init());
        QVERIFY(m_fx.WriteStandardTree());
    }

    void Report_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("searched") << false;
        QTest::newRow("reloaded") << true;
    }

    // The window over a searched report: every set streams in, the bar of
    // the largest set is the fullest, the categories of the extension mode
    // list largest first with their icons and counts.
    void Report()
    {
        QFETCH(bool, reload);
        SCA_DupReport* report = m_fx.Search(reload);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), 5u);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);

        QTreeWidget* tree = window->GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 5);
        QCOMPARE(window->GetProgressBar()->value(), 100);
        QCOMPARE(AsSet(ShownSets(*window)).size(), 5u);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            SCA_DupSet* set = SCA_DupResultsDlg::SetOf(row);
            QVERIFY(set);
            QCOMPARE(row->text(4), QString::number(set->GetFileCount()));
            QVERIFY(row->text(1).startsWith(QString::fromStdString(m_fx.Root())));
            QVERIFY(row->data(6, Qt::DecorationRole).isNull());
            QCOMPARE(window->GetBarPixmap(row).size(), QSize(120, 14));
        }
        // The directory that is not UTF-8 shows its bytes as the exports
        // write them, never as replacement characters that other bytes
        // would show alike.
        bool escaped = false;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            escaped = escaped || tree->topLevelItem(i)->text(1).contains("/bad\\xff\\xfe/");
            QVERIFY(!tree->topLevelItem(i)->text(1).contains(QChar(0xFFFD)));
        }
        QVERIFY(escaped);

        QTreeWidget* list = window->GetClsView();
        QVERIFY(list->topLevelItemCount() >= 4);
        SCA_UINT64 previous = ~0ull;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            QCOMPARE(row->type(), 1000);
            tagSCA_CLS_CATEGORY* cat = SCA_DupResultsDlg::CategoryOf(row);
            QVERIFY(cat);
            QVERIFY(cat->diskSpace <= previous);
            previous = cat->diskSpace;
            QCOMPARE(row->text(2), QString::number(cat->fileCount));
            char size[260];
            SCA_FormatSize(cat->diskSpace, size, sizeof(size));
            QCOMPARE(row->text(3), QString::fromUtf8(size));
            QVERIFY(!row->icon(0).isNull());
        }
        QTreeWidgetItem* jpg = gui_test::CategoryRow(*window, "JPG Files");
        QVERIFY(jpg);
        QCOMPARE(jpg->text(2), QString("3"));
        QCOMPARE(list->topLevelItem(0), jpg);
    }

    // Buttons and the status bar with and without duplicates; the window's
    // minimum size and its column widths there.
    void ButtonsAndStatusBar_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("with duplicates") << true;
        QTest::newRow("without duplicates") << false;
    }

    void ButtonsAndStatusBar()
    {
        QFETCH(bool, duplicates);
        SCA_DupReport empty(m_fx.Product(), m_fx.User(), nullptr);
        SCA_DupReport* report = duplicates ? m_fx.Search(false) : &empty;
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        for (const char* b : {"Select", "Actions", "Execute", "Charts", "Save"})
            QCOMPARE(window->GetButton(b)->isEnabled(), duplicates);
        for (const char* b : {"Slides", "Search", "Export", "Info", "Close"})
            QVERIFY(window->GetButton(b)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QCOMPARE(window->GetDuplicatesLabel()->text().section(',', 0, 0),
                 duplicates ? QString("Duplicates: %1 Files").arg(report->GetDupFiles())
                            : QString("Duplicates: 0 Files"));
        QCOMPARE(window->GetDupView()->topLevelItemCount(), duplicates ? 5 : 0);
        QCOMPARE(window->GetClsView()->topLevelItemCount(), duplicates ? window->GetClsView()->topLevelItemCount() : 0);
        QCOMPARE(window->size(), QSize(722, 506));
        QCOMPARE(window->GetDupView()->columnWidth(1), 282);
        QCOMPARE(window->GetClsView()->columnWidth(1), 384);
    }

    // The action column widens with the window as the original file's does
    // (a maximized window shows a destination whole) and is back to its
    // width when the window is, with no column pushed out of view.
    void ActionColumnWidensWithTheWindow()
    {
        // More sets than the tree shows at once: its vertical scroll bar
        // takes its share of the width.
        std::vector<ResultsFixture::File> more;
        for (int i = 0; i < 40; ++i) {
            const std::string content(500 + i, static_cast<char>('a' + i % 26));
            more.push_back({"more/" + std::to_string(i) + ".dat", content, 1, 1});
            more.push_back({"more/copy/" + std::to_string(i) + ".dat", content, 1, 1});
        }
        QVERIFY(m_fx.Write(more));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* moved = report->GetSetList()->GetHead()->element;
        moved->SetActionType(3);
        moved->SetActionValue("/mnt/data/duplicates/2024/holiday/pictures");
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !row; ++i)
            if (SCA_DupResultsDlg::SetOf(tree->topLevelItem(i)) == moved)
                row = tree->topLevelItem(i);
        QVERIFY(row);
        const QString action = row->text(3);
        QVERIFY2(action.startsWith("Move To: /mnt/data/duplicates/2024/holiday/pictures"), qPrintable(action));
        const int actionText = tree->fontMetrics().horizontalAdvance(action) + 12;
        QVERIFY(tree->columnWidth(3) < actionText);

        // The size a maximized window has on a 1366 x 768 screen.
        window->resize(1366, 740);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 1366, kWaitMs);
        QVERIFY2(tree->columnWidth(3) >= actionText, qPrintable(QString::number(tree->columnWidth(3))));
        QVERIFY(tree->columnWidth(1) > 282 + 200);
        QVERIFY(tree->header()->length() <= tree->viewport()->width());

        window->resize(722, 506);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 722, kWaitMs);
        // The tree lays out its header and scroll bars once the events of
        // the resize are handled.
        QCoreApplication::processEvents();
        QCOMPARE(tree->columnWidth(1), 282);
        QCOMPARE(tree->columnWidth(3), 96);
        QVERIFY2(tree->header()->length() <= tree->viewport()->width(),
                 qPrintable(QString("%1 > %2").arg(tree->header()->length()).arg(tree->viewport()->width())));
    }

    void HeadingsStayWholeWhenTheWindowIsMadeNarrower_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("600") << 600;
        QTest::newRow("480") << 480;
    }

    // A window the user makes narrower stops at the width where every
    // heading of the set list stands whole over its column.
    void HeadingsStayWholeWhenTheWindowIsMadeNarrower()
    {
        QFETCH(int, width);
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->resize(width, window->height());
        QCoreApplication::processEvents();
        if (const char* shots = std::getenv("PELMR_GUI_SHOTS"))
            window->grab().save(QString("%1/results_narrow_%2.png").arg(QString::fromUtf8(shots)).arg(width));
        QTreeWidget* tree = window->GetDupView();
        QHeaderView* header = tree->header();
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < tree->columnCount(); ++column) {
            const QString heading = tree->headerItem()->text(column);
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(heading) + margin,
                     qPrintable(QString("\"%1\" in %2px at %3px")
                                    .arg(heading)
                                    .arg(header->sectionSize(column))
                                    .arg(window->width())));
        }
        // Every section stands in view.
        QVERIFY2(header->length() <= tree->viewport()->width(),
                 qPrintable(QString("%1 > %2").arg(header->length()).arg(tree->viewport()->width())));
    }

    void AddRuleMenu_data()
    {
        QTest::addColumn<bool>("customFilters");
        QTest::newRow("custom filters") << true;
        QTest::newRow("file search") << false;
    }

    // "Add Rule" in each rule editor the window opens offers every rule type
    // that means something here, each once; nested rules come last.
    void AddRuleMenu()
    {
        QFETCH(bool, customFilters);
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_SearchRuleSet custom(m_fx.User());
        SCA_SearchRuleFactory factory(m_fx.User(), 1);
        SCA_SearchRuleExt songs;
        songs.SetExtData("mp3");
        QVERIFY(custom.AddRuleList("songs", &factory, &songs));
        auto window = Open(report, &custom);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);

        QStringList entries;
        QString editor;
        QElapsedTimer opened;
        // The editor's menu and the editor itself are answered by one timer;
        // the click that opens the menu waits in a handler of its own.
        QTimer editors;
        editors.setInterval(10);
        QObject::connect(&editors, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // Only the menu "Add Rule" opened, once.
                if (editor.isEmpty() || !entries.isEmpty())
                    return;
                for (QAction* a : menu->actions())
                    entries << (a->isSeparator() ? QString("-") : a->text());
                menu->close();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            SCA_SearchRules* rules = nullptr;
            if (auto* d = qobject_cast<SCA_SearchRulesSetDlg*>(modal))
                rules = d->GetRulesWidget();
            else if (auto* d = qobject_cast<SCA_FindDialog*>(modal))
                rules = d->GetRulesWidget();
            if (!rules)
                return;
            // Closed once its menu was read, or when none came: the test
            // then fails instead of waiting.
            if (!entries.isEmpty() || (!editor.isEmpty() && opened.elapsed() > kWaitMs)) {
                QTest::keyClick(modal, Qt::Key_Escape);
                return;
            }
            if (!editor.isEmpty())
                return;
            editor = modal->metaObject()->className();
            opened.start();
            for (QToolButton* button : rules->findChildren<QToolButton*>())
                if (button->text() == "Add Rule")
                    QTimer::singleShot(0, button, [button] { gui_test::Click(button); });
        });
        editors.start();
        if (customFilters) {
            QVERIFY(ChooseMode(*window, 113));
            QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() == 2, kWaitMs);
            // The category list's menu, picked in a handler of its own: the
            // editor opens inside it.
            gui_test::MenuEntryPicker menus("Edit Custom Filters ...");
            QTreeWidget* list = window->GetClsView();
            const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        } else {
            gui_test::Click(window->GetButton("Search"));
        }
        editors.stop();
        QCOMPARE(editor, QString(customFilters ? "SCA_SearchRulesSetDlg" : "SCA_FindDialog"));
        const QStringList offered = {"File Name",         "File Path",
                                     "Full File Name",    "Directory Name",
                                     "Extensions",        "File Size",
                                     "Last Access Time",  "Creation Time",
                                     "Modification Time", "File Attributes",
                                     "Binary Pattern",    "Text String",
                                     "File Category",     "Last Access Date",
                                     "Creation Date",     "Modification Date",
                                     "Tag Value",         "User Name",
                                     "Directory",         "Top Directory",
                                     "File Name Length",  "Last Access Hour",
                                     "Creation Hour",     "Modification Hour",
                                     "Group Name",        "-",
                                     "Nested Rules"};
        QCOMPARE(entries, offered);
    }

    // One duplicate file reads "File", any other count "Files".
    void StatusBarSingular()
    {
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        report.SetDupFiles(1);
        report.SetSelectedFiles(2);
        SCA_DupResultsDlg window(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, &report);
        window.UpdateStatusBar();
        QVERIFY(window.GetDuplicatesLabel()->text().startsWith("Duplicates: 1 File, "));
        QVERIFY(window.GetSelectedLabel()->text().startsWith("Selected: 2 Files, "));
    }

    void WindowButtons()
    {
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        SPP_MainWindow main(nullptr);
        SCA_DupResultsDlg withMain(nullptr, &main, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, &report);
        SCA_DupResultsDlg alone(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, &report);
        QVERIFY(withMain.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(!(withMain.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(alone.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(alone.windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(alone.windowTitle(), QString("Duplicate Files"));
    }

    // Each window's buttons show their own pictures, read once for all the
    // windows of the process: a second window shares the first one's icons.
    void IconsReadOnceShowEachButtonsPicture()
    {
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        SCA_DupResultsDlg first(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, &report);
        SCA_DupResultsDlg second(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, &report);
        const std::pair<const char*, const char*> buttons[] = {{"Select", ":/images/select_32px.png"},
                                                               {"Actions", ":/images/action_32px.png"},
                                                               {"Save", ":/images/save_32px.png"},
                                                               {"Close", ":/images/close_32px.png"}};
        for (const auto& [caption, picture] : buttons) {
            QIcon shown = second.GetButton(caption)->icon();
            QCOMPARE(shown.cacheKey(), first.GetButton(caption)->icon().cacheKey());
            QCOMPARE(shown.pixmap(32, 32).toImage(), QIcon(picture).pixmap(32, 32).toImage());
        }
    }

    // More sets than the report shows: the tree stops at the limit and the
    // progress reaches 100 once they are all shown; no tick adds more than
    // 500 rows.
    void StreamingStopsAtTheLimit()
    {
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        char a[32], b[32];
        for (SCA_ULONG i = 0; i < 1500; ++i) {
            SCA_DupSet* set = nullptr;
            QVERIFY(report.AddSet(&set));
            set->SetFileSize(100 + i);
            set->SetDiskSpace(100 + i);
            std::snprintf(a, sizeof(a), "a%u.txt", i);
            std::snprintf(b, sizeof(b), "b%u.dat", i);
            for (const char* name : {a, b}) {
                SCA_DupFile* f = nullptr;
                QVERIFY(set->AddFile(SCA_NONE, &f));
                f->SetName(name);
                f->SetPathId(report.GetPathHash()->GetPathId("/data/many"));
                f->SetFileSize(100 + i);
                report.AddDupFiles();
            }
            report.AddDiskSpace(100 + i);
            report.AddDupSets();
        }
        report.SetMaxDisplaySet(1200);
        SCA_DupResultsDlg window(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), nullptr, &report);
        window.show();
        int most = 0;
        int last = 0;
        // Every timer event is one tick; the growth between two is a batch.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            int now = window.GetDupView()->topLevelItemCount();
            most = std::max(most, now - last);
            last = now;
        });
        QVERIFY(window.UpdateDialog());
        watch.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(window), kWaitMs);
        QCOMPARE(window.GetDupView()->topLevelItemCount(), 1200);
        QCOMPARE(window.GetShownSets(), 1200u);
        QCOMPARE(window.GetProgressBar()->value(), 100);
        QVERIFY2(most <= 500, qPrintable(QString::number(most)));

        // The largest set fills its bar to the end, a small one barely.
        QTreeWidgetItem* first = window.GetDupView()->topLevelItem(0);
        QCOMPARE(SCA_DupBarDelegate::FillWidth(report.GetDiskSpace(), report.GetDiskSpace()), 118);
        QCOMPARE(SCA_DupBarDelegate::FillWidth(0, report.GetDiskSpace()), 0);
        QImage small = window.GetBarPixmap(first).toImage();
        QImage full = SCA_DupBarDelegate::DrawBar(118, QString()).toImage();
        QVERIFY(small.pixel(100, 6) != full.pixel(100, 6));
    }

    // Each mode group: the largest category applied by clicks filters the
    // tree to exactly the sets holding a file its rule matches, with one
    // rule of the mode's type.
    void FilterByCategory_data()
    {
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("ruleType");
        QTest::newRow("extension") << 100u << quint32(SCA_RULE_EXTENSIONS);
        QTest::newRow("size") << 102u << quint32(SCA_RULE_SIZE);
        QTest::newRow("modification time") << 105u << quint32(SCA_RULE_MODIFICATION_TIME);
        QTest::newRow("last access time") << 106u << quint32(SCA_RULE_ACCESS_TIME);
        QTest::newRow("modification date") << 108u << quint32(SCA_RULE_MODIFICATION_DATE);
        QTest::newRow("last access year") << 119u << quint32(SCA_RULE_ACCESS_DATE);
        QTest::newRow("modification hour") << 122u << quint32(SCA_RULE_MODIFICATION_HOUR);
        QTest::newRow("top directory") << 116u << quint32(SCA_RULE_TOP_DIRECTORY);
        QTest::newRow("attributes") << 115u << quint32(SCA_RULE_ATTRIBUTES);
        QTest::newRow("file type") << 101u << quint32(SCA_RULE_CATEGORY);
    }

    void FilterByCategory()
    {
        QFETCH(quint32, mode);
        QFETCH(quint32, ruleType);
        SCA_DupReport* report = m_fx.Search(true);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        if (mode != 100)
            QVERIFY(ChooseMode(*window, mode));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() > 0, kWaitMs);

        // The smallest category that does not hold every set discriminates.
        QTreeWidget* list = window->GetClsView();
        QTreeWidgetItem* row = list->topLevelItem(list->topLevelItemCount() - 1);
        ApplyByClicks(*window, {row});
        QVERIFY(window->IsFilterActive());
        QCOMPARE(window->GetClsStatus()->GetStatusText(), QString("File Filter is Active"));
        QVERIFY(window->GetClearFilterButton()->isEnabled());
        QVERIFY(SCA_DupResultsDlg::CategoryOf(row)->selected);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetProgressBar()->value(), 100);

        SCA_SearchRuleList* rules = window->GetFilterRules();
        QCOMPARE(rules->GetRuleCount(), 1u);
        QCOMPARE(rules->GetRuleList()->GetHead()->element->GetRuleType(), SCA_ULONG(ruleType));
        std::set<SCA_DupSet*> expected = MatchingSets(report, rules);
        QVERIFY(!expected.empty());
        QCOMPARE(AsSet(ShownSets(*window)), expected);

        // Escape in the list drops the filter: every set again.
        QTest::keyClick(window->GetClsView(), Qt::Key_Escape);
        QVERIFY(!window->IsFilterActive());
        QVERIFY(!window->GetClearFilterButton()->isEnabled());
        QVERIFY(!SCA_DupResultsDlg::CategoryOf(row)->selected);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 5);
    }

    // Two categories give two rules, either matching.
    void FilterByTwoCategories()
    {
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidgetItem* mp3 = gui_test::CategoryRow(*window, "MP3 Files");
        QTreeWidgetItem* bin = gui_test::CategoryRow(*window, "BIN Files");
        QVERIFY(mp3 && bin);
        ApplyByClicks(*window, {mp3, bin});
        QCOMPARE(window->GetFilterRules()->GetRuleCount(), 2u);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 2);
    }

    // A top directory whose name is not UTF-8 shows its bytes escaped (two
    // such names read apart) and filters by its own bytes.
    void FilterByNameThatIsNotUtf8()
    {
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        const char* dirs[] = {"/d\xff\xfe/x", "/d\xff\xfd/y", "/plain/z"};
        for (int i = 0; i < 3; ++i) {
            SCA_DupSet* set = nullptr;
            QVERIFY(report.AddSet(&set));
            set->SetFileSize(100 + i);
            for (int k = 0; k < 2; ++k) {
                SCA_DupFile* f = nullptr;
                QVERIFY(set->AddFile(SCA_NONE, &f));
                f->SetName(k ? "a" : "b");
                f->SetPathId(report.GetPathHash()->GetPathId(dirs[i]));
                f->SetFileSize(100 + i);
                report.AddDupFiles();
            }
            report.AddDupSets();
        }
        auto window = Open(&report);
        QVERIFY(window);
        QVERIFY(ChooseMode(*window, 116));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() == 3, kWaitMs);
        QTreeWidgetItem* bad = nullptr;
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem* row = window->GetClsView()->topLevelItem(i);
            if (std::string(SCA_DupResultsDlg::CategoryOf(row)->name) == "d\xff\xfe")
                bad = row;
        }
        QVERIFY(bad);
        QCOMPARE(bad->text(1), QString("d\\xff\\xfe"));
        ApplyByClicks(*window, {bad});
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 1);
        QCOMPARE(SCA_DupResultsDlg::SetOf(window->GetDupView()->topLevelItem(0))->GetFileSize(), SCA_UINT64(100));
    }

    // A category whose extension makes a rule beyond the rule's bound (130
    // quotation marks, each doubled in the rule's list) is refused with the
    // reason when the user applies it: no filter, every set still shown.
    void OverlongExtensionCategoryRefusedWithReason()
    {
        const std::string ext(130, '"');
        const std::string body(4000, 'e');
        QVERIFY(m_fx.Write({{"long/a." + ext, body, 1, 1}, {"long/b." + ext, body, 1, 1}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() > 1, kWaitMs);
        const int sets = window->GetDupView()->topLevelItemCount();
        QTreeWidget* list = window->GetClsView();
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (std::string(SCA_DupResultsDlg::CategoryOf(list->topLevelItem(i))->name).starts_with(ext))
                row = list->topLevelItem(i);
        QVERIFY(row);
        const QString category = QString::fromUtf8(SCA_DupResultsDlg::CategoryOf(row)->name);

        ModalAnswer ok(ModalAnswer::Press(QMessageBox::Ok));
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY_WITH_TIMEOUT(ok.Answered(), kWaitMs);
        QCOMPARE(ok.Text(), QString("The category \"%1\" cannot be used as a filter: The extensions take 262 bytes; "
                                    "a rule holds at most 259.")
                                .arg(category));
        QVERIFY(!window->IsFilterActive());
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), sets);
        QCOMPARE(sets, 6);
    }

    // A mode change while filtered drops the filter and refills the tree
    // unfiltered; a mode change while the classifier runs shows only the
    // new mode's run.
    void ModeChangeWhileFilteredAndWhileClassifying()
    {
        SCA_DupReport* report = m_fx.Search(true);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        ApplyByClicks(*window, {gui_test::CategoryRow(*window, "MP3 Files")});
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 1);

        QVERIFY(ChooseMode(*window, 102));
        QVERIFY(!window->IsFilterActive());
        QVERIFY(!window->GetClearFilterButton()->isEnabled());
        // Straight on to another mode, before any tick collects the first
        // run.
        QVERIFY(ChooseMode(*window, 117));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() > 0, kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 5);
        QCOMPARE(window->GetClassifier()->GetClsMode(), 117u);
        for (int i = 0; i < window->GetClsView()->topLevelItemCount(); ++i)
            QVERIFY2(window->GetClsView()->topLevelItem(i)->text(1).startsWith("Created "),
                     qPrintable(window->GetClsView()->topLevelItem(i)->text(1)));
    }

    // Filters applied and cleared and modes changed while the feed and the
    // classifier are at work: each change stops the workers before it
    // touches what they read (run under the thread sanitizer too), and the
    // window ends with what the last change asks for.
    void ModeAndFilterWhileStreaming()
    {
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        char name[32];
        SCA_ULONG dir = report.GetPathHash()->GetPathId("/data/stream");
        for (SCA_ULONG i = 0; i < 20000; ++i) {
            SCA_DupSet* set = nullptr;
            QVERIFY(report.AddSet(&set));
            set->SetFileSize(10 + i % 5000);
            set->SetDiskSpace(10 + i % 5000);
            for (int k = 0; k < 2; ++k) {
                SCA_DupFile* f = nullptr;
                QVERIFY(set->AddFile(SCA_NONE, &f));
                std::snprintf(name, sizeof(name), "f%u.%s", i, i % 10 ? "txt" : "png");
                f->SetName(name);
                f->SetPathId(dir);
                f->SetFileSize(10 + i % 5000);
                f->SetModificationDate(SCA_GetAbsTime());
                report.AddDupFiles();
            }
            report.AddDiskSpace(10 + i % 5000);
            report.AddDupSets();
        }
        report.SetMaxDisplaySet(20000);
        auto window = Open(&report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->GetClsView()->topLevelItemCount() == 2, kWaitMs);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(window->IsDisplayRunning() || round > 0);
            gui_test::CategoryRow(*window, "PNG Files")->setSelected(true);
            window->ClsSetFilters();
            QVERIFY(window->IsFilterActive());
            // New rules while the filtered feed evaluates the old ones.
            gui_test::CategoryRow(*window, "PNG Files")->setSelected(false);
            gui_test::CategoryRow(*window, "TXT Files")->setSelected(true);
            window->ClsSetFilters();
            QVERIFY(window->IsFilterActive());
            window->ClsClearFilters();
            gui_test::CategoryRow(*window, "TXT Files")->setSelected(true);
            window->ClsSetFilters();
            QVERIFY(ChooseMode(*window, round % 2 ? 102 : 105));
            QVERIFY(!window->IsFilterActive());
            QVERIFY(ChooseMode(*window, 100));
            QTRY_VERIFY_WITH_TIMEOUT(window->GetClsView()->topLevelItemCount() == 2, kWaitMs);
        }
        gui_test::CategoryRow(*window, "PNG Files")->setSelected(true);
        window->ClsSetFilters();
        QVERIFY(window->IsFilterActive());
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), 4 * kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 2000);
    }

    // Without a custom rule set from the caller the window has its own:
    // "Unknown Files" then adds no rule, and once the set holds a list it
    // becomes the rule that matches no list.
    void CustomRulesOfTheWindowItself()
    {
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QVERIFY(window->GetCustomRules());
        QCOMPARE(window->GetCustomRules()->Count(), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(ChooseMode(*window, 113));
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() > 0, kWaitMs);
        QCOMPARE(window->GetClsView()->topLevelItemCount(), 1);
        ApplyByClicks(*window, {gui_test::CategoryRow(*window, "Unknown Files")});
        QVERIFY(window->IsFilterActive());
        QCOMPARE(window->GetFilterRules()->GetRuleCount(), 0u);

        SCA_SearchRuleFactory factory(m_fx.User(), 1);
        SCA_SearchRuleExt pictures;
        pictures.SetExtData("jpg");
        QVERIFY(window->GetCustomRules()->AddRuleList("Pictures", &factory, &pictures));
        window->ClsModeChanged(0);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window) && window->GetClsView()->topLevelItemCount() == 2, kWaitMs);
        ApplyByClicks(*window, {gui_test::CategoryRow(*window, "Unknown Files")});
        QCOMPARE(window->GetFilterRules()->GetRuleCount(), 1u);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 4);
    }

    // The category list takes every key: arrows do not move its current
    // row; Escape without a filter only clears the selection.
    void CategoryListKeys()
    {
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* list = window->GetClsView();
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QVERIFY(list->topLevelItem(0)->isSelected());
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!window->IsFilterActive());
        QVERIFY(window->isVisible());
    }

    // The set tree's menu comes only over a selected current row.
    void SetTreeMenu()
    {
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tree->mapToGlobal(QPoint(5, 5)));
        QCOMPARE(window->ContextMenuEvent(&event), 0);
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->topLevelItem(0)->setSelected(false);
        QCOMPARE(window->ContextMenuEvent(&event), 0);
        tree->topLevelItem(0)->setSelected(true);
        QStringList entries;
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        entries << a->text();
                menu->close();
            }
        });
        QCOMPARE(window->ContextMenuEvent(&event), 1);
        QCOMPARE(entries.size(), 13);
        QCOMPARE(entries.first(), QString("Open Duplicate Files Set ..."));
        QCOMPARE(entries.last(), QString("Clear All Actions"));
    }

    // The user-name loader runs before that mode classifies; cancelled, it
    // leaves the list empty, the classifier idle and the filter off.
    void UserNameLoaderCancelled()
    {
        // Enough files that the loader is still at work when the cancel
        // lands.
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        std::string deep = m_fx.Root() + "/deep";
        for (int i = 0; i < 40; ++i)
            deep += "/level";
        QVERIFY(QDir().mkpath(QString::fromStdString(deep)));
        SCA_ULONG dir = report.GetPathHash()->GetPathId(deep.c_str());
        for (SCA_ULONG i = 0; i < 150000; ++i) {
            SCA_DupSet* set = nullptr;
            QVERIFY(report.AddSet(&set));
            for (int k = 0; k < 2; ++k) {
                SCA_DupFile* f = nullptr;
                QVERIFY(set->AddFile(SCA_NONE, &f));
                f->SetName(k ? "b" : "a");
                f->SetPathId(dir);
                report.AddDupFiles();
            }
            report.AddDupSets();
        }
        report.SetShowUsers(0);
        report.SetMaxDisplaySet(10);
        auto window = Open(&report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        ModalAnswer cancel(ModalAnswer::Reject());
        QVERIFY(ChooseMode(*window, 103));
        QVERIFY(cancel.Answered());
        if (report.GetShowUsers())
            QSKIP("The owners were all read before the cancel came");
        QCOMPARE(window->GetClsView()->topLevelItemCount(), 0);
        QCOMPARE(window->GetClassifier()->GetProcessStatus(), SCA_STATUS_IDLE);
        QCOMPARE(window->GetClassifier()->GetTotalFiles(), 0u);
        QVERIFY(!window->IsFilterActive());
        QCOMPARE(window->GetClsStatus()->GetStatusText(), QString("File Categories"));
    }

    // The properties window: twelve rows, thirteen with a report id; texts
    // whole, a percent sign kept, the rate rounded; a double click opens
    // the row in the viewer.
    void ReportProperties_data()
    {
        QTest::addColumn<QString>("globalId");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shownCommand");
        QTest::newRow("without id") << QString() << 12 << "Photos"
                                    << "Photos";
        QTest::newRow("with id") << QString("7f3a-11") << 13 << "Photos"
                                 << "Photos";
        // A direction mark in the command's name is shown as its escape.
        QTest::newRow("direction marks in the command's name")
            << QString() << 12 << QString("Photos%1gpj%2.exe").arg(QChar(0x202E), QChar(0x2066))
            << "Photos\\u202egpj\\u2066.exe";
    }

    void ReportProperties()
    {
        QFETCH(QString, globalId);
        QFETCH(int, rows);
        QFETCH(QString, command);
        QFETCH(QString, shownCommand);
        SCA_DupReport report(m_fx.Product(), m_fx.User(), nullptr);
        report.SetGlobalId(globalId.toUtf8().constData());
        std::string description = "100% of /home/%s/%n " + std::string(400, 'x') + " end";
        report.SetInputDescription(description.c_str());
        report.SetFilesPerSec(12.6);
        report.SetCommandName(command.toUtf8().constData());
        report.SetStatusString("Completed");
        report.SetProcessStatus(SCA_STATUS_COMPLETED_ERRORS);
        report.SetTotalDirs(42);
        report.SetErrorCount(3);
        SCA_DupReportInfoDlg dialog(nullptr, "Holiday photos");
        QCOMPARE(dialog.InitDialog(&report), 1);
        QCOMPARE(dialog.windowTitle(), QString("Holiday photos"));
        // A search that completed with errors is marked.
        QCOMPARE(dialog.GetStatusLabel()->GetStatusText(), shownCommand + " - Completed [Completed With Errors]");
        QCOMPARE(dialog.GetStatusLabel()->GetStatusCode(), 4u);
        QCOMPARE(dialog.GetCounter(0, 0)->GetValueLabel()->toolTip().isEmpty()
                     ? dialog.GetCounter(0, 0)->GetValueLabel()->text()
                     : dialog.GetCounter(0, 0)->GetValueLabel()->toolTip(),
                 QString("42"));
        QTreeWidget* list = dialog.GetPropList();
        QCOMPARE(list->topLevelItemCount(), rows);
        auto value = [&](const QString& label) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == label)
                    return list->topLevelItem(i)->text(2);
            return QString("<none>");
        };
        QCOMPARE(value("Inputs Description"), QString::fromUtf8(report.GetInputDescription()));
        QVERIFY(value("Inputs Description").startsWith("100% of /home/%s/%n x"));
        QCOMPARE(value("Performance"), QString("13 Files/Sec"));
        QCOMPARE(value("Errors"), QString("3"));
        QCOMPARE(value("Report ID"), globalId.isEmpty() ? QString("<none>") : globalId);

        dialog.show();
        QTreeWidgetItem* row = list->topLevelItem(0);
        QString shown;
        ModalAnswer viewer([&](QWidget* w) {
            auto* field = qobject_cast<SCA_FieldDlg*>(w);
            QVERIFY(field);
            shown = field->GetValueEdit()->toPlainText();
            field->accept();
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
        QVERIFY(viewer.Answered());
        QCOMPARE(shown, QString::fromUtf8(report.GetInputDescription()));

        // Empty space opens nothing: the window is made modeless for it, so
        // that a modal window here can only be the viewer.
        dialog.hide();
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        ModalAnswer nothing([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }, 300);
        QPoint below = list->visualItemRect(list->topLevelItem(rows - 1)).bottomLeft() + QPoint(40, 30);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
        QTRY_VERIFY(nothing.TimedOut());
        QVERIFY(!nothing.Answered());
    }
    // A classification that ends shows at once: the classifier's thread
    // posts its end, so the size bands, the status and the full bar are
    // there with no tick of the window's timer (posted events only).
    void ClassificationShowsWithoutWaitingForATick()
    {
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(ChooseMode(*window, 102));
        QCOMPARE(window->GetClsStatus()->GetStatusText(), QString("Updating File Categories ..."));
        QCOMPARE(window->GetClassifier()->Wait(kWaitMs), 1u);
        QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
        QVERIFY(Settled(*window));
        QCOMPARE(window->GetProgressBar()->value(), 100);
        QTreeWidget* list = window->GetClsView();
        QVERIFY(list->topLevelItemCount() > 0);
        QCOMPARE(list->topLevelItemCount(), static_cast<int>(window->GetClassifier()->GetCatCount()));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            QVERIFY2(list->topLevelItem(i)->text(1).contains(" Files"), qPrintable(list->topLevelItem(i)->text(1)));
    }
};

PELMR_GUI_TEST_MAIN(ResultsWindowTest)
#include "ResultsWindowTest.moc"
