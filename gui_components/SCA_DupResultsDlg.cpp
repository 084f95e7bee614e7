// The results window as a whole: construction, layout, toolbar, status bar,
// lifecycle, the report check and the report properties.
#include "SCA_DupResultsDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_Format.h"
#include "SCA_Report.h"

#include "SCA_DupBarDelegate.h"
#include "SCA_DupClsView.h"
#include "SCA_DupReportInfoDlg.h"
#include "SCA_DupView.h"
#include "SCA_FilePropDlg.h"
#include "SCA_GuiText.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

// The window's smallest and first size.
constexpr int kStartWidth = 722;
constexpr int kStartHeight = 506;
// The set tree's "Action" column at the smallest width.
constexpr int kActionWidth = 96;

// A status-bar field is 180 wide, and wider when its text needs it: a
// large report's counts and size would be cut at 180.
void SetFieldText(QLabel* label, const char* text)
{
    QString shown = SCA_ToQString(text);
    label->setText(shown);
    // The indent is counted for both sides, plus 8 spare. With the indent of 6 used here, a text
    // 200 wide gives 200 + 12 + 8 = 220, while one 150 wide would need 170 and stays at 180.
    int needed = label->fontMetrics().horizontalAdvance(shown) + 2 * label->indent() + 8;
    label->setFixedWidth(std::max(180, needed));
}

Qt::WindowFlags WindowFlagsFor(SPP_MainWindow* mainWindow)
{
    // These are only hints for the title bar; QDialog adds the dialog window type itself. The
    // minimize button is asked for only when there is no main window.
    return mainWindow ? Qt::WindowMaximizeButtonHint : Qt::WindowMinMaxButtonsHint;
}

QFrame* HorizontalLine(QWidget* parent, int height)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(height);
    return line;
}

// One menu entry calling a slot of the window.
template <typename Slot>
QAction* AddEntry(QMenu* menu, const char* icon, const char* text, SCA_DupResultsDlg* window, Slot slot)
{
    // A null icon gives an entry of text alone. The window is the receiver of the connection, so
    // Qt drops the connection when the window goes.
    QAction* action = icon ? menu->addAction(SCA_DupResultsDlg::ResourceIcon(icon), text) : menu->addAction(text);
    QObject::connect(action, &QAction::triggered, window, slot);
    return action;
}

} // namespace

// A QIcon made from a file decodes the whole picture at once: the thirty
// of a results window took a third of its construction. The cache goes
// with the application, before the pictures' platform does.
QIcon SCA_DupResultsDlg::ResourceIcon(const char* path)
{
    // One cache for all results windows, keyed by the resource path. It has no lock, so callers
    // have to stay on the GUI thread.
    static QHash<QString, QIcon>* cache = nullptr;
    if (!cache) {
        cache = new QHash<QString, QIcon>;
        qAddPostRoutine([] {
            delete cache;
            // The null makes a later call build a new cache, and register this routine again,
            // should another application object follow in the same process.
            cache = nullptr;
        });
    }
    QString key = QString::fromUtf8(path);
    auto found = cache->constFind(key);
    if (found != cache->constEnd())
        return *found;
    QIcon icon = SCA_ThemeIcon(key);
    cache->insert(key, icon);
    return icon;
}

