// The main window without a server: layouts, keys, the side bar and its
// panels over fixture status objects, the command rows, the log view and
// reports from other threads.
#include "ClientTestSupport.h"
#include "FullIconTheme.h"
#include "ModalScript.h"
#include "SCA_DataLabelEx.h"
#include "SCA_DataLabelStats.h"
#include "SCA_DebugLog.h"
#include "SCA_DiskSpaceLabel.h"
#include "SCA_DiskStatusLabel.h"
#include "SCA_DupCmdView.h"
#include "SCA_MonitorsViewWidget.h"
#include "SCA_MultiView.h"
#include "SCA_MultiViewDisk.h"
#include "SCA_MultiViewHeader.h"
#include "SCA_MultiViewMonitors.h"
#include "SCA_MultiViewSpace.h"
#include "SCA_MultiViewStatus.h"
#include "SCA_MultiViewSystem.h"
#include "SCA_SideBar.h"
#include "SCA_StatusList.h"
#include "SCA_SystemStatusLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <thread>

using namespace client_test;

namespace {

// Starts a window on the profile named by conf with port 1; tests that need a running server call
// StartWindow with that server's port instead. The result can be null, so callers check it with
// QVERIFY before the first use.
std::unique_ptr<SCA_PelimorCln> Window(const char* conf)
{
    return StartWindow(conf, 1, "x");
}

// Adds one monitor as a child named after its id, with the fields the panels read. Values are cast
// to the SCA types first because the overload of AddField that is picked decides the type of the
// field. The returned pointer lets a test change fields later; the caller does not delete it.
SCA_ConfigObj* AddMonitor(SCA_ConfigObj* monitors, SCA_ULONG id, int enabled, SCA_ULONG status, SCA_ULONG rep,
                          SCA_UINT64 total, SCA_UINT64 free, const char* path = "/data")
{
    // Sixteen bytes hold the ten digits of the largest 32-bit number and its terminator.
    char name[16];
    std::snprintf(name, sizeof(name), "%u", static_cast<unsigned>(id));
    SCA_ConfigObj* m = monitors->AddConfigObj(name);
    m->AddField("Id", id, 0);
    m->AddField("Enabled", static_cast<SCA_LONG>(enabled), 0);
    m->AddField("Path", path, 0);
    m->AddField("Status", status, 0);
    m->AddField("RepStatus", rep, 0);
    m->AddField("RepString", "fixture", 0);
    m->AddField("Total", total, 0);
    m->AddField("Free", free, 0);
    return m;
}

// Reads the titles from the header labels, so the tests compare what the user sees, in the order
// of the side bar's list.
QStringList PanelTitles(SCA_SideBar* bar)
{
    QStringList titles;
    for (auto& item : *bar->GetViews())
        titles << item.element->GetHeader()->GetTitleLabel()->text();
    return titles;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. The tests share no members: each makes
// its own window or view, which is destroyed when the test returns.
class ClientWindowTest : public QObject {
    Q_OBJECT
private slots:
    void Layouts_data();
    void Layouts();
    void ToolBarFitsEachLayoutAtItsSize();
    void Keys();
    void WizardMenuHoldsEveryPreset();
    void SideBarLoad_data();
    void SideBarLoad();
    void SideBarSavesOneChildPerPanel();
    void ClosingKeepsWhatAnotherProcessSaved();
    void StatusPanels();
    void PanelHeadersShowThemedIcons();
    void ThemedIconsKeepTheirSize_data();
    void ThemedIconsKeepTheirSize();
    void PanelTitlesShowWholeInTheNarrowestSideBar();
    void FreeSpacePanel_data();
    void FreeSpacePanel();
    void MonitorsPanelUpdatesInPlaceUntilTheListChanges();
    void CommandRows_data();
    void CommandRows();
    void CommandSetChangeKeepsRowsOfCommandsStillThere_data();
    void CommandSetChangeKeepsRowsOfCommandsStillThere();
    void LogViewPagesAndSessions();
    void ReportsFromFourThreadsReachTheConsole();
    void ServerTextsShowAsPlainText();
    void RowsShareTheIconOfTheirStatusOrLevel();
    void CommandStatesHaveIconsOfTheirOwn();
    void HelpOpensTheDocumentationOrSaysWhyNot();
    void HelpSaysWhyItsHandlerOpenedNothing_data();
    void HelpSaysWhyItsHandlerOpenedNothing();
};

// "from" is the layout set first and "to" the one expected after a single switch; the remaining
// columns describe "to". Switching goes round 0, 1, 2 and back to 0, and a refused number also
// ends at 0.
void ClientWindowTest::Layouts_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("sideBar");
    QTest::addColumn<bool>("logView");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("iconSize");
    QTest::newRow("0 to 1") << 0 << 1 << false << true << QSize(880, 620) << 16;
    QTest::newRow("1 to 2") << 1 << 2 << false << false << QSize(640, 400) << 16;
    QTest::newRow("2 wraps to 0") << 2 << 0 << true << true << QSize(880, 620) << 32;
    QTest::newRow("invalid 7 goes to 0") << 7 << 0 << true << true << QSize(880, 620) << 32;
}

void ClientWindowTest::Layouts()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, sideBar);
    QFETCH(bool, logView);
    QFETCH(QSize, minimum);
    QFETCH(int, iconSize);
    auto window = Window("layout_conf");
    QVERIFY(window);
    // InitLayout answers 1 for the layouts 0 to 2 and 0 for the invalid 7, so the refusal is
    // checked before the switch hides it.
    QCOMPARE(window->InitLayout(static_cast<SCA_ULONG>(from)), from <= 2 ? 1 : 0);
    window->SwitchLayout();
    QCOMPARE(window->GetCurrentLayout(), static_cast<SCA_ULONG>(to));
    QCOMPARE(window->GetSideBar()->isVisible(), sideBar);
    QCOMPARE(window->GetLogView()->isVisible(), logView);
    QCOMPARE(window->minimumSize(), minimum);
    QCOMPARE(window->GetToolBar()->iconSize(), QSize(iconSize, iconSize));
    if (from > 2)
        QTRY_VERIFY(window->GetConsoleText().contains("SCA_PelimorCln::InitLayout: Invalid GUI layout ID - 7"));
}

void ClientWindowTest::ToolBarFitsEachLayoutAtItsSize()
{
    auto window = Window("toolbar_conf");
    QVERIFY(window);
    QToolBar* bar = window->GetToolBar();
    // A child widget counts as visible only while its parents are, so the bar must be shown or
    // every button below would fail the check.
    bar->setVisible(true);
    for (SCA_ULONG layout = 0; layout < 3; ++layout) {
        QVERIFY(window->InitLayout(layout));
        // The minimum size is the tightest case: if the buttons fit here, they fit in any wider
        // window of this layout.
        window->resize(window->minimumSize());
        // The window system may apply a resize later, so this waits for it before measuring.
        QTRY_COMPARE(window->size(), window->minimumSize());
        // Applies any pending layout work now, so the button positions read below belong to the
        // new size.
        bar->layout()->activate();
        // No button goes behind the overflow arrow.
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            QWidget* button = bar->widgetForAction(action);
            // Buttons that do not fit are hidden by the tool bar's layout, so an invisible button
            // means an overflow.
            QVERIFY2(button && button->isVisible(),
                     qPrintable(QString("layout %1: %2 hidden").arg(layout).arg(action->text())));
            // QRect::right() is the last pixel inside the rectangle, left + width - 1. A button at
            // 100 that is 32 wide ends at 131 and just fits a bar 132 wide, hence the strict
            // comparison.
            QVERIFY(button->geometry().right() < bar->width());
        }
    }
}

