/*
 * Builds the client's main window and turns menu, toolbar and key input into calls of its slots.
 * BuildLayout makes the bars, panes and status line; InitLayout uses them without a null check, so
 * it must come later. m_currentLayout carries the chosen layout from InitLayout to
 * UpdateToolBarButtons and SwitchLayout. Keys take their own path: HandleShortcut looks up the
 * key's text in the client user's shortcut list, and RunShortcut maps the command id found there
 * to a slot. The destructor stops the timer, disconnects and then saves what the window changed.
 */
#include "SCA_PelimorCln.h"

#include "SCA_ClientAboutDlg.h"
#include "SCA_ClientLogView.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_DupCmdView.h"
#include "SCA_KeyCommand.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Report.h"
#include "SCA_SideBar.h"
#include "SCA_ThemeIcon.h"
#include "SCA_UpdateDlg.h"
#include "SPP_Product.h"
#include "SPP_UpdateManager.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cstdarg>
#include <cstdio>
#include <string>

// The base class gets the address of m_clientUser before that member is constructed, so its
// constructor may keep the pointer but not use the object. Each config is declared ahead of the
// user object that takes its address, so it is built before that object and destroyed after it;
// keep that order in the header.
SCA_PelimorCln::SCA_PelimorCln()
    : SPP_MainWindow(&m_clientUser), m_clientConfig(SPP_PRODUCT_SERVER), m_clientUser(&m_clientConfig, GetParams()),
      m_serverConfig(136), m_serverUser(&m_serverConfig, GetParams())
{
    setObjectName("PelimorCln");
    m_clientUserId = 0;
    setWindowIcon(SCA_ThemeIcon(":/images/pelmr_16px.png"));
    resize(880, 620);
    setMinimumSize(880, 620);
}

SCA_PelimorCln::~SCA_PelimorCln()
{
    // The timer goes first, so no timer event can start a poll while the connection is being
    // closed. An id of -1 means that no timer is running.
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    if (m_session.GetInterface())
        Disconnect();
    // A window whose configuration was never loaded writes nothing, so it cannot put defaults over
    // a stored profile. SaveGuiState comes before Save, so whatever it changes in m_clientUser is
    // still included in what gets written.
    if (m_loaded) {
        SaveGuiState();
        // A detached viewer or another window may have saved the profile
        // meanwhile: only what this window changed goes over it.
        m_clientChanges.Save(&m_clientUser, &m_clientConfig, GetParams());
    }
}

// --- Layout.

int SCA_PelimorCln::BuildLayout()
{
    // The client profile must be loaded before this runs, because BuildToolBar reads an option
    // from m_clientUser.
    BuildMenus();
    BuildToolBar();
    // A widget made with a QSplitter as its parent becomes the next pane, so the order of creation
    // fixes the positions: the side bar on the left, m_vSplitter on the right, and the log view
    // below whatever is already in m_vSplitter.
    m_hSplitter = new QSplitter(Qt::Horizontal, this);
    m_hSplitter->setHandleWidth(4);
    setCentralWidget(m_hSplitter);
    // The side bar keeps company with members of this window: as a child widget it is deleted by
    // the QWidget base destructor, after m_session and the configs are gone, so its destructor
    // must not use the pointers passed here.
    m_sideBar = new SCA_SideBar(m_hSplitter, &m_session, &m_clientConfig, &m_clientUser);
    connect(m_sideBar, &SCA_SideBar::ManageSpaceMonitorsRequested, this, &SCA_PelimorCln::ManageSpaceMonitors);
    m_sideBar->LoadConfig();
    m_vSplitter = new QSplitter(Qt::Vertical, m_hSplitter);
    m_vSplitter->setHandleWidth(4);
    BuildCommandView();
    m_logView = new SCA_ClientLogView(m_vSplitter);
    connect(m_logView, &SCA_ClientLogView::ClearLog, this, &SCA_PelimorCln::ClearServerDebugLog);
    // QSplitter treats these sizes as shares of the space it has, not as fixed pixels. 40 to 640
    // gives the side bar 40/680, about a seventeenth of the width, unless its own minimum size
    // asks for more.
    m_hSplitter->setSizes({40, 640});
    m_vSplitter->setSizes({400, 151});

    m_connectionIcon = new QLabel(this);
    m_connectionIcon->setFixedSize(18, 18);
    m_connectionIcon->setAlignment(Qt::AlignCenter);
    m_connectionIcon->setPixmap(SCA_ThemeIcon(":/images/idle_16px.png").pixmap(16, 16));
    m_connectionText = new QLabel(this);
    m_connectionText->setObjectName("ConnectionText");
    // Plain text format shows angle brackets in a message as they are; the default would let Qt
    // guess that such a text is rich text.
    m_connectionText->setTextFormat(Qt::PlainText);
    m_connectionText->setFixedHeight(18);
    m_connectionText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_connectionText->setIndent(8);
    m_connectionText->setText("Press the 'Connect' button to connect to Pelimor Server");
    statusBar()->addWidget(m_connectionIcon, 0);
    // The stretch of 1 against the icon's 0 gives the text the rest of the status bar's width.
    statusBar()->addWidget(m_connectionText, 1);
    return 1;
}