// Members are initialized in the order the class declares them, not in the order written here.
// m_ownCustomRules must therefore be declared before m_customRules, m_customRules before
// m_classifier, and m_display before m_displayQueue and m_filterRules. With null customRules the
// window makes and owns a set; otherwise it uses the caller's and m_ownCustomRules stays empty.
SCA_DupResultsDlg::SCA_DupResultsDlg(QWidget* parent, SPP_MainWindow* mainWindow, SPP_Config* config,
                                     SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_SearchRuleSet* customRules,
                                     SCA_DupReport* report)
    : QDialog(parent, WindowFlagsFor(mainWindow)), m_mainWindow(mainWindow), m_config(config), m_user(user),
      m_params(params), m_ownCustomRules(customRules ? nullptr : new SCA_SearchRuleSet(user)),
      m_customRules(customRules ? customRules : m_ownCustomRules.get()), m_report(report),
      m_display(config, user, params), m_displayQueue(m_display.GetDisplayQueue()),
      m_classifier(config, user, params, m_customRules), m_filterRules(m_display.GetFilter()), m_buildRules(user),
      m_pixmapFactory(config)
{
    setSizeGripEnabled(true);
    // The destructor stops the classifier before this object goes, so a
    // notice is never posted to a destroyed window; one still queued then
    // goes with it.
    m_classifier.SetEndNotice([this] { m_toGui.Post([this] { FollowClassifier(); }); });
    // The initializer above stored the pointer only; this call also works out the flag that
    // CheckReportValid relies on.
    SetReport(report);
    m_setIcon = ResourceIcon(":/images/dupset_16px.png");
    m_setSelectedIcon = ResourceIcon(":/images/dupset_sel_16px.png");
    setWindowTitle("Duplicate Files");

    setLayout(&m_mainLayout);
    m_mainLayout.setContentsMargins(0, 0, 0, 0);
    m_mainLayout.setSpacing(0);
    m_mainLayout.addSpacing(2);
    m_mainLayout.addWidget(HorizontalLine(this, 4), 1);
    m_mainLayout.addSpacing(1);
    m_mainLayout.addLayout(&m_toolBar);
    m_mainLayout.addWidget(HorizontalLine(this, 4), 1);
    m_mainLayout.addSpacing(3);

    m_toolBar.addSpacing(2);
    m_selectButton = AddToolBarButton("Select", ":/images/select_32px.png", 62);
    m_selectButton->setToolTip("Select the Original File and Duplicate Files");
    QMenu* menu = AddMenu(m_selectButton);
    AddEntry(menu, ":/images/time_16px.png", "Newest Files as Duplicates", this,
             &SCA_DupResultsDlg::SelectNewestDuplicates);
    AddEntry(menu, nullptr, "Oldest Files as Duplicates", this, &SCA_DupResultsDlg::SelectOldestDuplicates);
    menu->addSeparator();
    AddEntry(menu, ":/images/clear_16px.png", "Unselect All", this, &SCA_DupResultsDlg::UnselectAllDuplicates);

    m_actionsButton = AddToolBarButton("Actions", ":/images/action_32px.png", 62);
    m_actionsButton->setToolTip("Select Duplicate Files Removal Actions");
    menu = AddMenu(m_actionsButton);
    AddEntry(menu, ":/images/link_16px.png", "Replace Duplicate Files With Shortcuts", this,
             &SCA_DupResultsDlg::ReplaceWithShortcuts);
    AddEntry(menu, ":/images/hard_link_16px.png", "Replace Duplicate Files With Hard Links", this,
             &SCA_DupResultsDlg::ReplaceWithHardLinks);
    AddEntry(menu, ":/images/file_move_16px.png", "Move Duplicate Files to Directory ...", this,
             &SCA_DupResultsDlg::MoveDuplicatesTo);
    menu->addSeparator();
    AddEntry(menu, ":/images/gzip_file_16px.png", "Compress Duplicate Files", this,
             &SCA_DupResultsDlg::CompressDuplicates);
    AddEntry(menu, ":/images/gzip_move_16px.png", "Compress and Move to Directory ...", this,
             &SCA_DupResultsDlg::CompressAndMoveTo);
    menu->addSeparator();
    AddEntry(menu, ":/images/file_delete_16px.png", "Delete All Duplicate Files", this,
             &SCA_DupResultsDlg::DeleteDuplicates);
    AddToolBarSeparator();

    m_executeButton = AddToolBarButton("Execute", ":/images/play_32px.png", 62);
    m_executeButton->setToolTip("Execute Duplicate Files Removal Actions");
    connect(m_executeButton, &QToolButton::clicked, this, &SCA_DupResultsDlg::PreviewActions);
    AddToolBarSeparator();

    m_slidesButton = AddToolBarButton("Slides", ":/images/slides_32px.png", 60);
    connect(m_slidesButton, &QToolButton::clicked, this, &SCA_DupResultsDlg::ViewSlides);
    m_chartsButton = AddToolBarButton("Charts", ":/images/chart_32px.png", 60);
    menu = AddMenu(m_chartsButton);
    // Unlike the menus above, whose entries each have a slot, this one reports through the menu's
    // own triggered signal, so a single slot receives every entry chosen.
    InitChartsMenu(menu);
    connect(menu, &QMenu::triggered, this, &SCA_DupResultsDlg::ChartsMenuTriggered);
    m_searchButton = AddToolBarButton("Search", ":/images/search_32px.png", 62);
    m_searchButton->setToolTip("Search Files");
    connect(m_searchButton, &QToolButton::clicked, this, &SCA_DupResultsDlg::SearchFiles);
    AddToolBarSeparator();

    m_saveButton = AddToolBarButton("Save", ":/images/save_32px.png", 62);
    m_saveButton->setToolTip("Save Duplicate Files Report");
    connect(m_saveButton, &QToolButton::clicked, this, &SCA_DupResultsDlg::SaveReport);
    m_exportButton = AddToolBarButton("Export", ":/images/database_32px.png", 62);
    m_exportButton->setToolTip("Export Duplicate Files To SQL Database");
    connect(m_exportButton, &QToolButton::clicked, this, &SCA_DupResultsDlg::ExportToDatabase);
    AddToolBarSeparator();

    QToolButton* info = AddToolBarButton("Info", ":/images/options_32px.png", 60);
    info->setToolTip("Show Duplicate Files Report Properties");
    connect(info, &QToolButton::clicked, this, &SCA_DupResultsDlg::ViewReportInfo);
    AddToolBarSeparator();
    QToolButton* close = AddToolBarButton("Close", ":/images/close_32px.png", 60);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    m_toolBar.addStretch();

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(3);
    CreateDupView();
    CreateClsPanel();
    CreateClsView();
    // Sizes go to the panes from top to bottom, so this list must follow the order in which the
    // panes were added. They act as proportions: the splitter scales the sum of 594 to the height
    // it really has.
    m_splitter->setSizes({400, 20, 174});
    m_mainLayout.addWidget(m_splitter, 1);

    auto* statusBar = new QStatusBar(this);
    m_statusIcon = new QLabel(statusBar);
    m_statusIcon->setFixedSize(18, 18);
    m_statusIcon->setAlignment(Qt::AlignCenter);
    m_statusIcon->setPixmap(SCA_ThemeIcon(":/images/ready_16px.png").pixmap(16, 16));
    statusBar->addWidget(m_statusIcon);
    m_duplicatesLabel = new QLabel("Duplicates:", statusBar);
    // A first width only. UpdateStatusBar sets text and width anew through SetFieldText, which
    // also reads the indent set below.
    m_duplicatesLabel->setFixedSize(180, 18);
    m_duplicatesLabel->setIndent(6);
    statusBar->addWidget(m_duplicatesLabel);
    m_selectedLabel = new QLabel("Selected:", statusBar);
    m_selectedLabel->setFixedSize(180, 18);
    m_selectedLabel->setIndent(6);
    statusBar->addWidget(m_selectedLabel);
    m_messageLabel = new QLabel(statusBar);
    m_messageLabel->setFixedHeight(18);
    m_messageLabel->setIndent(6);
    statusBar->addWidget(m_messageLabel, 1);
    m_mainLayout.addWidget(statusBar, 0);

    // kStartWidth is also the base that resizeEvent measures extra width from, so at the smallest
    // size the "Action" column has exactly kActionWidth.
    setMinimumSize(kStartWidth, kStartHeight);
    resize(kStartWidth, kStartHeight);
}