void ClientWindowTest::Keys()
{
    auto window = Window("keys_conf");
    QVERIFY(window);
    window->InitLayout(0);
    // "taken" is the expected result of HandleShortcut and "text" that of KeyText. The two are
    // independent: a modifier alone has no text but is taken, while Ctrl+Shift+Z has a text but
    // matches no shortcut.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        int taken;
        const char* text;
    } cases[] = {
        {"Shift alone is swallowed", Qt::Key_Shift, Qt::ShiftModifier, 1, ""},
        {"Control alone is swallowed", Qt::Key_Control, Qt::ControlModifier, 1, ""},
        {"Ctrl+L switches the layout", Qt::Key_L, Qt::ControlModifier, 1, "Ctrl+L"},
        {"Ctrl+Shift+Z is no shortcut", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0, "Ctrl+Shift+Z"},
        {"keypad flag is dropped", Qt::Key_L, Qt::ControlModifier | Qt::KeypadModifier, 1, "Ctrl+L"},
    };
    // Kept to count the switches made in the loop. Two of the cases read as Ctrl+L, so from layout
    // 0 the window must end at (0 + 2) % 3 = 2; a keypad press that was not matched would leave it
    // at 1.
    SCA_ULONG layout = window->GetCurrentLayout();
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        QCOMPARE(SCA_PelimorCln::KeyText(&event), QString(c.text));
        QVERIFY2(window->HandleShortcut(&event) == c.taken, c.name);
    }
    // Two Ctrl+L presses passed through the shortcut list.
    QCOMPARE(window->GetCurrentLayout(), (layout + 2) % 3);
    // F11 starts the selected command as F9 does: without a connection both
    // say so.
    for (int key : {Qt::Key_F9, Qt::Key_F11}) {
        // The answer has to be waiting before the key is handled, because nothing else in the test
        // would close the message box.
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCOMPARE(window->HandleShortcut(&event), 1);
        // The box may be answered only after HandleShortcut has returned, so this keeps processing
        // events until it is.
        QTRY_VERIFY(answer.Answered());
        QVERIFY(answer.Text().startsWith("Pelimor Client is not connected."));
    }
    // A key the user took out of the list is not taken: the view handles it.
    SCA_DupConfigUser* user = window->GetClientUserConfig();
    // With the list emptied no key text can match, so Ctrl+E has to come back as 0, not taken.
    QVERIFY(user->ClearShortcuts());
    QKeyEvent edit(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(window->HandleShortcut(&edit), 0);
    // Escape in the command view clears its selection.
    auto* row = new QTreeWidgetItem(window->GetCommandView());
    row->setText(1, "row");
    // Making the row current also selects it. That is checked before Escape is sent, or the last
    // check could pass without anything having been cleared.
    window->GetCommandView()->setCurrentItem(row);
    QVERIFY(row->isSelected());
    // The key goes to the view itself and not through HandleShortcut, so this covers the view's
    // own key handling.
    QTest::keyClick(window->GetCommandView(), Qt::Key_Escape);
    QVERIFY(!row->isSelected());
}

// Walks the menu in display order and checks three things: which presets it holds and in what
// order, that each text is built from the description of the preset it carries, and the number of
// separators.
void ClientWindowTest::WizardMenuHoldsEveryPreset()
{
    auto window = Window("wizard_conf");
    QVERIFY(window);
    QList<int> presets;
    int separators = 0;
    for (QAction* a : window->GetWizardMenu()->actions()) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        // The action's data holds the preset number. The text is compared with the description of
        // that same number, so an entry labelled as one preset but starting another fails.
        presets << static_cast<int>(a->data().toUInt());
        QCOMPARE(a->text(),
                 QString("Search %1 ...").arg(SCA_PelimorCln::GetWizardFilesDescription(a->data().toUInt())));
    }
    // Each number from 0 to 22 occurs once, but not in numeric order: 20, 21 and 22 sit among the
    // lower ones and 14 comes last. A new preset must be added here at its place in the menu.
    QCOMPARE(presets, (QList<int>{0, 2, 1, 3, 4, 20, 5, 6, 7, 21, 8, 9, 10, 22, 11, 12, 13, 15, 16, 17, 18, 19, 14}));
    QCOMPARE(separators, 7);
    // 23 is one past the highest preset in the menu and 99 is far outside: both lookups must still
    // return a usable text or file name for numbers they do not know.
    QCOMPARE(QString(SCA_PelimorCln::GetWizardFilesDescription(23)), QString("All Types of Duplicate Files"));
    QCOMPARE(QString(SCA_PelimorCln::GetWizardIconName(99)), QString("dupset_16px.png"));
}

// With nothing saved, kinds 0, 1 and 4 appear. One or two saved panels are kept and kind 4, "Disks
// and Network Shares", is added after them; five saved panels get no addition, even though kind 4
// is not among them.
void ClientWindowTest::SideBarLoad_data()
{
    QTest::addColumn<QList<int>>("saved"); // -1: a child without "ViewMode"
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("nothing saved") << QList<int>{}
                                   << QStringList{"Process Status", "Disk Space Monitor", "Disks and Network Shares"};
    QTest::newRow("one saved panel gives two")
        << QList<int>{3} << QStringList{"System Status Monitor", "Disks and Network Shares"};
    QTest::newRow("two saved panels give three")
        << QList<int>{6, 7} << QStringList{"Disk Transfer Rate", "Disk IOPS Monitor", "Disks and Network Shares"};
    // Kind 9 has no panel of its own but is not dropped: it keeps its place under the title "INV
    // View Mode".
    QTest::newRow("five saved panels give five")
        << QList<int>{0, 1, 2, 5, 9}
        << QStringList{"Process Status", "Disk Space Monitor", "Tasks", "Disk Activity Monitor", "INV View Mode"};
    // Only two of the three children count here, so the result is the same as for two saved
    // panels, with kind 4 added at the end.
    QTest::newRow("a child without a kind is skipped")
        << QList<int>{-1, 0, 1} << QStringList{"Process Status", "Disk Space Monitor", "Disks and Network Shares"};
}

// Writes a profile by hand, then opens a window on the same configuration name and compares the
// panels it builds from it.
void ClientWindowTest::SideBarLoad()
{
    QFETCH(QList<int>, saved);
    QFETCH(QStringList, titles);
    SPP_Config config;
    SCA_ULONG error = 0;
    QVERIFY(config.Init("sidebar_conf", &error));
    {
        // The user object lives only in this block, so the profile is saved and this object is
        // gone before the window starts and reads it.
        SCA_DupConfigUser user(&config, nullptr);
        QVERIFY(user.Init(&config, "_client"));
        QVERIFY(user.InitDefConfig(&config));
        // The side bar is stored as one object whose children, named "0", "1" and so on, each
        // describe a panel.
        SCA_ConfigObj* bar = user.GetCustomConfigs()->AddConfigObj("SideBar");
        int i = 0;
        for (int kind : saved) {
            SCA_ConfigObj* child = bar->AddConfigObj(std::to_string(i++).c_str());
            // For -1 the field is left out but the child is still made and the counter still moves
            // on, so the gap looks like a damaged entry between good ones.
            if (kind >= 0)
                child->AddField("ViewMode", static_cast<SCA_ULONG>(kind), 0);
            child->AddField("ViewWidth", static_cast<SCA_LONG>(240), 0);
        }
        QVERIFY(user.SaveConfig(&error));
    }
    auto window = Window("sidebar_conf");
    QVERIFY(window);
    QCOMPARE(PanelTitles(window->GetSideBar()), titles);
    // Kinds 0 to 7 have a body widget; above 7 there is only a header. Code that walks the panels
    // must therefore expect GetBody() to be null.
    for (auto& item : *window->GetSideBar()->GetViews())
        QCOMPARE(item.element->GetBody() == nullptr, item.element->GetViewMode() > 7);
}