namespace {

// Tool buttons with their text beside the icon, a few pixels narrower than
// the platform style makes them: at the window's least width all twelve fit
// in one row, none goes behind the toolbar's overflow arrow.
class CompactToolButtonStyle : public QProxyStyle {
public:
    // Takes the platform's size and cuts only the width, so a button of 70 pixels becomes 60. The
    // cast yields null for an option of another type, hence the check before its style is read.
    // Layout 1 is the one that sets text beside the icon, so the same style object leaves the
    // buttons of layouts 0 and 2 at the platform's size.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (type == CT_ToolButton && button && button->toolButtonStyle == Qt::ToolButtonTextBesideIcon)
            result.rwidth() -= kNarrower;
        return result;
    }

private:
    static constexpr int kNarrower = 10;
};

// Makes a menu entry and connects it to a slot of the main window. The target must really be an
// SCA_PelimorCln, as the static_cast does not check it. A null icon gives an entry with text
// alone.
QAction* Add(QMenu* menu, const char* text, const char* icon, QObject* target, void (SCA_PelimorCln::*slot)())
{
    QAction* action = icon ? menu->addAction(SCA_ThemeIcon(QString(":/images/") + icon), text) : menu->addAction(text);
    // Keys go through HandleShortcut, never through the actions.
    action->setShortcut(QKeySequence());
    QObject::connect(action, &QAction::triggered, static_cast<SCA_PelimorCln*>(target), slot);
    return action;
}

} // namespace