// The order of the steps counts: first the timer, then the display and the classifier stop, then
// the rows are cleared, and the report goes last. The classifier itself is a member and outlives
// this body, so its records are still there while the rows are cleared.
SCA_DupResultsDlg::~SCA_DupResultsDlg()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_display.StopProcess(1);
    m_classifier.StopProcess();
    // The rows point into the report and the classifier's records: they go
    // before either.
    if (m_dupView)
        m_dupView->clear();
    if (m_clsView)
        m_clsView->clear();
    // The report belongs to the window only when this flag is set; otherwise it stays the
    // caller's.
    if (m_deleteReport)
        delete m_report;
}

// Swaps the pointer and the flag, nothing more: the former report is not deleted and the views are
// not refilled. The flag is 1 only for a report that is both local and current; a null report
// gives 0.
void SCA_DupResultsDlg::SetReport(SCA_DupReport* report)
{
    m_report = report;
    m_reportIsLocalAndCurrent = report && report->IsLocal() && report->IsCurrent() ? 1 : 0;
}

// Fills the window from the current report and starts the periodic tick. A missing report, or one
// without duplicates, turns off the buttons that need duplicates; the others keep their state.
int SCA_DupResultsDlg::UpdateDialog()
{
    bool any = m_report && m_report->GetDupFiles() > 0;
    for (QToolButton* b : {m_saveButton, m_chartsButton, m_selectButton, m_actionsButton, m_executeButton})
        b->setEnabled(any);
    ResetDisplay();
    UpdateStatusBar();
    ClassifyDupSets();
    m_timerId = startTimer(TICK_MS, Qt::PreciseTimer);
    // startTimer returns 0 when no timer could be made. The steps above have run by then, so the
    // caller gets 0 for a window that is set up but has no tick.
    if (!m_timerId) {
        SCA_REPORT(5, "SCA_DupResultsDlg::UpdateDialog: Cannot start update timer");
        return 0;
    }
    return 1;
}