void ClientWindowTest::SideBarSavesOneChildPerPanel()
{
    {
        // Nothing here saves explicitly: the panels have to be written by the time the window is
        // destroyed at the end of this block, and the profile is read only after that.
        auto window = Window("sidebar_save_conf");
        QVERIFY(window);
        SCA_SideBar* bar = window->GetSideBar();
        // This pointer stays good across both changes of kind: only the body is replaced, while
        // the panel and its header remain.
        SCA_MultiView* first = bar->GetViews()->GetHead()->element;
        // Choosing kinds from the header menu, twice.
        for (int kind : {3, 7}) {
            // The menu's actions carry the kind as their data, and trigger() does what a click
            // would. The menu is looked up anew for each kind.
            for (QAction* a : first->GetHeader()->GetMenuButton()->menu()->actions())
                if (a->data().toInt() == kind)
                    a->trigger();
        }
        // The second choice wins, and the body must be of the class that serves the disk kinds,
        // not one left over from kind 3.
        QCOMPARE(first->GetViewMode(), 7u);
        QVERIFY(qobject_cast<SCA_MultiViewDisk*>(first->GetBody()));
    }
    SPP_Config config;
    SCA_ULONG error = 0;
    QVERIFY(config.Init("sidebar_save_conf", &error));
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(user.Init(&config, "_client"));
    QVERIFY(user.LoadConfig(&config, &error));
    SCA_ConfigObj* saved = nullptr;
    QVERIFY(user.GetCustomConfigs()->FindConfigObj("SideBar", &saved) && saved);
    QStringList seen;
    // The children form a linked list. The cast relies on every entry under "SideBar" being an
    // object and not a plain field.
    for (SCA_Field* f = saved->GetHead(); f; f = f->GetNext()) {
        auto* child = static_cast<SCA_ConfigObj*>(f);
        SCA_ULONG kind = 0;
        SCA_LONG width = 0, height = 0;
        // GetField picks its overload by the type of the pointer: the kind is read as SCA_ULONG
        // and the sizes as SCA_LONG, which are the types SideBarLoad writes for the kind and the
        // width.
        QVERIFY(child->GetField("ViewMode", &kind) && child->GetField("ViewWidth", &width) &&
                child->GetField("ViewHeight", &height));
        QVERIFY(width > 0 && height > 0);
        seen << QString("%1:%2").arg(f->GetName()).arg(kind);
    }
    // Children are named by position. The first panel has the chosen kind 7, and the two untouched
    // ones are still the default kinds 1 and 4.
    QCOMPARE(seen, (QStringList{"0:7", "1:1", "2:4"}));
}

// A detached viewer saves its last save format into the profile while the
// main window runs; the user then changes a side bar panel and closes the
// window: the file holds both changes.
void ClientWindowTest::ClosingKeepsWhatAnotherProcessSaved()
{
    Server server("keep_profile_server");
    QVERIFY2(server.Started(), server.Output().c_str());
    const SCA_ULONG port = static_cast<SCA_ULONG>(server.Port());
    {
        // The window uses the real server's port, which is looked for in the profile at the end.
        auto window = StartWindow("keep_profile_conf", server.Port());
        QVERIFY(window);
        window->show();
        QVERIFY(WaitConnected(window.get()));
        {
            // A second configuration opened under the same name plays the other process. It is
            // closed again before the side bar changes.
            SPP_Config config;
            SCA_ULONG error = 0;
            QVERIFY(config.Init("keep_profile_conf", &error));
            SCA_DupConfigUser other(&config, nullptr);
            QVERIFY(other.Init(&config, "_client") && other.LoadConfig(&config, &error));
            // A precondition: if the format were 5 already, the final check would pass without
            // anything having been saved.
            QVERIFY(other.GetLastSaveFormat() != 5);
            other.SetLastSaveFormat(5);
            // This is written while the window is already running, so a close that simply wrote
            // back what the window had read at its start would undo the 5.
            QVERIFY(other.SaveConfig(&error));
        }
        SCA_MultiView* first = window->GetSideBar()->GetViews()->GetHead()->element;
        for (QAction* a : first->GetHeader()->GetMenuButton()->menu()->actions())
            if (a->data().toInt() == 7)
                a->trigger();
        QCOMPARE(first->GetViewMode(), 7u);
        // The window is closed and then destroyed at the end of the block, so the profile read
        // below is its final state.
        window->close();
    }
    SPP_Config config;
    SCA_ULONG error = 0;
    QVERIFY(config.Init("keep_profile_conf", &error));
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(user.Init(&config, "_client") && user.LoadConfig(&config, &error));
    // The 5 comes from the other configuration object, while the port and the panel kind checked
    // next come from the window. All three must be in the file together.
    QCOMPARE(user.GetLastSaveFormat(), 5);
    QCOMPARE(SCA_ULONG(user.GetConnectControlPort()), port);
    SCA_ConfigObj* bar = nullptr;
    QVERIFY(user.GetCustomConfigs()->FindConfigObj("SideBar", &bar) && bar && bar->GetHead());
    SCA_ULONG kind = 0;
    // The first child is the first panel, the one changed to kind 7 above.
    QVERIFY(static_cast<SCA_ConfigObj*>(bar->GetHead())->GetField("ViewMode", &kind));
    QCOMPARE(kind, 7u);
}