void SCA_PelimorCln::BuildMenus()
{
    QMenu* file = menuBar()->addMenu("File");
    Add(file, "Connect To Pelimor Server ...", "link_16px.png", this, &SCA_PelimorCln::ConnectToServer);
    file->addSeparator();
    Add(file, "View SQL Database Reports ...", "database_16px.png", this, &SCA_PelimorCln::ViewDatabaseReports);
    file->addSeparator();
    Add(file, "Backup Configuration ...", "save_16px.png", this, &SCA_PelimorCln::BackupConfiguration);
    Add(file, "Restore Configuration ...", nullptr, this, &SCA_PelimorCln::RestoreConfiguration);
    file->addSeparator();
    Add(file, "Exit", nullptr, this, &SCA_PelimorCln::Exit);

    QMenu* command = menuBar()->addMenu("Command");
    Add(command, "Search Duplicate Files ...", "pelmr_16px.png", this, &SCA_PelimorCln::SearchDuplicates);
    command->addSeparator();
    Add(command, "Add Search Command ...", "add_blue_16px.png", this, &SCA_PelimorCln::AddCommand);
    command->addSeparator();
    Add(command, "Start Command", "play_16px.png", this, &SCA_PelimorCln::StartCommand);
    Add(command, "Start In Parallel", nullptr, this, &SCA_PelimorCln::StartInParallel);
    Add(command, "Pause Command", "pause_16px.png", this, &SCA_PelimorCln::PauseCommand);
    Add(command, "Stop Command", "stop_16px.png", this, &SCA_PelimorCln::StopCommand);
    Add(command, "View Errors ...", nullptr, this, &SCA_PelimorCln::ViewCommandErrors);
    command->addSeparator();
    Add(command, "View Server Local Disks ...", "server_16px.png", this, &SCA_PelimorCln::ViewServer);
    command->addSeparator();
    Add(command, "Search Duplicates in Network Servers ...", "network_drive_16px.png", this,
        &SCA_PelimorCln::SearchNetwork);
    Add(command, "Manage Batch Search Commands ...", nullptr, this, &SCA_PelimorCln::ManageBatchCommands);
    command->addSeparator();
    Add(command, "View Last Report ...", "chart_16px.png", this, &SCA_PelimorCln::ViewCommandReport);
    Add(command, "View All Reports ...", nullptr, this, &SCA_PelimorCln::ViewAllReports);
    command->addSeparator();
    Add(command, "Edit Command ...", "options_16px.png", this, &SCA_PelimorCln::EditCommand);
    Add(command, "Copy Command ...", nullptr, this, &SCA_PelimorCln::CopyCommand);
    Add(command, "Rename Command ...", nullptr, this, &SCA_PelimorCln::RenameCommand);
    command->addSeparator();
    Add(command, "Export Command ...", "save_16px.png", this, &SCA_PelimorCln::ExportCommand);
    Add(command, "Import Command ...", nullptr, this, &SCA_PelimorCln::ImportCommand);
    command->addSeparator();
    Add(command, "Move Command Up ...", "move_up_16px.png", this, &SCA_PelimorCln::MoveCommandUp);
    Add(command, "Move Command Down ...", "move_down_16px.png", this, &SCA_PelimorCln::MoveCommandDown);
    command->addSeparator();
    Add(command, "Delete Command", "close_16px.png", this, &SCA_PelimorCln::DeleteCommand);

    QMenu* tools = menuBar()->addMenu("Tools");
    Add(tools, "Switch Layout", "layouts_16px.png", this, &SCA_PelimorCln::SwitchLayout);
    tools->addSeparator();
    Add(tools, "Schedule Periodic Jobs ...", "time_16px.png", this, &SCA_PelimorCln::SchedulePeriodicJobs);
    QAction* console = tools->addAction("View Message Console ...");
    connect(console, &QAction::triggered, this, &SPP_MainWindow::ViewMessageConsole);
    tools->addSeparator();
    Add(tools, "Connect Network Drive ...", "network_drive_16px.png", this, &SCA_PelimorCln::ConnectNetworkDrive);
    Add(tools, "Manage Network Drives ...", nullptr, this, &SCA_PelimorCln::ManageNetworkShares);
    tools->addSeparator();
    Add(tools, "Advanced Options ...", "options_16px.png", this, &SCA_PelimorCln::AdvancedOptions);

    QMenu* help = menuBar()->addMenu("Help");
    Add(help, "About Pelimor Server", "pelmr_16px.png", this, &SCA_PelimorCln::AboutServer);
    help->addSeparator();
    QAction* web = help->addAction(SCA_ThemeIcon(":/images/web_16px.png"), "View Product Web Page ...");
    connect(web, &QAction::triggered, this, &SPP_MainWindow::ProductWebPage);
    connect(help->addAction("View Release Notes ..."), &QAction::triggered, this, &SPP_MainWindow::ReleaseNotes);
    connect(help->addAction("View Online Help ..."), &QAction::triggered, this, &SPP_MainWindow::OnlineHelp);
    help->addSeparator();
    Add(help, "Check For Updates ...", "ok_16px.png", this, &SCA_PelimorCln::CheckServerUpdates);

    // The stack starts hidden, and a child of a hidden widget is not visible either, so the update
    // button appears only once the stack itself is shown. Its click leads to the same slot as the
    // help menu's update entry.
    m_cornerStack = new QStackedWidget(menuBar());
    m_updateButton = new QToolButton(m_cornerStack);
    m_updateButton->setObjectName("UpdateButton");
    m_updateButton->setText(" - Update - ");
    m_updateButton->setStyleSheet(
        "QToolButton { color: #706050; font-weight: bold; border: 1px solid #B0A890; border-radius: 1px; "
        "background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0.0 #fff0d0, stop: 0.4 #f0e080, "
        "stop: 0.6 #f0e080, stop: 1.0 #fff0d0); } QToolButton:hover { background-color: #f8f0d0; }");
    connect(m_updateButton, &QToolButton::clicked, this, &SCA_PelimorCln::CheckServerUpdates);
    m_cornerStack->addWidget(m_updateButton);
    menuBar()->setCornerWidget(m_cornerStack, Qt::TopRightCorner);
    m_cornerStack->hide();
}