// Reads the report's counters as they stand and computes none, so they must be up to date before
// the call. Without a report both fields keep their last text.
int SCA_DupResultsDlg::UpdateStatusBar()
{
    if (!m_report)
        return 1;
    char size[260];
    // Roomy enough: a size of at most 259 characters, a count and the fixed words stay near 300.
    char text[512];
    SCA_FormatSize(m_report->GetDiskSpace(), size, sizeof(size));
    long files = static_cast<long>(m_report->GetDupFiles());
    // One file reads "Duplicates: 1 File, ..."; 0 and 2 both take the plural.
    std::snprintf(text, sizeof(text), "Duplicates: %ld File%s, %s", files, files == 1 ? "" : "s", size);
    SetFieldText(m_duplicatesLabel, text);
    SCA_FormatSize(m_report->GetSelectedSpace(), size, sizeof(size));
    files = static_cast<long>(m_report->GetSelectedFiles());
    std::snprintf(text, sizeof(text), "Selected: %ld File%s, %s", files, files == 1 ? "" : "s", size);
    SetFieldText(m_selectedLabel, text);
    return 1;
}

// Buttons line up from left to right in the order of the calls. The caption is more than a label,
// since GetButton searches by it. The icon comes from the shared cache.
QToolButton* SCA_DupResultsDlg::AddToolBarButton(const char* caption, const char* icon, unsigned long minWidth)
{
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(ResourceIcon(icon));
    button->setMinimumWidth(static_cast<int>(minWidth));
    m_toolBar.addWidget(button, 0);
    return button;
}

int SCA_DupResultsDlg::AddToolBarSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    m_toolBar.addWidget(line);
    return 1;
}

QMenu* SCA_DupResultsDlg::AddMenu(QToolButton* button)
{
    // setMenu does not take ownership; the button as parent is what deletes the menu.
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // A click opens the menu at once, so such a button needs no slot for clicked.
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// Searches every tool button below the window, at any depth, and returns the first whose text
// matches exactly, case included; null when there is none. It also reaches buttons the constructor
// keeps no pointer to, such as "Info". Changing a caption changes what callers must ask for.
QToolButton* SCA_DupResultsDlg::GetButton(const char* caption) const
{
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->text() == QLatin1String(caption))
            return b;
    return nullptr;
}