// Feeds the side bar a status object in three stages, without system monitor fields, with them,
// and after a disconnect, and reads the texts the panels show at each stage.
void ClientWindowTest::StatusPanels()
{
    auto window = Window("panels_conf");
    QVERIFY(window);
    SCA_MultiView* view = nullptr;
    SCA_SideBar* bar = window->GetSideBar();
    SCA_ConfigObj status("ServerStatus");
    // The names are in the order of the panel's rows. Each counter gets a different value, 10 for
    // the first up to 18 for the last, so two rows swapped by mistake show up.
    const char* counters[] = {"CommandCount", "Reports",        "Jobs",       "TaskCount",  "RunningTasks",
                              "PendingTasks", "CompletedTasks", "ErrorTasks", "TotalErrors"};
    for (int i = 0; i < 9; ++i)
        status.AddField(counters[i], static_cast<SCA_ULONG>(10 + i), 0);
    // Without the system monitor: the system and disk panels wait.
    QVERIFY(bar->AddView(3, nullptr, &view));
    // The cast gives null if the body is of another class. The body is taken out at once because
    // "view" is reused by the next AddView.
    auto* system = qobject_cast<SCA_MultiViewSystem*>(view->GetBody());
    QVERIFY(bar->AddView(6, nullptr, &view));
    auto* rate = qobject_cast<SCA_MultiViewDisk*>(view->GetBody());
    QVERIFY(system && rate);
    QCOMPARE(QString(rate->GetTitle()), QString("Disk Transfer Rate"));
    // There is no "SysStatus" field yet, so the system and disk panels have to cope with missing
    // fields. The monitors object is null here, which UpdateStatus must accept.
    bar->UpdateStatus(&status, nullptr);
    QVERIFY(bar->AddView(0, nullptr, &view));
    auto* process = qobject_cast<SCA_MultiViewStatus*>(view->GetBody());
    QVERIFY(process);
    // The process panel was added after the first update, so it needs this second one to get its
    // values.
    bar->UpdateStatus(&status, nullptr);
    QStringList values;
    for (int i = 0; i < 9; ++i)
        values << process->GetList()->GetStatusValue(i);
    QCOMPARE(values, (QStringList{"10", "11", "12", "13", "14", "15", "16", "17", "18"}));
    QCOMPARE(system->GetLabel()->GetValueLabel()->text(), QString("---"));
    QCOMPARE(system->GetLabel()->GetStatsLabel()->GetText(), QString("Loading, Please Wait ..."));
    // With it.
    status.AddField("SysStatus", static_cast<SCA_ULONG>(4), 0);
    status.AddField("CpuUsage", 12.34, 0);
    status.AddField("MemUsage", 50.0, 0);
    status.AddField("MemFree", 1024.5, 0);
    // 3.25 and the 2.25 below are exact in binary, so showing one decimal is a true tie. The
    // expected texts, "3.2" and "2.2", have it going to the even digit; rounding half up would
    // give 3.3 and 2.3.
    status.AddField("DiskRate", 3.25, 0);
    status.AddField("ReadRate", 1.0, 0);
    status.AddField("WriteRate", 2.25, 0);
    bar->UpdateStatus(&status, nullptr);
    QCOMPARE(system->GetLabel()->GetValueLabel()->text(), QString("CPU  12.3 %"));
    // The label's status code is the "SysStatus" value, passed through unchanged.
    QCOMPARE(system->GetLabel()->GetStatusCode(), 4u);
    QCOMPARE(system->GetLabel()->GetStatsLabel()->GetText(), QString("Memory Usage: 50.0 %   Free: 1024.5 MB"));
    QCOMPARE(rate->GetLabel()->GetValueLabel()->text(), QString("3.2 MB/Sec"));
    QCOMPARE(rate->GetLabel()->GetStatsLabel()->GetText(), QString("Read: 1.0 MB/Sec   Write: 2.2 MB/Sec"));
    // Disconnected.
    bar->SetDisconnected();
    // After a disconnect the counters are empty and not "0", so old or invented numbers are not
    // taken for current ones.
    QCOMPARE(process->GetList()->GetStatusValue(0), QString());
    QCOMPARE(rate->GetLabel()->GetStatsLabel()->GetText(), QString("Disconnected"));
}

// Each panel header's icon comes through the theme lookup: with a theme
// that has every name, a themed kind shows the theme's glyph, never the
// shipped image.
void ClientWindowTest::PanelHeadersShowThemedIcons()
{
    // Declared before the window so that the theme is in place when the window makes its icons,
    // and is removed only after the window is gone.
    FullIconTheme theme;
    auto window = Window("panel_icons_conf");
    QVERIFY(window);
    SCA_SideBar* bar = window->GetSideBar();
    int themed = 0;
    for (SCA_ULONG kind = 0; kind < 8; ++kind) {
        // Kinds whose icon has no name in the theme keep their shipped image, so there is no glyph
        // to look for.
        if (!theme.ThemedResources().contains(QString::fromUtf8(SCA_MultiView::GetViewIcon(kind))))
            continue;
        ++themed;
        SCA_MultiView* view = nullptr;
        // Adds a new panel of this kind beside those already there and checks only the header of
        // the new one.
        QVERIFY(bar->AddView(kind, nullptr, &view));
        bool glyph = false;
        // One matching label is enough, since a header holds several. The picture is converted
        // first because QImage treats images of different formats as unequal.
        for (QLabel* label : view->GetHeader()->findChildren<QLabel*>())
            glyph = glyph || label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) == theme.Glyph();
        QVERIFY2(glyph, SCA_MultiView::GetViewTitle(kind));
    }
    // Without this the test would pass when the loop had skipped every kind.
    QVERIFY(themed > 0);
}

// Under a desktop icon theme every toolbar button shows a 32 px picture and
// the log's marks their own 16 px ones: a theme that draws a name only at
// other sizes (24 and 48 px, as Adwaita's older icons) leaves the shipped
// picture there (a 24 px "Add" among 32 px buttons, a 24 px bulb squeezed
// into the information mark), and a theme with the size shows its own.
void ClientWindowTest::ThemedIconsKeepTheirSize_data()
{
    // "sizes" are the pixel sizes the theme draws its names at. "themed" tells whether those
    // include the two sizes needed here: 16 for the log and 32 for the tool bar.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("themed");
    QTest::newRow("theme of 24 and 48 px") << QList<int>{24, 48} << false;
    QTest::newRow("theme of 16 and 32 px") << QList<int>{16, 32} << true;
}

void ClientWindowTest::ThemedIconsKeepTheirSize()
{
    QFETCH(QList<int>, sizes);
    QFETCH(bool, themed);
    FullIconTheme theme(sizes);
    auto window = Window("theme_sizes_conf");
    QVERIFY(window);
    // Layout 0 is the one with 32 px tool bar icons.
    QVERIFY(window->InitLayout(0));
    QToolBar* bar = window->GetToolBar();
    QCOMPARE(bar->iconSize(), QSize(32, 32));
    int glyphs = 0;
    QStringList uneven;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator())
            continue;
        // actualSize() gives what the icon can really draw, which may be smaller than what is
        // asked for. An icon with only a 24 px picture answers 24 here and would sit small among
        // its neighbours.
        const QSize drawn = action->icon().actualSize(QSize(32, 32));
        // Uneven buttons are collected and not failed at once, so one run names all of them with
        // their sizes.
        if (drawn != QSize(32, 32))
            uneven << QString("%1 (%2 px)").arg(action->text()).arg(drawn.width());
        // The comparison counts as 0 or 1, so the sum is the number of buttons that show the
        // theme's glyph.
        glyphs += FullIconTheme::Picture(action->icon()) == theme.Glyph();
    }
    QVERIFY2(uneven.isEmpty(), qPrintable(uneven.join(", ")));
    // The network drive, "Add" (a new folder) and "Help" have theme names;
    // the others are the product's own pictures.
    QCOMPARE(glyphs, themed ? 3 : 0);

    // The log view works without a main window, so it is filled directly with a page of one
    // message.
    SCA_ClientLogView log(nullptr);
    SCA_DebugLog page;
    // The braces zero the whole record, so members not set below hold no random values.
    tagSCA_ERROR_DESCR d{};
    d.level = 3;
    std::strcpy(d.date, "2026-12-14");
    std::strcpy(d.time, "05:00:00");
    d.source = "fixture";
    d.text = "information";
    page.AppendCopy(&d, 1);
    // SCA_NONE stands for no message received yet; Update replaces it with the id of the newest
    // one.
    SCA_ULONG last = SCA_NONE;
    log.Update(&page, 1, &last);
    QCOMPARE(log.topLevelItemCount(), 1);
    const QImage mark = FullIconTheme::Picture(log.topLevelItem(0)->icon(0));
    const QImage shipped = QImage(":/images/info_16px.png").convertToFormat(QImage::Format_ARGB32);
    // Exactly one of these two comparisons must hold in each row, so a mark that is neither the
    // glyph nor the shipped picture fails as well.
    QCOMPARE(mark == theme.Glyph(), themed);
    QCOMPARE(mark == shipped, !themed);
}