// The preset number travels as the action's data, because the menu's triggered signal hands
// WizardActionTriggered the action and nothing else. The cast fixes the stored type to a 32-bit
// unsigned number, whatever the width of SCA_ULONG.
QAction* SCA_PelimorCln::AddWizardAction(QMenu* menu, SCA_ULONG preset)
{
    QAction* action = menu->addAction(SCA_ThemeIcon(QString(":/images/") + GetWizardIconName(preset)),
                                      QString("Search %1 ...").arg(GetWizardFilesDescription(preset)));
    action->setData(static_cast<quint32>(preset));
    return action;
}

void SCA_PelimorCln::BuildToolBar()
{
    m_toolBar = addToolBar("ToolBar");
    // QWidget::setStyle does not take ownership, so this one object is shared by the tool buttons
    // and has to be kept by the window.
    m_toolButtonStyle = new CompactToolButtonStyle();
    // A child of the window made after the toolbar: it outlives the buttons.
    m_toolButtonStyle->setParent(this);
    m_toolBar->setObjectName("ToolBar");
    m_toolBar->setFloatable(false);
    m_toolBar->setMovable(false);
    // A null slot leaves the action unconnected: Wizard opens a menu instead, and Help is
    // connected to a base class method below.
    auto add = [this](const char* text, const char* tip, void (SCA_PelimorCln::*slot)()) {
        QAction* a = m_toolBar->addAction(text);
        a->setToolTip(tip);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The order of these add calls is the index into the icon and width tables of
    // UpdateToolBarButtons, with separators not counted: Search is 0, Server 1, Network 2, Wizard
    // 3, up to Help at 11. Adding, removing or moving a button means changing all three tables in
    // the same way.
    add("Search", "Search Duplicate Files", &SCA_PelimorCln::SearchDuplicates);
    m_toolBar->addSeparator();
    add("Server", "View Server", &SCA_PelimorCln::ViewServer);
    add("Network", "Search Duplicate Files in Network Servers", &SCA_PelimorCln::SearchNetwork);
    m_toolBar->addSeparator();
    m_wizardMenu = new QMenu(this);
    // Each row is one menu group, ended by -1. The end mark is needed because the unused places of
    // a row are filled with 0, which is itself a valid preset: {0, -1} is stored as 0, -1, 0, 0,
    // 0. With five places a row holds at most four presets and its mark. Preset 14 is not in the
    // table, as it gets a group of its own at the end.
    static const int groups[][5] = {
        {0, -1},          {2, 1, 3, 4, -1}, {20, 5, 6, 7, -1}, {21, 8, 9, 10, -1}, {22, 11, 12, 13, -1},
        {15, 16, 17, -1}, {18, 19, -1}};
    for (std::size_t g = 0; g < sizeof(groups) / sizeof(groups[0]); ++g) {
        if (g)
            m_wizardMenu->addSeparator();
        for (int i = 0; groups[g][i] >= 0; ++i)
            AddWizardAction(m_wizardMenu, static_cast<SCA_ULONG>(groups[g][i]));
    }
    m_wizardMenu->addSeparator();
    AddWizardAction(m_wizardMenu, 14);
    connect(m_wizardMenu, &QMenu::triggered, this, &SCA_PelimorCln::WizardActionTriggered);
    QAction* wizard = add("Wizard", "Duplicate Files Search Wizard", nullptr);
    wizard->setMenu(m_wizardMenu);
    // The action has no slot, so a plain click must open the menu. With the default popup mode the
    // menu would open only after the button is held down.
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(wizard)))
        button->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addSeparator();
    add("Add", "Add Search Command", &SCA_PelimorCln::AddCommand);
    add("Delete", "Delete Command", &SCA_PelimorCln::DeleteCommand);
    m_toolBar->addSeparator();
    add("Reports", "View All Reports", &SCA_PelimorCln::ViewAllReports);
    add("Jobs", "Schedule Periodic Jobs", &SCA_PelimorCln::SchedulePeriodicJobs);
    m_toolBar->addSeparator();
    add("Connect", "Connect to Pelimor Server", &SCA_PelimorCln::ConnectToServer);
    add("Options", "Advanced Options", &SCA_PelimorCln::AdvancedOptions);
    m_toolBar->addSeparator();
    add("Layouts", "Switch Layout", &SCA_PelimorCln::SwitchLayout);
    QAction* help = add("Help", "Online Help", nullptr);
    connect(help, &QAction::triggered, this, &SPP_MainWindow::OnlineHelp);
    m_toolBar->setVisible(m_clientUser.GetAdvancedOption("Show Main Toolbar") != 0);
}