void SCA_DupResultsDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Both views are checked because a resize can arrive while one of them does not exist.
    if (m_dupView) {
        // A wider window widens the action as well as the original file: an
        // action names a destination or the original, a path of its own.
        // The two share the width past the smallest window equally.
        const int actionExtra = std::max(0, width() - kStartWidth) / 2;
        // Columns 1 and 3 together always get the width less 344; the rest is left to the other
        // columns and the frame. At 722 they are 282 and 96. At 922 the extra is 100 each, giving
        // 382 and 196. The max above keeps the action from shrinking below its base.
        m_dupView->setColumnWidth(1, width() - 440 - actionExtra);
        m_dupView->setColumnWidth(3, kActionWidth + actionExtra);
    }
    if (m_clsView)
        m_clsView->setColumnWidth(1, width() - 338);
}

// Stops the display only; the classifier runs on, whereas the destructor stops both.
int SCA_DupResultsDlg::StopDisplay()
{
    m_display.StopProcess(1);
    m_displayRunning = 0;
    return 1;
}

// The selection counters are brought up to date before the display is reset. UpdateDialog turns
// the buttons on again for a report with duplicates.
int SCA_DupResultsDlg::ResetAll()
{
    if (m_report)
        m_report->UpdateSelectedCounters();
    ResetDisplay();
    for (QToolButton* b : {m_saveButton, m_chartsButton, m_actionsButton, m_selectButton})
        b->setEnabled(false);
    return 1;
}

// Asks before an operation on files that may have changed since the report was made, or that lie
// on another host. 1 means go on, 0 means the user declined. A local and current report, an
// earlier "Yes to All" or no report at all gives 1 without a question.
int SCA_DupResultsDlg::CheckReportValid()
{
    if (m_reportIsLocalAndCurrent || !m_askBeforeActing || !m_report)
        return 1;
    char text[1024];
    // A current report that gets here cannot be local, so the host is named. In the other case the
    // date is named, even if the host differs too.
    int n =
        m_report->IsCurrent()
            ? std::snprintf(text, sizeof(text), "The report was created on a different host computer (%s) and\nthe ",
                            m_report->GetHostName())
            : std::snprintf(text, sizeof(text), "The report was created on a different date (%s) and\nthe ",
                            m_report->GetDate());
    // snprintf returns the length the text would have had, so 1024 or more means it was cut. The
    // question then starts at 0 and stands alone, rather than following a broken sentence.
    if (n < 0 || n >= static_cast<int>(sizeof(text)))
        n = 0;
    std::snprintf(text + n, sizeof(text) - static_cast<std::size_t>(n),
                  "currently displayed files and directories may be not available.\n"
                  "Are you sure you want to perform the selected operation?");
    QMessageBox box(QMessageBox::Warning, "Warning", SCA_ToQString(text),
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No, this);
    // The host name and date come from the report; the default format would guess, and could
    // render markup found in them.
    box.setTextFormat(Qt::PlainText);
    // Enter means No, and so does closing the box, as No is the only button with a refusing role.
    box.setDefaultButton(QMessageBox::No);
    int answer = box.exec();
    if (answer == QMessageBox::YesToAll) {
        // Holds for the rest of this window's life as far as this method goes: later calls return
        // 1 at the top.
        m_askBeforeActing = 0;
        return 1;
    }
    return answer == QMessageBox::Yes ? 1 : 0;
}

// 1 once the properties window was shown and closed again. 0 when the user declined the question
// or Init failed, in which case nothing is shown.
int SCA_DupResultsDlg::FileProperties(const char* path)
{
    if (!CheckReportValid())
        return 0;
    SCA_FilePropDlg dialog(this, m_config, m_user, m_params);
    if (!dialog.Init(path, 0))
        return 0;
    dialog.exec();
    return 1;
}

// The window shows what the report itself holds, so the question of CheckReportValid is not asked.
// InitDialog has to come before exec, as it creates the counters, the list and the Close button.
void SCA_DupResultsDlg::ViewReportInfo()
{
    if (!m_report)
        return;
    SCA_DupReportInfoDlg dialog(this, m_report->GetReportTitle());
    dialog.InitDialog(m_report);
    dialog.exec();
}