// A panel as narrow as the side bar lets it be shows its title whole: on
// one line, or wrapped with every word whole and every line shown.
void ClientWindowTest::PanelTitlesShowWholeInTheNarrowestSideBar()
{
    QStringList cut;
    for (SCA_ULONG kind = 0; kind < 8; ++kind) {
        // Each kind is tried in a panel of its own, without a side bar or a window, so nothing
        // else influences its width.
        SCA_MultiView view(nullptr, nullptr, kind);
        QVERIFY(view.SetViewMode(kind, nullptr));
        view.resize(view.minimumWidth(), 210);
        view.show();
        // The label gets its final size only once the panel is laid out and shown, so measuring
        // waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLabel* title = view.GetHeader()->GetTitleLabel();
        // The contents rectangle leaves out the label's frame and margins, so this is the width
        // the text really has.
        const int room = title->contentsRect().width();
        const QFontMetrics metrics = title->fontMetrics();
        bool wordsFit = true;
        // Wrapping helps only if each single word fits: one wider than the label would still be
        // cut.
        for (const QString& word : title->text().split(' '))
            wordsFit = wordsFit && metrics.horizontalAdvance(word) <= room;
        const bool oneLine = metrics.horizontalAdvance(title->text()) <= room;
        // heightForWidth() is the height the wrapped text needs at the present width. If the label
        // is lower than that, the last lines are lost even though every word fits.
        const bool wrapped = title->wordWrap() && wordsFit && title->heightForWidth(title->width()) <= title->height();
        if (!oneLine && !wrapped)
            cut << QString("%1 (%2 wide, %3 high)").arg(title->text()).arg(room).arg(title->height());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

// Every monitor in these rows has 1024 bytes in total and 256 free, so the usable size counts the
// monitors included and the free share stays at 25 %.
void ClientWindowTest::FreeSpacePanel_data()
{
    QTest::addColumn<QList<int>>("reps"); // report status per monitor
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stats");
    // With no enabled monitor there is nothing to add up or divide by, so a fixed text replaces
    // the numbers.
    QTest::newRow("all disabled") << QList<int>{1, 1} << QList<int>{0, 0} << 7 << "No Active Disk Space Monitors";
    // The error, 5, outranks the warnings, 4, wherever it stands in the list. Three monitors give
    // 3 * 1024 = 3072 bytes, shown as 3.00 KB, with 768 free, which is 25 %.
    QTest::newRow("one error among warnings")
        << QList<int>{4, 5, 4} << QList<int>{1, 1, 1} << 5 << "Usable: 3.00 KB - Free: 25.0 %";
    QTest::newRow("warnings only") << QList<int>{4, 1} << QList<int>{1, 1} << 4 << "Usable: 2.00 KB - Free: 25.0 %";
    // A disabled monitor adds neither its state nor its space: the 5 is ignored and only 1024
    // bytes, 1.00 KB, are counted.
    QTest::newRow("an error of a disabled monitor")
        << QList<int>{1, 5} << QList<int>{1, 0} << 7 << "Usable: 1.00 KB - Free: 25.0 %";
}

void ClientWindowTest::FreeSpacePanel()
{
    QFETCH(QList<int>, reps);
    QFETCH(QList<int>, enabled);
    QFETCH(int, code);
    QFETCH(QString, stats);
    auto window = Window("space_conf");
    QVERIFY(window);
    SCA_MultiView* view = nullptr;
    QVERIFY(window->GetSideBar()->AddView(1, nullptr, &view));
    auto* space = qobject_cast<SCA_MultiViewSpace*>(view->GetBody());
    QVERIFY(space);
    SCA_ConfigObj server("ServerStatus"), monitors("MonitorsStatus");
    for (int i = 0; i < reps.size(); ++i)
        AddMonitor(&monitors, i + 1, enabled[i], 1, reps[i], 1024, 256);
    // The body is updated directly, with an empty server status, so the result depends on the
    // monitors alone.
    space->UpdateMonitors(&server, &monitors);
    QCOMPARE(space->GetLabel()->GetStatusCode(), static_cast<SCA_ULONG>(code));
    QCOMPARE(space->GetLabel()->GetStatsLabel()->GetText(), stats);
}

void ClientWindowTest::MonitorsPanelUpdatesInPlaceUntilTheListChanges()
{
    auto window = Window("monitors_conf");
    QVERIFY(window);
    SCA_MultiView* view = nullptr;
    QVERIFY(window->GetSideBar()->AddView(4, nullptr, &view));
    auto* body = qobject_cast<SCA_MultiViewMonitors*>(view->GetBody());
    QVERIFY(body);
    SCA_ConfigObj server("ServerStatus"), monitors("MonitorsStatus");
    // This number tells the panel whether the set of monitors is still the one it shows. While it
    // stays 5 the rows are updated in place.
    server.AddField("MonitorsStatusId", static_cast<SCA_ULONG>(5), 0);
    AddMonitor(&monitors, 7, 1, 1, 1, 2048, 1024, "/srv");
    // Status 0 makes this monitor an offline one, whose column 2 must show "--" although the
    // fixture gives it space values.
    SCA_ConfigObj* offline = AddMonitor(&monitors, 8, 1, 0, 5, 2048, 1024, "//host/share");
    body->UpdateMonitors(&server, &monitors);
    QTreeWidget* list = body->GetList();
    QCOMPARE(list->topLevelItemCount(), 2);
    // Kept so that the row can later be compared by address, which tells an updated row from a new
    // one with the same text.
    QTreeWidgetItem* first = list->topLevelItem(0);
    QCOMPARE(first->text(1), QString("/srv"));
    // Rows keep their numbers in the user role: the monitor's id in column 0 and its report status
    // in column 1.
    QCOMPARE(first->data(0, Qt::UserRole).toUInt(), 7u);
    QCOMPARE(list->topLevelItem(1)->text(2), QString("--"));
    QCOMPARE(list->topLevelItem(1)->data(1, Qt::UserRole).toUInt(), 5u);
    // Same id: in place, rows kept.
    offline->SetField("Status", static_cast<SCA_ULONG>(1));
    offline->SetField("RepStatus", static_cast<SCA_ULONG>(4));
    body->UpdateMonitors(&server, &monitors);
    QCOMPARE(list->topLevelItem(0), first);
    // The monitor is online now, so the dashes have to give way to a value, and the report status
    // kept in the row changes from 5 to 4.
    QVERIFY(list->topLevelItem(1)->text(2) != "--");
    QCOMPARE(list->topLevelItem(1)->data(1, Qt::UserRole).toUInt(), 4u);
    // A new id rebuilds; so does the first status after a disconnect.
    body->SetDisconnected();
    QCOMPARE(list->topLevelItemCount(), 0);
    // The id is still 5. If the panel kept it across the disconnect, it would take the list for
    // unchanged and leave it empty.
    body->UpdateMonitors(&server, &monitors);
    QCOMPARE(list->topLevelItemCount(), 2);
}

// "NA" stands in for a missing date and for a duplicate count of 0. The count picks the singular
// or plural word, and the space is 2048 bytes in every row, shown as 2.00 KB.
void ClientWindowTest::CommandRows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("dupFiles");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("lastSearch");
    QTest::addColumn<QString>("duplicates");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("never searched") << 10 << 0 << "" << "NA" << "NA" << "Idle";
    QTest::newRow("one duplicate") << 1 << 1 << "2026-12-01" << "2026-12-01\n10:00:00"
                                   << "1 Duplicate\n2.00 KB" << "Completed";
    QTest::newRow("two duplicates") << 22 << 2 << "2026-12-01" << "2026-12-01\n10:00:00"
                                    << "2 Duplicates\n2.00 KB" << "Completed With Errors";
    // A status the view does not know still gets a row with a text saying so.
    QTest::newRow("status 23") << 23 << 0 << "" << "NA" << "NA" << "Invalid Command Status";
    // clang-format on
}

void ClientWindowTest::CommandRows()
{
    QFETCH(int, status);
    QFETCH(int, dupFiles);
    QFETCH(QString, date);
    QFETCH(QString, lastSearch);
    QFETCH(QString, duplicates);
    QFETCH(QString, name);
    auto window = Window("rows_conf");
    QVERIFY(window);
    SCA_ConfigObj list("StatusListObj");
    SCA_ConfigObj* c = list.AddConfigObj("4");
    c->AddField("Id", static_cast<SCA_ULONG>(4), 0);
    // The byte 0xff cannot occur in UTF-8, so this name cannot be decoded as it stands. The row
    // must show the four characters \xff in its place and keep the text on both sides.
    c->AddField("Name", "Fixture \xff name", 0);
    c->AddField("Status", static_cast<SCA_ULONG>(status), 0);
    // The byte array made here lives only to the end of this statement, so the pointer must not be
    // kept beyond the call.
    c->AddField("LastSearchDate", date.toUtf8().constData(), 0);
    c->AddField("LastSearchTime", "10:00:00", 0);
    c->AddField("DupFiles", static_cast<SCA_ULONG>(dupFiles), 0);
    c->AddField("DupSpace", static_cast<SCA_UINT64>(2048), 0);
    window->FillCommandList(&list);
    QTreeWidgetItem* row = window->GetCommandView()->topLevelItem(0);
    QVERIFY(row);
    QCOMPARE(row->data(0, Qt::UserRole).toUInt(), 4u);
    // A byte that is not UTF-8 reads as the exports write it.
    QCOMPARE(row->text(1), QString("Fixture \\xff name"));
    QCOMPARE(row->text(2), lastSearch);
    QCOMPARE(row->text(3), duplicates);
    QCOMPARE(row->text(4), name);
    // The row keeps the raw status number in the user role of column 1, also for one it has no
    // name for.
    QCOMPARE(row->data(1, Qt::UserRole).toUInt(), static_cast<uint>(status));
}

namespace {

// "id:name:status" rows, comma-separated; "-" for a missing status.
void FillStatusList(SCA_ConfigObj* list, const QString& rows)
{
    // Empty parts are skipped, so an empty string gives an empty list. Each row needs all three
    // parts, since they are read by index without a check.
    for (const QString& row : rows.split(',', Qt::SkipEmptyParts)) {
        QStringList parts = row.split(':');
        SCA_ConfigObj* c = list->AddConfigObj(parts[0].toUtf8().constData());
        c->AddField("Id", static_cast<SCA_ULONG>(parts[0].toUInt()), 0);
        c->AddField("Name", parts[1].toUtf8().constData(), 0);
        // For "-" the field is left out altogether, which is not the same as a status of 0.
        if (parts[2] != "-")
            c->AddField("Status", static_cast<SCA_ULONG>(parts[2].toUInt()), 0);
        c->AddField("LastSearchDate", "", 0);
        c->AddField("LastSearchTime", "", 0);
    }
}

// What a row shows: every column's text, the id and status it keeps and its
// icon's pixels.
QStringList ShownRows(QTreeWidget* view)
{
    QStringList shown;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        QImage icon = row->icon(0).pixmap(16, 16).toImage();
        // The pixels are hashed instead of comparing icon keys, so two icons loaded separately
        // count as equal when they look the same.
        QString pixels =
            icon.isNull() ? QString("no icon") : QString::number(qHashBits(icon.constBits(), icon.sizeInBytes()));
        shown << QStringList{row->data(0, Qt::UserRole).toString(),
                             row->data(1, Qt::UserRole).toString(),
                             row->text(1),
                             row->text(2),
                             row->text(3),
                             row->text(4),
                             pixels}
                     .join('|');
    }
    return shown;
}

} // namespace