// Layout 0 has 32 pixel icons with text below and shows the side bar and the log; layout 1 has 16
// pixel icons with text beside them and hides the side bar; layout 2 has icons alone and hides the
// log too. A higher id is reported and gives 0 before any widget is touched, though
// m_currentLayout has already taken it.
int SCA_PelimorCln::InitLayout(SCA_ULONG layoutId)
{
    m_currentLayout = layoutId;
    if (layoutId > 2) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::InitLayout: Invalid GUI layout ID - %ld",
                   static_cast<long>(static_cast<SCA_LONG>(layoutId)));
        return 0;
    }
    static const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonTextUnderIcon, Qt::ToolButtonTextBesideIcon,
                                                 Qt::ToolButtonIconOnly};
    m_toolBar->setToolButtonStyle(styles[layoutId]);
    int icon = layoutId == 0 ? 32 : 16;
    m_toolBar->setIconSize(QSize(icon, icon));
    m_sideBar->setVisible(layoutId == 0);
    m_logView->setVisible(layoutId != 2);
    QSize size = layoutId == 2 ? QSize(640, 400) : QSize(880, 620);
    // The minimum must change before the resize, since Qt holds a window to its minimum size.
    // Going from layout 1 to 2, a resize to 640 x 400 would otherwise stop at the old 880 x 620.
    setMinimumSize(size);
    // A maximized window keeps its size and gets only the new minimum.
    if (!isMaximized())
        resize(size);
    // This reads m_currentLayout and not a parameter, so it has to follow the assignment at the
    // top.
    UpdateToolBarButtons();
    return 1;
}

// Gives the toolbar's actions the icons and widths of the current layout, matched by position and
// not by name. Each table has one entry per button, in the order in which BuildToolBar adds them.
int SCA_PelimorCln::UpdateToolBarButtons()
{
    static const char* large[] = {"pelmr_32px.png",   "server_32px.png",  "network_drive_32px.png", "nimbtk_32px.png",
                                  "add_dir_32px.png", "del_dir_32px.png", "reports_32px.png",       "pjobs_32px.png",
                                  "connect_32px.png", "options_32px.png", "layouts_32px.png",       "help_32px.png"};
    static const int widths[] = {56, 56, 56, 56, 60, 60, 60, 60, 58, 56, 56, 56};
    static const char* small[] = {"pelmr_16px.png",   "server_16px.png",  "network_drive_16px.png", "nimbtk_16px.png",
                                  "add_dir_16px.png", "del_dir_16px.png", "reports_16px.png",       "time_16px.png",
                                  "connect_16px.png", "options_16px.png", "layouts_16px.png",       "help_16px.png"};
    if (m_currentLayout > 2) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::UpdateToolBarButtons: Invalid GUI layout ID - %ld",
                   static_cast<long>(static_cast<SCA_LONG>(m_currentLayout)));
        return 0;
    }
    int n = 0;
    for (QAction* action : m_toolBar->actions()) {
        // Separators do not advance n: Server is the third action of the toolbar, after Search and
        // a separator, but has n = 1. The limit of 12 keeps n inside the tables; a further action
        // would keep the icon it has.
        if (action->isSeparator() || n >= 12)
            continue;
        const char* name = m_currentLayout == 0 ? large[n] : small[n];
        action->setIcon(SCA_ThemeIcon(QString(":/images/") + name));
        if (QWidget* button = m_toolBar->widgetForAction(action)) {
            // The 0 takes back the minimum width set by layout 0. Without it the buttons would
            // stay at least 56 pixels wide in the two layouts with small icons.
            button->setMinimumWidth(m_currentLayout == 0 ? widths[n] : 0);
            // Setting a style makes Qt polish the widget again, so a button that already has this
            // one is left alone when the layout changes.
            if (button->style() != m_toolButtonStyle)
                button->setStyle(m_toolButtonStyle);
        }
        ++n;
    }
    return 1;
}