void ClientWindowTest::CommandSetChangeKeepsRowsOfCommandsStillThere_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Ids, in view order, whose rows must be the very same items afterwards.
    QTest::addColumn<QString>("kept");
    // clang-format off
    QTest::newRow("a command added") << "1:A:10,2:B:10" << "1:A:10,2:B:10,3:C:10" << "1,2";
    QTest::newRow("one deleted in the middle") << "1:A:10,2:B:11,3:C:10" << "1:A:10,3:C:10" << "1,3";
    // Order, name and status may all change while the row stays the same item. The kept ids are
    // listed in the new order, so this also checks that the rows have moved.
    QTest::newRow("moved up, renamed, status changed") << "1:A:10,2:B:10,3:C:10" << "1:A:1,3:See:11,2:B:10" << "1,3,2";
    QTest::newRow("new rows between kept ones") << "1:A:10,4:D:10" << "5:E:10,1:A:10,6:F:12,7:G:10,4:D:10" << "1,4";
    QTest::newRow("all replaced") << "1:A:10,2:B:10" << "3:C:10,4:D:10" << "";
    QTest::newRow("emptied") << "1:A:10,2:B:10" << "" << "";
    // One old row can serve only one command: the first with the id takes it over and the second
    // gets a new row.
    QTest::newRow("one id twice") << "1:A:10" << "1:A:10,1:Again:12" << "1";
    // A row is kept only if the status is there both times. A loses its status and B gains one, so
    // both rows are made anew.
    QTest::newRow("status missing before or after") << "1:A:10,2:B:-" << "1:A:-,2:B:0" << "";
    // clang-format on
}

// Fills the view twice and checks two things: rows of commands still there are the same items as
// before, and the outcome looks exactly like a view filled from nothing.
void ClientWindowTest::CommandSetChangeKeepsRowsOfCommandsStillThere()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, kept);
    auto window = Window("rebuild_conf");
    QVERIFY(window);
    QTreeWidget* view = window->GetCommandView();
    SCA_ConfigObj first("StatusListObj"), second("StatusListObj");
    FillStatusList(&first, before);
    FillStatusList(&second, after);
    window->FillCommandList(&first);
    // A mark only the rows made by the first fill carry.
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        view->topLevelItem(i)->setData(2, Qt::UserRole, QString("first fill"));
    // Gives the second fill a current, selected row to clear. The selection must go even when that
    // row itself is kept.
    view->setCurrentItem(view->topLevelItem(view->topLevelItemCount() - 1));
    window->FillCommandList(&second);
    QVERIFY(view->selectedItems().isEmpty());
    QVERIFY(!view->currentItem());
    QStringList marked;
    // New rows have nothing stored under this role, so a valid value proves that the item comes
    // from the first fill.
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->data(2, Qt::UserRole).isValid())
            marked << view->topLevelItem(i)->data(0, Qt::UserRole).toString();
    QCOMPARE(marked.join(','), kept);
    // The same rows as a cleared view filled afresh.
    QStringList shown = ShownRows(view);
    // The texts were taken before this, because clear() deletes the items. The fill after it can
    // reuse no row, so a stale text, number or icon in a kept row shows up as a difference.
    view->clear();
    window->FillCommandList(&second);
    QCOMPARE(shown, ShownRows(view));
}

void ClientWindowTest::LogViewPagesAndSessions()
{
    SCA_ClientLogView view(nullptr);
    // Builds one page as the server would send it: "count" messages with ids rising from firstId,
    // all of one session.
    auto page = [](SCA_ULONG session, SCA_ULONG firstId, int count) {
        auto log = std::make_unique<SCA_DebugLog>();
        log->SetSessionId(session);
        for (int i = 0; i < count; ++i) {
            std::string text = "message " + std::to_string(firstId + i);
            tagSCA_ERROR_DESCR d{};
            d.level = 3;
            std::strcpy(d.date, "2026-12-14");
            std::strcpy(d.time, "05:00:00");
            d.source = "fixture";
            d.text = text.c_str();
            log->AppendCopy(&d, firstId + i);
        }
        // The id of the last message in the page: firstId 501 with a count of 3 gives 503.
        log->SetLastMessageId(firstId + count - 1);
        return log;
    };
    SCA_ULONG last = SCA_NONE;
    // The temporary page lives until the end of this statement, so the raw pointer is good during
    // the call and must not be kept by the view.
    view.Update(page(1, 1, 500).get(), 1, &last);
    QCOMPARE(last, 500u);
    view.Update(page(1, 501, 3).get(), 1, &last);
    QCOMPARE(last, 503u);
    // Pages of one session add up: 500 rows and then 3 more.
    QCOMPARE(view.topLevelItemCount(), 503);
    QCOMPARE(view.topLevelItem(502)->text(3), QString("message 503"));
    // The view keeps its newest rows only.
    for (int p = 0; p < 10; ++p)
        view.Update(page(1, 504 + p * 500, 500).get(), 1, &last);
    // 503 rows and ten pages of 500 make 5503 messages, more than the view may hold. The last row
    // must still be message 5503, so the rows dropped are the oldest.
    QCOMPARE(view.topLevelItemCount(), SCA_ClientLogView::kMaxRows);
    QCOMPARE(view.topLevelItem(SCA_ClientLogView::kMaxRows - 1)->text(3), QString("message 5503"));
    // A restarted server is a new session: the old rows go.
    view.Update(page(2, 1, 2).get(), 2, &last);
    // The ids start at 1 again in the new session, so the last id goes back from 5503 to 2. A view
    // that looked at the ids alone would take these messages for old ones.
    QCOMPARE(view.topLevelItemCount(), 2);
    QCOMPARE(last, 2u);
}

void ClientWindowTest::ReportsFromFourThreadsReachTheConsole()
{
    auto window = Window("threads_conf");
    QVERIFY(window);
    // Starting the window may already have made reports, so the test counts from here and not from
    // 0.
    SCA_ULONG before = window->GetReportCount();
    std::vector<std::thread> threads;
    // Each thread takes its number by value, since the loop variable changes while the threads
    // run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                SCA_REPORT(SCA_LEVEL_INFO, "thread %d report %d", t, i);
        });
    // All threads must have ended before the count is read, and a std::thread destroyed without
    // join() would end the program.
    for (std::thread& t : threads)
        t.join();
    // 4 threads times 50 reports. The count is right as soon as the threads have ended, without
    // waiting for the event loop.
    QCOMPARE(window->GetReportCount(), before + 200);
    // The text, unlike the count, is added by the GUI thread, so this lets events run until it
    // arrives.
    QTRY_VERIFY(window->GetConsoleText().contains("thread 3 report 49"));
    // The line break after the number keeps "report 4" from being found inside "report 40". The
    // last line may have no break, so the end of the text is accepted too.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 50; ++i)
            QVERIFY(window->GetConsoleText().contains(QString("thread %1 report %2\n").arg(t).arg(i)) ||
                    window->GetConsoleText().endsWith(QString("thread %1 report %2").arg(t).arg(i)));
    // The timer opens the console for reports it has not shown.
    QTRY_VERIFY(window->GetConsole() && window->GetConsole()->isVisible());
    QCOMPARE(window->GetShownReportCount(), window->GetReportCount());
}

void ClientWindowTest::ServerTextsShowAsPlainText()
{
    auto window = Window("plain_conf");
    QVERIFY(window);
    // Text with markup characters goes through the normal report path; if the console read it as
    // rich text, the tags would vanish from what it returns.
    SCA_REPORT(SCA_LEVEL_ERROR, "<b>bold</b> & <i>name</i>");
    QTRY_VERIFY(window->GetConsoleText().contains("<b>bold</b> & <i>name</i>"));
    SCA_ConfigObj server("ServerStatus"), monitors("MonitorsStatus");
    server.AddField("MonitorsStatusId", static_cast<SCA_ULONG>(1), 0);
    AddMonitor(&monitors, 1, 1, 1, 1, 10, 5, "<b>/srv</b>");
    // Goes through the side bar, so the path reaches the monitors panel the same way a server
    // status does.
    window->GetSideBar()->UpdateStatus(&server, &monitors);
    bool found = false;
    // "found" stays false if no monitors panel is there, so the test cannot pass by having nothing
    // to look at.
    for (auto& item : *window->GetSideBar()->GetViews())
        if (auto* body = qobject_cast<SCA_MultiViewMonitors*>(item.element->GetBody()))
            found = body->GetList()->topLevelItem(0)->text(1) == "<b>/srv</b>";
    QVERIFY(found);
    // A QLabel otherwise guesses from its text whether it is rich text, so the format has to be
    // set explicitly.
    QCOMPARE(window->GetConnectionText()->textFormat(), Qt::PlainText);
}

// A thousand command rows or a page of log rows each decoding its own icon
// kept the GUI thread from its events on every refill: rows of one status
// or level share one icon, and another status or level has its own.
void ClientWindowTest::RowsShareTheIconOfTheirStatusOrLevel()
{
    auto window = Window("icons_conf");
    QVERIFY(window);
    SCA_ConfigObj list("StatusListObj");
    FillStatusList(&list, "1:A:10,2:B:10,3:C:1");
    window->FillCommandList(&list);
    QTreeWidget* view = window->GetCommandView();
    QCOMPARE(view->topLevelItemCount(), 3);
    QVERIFY(!view->topLevelItem(0)->icon(0).isNull());
    // Copies of one QIcon share a cache key, while icons loaded separately get different keys even
    // if their pixels are equal. Equal keys therefore mean one shared icon.
    QCOMPARE(view->topLevelItem(0)->icon(0).cacheKey(), view->topLevelItem(1)->icon(0).cacheKey());
    QVERIFY(view->topLevelItem(0)->icon(0).cacheKey() != view->topLevelItem(2)->icon(0).cacheKey());
    // A status change in place takes the shared icon of the new status.
    SCA_ConfigObj changed("StatusListObj");
    FillStatusList(&changed, "1:A:1,2:B:10,3:C:1");
    // This path changes the rows without filling the list again. The first command goes from
    // status 10 to 1 and must then share its icon with the third.
    window->UpdateCommandList(&changed);
    QCOMPARE(view->topLevelItem(0)->icon(0).cacheKey(), view->topLevelItem(2)->icon(0).cacheKey());

    SCA_ClientLogView log(nullptr);
    SCA_DebugLog page;
    std::string texts[3] = {"first", "second", "third"};
    // Two messages of one level and one of another, so that both sharing and separation are seen.
    const SCA_ULONG levels[3] = {3, 3, 5};
    for (int i = 0; i < 3; ++i) {
        tagSCA_ERROR_DESCR d{};
        d.level = levels[i];
        std::strcpy(d.date, "2026-12-14");
        std::strcpy(d.time, "05:00:00");
        d.source = "fixture";
        d.text = texts[i].c_str();
        page.AppendCopy(&d, static_cast<SCA_ULONG>(i + 1));
    }
    SCA_ULONG last = SCA_NONE;
    log.Update(&page, 1, &last);
    QCOMPARE(log.topLevelItemCount(), 3);
    QVERIFY(!log.topLevelItem(0)->icon(0).isNull());
    QCOMPARE(log.topLevelItem(0)->icon(0).cacheKey(), log.topLevelItem(1)->icon(0).cacheKey());
    QVERIFY(log.topLevelItem(0)->icon(0).cacheKey() != log.topLevelItem(2)->icon(0).cacheKey());
}