// Steps through the layouts in a ring: 0, 1, 2 and back to 0. An id out of range also ends at 0,
// as its successor is above 2 as well.
void SCA_PelimorCln::SwitchLayout()
{
    SCA_ULONG next = m_currentLayout + 1;
    if (next > 2)
        next = 0;
    InitLayout(next);
}

// --- Keys.

QString SCA_PelimorCln::KeyText(QKeyEvent* event)
{
    int key = event->key();
    // A modifier alone is no shortcut: Qt 6 would write "Shift+Shift".
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || key == Qt::Key_unknown || key == 0)
        return QString();
    // Without the keypad bit a digit typed on the number pad gives "5" like the one in the main
    // row, where Qt would write "Num+5". The portable form is not translated, so the text is the
    // same under every interface language.
    Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key))).toString(QKeySequence::PortableText);
}

// Gives 1 when the key is dealt with and 0 when the caller may pass it on. A modifier pressed
// alone has no text and counts as dealt with, so it runs nothing and goes no further. The first
// entry that matches wins, so a second command with the same key is not reached.
int SCA_PelimorCln::HandleShortcut(QKeyEvent* event)
{
    QString text = KeyText(event);
    if (text.isEmpty())
        return 1;
    QByteArray key = text.toUtf8();
    for (auto& item : *m_clientUser.GetKeyboardShortcuts()) {
        SCA_KeyCommand* command = item.element;
        // The entry's own name is used as the key text, and the command's key only where the name
        // is null. The comparison is exact and minds case, so the profile must hold the form
        // KeyText makes: "Ctrl+F5" matches, "ctrl+f5" does not.
        const char* name = item.name ? item.name : (command ? command->GetKey() : nullptr);
        if (command && name && key == name) {
            RunShortcut(command->GetCmdId());
            // Leaves the loop at once, so the list is not walked further after a command that may
            // have changed the profile.
            return 1;
        }
    }
    return 0;
}

// Maps a profile's command id to the method that carries it out. Ids 1 and 3 both start the
// selected commands. An id without a case does nothing, yet its key still counts as taken, because
// HandleShortcut returns 1 after any match.
int SCA_PelimorCln::RunShortcut(SCA_ULONG commandId)
{
    switch (commandId) {
    case 1:
    case 3: StartCommand(); break;
    case 2: PauseCommand(); break;
    case 4: StopCommand(); break;
    case 10: ViewDatabaseReports(); break;
    case 11: SearchNetwork(); break;
    case 12: EditCommand(); break;
    case 13: CopyCommand(); break;
    case 15: RenameCommand(); break;
    case 16: DeleteCommand(); break;
    case 17: AdvancedOptions(); break;
    case 18: ViewMessageConsole(); break;
    case 20: SwitchLayout(); break;
    case 21: OnlineHelp(); break;
    case 22: close(); break;
    case 23: SchedulePeriodicJobs(); break;
    default: break;
    }
    return 1;
}

// The result is dropped and the base class is not called, so a key without a shortcut ends here.
void SCA_PelimorCln::keyPressEvent(QKeyEvent* event)
{
    HandleShortcut(event);
}