// Each state a command can be in shows an image of its own: idle and
// running are told apart at a glance.
void ClientWindowTest::CommandStatesHaveIconsOfTheirOwn()
{
    auto window = Window("state_icons_conf");
    QVERIFY(window);
    SCA_ConfigObj list("StatusListObj");
    // Idle, running, paused, pending, completed, with errors, failed.
    FillStatusList(&list, "1:A:10,2:B:11,3:C:12,4:D:14,5:E:1,6:F:22,7:G:0");
    window->FillCommandList(&list);
    QTreeWidget* view = window->GetCommandView();
    QCOMPARE(view->topLevelItemCount(), 7);
    QList<QImage> images;
    for (int i = 0; i < 7; ++i) {
        // Compares the drawn pixels, because two icons with different keys could still look alike.
        QImage image = view->topLevelItem(i)->icon(0).pixmap(48, 48).toImage();
        QVERIFY(!image.isNull());
        // Each image is compared with all earlier ones, which covers all 21 pairs of the seven
        // states. A failure names both states by the text in column 4.
        for (int j = 0; j < images.size(); ++j)
            QVERIFY2(image != images[j], qPrintable(QString("%1 looks like %2")
                                                        .arg(view->topLevelItem(i)->text(4))
                                                        .arg(view->topLevelItem(j)->text(4))));
        images << image;
    }
}

// F1, the tool bar's Help button and the Help menu's three entries open the
// product's documentation with the desktop's handler; without a handler the
// user is told why nothing opened.
void ClientWindowTest::HelpOpensTheDocumentationOrSaysWhyNot()
{
    QTemporaryDir bin, empty;
    const QString opened = QDir(bin.path()).filePath("opened");
    {
        QFile script(QDir(bin.path()).filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script appends, because several handlers may run at once and each must leave its own
        // line.
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The directory comes first so that this script is found before an installed xdg-open; the
    // rest of the path is kept.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    auto window = Window("help_conf");
    QVERIFY(window);
    // No window opens on the way: a message would mean a page not found.
    QStringList messages;
    {
        // Any dialog that appears is noted and dismissed, so an unexpected message fails the test
        // by its title instead of blocking it.
        ModalScript unexpected([&](QWidget* w) {
            messages << w->windowTitle();
            Reject(w);
        });
        QTest::keyClick(window->GetCommandView(), Qt::Key_F1);
        QVERIFY(ClickToolButton(window.get(), "Help"));
        for (const char* entry : {"View Product Web Page ...", "View Release Notes ...", "View Online Help ..."})
            for (QAction* a : window->menuBar()->findChildren<QAction*>())
                if (a->text() == entry)
                    a->trigger();
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(", ")));
    // Reads the file anew on each call. Before the first handler has written, the file does not
    // exist and the list is empty, which the waiting check below allows for.
    auto lines = [&] {
        QFile file(opened);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    };
    // The handlers run side by side: their lines come in any order.
    QTRY_COMPARE(lines().size(), 5);
    QStringList shown = lines();
    // Sorting makes the order fixed: both files are in one directory and "NEWS.md" comes before
    // "README.md", so the last of the five entries is the readme.
    shown.sort();
    // value() gives an empty string if there is no fifth entry, where indexing would go out of
    // range.
    const QString readme = shown.value(4);
    QVERIFY2(readme.endsWith("/README.md"), qPrintable(readme));
    // Of the five ways to ask for help, one opens the news and four open the readme.
    QCOMPARE(shown, (QStringList{QFileInfo(readme).dir().filePath("NEWS.md"), readme, readme, readme, readme}));
    // What opens is the project's own text.
    for (const QString& page : {readme, QFileInfo(readme).dir().filePath("NEWS.md")}) {
        QFile file(page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
        QVERIFY(file.readLine().startsWith("# pelmr"));
    }

    // The path now holds only an empty directory, so xdg-open cannot be found and starting it
    // fails.
    qputenv("PATH", empty.path().toLocal8Bit());
    QString told;
    // The text is copied before the button is pressed, while the box still exists.
    gui_test::ModalAnswer answer([&](QWidget* w) {
        told = qobject_cast<QMessageBox*>(w)->text();
        gui_test::ModalAnswer::Press(QMessageBox::Ok)(w);
    });
    QTest::keyClick(window->GetCommandView(), Qt::Key_F1);
    qputenv("PATH", path);
    // There is no waiting here: a handler that cannot be started is reported before the key press
    // returns.
    QVERIFY(answer.Answered());
    QCOMPARE(told, QString("Unable to open %1:\nxdg-open cannot be started (No such file or directory).").arg(readme));
}

// A handler that starts but opens nothing (xdg-open's own error statuses,
// or a signal) is told when it ends, naming the file and why.
void ClientWindowTest::HelpSaysWhyItsHandlerOpenedNothing_data()
{
    // "handler" is the body of the shell script run as xdg-open. "why" is the reason expected in
    // the message, without the full stop that the comparison adds.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("why");
    // clang-format off
    QTest::newRow("no program for text files") << "exit 4"
                                               << "no program opens this kind of file.\n"
                                                  "xdg-open ended with exit status 4";
    QTest::newRow("the file is gone") << "exit 2" << "the file was not found.\nxdg-open ended with exit status 2";
    // The shell sends the signal to itself, so the process has no exit status and the message must
    // name the signal.
    QTest::newRow("killed") << "kill -9 $$" << "xdg-open was ended by signal 9";
    // clang-format on
}

void ClientWindowTest::HelpSaysWhyItsHandlerOpenedNothing()
{
    QFETCH(QString, handler);
    QFETCH(QString, why);
    QTemporaryDir bin;
    {
        QFile script(QDir(bin.path()).filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\n%1\n").arg(handler).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    auto window = Window("help_failed_conf");
    QVERIFY(window);
    // Found with the program's own lookup, since the scripts here do not record the file they were
    // given.
    const QString readme = SPP_MainWindow::FindHelpFile("README.md");
    QVERIFY(!readme.isEmpty());
    gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
    QTest::keyClick(window->GetCommandView(), Qt::Key_F1);
    // The path can be restored already, because the handler has been started by now and only its
    // end is still awaited.
    qputenv("PATH", path);
    // The message comes after the handler has ended and the window has noticed it, so events must
    // keep running; the long limit is for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(answer.Answered(), 30000);
    // arg() with two strings replaces both places in one pass, so a percent sign and digit inside
    // the file's path are not taken for a placeholder.
    QCOMPARE(answer.Text(), QString("Unable to open %1:\n%2.").arg(readme, why));
}

// The class is declared in this source file and not in a header, so its moc output is included
// below; without it the signal and slot data that Qt Test finds the tests by would be undefined.
PELMR_CLIENT_TEST_MAIN(ClientWindowTest)
#include "ClientWindowTest.moc"