void SCA_PelimorCln::ShowCommandMenu(QContextMenuEvent* event)
{
    // The menu can live on the stack because exec blocks until it closes, and the slot of the
    // chosen entry runs before exec returns. The entries call the same slots as the Command menu,
    // so both act alike.
    QMenu menu(this);
    Add(&menu, "Add Search Command ...", "add_blue_16px.png", this, &SCA_PelimorCln::AddCommand);
    menu.addSeparator();
    Add(&menu, "Start Command", "play_16px.png", this, &SCA_PelimorCln::StartCommand);
    Add(&menu, "Start In Parallel", nullptr, this, &SCA_PelimorCln::StartInParallel);
    Add(&menu, "Pause Command", "pause_16px.png", this, &SCA_PelimorCln::PauseCommand);
    Add(&menu, "Stop Command", "stop_16px.png", this, &SCA_PelimorCln::StopCommand);
    Add(&menu, "View Errors ...", nullptr, this, &SCA_PelimorCln::ViewCommandErrors);
    menu.addSeparator();
    Add(&menu, "View Last Report ...", "chart_16px.png", this, &SCA_PelimorCln::ViewCommandReport);
    Add(&menu, "View All Reports ...", nullptr, this, &SCA_PelimorCln::ViewAllReports);
    menu.addSeparator();
    Add(&menu, "Edit Command ...", "options_16px.png", this, &SCA_PelimorCln::EditCommand);
    Add(&menu, "Copy Command ...", nullptr, this, &SCA_PelimorCln::CopyCommand);
    Add(&menu, "Rename Command ...", nullptr, this, &SCA_PelimorCln::RenameCommand);
    menu.addSeparator();
    Add(&menu, "Export Command ...", "save_16px.png", this, &SCA_PelimorCln::ExportCommand);
    Add(&menu, "Import Command ...", nullptr, this, &SCA_PelimorCln::ImportCommand);
    menu.addSeparator();
    Add(&menu, "Move Command Up ...", "move_up_16px.png", this, &SCA_PelimorCln::MoveCommandUp);
    Add(&menu, "Move Command Down ...", "move_down_16px.png", this, &SCA_PelimorCln::MoveCommandDown);
    menu.addSeparator();
    Add(&menu, "Delete Command", "close_16px.png", this, &SCA_PelimorCln::DeleteCommand);
    menu.exec(event->globalPos());
}

// --- Openers and the help menu.

void SCA_PelimorCln::Exit()
{
    // close() sends a close event, so this ends the window by the same path as the button on its
    // frame and shortcut id 22.
    close();
}

void SCA_PelimorCln::AboutServer()
{
    // The argument 1 lets CheckConnected tell the user about a missing connection, so nothing more
    // is shown here before returning.
    if (!CheckConnected(1))
        return;
    SCA_ClientAboutDlg dialog(this, ":/images/pelmr_64px.png", m_serverProductType, m_serverProductName,
                              m_serverVersion);
    dialog.exec();
}

void SCA_PelimorCln::CheckServerUpdates()
{
    if (!CheckConnected(1))
        return;
    // The dialog gets the server's configuration and host name, not the client's, since the check
    // concerns the connected server. It opens only when GetUpdate gives a nonzero result.
    SCA_UpdateDlg dialog(this, &m_serverConfig, &m_serverUser, GetParams(), m_serverHostName);
    // The dialog only informs: it never asks this window to close for an
    // installer.
    if (dialog.GetUpdate())
        dialog.exec();
}

// Formats the message once, then picks its reason: the connection's own text when the last call
// went unanswered, otherwise the server's. The result is 0, so a failing caller can return it
// directly.
int SCA_PelimorCln::ReportRefusal(const char* format, ...)
{
    char what[SCA_PATH_SIZE * 2];
    va_list args;
    va_start(args, format);
    // A text longer than the buffer is cut, and vsnprintf still ends it with a null byte.
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    // A call the server never answered has no reason of the server's: the
    // user is told that it did not answer (or that the connection was lost).
    SCA_PelimorInterface* client = m_session.GetInterface();
    // The text stays empty without a client, after an answered call, or when NoAnswerText has
    // nothing to say; each of these falls through to SCA_ReportRefusal below.
    const std::string none = client && !client->WasAnswered() ? client->NoAnswerText() : std::string();
    if (!none.empty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_WithReason(what, none).c_str());
        return 0;
    }
    // The finished text goes in as an argument of "%s", not as the format, so a percent sign in a
    // path or name is not read as a conversion.
    return SCA_ReportRefusal(client, "%s", what);
}
